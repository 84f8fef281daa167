#pragma once
// The record of what is being edited while the editor is in component mode:
// the entity-component pairs taking part, their component types (one of them
// the active type), the mode objects that exist, the builders they came from
// and the viewport UI of each type. It does the work behind the component-mode
// system requests of its owner, the editor's default viewport selection:
// entering and leaving component mode (telling the editor mode tracker and
// recording undo steps), cycling the active type, and installing the viewport
// actions of the modes. Main thread only; the tracker's listeners, the undo
// system and the action requests call back into the editor while it works,
// so its state is always set before it tells anyone.

#include <VqToolsFramework/ComponentMode/ComponentModeActionHandler.h>
#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeViewportUi.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <memory>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeCollection : public ComponentModeCollectionInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(ComponentModeCollection, VQ::SystemAllocator)

        explicit ComponentModeCollection(ViewportEditorModeTrackerInterface* viewportEditorModeTracker);
        //! Drops everything without leaving component mode or telling the tracker.
        ~ComponentModeCollection() override;
        ComponentModeCollection(const ComponentModeCollection&) = delete;
        ComponentModeCollection& operator=(const ComponentModeCollection&) = delete;

        VQStd::vector<VQ::Uuid> GetComponentTypes() const override;
        void EnumerateActiveComponents(
            const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>& enumerationCallback) const override;

        //! The first component of an entity gets its mode at once; later ones only when their type is being edited already.
        void AddComponentMode(
            const VQ::EntityComponentIdPair& entityComponentIdPair, VQ::Uuid componentType, const ComponentModeFactoryFunction& componentModeBuilder);
        void BeginComponentMode();
        void EndComponentMode();
        void RefreshActions();
        void PopulateViewportUi();
        //! Asks the delegates of every active type for their modes.
        void AddOtherSelectedEntityModes();
        void Refresh(const VQ::EntityComponentIdPair& entityComponentIdPair);
        bool AddedToComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType);
        bool ComponentModeInstantiated(const VQ::EntityComponentIdPair& entityComponentIdPair) const;
        bool HasMultipleComponentTypes() const { return m_activeComponentTypes.size() > 1; }
        //! Whether any component takes part: without one there is nothing to edit in component mode.
        bool HasComponentTypes() const { return !m_activeComponentTypes.empty(); }
        bool InComponentMode() const { return m_state == State::ComponentModeActive; }
        bool ModesAdded() const { return m_modesAdded; }
        //! The null id, reported, when no type takes part.
        VQ::Uuid ActiveComponentMode() const;
        //! Each returns whether the active type changed; false, reported, when no type takes part.
        bool SelectNextActiveComponentMode();
        bool SelectPreviousActiveComponentMode();
        bool SelectActiveComponentMode(const VQ::Uuid& componentType);
        bool ActiveComponentModeChanged(const VQ::Uuid& previousComponentType);

    private:
        struct EntityAndComponentMode
        {
            VQ::EntityId m_entityId;
            std::unique_ptr<ComponentMode> m_componentMode;
        };
        struct ActiveComponent
        {
            VQ::EntityComponentIdPair m_entityComponentIdPair;
            VQ::Uuid m_componentType;
        };
        enum class State : VQ::u8
        {
            ComponentModeActive = 0,
            ComponentModeEnding = 1,
            ComponentModeInactive = 2,
        };

        bool HasActiveType() const { return m_selectedComponentModeIndex < m_activeComponentTypes.size(); }
        EntityAndComponentModeBuilders* FindBuilders(const VQ::EntityId& entityId);
        ComponentMode* FindMode(const VQ::EntityComponentIdPair& entityComponentIdPair) const;
        void RecordTransition(const char* name, bool enter) const;
        //! Calls each mode there now that is still there when its turn comes.
        void ForEachMode(const VQStd::function<void(const VQ::EntityId&, ComponentMode&)>& call);
        //! The modes there now, for a walk that calls them: a call may change the list.
        VQStd::vector<VQStd::pair<VQ::EntityId, ComponentMode*>> ModesNow() const;
        bool Holds(const ComponentMode* mode) const;
        //! Drops a mode, or keeps it until the walk over the modes that may be calling it is over.
        void Retire(std::unique_ptr<ComponentMode> mode);
        //! The work of AddComponentMode, builder call included.
        void AddNow(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType,
            const ComponentModeFactoryFunction& componentModeBuilder);

        VQStd::vector<VQ::Uuid> m_activeComponentTypes;
        VQStd::vector<ActiveComponent> m_activeComponents;
        VQStd::vector<ComponentModeViewportUi> m_viewportUiHandlers;
        VQStd::vector<EntityAndComponentMode> m_entitiesAndComponentModes;
        VQStd::vector<EntityAndComponentModeBuilders> m_entitiesAndComponentModeBuilders;
        VQ::u64 m_selectedComponentModeIndex = 0;
        bool m_modesAdded = false;
        State m_state = State::ComponentModeInactive;
        ViewportEditorModeTrackerInterface* m_viewportEditorModeTracker = nullptr;
        //! Last, so that it goes first: its connections last exactly as long as the collection.
        ComponentModeActionHandler m_actionHandler;
        int m_modeWalks = 0;
        //! Counts the ends: a walk that sees it change knows every mode it began with is gone.
        VQ::u64 m_endings = 0;
        //! Counts the switches of the active type: a switch that sees it change was overtaken by a later one.
        VQ::u64 m_switches = 0;
        VQStd::vector<std::unique_ptr<ComponentMode>> m_retiredModes;
        //! Set while AddComponentMode works; adds asked for meanwhile wait here, in order.
        struct PendingAdd
        {
            VQ::EntityComponentIdPair m_entityComponentIdPair;
            VQ::Uuid m_componentType;
            ComponentModeFactoryFunction m_builder;
        };
        bool m_adding = false;
        VQStd::vector<PendingAdd> m_pendingAdds;
    };
} // namespace VqToolsFramework::ComponentModeFramework
