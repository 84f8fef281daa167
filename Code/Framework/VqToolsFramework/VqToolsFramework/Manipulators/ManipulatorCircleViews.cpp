/*
 * Draws ring handles and, in the same call, hands picking a torus of the same centre and radius,
 * so that what is seen and what can be hit agree. Both Draw methods put the manipulator's local
 * position into world space, build a frame there whose local z is the ring's normal, and draw
 * around that frame's origin. Radii are in world units by then: one view uses its own as they are,
 * the other first multiplies them by a scale taken from the camera. The factory functions at the
 * end only fill in the fields that the draws read.
 */
#include <VqToolsFramework/Manipulators/ManipulatorCircleViews.h>

#include <VqToolsFramework/Manipulators/AngularManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr int CircleAxisZ = 2;

        //! The manipulator's rotation with the circle's normal turned onto local z. A normal too short to give a
        //! direction (a view ring aimed from a camera standing on the manipulator has none) turns nothing: the
        //! arc onto it would be 0/0 and put NaN into every drawn point.
        VQ::Quaternion CircleRotation(const ManipulatorState& state, const VQ::Vector3& axis)
        {
            // Compared with a squared length, so the cut-off is a length of 0.001: an axis of
            // (0.0005, 0, 0) gives 2.5e-7 and takes the identity.
            constexpr float MinAxisLengthSq = 1.0e-6f;
            const VQ::Quaternion arc = axis.GetLengthSq() >= MinAxisLengthSq ? VQ::Quaternion::CreateShortestArc(VQ::Vector3::CreateAxisZ(), axis)
                                                                             : VQ::Quaternion::CreateIdentity();
            // The arc acts first, in local space, then the manipulator's rotation. With axis x and
            // a manipulator turned 90 degrees about z, the normal goes from z to x and then to
            // world y.
            return (state.m_worldFromLocal.GetRotation().GetNormalized() * arc).GetNormalized();
        }

        //! The frame the circle is drawn in, centred where its bound lies. The circle's own turn must not reach the
        //! manipulator's local position, nor its scale be lost on it: the ring would be drawn away from where it is
        //! picked as soon as the manipulator sits off its origin.
        VQ::Transform CircleFrame(const ManipulatorState& state, const VQ::Vector3& axis, const VQ::Vector3& centre)
        {
            // Scale 1 keeps the radius in world units. The manipulator's scale has already acted
            // on the centre, and the torus radii do not take it either.
            return VQ::Transform(centre, CircleRotation(state, axis), 1.0f);
        }
    } // namespace

    void DrawHalfDottedCircle(
        VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Vector3& position, float radius, const VQ::Vector3& viewPos)
    {
        debugDisplay.DrawHalfDottedCircle(position, radius, viewPos, CircleAxisZ);
    }

    void DrawFullCircle(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Vector3& position, float radius, const VQ::Vector3&)
    {
        debugDisplay.DrawCircle(position, radius, CircleAxisZ);
    }

    void ManipulatorViewProjectedCircle::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState&,
        const ViewportInteraction::MouseInteraction&)
    {
        Picking::BoundShapeTorus bound;
        bound.m_axis = WorldDirection(manipulatorState.m_worldFromLocal, m_axis);
        // The full transform applies here, scale included: scale 2, translation (10, 0, 0) and
        // local position (1, 0, 0) give (12, 0, 0).
        bound.m_center = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_localPosition);

        debugDisplay.CullOn();
        debugDisplay.PushMatrix(CircleFrame(manipulatorState, m_axis, bound.m_center));
        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        debugDisplay.DrawCircle(VQ::Vector3::CreateZero(), m_radius, CircleAxisZ);
        debugDisplay.PopMatrix();
        debugDisplay.CullOff();

        // The tube reaches m_width to either side of the line: the default radius 2 and width 0.5
        // can be picked from 1.5 to 2.5 from the centre.
        bound.m_majorRadius = m_radius;
        bound.m_minorRadius = m_width;
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    void ManipulatorViewCircle::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction&)
    {
        Picking::BoundShapeTorus bound;
        bound.m_axis = WorldDirection(manipulatorState.m_worldFromLocal, m_axis);
        bound.m_center = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_localPosition);
        // Measured once, at the centre, and applied to both radii, so the tube keeps its
        // proportion to the ring: radius 2 and width 0.1 at scale 3 become 6 and 0.3.
        const float viewScale = ManipulatorViewScaleMultiplier(bound.m_center, cameraState);
        bound.m_majorRadius = m_radius * viewScale;
        bound.m_minorRadius = m_width * viewScale;
        const VQ::Quaternion rotation = CircleRotation(manipulatorState, m_axis);

        if (ed_manipulatorDisplayBoundDebug)
        {
            const float major = bound.m_majorRadius;
            const float minor = bound.m_minorRadius;
            debugDisplay.SetColor(VQ::Color(1.0f, 0.922f, 0.804f, 1.0f));
            debugDisplay.PushMatrix(VQ::Transform(bound.m_center, rotation, 1.0f));
            // Four circles box in the outer half of the tube: with major 6 and minor 0.3 they have
            // radii 6 and 6.3, at heights 0.3 and -0.3 along the normal.
            debugDisplay.DrawCircle(VQ::Vector3(0.0f, 0.0f, minor), major, CircleAxisZ);
            debugDisplay.DrawCircle(VQ::Vector3(0.0f, 0.0f, minor), major + minor, CircleAxisZ);
            debugDisplay.DrawCircle(VQ::Vector3(0.0f, 0.0f, -minor), major, CircleAxisZ);
            debugDisplay.DrawCircle(VQ::Vector3(0.0f, 0.0f, -minor), major + minor, CircleAxisZ);
            debugDisplay.PopMatrix();
        }

        debugDisplay.CullOn();
        const VQ::Transform frame = CircleFrame(manipulatorState, m_axis, bound.m_center);
        debugDisplay.PushMatrix(frame);
        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        // Without a draw function nothing is drawn, yet the bound below is still refreshed, so the
        // ring can be picked unseen.
        if (m_drawCircleFunc)
        {
            // The camera goes into the ring's frame because the circle's points are given there. A
            // world position would put the dotted half on the wrong side once the ring is moved or
            // turned.
            m_drawCircleFunc(debugDisplay, VQ::Vector3::CreateZero(), bound.m_majorRadius, frame.GetInverse().TransformPoint(cameraState.m_position));
        }
        debugDisplay.PopMatrix();
        debugDisplay.CullOff();

        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    VQStd::unique_ptr<ManipulatorViewProjectedCircle> CreateManipulatorViewProjectedCircle(
        const PaintBrushManipulator&, const VQ::Color& color, float radius, float width)
    {
        // The axis keeps its default, local z, until the owner sets it.
        auto view = VQStd::make_unique<ManipulatorViewProjectedCircle>();
        view->m_color = color;
        view->m_radius = radius;
        view->m_width = width;
        return view;
    }

    VQStd::unique_ptr<ManipulatorViewCircle> CreateManipulatorViewCircle(
        const AngularManipulator& angularManipulator, const VQ::Color& color, float radius, float width, DrawCircleFunc drawFunc)
    {
        auto view = VQStd::make_unique<ManipulatorViewCircle>();
        view->m_axis = angularManipulator.GetAxis();
        view->m_color = color;
        view->m_radius = radius;
        view->m_width = width;
        view->m_drawCircleFunc = drawFunc;
        return view;
    }
} // namespace VqToolsFramework
