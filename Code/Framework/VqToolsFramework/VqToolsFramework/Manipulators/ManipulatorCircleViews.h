#pragma once
// The ring views: a screen-sized circle for the angular manipulator, drawn by
// a function of the owner's choice (half dotted or full), and a world-sized
// circle for the paint brush. Both are picked through a torus bound around
// the circle. The circle's normal is the view's axis, turned with the
// manipulator.

#include <VqToolsFramework/Manipulators/ManipulatorView.h>

namespace VqToolsFramework
{
    class AngularManipulator;
    class PaintBrushManipulator;

    //! Draws a circle of the radius around the position, its normal the local z axis of the current frame.
    using DrawCircleFunc = void (*)(VqFramework::DebugDisplayRequests&, const VQ::Vector3&, float, const VQ::Vector3&);

    //! The half facing away from the view position is drawn dotted.
    void DrawHalfDottedCircle(
        VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Vector3& position, float radius, const VQ::Vector3& viewPos);
    //! The view position is not used.
    void DrawFullCircle(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Vector3& position, float radius, const VQ::Vector3& viewPos);

#define VQ_MANIPULATOR_VIEW_CLASS(ClassName, Uuid)                                                                                   \
    VQ_RTTI(ClassName, Uuid, ManipulatorView)                                                                                         \
    VQ_CLASS_ALLOCATOR(ClassName, VQ::SystemAllocator)                                                                                \
    void Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,               \
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState, \
        const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    //! Its radius is in world units and does not follow the camera distance.
    class ManipulatorViewProjectedCircle : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewProjectedCircle, "{2F6C918C-3B2D-41A1-871A-B143463324B1}")

        void SetRadius(float radius) { m_radius = radius; }

        VQ::Vector3 m_axis = VQ::Vector3(0.0f, 0.0f, 1.0f);
        float m_width = 0.5f; //!< tube radius of the picking torus
        float m_radius = 2.0f;
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
    };

    class ManipulatorViewCircle : public ManipulatorView
    {
    public:
        VQ_MANIPULATOR_VIEW_CLASS(ManipulatorViewCircle, "{26563A03-3E48-49EB-9DCF-30EE4F567FCD}")

        VQ::Vector3 m_axis = VQ::Vector3::CreateZero(); //!< the rotation gizmo rewrites it as its view-aligned ring turns
        float m_width = 0.0f;
        float m_radius = 0.0f;
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
        DrawCircleFunc m_drawCircleFunc = nullptr;
    };

#undef VQ_MANIPULATOR_VIEW_CLASS

    //! The brush is not read.
    VQStd::unique_ptr<ManipulatorViewProjectedCircle> CreateManipulatorViewProjectedCircle(
        const PaintBrushManipulator& paintBrushManipulator, const VQ::Color& color, float radius, float width);
    //! Copies the manipulator's axis now.
    VQStd::unique_ptr<ManipulatorViewCircle> CreateManipulatorViewCircle(const AngularManipulator& angularManipulator, const VQ::Color& color,
        float radius, float width, DrawCircleFunc drawFunc);
} // namespace VqToolsFramework
