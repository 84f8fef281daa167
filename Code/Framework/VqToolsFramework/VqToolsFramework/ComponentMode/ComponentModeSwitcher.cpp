/*
 * Maintains a row of viewport buttons, "Transform" plus at most one per component type, and turns
 * clicks on them into mode changes. Selection changes and delegate announcements add and remove
 * entries in m_addedComponents, each tying a button id to an entity and component. A click finds
 * its entry by button id and sends the component's type to the system; mode notifications go the
 * other way and move the highlight. Components are looked up from the stored pair at each use.
 * Leaving a mode is dealt with one tick later, so that a switch between modes is not mistaken for
 * an exit.
 */
#include <VqToolsFramework/ComponentMode/ComponentModeSwitcher.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>

#include <algorithm>

namespace VqToolsFramework::ComponentModeFramework
{
    namespace
    {
        using ViewportUi::DefaultViewportId;
        using ViewportUi::ViewportUiRequestBus;
        using ViewportUi::ViewportUiRequests;

        const VQ::Crc32 IconAttribute("Icon");

        // Returns null for an invalid entity id, an entity that is gone or a component no longer
        // on it, so callers must test the result. Entries store pairs and come here each time,
        // which avoids holding a pointer to a component that may be destroyed.
        VQ::Component* FindComponent(const VQ::EntityComponentIdPair& pair)
        {
            VQ::Entity* entity = pair.GetEntityId().IsValid() ? GetEntityById(pair.GetEntityId()) : nullptr;
            return entity ? entity->FindComponent(pair.GetComponentId()) : nullptr;
        }

        // The component may be null when only the type is known, as for the "Transform" button.
        // The path stays empty if no handler answers.
        VQStd::string ComponentIconPath(const VQ::Uuid& componentType, VQ::Component* component)
        {
            VQStd::string iconPath;
            EditorRequestBus::BroadcastResult(iconPath, &EditorRequests::GetComponentIconPath, componentType, IconAttribute, component);
            return iconPath;
        }
    } // namespace

    // Name and icon path are left as they were initialized when the component is not found. The
    // button id is not set here; AddSwitcherButton fills it.
    ComponentData::ComponentData(const VQ::EntityComponentIdPair& entityComponentIdPair)
        : m_pair(entityComponentIdPair)
    {
        if (VQ::Component* component = FindComponent(entityComponentIdPair))
        {
            m_componentName = GetFriendlyComponentName(component);
            m_iconPath = ComponentIconPath(component->GetUnderlyingComponentType(), component);
        }
    }

    // Holds one function at a time: queueing again before the tick replaces the waiting one, so
    // several requests in a frame lead to a single run.
    void ComponentModeSwitcher::NextTick::Queue(VQStd::function<void()> function)
    {
        m_function = std::move(function);
        if (!BusIsConnected())
        {
            BusConnect();
        }
    }

    void ComponentModeSwitcher::NextTick::OnTick(float /*deltaTime*/, VQ::ScriptTimePoint /*time*/)
    {
        // Leaving the bus comes first, so the function runs once and may itself call Queue.
        // Disconnecting after the call would drop what it had just queued; moving the function to
        // a local likewise keeps a new one from overwriting the one that is running.
        BusDisconnect();
        if (VQStd::function<void()> function = std::move(m_function))
        {
            function();
        }
    }

