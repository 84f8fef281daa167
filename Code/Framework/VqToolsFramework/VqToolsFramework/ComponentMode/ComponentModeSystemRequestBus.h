#pragma once
// The component-mode system: the viewport's selection handler enters and
// leaves component mode for the entities it is given. Without a handler the
// editor counts as not in component mode.

#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~ComponentModeSystemRequests() = default;

        virtual void BeginComponentMode(const VQStd::vector<EntityAndComponentModeBuilders>& /*entityAndComponentModeBuilders*/) {}
        //! Adds modes to those that will begin, or that are running.
        virtual void AddComponentModes(const EntityAndComponentModeBuilders& /*entityAndComponentModeBuilders*/) {}
        virtual void EndComponentMode() {}
        virtual bool InComponentMode() { return false; }
        //! Re-reads the component of the pair in its mode.
        virtual void Refresh(const VQ::EntityComponentIdPair& /*entityComponentIdPair*/) {}
        //! Whether the pair's mode exists and edits a component of the type.
        virtual bool AddedToComponentMode(const VQ::EntityComponentIdPair& /*entityComponentIdPair*/, const VQ::Uuid& /*componentType*/)
        {
            return false;
        }
        //! Enters component mode for the components of the type on the selected entities.
        virtual void AddSelectedComponentModesOfType(const VQ::Uuid& /*componentType*/) {}
        //! Leaves component mode and enters it again for another component type.
        virtual void ChangeComponentMode(const VQ::Uuid& /*componentType*/) {}
        virtual bool SelectNextActiveComponentMode() { return false; }
        virtual bool SelectPreviousActiveComponentMode() { return false; }
        virtual bool SelectActiveComponentMode(const VQ::Uuid& /*componentType*/) { return false; }
        virtual VQ::Uuid ActiveComponentMode() { return VQ::Uuid::CreateNull(); }
        virtual bool ComponentModeInstantiated(const VQ::EntityComponentIdPair& /*entityComponentIdPair*/) { return false; }
        virtual bool HasMultipleComponentTypes() { return false; }
        virtual void RefreshActions() {}
    };
    using ComponentModeSystemRequestBus = VQ::EBus<ComponentModeSystemRequests>;

    //! Whether the editor is in component mode; no answer means no.
    inline bool InComponentMode()
    {
        bool inComponentMode = false;
        ComponentModeSystemRequestBus::BroadcastResult(inComponentMode, &ComponentModeSystemRequests::InComponentMode);
        return inComponentMode;
    }
} // namespace VqToolsFramework::ComponentModeFramework
