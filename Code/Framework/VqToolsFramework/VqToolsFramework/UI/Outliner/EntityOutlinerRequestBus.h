#pragma once
// What the editor host asks of the entity outliner panel. Any number of
// listeners; main thread only. Whether the editor's windows are usable is asked
// with the other window requests, in API/EditorWindowRequestBus.h.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EntityOutlinerRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EntityOutlinerRequests() = default;

        //! Opens the name editor on the entity's row.
        virtual void TriggerRenameEntityUi(const VQ::EntityId& /*entityId*/) {}
    };
    using EntityOutlinerRequestBus = VQ::EBus<EntityOutlinerRequests>;
} // namespace VqToolsFramework
