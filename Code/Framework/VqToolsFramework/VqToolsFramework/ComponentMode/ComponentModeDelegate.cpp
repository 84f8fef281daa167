/*
 * Links one editor component to the component mode system, turning inspector button presses and
 * viewport double clicks into requests to begin or end a mode. ConnectInternal stores the pair,
 * type and handler and joins three entity buses; OnSelected then joins the request bus, through
 * which clicks and requests by type arrive. The buttons broadcast to the system, while a double
 * click or a request by type runs the owner's callback. CouldBeginComponentModeWithEntity decides
 * for both the "Edit" button and the double click. Disconnect resets the stored fields before it
 * announces the disconnection.
 */
#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>

#include <VqToolsFramework/ComponentMode/EditorComponentModeNotificationBusHandler.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::ComponentModeFramework
{
    namespace
    {
        //! Runs the component's add callback from copies of it and of the pair: the callback may install another,
        //! disconnect the delegate (which resets the pair) or destroy it while it runs.
        void RunAddComponentMode(ComponentModeDelegate::AddComponentModeCallback callback, VQ::EntityComponentIdPair entityComponentIdPair)
        {
            // The copy may be empty: a delegate has no callback until SetAddComponentModeCallback
            // is called, and the destructor clears it.
            if (callback)
            {
                callback(entityComponentIdPair);
            }
        }

        // Exactly one of the inspector's two buttons shows at any time.
        bool EnterButtonShown()
        {
            return !InComponentMode();
        }

        bool LeaveButtonShown()
        {
            return InComponentMode();
        }

        // Stays false when no handler answers the bus, so without an entity context the editor
        // counts as not requesting a game.
        bool EditorRequestingGame()
        {
            bool requestingGame = false;
            EditorEntityContextRequestBus::BroadcastResult(requestingGame, &EditorEntityContextRequests::IsEditorRequestingGame);
            return requestingGame;
        }

        // The list stays empty when no handler answers, which callers see as nothing selected.
        EntityIdList SelectedEntities()
        {
            EntityIdList selected;
            ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
            return selected;
        }

        // Pending components wait for services that are missing: their entity
        // cannot be edited in component mode until they are resolved.
        bool HasPendingComponents(const VQ::EntityId& entityId)
        {
            // The event is addressed to this entity alone. If nothing listens at its address the
            // list stays empty, and the entity counts as having no pending components.
            VQStd::vector<VQ::Component*> pending;
            EditorPendingCompositionRequestBus::Event(entityId, &EditorPendingCompositionRequests::GetPendingComponents, pending);
            return !pending.empty();
        }
    } // namespace

    // The whole selection must qualify, not just the entity asked about: with A and B selected, a
    // pending component on B makes the answer false for A too. The membership test comes first,
    // and it also covers an empty selection, for which all_of alone would return true.
    bool CouldBeginComponentModeWithEntity(const VQ::EntityId& entityId)
    {
        const EntityIdList selected = SelectedEntities();
        if (std::find(selected.begin(), selected.end(), entityId) == selected.end())
        {
            return false;
        }
        return std::all_of(selected.begin(), selected.end(),
            [](const VQ::EntityId& selectedId)
            { return !EditorRequestingGame() && IsSelectableInViewport(selectedId) && !HasPendingComponents(selectedId); });
    }

    // Leaves the four buses but broadcasts no disconnect notification. An owner whose listeners
    // must hear of it, such as the switcher that removes the button, has to call Disconnect before
    // destroying the delegate.
    ComponentModeDelegate::~ComponentModeDelegate()
    {
        m_addComponentMode = nullptr;
        EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
        EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        EntitySelectionEventsBus::Handler::BusDisconnect();
        ComponentModeDelegateRequestBus::Handler::BusDisconnect();
    }

    void ComponentModeDelegate::Reflect(VQ::ReflectContext* context)
    {
        // Reflection passes one context per call, and the casts pick the branch that fits it; a
        // context of another kind registers nothing.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No field is registered, so the pair, type, handler and callback are not serialized;
            // they are set again by connecting.
            serialize->Class<ComponentModeDelegate>()->Version(1);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // Both buttons belong to the same class element, and their Visibility functions
                // return opposite answers to the same question. The texts and handlers must stay
                // with their own UIElement, because an Attribute call applies to the element
                // declared before it.
                edit->Class<ComponentModeDelegate>("Component Mode", "Provides advanced editing of Components.")
                    ->UIElement(VQ::Crc32("button"), "",
                        "In this mode, you can only edit properties for this component. All other components on the entity are locked.")
                    ->Attribute(VQ::Crc32("ChangeNotify"), &ComponentModeDelegate::OnComponentModeEnterButtonPressed)
                    ->Attribute(VQ::Crc32("ButtonText"), "Edit")
                    ->Attribute(VQ::Crc32("Visibility"), &EnterButtonShown)
                    ->Attribute(VQ::Crc32("AcceptsMultiEdit"), true)
                    ->Attribute(VQ::Crc32("ReadOnly"), &ComponentModeDelegate::ComponentModeButtonInactive)
                    ->UIElement(VQ::Crc32("button"), "", "Return to normal viewport editing")
                    ->Attribute(VQ::Crc32("ChangeNotify"), &ComponentModeDelegate::OnComponentModeLeaveButtonPressed)
                    ->Attribute(VQ::Crc32("ButtonText"), "Done")
                    ->Attribute(VQ::Crc32("Visibility"), &LeaveButtonShown)
                    ->Attribute(VQ::Crc32("AcceptsMultiEdit"), true);
            }
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Scripts see a different name from the C++ one: "EnterComponentMode" calls
            // AddSelectedComponentModesOfType, so it takes a component type and works on the
            // selection.
            behavior->EBus<ComponentModeSystemRequestBus>("ComponentModeSystemRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Event("EnterComponentMode", &ComponentModeSystemRequests::AddSelectedComponentModesOfType)
                ->Event("EndComponentMode", &ComponentModeSystemRequests::EndComponentMode);
            // The Handler entry lets scripts receive the notification through a handler object
            // made by Create and released by Destroy, in addition to the event itself.
            behavior->EBus<EditorComponentModeNotificationBus>("EditorComponentModeNotificationBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Handler<Internal::EditorComponentModeNotificationBusHandler>(
                    &Internal::EditorComponentModeNotificationBusHandler::Create, &Internal::EditorComponentModeNotificationBusHandler::Destroy)
                ->Event("ActiveComponentModeChanged", &EditorComponentModeNotifications::ActiveComponentModeChanged);
        }
    }

    // The fields are set before the buses are joined and the announcement is sent, so a handler
    // called from either already finds the new pair. ConnectWithSingleComponentMode installs its
    // callback only after this returns; a listener to the announcement still meets the previous
    // callback, or none.
    void ComponentModeDelegate::ConnectInternal(
        const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType, EditorComponentSelectionRequests* handler)
    {
        m_entityComponentIdPair = entityComponentIdPair;
        m_componentType = componentType;
        m_handler = handler;
        const VQ::EntityId entityId = entityComponentIdPair.GetEntityId();
        // Each bus is left before it is joined, so that connecting a second time for another
        // entity moves the handler to the new address. The request bus is not joined here:
        // OnSelected does that.
        EntitySelectionEventsBus::Handler::BusDisconnect();
        EntitySelectionEventsBus::Handler::BusConnect(entityId);
        EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        EditorEntityVisibilityNotificationBus::Handler::BusConnect(entityId);
        EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
        EditorEntityLockComponentNotificationBus::Handler::BusConnect(entityId);
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(
            &VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateConnect, m_entityComponentIdPair);
    }

    // The null type and null handler set here also act as the "not connected" marks:
    // AddComponentModeOfType ignores requests while the type is null, and the double click test
    // gives up without a handler.
    void ComponentModeDelegate::Disconnect()
    {
        EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
        EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        EntitySelectionEventsBus::Handler::BusDisconnect();
        // Copied because the member is reset before the broadcast; listeners need the old pair to
        // find what they stored for it.
        const VQ::EntityComponentIdPair disconnected = m_entityComponentIdPair;
        m_componentType = VQ::Uuid::CreateNull();
        m_entityComponentIdPair = VQ::EntityComponentIdPair(VQ::EntityId(), 0);
        m_handler = nullptr;
        // Announced once the delegate is disconnected: a listener may connect it again, or destroy it with its
        // component, and nothing of it is touched afterwards.
        VqFramework::ComponentModeDelegateNotificationBus::Broadcast(
            &VqFramework::ComponentModeDelegateNotifications::OnComponentModeDelegateDisconnect, disconnected);
    }

    // Replaces the earlier callback, also while that one is running, since RunAddComponentMode
    // works from its own copy. An empty function turns adding into a no-op.
    void ComponentModeDelegate::SetAddComponentModeCallback(const AddComponentModeCallback& addComponentModeCallback)
    {
        m_addComponentMode = addComponentModeCallback;
    }

    void ComponentModeDelegate::AddComponentMode()
    {
        RunAddComponentMode(m_addComponentMode, m_entityComponentIdPair);
    }

    // Asks the system instead of keeping a flag here, so the answer cannot go stale when a mode
    // ends elsewhere. It is false when no system is listening.
    bool ComponentModeDelegate::AddedToComponentMode() const
    {
        bool added = false;
        ComponentModeSystemRequestBus::BroadcastResult(
            added, &ComponentModeSystemRequests::AddedToComponentMode, m_entityComponentIdPair, m_componentType);
        return added;
    }

    // Sends the component type to the system rather than running this delegate's callback, because
    // the button acts for the selection and not for one component.
    void ComponentModeDelegate::OnComponentModeEnterButtonPressed()
    {
        // The conditions are tested again at the press, since the state may have changed after the
        // inspector last read the button's attributes.
        if (!IsSelected(m_entityComponentIdPair.GetEntityId()) || InComponentMode() || EditorRequestingGame())
        {
            return;
        }
        ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::AddSelectedComponentModesOfType, m_componentType);
    }

    // Sends nothing once InComponentMode is false, so a press that arrives after the mode has
    // ended is harmless.
    void ComponentModeDelegate::OnComponentModeLeaveButtonPressed()
    {
        if (InComponentMode())
        {
            ComponentModeSystemRequestBus::Broadcast(&ComponentModeSystemRequests::EndComponentMode);
        }
    }

    // Inverts the check because the attribute is ReadOnly: an entity that is not selected gives
    // true and disables the button.
    bool ComponentModeDelegate::ComponentModeButtonInactive() const
    {
        return !CouldBeginComponentModeWithEntity(m_entityComponentIdPair.GetEntityId());
    }

    // Works in stages: a left double click, a ray test against the component, the check of the
    // selection, then a count of component types. A false result leaves the event to others; from
    // the ray hit onwards the result is true.
    bool ComponentModeDelegate::DetectEnterComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        // The handler is null after Disconnect, so this test must come before the ray test that
        // calls through it.
        if (!interaction.m_mouseButtons.Left() || mouseInteraction.m_mouseEvent != ViewportInteraction::MouseEvent::DoubleClick || !m_handler)
        {
            return false;
        }
        // The intersection call needs somewhere to write the distance, but only hit or miss
        // matters here. The viewport id is that of the view clicked, so the test runs against the
        // same view as the pick ray.
        float distance = 0.0f;
        VqFramework::ViewportInfo viewportInfo;
        viewportInfo.m_viewportId = interaction.m_interactionId.m_viewportId;
        if (!m_handler->EditorSelectionIntersectRayViewport(
                viewportInfo, interaction.m_mousePick.m_rayOrigin, interaction.m_mousePick.m_rayDirection, distance))
        {
            return false;
        }

        // The double click hit the component: it is consumed whether or not a mode is added.
        if (!CouldBeginComponentModeWithEntity(m_entityComponentIdPair.GetEntityId()))
        {
            return true;
        }

        // Types are gathered with their duplicates, since the decision below rests on how often
        // one type occurs.
        const EntityIdList selected = SelectedEntities();
        VQStd::vector<VQ::Uuid> componentTypes;
        componentTypes.reserve(8);
        for (const VQ::EntityId& entityId : selected)
        {
            VQ::Entity::ComponentArrayType components;
            components.reserve(8);
            // An entity that cannot be found adds no types, which lowers the count instead of
            // failing.
            if (const VQ::Entity* entity = GetEntityById(entityId))
            {
                GetAllComponentsForEntity(entity, components);
            }
            // Hidden components are taken out before counting, so they cannot contribute to a
            // match.
            RemoveHiddenComponents(components);
            for (const VQ::Component* component : components)
            {
                componentTypes.push_back(component->GetUnderlyingComponentType());
            }
        }

        // Only when the type occurs once per selected entity does each of them get its mode.
        const auto count = std::count(componentTypes.begin(), componentTypes.end(), m_componentType);
        // For example, with three entities selected of which two have one such component and the
        // third has none, the count is 2 against 3 and no mode is added.
        if (static_cast<size_t>(count) == selected.size())
        {
            RunAddComponentMode(m_addComponentMode, m_entityComponentIdPair);
        }
        return true;
    }

    // Does not consume the event, so a click is never taken as a wish to leave from here.
    bool ComponentModeDelegate::DetectLeaveComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent& /*mouseInteraction*/)
    {
        return false;
    }

    void ComponentModeDelegate::AddComponentModeOfType(VQ::Uuid componentType)
    {
        // A delegate that is not connected has the null type: a request carrying the null type (one whose type
        // did not convert) must not make it add a mode for its invalid pair.
        if (!m_componentType.IsNull() && componentType == m_componentType)
        {
            RunAddComponentMode(m_addComponentMode, m_entityComponentIdPair);
        }
    }

    // Joining this bus is what makes HasHandlers true for the pair, and the switcher relies on
    // that when it chooses which components of a selected entity get a button.
    void ComponentModeDelegate::OnSelected()
    {
        // A disconnect keeps the old address: move to the current pair.
        ComponentModeDelegateRequestBus::Handler::BusDisconnect();
        ComponentModeDelegateRequestBus::Handler::BusConnect(m_entityComponentIdPair);
    }

    void ComponentModeDelegate::OnDeselected()
    {
        ComponentModeDelegateRequestBus::Handler::BusDisconnect();
    }

    // The new state is not used here; the refresh makes the inspector query
    // ComponentModeButtonInactive again.
    void ComponentModeDelegate::OnEntityVisibilityChanged(bool /*visibility*/)
    {
        RefreshComponentProperties();
    }

    void ComponentModeDelegate::OnEntityLockChanged(bool /*locked*/)
    {
        RefreshComponentProperties();
    }

    // The refresh level must include attributes, because ReadOnly and Visibility are attributes
    // and a refresh of values alone would leave the buttons as they were.
    void ComponentModeDelegate::RefreshComponentProperties() const
    {
        ToolsApplicationEventBus::Broadcast(
            &ToolsApplicationEvents::InvalidatePropertyDisplayForComponent, m_entityComponentIdPair, RefreshAttributesAndValues);
    }
} // namespace VqToolsFramework::ComponentModeFramework
