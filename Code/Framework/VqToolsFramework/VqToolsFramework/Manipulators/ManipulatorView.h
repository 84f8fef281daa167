#pragma once
// The visible half of a manipulator. Each frame its manipulator hands it a
// ManipulatorState; the view draws a few primitives through the debug
// display and hands one picking bound to its manager, which keeps it under
// the view's registered bound id. A screen-sized view (the default) grows
// with the camera distance and so re-sends its bound on every draw; any
// other view sends it only after SetBoundDirty. The destructor deletes the
// bound from the manager it last registered with.

#include <VqToolsFramework/Manipulators/ManipulatorBus.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Transform.h>

namespace VqToolsFramework
{
    //! What a manipulator tells its views about itself for one frame.
    struct ManipulatorState
    {
        //! (world from local) applied to (non-uniform scale * point).
        VQ::Vector3 TransformPoint(const VQ::Vector3& point) const;
        //! The rotation alone, normalised safely.
        VQ::Vector3 TransformDirectionNoScaling(const VQ::Vector3& direction) const;

        VQ::Transform m_worldFromLocal = VQ::Transform::CreateIdentity();
        VQ::Vector3 m_nonUniformScale = VQ::Vector3::CreateOne();
        VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
        bool m_mouseOver = false;
    };

    class ManipulatorView
    {
    public:
        VQ_RTTI(ManipulatorView, "{7529E3E9-39B3-4D15-899A-FA13770113B2}")
        VQ_CLASS_ALLOCATOR(ManipulatorView, VQ::SystemAllocator)

        ManipulatorView();
        explicit ManipulatorView(bool screenSizeFixed);
        ManipulatorView(const ManipulatorView&) = delete;
        ManipulatorView& operator=(const ManipulatorView&) = delete;
        virtual ~ManipulatorView();

        virtual void Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
            const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
            const ViewportInteraction::MouseInteraction& mouseInteraction) = 0;

        //! Registers or updates the bound whatever the dirty state.
        void RefreshBound(ManipulatorManagerId managerId, ManipulatorId manipulatorId, const Picking::BoundRequestShapeBase& bound);
        //! Asks the manager to skip the bound until the next refresh (also when there is none yet) and marks it to be sent.
        void SetBoundDirty(ManipulatorManagerId managerId);
        //! Deletes the registered bound from that manager.
        void Invalidate(ManipulatorManagerId managerId);
        //! The screen-size factor at that point (1 for a view that is not screen-sized) times the editor's base scale.
        float ManipulatorViewScaleMultiplier(const VQ::Vector3& worldPosition, const VqFramework::CameraState& cameraState) const;

        Picking::RegisteredBoundId GetBoundId() const { return m_boundId; }
        bool IsBoundDirty() const { return m_boundDirty; }

        VQ::Color m_mouseOverColor;

    protected:
        //! RefreshBound, only when screen-sized or dirty.
        void RefreshBoundInternal(ManipulatorManagerId managerId, ManipulatorId manipulatorId, const Picking::BoundRequestShapeBase& bound);

    private:
        //! The manager that gave the bound held; the given one while no bound is held.
        ManipulatorManagerId HolderOfBound(ManipulatorManagerId managerId) const;

        Picking::RegisteredBoundId m_boundId;
        ManipulatorManagerId m_managerId;
        bool m_screenSizeFixed = true;
        bool m_boundDirty = true;
    };

    //! Owned by a manipulator, drawn in order.
    using ManipulatorViews = VQStd::vector<VQStd::shared_ptr<ManipulatorView>>;

    //! Draws, invalidates and marks dirty each view of a manipulator; null entries are skipped.
    void DrawManipulatorViews(const ManipulatorViews& views, ManipulatorManagerId managerId, const ManipulatorManagerState& managerState,
        ManipulatorId manipulatorId, const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction);
    void InvalidateManipulatorViews(const ManipulatorViews& views, ManipulatorManagerId managerId);
    void SetManipulatorViewsBoundDirty(const ManipulatorViews& views, ManipulatorManagerId managerId);

    //! The vector negated when it points away from the camera, unless the editor turned that off.
    //! flipped, when given, tells whether the vector was negated.
    VQ::Vector3 CameraCorrectAxis(const VQ::Vector3& axis, const ManipulatorState& manipulatorState, const VqFramework::CameraState& cameraState,
        bool* flipped = nullptr);

    //! While any button is held and the manager drags, views keep the axes they corrected last.
    inline bool ShouldUpdateCameraCorrection(
        const ManipulatorManagerState& managerState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        return !(mouseInteraction.m_mouseButtons.m_mouseButtons != 0 && managerState.m_interacting);
    }

    //! The view's mouse-over colour while hovered, else its own.
    inline const VQ::Color& ViewColor(bool mouseOver, const VQ::Color& mouseOverColor, const VQ::Color& color)
    {
        return mouseOver ? mouseOverColor : color;
    }

    //! translation + normalised rotation * point: the uniform scale is left out.
    VQ::Vector3 UnscaledTransformPoint(const VQ::Transform& transform, const VQ::Vector3& point);
    //! The rotation applied to the vector, normalised safely.
    VQ::Vector3 WorldDirection(const VQ::Transform& transform, const VQ::Vector3& vector);
} // namespace VqToolsFramework
