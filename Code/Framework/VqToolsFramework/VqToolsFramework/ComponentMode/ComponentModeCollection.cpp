#include <VqToolsFramework/ComponentMode/ComponentModeCollection.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Commands/ComponentModeCommand.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegateBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/EditorComponentModeBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <utility>

namespace VqToolsFramework::ComponentModeFramework
{
    namespace
    {
        constexpr const char* EditingComponent = "Editing Component";
        constexpr const char* StoppedEditingComponent = "Stopped Editing Component";

        // Overrides that belong to no particular component.
        const VQ::EntityComponentIdPair NoComponent(VQ::EntityId(), 0);

        ActionOverride CommonOverride(VQ::u32 uri, const QKeySequence& keys, const char* title, const char* tip, VQStd::function<void()> callback)
        {
            ActionOverride action;
            action.m_uri = VQ::Crc32(uri);
            action.m_keySequence = keys;
            action.m_title = title;
            action.m_tip = tip;
            action.m_callback = std::move(callback);
            action.m_entityComponentIdPair = NoComponent;
            return action;
        }

        ViewportEditorModeTrackerInfo EditorViewport()
        {
            return ViewportEditorModeTrackerInfo{ GetEntityContextId() };
        }

        bool SamePair(const VQ::EntityComponentIdPair& lhs, const VQ::EntityComponentIdPair& rhs)
        {
            return lhs.GetEntityId() == rhs.GetEntityId() && lhs.GetComponentId() == rhs.GetComponentId();
        }
    } // namespace

