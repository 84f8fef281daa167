/*
 * Drives the camera inputs with hand-made input states and checks the camera that comes back. A
 * gesture goes in through HandleEvents, which marks an input as beginning or ending, and
 * StepCamera then turns cursor, scroll and time into a new camera. Some tests call an input
 * directly, which exercises its arithmetic but leaves it at Beginning or Ending. Others put it in
 * a Cameras, whose step also settles those marks into Active or Idle, so checks for Idle after a
 * step depend on that route. The later tests feed non-finite numbers and functions that replace
 * themselves while running.
 */
#include <VqFramework/Viewport/CameraInputs.h>

#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>
#include <string>

namespace
{
    using namespace VqFramework;
    using Key = InputDeviceKeyboard::Key;

    // Held modifiers travel in the input state beside the event, not as events of their own. With
    // the default of None the call passes an empty mask and false, so the state carries no held
    // modifier.
    InputState Discrete(const InputChannelId& channel, InputChannel::State state, ModifierKeyMask held = ModifierKeyMask::None)
    {
        InputState input;
        input.m_inputEvent = DiscreteInputEvent{ channel, state };
        input.m_modifiers.SetActive(held, held != ModifierKeyMask::None);
        return input;
    }

    // The event alone does not supply the amount to an input: callers also pass the scroll as the
    // last argument of HandleEvents and again to StepCamera.
    InputState Scroll(float delta)
    {
        InputState input;
        input.m_inputEvent = ScrollEvent{ delta };
        return input;
    }

    // Shared by the drag inputs here, so one press can reach an orbit and also the rotate input
    // nested inside it.
    const InputChannelId& LeftButton = InputDeviceMouse::Button::Left;

    TEST(RotateCameraInput, OnlyADragRotates)
    {
        auto rotate = std::make_shared<RotateCameraInput>(LeftButton);
        Cameras cameras;
        cameras.AddCamera(rotate);
        // Press, one pixel of travel and release all arrive before any step, so this is a click
        // and not a drag. The input has to be idle again afterwards.
        rotate->HandleEvents(Discrete(LeftButton, InputChannel::State::Began), {}, 0.0f);
        rotate->HandleEvents(InputState{}, { 1, 0 }, 0.0f);
        rotate->HandleEvents(Discrete(LeftButton, InputChannel::State::Ended), {}, 0.0f);
        // The step is offered 10 pixels of travel, which would turn an active rotate input by
        // 0.05. A yaw of exactly 0 shows that the idle input was passed over.
        const Camera unchanged = cameras.StepCamera(Camera{}, { 10, 0 }, 0.0f, 0.016f);
        EXPECT_FLOAT_EQ(unchanged.m_yaw, 0.0f);
        EXPECT_TRUE(rotate->Idle());

        struct Case
        {
            ScreenVector m_delta;
            float m_startPitch;
            float m_expectedYaw;
            float m_expectedPitch;
        };
        // The rate is 0.005 radians per pixel, negated. Ten pixels right give -0.05, which wraps
        // to 2 pi - 0.05 because the yaw is kept from 0 up to a full turn. In the last row the
        // pitch would go from 1.58 to 1.63 and is clamped to 1.5706964, which is 0.0001 short of
        // straight up.
        const Case cases[] = {
            { { 10, 0 }, 0.0f, 6.2831855f - 0.05f, 0.0f },
            { { 0, 10 }, 0.0f, 0.0f, -0.05f },
            { { 0, -10 }, 1.58f, 0.0f, 1.5706964f },
        };
        for (const Case& c : cases)
        {
            // No event is sent first: a direct StepCamera applies the delta whatever the
            // activation state, so the table needs no gesture. A new input for each row keeps rows
            // independent.
            RotateCameraInput input(LeftButton);
            Camera target;
            target.m_pitch = c.m_startPitch;
            const Camera next = input.StepCamera(target, c.m_delta, 0.0f, 0.016f);
            EXPECT_NEAR(next.m_yaw, c.m_expectedYaw, 1e-5f);
            EXPECT_NEAR(next.m_pitch, c.m_expectedPitch, 1e-5f);
        }

        rotate->HandleEvents(InputState{}, { 2, 0 }, 0.0f); // travel lets the quick second press through the double-click guard
        rotate->HandleEvents(Discrete(LeftButton, InputChannel::State::Began), {}, 0.0f);
        // Three pixels of travel after the press are enough to start the drag. Beginning is set by
        // HandleEvents itself, before any step has run.
        rotate->HandleEvents(InputState{}, { 3, 0 }, 0.0f);
        EXPECT_TRUE(rotate->Beginning());
    }

