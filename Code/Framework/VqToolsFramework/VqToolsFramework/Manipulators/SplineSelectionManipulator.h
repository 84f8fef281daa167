#pragma once
// Inserting vertices on a spline. While Ctrl is held without Shift, the whole
// spline becomes pickable and shows where a vertex would go; releasing the
// left button over it inserts a vertex after the first vertex of the segment
// under the mouse, at the point of the spline nearest the mouse ray. The
// spline is held weakly: once it is gone, queries give the default address
// and its bound never hits.

#include <VqToolsFramework/Manipulators/HoverSelection.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ManipulatorView.h>

#include <VqCore/Math/Spline.h>

namespace VqToolsFramework
{
    class SplineSelectionManipulator
        : public BaseManipulator
        , public ManipulatorSpace
    {
    public:
        VQ_RTTI(SplineSelectionManipulator, "{3E6B2206-E910-48C9-BDB6-F45B539C00F4}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(SplineSelectionManipulator, VQ::SystemAllocator)

        struct Action
        {
            VQ::Vector3 m_localHitPosition = VQ::Vector3::CreateZero(); //!< in the spline's local space
            VQ::SplineAddress m_splineAddress;
        };
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        static VQStd::shared_ptr<SplineSelectionManipulator> MakeShared();
        ~SplineSelectionManipulator() override;

        void SetSpline(const VQStd::shared_ptr<const VQ::Spline>& spline) { m_spline = spline; }
        const VQStd::weak_ptr<const VQ::Spline>& GetSpline() const { return m_spline; }
        void SetView(VQStd::unique_ptr<ManipulatorView>&& view) { m_manipulatorView = std::move(view); }
        ManipulatorView* GetView() const { return m_manipulatorView.get(); }
        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    protected:
        SplineSelectionManipulator();

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        VQStd::weak_ptr<const VQ::Spline> m_spline;
        VQStd::unique_ptr<ManipulatorView> m_manipulatorView;
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        ViewportInteraction::KeyboardModifiers m_keyboardModifiers;
    };

    //! The point of the spline nearest the world ray and its address; the default address once the spline is gone.
    SplineSelectionManipulator::Action CalculateManipulationDataAction(const VQ::Transform& worldFromLocal, const VQ::Vector3& rayOrigin,
        const VQ::Vector3& rayDirection, const VQStd::weak_ptr<const VQ::Spline>& spline);

    //! Bounds the spline and, while hovered, shows the insertion point as a ball; the spline itself is not drawn.
    class ManipulatorViewSplineSelect : public ManipulatorView
    {
    public:
        VQ_RTTI(ManipulatorViewSplineSelect, "{60996E49-D6BF-4817-BAA3-D27A407DD21A}", ManipulatorView)
        VQ_CLASS_ALLOCATOR(ManipulatorViewSplineSelect, VQ::SystemAllocator)

        void Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
            const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
            const ViewportInteraction::MouseInteraction& mouseInteraction) override;

        VQStd::weak_ptr<const VQ::Spline> m_spline;
        float m_width = 0.0f;
        VQ::Color m_color = VQ::Color(0.0f, 1.0f, 0.0f, 1.0f);
    };

    VQStd::unique_ptr<ManipulatorViewSplineSelect> CreateManipulatorViewSplineSelect(
        const SplineSelectionManipulator& splineManipulator, const VQ::Color& color, float width);

    //! One spline handle whose release inserts a vertex into the entity's container of 3-D vertices.
    class SplineHoverSelection : public HoverSelection
    {
    public:
        SplineHoverSelection(const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId,
            const VQStd::shared_ptr<VQ::Spline>& spline);
        ~SplineHoverSelection() override;

        void Register(ManipulatorManagerId managerId) override;
        void Unregister() override;
        void SetBoundsDirty() override;
        //! Nothing to do: the handle reads the spline at every query.
        void Refresh() override {}
        void SetSpace(const VQ::Transform& worldFromLocal) override;
        void SetNonUniformScale(const VQ::Vector3& nonUniformScale) override;

        SplineSelectionManipulator* GetManipulator() const { return m_splineSelectionManipulator.get(); }

    private:
        VQStd::shared_ptr<SplineSelectionManipulator> m_splineSelectionManipulator;
    };
} // namespace VqToolsFramework