    // The order matters in the second half: the switcher must exist before a button can be created
    // in it, and the "Transform" button before it can be highlighted.
    ComponentModeSwitcher::ComponentModeSwitcher()
    {
        const VQ::Uuid contextId = GetEntityContextId();
        ViewportEditorModeNotificationsBus::Handler::BusConnect(contextId);
        EditorComponentModeNotificationBus::Handler::BusConnect(contextId);
        ToolsApplicationEventBus::Handler::BusConnect();
        VqFramework::ViewportImGuiNotificationBus::Handler::BusConnect();
        VqFramework::ComponentModeDelegateNotificationBus::Handler::BusConnect();

        ViewportUiRequestBus::EventResult(m_switcherId, DefaultViewportId, &ViewportUiRequests::CreateSwitcher, ViewportUi::Alignment::TopLeft);
        ViewportUiRequestBus::EventResult(m_transformButtonId, DefaultViewportId, &ViewportUiRequests::CreateSwitcherButton, m_switcherId,
            ComponentIconPath(Components::TransformComponent::RTTI_Type(), nullptr), VQStd::string("Transform"));
        Highlight(m_transformButtonId);

        // The lambda captures this, so the handler must not outlive the switcher; the destructor
        // disconnects it.
        m_handler = VQ::EventHandler<ViewportUi::ButtonId>([this](ViewportUi::ButtonId buttonId) { ActivateComponentMode(buttonId); });
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::RegisterSwitcherEventHandler, m_switcherId, m_handler);
    }

    // The pending tick goes first because its function captures this. The entries are then simply
    // cleared, without a removal request per button, since the switcher that held the buttons has
    // been removed as a whole.
    ComponentModeSwitcher::~ComponentModeSwitcher()
    {
        m_nextTick.BusDisconnect();
        VqFramework::ComponentModeDelegateNotificationBus::Handler::BusDisconnect();
        VqFramework::ViewportImGuiNotificationBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorComponentModeNotificationBus::Handler::BusDisconnect();
        ViewportEditorModeNotificationsBus::Handler::BusDisconnect();
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::RemoveSwitcher, m_switcherId);
        m_handler.Disconnect();
        m_addedComponents.clear();
    }

    void ComponentModeSwitcher::Highlight(ViewportUi::ButtonId buttonId) const
    {
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::SetSwitcherActiveButton, m_switcherId, buttonId);
    }

    void ComponentModeSwitcher::SetSwitcherVisible(bool visible) const
    {
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::SetSwitcherVisible, m_switcherId, visible);
    }

    // The index must be below the number of entries. The button is removed before the erase
    // because its id is read from the entry, and the erase moves later entries down by one, which
    // is why callers that remove several go from the back.
    void ComponentModeSwitcher::RemoveEntry(size_t index)
    {
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::RemoveSwitcherButton, m_switcherId, m_addedComponents[index].m_buttonId);
        m_addedComponents.erase(m_addedComponents.begin() + index);
    }

    // The two lists tell what changed, while the full selection is asked for here, because its
    // size decides whether buttons are added or only taken away.
    void ComponentModeSwitcher::UpdateSwitcher(const EntityIdList& newlySelectedEntityIds, const EntityIdList& newlyDeselectedEntityIds)
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);

        // Entries dropped earlier as not common are not remembered, so a deselection cannot be
        // undone step by step and the row is cleared. For example, when B is deselected from A and
        // B, the row is emptied and A's components get their buttons again.
        if (!newlyDeselectedEntityIds.empty())
        {
            ClearSwitcher();
            if (!selected.empty())
            {
                // The empty second list keeps the inner call out of this block, so the recursion
                // is one level deep.
                UpdateSwitcher(selected, {});
            }
        }

        for (const VQ::EntityId& entityId : newlySelectedEntityIds)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (!entity)
            {
                continue;
            }
            // With several entities selected this loop adds no button, it only narrows the row. If
            // A gave buttons for types X and Y and B, which has only Y, is then selected too, X is
            // removed and Y stays.
            if (selected.size() > 1)
            {
                RemoveNonCommonComponents(*entity);
                // An empty row cannot be narrowed further, so the remaining entities need no look.
                if (m_addedComponents.empty())
                {
                    return;
                }
                continue;
            }
            for (const VQ::Component* component : entity->GetComponents())
            {
                const VQ::EntityComponentIdPair pair(entityId, component->GetId());
                // A delegate listens at its pair only after its OnSelected, so this depends on the
                // entity having been told of its selection before the switcher is updated.
                // Components without a delegate get no button.
                if (ComponentModeDelegateRequestBus::HasHandlers(pair))
                {
                    AddComponentButton(pair);
                }
            }
        }
    }

    // Removes from the back so that no entry has to shift. The "Transform" button is not in the
    // list and therefore stays.
    void ComponentModeSwitcher::ClearSwitcher()
    {
        while (!m_addedComponents.empty())
        {
            RemoveEntry(m_addedComponents.size() - 1);
        }
    }

    // Compares types and not pairs, since a pair names one entity and could never match a
    // component of another. An entry whose component has disappeared is removed as well.
    void ComponentModeSwitcher::RemoveNonCommonComponents(const VQ::Entity& entity)
    {
        VQStd::unordered_set<VQ::Uuid> types;
        for (const VQ::Component* component : entity.GetComponents())
        {
            types.insert(component->RTTI_GetType());
        }
        // Counts down so that removal does not disturb the indices still to visit. The test comes
        // before the decrement takes effect: three entries are visited as 2, 1, 0, and with none
        // the body is never entered, although the index is unsigned.
        for (size_t index = m_addedComponents.size(); index-- > 0;)
        {
            const VQ::Component* component = FindComponent(m_addedComponents[index].m_pair);
            if (!component || !types.contains(component->RTTI_GetType()))
            {
                RemoveEntry(index);
            }
        }
    }

    // Keeps one button per type: if an entity has two components of the same type, the first one
    // added supplies the button and the second is ignored. A pair whose component cannot be found
    // adds nothing.
    void ComponentModeSwitcher::AddComponentButton(const VQ::EntityComponentIdPair& pairId)
    {
        ComponentData entry(pairId);
        const VQ::Component* component = FindComponent(pairId);
        if (!component)
        {
            return;
        }
        const VQ::Uuid type = component->RTTI_GetType();
        const bool typeHasButton = std::any_of(m_addedComponents.begin(), m_addedComponents.end(),
            [&type](const ComponentData& existing)
            {
                const VQ::Component* existingComponent = FindComponent(existing.m_pair);
                return existingComponent && existingComponent->RTTI_GetType() == type;
            });
        if (!typeHasButton)
        {
            AddSwitcherButton(entry);
        }
    }

    // Matches the whole pair, so another component of the same type does not lose its button. A
    // pair without an entry is normal, because AddComponentButton skips a type that already has
    // one.
    void ComponentModeSwitcher::RemoveComponentButton(const VQ::EntityComponentIdPair& pairId)
    {
        const auto found = std::find_if(m_addedComponents.begin(), m_addedComponents.end(),
            [&pairId](const ComponentData& entry) { return entry.m_pair == pairId; });
        if (found != m_addedComponents.end())
        {
            RemoveEntry(static_cast<size_t>(found - m_addedComponents.begin()));
        }
    }

    // Writes the new button id into the entry first, since the tooltip request needs it and the
    // list stores a copy. A component named "Mesh" gets the tooltip "Enter Mesh Edit mode".
    void ComponentModeSwitcher::AddSwitcherButton(ComponentData& component)
    {
        ViewportUiRequestBus::EventResult(component.m_buttonId, DefaultViewportId, &ViewportUiRequests::CreateSwitcherButton, m_switcherId,
            component.m_iconPath, component.m_componentName);
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::SetSwitcherButtonTooltip, m_switcherId, component.m_buttonId,
            VQStd::string::format("Enter %s Edit mode", component.m_componentName.c_str()));
        m_addedComponents.push_back(component);
    }

    // The "Transform" button stands for no mode and ends the current one. A click whose button has
    // no entry, or whose component no longer exists, is ignored.
    void ComponentModeSwitcher::ActivateComponentMode(ViewportUi::ButtonId buttonId)
    {
        if (buttonId == m_transformButtonId)
        {
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode);
            return;
        }
        const auto found = std::find_if(m_addedComponents.begin(), m_addedComponents.end(),
            [buttonId](const ComponentData& entry) { return entry.m_buttonId == buttonId; });
        if (found == m_addedComponents.end())
        {
            return;
        }
        const VQ::Component* component = FindComponent(found->m_pair);
        if (!component)
        {
            return;
        }
        const VQ::Uuid type = component->GetUnderlyingComponentType();
        // The system has separate requests for the two cases: with a mode active the type is
        // changed, otherwise modes of that type are added for the selection.
        if (InComponentMode())
        {
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::ChangeComponentMode, type);
        }
        else
        {
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::AddSelectedComponentModesOfType, type);
        }
    }

    // Highlights the first entry of the given type; if none matches, the highlight stays where it
    // was.
    void ComponentModeSwitcher::ActiveComponentModeChanged(const VQ::Uuid& componentType)
    {
        for (const ComponentData& entry : m_addedComponents)
        {
            const VQ::Component* component = FindComponent(entry.m_pair);
            if (component && component->RTTI_GetType() == componentType)
            {
                Highlight(entry.m_buttonId);
                return;
            }
        }
    }

    // The notification says only that some component mode began, so the system is asked about each
    // entry until one is reported as added. This also moves the highlight when the mode was
    // entered without a click on the row.
    void ComponentModeSwitcher::OnEditorModeActivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode != ViewportEditorMode::Component)
        {
            return;
        }
        for (const ComponentData& entry : m_addedComponents)
        {
            const VQ::Component* component = FindComponent(entry.m_pair);
            if (!component)
            {
                continue;
            }
            // Reset for each entry, so an unanswered request counts as not added and no earlier
            // result carries over.
            bool added = false;
            ComponentModeSystemRequestBus::BroadcastResult(
                added, &ComponentModeSystemRequests::AddedToComponentMode, entry.m_pair, component->GetUnderlyingComponentType());
            if (added)
            {
                Highlight(entry.m_buttonId);
                return;
            }
        }
    }

    void ComponentModeSwitcher::OnEditorModeDeactivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode != ViewportEditorMode::Component)
        {
            return;
        }
        // Changing the component mode leaves and enters again at once: only a real exit shows "Transform".
        m_nextTick.Queue(
            [this]()
            {
                // When changing from X to Y, the deactivation queues this, the activation
                // highlights Y, and on the next tick a mode is active again, so the highlight
                // stays on Y. After a real exit the test passes and "Transform" is marked.
                if (!InComponentMode())
                {
                    Highlight(m_transformButtonId);
                }
            });
    }

    // The highlight moves to "Transform" before the row is updated, so the active button is not
    // one that the update may remove.
    void ComponentModeSwitcher::AfterEntitySelectionChanged(const EntityIdList& newlySelectedEntities, const EntityIdList& newlyDeselectedEntities)
    {
        Highlight(m_transformButtonId);
        UpdateSwitcher(newlySelectedEntities, newlyDeselectedEntities);
    }

    // The flag records that the drop-down is the reason for hiding; the three handlers below do
    // nothing unless it is set.
    void ComponentModeSwitcher::OnImGuiDropDownShown()
    {
        SetSwitcherVisible(false);
        m_hiddenForDropDown = true;
    }

    void ComponentModeSwitcher::OnImGuiDropDownHidden()
    {
        if (m_hiddenForDropDown)
        {
            SetSwitcherVisible(true);
            m_hiddenForDropDown = false;
        }
    }

    // Hides the row again if the drop-down still counts as shown. With the flag set, deactivating
    // shows the row and activating hides it; once OnImGuiDropDownHidden has cleared the flag,
    // activating leaves it visible.
    void ComponentModeSwitcher::OnImGuiActivated()
    {
        if (m_hiddenForDropDown)
        {
            SetSwitcherVisible(false);
        }
    }

    // Leaves the flag set, unlike OnImGuiDropDownHidden, so that the next activation can hide the
    // row again.
    void ComponentModeSwitcher::OnImGuiDeactivated()
    {
        if (m_hiddenForDropDown)
        {
            SetSwitcherVisible(true);
        }
    }

    // Announcements are ignored during component mode, which keeps the row unchanged while a mode
    // is active, and for entities that are not selected, since the row shows only the selection.
    bool ComponentModeSwitcher::FollowsDelegateOf(const VQ::EntityComponentIdPair& pairId) const
    {
        return !InComponentMode() && IsSelected(pairId.GetEntityId());
    }

    // No HasHandlers test is needed, as the announcement itself shows that the component has a
    // delegate. The delegate may not yet be listening on the request bus at this point.
    void ComponentModeSwitcher::OnComponentModeDelegateConnect(const VQ::EntityComponentIdPair& pairId)
    {
        if (FollowsDelegateOf(pairId))
        {
            AddComponentButton(pairId);
        }
    }

    // Receives the pair the delegate had before it was reset. Removal goes by the stored pair and
    // does not look up the component, so it works even if that can no longer be found.
    void ComponentModeSwitcher::OnComponentModeDelegateDisconnect(const VQ::EntityComponentIdPair& pairId)
    {
        if (FollowsDelegateOf(pairId))
        {
            RemoveComponentButton(pairId);
        }
    }
} // namespace VqToolsFramework::ComponentModeFramework
