/*
 * Carries a drag from press to release around the subclass's handlers. A press raises the action
 * flag, opens an undo batch and marks the edited entities dirty before the handler runs; a release
 * lowers the flag, reports the changed components, runs the handler and then closes the batch. A
 * drag cut short by Invalidate closes its batch there instead. Notifications walk a copy of the
 * pair set, since listeners may change the set, and registration goes over a bus to the manager
 * named by its id.
 */
#include <VqToolsFramework/Manipulators/BaseManipulator.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqCore/Component/Entity.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "Manipulators";

        //! The pairs as they are now: an editor that hears of one may add or remove pairs, which would move the set's
        //! elements under a walk over the set itself.
        VQStd::vector<VQ::EntityComponentIdPair> Snapshot(const BaseManipulator::EntityComponentIds& pairs)
        {
            // A pair removed during the walk is therefore still visited, and one added during it
            // is not.
            return VQStd::vector<VQ::EntityComponentIdPair>(pairs.begin(), pairs.end());
        }
    }

    const VQ::Color BaseManipulator::s_defaultMouseOverColor = VQ::Color(1.0f, 1.0f, 0.0f, 1.0f);

    // Neither call here is virtual, which matters because the subclass part is already gone.
    // Closing the batch covers an object destroyed in the middle of a drag.
    BaseManipulator::~BaseManipulator()
    {
        VQ_Assert(!Registered(), "Manipulator must be unregistered before it is destroyed");
        EndUndoBatch();
    }

    // Shared path of both buttons. The handler arrives as a pointer to a virtual member, so the
    // call runs the subclass's override. A disabled button returns before anything is touched: no
    // flag, no batch, no dirty entity.
    bool BaseManipulator::OnMouseDown(bool enabled, const char* undoLabel, const ViewportInteraction::MouseInteraction& interaction, float distance,
                                      void (BaseManipulator::*handler)(const ViewportInteraction::MouseInteraction&, float))
    {
        if (!enabled)
        {
            return false;
        }
        BeginAction();
        // A press during a drag starts the drag over: the earlier drag's batch is closed first, so that every batch
        // opened is also closed.
        EndUndoBatch();
        // The pointer was cleared just above, so if no batch is handed back it stays null and the
        // release has nothing to close.
        ToolsApplicationRequestBus::BroadcastResult(m_undoBatch, &ToolsApplicationRequests::BeginUndoBatch, undoLabel);
        // Entities are marked before the handler can change them. Two pairs of the same entity,
        // such as (5, 1) and (5, 2), mark entity 5 twice.
        for (const VQ::EntityComponentIdPair& pair : Snapshot(m_entityComponentIdPairs))
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, pair.GetEntityId());
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent, pair, RefreshValues);
        }
        (this->*handler)(interaction, distance);
        return true;
    }

    bool BaseManipulator::OnLeftMouseDown(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
    {
        return OnMouseDown(m_leftMouseDownEnabled, "Manipulator Left Mouse Down", interaction, rayIntersectionDistance,
                           &BaseManipulator::OnLeftMouseDownImpl);
    }

    bool BaseManipulator::OnRightMouseDown(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
    {
        return OnMouseDown(m_rightMouseDownEnabled, "Manipulator Right Mouse Down", interaction, rayIntersectionDistance,
                           &BaseManipulator::OnRightMouseDownImpl);
    }

    // The handler runs after EndAction, so PerformingAction() is already false inside it, and
    // before the batch closes, so what it changes still falls within the drag's undo step. A
    // release without a press gets a warning, yet its handler still runs.
    void BaseManipulator::OnLeftMouseUp(const ViewportInteraction::MouseInteraction& interaction)
    {
        SetBoundsDirty();
        EndAction();
        OnLeftMouseUpImpl(interaction);
        EndUndoBatch();
    }

    // One flag and one batch serve both buttons, so the release of either button ends the action
    // whichever button began it.
    void BaseManipulator::OnRightMouseUp(const ViewportInteraction::MouseInteraction& interaction)
    {
        SetBoundsDirty();
        EndAction();
        OnRightMouseUpImpl(interaction);
        EndUndoBatch();
    }

    // A move without a press is dropped with a warning and never reaches the subclass.
    void BaseManipulator::OnMouseMove(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (!m_performingAction)
        {
            VQ_Warning(Window, false, "MouseMove action received, but this manipulator is not performing an action");
            return;
        }
        InvalidatePropertyDisplay();
        OnMouseMoveImpl(interaction);
    }

    // Unlike a move, the wheel needs no action in progress, and the display is invalidated after
    // the handler has run.
    void BaseManipulator::OnMouseWheel(const ViewportInteraction::MouseInteraction& interaction)
    {
        OnMouseWheelImpl(interaction);
        InvalidatePropertyDisplay();
    }

    // The subclass is told of the picked id even when it belongs to another manipulator; the
    // returned flag says whether this one counts as hovered.
    bool BaseManipulator::OnMouseOver(ManipulatorId manipulatorId, const ViewportInteraction::MouseInteraction& interaction)
    {
        UpdateMouseOver(manipulatorId);
        OnMouseOverImpl(manipulatorId, interaction);
        return m_mouseOver;
    }

    // The cursor can slide off the handle while dragging; the frozen flag keeps the handle hovered
    // until the action is over.
    void BaseManipulator::UpdateMouseOver(ManipulatorId manipulatorId)
    {
        if (!m_performingAction)
        {
            m_mouseOver = manipulatorId == m_manipulatorId;
        }
    }

    // Passing its own id sets the mouse-over flag, unless an action has frozen it.
    void BaseManipulator::ForwardMouseOverEvent(const ViewportInteraction::MouseInteraction& interaction)
    {
        OnMouseOver(m_manipulatorId, interaction);
    }

    // Moves the manipulator to the given manager, leaving its present one first. The ids are not
    // assigned here. If no shared pointer owns the object, it returns with the old registration
    // already dropped.
    void BaseManipulator::Register(ManipulatorManagerId managerId)
    {
        // Taken before the old registration goes: the manager's reference may be the only one, and leaving it would
        // free this manipulator halfway through.
        VQStd::shared_ptr<BaseManipulator> self = weak_from_this().lock();
        if (Registered())
        {
            ManipulatorManagerRequestBus::Event(m_manipulatorManagerId, &ManipulatorManagerRequests::UnregisterManipulator, this);
        }
        // Asked of an object no shared pointer owns, this reports instead of throwing.
        if (!self)
        {
            VQ_Assert(false, "Bad weak pointer");
            return;
        }
        ManipulatorManagerRequestBus::Event(managerId, &ManipulatorManagerRequests::RegisterManipulator, self);
    }

    // This sends the request and changes no member itself; the ids and flags are reset in
    // Invalidate.
    void BaseManipulator::Unregister()
    {
        ManipulatorManagerRequestBus::Event(m_manipulatorManagerId, &ManipulatorManagerRequests::UnregisterManipulator, this);
    }

    void BaseManipulator::SetBoundsDirty()
    {
        SetBoundsDirtyImpl();
    }

    // Both subclass hooks run while the ids are still set, so they can still use them. Unlike
    // EndAction, this reports no property change.
    void BaseManipulator::Invalidate()
    {
        SetBoundsDirty();
        InvalidateImpl();
        // A drag ended by unregistering gets no mouse-up: the undo batch its press opened is closed here.
        EndUndoBatch();
        m_performingAction = false;
        m_mouseOver = false;
        m_manipulatorId = InvalidManipulatorId;
        m_manipulatorManagerId = InvalidManipulatorManagerId;
    }

    // A second press during an action is reported but not refused: the flag stays raised and the
    // caller starts the drag over.
    void BaseManipulator::BeginAction()
    {
        VQ_Warning(Window, !m_performingAction, "MouseDown action received, but the manipulator (id: %d) is still performing an action",
                   static_cast<int>(m_manipulatorId.Value()));
        m_performingAction = true;
    }

    void BaseManipulator::EndAction()
    {
        if (m_performingAction)
        {
            // Lowered before the notification, so a listener that asks finds the action finished.
            m_performingAction = false;
            NotifyEntityComponentPropertyChanged();
        }
        else
        {
            VQ_Warning(Window, false, "MouseUp action received, but this manipulator (id: %d) didn't receive MouseDown action before",
                       static_cast<int>(m_manipulatorId.Value()));
        }
    }

    // Clearing the pointer makes a repeated call harmless, which the press, release, Invalidate
    // and destructor paths rely on.
    void BaseManipulator::EndUndoBatch()
    {
        if (m_undoBatch)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
            m_undoBatch = nullptr;
        }
    }

    void BaseManipulator::NotifyEntityComponentPropertyChanged()
    {
        for (const VQ::EntityComponentIdPair& pair : Snapshot(m_entityComponentIdPairs))
        {
            // A component id of 0 means the pair names just the entity. Pair (7, 3) sends one
            // notification; pair (7, 0), on an entity with components 3 and 4, sends one for each
            // of them.
            if (pair.GetComponentId() != 0)
            {
                PropertyEditorEntityChangeNotificationBus::Event(
                    pair.GetEntityId(), &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, pair.GetComponentId());
            }
            else
            {
                VQ_Warning(Window, false,
                           "This Manipulator was only registered with an EntityId and not an EntityComponentIdPair. Please use "
                           "AddEntityComponentIdPair() instead of AddEntityId() when registering what this Manipulator is changing.");
                // Which of the entity's components the drag changed is not known, so each of them is told. An entity
                // gone meanwhile has nobody left to tell.
                const VQ::Entity* entity = pair.GetEntityId().IsValid() ? GetEntityById(pair.GetEntityId()) : nullptr;
                if (!entity)
                {
                    continue;
                }
                VQStd::vector<VQ::ComponentId> componentIds;
                for (const VQ::Component* component : entity->GetComponents())
                {
                    componentIds.push_back(component->GetId());
                }
                // By id, not through the entity's list: an editor that hears of one component may add or remove others.
                for (const VQ::ComponentId componentId : componentIds)
                {
                    PropertyEditorEntityChangeNotificationBus::Event(
                        pair.GetEntityId(), &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, componentId);
                }
            }
        }
    }

    // Asks for the displayed values to be refreshed without reporting a property change, which
    // waits for EndAction.
    void BaseManipulator::InvalidatePropertyDisplay() const
    {
        for (const VQ::EntityComponentIdPair& pair : Snapshot(m_entityComponentIdPairs))
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent, pair, RefreshValues);
        }
    }

    // The pairs form a set, so adding the same pair twice keeps one entry.
    void BaseManipulator::AddEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        m_entityComponentIdPairs.insert(entityComponentIdPair);
    }

    // Returns the element after the removed one, or end() if the pair is absent. Removing the last
    // element in iteration order also gives end(), so the result does not tell whether anything
    // was removed.
    BaseManipulator::EntityComponentIds::iterator BaseManipulator::RemoveEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        const auto found = m_entityComponentIdPairs.find(entityComponentIdPair);
        return found == m_entityComponentIdPairs.end() ? found : m_entityComponentIdPairs.erase(found);
    }

    // Removes every pair of the entity and returns the position after the last one erased, or
    // end() if there was none.
    BaseManipulator::EntityComponentIds::iterator BaseManipulator::RemoveEntityId(VQ::EntityId entityId)
    {
        auto next = m_entityComponentIdPairs.end();
        for (auto it = m_entityComponentIdPairs.begin(); it != m_entityComponentIdPairs.end();)
        {
            if (it->GetEntityId() == entityId)
            {
                // Erasing yields the next element, so the iterator advances by hand just in the
                // other branch. If that next element is erased too, the returned position is
                // replaced with it.
                it = m_entityComponentIdPairs.erase(it);
                next = it;
            }
            else
            {
                ++it;
            }
        }
        return next;
    }

    // The set is keyed by whole pairs, so finding an entity alone takes a walk over them.
    bool BaseManipulator::HasEntityId(VQ::EntityId entityId) const
    {
        for (const VQ::EntityComponentIdPair& pair : m_entityComponentIdPairs)
        {
            if (pair.GetEntityId() == entityId)
            {
                return true;
            }
        }
        return false;
    }

    // Matches the exact pair: a stored (7, 0) does not answer for (7, 3).
    bool BaseManipulator::HasEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair) const
    {
        return m_entityComponentIdPairs.count(entityComponentIdPair) != 0;
    }
} // namespace VqToolsFramework