    // The pan input asks its first function for two axes and hands its second function one
    // movement per axis, horizontal first. The recorded moves show the order and the returned
    // camera shows that both were applied.
    TEST(PanCameraInput, TheSceneFollowsTheCursor)
    {
        std::vector<VQ::Vector3> moves;
        PanCameraInput pan(
            LeftButton, [](const Camera&) { return PanAxes{ VQ::Vector3(1, 0, 0), VQ::Vector3(0, 0, 1) }; },
            [&](Camera& camera, const VQ::Vector3& delta)
            {
                // Recording and applying are both needed: the list proves there were two separate
                // calls, while the pivot proves that the second call worked on the camera the
                // first had already moved.
                moves.push_back(delta);
                camera.m_pivot += delta;
            });
        const Camera next = pan.StepCamera(Camera{}, { 10, 20 }, 0.0f, 0.016f);
        // This must be an ASSERT, since the next lines index two elements and would read past the
        // end of a shorter list.
        ASSERT_EQ(moves.size(), 2u);
        // At 0.01 units per pixel, 10 pixels right give 0.1, negated: the camera goes left so that
        // the scene appears to go right with the cursor. The 20 pixels down give +0.2 along the
        // second axis.
        EXPECT_TRUE(moves[0].IsClose(VQ::Vector3(-0.1f, 0, 0)));
        EXPECT_TRUE(moves[1].IsClose(VQ::Vector3(0, 0, 0.2f)));
        EXPECT_TRUE(next.m_pivot.IsClose(VQ::Vector3(-0.1f, 0, 0.2f)));
    }

    TEST(TranslateCameraInput, HeldKeysMoveTheCameraEachStep)
    {
        // The position in this list decides what a key does. Here Q sits in the slot for down, E
        // in the one for up, and the last entry is the boost key.
        const TranslateCameraInputChannelIds keys{ Key::AlphanumericW, Key::AlphanumericS, Key::AlphanumericA, Key::AlphanumericD,
            Key::AlphanumericQ, Key::AlphanumericE, Key::ModifierShiftL };
        std::vector<VQ::Vector3> moves;
        // Identity axes make each recorded delta readable by component: X is right, Y is forward
        // and Z is up. The move function just records, so the camera itself stays put in this
        // test.
        auto translate = std::make_shared<TranslateCameraInput>(
            keys, [](const Camera&) { return VQ::Matrix3x3::CreateIdentity(); },
            [&](Camera&, const VQ::Vector3& delta) { moves.push_back(delta); });
        Cameras cameras;
        cameras.AddCamera(translate);

        // A release of a key that was not held is reported as not handled, whereas the press that
        // follows is.
        EXPECT_FALSE(translate->HandleEvents(Discrete(Key::AlphanumericW, InputChannel::State::Ended), {}, 0.0f));
        EXPECT_TRUE(translate->HandleEvents(Discrete(Key::AlphanumericW, InputChannel::State::Began), {}, 0.0f));
        translate->HandleEvents(Discrete(Key::AlphanumericD, InputChannel::State::Began), {}, 0.0f);
        // The speed is 10 units per second, so half a second gives 5. Two held keys produce two
        // moves of full length, one per axis, and not one shortened diagonal.
        cameras.StepCamera(Camera{}, {}, 0.0f, 0.5f);
        ASSERT_EQ(moves.size(), 2u);
        EXPECT_TRUE(moves[0].IsClose(VQ::Vector3(0, 5, 0)));
        EXPECT_TRUE(moves[1].IsClose(VQ::Vector3(5, 0, 0)));

        moves.clear();
        // The boost comes from the Shift modifier carried by this event; no press of the Shift key
        // itself is sent. W and D are still held, so the upward move is the third: 10 * 0.5 * 3 =
        // 15.
        translate->HandleEvents(Discrete(Key::AlphanumericE, InputChannel::State::Began, ModifierKeyMask::ShiftL), {}, 0.0f);
        cameras.StepCamera(Camera{}, {}, 0.0f, 0.5f);
        ASSERT_EQ(moves.size(), 3u);
        EXPECT_TRUE(moves[2].IsClose(VQ::Vector3(0, 0, 15))); // up, boosted

        // All three keys have to be released before the input is expected to end, because it stays
        // on while a translation key is held.
        for (const InputChannelId& key : { Key::AlphanumericW, Key::AlphanumericD, Key::AlphanumericE })
        {
            translate->HandleEvents(Discrete(key, InputChannel::State::Ended), {}, 0.0f);
        }
        EXPECT_TRUE(translate->Ending());
        moves.clear();
        // An ending input still gets a step in the frame in which it ends. With no key held that
        // step must produce no move, and the second step shows that nothing follows once the input
        // is idle.
        cameras.StepCamera(Camera{}, {}, 0.0f, 0.5f);
        cameras.StepCamera(Camera{}, {}, 0.0f, 0.5f);
        EXPECT_TRUE(moves.empty());
        EXPECT_TRUE(translate->Idle());
        // The lookup goes by the configured ids and not by a fixed layout. A key that is in none
        // of the slots maps to Nil.
        EXPECT_EQ(TranslateCameraInput::TranslationFromKey(Key::AlphanumericQ, keys), TranslateCameraInput::Down);
        EXPECT_EQ(TranslateCameraInput::TranslationFromKey(Key::AlphanumericZ, keys), TranslateCameraInput::Nil);
    }

