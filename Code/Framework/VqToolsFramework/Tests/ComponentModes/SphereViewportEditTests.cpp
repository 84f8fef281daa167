/*
 * Tests the radius handle of SphereViewportEdit: where it sits for a given camera, what a drag
 * writes, and what happens when the edit is set up again, torn down or destroyed. The edit reads
 * and writes the radius through functions the tests install, so its work shows up as recorded
 * values. A press on the handle leads to the begin function, a move to the radius setter and the
 * release to the end function. No handle exists before Setup, and the tests that look at
 * registration first make a ManipulatorManager with the id Setup is given.
 */
#include <VqToolsFramework/ComponentModes/SphereViewportEdit.h>
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>

#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    constexpr ManipulatorManagerId TestManagerId = ManipulatorManagerId(9);

    // Plays the owner of the sphere: a write is recorded in m_written and also becomes the next
    // radius read. No ManipulatorManager is made here, so tests on this fixture call the edit's
    // methods directly instead of sending mouse events.
    class SphereViewportEditTest : public ::testing::Test
    {
    protected:
        SphereViewportEditTest()
        {
            m_edit.InstallGetSphereRadius([this]() { return m_radius; });
            m_edit.InstallSetSphereRadius([this](float radius) { m_written.push_back(radius); m_radius = radius; });
        }

        VqFramework::CameraState Looking(const VQ::Vector3& forward)
        {
            VqFramework::CameraState camera;
            camera.m_forward = forward;
            return camera;
        }

        // This and m_written are declared before m_edit and so outlive it, as the installed
        // functions reach them through this.
        float m_radius = 2.0f;
        std::vector<float> m_written;
        SphereViewportEdit m_edit;
    };

    TEST_F(SphereViewportEditTest, TheHandleSitsOnTheSurfaceBesideTheViewDirection)
    {
        m_edit.OnCameraStateChanged(Looking(VQ::Vector3::CreateAxisX()));
        m_edit.UpdateManipulators();
        EXPECT_EQ(m_edit.RadiusManipulator(), nullptr) << "nothing happens before Setup";

        m_edit.Setup(TestManagerId);
        ASSERT_NE(m_edit.RadiusManipulator(), nullptr);
        // The camera given before Setup has no effect: looking along X would put the handle on the
        // -Y side, yet it starts on the X axis at the radius of 2.
        EXPECT_EQ(m_edit.RadiusManipulator()->GetLocalTransform().GetTranslation(), VQ::Vector3(2.0f, 0.0f, 0.0f));

        struct Case
        {
            VQ::Vector3 m_forward;
            VQ::Vector3 m_axis;
        };
        // The sideways cases equal forward x Z: for X that is (1,0,0) x (0,0,1) = (0,-1,0), and
        // for Y it is (1,0,0). Looking down Z the product is zero, and a NaN gives no direction
        // either, so both are expected to fall back to the X axis.
        const Case cases[] = {
            { VQ::Vector3::CreateAxisX(), VQ::Vector3(0.0f, -1.0f, 0.0f) },
            { VQ::Vector3(0.0f, 0.0f, -1.0f), VQ::Vector3::CreateAxisX() }, // straight down the local Z axis
            { VQ::Vector3::CreateAxisY(), VQ::Vector3::CreateAxisX() },
            { VQ::Vector3(std::numeric_limits<float>::quiet_NaN()), VQ::Vector3::CreateAxisX() }, // a camera without a direction
        };
        for (const Case& c : cases)
        {
            // No UpdateManipulators call follows, so the camera change has to move the handle by
            // itself. One edit goes through the cases in turn, so the fallback in the second must
            // replace the -Y axis left by the first.
            m_edit.OnCameraStateChanged(Looking(c.m_forward));
            EXPECT_TRUE(m_edit.RadiusManipulator()->GetAxis().IsClose(c.m_axis));
            EXPECT_TRUE(m_edit.RadiusManipulator()->GetLocalTransform().GetTranslation().IsClose(c.m_axis * 2.0f));
        }
        m_edit.Teardown();
    }

    TEST_F(SphereViewportEditTest, DraggingTheHandleWritesTheRadiusNeverBelowTheSmallest)
    {
        m_edit.Setup(TestManagerId);
        LinearManipulator::Action action;
        action.m_fixed.m_axis = VQ::Vector3::CreateAxisX();
        action.m_start.m_localPosition = VQ::Vector3(2.0f, 0.0f, 0.0f);
        // The start at 2.0 plus 1.5 along the axis gives the 3.5 expected below.
        action.m_current.m_localPositionOffset = VQ::Vector3(1.5f, 0.0f, 0.0f);
        m_edit.OnRadiusManipulatorMoved(action);
        // 2.0 - 5.0 = -3.0 lies beyond the centre, so the radius is held at 0.001 instead of
        // reaching zero or turning negative.
        action.m_current.m_localPositionOffset = VQ::Vector3(-5.0f, 0.0f, 0.0f);
        m_edit.OnRadiusManipulatorMoved(action);
        ASSERT_EQ(m_written.size(), 2u);
        EXPECT_FLOAT_EQ(m_written[0], 3.5f);
        EXPECT_FLOAT_EQ(m_written[1], 0.001f);
        // The handle follows the clamped radius, not the pointer, and without a separate update
        // call.
        EXPECT_TRUE(m_edit.RadiusManipulator()->GetLocalTransform().GetTranslation().IsClose(VQ::Vector3(0.001f, 0.0f, 0.0f)));

        m_edit.ResetValuesImpl();
        EXPECT_FLOAT_EQ(m_written.back(), 0.5f) << "a reset writes the default whatever the radius";
        m_edit.Teardown();
    }

    TEST(SphereViewportEditLifecycle, SetupAndTeardownInEveryOrderLeaveOneRegisteredHandleOrNone)
    {
        // In place before the manager, so asserts are recorded from its creation onwards; the last
        // line requires that there were none.
        VqTest::RecordingTrace trace;
        ManipulatorManager manager(TestManagerId);
        // Every handle any row made: the manager holds a registered one alive, with callbacks into its edit.
        std::vector<std::weak_ptr<LinearManipulator>> handles;
        VqTest::LifecycleCalls<SphereViewportEdit> calls;
        calls.make = []
        {
            auto edit = std::make_unique<SphereViewportEdit>();
            edit->InstallGetSphereRadius([] { return 1.0f; });
            return edit;
        };
        calls.start = [&handles](SphereViewportEdit& edit)
        {
            edit.Setup(TestManagerId);
            // Pushed even when null: the weak pointer is then empty and lock() gives null in the
            // loops below.
            handles.push_back(edit.RadiusManipulator());
            return edit.RadiusManipulator() != nullptr;
        };
        calls.stop = [](SphereViewportEdit& edit) { edit.Teardown(); };
        calls.state = [&handles](SphereViewportEdit& edit)
        {
            int othersRegistered = 0;
            for (const auto& weak : handles)
            {
                const auto handle = weak.lock();
                // The edit's current handle is left out because the returned text describes it
                // separately. When the edit has no handle, any handle still registered is counted
                // here.
                othersRegistered += handle && handle != edit.RadiusManipulator() && handle->Registered() ? 1 : 0;
            }
            const auto& current = edit.RadiusManipulator();
            return std::string(!current ? "no handle" : current->Registered() ? "handle registered" : "handle unregistered") +
                ", other handles registered: " + std::to_string(othersRegistered);
        };
        VqTest::RunLifecycleMatrix(calls);

        for (const auto& weak : handles)
        {
            const auto handle = weak.lock();
            EXPECT_FALSE(handle && handle->Registered()) << "a handle outlived its edit in the manager";
        }
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    TEST(SphereViewportEditLifecycle, AHandleTakenAwayMidDragEndsTheEditingItsPressBegan)
    {
        enum class Interruption
        {
            Teardown,
            SetupAgain,
            Destruction,
        };
        const struct Row
        {
            const char* m_what;
            Interruption m_interruption;
        } rows[] = {
            { "torn down", Interruption::Teardown },
            { "set up again", Interruption::SetupAgain },
            { "destroyed", Interruption::Destruction },
        };
        // The press reaches the handle straight, or as in the viewport through the manager, which then holds the
        // drag and ends it itself when the handle is unregistered.
        for (const bool throughManager : { false, true })
        for (const Row& row : rows)
        {
            UnitTest::ManipulatorTestViewport viewport;
            ManipulatorManager manager(TestManagerId);
            VqFramework::DebugDisplayRequests display;
            // Declared before the edit, like the manager, so both outlive it even when a failed
            // ASSERT leaves the test in the middle of a drag: the end function still has a log to
            // write to.
            std::vector<std::string> log;
            auto edit = std::make_unique<SphereViewportEdit>();
            edit->InstallGetSphereRadius([] { return 1.0f; });
            edit->InstallBeginEditing([&log] { log.push_back("begin"); });
            edit->InstallEndEditing([&log] { log.push_back("end"); });
            edit->Setup(TestManagerId);
            // Weak, so that the test does not itself keep the handle alive through the
            // interruption.
            const std::weak_ptr<LinearManipulator> handle = edit->RadiusManipulator();
            ViewportInteraction::MouseInteraction press;
            // With a radius of 1 the handle sits at (1, 0, 0). A ray from y = -10 along +Y meets
            // it after 10 units, the distance passed to OnLeftMouseDown below.
            press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
            press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
            press.m_mouseButtons.m_mouseButtons = static_cast<VQ::u32>(ViewportInteraction::MouseButton::Left);
            if (throughManager)
            {
                manager.DrawManipulators(display, viewport.m_camera, press);
                ASSERT_TRUE(manager.ConsumeViewportMousePress(press)) << row.m_what;
                ASSERT_TRUE(manager.IsInteracting()) << row.m_what;
            }
            else
            {
                edit->RadiusManipulator()->OnLeftMouseDown(press, 10.0f);
            }
            ASSERT_EQ(log, std::vector<std::string>{ "begin" }) << row.m_what << (throughManager ? " (through the manager)" : "");
            switch (row.m_interruption)
            {
            case Interruption::Teardown: edit->Teardown(); break;
            // No Teardown comes first, so Setup itself has to end the drag on the handle it
            // replaces.
            case Interruption::SetupAgain: edit->Setup(TestManagerId); break;
            case Interruption::Destruction: edit.reset(); break;
            }
            // The list needs its own parentheses, as the comma inside the braces would otherwise
            // split the macro's arguments.
            EXPECT_EQ(log, (std::vector<std::string>{ "begin", "end" }))
                << row.m_what << (throughManager ? " (through the manager)" : "") << ": the edit is ended once, as a release would end it";
            if (const auto old = handle.lock())
            {
                EXPECT_FALSE(old->PerformingAction()) << row.m_what;
            }
            if (edit)
            {
                // The first row tears down an edit that already was, the second a new handle that
                // was not pressed. Neither may call the end function again.
                edit->Teardown();
            }
            EXPECT_EQ(log.size(), 2u) << row.m_what << ": ended once";
        }
    }

    // The owner may install other functions from inside one, or drop the edit from inside its end of editing (its
    // mode ends at the release): the function that runs outlives its own replacement.
    TEST(SphereViewportEditCallbacks, AFunctionMayInstallOthersOrDestroyTheEditWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        enum class Slot
        {
            Begin,
            SetRadius,
            End,
        };
        const struct Row
        {
            const char* m_what;
            Slot m_slot;
            bool m_destroy; //!< else the function installs others
            // The numbers two drags of press, move and release push. The functions installed first
            // push 100, 200 and 300, the others 1, 5 and 8, and the one under test 42. In the
            // first row the press pushes 42 and installs the others, so move and release already
            // give 5 and 8, and the second drag gives 1, 5, 8.
            std::vector<int> m_heard;
        } rows[] = {
            { "begin installs others", Slot::Begin, false, { 42, 5, 8, 1, 5, 8 } },
            { "set radius installs others", Slot::SetRadius, false, { 100, 42, 8, 1, 5, 8 } },
            { "end installs others", Slot::End, false, { 100, 200, 42, 1, 5, 8 } },
            { "end destroys the edit", Slot::End, true, { 100, 200, 42 } },
        };
        for (const Row& row : rows)
        {
            UnitTest::ManipulatorTestViewport viewport;
            ManipulatorManager manager(TestManagerId);
            std::vector<int> heard;
            // Captured by value below, so the array lives inside the function object, and reading
            // it depends on that object still existing.
            const std::array<int, 6> tags{ 42, 43, 44, 45, 46, 47 };
            auto edit = std::make_unique<SphereViewportEdit>();
            edit->InstallGetSphereRadius([] { return 1.0f; });
            const auto installOthers = [&edit, &heard]
            {
                edit->InstallBeginEditing([&heard] { heard.push_back(1); });
                edit->InstallSetSphereRadius([&heard](float) { heard.push_back(5); });
                edit->InstallEndEditing([&heard] { heard.push_back(8); });
            };
            const auto inside = [&edit, &heard, installOthers, tags, destroy = row.m_destroy]
            {
                destroy ? edit.reset() : installOthers();
                // Must stay after the line above: by then the edit has dropped the running
                // function, so tags can be read only if the call itself keeps that function alive.
                heard.push_back(tags[0]);
            };
            // Two different lambdas have no common type, so one branch is made a VQStd::function
            // and the other converts to it.
            edit->InstallBeginEditing(row.m_slot == Slot::Begin ? VQStd::function<void()>(inside) : [&heard] { heard.push_back(100); });
            edit->InstallSetSphereRadius(row.m_slot == Slot::SetRadius ? VQStd::function<void(float)>([inside](float) { inside(); })
                                                                       : [&heard](float) { heard.push_back(200); });
            // No row expects 300: where this function is installed first, it has been replaced
            // before the release comes.
            edit->InstallEndEditing(row.m_slot == Slot::End ? VQStd::function<void()>(inside) : [&heard] { heard.push_back(300); });
            edit->Setup(TestManagerId);
            // The manager holds the dragged handle as this does while it delivers an event.
            const VQStd::shared_ptr<LinearManipulator> handle = edit->RadiusManipulator();
            ViewportInteraction::MouseInteraction press;
            press.m_mousePick.m_rayOrigin = VQ::Vector3(1.0f, -10.0f, 0.0f);
            press.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
            // The second drag shows all three replacements at work from press to release. The test
            // of edit stops the loop once a release has destroyed it.
            for (int drag = 0; drag < 2 && edit; ++drag)
            {
                handle->OnLeftMouseDown(press, 10.0f);
                handle->OnMouseMove(press);
                handle->OnLeftMouseUp(press);
            }
            EXPECT_EQ(heard, row.m_heard) << row.m_what;
            EXPECT_EQ(handle->Registered(), edit != nullptr) << row.m_what << ": a destroyed edit takes its handle away";
        }
    }

    TEST(SphereViewportEditMissingFunctions, AreReportedOnceAndAnsweredWithTheDefault)
    {
        VqTest::RecordingTrace trace;
        SphereViewportEdit edit;
        EXPECT_FLOAT_EQ(edit.GetSphereRadius(), 0.5f);
        EXPECT_FLOAT_EQ(edit.GetSphereRadius(), 0.5f);
        edit.SetSphereRadius(3.0f);
        edit.SetSphereRadius(3.0f);
        // Setup was not called, so there is no manipulator yet to take the pair, and the call is
        // expected to warn.
        edit.AddEntityComponentIdPairImpl(VQ::EntityComponentIdPair(VQ::EntityId(1), 1));
        edit.AddEntityComponentIdPairImpl(VQ::EntityComponentIdPair(VQ::EntityId(1), 1));
        const auto errors = trace.Errors();
        // Whole texts are counted, so other messages do not matter, while a second copy of this
        // one after the second call would fail.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "SphereViewportEdit: No implementation provided for GetSphereRadius"), 1);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "SphereViewportEdit: No implementation provided for SetSphereRadius"), 1);
        const auto warnings = trace.Warnings();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                      "SphereViewportEdit: Attempting to AddEntityComponentIdPair before manipulators have been created"),
            1);
    }
} // namespace
