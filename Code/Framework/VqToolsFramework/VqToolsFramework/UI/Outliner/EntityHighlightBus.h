#pragma once
// Asks whoever lists the editor's entities (the entity outliner) to draw the
// user's eye to one entity, as when a field that references it is clicked.
// Sent to every listener; an id that nothing lists, the invalid one included,
// is the listener's to ignore. Nothing happens when nobody listens. Main thread.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EntityHighlightMessages : public VQ::EBusTraits
    {
    public:
        virtual ~EntityHighlightMessages() = default;

        virtual void EntityHighlightRequested(VQ::EntityId /*entityId*/) {}
        //! Stronger than a highlight: the entity is shown and becomes the selection.
        virtual void EntityStrongHighlightRequested(VQ::EntityId /*entityId*/) {}
    };
    using EntityHighlightMessageBus = VQ::EBus<EntityHighlightMessages>;
} // namespace VqToolsFramework