    // An orbit input holds a Cameras of its own and passes events and steps on to the inputs in it
    // while its modifier is held. The test follows one orbit through press, drag and release.
    TEST(OrbitCameraInput, OrbitsAboutThePivotWhileTheModifierIsHeld)
    {
        auto orbit = std::make_shared<OrbitCameraInput>(Key::ModifierAltL);
        auto rotate = std::make_shared<RotateCameraInput>(LeftButton);
        // The rotate input is added to the inner set and not to the outer cameras, so events reach
        // it solely through the orbit.
        orbit->m_orbitCameras.AddCamera(rotate);
        Cameras cameras;
        cameras.AddCamera(orbit);
        EXPECT_TRUE(orbit->Exclusive());

        Camera target;
        // The pivot holds the whole position and the offset is zero, as for a camera that looks
        // around from where it stands.
        target.m_pivot = VQ::Vector3(0, -10, 0);
        EXPECT_TRUE(orbit->HandleEvents(Discrete(Key::ModifierAltL, InputChannel::State::Began, ModifierKeyMask::AltL), {}, 0.0f));
        // With no pivot function set, the orbit takes the origin as its pivot. The position must
        // not jump, so what the pivot loses goes to the offset: the pivot goes from (0, -10, 0) to
        // zero and the offset becomes (0, -10, 0).
        target = cameras.StepCamera(target, {}, 0.0f, 0.016f);
        EXPECT_TRUE(target.m_pivot.IsClose(VQ::Vector3::CreateZero()));
        EXPECT_TRUE(target.Translation().IsClose(VQ::Vector3(0, -10, 0)));

        // Dragging with the left button rotates about the origin.
        orbit->HandleEvents(Discrete(LeftButton, InputChannel::State::Began, ModifierKeyMask::AltL), {}, 0.0f);
        // This state is built by hand because it carries a cursor event. Alt is marked as held
        // here too, as it would be in the middle of an orbit.
        InputState motion;
        motion.m_inputEvent = CursorEvent{ { 5, 0 }, false };
        motion.m_modifiers.SetActive(ModifierKeyMask::AltL, true);
        // The 5 pixels of travel turn the press on the left button into a drag for the nested
        // rotate input.
        orbit->HandleEvents(motion, { 5, 0 }, 0.0f);
        // At 0.005 radians per pixel, 100 pixels are half a radian in a step. Turning about the
        // pivot changes the position but has to keep the distance of 10.
        target = cameras.StepCamera(target, { 100, 0 }, 0.0f, 0.016f);
        target = cameras.StepCamera(target, { 100, 0 }, 0.0f, 0.016f);
        EXPECT_NEAR(target.Translation().GetLength(), 10.0f, 1e-3f);
        EXPECT_FALSE(target.Translation().IsClose(VQ::Vector3(0, -10, 0)));

        const VQ::Vector3 position = target.Translation();
        // Alt is released while the left button is still down. The orbit folds the offset back
        // into the pivot without moving the camera, and the nested rotate input must go idle
        // although it saw no release of its button.
        EXPECT_TRUE(orbit->HandleEvents(Discrete(Key::ModifierAltL, InputChannel::State::Ended), {}, 0.0f));
        target = cameras.StepCamera(target, {}, 0.0f, 0.016f);
        EXPECT_TRUE(target.m_pivot.IsClose(position));
        EXPECT_TRUE(target.m_offset.IsClose(VQ::Vector3::CreateZero()));
        EXPECT_TRUE(orbit->Idle());
        EXPECT_TRUE(rotate->Idle());
    }

