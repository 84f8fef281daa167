#pragma once
// What editor components ask of the entity inspector: a component just added
// by a component of the same entity is marked as new, so the inspector can
// scroll to it and open it. One address; a request nobody answers does
// nothing. Main thread.

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EntityPropertyEditorRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EntityPropertyEditorRequests() = default;

        virtual void SetNewComponentId(VQ::ComponentId componentId) = 0;
    };
    using EntityPropertyEditorRequestBus = VQ::EBus<EntityPropertyEditorRequests>;
} // namespace VqToolsFramework
