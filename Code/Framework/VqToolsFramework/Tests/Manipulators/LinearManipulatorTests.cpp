/*
 * Checks how a linear manipulator turns pointer rays into offsets along its axis, and what it
 * draws. Synthetic rays are fed in as press, move and release, the callbacks copy the resulting
 * actions into a local vector, and the expectations read those copies. Simple drags share one
 * helper, while tests that need a local transform, the press action or drawing build their own
 * manipulator. The test viewport is never passed to the manipulator, yet its snapping, grid,
 * camera and clip settings shape the results, so it is created first and stays alive for the whole
 * drag.
 */
#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>

#include "Manipulators/ManipulatorTestMath.h"
#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/RecordingDebugDisplay.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using UnitTest::ManipulatorTestViewport;
    using UnitTest::RecordingDebugDisplay;
    using UnitTest::ValuesNear;

    using UnitTest::Near;

    //! A ray from 10 units in front of the xz plane, along +y, through (x, 0, z).
    ViewportInteraction::MouseInteraction Looking(float x, float z)
    {
        ViewportInteraction::MouseInteraction interaction;
        interaction.m_mousePick.m_rayOrigin = VQ::Vector3(x, -10.0f, z);
        interaction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        // The screen point is just the plane position times 100, truncated to whole numbers, so
        // (0, 0.5) becomes (0, 50). It is not projected through the test camera, so moving the
        // camera leaves it unchanged.
        interaction.m_mousePick.m_screenCoordinates = VqFramework::ScreenPoint{ int(x * 100), int(z * 100) };
        interaction.m_mouseButtons.m_mouseButtons = 1;
        return interaction;
    }

    // Input for one drag along x at z = 0. The defaults describe an unscaled space and no
    // movement, so a test sets only what it varies. Both positions are in world units, before the
    // space or the non-uniform scale is taken out.
    struct Drag
    {
        VQ::Transform space = VQ::Transform::CreateIdentity();
        VQ::Vector3 nonUniformScale = VQ::Vector3::CreateOne();
        float pressAt = 0.0f;
        float moveTo = 0.0f;
    };

    //! Presses at x = pressAt and moves to x = moveTo; returns the move's action.
    LinearManipulator::Action RunDrag(const Drag& drag)
    {
        auto manipulator = LinearManipulator::MakeShared(drag.space);
        manipulator->SetNonUniformScale(drag.nonUniformScale);
        std::vector<LinearManipulator::Action> actions;
        // The callback has to be in place before the move, since the action is only seen through
        // it. It stores a copy, which lets the result outlive the manipulator when this function
        // returns.
        manipulator->InstallMouseMoveCallback([&actions](const LinearManipulator::Action& action) { actions.push_back(action); });
        // The 10 is the length of the ray from its origin at y = -10 to the plane y = 0, so the
        // press lands exactly on (pressAt, 0, 0).
        manipulator->OnLeftMouseDown(Looking(drag.pressAt, 0.0f), 10.0f);
        manipulator->OnMouseMove(Looking(drag.moveTo, 0.0f));
        manipulator->OnLeftMouseUp(Looking(drag.moveTo, 0.0f));
        // One move must report exactly one action. This is EXPECT rather than ASSERT because fatal
        // assertions can only be used in functions returning void; the empty case therefore needs
        // the default action below.
        EXPECT_EQ(actions.size(), 1u);
        return actions.empty() ? LinearManipulator::Action() : actions.back();
    }

    // With the press at x = 0, the offset is the target divided by the space scale, then rounded
    // to the nearest step. For example, 1.49 goes down to 1 and -1.6 goes to -2, so rounding is to
    // the nearest step in both directions and not towards zero.
    TEST(LinearManipulator, TheDragOffsetSnapsToTheGridStepOfTheSpace)
    {
        struct Case
        {
            const char* name;
            bool snapping;
            float gridSize;
            float spaceScale;
            float moveTo;
            // Expected x offset in the local units of the space, unlike moveTo, which is in world
            // units.
            float expected;
        };
        const Case kCases[] = {
            { "one and a half rounds up", true, 1.0f, 1.0f, 1.5f, 2.0f },
            { "just under rounds down", true, 1.0f, 1.0f, 1.49f, 1.0f },
            { "backwards", true, 1.0f, 1.0f, -1.6f, -2.0f },
            { "no snapping", false, 1.0f, 1.0f, 1.3f, 1.3f },
            { "a grid of 0.01 does not snap", true, 0.01f, 1.0f, 1.3f, 1.3f },
            // A space scaled by 2 halves the step in local units: the world movement of 1.3 is 0.65 locally, snapped to 0.5.
            { "scaled space", true, 1.0f, 2.0f, 1.3f, 0.5f },
        };
        for (const Case& c : kCases)
        {
            // Names the table row in a failure message, since all rows share the same expectation
            // lines.
            SCOPED_TRACE(c.name);
            ManipulatorTestViewport viewport;
            viewport.m_gridSnapping = c.snapping;
            viewport.m_gridSize = c.gridSize;
            Drag drag;
            drag.space = VQ::Transform(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), c.spaceScale);
            drag.moveTo = c.moveTo;
            const LinearManipulator::Action action = RunDrag(drag);
            EXPECT_TRUE(Near(action.m_current.m_localPositionOffset, VQ::Vector3(c.expected, 0.0f, 0.0f)));
        }
    }

    TEST(LinearManipulator, TheOffsetIsMeasuredWithoutTheNonUniformScale)
    {
        ManipulatorTestViewport viewport;
        Drag drag;
        // Only x is stretched, so 2 world units of movement count as 2 / 2 = 1 local unit. The
        // scale offset for the same drag is expected at half of that, 0.5, so the two offsets are
        // not interchangeable.
        drag.nonUniformScale = VQ::Vector3(2.0f, 1.0f, 1.0f);
        drag.moveTo = 2.0f;
        const LinearManipulator::Action action = RunDrag(drag);
        EXPECT_TRUE(Near(action.m_current.m_localPositionOffset, VQ::Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(action.m_current.m_localScaleOffset, VQ::Vector3(0.5f, 0.0f, 0.0f)));
    }

    // A zero scale has no inverse: a plain division would give infinity, or NaN for zero over
    // zero. The expected rule is that a flattened axis contributes no movement while the others
    // behave as usual, and a space of scale zero flattens all three.
    TEST(LinearManipulator, AZeroScaleStopsMovementAlongItsAxisOnlyAndNeverGivesNaN)
    {
        struct Case
        {
            const char* name;
            VQ::Vector3 nonUniformScale;
            float spaceScale;
            bool snapping;
            float moveTo;
            VQ::Vector3 expected;
        };
        const Case kCases[] = {
            { "a flat z leaves x free", VQ::Vector3(1.0f, 1.0f, 0.0f), 1.0f, false, 2.0f, VQ::Vector3(2.0f, 0.0f, 0.0f) },
            { "a flat y leaves x snapping", VQ::Vector3(1.0f, 0.0f, 1.0f), 1.0f, true, 1.3f, VQ::Vector3(1.0f, 0.0f, 0.0f) },
            { "a flat x stops x", VQ::Vector3(0.0f, 1.0f, 1.0f), 1.0f, false, 2.0f, VQ::Vector3::CreateZero() },
            { "a flat x stops snapped x", VQ::Vector3(0.0f, 1.0f, 1.0f), 1.0f, true, 2.0f, VQ::Vector3::CreateZero() },
            { "a space of scale zero stops everything", VQ::Vector3::CreateOne(), 0.0f, false, 2.0f, VQ::Vector3::CreateZero() },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            ManipulatorTestViewport viewport;
            // The grid size is left at the viewport's default, and the snapping row relies on it:
            // 1.3 has to land on 1.
            viewport.m_gridSnapping = c.snapping;
            Drag drag;
            drag.space = VQ::Transform(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), c.spaceScale);
            drag.nonUniformScale = c.nonUniformScale;
            drag.moveTo = c.moveTo;
            const LinearManipulator::Action action = RunDrag(drag);
            EXPECT_TRUE(Near(action.m_current.m_localPositionOffset, c.expected));
            // The position offset is compared by value, but these two only have to be finite.
            // Checking the start as well covers the press, where the hit is first brought into
            // local space.
            EXPECT_TRUE(action.m_current.m_localScaleOffset.IsFinite());
            EXPECT_TRUE(action.m_start.m_localHitPosition.IsFinite());
        }
    }

    TEST(LinearManipulator, TheScaleOffsetDoesNotGrowWithTheCameraDistance)
    {
        ManipulatorTestViewport viewport;
        // Only the camera moves back; the pointer rays still start at y = -10. The position offset
        // therefore stays at the full 1, while the scale offset drops to 0.5. With the default
        // camera, the rotated test further down gets a scale offset of 1 from the same one-unit
        // movement.
        viewport.m_camera.m_position = VQ::Vector3(0.0f, -20.0f, 0.0f);
        Drag drag;
        drag.moveTo = 1.0f;
        const LinearManipulator::Action action = RunDrag(drag);
        EXPECT_TRUE(Near(action.m_current.m_localPositionOffset, VQ::Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(action.m_current.m_localScaleOffset, VQ::Vector3(0.5f, 0.0f, 0.0f)));
    }

    TEST(LinearManipulator, AHitBeyondTheFarClipLeavesTheOffsetAtZero)
    {
        ManipulatorTestViewport viewport;
        // The rays need 10 units to reach y = 0, twice this far clip, so neither the press nor the
        // move has a usable hit. The drag must still report an action, with a zero offset instead
        // of 3.
        viewport.m_camera.m_farClip = 5.0f;
        Drag drag;
        drag.moveTo = 3.0f;
        EXPECT_TRUE(Near(RunDrag(drag).m_current.m_localPositionOffset, VQ::Vector3::CreateZero()));
    }

    TEST(LinearManipulator, TheStartRecordsTheSideOfThePressAndWhatTheHandleWas)
    {
        ManipulatorTestViewport viewport;
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        // The axis is deliberately not of unit length, to tell apart the two places it is
        // reported: normalised in the start data, and as given in the fixed data.
        manipulator->SetAxis(VQ::Vector3(0.0f, 0.0f, 2.0f));
        manipulator->SetLocalTransform(VQ::Transform(VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Quaternion::CreateIdentity(), 3.0f));
        std::vector<LinearManipulator::Action> actions;
        manipulator->InstallLeftMouseDownCallback([&actions](const LinearManipulator::Action& action) { actions.push_back(action); });
        // The handle sits at z = 1 and the press at z = 0.5, so the difference along +z is -0.5
        // and the sign is -1.
        ViewportInteraction::MouseInteraction press = Looking(0.0f, 0.5f);
        press.m_keyboardModifiers.m_keyModifiers = 4;
        press.m_interactionId.m_viewportId = 0;
        manipulator->OnLeftMouseDown(press, 10.0f);
        // Fatal, because the lines below index the first action. The reference taken next points
        // into the vector and holds only while nothing more is appended.
        ASSERT_EQ(actions.size(), 1u);
        const LinearManipulator::Start& start = actions[0].m_start;
        EXPECT_EQ(start.m_sign, -1.0f) << "the press lies below the handle along its axis";
        // The hit is given in the manipulator's space, not relative to the handle: neither the
        // handle's position of 1 nor its scale of 3 alters the 0.5.
        EXPECT_TRUE(Near(start.m_localHitPosition, VQ::Vector3(0.0f, 0.0f, 0.5f)));
        EXPECT_TRUE(Near(start.m_localAxis, VQ::Vector3(0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(Near(start.m_localScale, VQ::Vector3(3.0f, 3.0f, 3.0f)));
        EXPECT_TRUE(Near(start.m_localPosition, VQ::Vector3(0.0f, 0.0f, 1.0f)));
        EXPECT_EQ(start.m_screenPosition, (VqFramework::ScreenPoint{ 0, 50 }));
        EXPECT_TRUE(Near(actions[0].m_fixed.m_axis, VQ::Vector3(0.0f, 0.0f, 2.0f))) << "the fixed axis is passed on unchanged";
        EXPECT_EQ(actions[0].m_modifiers.m_keyModifiers, 4u);
        EXPECT_TRUE(Near(actions[0].m_current.m_localPositionOffset, VQ::Vector3::CreateZero()));
        manipulator->OnLeftMouseUp(press);
    }

    // The start must be captured by the press itself, whether or not anyone listens for it,
    // because later moves are measured from it.
    TEST(LinearManipulator, APressWithoutADownCallbackStillRecordsTheStart)
    {
        ManipulatorTestViewport viewport;
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        std::vector<LinearManipulator::Action> moves;
        manipulator->InstallMouseMoveCallback([&moves](const LinearManipulator::Action& action) { moves.push_back(action); });
        manipulator->OnLeftMouseDown(Looking(0.5f, 0.0f), 10.0f);
        // The move also drifts by 0.3 in z. Only the part along the x axis counts, so the offset
        // is 1.25 - 0.5 = 0.75 with no z component.
        manipulator->OnMouseMove(Looking(1.25f, 0.3f));
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_TRUE(Near(moves[0].m_start.m_localHitPosition, VQ::Vector3(0.5f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(moves[0].m_current.m_localPositionOffset, VQ::Vector3(0.75f, 0.0f, 0.0f)));
        manipulator->OnLeftMouseUp(Looking(1.25f, 0.3f));
    }

    TEST(LinearManipulator, ARotatedLocalTransformTurnsTheAxisAndTheScaleOffsetComesBackUnrotated)
    {
        ManipulatorTestViewport viewport;
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateIdentity());
        // Local x turned to world z.
        manipulator->SetLocalTransform(VQ::Transform::CreateFromQuaternion(VQ::Quaternion::CreateRotationY(-1.5707963f)));
        std::vector<LinearManipulator::Action> moves;
        manipulator->InstallMouseMoveCallback([&moves](const LinearManipulator::Action& action) { moves.push_back(action); });
        manipulator->OnLeftMouseDown(Looking(0.0f, 0.25f), 10.0f);
        // Along the turned axis the pointer goes from z = 0.25 to 1.25, an offset of 1, and the
        // 0.4 of sideways x is dropped. The position offset is reported along z, in the
        // manipulator's space, while the scale offset is turned back to the handle's own x.
        manipulator->OnMouseMove(Looking(0.4f, 1.25f));
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_TRUE(Near(moves[0].m_current.m_localPositionOffset, VQ::Vector3(0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(Near(moves[0].m_current.m_localScaleOffset, VQ::Vector3(1.0f, 0.0f, 0.0f)));
        manipulator->OnLeftMouseUp(Looking(0.4f, 1.25f));
    }

    TEST(LinearManipulator, ViewsAreDrawnInTheSpaceAndWithTheOverrideAtTheLocalTranslationOnly)
    {
        ManipulatorTestViewport viewport;
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 0.0f, 0.0f)));
        // Translation, rotation and scale are all set so that the two drawings can show which
        // parts reach the views. The space adds 1 in x and the local translation 1 in z.
        manipulator->SetLocalTransform(VQ::Transform(VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Quaternion::CreateRotationZ(1.5707963f), 2.0f));
        ManipulatorViews views;
        views.push_back(CreateManipulatorViewBox(VQ::Transform::CreateIdentity(), VQ::Color(1.0f), VQ::Vector3::CreateZero(), VQ::Vector3(0.1f)));
        manipulator->SetViews(std::move(views));

        RecordingDebugDisplay display;
        manipulator->Draw({}, display, viewport.m_camera, Looking(0.0f, 0.0f));
        auto boxes = display.Named("DrawSolidOBB");
        ASSERT_EQ(boxes.size(), 1u);
        // Centre (1, 0, 1); x axis turned to +y.
        EXPECT_TRUE(ValuesNear({ boxes[0].m_values.begin(), boxes[0].m_values.begin() + 6 }, { 1, 0, 1, 0, 1, 0 }));

        // The override replaces the local rotation but not the translation: the centre stays at
        // (1, 0, 1) and the x axis returns to +x.
        manipulator->EnableDrawOrientationOverride(true);
        manipulator->SetDrawOrientationOverride(VQ::Quaternion::CreateIdentity());
        // Without clearing, the box from the first drawing would still be recorded and the count
        // would be two.
        display.Clear();
        manipulator->Draw({}, display, viewport.m_camera, Looking(0.0f, 0.0f));
        boxes = display.Named("DrawSolidOBB");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(ValuesNear({ boxes[0].m_values.begin(), boxes[0].m_values.begin() + 6 }, { 1, 0, 1, 1, 0, 0 }));
    }

    TEST(LinearManipulator, TheDebugDrawingShowsItsFrameAxisAndDuringADragTheDraggedFrame)
    {
        ManipulatorTestViewport viewport;
        auto manipulator = LinearManipulator::MakeShared(VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 0.0f, 0.0f)));
        manipulator->SetNonUniformScale(VQ::Vector3(2.0f, 1.0f, 1.0f));
        manipulator->SetLocalTransform(VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 0.0f, 0.0f)));
        RecordingDebugDisplay display;
        // No views are set, so anything recorded here could only come from the debug drawing.
        manipulator->Draw({}, display, viewport.m_camera, Looking(0.0f, 0.0f));
        EXPECT_TRUE(display.Calls().empty()) << "off by default";

        ed_manipulatorDrawDebug = true;
        manipulator->Draw({}, display, viewport.m_camera, Looking(0.0f, 0.0f));
        auto lines = display.Named("DrawLine");
        ASSERT_EQ(lines.size(), 4u);
        // The frame sits at the space applied to the scaled local translation: 1 + 2 x 1 along x; the axis line is yellow.
        EXPECT_TRUE(ValuesNear(lines[3].m_values, { 3, 0, 0, 4, 0, 0 }));

        // World x = 3 is (3 - 1) / 2 = 1 in local units, the handle's own position, so the drag
        // starts right at the handle.
        manipulator->OnLeftMouseDown(Looking(3.0f, 0.0f), 10.0f);
        display.Clear();
        // No mouse move is sent. The pointer passed to the drawing call supplies the current
        // position, giving an offset of (3.5 - 3) / 2 = 0.25. The three additional lines belong to
        // the dragged frame and come first in the recording.
        manipulator->Draw({}, display, viewport.m_camera, Looking(3.5f, 0.0f));
        ed_manipulatorDrawDebug = false;
        lines = display.Named("DrawLine");
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_TRUE(ValuesNear({ lines[0].m_values.begin(), lines[0].m_values.begin() + 3 }, { 3.5f, 0, 0 })) << "the start hit 2 plus the offset 0.25 scaled by 2, moved by the space";
        manipulator->OnLeftMouseUp(Looking(3.5f, 0.0f));
    }
} // namespace
