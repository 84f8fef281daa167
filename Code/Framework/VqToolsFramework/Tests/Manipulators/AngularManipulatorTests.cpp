/*
 * Drives rotation rings, their circle views and the rotation gizmo with made-up mouse rays, then
 * compares the reported angles and the recorded draw calls with values worked out by hand. A drag
 * here runs press, moves, release, and the angle reported for a move counts from the press, not
 * from the move before. AtAngle and ZRing supply the shared geometry: rays that meet the unit
 * circle in the xy plane, and a ring that turns about z. Drawing goes to a recording display whose
 * values are read back by call name and position. A test viewport is created before a drag starts
 * and outlives it.
 */
#include <VqToolsFramework/Manipulators/AngularManipulatorCircleViewFeedback.h>
#include <VqToolsFramework/Manipulators/ManipulatorCircleViews.h>
#include <VqToolsFramework/Manipulators/PaintBrushManipulator.h>
#include <VqToolsFramework/Manipulators/RotationManipulators.h>

#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingDebugDisplay.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>

namespace
{
    using namespace VqToolsFramework;
    using UnitTest::ManipulatorTestViewport;
    using UnitTest::RecordingDebugDisplay;
    using UnitTest::ValuesNear;

    constexpr float Pi = 3.14159265f;
    float Radians(float degrees) { return degrees * Pi / 180.0f; }

