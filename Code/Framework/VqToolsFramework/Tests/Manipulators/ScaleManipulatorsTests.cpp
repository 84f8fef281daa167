/*
 * Checks a scale gizmo made of three axis handles and one uniform handle, both by the boxes it
 * draws and by the callbacks it fires. Drawing goes to a recording display, from which a helper
 * takes each box's centre and x axis for comparison with expected numbers. Most tests set the axes
 * before configuring the view, because views take the axes in force when they are made. Position
 * reaches all the handles, while orientation treats the uniform handle differently from the
 * others.
 */
#include <VqToolsFramework/Manipulators/ScaleManipulators.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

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

    // Half of pi in radians; about z it turns the x axis onto y.
    const float QuarterTurn = 1.5707963f;

    //! The first six values (centre and x axis) of each box the handle draws.
    std::vector<std::vector<float>> DrawnBoxes(LinearManipulator& manipulator, const VqFramework::CameraState& camera)
    {
        RecordingDebugDisplay display;
        manipulator.Draw({}, display, camera, {});
        std::vector<std::vector<float>> boxes;
        for (const auto& call : display.Named("DrawSolidOBB"))
        {
            // Each recorded box must hold at least six values, or this range would run past its
            // end.
            boxes.emplace_back(call.m_values.begin(), call.m_values.begin() + 6);
        }
        return boxes;
    }

    TEST(ScaleManipulators, BoxesSitAtTheTipOfEachAxisLineAndTheUniformBoxAtTheCentre)
    {
        ManipulatorTestViewport viewport;
        // A box ends level with its line, so on a line of length 2 its centre sits at 2 - h.
        const float h = ScaleManipulatorBoxHalfExtent();
        {
            // Views made before the axes are set take the linear default axis x.
            ScaleManipulators early(VQ::Transform::CreateIdentity());
            // Configured too early, all three boxes end up on x, at (2 - h, 0, 0), whatever axes
            // are set afterwards.
            early.ConfigureView(2.0f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
            early.SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
            for (int axis = 0; axis < 3; ++axis)
            {
                const auto boxes = DrawnBoxes(early.AxisManipulator(axis), viewport.m_camera);
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_TRUE(ValuesNear(boxes[0], { 2.0f - h, 0, 0, 1, 0, 0 })) << axis;
            }
        }

        ScaleManipulators manipulators(VQ::Transform::CreateIdentity());
        manipulators.SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        manipulators.ConfigureView(2.0f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
        // With the axes set first, the z box sits on z. Its own x axis stays (1, 0, 0), as the
        // boxes are moved along their lines and not turned.
        EXPECT_TRUE(ValuesNear(DrawnBoxes(manipulators.AxisManipulator(2), viewport.m_camera)[0], { 0, 0, 2.0f - h, 1, 0, 0 }));
        // The y axis points away from the camera and is drawn towards it.
        EXPECT_TRUE(ValuesNear(DrawnBoxes(manipulators.AxisManipulator(1), viewport.m_camera)[0], { 0, -(2.0f - h), 0, 1, 0, 0 }));
        EXPECT_TRUE(ValuesNear(DrawnBoxes(manipulators.UniformManipulator(), viewport.m_camera)[0], { 0, 0, 0, 1, 0, 0 }));
        // The uniform handle is dragged along z although its box is drawn at the centre.
        EXPECT_TRUE(manipulators.UniformManipulator().GetAxis().IsClose(VQ::Vector3(0.0f, 0.0f, 1.0f)));
    }

    TEST(ScaleManipulators, TheUniformHandleDragsInTheSpacesOrientationButIsDrawnTurnedWithTheGizmo)
    {
        ManipulatorTestViewport viewport;
        ScaleManipulators manipulators(VQ::Transform::CreateIdentity());
        manipulators.SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        manipulators.ConfigureView(2.0f, VQ::Color(1.0f), VQ::Color(1.0f), VQ::Color(1.0f));
        // Moves the gizmo up by 1 and gives it a quarter turn in one call. The axis handles take
        // both parts, while the uniform handle takes only the position as its own transform.
        manipulators.SetLocalTransform(VQ::Transform(VQ::Vector3(0.0f, 0.0f, 1.0f), VQ::Quaternion::CreateRotationZ(QuarterTurn), 1.0f));

        EXPECT_TRUE(manipulators.AxisManipulator(0).GetLocalOrientation().IsClose(VQ::Quaternion::CreateRotationZ(QuarterTurn)));
        EXPECT_TRUE(manipulators.UniformManipulator().GetLocalOrientation().IsClose(VQ::Quaternion::CreateIdentity()));
        EXPECT_TRUE(manipulators.UniformManipulator().GetLocalPosition().IsClose(VQ::Vector3(0.0f, 0.0f, 1.0f)));
        // The turn appears only in the drawing: the centre is (0, 0, 1) and the box's x axis has
        // become (0, 1, 0).
        EXPECT_TRUE(ValuesNear(DrawnBoxes(manipulators.UniformManipulator(), viewport.m_camera)[0], { 0, 0, 1, 0, 1, 0 }));

        // Turning alone turns the axis handles and leaves the uniform box as it was drawn.
        manipulators.SetLocalOrientation(VQ::Quaternion::CreateIdentity());
        EXPECT_TRUE(manipulators.AxisManipulator(1).GetLocalOrientation().IsClose(VQ::Quaternion::CreateIdentity()));
        // The box keeps the quarter turn from the earlier full transform, so setting the
        // orientation alone does not refresh it.
        EXPECT_TRUE(ValuesNear(DrawnBoxes(manipulators.UniformManipulator(), viewport.m_camera)[0], { 0, 0, 1, 0, 1, 0 }));
        manipulators.SetLocalPosition(VQ::Vector3(3.0f, 0.0f, 0.0f));
        EXPECT_TRUE(manipulators.UniformManipulator().GetLocalPosition().IsClose(VQ::Vector3(3.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(manipulators.AxisManipulator(2).GetLocalPosition().IsClose(VQ::Vector3(3.0f, 0.0f, 0.0f)));
    }

    TEST(ScaleManipulators, OneAxisCallbackHearsAllThreeAxisHandlesAndTheFixedAxisTellsThemApart)
    {
        ManipulatorTestViewport viewport;
        ScaleManipulators manipulators(VQ::Transform::CreateIdentity());
        manipulators.SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        std::vector<VQ::Vector3> axes;
        int uniform = 0;
        // One callback serves three handles, so the axis stored in the action is what tells them
        // apart.
        manipulators.InstallAxisLeftMouseDownCallback([&axes](const LinearManipulator::Action& action) { axes.push_back(action.m_fixed.m_axis); });
        manipulators.InstallUniformLeftMouseDownCallback([&uniform](const LinearManipulator::Action&) { ++uniform; });
        ViewportInteraction::MouseInteraction press;
        press.m_mousePick.m_rayOrigin = VQ::Vector3(0.5f, -10.0f, 0.0f);
        press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        for (int axis = 0; axis < 3; ++axis)
        {
            manipulators.AxisManipulator(axis).OnLeftMouseDown(press, 10.0f);
            // Each press is released before the next handle is pressed, so no two drags overlap.
            manipulators.AxisManipulator(axis).OnLeftMouseUp(press);
        }
        manipulators.UniformManipulator().OnLeftMouseDown(press, 10.0f);
        manipulators.UniformManipulator().OnLeftMouseUp(press);
        // Four handles were pressed but only three calls are expected here, as the uniform press
        // must go to its own callback. The entry at index 1 is y, following the order of the
        // presses.
        ASSERT_EQ(axes.size(), 3u);
        EXPECT_TRUE(axes[1].IsClose(VQ::Vector3(0.0f, 1.0f, 0.0f)));
        EXPECT_EQ(uniform, 1);
    }
} // namespace