    ComponentModeCollection::ComponentModeCollection(ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
        : m_viewportEditorModeTracker(viewportEditorModeTracker)
    {
    }

    ComponentModeCollection::~ComponentModeCollection() = default;

    VQStd::vector<VQ::Uuid> ComponentModeCollection::GetComponentTypes() const
    {
        return m_state == State::ComponentModeActive ? m_activeComponentTypes : VQStd::vector<VQ::Uuid>();
    }

    void ComponentModeCollection::EnumerateActiveComponents(
        const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>& enumerationCallback) const
    {
        // The callback may add modes or end component mode, which grows or clears the list; it is walked
        // as it was when the walk began.
        const VQStd::vector<ActiveComponent> activeComponents = m_activeComponents;
        for (const ActiveComponent& active : activeComponents)
        {
            enumerationCallback(active.m_entityComponentIdPair, active.m_componentType);
        }
    }

    void ComponentModeCollection::ForEachMode(const VQStd::function<void(const VQ::EntityId&, ComponentMode&)>& call)
    {
        // A mode may end component mode or add modes from inside its call: the walk goes over the modes there when
        // it began, skips those dropped meanwhile, and a mode dropped from inside its own call lives until the walk
        // is over (its address is not reused meanwhile either).
        const VQStd::vector<VQStd::pair<VQ::EntityId, ComponentMode*>> modes = ModesNow();
        ++m_modeWalks;
        for (const auto& [entityId, mode] : modes)
        {
            if (Holds(mode))
            {
                call(entityId, *mode);
            }
        }
        if (--m_modeWalks == 0)
        {
            // Moved out first: a mode's destructor may call in again.
            const VQStd::vector<std::unique_ptr<ComponentMode>> retired = std::move(m_retiredModes);
        }
    }

    VQStd::vector<VQStd::pair<VQ::EntityId, ComponentMode*>> ComponentModeCollection::ModesNow() const
    {
        VQStd::vector<VQStd::pair<VQ::EntityId, ComponentMode*>> modes;
        for (const EntityAndComponentMode& entry : m_entitiesAndComponentModes)
        {
            if (entry.m_componentMode)
            {
                modes.emplace_back(entry.m_entityId, entry.m_componentMode.get());
            }
        }
        return modes;
    }

    bool ComponentModeCollection::Holds(const ComponentMode* mode) const
    {
        return std::any_of(m_entitiesAndComponentModes.begin(), m_entitiesAndComponentModes.end(),
            [mode](const EntityAndComponentMode& entry) { return entry.m_componentMode.get() == mode; });
    }

    void ComponentModeCollection::Retire(std::unique_ptr<ComponentMode> mode)
    {
        if (m_modeWalks > 0 && mode)
        {
            m_retiredModes.push_back(std::move(mode));
        }
    }

    EntityAndComponentModeBuilders* ComponentModeCollection::FindBuilders(const VQ::EntityId& entityId)
    {
        const auto found = std::find_if(m_entitiesAndComponentModeBuilders.begin(), m_entitiesAndComponentModeBuilders.end(),
            [&entityId](const EntityAndComponentModeBuilders& builders) { return builders.m_entityId == entityId; });
        return found != m_entitiesAndComponentModeBuilders.end() ? &*found : nullptr;
    }

    ComponentMode* ComponentModeCollection::FindMode(const VQ::EntityComponentIdPair& entityComponentIdPair) const
    {
        for (const EntityAndComponentMode& entry : m_entitiesAndComponentModes)
        {
            if (entry.m_entityId == entityComponentIdPair.GetEntityId() && entry.m_componentMode &&
                entry.m_componentMode->GetComponentId() == entityComponentIdPair.GetComponentId())
            {
                return entry.m_componentMode.get();
            }
        }
        return nullptr;
    }

    void ComponentModeCollection::AddComponentMode(
        const VQ::EntityComponentIdPair& entityComponentIdPair, VQ::Uuid componentType, const ComponentModeFactoryFunction& componentModeBuilder)
    {
        // Asked for from inside a builder this add called (a mode that takes a sibling component along): adding now
        // would work on what this add has looked up and not yet recorded, and give the entity a second group of
        // builders and a mode of a type not being edited. It is added once this add is over, as if asked for then.
        if (m_adding)
        {
            m_pendingAdds.push_back({ entityComponentIdPair, componentType, componentModeBuilder });
            return;
        }
        m_adding = true;
        AddNow(entityComponentIdPair, componentType, componentModeBuilder);
        m_adding = false;
        while (!m_pendingAdds.empty())
        {
            const PendingAdd next = std::move(m_pendingAdds.front());
            m_pendingAdds.erase(m_pendingAdds.begin());
            AddComponentMode(next.m_entityComponentIdPair, next.m_componentType, next.m_builder);
        }
    }

    void ComponentModeCollection::AddNow(
        const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType, const ComponentModeFactoryFunction& componentModeBuilder)
    {
        const VQ::EntityId entityId = entityComponentIdPair.GetEntityId();
        EntityAndComponentModeBuilders* builders = FindBuilders(entityId);
        if (builders &&
            std::any_of(builders->m_componentModeBuilders.begin(), builders->m_componentModeBuilders.end(),
                [&entityComponentIdPair](const ComponentModeBuilder& builder)
                { return builder.m_componentId == entityComponentIdPair.GetComponentId(); }))
        {
            // Known already (the delegate that took a double click is asked again with the rest of the
            // selection): listed twice, the component would get every action applied to the active ones twice.
            return;
        }

        if (std::find(m_activeComponentTypes.begin(), m_activeComponentTypes.end(), componentType) == m_activeComponentTypes.end())
        {
            m_activeComponentTypes.push_back(componentType);
            m_viewportUiHandlers.emplace_back(componentType);
        }
        m_activeComponents.push_back({ entityComponentIdPair, componentType });

        const bool entityHasMode = std::any_of(m_entitiesAndComponentModes.begin(), m_entitiesAndComponentModes.end(),
            [&entityId](const EntityAndComponentMode& entry) { return entry.m_entityId == entityId; });
        // A builder may end component mode: the end drops everything this add has recorded so far, and the mode
        // being built goes with it, as if the end had come right after the add.
        const VQ::u64 endings = m_endings;
        if (!entityHasMode && componentModeBuilder)
        {
            std::unique_ptr<ComponentMode> built = componentModeBuilder();
            if (m_endings != endings)
            {
                m_modesAdded = true;
                return;
            }
            m_entitiesAndComponentModes.push_back({ entityId, std::move(built) });
        }

        const ComponentModeBuilder builder(entityComponentIdPair.GetComponentId(), componentType, componentModeBuilder);
        if (builders)
        {
            builders->m_componentModeBuilders.push_back(builder);
            const bool typeBeingEdited = std::any_of(m_entitiesAndComponentModes.begin(), m_entitiesAndComponentModes.end(),
                [&componentType](const EntityAndComponentMode& entry)
                { return entry.m_componentMode && entry.m_componentMode->GetComponentType() == componentType; });
            if (typeBeingEdited && componentModeBuilder)
            {
                std::unique_ptr<ComponentMode> built = componentModeBuilder();
                if (m_endings != endings)
                {
                    m_modesAdded = true;
                    return;
                }
                m_entitiesAndComponentModes.push_back({ entityId, std::move(built) });
            }
        }
        else
        {
            m_entitiesAndComponentModeBuilders.emplace_back(entityId, VQStd::vector<ComponentModeBuilder>{ builder });
        }
        m_modesAdded = true;
    }

    void ComponentModeCollection::RecordTransition(const char* name, bool enter) const
    {
        if (UndoRedoOperationInProgress())
        {
            return;
        }
        ScopedUndoBatch undoBatch(name);
        // Without an undo system there is no batch to own the step: nothing is recorded.
        if (UndoSystem::URSequencePoint* batch = undoBatch.GetUndoBatch())
        {
            auto* command = new ComponentModeCommand(
                enter ? ComponentModeCommand::Transition::Begin : ComponentModeCommand::Transition::End, name,
                m_entitiesAndComponentModeBuilders);
            command->SetParent(batch);
        }
    }

    void ComponentModeCollection::BeginComponentMode()
    {
        // Asked from inside an end (a listener of the tracker's deactivation or of the main window's switch back to
        // its default mode): the end goes on to drop every mode, so beginning now would leave the tracker and the
        // main window in component mode with no mode behind them.
        if (m_state == State::ComponentModeEnding)
        {
            return;
        }
        m_selectedComponentModeIndex = 0;
        m_modesAdded = false;
        m_state = State::ComponentModeActive;

        if (m_viewportEditorModeTracker)
        {
            m_viewportEditorModeTracker->ActivateMode(EditorViewport(), ViewportEditorMode::Component);
        }
        // A listener of the tracker ended component mode again, and recorded that as the last step: an entering
        // step after it would leave a history whose redo enters a component mode with nothing to edit.
        if (m_state != State::ComponentModeActive)
        {
            return;
        }

        if (!m_entitiesAndComponentModes.empty())
        {
            RefreshActions();
            PopulateViewportUi();
        }

        RecordTransition(EditingComponent, true);
    }

    void ComponentModeCollection::EndComponentMode()
    {
        // Asked again from inside an end (a listener of the tracker's deactivation), the end under way finishes it; a
        // second leaving step would be one more undo that re-enters component mode.
        if (m_state == State::ComponentModeEnding)
        {
            return;
        }
        // Only leaving component mode is a step and news for the tracker: without a beginning, the modes and builders
        // gathered so far are dropped and nothing else happens.
        const bool leaving = m_state == State::ComponentModeActive;
        if (leaving)
        {
            RecordTransition(StoppedEditingComponent, false);
        }

        m_state = State::ComponentModeEnding;
        ++m_endings;
        if (leaving && m_viewportEditorModeTracker)
        {
            m_viewportEditorModeTracker->DeactivateMode(EditorViewport(), ViewportEditorMode::Component);
        }

        while (!m_entitiesAndComponentModes.empty())
        {
            Retire(std::move(m_entitiesAndComponentModes.back().m_componentMode));
            m_entitiesAndComponentModes.pop_back();
        }
        m_entitiesAndComponentModeBuilders.clear();
        m_activeComponentTypes.clear();
        m_activeComponents.clear();
        // First to last, as they were made.
        for (ComponentModeViewportUi& handler : m_viewportUiHandlers)
        {
            handler.BusDisconnect();
        }
        m_viewportUiHandlers.clear();

        m_selectedComponentModeIndex = 0;
        m_state = State::ComponentModeInactive;
    }

    void ComponentModeCollection::RefreshActions()
    {
        if (!HasActiveType())
        {
            return;
        }

        const VQStd::vector<VQStd::pair<VQ::EntityId, ComponentMode*>> asked = ModesNow();
        VQStd::vector<ActionOverride> gathered;
        ForEachMode(
            [&gathered](const VQ::EntityId&, ComponentMode& mode)
            {
                VQStd::vector<ActionOverride> actions = mode.PopulateActions();
                gathered.insert(gathered.end(), actions.begin(), actions.end());
            });
        if (!HasActiveType())
        {
            // A mode ended component mode while it was asked: there is nothing left to offer actions for.
            return;
        }
        // A mode switched the type being edited while it was asked: the switch has installed the actions of the modes
        // that replaced the dropped ones, and those gathered here would offer the dropped modes' actions instead (their
        // callbacks would call modes that no longer exist). The walk keeps dropped modes alive, so no address is reused.
        if (std::any_of(asked.begin(), asked.end(), [this](const auto& entry) { return !Holds(entry.second); }))
        {
            return;
        }

        VQStd::vector<ActionOverride> common;
        if (m_activeComponentTypes.size() > 1)
        {
            common.push_back(CommonOverride(0xA1EEBD4A, QKeySequence(Qt::Key_Tab), "Edit Next", "Move to the next component",
                []() { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::SelectNextActiveComponentMode); }));
            common.push_back(CommonOverride(0xC8B11964, QKeySequence(Qt::ShiftModifier | Qt::Key_Tab), "Edit Previous",
                "Move to the previous component",
                []() { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::SelectPreviousActiveComponentMode); }));
        }
        const size_t donePosition = common.size();
        common.push_back(CommonOverride(0xAD9F4DA7, QKeySequence(Qt::Key_Escape), "Done", "Return to normal viewport editing",
            []() { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode); }));
        gathered.insert(gathered.begin(), common.begin(), common.end());

        // A later override replaces an earlier one of the same uri, unless both
        // belong to different valid components: those are both kept.
        VQStd::vector<ActionOverride> actions;
        for (const ActionOverride& action : gathered)
        {
            const auto found = std::find_if(
                actions.begin(), actions.end(), [&action](const ActionOverride& existing) { return existing.m_uri == action.m_uri; });
            if (found == actions.end())
            {
                actions.push_back(action);
            }
            else if (found->m_entityComponentIdPair.GetEntityId().IsValid() && action.m_entityComponentIdPair.GetEntityId().IsValid() &&
                !SamePair(found->m_entityComponentIdPair, action.m_entityComponentIdPair))
            {
                actions.push_back(action);
            }
            else
            {
                *found = action;
            }
        }

        // "Done" goes last.
        if (donePosition < actions.size())
        {
            std::rotate(actions.begin() + donePosition, actions.begin() + donePosition + 1, actions.end());
        }

        const VQ::Uuid contextId = GetEntityContextId();
        ActionOverrideRequestBus::Event(contextId, &ActionOverrideRequests::ClearActionOverrides);
        for (const ActionOverride& action : actions)
        {
            ActionOverrideRequestBus::Event(contextId, &ActionOverrideRequests::AddActionOverride, action);
        }
    }

    void ComponentModeCollection::PopulateViewportUi()
    {
        if (!HasActiveType())
        {
            return;
        }
        ForEachMode([](const VQ::EntityId&, ComponentMode& mode) { mode.PopulateViewportUi(); });
    }

    void ComponentModeCollection::AddOtherSelectedEntityModes()
    {
        // The delegates answer by adding modes, which may grow the type list: walk a copy.
        const VQStd::vector<VQ::Uuid> types = m_activeComponentTypes;
        for (const VQ::Uuid& componentType : types)
        {
            ComponentModeDelegateRequestBus::Broadcast(&ComponentModeDelegateRequests::AddComponentModeOfType, componentType);
        }
    }

    void ComponentModeCollection::Refresh(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        ForEachMode(
            [&entityComponentIdPair](const VQ::EntityId& entityId, ComponentMode& mode)
            {
                if (entityId == entityComponentIdPair.GetEntityId() && mode.GetComponentId() == entityComponentIdPair.GetComponentId())
                {
                    mode.Refresh();
                }
            });
    }

    bool ComponentModeCollection::AddedToComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType)
    {
        const ComponentMode* mode = FindMode(entityComponentIdPair);
        return mode && mode->GetComponentType() == componentType;
    }

    bool ComponentModeCollection::ComponentModeInstantiated(const VQ::EntityComponentIdPair& entityComponentIdPair) const
    {
        return FindMode(entityComponentIdPair) != nullptr;
    }

    VQ::Uuid ComponentModeCollection::ActiveComponentMode() const
    {
        if (!HasActiveType())
        {
            VQ_Assert(false, "No component type is in component mode");
            return VQ::Uuid::CreateNull();
        }
        return m_activeComponentTypes[m_selectedComponentModeIndex];
    }

    bool ComponentModeCollection::SelectNextActiveComponentMode()
    {
        if (m_activeComponentTypes.empty())
        {
            VQ_Assert(false, "No component type is in component mode");
            return false;
        }
        const VQ::Uuid previous = ActiveComponentMode();
        m_selectedComponentModeIndex = (m_selectedComponentModeIndex + 1) % m_activeComponentTypes.size();
        return ActiveComponentModeChanged(previous);
    }

    bool ComponentModeCollection::SelectPreviousActiveComponentMode()
    {
        if (m_activeComponentTypes.empty())
        {
            VQ_Assert(false, "No component type is in component mode");
            return false;
        }
        const VQ::Uuid previous = ActiveComponentMode();
        const VQ::u64 count = m_activeComponentTypes.size();
        m_selectedComponentModeIndex = (count + m_selectedComponentModeIndex - 1) % count;
        return ActiveComponentModeChanged(previous);
    }

    bool ComponentModeCollection::SelectActiveComponentMode(const VQ::Uuid& componentType)
    {
        const auto found = std::find(m_activeComponentTypes.begin(), m_activeComponentTypes.end(), componentType);
        if (found == m_activeComponentTypes.end())
        {
            return false;
        }
        const VQ::Uuid previous = ActiveComponentMode();
        m_selectedComponentModeIndex = static_cast<VQ::u64>(found - m_activeComponentTypes.begin());
        return ActiveComponentModeChanged(previous);
    }

    bool ComponentModeCollection::ActiveComponentModeChanged(const VQ::Uuid& previousComponentType)
    {
        if (!HasActiveType() || m_activeComponentTypes[m_selectedComponentModeIndex] == previousComponentType)
        {
            return false;
        }
        const VQ::Uuid activeType = m_activeComponentTypes[m_selectedComponentModeIndex];

        // The builders, the viewport controls and the border may add modes or end component mode: the walk goes over
        // the modes there when it began and skips those dropped meanwhile, as the other walks over the modes do. An end
        // drops every mode the walk began with, and a mode made after it may have the address of one of them: the walk
        // stops there rather than take the new mode for the old.
        const VQ::u64 endings = m_endings;
        // The same calls may select yet another type: that later switch rebuilds every mode for its own type, installs
        // its actions and announces it, and this one stops rather than put back modes of the type it was asked for.
        const VQ::u64 switches = ++m_switches;
        const VQStd::vector<VQStd::pair<VQ::EntityId, ComponentMode*>> modes = ModesNow();
        for (const auto& [entityId, mode] : modes)
        {
            if (m_endings != endings || m_switches != switches)
            {
                break;
            }
            if (!Holds(mode))
            {
                continue;
            }
            const VQ::ComponentId componentId = mode->GetComponentId();
            const EntityAndComponentModeBuilders* builders = FindBuilders(entityId);
            const bool holdsComponent = builders &&
                std::any_of(builders->m_componentModeBuilders.begin(), builders->m_componentModeBuilders.end(),
                    [componentId](const ComponentModeBuilder& builder) { return builder.m_componentId == componentId; });
            if (!holdsComponent)
            {
                continue;
            }
            const auto builder = std::find_if(builders->m_componentModeBuilders.begin(), builders->m_componentModeBuilders.end(),
                [&activeType](const ComponentModeBuilder& candidate) { return candidate.m_componentType == activeType; });
            // An entity without a builder of the new type keeps its current mode.
            if (builder == builders->m_componentModeBuilders.end() || !builder->m_componentModeBuilder)
            {
                continue;
            }
            // A copy: a builder that adds modes moves the stored builders while it runs.
            const ComponentModeFactoryFunction build = builder->m_componentModeBuilder;
            std::unique_ptr<ComponentMode> built = build();
            if (m_endings != endings || m_switches != switches)
            {
                break; // ended or switched again while the new mode was built: the new one goes with it
            }
            const auto entry = std::find_if(m_entitiesAndComponentModes.begin(), m_entitiesAndComponentModes.end(),
                [mode = mode](const EntityAndComponentMode& candidate) { return candidate.m_componentMode.get() == mode; });
            if (entry == m_entitiesAndComponentModes.end())
            {
                continue; // dropped while the new mode was built: the new one goes with it
            }
            ComponentMode* const replacement = built.get();
            Retire(std::exchange(entry->m_componentMode, std::move(built)));

            PopulateViewportUi();
            const auto handler = std::find_if(m_viewportUiHandlers.begin(), m_viewportUiHandlers.end(),
                [&activeType](const ComponentModeViewportUi& candidate) { return candidate.GetComponentType() == activeType; });
            if (handler != m_viewportUiHandlers.end())
            {
                handler->SetComponentModeViewportUiActive(true);
            }
            if (replacement && Holds(replacement))
            {
                ViewportUi::ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId,
                    &ViewportUi::ViewportUiRequests::CreateViewportBorder, replacement->GetComponentModeName(),
                    VQStd::optional<VQStd::function<void()>>(
                        []() { ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode); }));
            }
        }
        if (m_endings != endings)
        {
            // Component mode ended on the way: there is no change of type to offer actions for or to announce, whatever
            // was gathered for a component mode to come.
            return false;
        }
        if (m_switches != switches)
        {
            return HasActiveType() && m_activeComponentTypes[m_selectedComponentModeIndex] != previousComponentType;
        }

        RefreshActions();

        if (!HasActiveType())
        {
            return false;
        }
        EditorComponentModeNotificationBus::Event(
            GetEntityContextId(), &EditorComponentModeNotifications::ActiveComponentModeChanged, activeType);
        return true;
    }
} // namespace VqToolsFramework::ComponentModeFramework
