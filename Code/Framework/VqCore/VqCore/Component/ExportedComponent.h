#pragma once
// What a component's run-time export callback hands back: the component to put
// in the exported entity (itself, a replacement, or none) and who owns it.

#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class Component;

    struct ExportedComponent
    {
        VQ_TYPE_INFO(ExportedComponent, "{DFE1BB91-4191-4FEB-820E-7BF8E5234BB9}")

        ExportedComponent() = default;
        ExportedComponent(Component* component, bool deleteAfterExport, bool componentExportHandled = true)
            : m_component(component)
            , m_deleteAfterExport(deleteAfterExport)
            , m_componentExportHandled(componentExportHandled)
        {
        }

        //! The component to export; null with `m_componentExportHandled` set leaves the component out.
        Component* m_component = nullptr;
        //! Whether the exporter deletes `m_component` once it is exported.
        bool m_deleteAfterExport = false;
        //! False asks the exporter to export the original component as it is.
        bool m_componentExportHandled = false;
    };
} // namespace VQ
