#include <VqToolsFramework/Manipulators/ManipulatorManager.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "Manipulators";
    }

    ManipulatorManager::ManipulatorManager(ManipulatorManagerId managerId)
        : m_manipulatorManagerId(managerId)
    {
        ManipulatorManagerRequestBus::Handler::BusConnect(m_manipulatorManagerId);
        EditorEntityInfoNotificationBus::Handler::BusConnect();
    }

    ManipulatorManager::~ManipulatorManager()
    {
        // A draw, a press or an unregistration that called out to the owner who destroys this stops there.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        // From here on nothing joins the list: an owner that answers the end of its manipulator with a fresh one
        // would otherwise have that one ended and replaced in turn, and the list would never empty.
        m_shuttingDown = true;
        // A drag in progress is ended before any manipulator goes, so that its owner hears of the end and its
        // undo batch closes as at a release.
        ReleaseActiveManipulator();
        // Views delete their bounds through the bus, so it must still be connected here. Each manipulator leaves the
        // list before it hears of its end: an owner told of it may unregister it or others, which erases from the list.
        while (!m_manipulatorIdToPtrMap.empty())
        {
            const VQStd::shared_ptr<BaseManipulator> manipulator = m_manipulatorIdToPtrMap.extract(m_manipulatorIdToPtrMap.begin()).mapped();
            manipulator->Invalidate();
        }
        ManipulatorManagerRequestBus::Handler::BusDisconnect();
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();
    }

    void ManipulatorManager::RegisterManipulator(VQStd::shared_ptr<BaseManipulator> manipulator)
    {
        if (!manipulator)
        {
            VQ_Error(Window, false, "Attempting to register a null Manipulator");
            return;
        }
        if (m_shuttingDown)
        {
            VQ_Warning(Window, false, "Attempting to register a Manipulator with a manipulator manager that is being destroyed");
            return;
        }
        if (manipulator->Registered())
        {
            VQ_Assert(manipulator->GetManipulatorManagerId() == m_manipulatorManagerId,
                      "This manipulator was registered with a different manipulator manager!");
            return;
        }
        const ManipulatorId id(m_nextManipulatorIdToGenerate++);
        manipulator->m_manipulatorId = id;
        manipulator->m_manipulatorManagerId = m_manipulatorManagerId;
        m_manipulatorIdToPtrMap[id] = std::move(manipulator);
    }

    bool ManipulatorManager::IsRegisteredHere(const BaseManipulator& manipulator) const
    {
        if (!manipulator.Registered() || manipulator.GetManipulatorManagerId() != m_manipulatorManagerId)
        {
            return false;
        }
        const auto found = m_manipulatorIdToPtrMap.find(manipulator.GetManipulatorId());
        return found != m_manipulatorIdToPtrMap.end() && found->second.get() == &manipulator;
    }

    void ManipulatorManager::UnregisterManipulator(BaseManipulator* manipulator)
    {
        if (!manipulator)
        {
            VQ_Error(Window, false, "Attempting to unregister a null Manipulator");
            return;
        }
        if (m_activeManipulator && m_activeManipulator->GetManipulatorId() == manipulator->GetManipulatorId())
        {
            // A mode switch or a deselection in the middle of a drag: the owner would otherwise never hear that the
            // drag ended (no transform-changed notice, no closed undo record).
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            ReleaseActiveManipulator();
            if (watch.Destroyed())
            {
                // The release ended this manager, which unregistered every manipulator as it went.
                return;
            }
            if (!IsRegisteredHere(*manipulator))
            {
                // Its release callback unregistered it already.
                return;
            }
        }
        if (!IsRegisteredHere(*manipulator))
        {
            // Gone from the list already, and told of it (or being told now: its owner unregisters it again
            // from inside its invalidation).
            return;
        }
        const VQStd::shared_ptr<BaseManipulator> keepAlive = m_manipulatorIdToPtrMap[manipulator->GetManipulatorId()];
        m_manipulatorIdToPtrMap.erase(manipulator->GetManipulatorId());
        manipulator->Invalidate();
    }

    void ManipulatorManager::ReleaseActiveManipulator()
    {
        if (!m_activeManipulator)
        {
            return;
        }
        ViewportInteraction::MouseInteraction release = m_lastDragInteraction;
        release.m_mouseButtons.m_mouseButtons = static_cast<VQ::u32>(
            m_activeMouseButton == MouseButton::Right ? ViewportInteraction::MouseButton::Right : ViewportInteraction::MouseButton::Left);
        EndDrag(release);
    }

    void ManipulatorManager::EndDrag(const ViewportInteraction::MouseInteraction& release)
    {
        // The drag is over before its release runs: an up callback that unregisters the manipulator (its mode ends
        // there) ends nothing a second time, and one that asks finds the manager no longer interacting. The local
        // reference keeps the manipulator alive through the callback.
        const VQStd::shared_ptr<BaseManipulator> manipulator = std::exchange(m_activeManipulator, nullptr);
        const VQStd::optional<MouseButton> button = std::exchange(m_activeMouseButton, std::nullopt);
        if (button == MouseButton::Right)
        {
            manipulator->OnRightMouseUp(release);
        }
        else
        {
            manipulator->OnLeftMouseUp(release);
        }
    }

    void ManipulatorManager::DeleteManipulatorBound(Picking::RegisteredBoundId boundId)
    {
        if (boundId != Picking::RegisteredBoundId())
        {
            m_boundManager.UnregisterBound(boundId);
            m_boundIdToManipulatorIdMap.erase(boundId);
        }
    }

    void ManipulatorManager::SetBoundDirty(Picking::RegisteredBoundId boundId)
    {
        if (boundId != Picking::RegisteredBoundId())
        {
            m_boundManager.SetBoundValidity(boundId, false);
        }
    }

    Picking::RegisteredBoundId ManipulatorManager::UpdateBound(
        ManipulatorId manipulatorId, Picking::RegisteredBoundId boundId, const Picking::BoundRequestShapeBase& boundShapeData)
    {
        if (manipulatorId == InvalidManipulatorId || m_manipulatorIdToPtrMap.find(manipulatorId) == m_manipulatorIdToPtrMap.end())
        {
            return Picking::RegisteredBoundId();
        }
        if (boundId != Picking::RegisteredBoundId())
        {
            const auto owner = m_boundIdToManipulatorIdMap.find(boundId);
            VQ_Assert(owner != m_boundIdToManipulatorIdMap.end() && owner->second == manipulatorId,
                      "Manipulator and its bounds are out of synchronization!");
        }
        const Picking::RegisteredBoundId newBoundId = m_boundManager.UpdateOrRegisterBound(boundShapeData, boundId);
        if (newBoundId != boundId)
        {
            m_boundIdToManipulatorIdMap[newBoundId] = manipulatorId;
        }
        return newBoundId;
    }

    VQStd::shared_ptr<BaseManipulator> ManipulatorManager::PerformRaycast(
        const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance)
    {
        Picking::RaySelectInfo selection;
        selection.m_origin = rayOrigin;
        selection.m_direction = rayDirection;
        m_boundManager.RaySelect(selection);

        for (const auto& hit : selection.m_hits)
        {
            const auto owner = m_boundIdToManipulatorIdMap.find(hit.first);
            if (owner == m_boundIdToManipulatorIdMap.end())
            {
                continue;
            }
            rayIntersectionDistance = hit.second;
            const auto manipulator = m_manipulatorIdToPtrMap.find(owner->second);
            if (manipulator == m_manipulatorIdToPtrMap.end())
            {
                VQ_Assert(false, "Found a bound without a corresponding Manipulator, it's likely a bound was not cleaned up correctly");
                return nullptr;
            }
            return manipulator->second;
        }
        return nullptr;
    }

    VQStd::optional<ManipulatorHit> ManipulatorManager::PickManipulator(const ViewportInteraction::MousePick& mousePick)
    {
        float distance = 0.0f;
        if (VQStd::shared_ptr<BaseManipulator> manipulator = PerformRaycast(mousePick.m_rayOrigin, mousePick.m_rayDirection, distance))
        {
            return ManipulatorHit{ distance, std::move(manipulator) };
        }
        return std::nullopt;
    }

    VQStd::pair<float, ManipulatorId> ManipulatorManager::PickManipulatorId(const ViewportInteraction::MousePick& mousePick)
    {
        if (const VQStd::optional<ManipulatorHit> hit = PickManipulator(mousePick))
        {
            return { hit->m_distance, hit->m_manipulator->GetManipulatorId() };
        }
        return { 0.0f, InvalidManipulatorId };
    }

    bool ManipulatorManager::ConsumeViewportMousePress(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (const VQStd::optional<ManipulatorHit> hit = PickManipulator(interaction.m_mousePick))
        {
            // The press may end the manipulator's mode and so unregister it: it took the press, but a manipulator
            // that is no longer ours would hold the drag (and swallow every move and press) until a release.
            const auto takeDrag = [this, &hit, &interaction](MouseButton button)
            {
                if (IsRegisteredHere(*hit->m_manipulator))
                {
                    m_activeMouseButton = button;
                    m_activeManipulator = hit->m_manipulator;
                    m_lastDragInteraction = interaction;
                }
                return true;
            };
            // A press that another manipulator takes during a drag hands the drag over. The earlier one is released
            // first, as at its button's release: left without it, it would stay in its action (its hover frozen) and
            // keep its undo batch open, the new one's and every later batch nesting inside.
            BaseManipulator& pressed = *hit->m_manipulator;
            // The owner told of the release or of the press may end this manager: the press was taken then, and
            // nothing of the manager is left to look at.
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            const bool takes = (interaction.m_mouseButtons.Left() && pressed.m_leftMouseDownEnabled) ||
                (interaction.m_mouseButtons.Right() && pressed.m_rightMouseDownEnabled);
            if (takes && m_activeManipulator && m_activeManipulator.get() != &pressed)
            {
                ReleaseActiveManipulator();
                if (watch.Destroyed())
                {
                    return true;
                }
                if (!IsRegisteredHere(pressed))
                {
                    // Its owner let it go on hearing of the release.
                    return m_activeManipulator != nullptr;
                }
            }
            if (interaction.m_mouseButtons.Left() && hit->m_manipulator->OnLeftMouseDown(interaction, hit->m_distance))
            {
                return watch.Destroyed() || takeDrag(MouseButton::Left);
            }
            // A declined press called nothing out: the manager is still here.
            if (interaction.m_mouseButtons.Right() && hit->m_manipulator->OnRightMouseDown(interaction, hit->m_distance))
            {
                return watch.Destroyed() || takeDrag(MouseButton::Right);
            }
        }
        // A press during a drag belongs to the drag even when it hit nothing.
        return m_activeManipulator != nullptr;
    }

    bool ManipulatorManager::ConsumeViewportMouseRelease(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (!m_activeManipulator)
        {
            return false;
        }
        const bool left = interaction.m_mouseButtons.Left() && m_activeMouseButton == MouseButton::Left;
        const bool right = interaction.m_mouseButtons.Right() && m_activeMouseButton == MouseButton::Right;
        if (!left && !right)
        {
            // Releasing the other button does not end the drag.
            return false;
        }
        EndDrag(interaction);
        return true;
    }

    ConsumeMouseMoveResult ManipulatorManager::ConsumeViewportMouseMove(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (m_activeManipulator)
        {
            // The local reference keeps the manipulator alive should its callback unregister it.
            const VQStd::shared_ptr<BaseManipulator> manipulator = m_activeManipulator;
            m_lastDragInteraction = interaction;
            manipulator->OnMouseMove(interaction);
            return ConsumeMouseMoveResult::Consumed;
        }
        return ConsumeMouseMoveResult::NotConsumed;
    }

    bool ManipulatorManager::ConsumeViewportMouseWheel(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (m_activeManipulator)
        {
            const VQStd::shared_ptr<BaseManipulator> manipulator = m_activeManipulator;
            manipulator->OnMouseWheel(interaction);
            return true;
        }
        return false;
    }

    VQStd::vector<VQStd::shared_ptr<BaseManipulator>> ManipulatorManager::RegisteredManipulators() const
    {
        VQStd::vector<VQStd::shared_ptr<BaseManipulator>> manipulators;
        manipulators.reserve(m_manipulatorIdToPtrMap.size());
        for (const auto& entry : m_manipulatorIdToPtrMap)
        {
            manipulators.push_back(entry.second);
        }
        return manipulators;
    }

    void ManipulatorManager::DrawManipulators(VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
                                              const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // A manipulator's draw may unregister manipulators or register new ones, which changes the list: the walk
        // goes over those there when it began that are still there at their turn. It may also end the viewport's
        // mode and this manager with it: the walk stops there.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        for (const VQStd::shared_ptr<BaseManipulator>& manipulator : RegisteredManipulators())
        {
            if (IsRegisteredHere(*manipulator))
            {
                ManipulatorManagerState state;
                state.m_interacting = IsInteracting();
                manipulator->Draw(state, debugDisplay, cameraState, mouseInteraction);
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
        RefreshMouseOverState(mouseInteraction.m_mousePick);
    }

    void ManipulatorManager::RefreshMouseOverState(const ViewportInteraction::MousePick& mousePick)
    {
        if (m_activeManipulator)
        {
            return;
        }
        const ManipulatorId picked = PickManipulatorId(mousePick).second;
        for (auto& entry : m_manipulatorIdToPtrMap)
        {
            entry.second->UpdateMouseOver(picked);
        }
    }

    void ManipulatorManager::OnEntityInfoUpdatedVisibility(VQ::EntityId entityId, bool visible)
    {
        if (visible)
        {
            return;
        }
        // As in a draw: a manipulator's bound refresh may change the list, or end this manager.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        for (const VQStd::shared_ptr<BaseManipulator>& manipulator : RegisteredManipulators())
        {
            if (IsRegisteredHere(*manipulator) && manipulator->HasEntityId(entityId))
            {
                manipulator->SetBoundsDirty();
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
    }
} // namespace VqToolsFramework