    // The offset points from the pivot back to the camera along -Y at zero yaw, so dollying in
    // brings its Y up toward 0 without reaching it.
    TEST(DollyCameraInputs, TheCameraNeverPassesThroughThePivot)
    {
        struct Case
        {
            VQ::Vector3 m_offset;
            float m_scroll;
            VQ::Vector3 m_expected;
        };
        // The scroll rate is 0.03 units, so a scroll of 100 takes the offset from -10 to -7. A
        // scroll of 100000 would pass the pivot by far and is stopped 0.001 before it. The last
        // two rows start on the pivot, where the offset has no direction: the camera backs off
        // along its view, or stays 0.001 behind the pivot when scrolling in.
        const Case cases[] = {
            { VQ::Vector3(0, -10, 0), 100000.0f, VQ::Vector3(0, -0.001f, 0) },
            { VQ::Vector3(0, -10, 0), 100.0f, VQ::Vector3(0, -7, 0) },
            { VQ::Vector3(0, 0, 0), -100.0f, VQ::Vector3(0, -3, 0) },
            { VQ::Vector3(0, 0, 0), 100.0f, VQ::Vector3(0, -0.001f, 0) },
        };
        for (const Case& c : cases)
        {
            OrbitScrollDollyCameraInput dolly;
            EXPECT_TRUE(dolly.HandleEvents(Scroll(c.m_scroll), {}, c.m_scroll));
            Camera target;
            target.m_offset = c.m_offset;
            const Camera next = dolly.StepCamera(target, {}, c.m_scroll, 0.016f);
            EXPECT_TRUE(next.m_offset.IsClose(c.m_expected, 1e-4f)) << c.m_scroll;
            // A wheel event has no release to wait for, so the dolly ends itself in its step. It
            // stays at Ending here because no Cameras is there to settle it.
            EXPECT_TRUE(dolly.Ending());
        }

        OrbitMotionDollyCameraInput motion(LeftButton);
        Camera target;
        target.m_offset = VQ::Vector3(0, -10, 0);
        // Dragging 100 pixels down at 0.01 units per pixel brings the camera 1 unit nearer, from
        // -10 to -9.
        EXPECT_TRUE(motion.StepCamera(target, { 0, 100 }, 0.0f, 0.016f).m_offset.IsClose(VQ::Vector3(0, -9, 0)));

        LookScrollTranslationCameraInput look;
        // This input moves the pivot along the view direction and not the offset: 50 * 0.02 = 1
        // unit along +Y.
        EXPECT_TRUE(look.StepCamera(Camera{}, {}, 50.0f, 0.016f).m_pivot.IsClose(VQ::Vector3(0, 1, 0)));
    }

    TEST(FocusCameraInput, SetsTheTargetThenEndsWhenItHasArrived)
    {
        // The offset function receives the distance from the camera to the focus point, here 10.
        // Returning half of it makes the expected offset of 5 differ from that distance, so the
        // check shows that the function's result was used.
        auto focus = std::make_shared<FocusCameraInput>(Key::AlphanumericF, [](float distance) { return VQ::Vector3(0, -distance / 2, 0); });
        focus->SetPivotFn([] { return std::optional<VQ::Vector3>(VQ::Vector3(10, 0, 0)); });
        Cameras cameras;
        cameras.AddCamera(focus);
        focus->HandleEvents(Discrete(Key::AlphanumericF, InputChannel::State::Began), {}, 0.0f);
        Camera target = cameras.StepCamera(Camera{}, {}, 0.0f, 0.016f);
        EXPECT_NEAR(target.m_yaw, -1.5707964f, 1e-4f); // looking along +X
        EXPECT_TRUE(target.m_offset.IsClose(VQ::Vector3(0, -5, 0)));
        // The first step sets the goal but does not count as arrival. The input stays on until it
        // is handed a camera that has reached the goal.
        EXPECT_FALSE(focus->Idle());
        // Feeding the result back in is what lets the focus end: it now finds the camera at the
        // goal, and the same step settles it to idle.
        target = cameras.StepCamera(target, {}, 0.0f, 0.016f);
        EXPECT_TRUE(focus->Idle());

        // No pivot function is set, so there is nothing to focus on. The step has to return the
        // camera as it came and end at once, or the input would stay on with no goal to reach.
        FocusCameraInput nowhere(Key::AlphanumericF, [](float) { return VQ::Vector3::CreateZero(); });
        nowhere.HandleEvents(Discrete(Key::AlphanumericF, InputChannel::State::Began), {}, 0.0f);
        Camera start;
        start.m_yaw = 0.3f;
        EXPECT_FLOAT_EQ(nowhere.StepCamera(start, {}, 0.0f, 0.016f).m_yaw, 0.3f);
        EXPECT_TRUE(nowhere.Ending());
    }