    //! A ray from 10 above the xy plane, down through the point at that angle on the circle of radius 1.
    ViewportInteraction::MouseInteraction AtAngle(float degrees)
    {
        // The ray starts at z 10 and points straight down, so it meets the plane z = 0 exactly 10
        // along. That is why the presses made with it pass 10.0f as the distance; change the
        // height here and those calls must change too.
        ViewportInteraction::MouseInteraction interaction;
        interaction.m_mousePick.m_rayOrigin = VQ::Vector3(std::cos(Radians(degrees)), std::sin(Radians(degrees)), 10.0f);
        interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 0.0f, -1.0f);
        interaction.m_mouseButtons.m_mouseButtons = 1;
        return interaction;
    }

    // The axis is set explicitly because a fresh ring turns about x. With z as the axis the ring
    // lies in the xy plane, where the rays of AtAngle land on it at the angle they are named for.
    VQStd::shared_ptr<AngularManipulator> ZRing()
    {
        auto ring = AngularManipulator::MakeShared(VQ::Transform::CreateIdentity());
        ring->SetAxis(VQ::Vector3(0.0f, 0.0f, 1.0f));
        return ring;
    }

    // Each row is one whole drag from 0 degrees, with the total expected after each move. Snapping
    // cuts towards zero: with a step of 15, a move to 7 gives 0 and a move to 16 gives 15, while
    // -40 gives -30 and not -45. Because the total is reported, the 7 degrees held back by the
    // first move are not lost to the second.
    TEST(AngularManipulator, SnappingReleasesWholeStepsAndKeepsTheRemainder)
    {
        struct Case
        {
            const char* name;
            bool snapping;
            float step;
            std::vector<float> moves; //!< angles the mouse goes to, in degrees
            std::vector<float> rotations; //!< the reported total after each move
        };
        const Case kCases[] = {
            { "fifteen degree steps", true, 15.0f, { 7.0f, 16.0f }, { 0.0f, 15.0f } },
            { "backwards from rest", true, 15.0f, { -40.0f }, { -30.0f } },
            { "a step of 0 does not snap", true, 0.0f, { 7.0f, 16.0f }, { 7.0f, 16.0f } },
            { "unsnapped", false, 15.0f, { 30.0f, 100.0f, 90.0f }, { 30.0f, 100.0f, 90.0f } },
            { "a negative step snaps by its size", true, -15.0f, { 20.0f }, { 15.0f } },
            // A step below the float resolution of the angle once never came off it: the drag hung.
            { "a step too fine to tell from the angle", true, 1e-7f, { 10.0f }, { 10.0f } },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            ManipulatorTestViewport viewport;
            // The snapping settings are in place before the press, so the whole drag runs under
            // one mode and one step.
            viewport.m_angleSnapping = c.snapping;
            viewport.m_angleStep = c.step;
            auto ring = ZRing();
            std::vector<AngularManipulator::Action> actions;
            // The press and the moves share one recorder, so actions[0] is the press and actions[i
            // + 1] is move i. The release has no callback installed and adds nothing to the list.
            const auto record = [&actions](const AngularManipulator::Action& action) { actions.push_back(action); };
            ring->InstallLeftMouseDownCallback(record);
            ring->InstallMouseMoveCallback(record);
            ring->OnLeftMouseDown(AtAngle(0.0f), 10.0f);
            for (float angle : c.moves)
            {
                ring->OnMouseMove(AtAngle(angle));
            }
            ring->OnLeftMouseUp(AtAngle(c.moves.back()));
            // One action for the press plus one for each move. This is an assert, because the
            // indexing below would run past the end of a shorter list.
            ASSERT_EQ(actions.size(), c.moves.size() + 1);
            EXPECT_FLOAT_EQ(actions[0].m_current.m_deltaAngle, 0.0f) << "the press itself turns nothing";
            EXPECT_TRUE(actions[0].m_current.m_delta.IsClose(VQ::Quaternion::CreateIdentity()));
            for (size_t i = 0; i < c.rotations.size(); ++i)
            {
                // The tolerance of 1e-3 radians is about 0.06 degrees: wide enough for the
                // rounding of sine, cosine and the ray hit, far too narrow to confuse two steps of
                // 15 degrees.
                EXPECT_NEAR(actions[i + 1].m_current.m_deltaAngle, Radians(c.rotations[i]), 1e-3f) << i;
            }
            // The rotation is compared with one built from the reported angle, not from the table.
            // The two outputs of an action must agree with each other, whatever the angle came to.
            const float last = actions.back().m_current.m_deltaAngle;
            EXPECT_TRUE(actions.back().m_current.m_delta.IsClose(VQ::Quaternion::CreateRotationZ(last), 1e-3f));
        }
    }

    // Three moves are reported: a tiny one, a real one and one whose ray misses the plane. The
    // miss still calls the callback, with an angle of about 0, so a listener that applies the
    // reported total puts its object back where the drag began.
    TEST(AngularManipulator, StandingStillDoesNotDriftAndAMissFallsBackToTheStart)
    {
        ManipulatorTestViewport viewport;
        auto ring = ZRing();
        std::vector<float> angles;
        ring->InstallMouseMoveCallback([&angles](const AngularManipulator::Action& action) { angles.push_back(action.m_current.m_deltaAngle); });
        ring->OnLeftMouseDown(AtAngle(0.0f), 10.0f);
        // A hundredth of a degree is about 1.7e-4 radians. The check below compares with zero by
        // float equality, so a move this small has to be reported as exactly no turn, not as a
        // small one.
        ring->OnMouseMove(AtAngle(0.01f));
        ring->OnMouseMove(AtAngle(60.0f));
        ViewportInteraction::MouseInteraction away = AtAngle(60.0f);
        // The origin stays 10 above the plane while the direction now points up, so the ray never
        // meets z = 0.
        away.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 0.0f, 1.0f);
        ring->OnMouseMove(away);
        ring->OnLeftMouseUp(away);
        ASSERT_EQ(angles.size(), 3u);
        EXPECT_FLOAT_EQ(angles[0], 0.0f);
        EXPECT_NEAR(angles[1], Radians(60.0f), 1e-3f);
        EXPECT_NEAR(angles[2], 0.0f, 1e-3f) << "the ray leaves the plane: the point falls back to the start";
    }

    // The axis length must not scale the turn. If an axis of length 2 went unnormalised into the
    // angle or the quaternion, a quarter turn would come out with a wrong angle or a quaternion
    // that is not of unit length.
    TEST(AngularManipulator, TheDeltaTurnsByTheReportedAngleWhateverTheAxisLength)
    {
        for (const float length : { 1.0f, 2.0f, 0.25f })
        {
            SCOPED_TRACE(length);
            ManipulatorTestViewport viewport;
            auto ring = AngularManipulator::MakeShared(VQ::Transform::CreateIdentity());
            ring->SetAxis(VQ::Vector3(0.0f, 0.0f, length));
            VQ::Quaternion delta = VQ::Quaternion::CreateIdentity();
            float angle = 0.0f;
            // Both outputs are overwritten by each move; with a single move in the drag they hold
            // the result for 90 degrees.
            ring->InstallMouseMoveCallback(
                [&](const AngularManipulator::Action& action)
                {
                    delta = action.m_current.m_delta;
                    angle = action.m_current.m_deltaAngle;
                });
            ring->OnLeftMouseDown(AtAngle(0.0f), 10.0f);
            ring->OnMouseMove(AtAngle(90.0f));
            EXPECT_NEAR(angle, Radians(90.0f), 1e-3f);
            EXPECT_TRUE(delta.IsClose(VQ::Quaternion::CreateRotationZ(Radians(90.0f)), 1e-3f))
                << delta.GetX() << " " << delta.GetY() << " " << delta.GetZ() << " " << delta.GetW();
        }
    }

    // Near edge-on, a small mouse movement would sweep a huge distance over the ring's own plane,
    // so the drag changes to a plane facing the camera. The two rows bracket the change: 80
    // degrees between view and axis keeps the ring's plane, 81 degrees takes the other one.
    TEST(AngularManipulator, ARingSeenEdgeOnIsDraggedOnAPlaneFacingTheCamera)
    {
        struct Case
        {
            float degreesFromAxis;
            bool facesCamera;
        };
        for (const Case& c : { Case{ 80.0f, false }, Case{ 81.0f, true } })
        {
            // At 0 degrees this looks straight down the axis and at 90 it looks along the ring's
            // plane. The part of the direction along the axis is the cosine: about 0.174 at 80
            // degrees and 0.156 at 81, so the limit lies between these two values.
            const VQ::Vector3 direction(0.0f, std::sin(Radians(c.degreesFromAxis)), -std::cos(Radians(c.degreesFromAxis)));
            // Backing off 10 along the direction from (0.5, 0, 0) makes that point the one picked
            // at distance 10, for either angle.
            const VQ::Vector3 origin = -direction * 10.0f + VQ::Vector3(0.5f, 0.0f, 0.0f);
            AngularManipulator::Fixed fixed;
            fixed.m_axis = VQ::Vector3(0.0f, 0.0f, 1.0f);
            const AngularManipulator::ActionInternal start = AngularManipulator::CalculateManipulationDataStart(
                fixed, VQ::Transform::CreateIdentity(), VQ::Transform::CreateIdentity(), origin, direction, 10.0f);
            // Comparing two booleans checks both directions at once: the normal has to face the
            // camera in the one row and must not in the other. The next line does the same for the
            // ring's own axis, so exactly one of the two planes is chosen.
            EXPECT_EQ(start.m_planeNormal.IsClose(-direction), c.facesCamera) << c.degreesFromAxis;
            EXPECT_EQ(start.m_planeNormal.IsClose(VQ::Vector3(0.0f, 0.0f, 1.0f)), !c.facesCamera);
            // Either plane passes through the picked point, which lies 10 along the ray.
            EXPECT_TRUE(start.m_startWorldHitPosition.IsClose(VQ::Vector3(0.5f, 0.0f, 0.0f), 1e-4f));
        }
    }

    // The same camera, 30 units away, is used for both kinds of view. The plain circle grows with
    // the view scale of 3, from radius 1 to 3, so it keeps its size on screen; the projected
    // circle keeps radius 2 because it stands for a size in the world.
    TEST(CircleViews, ACircleIsScreenSizedAndAProjectedCircleKeepsItsWorldRadius)
    {
        ManipulatorTestViewport viewport;
        viewport.m_camera.m_position = VQ::Vector3(0.0f, -30.0f, 0.0f);
        auto ring = ZRing();
        auto circle = CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawHalfDottedCircle);
        ManipulatorState state;
        // The state puts the ring at z 2 while the camera is at z 0. Seen from the circle's frame
        // the camera is therefore at (0, -30, -2), which is what the half dotted circle has to
        // receive.
        state.m_worldFromLocal = VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 0.0f, 2.0f));
        RecordingDebugDisplay display;
        circle->Draw({}, {}, {}, state, display, viewport.m_camera, {});
        EXPECT_EQ(display.Names(), "CullOn PushMatrix SetColor DrawHalfDottedCircle PopMatrix CullOff");
        // Radius 1 at view scale 3; the camera taken into the circle's frame.
        EXPECT_TRUE(ValuesNear(display.Named("DrawHalfDottedCircle")[0].m_values, { 0, 0, 0, 0, -30, -2, 3, 2 }));

        // With this flag on, the view also outlines its picking bound. It is shared by all views,
        // so it is switched off right after the one draw that needs it; left on, it would add
        // calls to the displays of later draws.
        ed_manipulatorDisplayBoundDebug = true;
        display.Clear();
        circle->Draw({}, {}, {}, state, display, viewport.m_camera, {});
        ed_manipulatorDisplayBoundDebug = false;
        const auto outlines = display.Named("DrawCircle");
        // The circle itself is recorded under DrawHalfDottedCircle, so all four DrawCircle calls
        // here belong to the outline of the bound. The width 0.05 at view scale 3 gives 0.15: one
        // outline lies 0.15 above with radius 3 + 0.15, another 0.15 below with radius 3.
        ASSERT_EQ(outlines.size(), 4u);
        EXPECT_TRUE(ValuesNear(outlines[1].m_values, { 0, 0, 0.15f, 3.15f, 2 }));
        EXPECT_TRUE(ValuesNear(outlines[2].m_values, { 0, 0, -0.15f, 3, 2 }));

        // The full circle goes through DrawCircle itself, so its first recorded call is the ring:
        // radius 1 times view scale 3.
        auto full = CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawFullCircle);
        display.Clear();
        full->Draw({}, {}, {}, state, display, viewport.m_camera, {});
        EXPECT_TRUE(ValuesNear(display.Named("DrawCircle")[0].m_values, { 0, 0, 0, 3, 2 }));

        const auto brush =
            PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::EntityComponentIdPair(VQ::EntityId(1), 1), PaintBrushColorMode::Monochrome);
        auto projected = CreateManipulatorViewProjectedCircle(*brush, VQ::Color(1.0f), 2.0f, 0.5f);
        display.Clear();
        projected->Draw({}, {}, {}, state, display, viewport.m_camera, {});
        EXPECT_TRUE(ValuesNear(display.Named("DrawCircle")[0].m_values, { 0, 0, 0, 2, 2 }));
        // The new radius has to show at the next draw without the view being built again, and
        // again without the factor 3.
        projected->SetRadius(4.0f);
        display.Clear();
        projected->Draw({}, {}, {}, state, display, viewport.m_camera, {});
        EXPECT_TRUE(ValuesNear(display.Named("DrawCircle")[0].m_values, { 0, 0, 0, 4, 2 }));
    }

    // The circle is drawn in a pushed frame whose local z is the circle's normal, so the frame has
    // to combine the turn from z to the view's axis with the manipulator's own rotation.
    TEST(CircleViews, TheCircleFrameTurnsLocalZOntoTheViewsAxis)
    {
        auto ring = AngularManipulator::MakeShared(VQ::Transform::CreateIdentity());
        auto circle = CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawFullCircle);
        ManipulatorState state;
        state.m_worldFromLocal = VQ::Transform::CreateRotationZ(Pi / 2.0f);
        RecordingDebugDisplay display;
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(0.0f, -10.0f, 0.0f);
        circle->Draw({}, {}, {}, state, display, camera, {});
        const auto push = display.Named("PushMatrix")[0].m_values;
        // The recorded matrix holds the translation in values 0 to 2, the rotation quaternion as
        // x, y, z, w in 3 to 6 and the scale in 7.
        const VQ::Quaternion rotation(push[3], push[4], push[5], push[6]);
        // The ring's axis x, turned a quarter about z, is the world's y.
        EXPECT_TRUE(rotation.TransformVector(VQ::Vector3::CreateAxisZ()).IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f), 1e-4f));
    }

    TEST(CircleViews, TheCircleFrameFacesTheAxisWhateverItsLengthOrSense)
    {
        // The rotation aggregate writes the view ring's axis straight from the camera: any length, either sense.
        auto ring = AngularManipulator::MakeShared(VQ::Transform::CreateIdentity());
        // The axes that follow are written straight into the view and bypass the ring, so no
        // setter gets a chance to normalise them first.
        auto circle = CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawFullCircle);
        const VQ::Transform turned = VQ::Transform::CreateRotationX(Pi / 3.0f);
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(3.0f, -10.0f, 2.0f);
        // The rows cover a long axis, a very short one and the exact opposite of local z. The
        // opposite is the special case: the turn from z to -z is a half turn, and the cross
        // product of the two is zero, so it gives no axis to turn about.
        for (const VQ::Vector3& axis : { VQ::Vector3(0.0f, 5.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, -1.0f), VQ::Vector3(0.0f, 0.0f, -40.0f),
                 VQ::Vector3(0.01f, 0.0f, 0.0f), VQ::Vector3(0.0f, -0.002f, 0.0f) })
        {
            circle->m_axis = axis;
            ManipulatorState state;
            state.m_worldFromLocal = turned;
            RecordingDebugDisplay display;
            circle->Draw({}, {}, {}, state, display, camera, {});
            const auto push = display.Named("PushMatrix")[0].m_values;
            const VQ::Quaternion rotation(push[3], push[4], push[5], push[6]);
            const VQ::Vector3 normal = rotation.TransformVector(VQ::Vector3::CreateAxisZ());
            // The expected normal is the axis brought to unit length and then turned 60 degrees
            // about x with the manipulator. Length must have no influence, while a reversed axis
            // must give a reversed normal.
            const VQ::Vector3 wanted = turned.GetRotation().TransformVector(axis.GetNormalized());
            EXPECT_TRUE(normal.IsClose(wanted, 1e-3f)) << axis.GetX() << " " << axis.GetY() << " " << axis.GetZ();
            // A quaternion built from an axis that was not normalised would not have length 1 and
            // would scale what is drawn as well as turn it.
            EXPECT_NEAR(rotation.GetLength(), 1.0f, 1e-4f);
        }
    }

    TEST(CircleViews, TheCircleIsDrawnWhereItsBoundLies)
    {
        // A ring about x placed off the manipulator's origin: the circle must be drawn around the point the
        // picking torus is centred on, whatever the circle's own turn and the manipulator's scale.
        auto ring = AngularManipulator::MakeShared(VQ::Transform::CreateIdentity());
        const auto brush =
            PaintBrushManipulator::MakeShared(VQ::Transform::CreateIdentity(), VQ::EntityComponentIdPair(VQ::EntityId(1), 1), PaintBrushColorMode::Monochrome);
        auto projected = CreateManipulatorViewProjectedCircle(*brush, VQ::Color(1.0f), 2.0f, 0.5f);
        // With its axis on x the circle's frame is turned away from the manipulator's. An offset
        // applied in the wrong one of the two frames then ends up in a visibly different place.
        projected->m_axis = VQ::Vector3::CreateAxisX();
        struct Case
        {
            const char* what;
            VQ::Transform worldFromLocal;
            VQ::Vector3 localPosition;
        };
        // Worked through for the second row: (0, 1, 1) turned 60 degrees about z is about (-0.866,
        // 0.5, 1), and moved by 3 along x it is (2.134, 0.5, 1). In the third row the scale of 2
        // also applies to the offset, giving (0, 0, 2).
        const Case cases[] = {
            { "offset", VQ::Transform::CreateIdentity(), VQ::Vector3(0.0f, 0.0f, 1.0f) },
            { "offset, turned and moved", VQ::Transform(VQ::Vector3(3.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(Pi / 3.0f), 1.0f),
              VQ::Vector3(0.0f, 1.0f, 1.0f) },
            { "offset and scaled", VQ::Transform(VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Quaternion::CreateIdentity(), 2.0f), VQ::Vector3(0.0f, 0.0f, 1.0f) },
        };
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(0.0f, -10.0f, 0.0f);
        for (const Case& c : cases)
        {
            ManipulatorState state;
            state.m_worldFromLocal = c.worldFromLocal;
            state.m_localPosition = c.localPosition;
            const VQ::Vector3 boundCentre = c.worldFromLocal.TransformPoint(c.localPosition);
            // The loop handles the two views through the base class. The first is released from
            // its owning pointer and so belongs to the loop, which deletes it below; the second
            // stays with projected and is used again for the next row.
            for (ManipulatorView* view : { static_cast<ManipulatorView*>(CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawFullCircle).release()),
                     static_cast<ManipulatorView*>(projected.get()) })
            {
                RecordingDebugDisplay display;
                view->Draw({}, {}, {}, state, display, camera, {});
                const auto push = display.Named("PushMatrix").back().m_values;
                const auto circle = display.Named("DrawCircle").back().m_values;
                const VQ::Quaternion rotation(push[3], push[4], push[5], push[6]);
                // Takes the recorded circle centre back to the world: scaled, turned and then
                // moved by the pushed matrix. The view may split the offset between the matrix and
                // the circle's centre as it likes, as long as the sum lands on the bound.
                const VQ::Vector3 drawnCentre = VQ::Vector3(push[0], push[1], push[2]) +
                    rotation.TransformVector(VQ::Vector3(circle[0], circle[1], circle[2])) * push[7];
                EXPECT_TRUE(drawnCentre.IsClose(boundCentre, 1e-4f)) << c.what;
                if (view != projected.get())
                {
                    delete view;
                }
            }
        }
    }

    TEST(RotationManipulators, TheDraggedRingShowsItsSweptAngleWithoutOwnerCallbacks)
    {
        ManipulatorTestViewport viewport;
        // No owner callback is installed, so the swept angle can reach the feedback only through
        // what the gizmo wires up itself.
        RotationManipulators rotation(VQ::Transform::CreateIdentity());
        rotation.SetLocalAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        rotation.ConfigureView(1.0f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));

        RecordingDebugDisplay display;
        rotation.DisplayFeedback(display, viewport.m_camera);
        EXPECT_TRUE(display.Calls().empty()) << "nothing is dragged";

        AngularManipulator& zRing = rotation.LocalAngularManipulator(2);
        zRing.OnLeftMouseDown(AtAngle(0.0f), 10.0f);
        // A sweep of 10.5 degrees is not a whole number of degrees on purpose: the fan needs 11
        // triangles, the last one for the half degree, and the end line must stand at 10.5 and not
        // at 10 or 11.
        zRing.OnMouseMove(AtAngle(10.5f));
        rotation.DisplayFeedback(display, viewport.m_camera);
        EXPECT_EQ(display.Named("DrawTri").size(), 11u) << "one triangle per degree";
        const auto lines = display.Named("DrawLine");
        ASSERT_EQ(lines.size(), 2u);
        // View scale 1 at 10 units: the radius lines run to the ring at the start and at 10.5 degrees.
        EXPECT_TRUE(ValuesNear(lines[0].m_values, { 0, 0, 0, 1, 0, 0 }, 1e-3f));
        EXPECT_TRUE(ValuesNear(lines[1].m_values, { 0, 0, 0, std::cos(Radians(10.5f)), std::sin(Radians(10.5f)), 0 }, 1e-3f));
        zRing.OnLeftMouseUp(AtAngle(10.5f));

        // The display keeps its calls until it is cleared; without this the triangles of the drag
        // would still be counted after the release.
        display.Clear();
        rotation.DisplayFeedback(display, viewport.m_camera);
        EXPECT_TRUE(display.Calls().empty());
    }

    TEST(CircleViews, AViewRingAimedFromACameraOnTheGizmoIsStillDrawnWithoutNaN)
    {
        // A camera standing on the gizmo gives the view ring no direction: its axis becomes zero.
        RotationManipulators rotation(VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 0.0f, 2.0f)));
        rotation.SetLocalAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        rotation.ConfigureView(1.0f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
        // The camera position equals the gizmo's own position, so the direction between them is
        // the zero vector and cannot be normalised.
        rotation.RefreshView(VQ::Vector3(0.0f, 0.0f, 2.0f));
        ASSERT_TRUE(rotation.ViewAngularManipulator().GetAxis().IsZero());
        ManipulatorView* circle = rotation.ViewAngularManipulator().GetView();
        ASSERT_TRUE(circle);
        ManipulatorState state;
        state.m_worldFromLocal = VQ::Transform::CreateTranslation(VQ::Vector3(0.0f, 0.0f, 2.0f));
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(0.0f, 0.0f, 2.0f);
        camera.m_nearClip = 0.1f;
        RecordingDebugDisplay display;
        // Drawing the bound as well makes the view push two matrices, and both of them have to
        // stay finite with a zero axis.
        ed_manipulatorDisplayBoundDebug = true;
        circle->Draw({}, {}, {}, state, display, camera, {});
        ed_manipulatorDisplayBoundDebug = false;
        const auto pushes = display.Named("PushMatrix");
        ASSERT_EQ(pushes.size(), 2u) << "the bound outline and the circle";
        for (const auto& push : pushes)
        {
            for (float value : push.m_values)
            {
                EXPECT_TRUE(std::isfinite(value)) << display.Names();
            }
            // No normal to turn onto: the circle keeps the gizmo's own orientation.
            EXPECT_TRUE(ValuesNear({ push.m_values[3], push.m_values[4], push.m_values[5], push.m_values[6] }, { 0, 0, 0, 1 }));
        }
    }
    // The feedback is filled in by hand, which allows angles a short drag would not give. The ring
    // still has to be pressed first, because Display draws nothing for a ring that is not being
    // dragged.
    TEST(AngularManipulatorCircleViewFeedback, TheFanIsLimitedToOneTurnAndFollowsTheSenseOfTheAngle)
    {
        ManipulatorTestViewport viewport;
        auto ring = ZRing();
        ring->SetView(CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawFullCircle));
        ring->OnLeftMouseDown(AtAngle(0.0f), 10.0f);
        AngularManipulatorCircleViewFeedback feedback;
        feedback.m_mostRecentAction.m_fixed.m_axis = VQ::Vector3(0.0f, 0.0f, 1.0f);
        // The hit lies at distance 2 while the view radius is 1. It gives the direction of the
        // start line only; the lines and the fan end on the view radius.
        feedback.m_mostRecentAction.m_start.m_worldHitPosition = VQ::Vector3(2.0f, 0.0f, 0.0f);

        struct Case
        {
            float degrees;
            size_t minTriangles;
            size_t maxTriangles;
        };
        // At 400 degrees the fan stops after one turn although the end line goes on to 40 degrees
        // past the start. The ranges leave room for one extra triangle, since 360 or 30 degrees in
        // radians may round to just over the whole number. At 0 there is no fan, but both lines
        // are still drawn.
        for (const Case& c : { Case{ 400.0f, 360, 361 }, Case{ -30.0f, 30, 31 }, Case{ 0.0f, 0, 0 } })
        {
            feedback.m_mostRecentAction.m_current.m_deltaAngle = Radians(c.degrees);
            RecordingDebugDisplay display;
            feedback.Display(ring.get(), display, viewport.m_camera);
            const auto triangles = display.Named("DrawTri");
            EXPECT_GE(triangles.size(), c.minTriangles) << c.degrees;
            EXPECT_LE(triangles.size(), c.maxTriangles) << c.degrees;
            const auto lines = display.Named("DrawLine");
            ASSERT_EQ(lines.size(), 2u);
            // The end line at the raw angle, on the view radius 1 at view scale 1.
            EXPECT_TRUE(ValuesNear(lines[1].m_values, { 0, 0, 0, std::cos(Radians(c.degrees)), std::sin(Radians(c.degrees)), 0 }, 1e-3f))
                << c.degrees;
            if (c.degrees < 0.0f)
            {
                // Going by the x, y, z order seen in the lines, value 4 is the y of the triangle's
                // second corner. The second triangle is used because the first one begins on the
                // start line, where y is 0.
                EXPECT_LT(triangles[1].m_values[4], 0.0f) << "a negative angle fans clockwise";
            }
        }
        ring->OnLeftMouseUp(AtAngle(0.0f));
        RecordingDebugDisplay idle;
        feedback.Display(ring.get(), idle, viewport.m_camera);
        EXPECT_TRUE(idle.Calls().empty()) << "an idle ring shows nothing";
    }

    // A ring's axis need not be of unit length: the fan still sweeps the reported angle on the view radius.
    TEST(AngularManipulatorCircleViewFeedback, TheFanFollowsTheAngleWhateverTheAxisLength)
    {
        for (const float length : { 2.0f, 0.25f })
        {
            SCOPED_TRACE(length);
            ManipulatorTestViewport viewport;
            auto ring = AngularManipulator::MakeShared(VQ::Transform::CreateIdentity());
            ring->SetAxis(VQ::Vector3(0.0f, 0.0f, length));
            ring->SetView(CreateManipulatorViewCircle(*ring, VQ::Color(1.0f), 1.0f, 0.05f, &DrawFullCircle));
            ring->OnLeftMouseDown(AtAngle(0.0f), 10.0f);
            AngularManipulatorCircleViewFeedback feedback;
            // The axis is copied with its length of 2 or 0.25. A fan that turned about it without
            // normalising would miss the point (0, 1, 0) expected for 90 degrees.
            feedback.m_mostRecentAction.m_fixed.m_axis = ring->GetAxis();
            feedback.m_mostRecentAction.m_start.m_worldHitPosition = VQ::Vector3(2.0f, 0.0f, 0.0f);
            feedback.m_mostRecentAction.m_current.m_deltaAngle = Radians(90.0f);
            RecordingDebugDisplay display;
            feedback.Display(ring.get(), display, viewport.m_camera);
            const auto lines = display.Named("DrawLine");
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_TRUE(ValuesNear(lines[0].m_values, { 0, 0, 0, 1, 0, 0 }, 1e-3f)) << display.Names();
            EXPECT_TRUE(ValuesNear(lines[1].m_values, { 0, 0, 0, 0, 1, 0 }, 1e-3f))
                << lines[1].m_values[3] << " " << lines[1].m_values[4] << " " << lines[1].m_values[5];
            ring->OnLeftMouseUp(AtAngle(0.0f));
        }
    }

    // The gizmo records an action in its feedback before it passes the action on. An owner that
    // reads the feedback from inside its own callback therefore sees the current move and not the
    // one before.
    TEST(RotationManipulators, OwnerCallbacksHearEveryRingAfterTheFeedback)
    {
        ManipulatorTestViewport viewport;
        RotationManipulators rotation(VQ::Transform::CreateIdentity());
        rotation.SetLocalAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        std::vector<float> heard;
        rotation.InstallMouseMoveCallback([&heard, &rotation](const AngularManipulator::Action& action) {
            EXPECT_FLOAT_EQ(rotation.Feedback().m_mostRecentAction.m_current.m_deltaAngle, action.m_current.m_deltaAngle);
            heard.push_back(action.m_current.m_deltaAngle);
        });
        AngularManipulator& zRing = rotation.LocalAngularManipulator(2);
        zRing.OnLeftMouseDown(AtAngle(0.0f), 10.0f);
        zRing.OnMouseMove(AtAngle(-30.0f));
        zRing.OnLeftMouseUp(AtAngle(-30.0f));
        // Only the move callback was installed, so the press and the release leave no entry and
        // the drag of -30 degrees is heard once.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_NEAR(heard[0], Radians(-30.0f), 1e-3f);
    }

    TEST(RotationManipulators, ACallbackMayReplaceTheGizmosCallbacksWhileItRuns)
    {
        // Declared first and so destroyed last: it covers the release of everything created below
        // it, including a callback that is replaced while it runs.
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        RotationManipulators rotation(VQ::Transform::CreateIdentity());
        rotation.SetLocalAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        struct Heard
        {
            std::vector<int> m_tags;
        } heard;
        const auto replacement = [&heard](const AngularManipulator::Action&) { heard.m_tags.push_back(7); };
        // Captured by value, so the number lives in the callback object itself. Reading it after
        // the callback has replaced itself only works if the gizmo keeps the running object alive
        // until it returns.
        const int tag = 42;
        // The owner swaps its callbacks from inside one, then goes on with what the running one holds.
        rotation.InstallMouseMoveCallback([&rotation, &heard, &replacement, tag](const AngularManipulator::Action&) {
            rotation.InstallMouseMoveCallback(replacement);
            rotation.InstallLeftMouseUpCallback(replacement);
            heard.m_tags.push_back(tag);
        });
        AngularManipulator& zRing = rotation.LocalAngularManipulator(2);
        zRing.OnLeftMouseDown(AtAngle(0.0f), 10.0f);
        zRing.OnMouseMove(AtAngle(10.0f));
        zRing.OnMouseMove(AtAngle(20.0f));
        zRing.OnLeftMouseUp(AtAngle(20.0f));
        // The first move runs the old callback and gives 42; the second move and the release run
        // the replacement and give 7 each. The press has no callback and adds nothing.
        EXPECT_EQ(heard.m_tags, (std::vector<int>{ 42, 7, 7 })) << "the running callback kept what it holds; the new ones heard the rest";
    }

    // The axis points from the camera to the gizmo: a camera at (0, -10, 0) gives (0, 1, 0) and
    // one at (10, 0, 0) gives (-1, 0, 0). While the ring is held a refresh must leave it alone, or
    // the plane of the drag would turn under the mouse.
    TEST(RotationManipulators, TheViewRingFollowsTheCameraExceptWhileDragged)
    {
        ManipulatorTestViewport viewport;
        RotationManipulators rotation(VQ::Transform::CreateIdentity());
        rotation.ConfigureView(1.0f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
        EXPECT_TRUE(rotation.LocalAngularManipulator(1).GetAxis().IsClose(VQ::Vector3(1.0f, 0.0f, 0.0f))) << "views made before the axes";

        // Reads the axis the view draws with, which is stored apart from the manipulator's own
        // axis; a refresh has to update both. The cast relies on the view ring's view being a
        // ManipulatorViewCircle.
        const auto circleAxis = [&rotation]() { return static_cast<ManipulatorViewCircle*>(rotation.ViewAngularManipulator().GetView())->m_axis; };
        rotation.RefreshView(VQ::Vector3(0.0f, -10.0f, 0.0f));
        EXPECT_TRUE(rotation.ViewAngularManipulator().GetAxis().IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f)));
        EXPECT_TRUE(circleAxis().IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f)));

        ViewportInteraction::MouseInteraction press;
        // This ray runs along y and meets the ring's plane y = 0 at (1, 0, 0), again 10 along.
        press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        rotation.ViewAngularManipulator().OnLeftMouseDown(press, 10.0f);
        EXPECT_TRUE(rotation.PerformingActionViewAxis());
        rotation.RefreshView(VQ::Vector3(10.0f, 0.0f, 0.0f));
        EXPECT_TRUE(circleAxis().IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f)));
        rotation.ViewAngularManipulator().OnLeftMouseUp(press);
        rotation.RefreshView(VQ::Vector3(10.0f, 0.0f, 0.0f));
        EXPECT_TRUE(circleAxis().IsClose(VQ::Vector3(-1.0f, 0.0f, 0.0f)));
    }

    TEST(AngularManipulator, ACallbackMayInstallOthersWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ManipulatorTestViewport viewport;
        using Install = void (AngularManipulator::*)(const AngularManipulator::MouseActionCallback&);
        struct Row
        {
            const char* m_what;
            Install m_swapping; //!< the slot whose callback swaps all three from inside
            std::vector<int> m_heard;
        };
        // Two drags of press, move, move, release are heard as numbers: 1 for a press, 6 for a
        // move, 8 for a release, 42 for the original callback. In the second row the first press
        // is silent, the first move gives 42, the second gives 6 and the release 8; the second
        // drag is then 1, 6, 6, 8 as in each row.
        const Row rows[] = {
            { "from the press", &AngularManipulator::InstallLeftMouseDownCallback, { 42, 6, 6, 8, 1, 6, 6, 8 } },
            { "from a move", &AngularManipulator::InstallMouseMoveCallback, { 42, 6, 8, 1, 6, 6, 8 } },
            { "from the release", &AngularManipulator::InstallLeftMouseUpCallback, { 42, 1, 6, 6, 8 } },
        };
        for (const Row& row : rows)
        {
            auto ring = ZRing();
            std::vector<int> heard;
            // Copied into the callback, so the array is part of the callable. The read of tags[0]
            // after the three installs shows whether the running callback was destroyed by the one
            // that took its slot.
            const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
            // The owner swaps what a drag reports from inside a callback, then goes on with what the running one holds.
            ((*ring).*row.m_swapping)([&ring, &heard, tags](const AngularManipulator::Action&) {
                ring->InstallLeftMouseDownCallback([&heard](const AngularManipulator::Action&) { heard.push_back(1); });
                ring->InstallMouseMoveCallback([&heard](const AngularManipulator::Action&) { heard.push_back(6); });
                ring->InstallLeftMouseUpCallback([&heard](const AngularManipulator::Action&) { heard.push_back(8); });
                heard.push_back(tags[0]);
            });
            // The second drag starts when all three slots have been replaced, so it sounds the
            // same whichever slot did the swapping.
            for (int drag = 0; drag < 2; ++drag)
            {
                ring->OnLeftMouseDown(AtAngle(0.0f), 10.0f);
                ring->OnMouseMove(AtAngle(10.0f));
                ring->OnMouseMove(AtAngle(20.0f));
                ring->OnLeftMouseUp(AtAngle(20.0f));
            }
            EXPECT_EQ(heard, row.m_heard) << row.m_what;
        }
    }
} // namespace
