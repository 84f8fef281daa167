#pragma once
// The views that draw the linear, planar and scale handles and the vertex
// spheres: a flat quad, a camera-facing square, a line, a cone, a box, a
// cylinder and a ball. Each draws through the debug display and hands one
// picking bound to its manager. Sizes are multiplied by the view scale at the
// handle so that they stay constant on screen. Axes that point away from the
// camera are flipped towards it, except while a drag holds them still.
// Views are made only through the factories below.

#include <VqToolsFramework/Manipulators/ManipulatorView.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Math/Quaternion.h>

//! While set, views also draw the shape of their picking bounds.
VQ_CVAR_EXTERNED(bool, ed_manipulatorDisplayBoundDebug);

namespace VqToolsFramework
{
    class LinearManipulator;

#define VQ_MANIPULATOR_VIEW_CLASS(ClassName, Uuid)                                                                                   \
    VQ_RTTI(ClassName, Uuid, ManipulatorView)                                                                                         \
    VQ_CLASS_ALLOCATOR(ClassName, VQ::SystemAllocator)                                                                                \
    void Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,               \
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState, \
        const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    class ManipulatorViewQuad : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewQuad, "{D85E1B45-495E-4755-BCF2-6AE45F8BB2B0}")

        VQ::Vector3 m_axis1 = VQ::Vector3(1.0f, 0.0f, 0.0f);
        VQ::Vector3 m_axis2 = VQ::Vector3(0.0f, 1.0f, 0.0f);
        VQ::Vector3 m_offset = VQ::Vector3::CreateZero(); //!< of the quad's corner from the handle, in screen-scaled units
        VQ::Color m_axis1Color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        VQ::Color m_axis2Color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f); //!< kept, not drawn
        float m_size = 0.06f;
        VQ::Vector3 m_cameraCorrectedAxis1 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cameraCorrectedAxis2 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cameraCorrectedOffsetAxis1 = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cameraCorrectedOffsetAxis2 = VQ::Vector3::CreateZero();
    };

    class ManipulatorViewQuadBillboard : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewQuadBillboard, "{C205E967-E8C6-4A73-A31B-41EE5529B15B}")

        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        float m_size = 0.0f; //!< half the side of the square
    };

    class ManipulatorViewLine : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewLine, "{831EEF66-4A5C-450C-B152-EA4A0BC8A272}")

        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        float m_length = 0.0f;
        float m_width = 0.0f; //!< of the picking bound, not of the drawn line
        VQ::Vector3 m_cameraCorrectedAxis = VQ::Vector3::CreateZero();
    };

    class ManipulatorViewCone : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewCone, "{BF042887-1F51-4FD8-8CA5-4A649B4AF356}")

        VQ::Vector3 m_offset = VQ::Vector3::CreateZero(); //!< of the base from the handle, in screen-scaled units
        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        float m_length = 0.0f;
        float m_radius = 0.0f;
        VQ::Vector3 m_cameraCorrectedAxis = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cameraCorrectedOffset = VQ::Vector3::CreateZero();
        bool m_axisFlipped = false; //!< a flipped cone is drawn as a wire outline
    };

    class ManipulatorViewBox : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewBox, "{2D082201-7878-4C1B-A3DD-7A629E5AD598}")

        VQ::Vector3 m_offset = VQ::Vector3::CreateZero(); //!< of the centre from the handle, in screen-scaled units
        VQ::Quaternion m_orientation = VQ::Quaternion::CreateIdentity(); //!< relative to the manipulator
        VQ::Vector3 m_halfExtents = VQ::Vector3::CreateZero();
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        VQ::Vector3 m_cameraCorrectedOffset = VQ::Vector3::CreateZero();
    };

    class ManipulatorViewCylinder : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewCylinder, "{9B8E5EF4-0F85-4CD0-A5FF-3C7097DF58AC}")

        VQ::Vector3 m_axis = VQ::Vector3::CreateZero();
        float m_length = 0.0f;
        float m_radius = 0.0f;
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        VQ::Vector3 m_cameraCorrectedAxis = VQ::Vector3::CreateZero();
    };

    class ManipulatorViewSphere : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewSphere, "{324D8329-6E7B-4A5D-AC8A-8C0E1C984E38}")

        //! Decides the colour of every draw from the mouse, the mouse-over flag and the view's colour; never empty.
        using DecideColorFn = VQStd::function<VQ::Color(const ViewportInteraction::MouseInteraction&, bool, const VQ::Color&)>;

        ManipulatorViewSphere() = default;
        ~ManipulatorViewSphere() override;

        float m_radius = 0.0f;
        DecideColorFn m_decideColorFn;
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        bool m_depthTest = false;
    };

#undef VQ_MANIPULATOR_VIEW_CLASS

    VQStd::unique_ptr<ManipulatorViewQuad> CreateManipulatorViewQuad(const VQ::Vector3& axis1, const VQ::Vector3& axis2,
        const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Vector3& offset, float size);
    VQStd::unique_ptr<ManipulatorViewQuadBillboard> CreateManipulatorViewQuadBillboard(const VQ::Color& color, float size);
    //! The line, cone and cylinder copy the manipulator's axis now; a later SetAxis does not reach them.
    VQStd::unique_ptr<ManipulatorViewLine> CreateManipulatorViewLine(
        const LinearManipulator& linearManipulator, const VQ::Color& color, float length, float width);
    VQStd::unique_ptr<ManipulatorViewCone> CreateManipulatorViewCone(
        const LinearManipulator& linearManipulator, const VQ::Color& color, const VQ::Vector3& offset, float length, float radius);
    //! Only the transform's rotation is taken.
    VQStd::unique_ptr<ManipulatorViewBox> CreateManipulatorViewBox(
        const VQ::Transform& transform, const VQ::Color& color, const VQ::Vector3& offset, const VQ::Vector3& halfExtents);
    VQStd::unique_ptr<ManipulatorViewCylinder> CreateManipulatorViewCylinder(
        const LinearManipulator& linearManipulator, const VQ::Color& color, float length, float radius);
    VQStd::unique_ptr<ManipulatorViewSphere> CreateManipulatorViewSphere(
        const VQ::Color& color, float radius, const ManipulatorViewSphere::DecideColorFn& decideColor, bool depthTest = false);
} // namespace VqToolsFramework
