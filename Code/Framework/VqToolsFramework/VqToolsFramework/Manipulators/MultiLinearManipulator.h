#pragma once
// One drag handle that answers for several axes at once: a drag is projected
// onto every axis it holds, each exactly as a linear manipulator would
// project it with its own drag plane, and the owner receives all the
// per-axis results together. Axes added during a drag join the next one.

#include <VqToolsFramework/Manipulators/LinearManipulator.h>

namespace VqToolsFramework
{
    namespace MultiLinearManipulatorRecords
    {
        struct Action
        {
            VQStd::vector<LinearManipulator::Action> m_actions; //!< one per axis with a start, in axis order
            int m_viewportId = 0;
        };
    } // namespace MultiLinearManipulatorRecords

    class MultiLinearManipulator
        : public BaseManipulator
        , public ManipulatorSpaceWithLocalTransform
    {
    public:
        VQ_RTTI(MultiLinearManipulator, "{8490E883-8CC6-44C7-B2FE-AF9C9AF38AA7}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(MultiLinearManipulator, VQ::SystemAllocator)

        using Action = MultiLinearManipulatorRecords::Action;
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        static VQStd::shared_ptr<MultiLinearManipulator> MakeShared(const VQ::Transform& worldFromLocal);
        ~MultiLinearManipulator() override;

        void AddAxis(const VQ::Vector3& axis);
        void AddAxes(const VQStd::vector<VQ::Vector3>& axes);
        //! The starts of a drag in progress go too: an axis added afterwards was not pressed on and waits for the next drag.
        void ClearAxes() { m_fixeds.clear(); m_starts.clear(); }

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void InstallMouseMoveCallback(const MouseActionCallback& callback) { m_onMouseMoveCallback = callback; }
        //! Called after the views have dropped their bounds.
        void InstallInvalidateCallback(const VQStd::function<void()>& callback) { m_onInvalidateCallback = callback; }
        void SetViews(ManipulatorViews&& views) { m_manipulatorViews = std::move(views); }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    protected:
        explicit MultiLinearManipulator(const VQ::Transform& worldFromLocal);

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        Action CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const;

        VQStd::vector<LinearManipulator::Fixed> m_fixeds;
        VQStd::vector<LinearManipulator::StartData> m_starts; //!< filled at the press, cleared at the release
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        MouseActionCallback m_onMouseMoveCallback;
        VQStd::function<void()> m_onInvalidateCallback;
        ManipulatorViews m_manipulatorViews;
    };
} // namespace VqToolsFramework
