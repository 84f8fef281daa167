/*
 * Google Test cases that feed scripted presses, motion and releases to a click detector and
 * compare the outcome of each step, then push raw values through input channels and check which
 * event BuildInputEvent makes of them. The click tests run mostly on a hand-set clock, so the time
 * between two presses is exact and no test has to wait. Several of them call back into the
 * detector, replace its functions or destroy it while one of those functions is still running. The
 * event tests share test devices, a window size and a modifier state with left shift held, and
 * they tell event kinds apart by the index of the variant.
 */
#include <VqFramework/Viewport/CameraInput.h>
#include <VqFramework/Viewport/ClickDetector.h>

#include "../Input/InputTestDevice.h"

#include <VqFramework/Input/Channels/InputChannelDelta.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
    using VqFramework::ClickDetector;
    using Event = ClickDetector::ClickEvent;
    using Outcome = ClickDetector::ClickOutcome;
    using VqFramework::ScreenVector;

    struct ClickDetection : ::testing::Test
    {
        // The clock reads m_now at the moment it is called, so a test moves time by assigning
        // m_now between two events. m_now is declared before m_detector and therefore outlives it.
        ClickDetection()
        {
            m_detector.OverrideTimeNowFn([this] { return m_now; });
        }
        // Motion without a button change is sent as Event::Nil with a delta; a plain press or
        // release leaves the delta at zero.
        Outcome Detect(Event event, ScreenVector delta = {}) { return m_detector.DetectClick(event, delta); }

        std::chrono::milliseconds m_now{ 0 };
        ClickDetector m_detector;
    };

    TEST_F(ClickDetection, TravelWithinTheDeadZoneIsAClick)
    {
        // The press itself answers Nil, because whether it becomes a click or a drag is known only
        // once the pointer travels or the button comes up.
        EXPECT_EQ(Detect(Event::Down), Outcome::Nil);
        EXPECT_EQ(Detect(Event::Nil, { 1, 0 }), Outcome::Nil);
        EXPECT_EQ(Detect(Event::Nil, { 0, 1 }), Outcome::Nil); // 2.0 in all: not beyond the dead zone
        EXPECT_EQ(Detect(Event::Up), Outcome::Click);
    }

    // A press always reads a clock: an empty one given in its place would leave the next press nothing to call.
    TEST_F(ClickDetection, AnEmptyClockLeavesTheDetectorOnTheMonotonicClock)
    {
        // The empty function takes the place of the fixture's clock, so m_now has no say in the
        // presses that follow.
        m_detector.OverrideTimeNowFn({});
        EXPECT_EQ(Detect(Event::Down), Outcome::Nil);
        EXPECT_EQ(Detect(Event::Up), Outcome::Click);
        EXPECT_EQ(Detect(Event::Down), Outcome::Nil) << "a quick second press is ignored by the real clock";
        EXPECT_EQ(Detect(Event::Up), Outcome::Nil);
    }

    TEST_F(ClickDetection, TravelBeyondTheDeadZoneIsADragReportedOnce)
    {
        int presses = 0;
        m_detector.SetPressCallback([&] { ++presses; });
        EXPECT_EQ(Detect(Event::Down), Outcome::Nil);
        // One motion of 3 exceeds the dead zone, where the two motions of 1 in the test above did
        // not. The outcome Move marks the crossing; the next motion of the same drag answers Nil,
        // and the button coming up is a Release instead of a Click.
        EXPECT_EQ(Detect(Event::Nil, { 3, 0 }), Outcome::Move);
        EXPECT_EQ(Detect(Event::Nil, { 3, 0 }), Outcome::Nil);
        EXPECT_EQ(Detect(Event::Up), Outcome::Release);
        EXPECT_EQ(presses, 1);

        // The crossing motion arriving with the release gives the release directly.
        m_now = std::chrono::milliseconds(1000);
        Detect(Event::Down);
        EXPECT_EQ(Detect(Event::Up, { 5, 5 }), Outcome::Release);
        // The release before this one ended the press, so a second Up has nothing to finish.
        EXPECT_EQ(Detect(Event::Up), Outcome::Nil);
    }

    TEST_F(ClickDetection, ThePressCallbackMayUseAndDestroyTheDetector)
    {
        // From inside: the same press again (a double press the guard ignores), a question, then the end of the detector.
        auto detector = std::make_unique<ClickDetector>();
        detector->OverrideTimeNowFn([this] { return m_now; });
        int presses = 0;
        // Starts as a value the nested press must not return, so finding Nil afterwards proves
        // that the callback ran and stored its result.
        Outcome nested = Outcome::Move;
        detector->SetPressCallback(
            [&]
            {
                // Bounds the recursion: if the nested press were not ignored it would run this
                // callback again, and the test would overflow the stack instead of failing.
                if (++presses > 3)
                {
                    return;
                }
                // m_now is still 0, so this press comes 0 ms after the one that is running the
                // callback. It is ignored, which is why the count of presses stays at 1.
                nested = detector->DetectClick(Event::Down, {});
                EXPECT_EQ(detector->DetectClick(Event::Up, {}), Outcome::Click) << "the press that runs the callback is already counted";
            });
        EXPECT_EQ(detector->DetectClick(Event::Down, {}), Outcome::Nil);
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(nested, Outcome::Nil);

        // A full second after the first press, the quick-press guard no longer applies and the new
        // callback really runs.
        m_now = std::chrono::milliseconds(1000);
        // The reset destroys the detector and, with it, the stored function that is executing.
        // DetectClick must therefore touch no member once the callback has returned, and must
        // still hand back Nil.
        detector->SetPressCallback([&] { detector.reset(); });
        EXPECT_EQ(detector->DetectClick(Event::Down, {}), Outcome::Nil);
        EXPECT_EQ(detector, nullptr);
    }

    TEST_F(ClickDetection, ThePressCallbackMayReplaceOrClearItselfWhileItRuns)
    {
        // The callback's own captures are read after the replacement: the closure must outlive its own call.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            bool m_clear;
        };
        const Case cases[] = { { "replaced", false }, { "cleared", true } };
        for (const Case& c : cases)
        {
            ClickDetector detector;
            detector.OverrideTimeNowFn([this] { return m_now; });
            std::string seen;
            int replacementCalls = 0;
            // The label is 64 characters long, beyond the in-place buffer of the common
            // std::string implementations, so its text sits on the heap and is freed together with
            // the closure. Reading it after the replacement shows whether the closure is still
            // alive.
            detector.SetPressCallback(
                [&, label = std::string(64, 'p')]
                {
                    // Both branches are spelled out as std::function because a conditional
                    // expression needs one common type, and a lambda and an empty function have
                    // none by themselves.
                    detector.SetPressCallback(c.m_clear ? std::function<void()>() : std::function<void()>([&] { ++replacementCalls; }));
                    seen = label;
                });
            // The previous case left the shared time at 1000; going back to 0 keeps the two
            // presses of each case a second apart.
            m_now = std::chrono::milliseconds(0);
            detector.DetectClick(Event::Down, {});
            EXPECT_EQ(seen, std::string(64, 'p')) << c.m_name;
            detector.DetectClick(Event::Up, {});
            m_now = std::chrono::milliseconds(1000);
            detector.DetectClick(Event::Down, {});
            // The replacement is installed during the first press but must not run for it. The
            // second press calls it once, or calls nothing if the callback was cleared.
            EXPECT_EQ(replacementCalls, c.m_clear ? 0 : 1) << c.m_name;
        }
    }

    // An owner that hands the detector over to another clock from inside the clock's own call (its first reading
    // starts the switch): the clock answers from its captures after the replacement.
    TEST_F(ClickDetection, TheClockMayReplaceItselfWhileItRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        ClickDetector detector;
        const std::string start(64, '7');
        // The first reading installs the m_now clock and only then compares its captured text.
        // Intact captures answer 5000 ms and damaged ones -1, which turns a lifetime error into a
        // wrong time that the presses below can detect.
        detector.OverrideTimeNowFn(
            [&, text = start]
            {
                detector.OverrideTimeNowFn([this] { return m_now; });
                return std::chrono::milliseconds(text == start ? 5000 : -1);
            });
        EXPECT_EQ(detector.DetectClick(Event::Down, {}), Outcome::Nil);
        EXPECT_EQ(detector.DetectClick(Event::Up, {}), Outcome::Click);
        // The first press read 5000 ms from the replaced clock; a freed closure would have answered something else.
        m_now = std::chrono::milliseconds(5100);
        // Now the m_now clock answers: 5100 - 5000 = 100 ms, so the press is ignored. Had the
        // first reading been -1, the gap would be 5101 ms and the release below would be a click.
        EXPECT_EQ(detector.DetectClick(Event::Down, {}), Outcome::Nil);
        EXPECT_EQ(detector.DetectClick(Event::Up, {}), Outcome::Nil) << "a press 100 ms after the first is ignored";
    }

    TEST_F(ClickDetection, AQuickSecondPressWithoutTravelIsIgnored)
    {
        // Times are absolute clock readings, not intervals. The rows place the limit of the guard
        // between 300 ms, still ignored, and 400 ms, accepted; a travel of 2 between the presses
        // lifts the guard even at 300 ms.
        struct Case
        {
            int m_firstPressMs;
            int m_secondPressMs;
            ScreenVector m_travel;
            Outcome m_secondUp;
        };
        const Case cases[] = {
            { 0, 300, { 0, 0 }, Outcome::Nil },
            { 0, 400, { 0, 0 }, Outcome::Click },
            { 0, 300, { 2, 0 }, Outcome::Click },
            // The clock was set back (or replaced by one that started later): a press before the last one is no
            // quick second press of it.
            { 5000, 100, { 0, 0 }, Outcome::Click },
        };
        for (const Case& c : cases)
        {
            ClickDetector detector;
            std::chrono::milliseconds now{ c.m_firstPressMs };
            detector.OverrideTimeNowFn([&] { return now; });
            detector.DetectClick(Event::Down, {});
            EXPECT_EQ(detector.DetectClick(Event::Up, {}), Outcome::Click);
            // This motion arrives with no button held, after the first click and before the second
            // press, so it belongs to neither press but still counts against the guard.
            detector.DetectClick(Event::Nil, c.m_travel);
            now = std::chrono::milliseconds(c.m_secondPressMs);
            // An ignored press and an accepted one both answer Nil here; only the release that
            // follows tells them apart.
            EXPECT_EQ(detector.DetectClick(Event::Down, {}), Outcome::Nil);
            EXPECT_EQ(detector.DetectClick(Event::Up, {}), c.m_secondUp) << c.m_secondPressMs;
        }
    }

    // Shift is active throughout, so a test can see whether BuildInputEvent passed the modifiers
    // on or left them out.
    struct InputEvents : ::testing::Test
    {
        InputEvents()
        {
            m_shift.SetActive(VqFramework::ModifierKeyMask::ShiftL, true);
        }

        VqTest::RecordingTrace m_trace;
        VqInputTest::TestDevice m_mouse{ VqFramework::InputDeviceMouse::Id };
        VqInputTest::TestDevice m_keyboard{ VqFramework::InputDeviceKeyboard::Id };
        VqInputTest::TestDevice m_gamepad{ VqFramework::InputDeviceId("gamepad", 0) };
        VqFramework::ModifierKeyStates m_shift;
        // Both sides are odd, so the middle of the window falls on a half pixel and the rounding
        // shows in the result.
        const VqFramework::WindowSize m_window{ 1921, 1081 };
    };

    //! The mouse's cursor, motion and wheel channels.
    struct MouseEvents : InputEvents
    {
        // Kept by the fixture as well as given to the cursor channel, so a test can move the
        // cursor by writing to it. It must stay above m_cursor, whose initializer uses it, since
        // members are initialized in the order of declaration.
        std::shared_ptr<VqFramework::InputChannel::PositionData2D> m_position = std::make_shared<VqFramework::InputChannel::PositionData2D>();
        VqFramework::InputChannelDeltaWithSharedPosition2D& m_cursor =
            m_mouse.Add<VqFramework::InputChannelDeltaWithSharedPosition2D>("mouse_system_cursor_position", m_position);
        VqFramework::InputChannelDelta& m_deltaX = m_mouse.Add<VqFramework::InputChannelDelta>("mouse_delta_x");
        VqFramework::InputChannelDelta& m_deltaY = m_mouse.Add<VqFramework::InputChannelDelta>("mouse_delta_y");
        VqFramework::InputChannelDelta& m_wheel = m_mouse.Add<VqFramework::InputChannelDelta>("mouse_delta_z");
    };

    TEST_F(MouseEvents, MouseMotionScrollAndCursorBecomeTheirKinds)
    {
        // Inactive: no event and no modifiers.
        VqFramework::InputState state = VqFramework::BuildInputEvent(m_deltaX, m_shift, m_window);
        // Index 0 is the empty event. The others checked in these tests are 1 for horizontal
        // motion, 2 for vertical motion, 3 for the cursor, 4 for scroll and 5 for discrete input.
        EXPECT_EQ(state.m_inputEvent.index(), 0u);
        EXPECT_FALSE(state.m_modifiers.IsActive(VqFramework::ModifierKeyMask::ShiftL));

        m_cursor.ProcessRawInputEvent(0.1f);
        state = VqFramework::BuildInputEvent(m_cursor, m_shift, m_window);
        // ASSERT rather than EXPECT, because std::get throws when the variant holds another kind;
        // the test should stop here with a readable failure.
        ASSERT_EQ(state.m_inputEvent.index(), 3u);
        // The middle of the window: 1921 * 0.5 = 960.5 becomes 961 and 1081 * 0.5 = 540.5 becomes
        // 541.
        EXPECT_EQ(std::get<VqFramework::CursorEvent>(state.m_inputEvent).m_position, (VqFramework::ScreenPoint{ 961, 541 }));
        EXPECT_FALSE(std::get<VqFramework::CursorEvent>(state.m_inputEvent).m_captured);
        EXPECT_TRUE(state.m_modifiers.IsActive(VqFramework::ModifierKeyMask::ShiftL));

        m_deltaX.ProcessRawInputEvent(2.5f);
        m_deltaY.ProcessRawInputEvent(-1.4f);
        m_wheel.ProcessRawInputEvent(0.75f);
        // Motion is rounded to the nearest whole pixel, with halves going away from zero: 2.5
        // gives 3 and -1.4 gives -1. The wheel keeps its fraction.
        EXPECT_EQ(std::get<VqFramework::HorizontalMotionEvent>(VqFramework::BuildInputEvent(m_deltaX, m_shift, m_window).m_inputEvent).m_delta, 3);
        EXPECT_EQ(std::get<VqFramework::VerticalMotionEvent>(VqFramework::BuildInputEvent(m_deltaY, m_shift, m_window).m_inputEvent).m_delta, -1);
        EXPECT_FLOAT_EQ(std::get<VqFramework::ScrollEvent>(VqFramework::BuildInputEvent(m_wheel, m_shift, m_window).m_inputEvent).m_delta, 0.75f);

        // A cursor channel without position data is reported and gives no event.
        VqInputTest::TestDevice secondMouse{ VqFramework::InputDeviceId("mouse", 1) };
        auto& bare = secondMouse.Add<VqFramework::InputChannelDelta>("mouse_system_cursor_position");
        bare.ProcessRawInputEvent(0.1f);
        EXPECT_EQ(VqFramework::BuildInputEvent(bare, m_shift, m_window).m_inputEvent.index(), 0u);
        // The whole list is compared, so the channels used earlier in this test must not have
        // raised an assert either.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Expected PositionData2D but found nullptr" }));
    }

    // A value that is no number, or beyond int, went through lroundf into an int, whose result is then not defined:
    // on this machine 1e30 came out as a motion of 0 and 3e9 as one of about -1.3e9, the other way. A scroll
    // that is no number or infinite reached the camera, which then stayed there.
    TEST_F(MouseEvents, ValuesBeyondTheNumbersGiveNoEventAndHugeOnesSaturate)
    {
        constexpr int Most = std::numeric_limits<int>::max();
        constexpr int Least = std::numeric_limits<int>::min();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            // The same number goes to both motion channels, the wheel and the cursor's horizontal
            // position, so one row checks four conversions.
            float m_value;
            bool m_event; // false: the kind none
            int m_pixels;
        };
        // An int ends at 2147483647, so 3e9 is already too large and is held at the limit of its
        // own sign. The value 0.4 rounds to 0 and still gives an event: no pixels is not the same
        // as no event.
        const Case cases[] = {
            { std::numeric_limits<float>::quiet_NaN(), false, 0 }, { inf, false, 0 }, { -inf, false, 0 },
            { 1e30f, true, Most }, { -1e30f, true, Least }, { 3e9f, true, Most }, { -3e9f, true, Least },
            { std::numeric_limits<float>::max(), true, Most }, { 0.4f, true, 0 }, { -3.0f, true, -3 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_value);
            m_deltaX.ProcessRawInputEvent(c.m_value);
            m_deltaY.ProcessRawInputEvent(c.m_value);
            m_wheel.ProcessRawInputEvent(c.m_value);
            // Dividing by the window width cancels the later scaling to pixels: -3 is stored as -3
            // / 1921 and comes back as -3. The vertical part stays at a valid 0.5, so a bad
            // horizontal value alone must suppress the cursor event.
            m_position->m_normalizedPosition = VQ::Vector2(c.m_value / 1921.0f, 0.5f);
            // A fixed nonzero motion keeps the cursor channel active in every row, leaving the
            // position as the only thing that differs.
            m_cursor.ProcessRawInputEvent(1.0f);
            const VqFramework::InputState x = VqFramework::BuildInputEvent(m_deltaX, m_shift, m_window);
            const VqFramework::InputState y = VqFramework::BuildInputEvent(m_deltaY, m_shift, m_window);
            const VqFramework::InputState z = VqFramework::BuildInputEvent(m_wheel, m_shift, m_window);
            const VqFramework::InputState at = VqFramework::BuildInputEvent(m_cursor, m_shift, m_window);
            if (!c.m_event)
            {
                EXPECT_EQ(x.m_inputEvent.index(), 0u);
                EXPECT_EQ(y.m_inputEvent.index(), 0u);
                EXPECT_EQ(z.m_inputEvent.index(), 0u);
                EXPECT_EQ(at.m_inputEvent.index(), 0u);
                continue;
            }
            ASSERT_EQ(x.m_inputEvent.index(), 1u);
            EXPECT_EQ(std::get<VqFramework::HorizontalMotionEvent>(x.m_inputEvent).m_delta, c.m_pixels);
            ASSERT_EQ(y.m_inputEvent.index(), 2u);
            EXPECT_EQ(std::get<VqFramework::VerticalMotionEvent>(y.m_inputEvent).m_delta, c.m_pixels);
            ASSERT_EQ(z.m_inputEvent.index(), 4u);
            // Scroll stays a float and is not held to the range of int, so even 1e30 must arrive
            // unchanged.
            EXPECT_EQ(std::get<VqFramework::ScrollEvent>(z.m_inputEvent).m_delta, c.m_value);
            ASSERT_EQ(at.m_inputEvent.index(), 3u);
            EXPECT_EQ(std::get<VqFramework::CursorEvent>(at.m_inputEvent).m_position.m_x, c.m_pixels);
        }
    }

    TEST_F(InputEvents, ButtonsAndKeysAreDiscreteInEveryState)
    {
        auto& button = m_mouse.Add<VqFramework::InputChannelDigital>("mouse_button_left");
        auto& key = m_keyboard.Add<VqFramework::InputChannelDigital>("keyboard_key_alphanumeric_W");
        auto& gamepadButton = m_gamepad.Add<VqFramework::InputChannelDigital>("gamepad_button_a");

        // Pressed and released before the event is built, so the channel is in its Ended state.
        // Unlike a motion channel at rest, it must still give an event, with the modifiers, or a
        // release would never be seen.
        key.ProcessRawInputEvent(true);
        key.ProcessRawInputEvent(false);
        VqFramework::InputState state = VqFramework::BuildInputEvent(key, m_shift, m_window);
        ASSERT_EQ(state.m_inputEvent.index(), 5u);
        EXPECT_EQ(std::get<VqFramework::DiscreteInputEvent>(state.m_inputEvent).m_state, VqFramework::InputChannel::State::Ended);
        EXPECT_TRUE(state.m_modifiers.IsActive(VqFramework::ModifierKeyMask::ShiftL));

        button.ProcessRawInputEvent(true);
        state = VqFramework::BuildInputEvent(button, m_shift, m_window);
        ASSERT_EQ(state.m_inputEvent.index(), 5u);
        EXPECT_EQ(std::get<VqFramework::DiscreteInputEvent>(state.m_inputEvent).m_channelId, VqFramework::InputDeviceMouse::Button::Left);
        EXPECT_EQ(std::get<VqFramework::DiscreteInputEvent>(state.m_inputEvent).m_state, VqFramework::InputChannel::State::Began);

        // The button is pressed, so the empty result comes from the kind of device and not from an
        // inactive channel.
        gamepadButton.ProcessRawInputEvent(true);
        EXPECT_EQ(VqFramework::BuildInputEvent(gamepadButton, m_shift, m_window).m_inputEvent.index(), 0u);
    }
} // namespace
