/*
 * Routes viewport input and drawing to the manipulators, the active component modes or the
 * ordinary transform selection, and moves the editor in and out of component mode. Outside
 * component mode the delegates look at an event for a wish to enter before the selection gets it;
 * inside, the modes get it first and the delegates then look for a wish to leave. Modes are first
 * added to m_componentModeCollection and take effect when TransitionToComponentMode begins them.
 * TransitionFromComponentMode undoes what that entry lent and suspended. Shortcuts offered
 * meanwhile are actions on the phantom widget, held in m_actions.
 */
#include <VqToolsFramework/ViewportSelection/EditorDefaultSelection.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ActionManager/EditorActionRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeDelegateBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Manipulators/ManipulatorBus.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Activation and deactivation of the default mode both build their info here, so that they
        // name the same entity context.
        ViewportEditorModeTrackerInfo EditorContextTrackerInfo()
        {
            return ViewportEditorModeTrackerInfo{ GetEntityContextId() };
        }
    } // namespace

    // The tracker may be null: the collection is still given the pointer, but no default mode is
    // activated.
    EditorDefaultSelection::EditorDefaultSelection(
        const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
        : m_phantomWidget(new QWidget())
        , m_componentModeCollection(viewportEditorModeTracker)
        , m_viewportEditorModeTracker(viewportEditorModeTracker)
    {
        // The collection takes the single global slot of its interface, so only one object of this
        // class can live at a time: the old one must be destroyed before the next is built.
        VQ_Assert(!VQ::Interface<ComponentModeCollectionInterface>::Get(), "Unexpected registration of component mode collection.");
        VQ::Interface<ComponentModeCollectionInterface>::Register(&m_componentModeCollection);

        // Override requests are addressed by the entity context id, and the bus allows a single
        // handler for each address.
        ActionOverrideRequestBus::Handler::BusConnect(GetEntityContextId());
        ComponentModeFramework::ComponentModeSystemRequestBus::Handler::BusConnect();

        m_manipulatorManager = VQStd::make_shared<ManipulatorManager>(GetMainManipulatorManagerId());
        m_transformComponentSelection = std::make_unique<EditorTransformComponentSelection>(entityDataCache);

        if (m_viewportEditorModeTracker)
        {
            // A refusal (the mode already on) changes nothing worth reporting.
            (void)m_viewportEditorModeTracker->ActivateMode(EditorContextTrackerInfo(), ViewportEditorMode::Default);
        }
    }

    // Leaves component mode first, while the buses are connected and the selection, the actions
    // and the widget still exist, because the transition uses them. Only then is everything taken
    // down.
    EditorDefaultSelection::~EditorDefaultSelection()
    {
        // The host lent its default actions out and holds the phantom widget that is about to go: both are handed
        // back as leaving component mode would.
        if (InComponentMode())
        {
            TransitionFromComponentMode();
        }
        ComponentModeFramework::ComponentModeSystemRequestBus::Handler::BusDisconnect();
        ActionOverrideRequestBus::Handler::BusDisconnect();

        if (m_viewportEditorModeTracker)
        {
            (void)m_viewportEditorModeTracker->DeactivateMode(EditorContextTrackerInfo(), ViewportEditorMode::Default);
        }

        VQ_Assert(VQ::Interface<ComponentModeCollectionInterface>::Get(), "Unexpected unregistration of component mode collection.");
        // The registered pointer leads to a member of this object, so it has to be withdrawn
        // before that member is destroyed.
        VQ::Interface<ComponentModeCollectionInterface>::Unregister(&m_componentModeCollection);

        m_manipulatorManager.reset();
        // Goes before the phantom widget, so that the mappings delete their own actions. It also
        // ends the trigger connections, which hold a raw pointer to this object.
        m_actions.clear();
        m_transformComponentSelection.reset();
        // The pointer is null when a parent has already deleted the widget, and deleting null does
        // nothing.
        delete m_phantomWidget.data();
    }

    // The widget is only borrowed: the destructor deletes the own phantom widget, never this one.
    // Null brings the own widget back into use.
    void EditorDefaultSelection::SetOverridePhantomWidget(QWidget* phantomOverrideWidget)
    {
        m_overridePhantomWidget = phantomOverrideWidget;
    }

    // Call this anew each time instead of keeping the reference: the answer changes with the
    // override, and the own widget can be deleted by its parent and replaced here.
    QWidget& EditorDefaultSelection::PhantomWidget()
    {
        if (m_overridePhantomWidget)
        {
            return *m_overridePhantomWidget;
        }
        if (!m_phantomWidget)
        {
            // The host's widget it was a child of has deleted it (and its actions).
            m_phantomWidget = new QWidget();
        }
        return *m_phantomWidget;
    }

    // Offers the event to the manipulators and answers whether one consumed it. Event kinds
    // without a case, such as a double click, are answered as not consumed.
    bool EditorDefaultSelection::InternalHandleMouseManipulatorInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        if (!m_manipulatorManager)
        {
            return false;
        }
        // Stored whether or not a manipulator takes the event, because DisplayViewportSelection
        // draws the manipulators with the latest interaction.
        m_currentInteraction = mouseInteraction.m_mouseInteraction;
        switch (mouseInteraction.m_mouseEvent)
        {
        case ViewportInteraction::MouseEvent::Up:
            return m_manipulatorManager->ConsumeViewportMouseRelease(m_currentInteraction);
        case ViewportInteraction::MouseEvent::Down:
            return m_manipulatorManager->ConsumeViewportMousePress(m_currentInteraction);
        case ViewportInteraction::MouseEvent::Wheel:
            return m_manipulatorManager->ConsumeViewportMouseWheel(m_currentInteraction);
        case ViewportInteraction::MouseEvent::Move:
            // A move has its own result type, and only Consumed counts as handled; any other
            // result leaves the event to others.
            return m_manipulatorManager->ConsumeViewportMouseMove(m_currentInteraction) == ConsumeMouseMoveResult::Consumed;
        default:
            return false;
        }
    }

    // Answers true only when a component mode or the transform selection handled the event. An
    // event that enters or leaves component mode is answered with false.
    bool EditorDefaultSelection::InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        using ComponentModeFramework::ComponentModeDelegateRequestBus;
        using ComponentModeFramework::ComponentModeDelegateRequests;

        if (InComponentMode())
        {
            // Every active component mode sees the event, whether or not another one handled it.
            bool handled = false;
            ComponentModeFramework::ComponentModeRequestBus::EnumerateHandlers(
                [&handled, &mouseInteraction](ComponentModeFramework::ComponentModeRequests* componentMode)
                {
                    // The call must stay on the left of ||. With the operands swapped, the first
                    // mode to handle the event would keep all later ones from seeing it.
                    handled = componentMode->HandleMouseInteraction(mouseInteraction) || handled;
                    return true;
                });
            // An event that a mode has used never reaches the leave check, so a click meant for a
            // mode cannot also end it.
            if (handled)
            {
                return true;
            }
            // The lambda returns false to stop the enumeration, so the first delegate that detects
            // a leave is the last one asked.
            ComponentModeDelegateRequestBus::EnumerateHandlers(
                [&mouseInteraction](ComponentModeDelegateRequests* delegate)
                { return !delegate->DetectLeaveComponentModeInteraction(mouseInteraction); });
            return false;
        }

        bool enterDetected = false;
        ComponentModeDelegateRequestBus::EnumerateHandlers(
            [&enterDetected, &mouseInteraction](ComponentModeDelegateRequests* delegate)
            {
                // Plain assignment is enough: the enumeration stops at the first true, so no later
                // delegate can overwrite it.
                enterDetected = delegate->DetectEnterComponentModeInteraction(mouseInteraction);
                return !enterDetected;
            });

        // Modes added so far are only waiting in the collection. Those of the other selected
        // entities join them before the transition, so that all begin together.
        if (m_componentModeCollection.ModesAdded())
        {
            m_componentModeCollection.AddOtherSelectedEntityModes();
            TransitionToComponentMode();
        }
        // The event that asked to enter must not change the selection as well. This holds even if
        // no mode came of it, as enterDetected alone is enough.
        if (InComponentMode() || enterDetected)
        {
            return false;
        }
        return m_transformComponentSelection && m_transformComponentSelection->HandleMouseInteraction(mouseInteraction);
    }

    void EditorDefaultSelection::DisplayViewportSelection(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        if (m_transformComponentSelection)
        {
            m_transformComponentSelection->DisplayViewportSelection(viewportInfo, debugDisplay);
        }
        // A modifier pressed while the mouse rests sends no mouse event, so the stored interaction
        // would otherwise be drawn with outdated modifiers.
        m_currentInteraction.m_keyboardModifiers = ViewportInteraction::QueryKeyboardModifiers();
        const VqFramework::CameraState cameraState = GetCameraState(viewportInfo.m_viewportId);
        debugDisplay.BeginDrawGroup();
        if (m_manipulatorManager)
        {
            m_manipulatorManager->DrawManipulators(debugDisplay, cameraState, m_currentInteraction);
        }
        debugDisplay.EndDrawGroup();
    }

    void EditorDefaultSelection::DisplayViewportSelection2d(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        if (m_transformComponentSelection)
        {
            m_transformComponentSelection->DisplayViewportSelection2d(viewportInfo, debugDisplay);
        }
    }

    // Starts the modes added to the collection beforehand. It may be called again during component
    // mode, where it skips the lending below and just begins what was added since.
    void EditorDefaultSelection::TransitionToComponentMode()
    {
        if (!InComponentMode())
        {
            // A request that found no component to edit (a type no selected entity has) would leave the editor in
            // a component mode with no mode, no manipulators and no "Done" action to leave it by.
            if (!m_componentModeCollection.HasComponentTypes())
            {
                return;
            }
            // Lent once for the whole stay: a second entry while in component mode only adds modes, and the one
            // leaving gives the host its actions and widget back once.
            EditorActionRequestBus::Broadcast(&EditorActionRequests::SuspendDefaultActions);
            // The default actions are suspended before the widget with the overrides is installed,
            // so the two sets of shortcuts are not live together.
            EditorActionRequestBus::Broadcast(&EditorActionRequests::InstallActionOverrideWidget, &PhantomWidget());
            if (m_transformComponentSelection)
            {
                // Component modes bring their own manipulators; the selection's would compete for the same clicks.
                m_transformComponentSelection->UnregisterManipulator();
            }
        }
        // Comes after the block above, whose check has to see the state from before the entry.
        m_componentModeCollection.BeginComponentMode();
        // The mode changes what the property display has to show, hence a rebuild of the entire
        // tree on the way in and again on the way out.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, PropertyModificationRefreshLevel::RefreshEntireTree);
    }

    // Must run only in component mode, as it hands back what the entry lent; its callers check
    // InComponentMode first. The order mirrors the entry: the modes end before the selection's
    // manipulators return, and the overrides go before the default actions come back.
    void EditorDefaultSelection::TransitionFromComponentMode()
    {
        m_componentModeCollection.EndComponentMode();
        if (m_transformComponentSelection)
        {
            m_transformComponentSelection->RegisterManipulator();
        }
        EditorActionRequestBus::Broadcast(&EditorActionRequests::RemoveActionOverrideWidget);
        ClearActionOverrides();
        // Last of the three steps because Qt treats a shortcut shared by two live actions as
        // ambiguous and triggers neither.
        EditorActionRequestBus::Broadcast(&EditorActionRequests::ReenableDefaultActions);
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, PropertyModificationRefreshLevel::RefreshEntireTree);
    }

    void EditorDefaultSelection::SetupActionOverrideHandler(QWidget* parent)
    {
        // A child of no size: its actions' shortcuts are live while it shows nothing.
        PhantomWidget().setParent(parent);
        PhantomWidget().setFixedSize(0, 0);
    }

    void EditorDefaultSelection::TeardownActionOverrideHandler()
    {
        // Once detached, the widget and its actions no longer go down with the host's widget.
        PhantomWidget().setParent(nullptr);
    }

    // Offers one action per uri. The first override with a uri creates the action; later ones with
    // the same uri only add their callback, and their key sequence, title and tip are not used.
    void EditorDefaultSelection::AddActionOverride(const ActionOverride& actionOverride)
    {
        // Mappings whose action a destroyed widget took along are gone from the user's reach: a new override starts afresh.
        m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(),
                            [](const VQStd::shared_ptr<ActionOverrideMapping>& mapping) { return !mapping->m_action; }),
            m_actions.end());
        const auto existing = std::find_if(m_actions.begin(), m_actions.end(),
            [&actionOverride](const VQStd::shared_ptr<ActionOverrideMapping>& mapping) { return mapping->m_uri == actionOverride.m_uri; });
        // Two components that each add an override with the same uri end up with one action and
        // two callbacks, run in the order they were added.
        if (existing != m_actions.end())
        {
            (*existing)->m_callbacks.push_back(actionOverride.m_callback);
            return;
        }

        QWidget& phantomWidget = PhantomWidget();
        auto mapping = VQStd::make_shared<ActionOverrideMapping>();
        mapping->m_uri = actionOverride.m_uri;
        mapping->m_callbacks.push_back(actionOverride.m_callback);
        // The action has two owners, this pointer and its parent widget; the destroyed handler
        // below keeps them from both deleting it.
        mapping->m_action = std::make_unique<QAction>(&phantomWidget);
        QAction* action = mapping->m_action.get();
        action->setShortcut(actionOverride.m_keySequence);
        action->setStatusTip(actionOverride.m_tip);
        action->setText(actionOverride.m_title);
        phantomWidget.addAction(action);
        // The action is a child of the widget: a widget destroyed first deletes it, and the mapping must then not delete it again.
        QObject::connect(action, &QObject::destroyed,
            [weakMapping = std::weak_ptr<ActionOverrideMapping>(mapping)]()
            {
                if (const auto ownMapping = weakMapping.lock())
                {
                    (void)ownMapping->m_action.release();
                }
            });

        // Weak because the action stores the lambda and the mapping owns the action: a shared
        // pointer in there would form a cycle that never frees either.
        const std::weak_ptr<ActionOverrideMapping> weakMapping = mapping;
        // With the action as context object, the connection ends when the action is deleted.
        QObject::connect(action, &QAction::triggered, action,
            [this, weakMapping]()
            {
                // Callbacks may remove or clear overrides: keep every mapping alive until they have all run.
                const auto keepAlive = m_actions;
                if (const auto ownMapping = weakMapping.lock())
                {
                    // Iterates over a copy, since a callback may add an override with this same
                    // uri, and growing the vector would invalidate the loop's iterators.
                    const auto callbacks = ownMapping->m_callbacks;
                    for (const auto& callback : callbacks)
                    {
                        // An override may come without a callback, and calling an empty function
                        // is an error.
                        if (callback)
                        {
                            callback();
                        }
                    }
                }
            },
            Qt::DirectConnection);

        // Until this line the local variable is the mapping's only owner; every other reference
        // made above is weak.
        m_actions.push_back(mapping);
        // The menu receives a plain pointer, while ownership stays with the mapping.
        EditorMenuRequestBus::Broadcast(&EditorMenuRequests::AddMenuAction, action);
    }

    // Does nothing for an unknown uri. There is one mapping per uri, so removing it drops all
    // callbacks gathered under it, whichever component added them.
    void EditorDefaultSelection::RemoveActionOverride(const VQ::Crc32& actionOverrideUri)
    {
        const auto existing = std::find_if(m_actions.begin(), m_actions.end(),
            [&actionOverrideUri](const VQStd::shared_ptr<ActionOverrideMapping>& mapping) { return mapping->m_uri == actionOverrideUri; });
        if (existing == m_actions.end())
        {
            return;
        }
        // Null when a destroyed widget has already taken the action along; then only the mapping
        // is left to erase.
        if (QAction* action = (*existing)->m_action.get())
        {
            PhantomWidget().removeAction(action);
        }
        // Normally deletes the action too. When called from an override's own callback, the copy
        // held by the trigger handler keeps it alive until the callbacks have run.
        m_actions.erase(existing);
    }

    void EditorDefaultSelection::ClearActionOverrides()
    {
        for (const auto& mapping : m_actions)
        {
            if (QAction* action = mapping->m_action.get())
            {
                PhantomWidget().removeAction(action);
            }
        }
        // Emptied only after the loop has detached every action that is still there from the
        // widget.
        m_actions.clear();
    }

    // Adds all modes first and makes a single transition at the end: three entities with two
    // builders each give six added modes and one entry. If nothing was added, the transition
    // returns without entering.
    void EditorDefaultSelection::BeginComponentMode(
        const VQStd::vector<ComponentModeFramework::EntityAndComponentModeBuilders>& entityAndComponentModeBuilders)
    {
        for (const auto& builders : entityAndComponentModeBuilders)
        {
            AddComponentModes(builders);
        }
        TransitionToComponentMode();
    }

    void EditorDefaultSelection::AddComponentModes(const ComponentModeFramework::EntityAndComponentModeBuilders& entityAndComponentModeBuilders)
    {
        for (const auto& builder : entityAndComponentModeBuilders.m_componentModeBuilders)
        {
            // The entity is named once for the whole set, so each builder's component id is paired
            // with it here.
            m_componentModeCollection.AddComponentMode(VQ::EntityComponentIdPair(entityAndComponentModeBuilders.m_entityId, builder.m_componentId),
                builder.m_componentType, builder.m_componentModeBuilder);
        }
    }

    void EditorDefaultSelection::EndComponentMode()
    {
        // Outside component mode there is nothing to hand back: the host would get actions back it never lent.
        if (!InComponentMode())
        {
            return;
        }
        TransitionFromComponentMode();
        // Belongs to this way out alone: ChangeComponentMode and the destructor use the same
        // transition but leave the border as it is.
        ViewportUi::ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, &ViewportUi::ViewportUiRequests::RemoveViewportBorder);
    }

    bool EditorDefaultSelection::InComponentMode()
    {
        // The collection holds the state and no copy is kept here, so the answer changes as soon
        // as the collection begins or ends the mode.
        return m_componentModeCollection.InComponentMode();
    }

    void EditorDefaultSelection::Refresh(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        m_componentModeCollection.Refresh(entityComponentIdPair);
    }

    bool EditorDefaultSelection::AddedToComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType)
    {
        return m_componentModeCollection.AddedToComponentMode(entityComponentIdPair, componentType);
    }

    // Keeps modes that are already running and adds to them, whereas ChangeComponentMode leaves
    // those first.
    void EditorDefaultSelection::AddSelectedComponentModesOfType(const VQ::Uuid& componentType)
    {
        // The delegates add their modes while the broadcast runs, so the transition below finds
        // them in the collection.
        ComponentModeFramework::ComponentModeDelegateRequestBus::Broadcast(
            &ComponentModeFramework::ComponentModeDelegateRequests::AddComponentModeOfType, componentType);
        TransitionToComponentMode();
    }

    void EditorDefaultSelection::ChangeComponentMode(const VQ::Uuid& componentType)
    {
        // As for the end: outside component mode the host has lent nothing that leaving could hand back.
        if (InComponentMode())
        {
            // Has to come before the broadcast: ending afterwards would also end the modes just
            // added for the new type.
            TransitionFromComponentMode();
        }
        ComponentModeFramework::ComponentModeDelegateRequestBus::Broadcast(
            &ComponentModeFramework::ComponentModeDelegateRequests::AddComponentModeOfType, componentType);
        TransitionToComponentMode();
    }

    bool EditorDefaultSelection::SelectNextActiveComponentMode()
    {
        // This and the following calls hand the request straight to the collection, so callers on
        // the bus and callers of its interface see the same active mode.
        return m_componentModeCollection.SelectNextActiveComponentMode();
    }

    bool EditorDefaultSelection::SelectPreviousActiveComponentMode()
    {
        return m_componentModeCollection.SelectPreviousActiveComponentMode();
    }

    bool EditorDefaultSelection::SelectActiveComponentMode(const VQ::Uuid& componentType)
    {
        return m_componentModeCollection.SelectActiveComponentMode(componentType);
    }

    VQ::Uuid EditorDefaultSelection::ActiveComponentMode()
    {
        return m_componentModeCollection.ActiveComponentMode();
    }

    bool EditorDefaultSelection::ComponentModeInstantiated(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        return m_componentModeCollection.ComponentModeInstantiated(entityComponentIdPair);
    }

    bool EditorDefaultSelection::HasMultipleComponentTypes()
    {
        return m_componentModeCollection.HasMultipleComponentTypes();
    }

    // Forwarded whole, since m_actions records uris and callbacks but not which mode an override
    // came from.
    void EditorDefaultSelection::RefreshActions()
    {
        m_componentModeCollection.RefreshActions();
    }
} // namespace VqToolsFramework