    TEST(FocusCameraInput, FocusingOnThePointTheCameraIsAtKeepsItsOrientation)
    {
        // The camera stands at (0, -5, 0): its pivot at the origin, its offset 5 back.
        Camera start;
        start.m_offset = VQ::Vector3(0, -5, 0);
        start.m_yaw = 0.7f;
        start.m_pitch = -0.3f;
        FocusCameraInput focus(Key::AlphanumericF, [](float distance) { return VQ::Vector3(0, -distance, 0); });
        // Taken from the finished camera, because Translation turns the offset by the yaw and
        // pitch. The focus point then equals the camera's position and the distance between them
        // is zero.
        const VQ::Vector3 at = start.Translation();
        focus.SetPivotFn([at] { return std::optional<VQ::Vector3>(at); });
        focus.HandleEvents(Discrete(Key::AlphanumericF, InputChannel::State::Began), {}, 0.0f);
        // In place before the step, so that an error reported while a look direction is worked out
        // from a zero distance is caught.
        VqTest::RecordingTrace trace;
        const Camera next = focus.StepCamera(start, {}, 0.0f, 0.016f);
        EXPECT_FLOAT_EQ(next.m_yaw, 0.7f) << "there is no direction to turn to";
        EXPECT_FLOAT_EQ(next.m_pitch, -0.3f);
        EXPECT_TRUE(focus.Ending());
        // The message calls front() on the list, which is valid because gtest evaluates the
        // streamed part just when the check fails, that is when the list has an entry.
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }

    // A point that is no number, or so far that its distance overflows, gave a look direction of non-numbers: the
    // arrival test compared them and never held, so the focus stayed on and handed the viewport that camera each step.
    TEST(FocusCameraInput, APointBeyondTheNumbersEndsAtOnceAndLeavesTheCamera)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The last three points have finite components, yet their length overflows: 1e20 squared
        // is 1e40, beyond the float maximum of about 3.4e38. Checking the components alone would
        // let them through.
        const VQ::Vector3 points[] = { VQ::Vector3(nan, 0, 0), VQ::Vector3(0, 0, nan), VQ::Vector3(inf, 0, 0), VQ::Vector3(0, -inf, 0),
            VQ::Vector3(1e20f, 1e20f, 0), VQ::Vector3(std::numeric_limits<float>::max(), 0, 0),
            VQ::Vector3(-std::numeric_limits<float>::max(), 0, 0) };
        for (const VQ::Vector3& point : points)
        {
            SCOPED_TRACE(::testing::Message() << point.GetX() << ", " << point.GetY() << ", " << point.GetZ());
            auto focus = std::make_shared<FocusCameraInput>(Key::AlphanumericF, [](float distance) { return VQ::Vector3(0, -distance, 0); });
            focus->SetPivotFn([point] { return std::optional<VQ::Vector3>(point); });
            Cameras cameras;
            cameras.AddCamera(focus);
            Camera start;
            start.m_offset = VQ::Vector3(0, -5, 0);
            start.m_yaw = 0.7f;
            start.m_pitch = -0.3f;
            focus->HandleEvents(Discrete(Key::AlphanumericF, InputChannel::State::Began), {}, 0.0f);
            Camera target = start;
            // The bound of three steps makes a focus that does not end fail the Idle check below
            // instead of looping forever.
            for (int step = 0; step < 3 && !focus->Idle(); ++step)
            {
                target = cameras.StepCamera(target, {}, 0.0f, 0.016f);
            }
            EXPECT_TRUE(focus->Idle());
            EXPECT_FLOAT_EQ(target.m_yaw, 0.7f);
            EXPECT_FLOAT_EQ(target.m_pitch, -0.3f);
            // Exact equality and not IsClose: the camera has to come back untouched, not rebuilt
            // from rounded values.
            EXPECT_TRUE(target.m_offset == start.m_offset);
            EXPECT_TRUE(target.m_pivot == start.m_pivot);
        }
    }

    // A speed that is no number or infinite (the owner binds the tuning to its settings) gave a camera of no numbers
    // or at infinity. Each step starts from the last one, so the camera stayed there after the speed was mended. An
    // infinite dolly still stops short of the pivot, as a huge one does.
    TEST(Cameras, AStepBeyondTheNumbersLeavesTheCameraWhereItWas)
    {
        // Adds the delta without looking at it, so a bad delta would go straight into the pivot.
        // Keeping the camera finite is therefore left to the inputs and the cameras.
        const auto moveBy = [](Camera& camera, const VQ::Vector3& delta) { camera.m_pivot += delta; };
        // A case holds a maker, since an input is built anew for each speed, and the events with
        // cursor deltas that make that kind of input begin.
        struct Case
        {
            const char* m_name;
            std::function<std::shared_ptr<CameraInput>(float speed)> m_make;
            std::vector<std::pair<InputState, ScreenVector>> m_begin;
        };
        const std::vector<std::pair<InputState, ScreenVector>> drag = { { Discrete(LeftButton, InputChannel::State::Began), {} },
            { InputState{}, { 3, 0 } } };
        //! Makes the input, its speed tuning returning the speed given to the maker.
        const auto tuned = [](auto speedMember, auto make)
        {
            // The member pointer picks the tuning function to replace, and the result is widened
            // to CameraInput so that six different classes fit in one table. Inside, the input
            // keeps its own type, which the member pointer needs.
            return [speedMember, make](float speed) -> std::shared_ptr<CameraInput>
            {
                auto input = make();
                (*input).*speedMember = [speed] { return speed; };
                return input;
            };
        };
        const TranslateCameraInputChannelIds keys{ Key::AlphanumericW, Key::AlphanumericS, Key::AlphanumericA, Key::AlphanumericD,
            Key::AlphanumericQ, Key::AlphanumericE, Key::ModifierShiftL };
        const Case cases[] = {
            { "rotate", tuned(&RotateCameraInput::m_rotateSpeedFn, [] { return std::make_shared<RotateCameraInput>(LeftButton); }), drag },
            { "pan",
                tuned(&PanCameraInput::m_panSpeedFn,
                    [moveBy]
                    {
                        return std::make_shared<PanCameraInput>(
                            LeftButton, [](const Camera&) { return PanAxes{ VQ::Vector3(1, 0, 0), VQ::Vector3(0, 0, 1) }; }, moveBy);
                    }),
                drag },
            { "translate",
                tuned(&TranslateCameraInput::m_translateSpeedFn,
                    [moveBy, keys]
                    {
                        return std::make_shared<TranslateCameraInput>(
                            keys, [](const Camera&) { return VQ::Matrix3x3::CreateIdentity(); }, moveBy);
                    }),
                { { Discrete(Key::AlphanumericW, InputChannel::State::Began), {} } } },
            { "scroll dolly",
                tuned(&OrbitScrollDollyCameraInput::m_scrollSpeedFn, [] { return std::make_shared<OrbitScrollDollyCameraInput>(); }),
                { { Scroll(1.0f), {} } } },
            { "motion dolly",
                tuned(&OrbitMotionDollyCameraInput::m_motionSpeedFn, [] { return std::make_shared<OrbitMotionDollyCameraInput>(LeftButton); }),
                drag },
            { "look scroll",
                tuned(&LookScrollTranslationCameraInput::m_scrollSpeedFn,
                    [] { return std::make_shared<LookScrollTranslationCameraInput>(); }),
                { { Scroll(1.0f), {} } } },
        };
        for (const Case& c : cases)
        {
            for (float speed : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity() })
            {
                SCOPED_TRACE(::testing::Message() << c.m_name << " at " << speed);
                Cameras cameras;
                cameras.AddCamera(c.m_make(speed));
                // The events go through the cameras with a scroll of 1 in every case. The drags
                // ignore it and the wheel inputs need it.
                for (const auto& [event, delta] : c.m_begin)
                {
                    cameras.HandleEvents(event, delta, 1.0f);
                }
                Camera start;
                // The starting values are distinct and mostly nonzero, so a change to the pivot,
                // offset, yaw or pitch shows up.
                start.m_pivot = VQ::Vector3(1, 2, 3);
                start.m_offset = VQ::Vector3(0, -5, 0);
                start.m_yaw = 0.5f;
                start.m_pitch = 0.25f;
                Camera camera = start;
                // Each result is the input of the next step, so a non-finite value from the first
                // one would carry on into the second.
                for (int step = 0; step < 2; ++step)
                {
                    camera = cameras.StepCamera(camera, { 10, 10 }, 1.0f, 0.016f);
                }
                EXPECT_TRUE(camera.m_pivot.IsFinite() && camera.m_offset.IsFinite() && std::isfinite(camera.m_yaw) &&
                    std::isfinite(camera.m_pitch));
                // An exact match is demanded for a speed of NaN alone. With an infinite speed the
                // camera may still move to a finite place, as the dolly does when it stops short
                // of the pivot.
                if (std::isnan(speed))
                {
                    EXPECT_TRUE(camera.m_pivot == start.m_pivot);
                    EXPECT_TRUE(camera.m_offset == start.m_offset);
                    EXPECT_EQ(camera.m_yaw, start.m_yaw);
                    EXPECT_EQ(camera.m_pitch, start.m_pitch);
                }
            }
        }
    }

    TEST(CustomCameraInput, CallsItsSuppliedFunctions)
    {
        auto custom = std::make_shared<CustomCameraInput>();
        custom->m_handleEventsFn = [](CustomCameraInput& input, const InputState&, const ScreenVector&, float scroll)
        {
            // Begins on whatever event arrives, while the return value depends on the scroll. That
            // shows the two are independent: activation is the function's own call, and the result
            // is what the cameras report as handled.
            input.BeginActivation();
            return scroll > 0.0f;
        };
        custom->m_stepCameraFn = [](CustomCameraInput& input, const Camera& target, const ScreenVector&, float, float)
        {
            // Ending inside the first step is allowed: begin, step and end all fit into a single
            // call, after which the input is idle.
            input.EndActivation();
            Camera next = target;
            next.m_pitch = 0.5f;
            return next;
        };
        Cameras cameras;
        cameras.AddCamera(custom);
        EXPECT_TRUE(cameras.HandleEvents(InputState{}, {}, 1.0f));
        EXPECT_FLOAT_EQ(cameras.StepCamera(Camera{}, {}, 0.0f, 0.016f).m_pitch, 0.5f);
        EXPECT_TRUE(custom->Idle());
    }

    TEST(PivotFunctions, APivotFunctionMayReplaceItselfWhileItRuns)
    {
        // A one-shot pivot (the selection, taken once) hands over to another and then reads its own captures.
        const VqTest::ScopedFreedMemoryPoison poison;
        // The two pivots lie on different axes so that the result tells them apart: the orbit
        // takes the pivot over directly, and the focus turns to a yaw of -pi/2 for a point on +X.
        const VQ::Vector3 first(10, 0, 0);
        const VQ::Vector3 second(0, 0, 10);
        struct Case
        {
            const char* m_name;
            std::function<std::shared_ptr<CameraInput>(std::string& seen)> m_make;
            InputState m_begin;
            //! Whether the step went by the first pivot.
            std::function<bool(const Camera&)> m_byFirst;
        };
        const Case cases[] = {
            { "orbit",
                [&](std::string& seen)
                {
                    auto orbit = std::make_shared<OrbitCameraInput>(Key::ModifierAltL);
                    OrbitCameraInput* const raw = orbit.get();
                    // The 64 characters exceed the inline buffer of common std::string
                    // implementations, so the label owns heap memory that goes away with the
                    // closure.
                    orbit->m_pivotFn = [&, raw, label = std::string(64, 'o')](const VQ::Vector3&, const VQ::Vector3&)
                    {
                        // This assignment replaces the function that is running. The caller has to
                        // keep the running one alive, or the label and the captured references
                        // read next would belong to a destroyed closure.
                        raw->m_pivotFn = [&](const VQ::Vector3&, const VQ::Vector3&) { return second; };
                        seen = label;
                        return first;
                    };
                    return orbit;
                },
                Discrete(Key::ModifierAltL, InputChannel::State::Began, ModifierKeyMask::AltL),
                [&](const Camera& moved) { return moved.m_pivot.IsClose(first); } },
            { "focus",
                [&](std::string& seen)
                {
                    auto focus = std::make_shared<FocusCameraInput>(Key::AlphanumericF, [](float distance) { return VQ::Vector3(0, -distance, 0); });
                    FocusCameraInput* const raw = focus.get();
                    focus->SetPivotFn(
                        [&, raw, label = std::string(64, 'f')]
                        {
                            raw->SetPivotFn([&] { return std::optional<VQ::Vector3>(second); });
                            seen = label;
                            return std::optional<VQ::Vector3>(first);
                        });
                    return focus;
                },
                Discrete(Key::AlphanumericF, InputChannel::State::Began),
                [](const Camera& moved) { return std::fabs(moved.m_yaw + 1.5707964f) < 1e-4f; } }, // looking along +X
        };
        for (const Case& c : cases)
        {
            // Declared before the input, so it outlives the closure in that input that writes to
            // it.
            std::string seen;
            const std::shared_ptr<CameraInput> input = c.m_make(seen);
            Cameras cameras;
            cameras.AddCamera(input);
            input->HandleEvents(c.m_begin, {}, 0.0f);
            const Camera moved = cameras.StepCamera(Camera{}, {}, 0.0f, 0.016f);
            EXPECT_EQ(seen.size(), 64u) << c.m_name;
            EXPECT_TRUE(c.m_byFirst(moved)) << c.m_name;
        }
    }

    TEST(CustomCameraInput, AFunctionMayReplaceItselfWhileItRuns)
    {
        // Names the one function that replaces itself in a run; the other three just do their
        // ordinary part.
        enum class Slot
        {
            HandleEvents,
            StepCamera,
            Began,
            Ended,
        };
        for (const Slot slot : { Slot::HandleEvents, Slot::StepCamera, Slot::Began, Slot::Ended })
        {
            SCOPED_TRACE(static_cast<int>(slot));
            auto custom = std::make_shared<CustomCameraInput>();
            // The activation callbacks get no argument, so they need this pointer to reach the
            // input. Capturing the shared pointer would make the input own itself and keep it from
            // being freed.
            CustomCameraInput* const raw = custom.get();
            // Each closure owns memory and reads it after replacing itself: read from a freed closure, it changes.
            const std::string text(64, 'c');
            std::vector<std::string> seen;
            custom->m_handleEventsFn = [slot, text, &seen](CustomCameraInput& input, const InputState&, const ScreenVector&, float)
            {
                input.BeginActivation();
                if (slot == Slot::HandleEvents)
                {
                    input.m_handleEventsFn = nullptr;
                    seen.push_back(text);
                }
                return true;
            };
            custom->m_stepCameraFn = [slot, text, &seen](CustomCameraInput& input, const Camera& target, const ScreenVector&, float, float)
            {
                // The input is not yet Active in the step in which it begins, so this waits for
                // the second step. That puts the began and ended callbacks in separate steps.
                if (input.Active())
                {
                    input.EndActivation();
                }
                if (slot == Slot::StepCamera)
                {
                    input.m_stepCameraFn = nullptr;
                    seen.push_back(text);
                }
                return target;
            };
            custom->SetActivationBeganFn([slot, text, &seen, raw] {
                if (slot == Slot::Began)
                {
                    raw->SetActivationBeganFn(nullptr);
                    seen.push_back(text);
                }
            });
            custom->SetActivationEndedFn([slot, text, &seen, raw] {
                if (slot == Slot::Ended)
                {
                    raw->SetActivationEndedFn(nullptr);
                    seen.push_back(text);
                }
            });
            Cameras cameras;
            cameras.AddCamera(custom);
            EXPECT_TRUE(cameras.HandleEvents(InputState{}, {}, 0.0f));
            cameras.StepCamera(Camera{}, {}, 0.0f, 0.016f); // began
            cameras.StepCamera(Camera{}, {}, 0.0f, 0.016f); // ended
            // One entry exactly: the closure under test ran once, removed itself and still read
            // its text intact.
            EXPECT_EQ(seen, std::vector<std::string>{ text });
            // When the step function has removed itself in the first step, nothing is left to end
            // the activation, so that run is exempt from going idle.
            EXPECT_TRUE(custom->Idle() || slot == Slot::StepCamera);
        }
    }

    TEST(CustomCameraInput, WithoutItsFunctionsItStaysIdleAndLeavesTheCamera)
    {
        // Made and added before its owner supplies the functions, or with only one of them.
        for (int supplied = 0; supplied < 2; ++supplied)
        {
            auto custom = std::make_shared<CustomCameraInput>();
            if (supplied == 1)
            {
                // Beginning the activation matters here: it makes the step pass meet an input that
                // is on but has no step function.
                custom->m_handleEventsFn = [](CustomCameraInput& input, const InputState&, const ScreenVector&, float)
                {
                    input.BeginActivation();
                    return true;
                };
            }
            Cameras cameras;
            cameras.AddCamera(custom);
            Camera start;
            start.m_yaw = 0.3f;
            start.m_pitch = 0.2f;
            Camera next;
            // Calling an empty std::function throws std::bad_function_call, which this would
            // report. With no functions the event counts as not handled, and with the event
            // function alone it counts as handled.
            EXPECT_NO_THROW({
                EXPECT_EQ(cameras.HandleEvents(Scroll(1.0f), {}, 1.0f), supplied == 1);
                next = cameras.StepCamera(start, { 4, 4 }, 1.0f, 0.016f);
            }) << supplied;
            EXPECT_FLOAT_EQ(next.m_yaw, 0.3f) << supplied;
            EXPECT_FLOAT_EQ(next.m_pitch, 0.2f) << supplied;
        }
    }
} // namespace
