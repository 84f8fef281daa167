/*
 * Drives a QtEventToVqInputMapper with hand-made Qt events and checks what comes out: its
 * InputChannelUpdated signal, the input system's text and channel buses, and the application's
 * override cursor. The fixture holds a viewport widget with a mapper as its child and turns the
 * signal into a list of snapshots that the tests clear and compare. Events go in either by a
 * direct call of eventFilter or by QCoreApplication::sendEvent, which runs the filters the mapper
 * has installed. Small bus handlers record or consume the traffic while they are in scope.
 * Override cursors form one stack for the whole application, so a test must not leave its own
 * behind for the next. Some tests destroy the viewport from inside a report, so the mapper has to
 * notice that it is gone.
 */
#include <VqToolsFramework/Input/QtEventToVqInputMapper.h>

#include <VqFramework/Input/Buses/InputDeviceNotificationBus.h>
#include <VqFramework/Input/Channels/InputChannel.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqToolsFramework::CursorInputMode;
    using VqToolsFramework::QtEventToVqInputMapper;

    //! Records the text the mapper forwards; consumes it when asked to.
    class TextListener : public VqFramework::InputTextNotificationBus::Handler
    {
    public:
        // Listening lasts exactly as long as the object, so a test limits it with a scope.
        TextListener() { BusConnect(); }
        ~TextListener() override { BusDisconnect(); }
        void OnInputTextEvent(const VQStd::string& text, bool& hasBeenConsumed) override
        {
            // The text is recorded before the consume decision, so consumed text shows up in the
            // list too.
            m_texts.push_back(text.c_str());
            hasBeenConsumed = m_consume;
        }
        std::vector<std::string> m_texts;
        bool m_consume = false;
    };

    //! A handler ahead of the mapper that consumes every channel event it sees.
    class Consumer : public VqFramework::InputChannelNotificationBus::Handler
    {
    public:
        Consumer() { BusConnect(); }
        ~Consumer() override { BusDisconnect(); }
        void OnInputChannelEvent(const VqFramework::InputChannel&, bool& hasBeenConsumed) override { hasBeenConsumed = true; }
    };

    //! Every channel event of the input system, as name and state.
    class ChannelEvents : public VqFramework::InputChannelNotificationBus::Handler
    {
    public:
        ChannelEvents() { BusConnect(); }
        ~ChannelEvents() override { BusDisconnect(); }
        // The consumed flag is left unnamed and untouched: this handler watches and must not
        // change what the mapper does next.
        void OnInputChannelEvent(const VqFramework::InputChannel& channel, bool&) override
        {
            // Name and state are copied at the time of the report, because the same channel moves
            // on to other states later.
            m_events.emplace_back(channel.GetInputChannelId().GetName(), channel.GetState());
        }
        std::vector<std::pair<std::string, VqFramework::InputChannel::State>> m_events;
    };

    // One InputChannelUpdated signal, copied while it is being emitted. Of the Qt event only its
    // presence is kept, since the events here are locals that are gone when a test looks at the
    // list.
    struct Update
    {
        std::string m_channel;
        VqFramework::InputChannel::State m_state;
        float m_value;
        bool m_hasEvent;
    };

    class QtEventToVqInputMapperTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_viewport.setFocusPolicy(Qt::StrongFocus);
            // Many numbers below rest on this rectangle: local (5, 5) is global (105, 55), and
            // normalized 0.5 across is pixel 100.
            m_viewport.setGeometry(100, 50, 200, 100);
            m_other.setFocusPolicy(Qt::StrongFocus);
            // Tests that build a second mapper give it another id, because this one with id 7 is
            // alive at the same time.
            m_mapper = new QtEventToVqInputMapper(&m_viewport, 7);
            QObject::connect(m_mapper, &QtEventToVqInputMapper::InputChannelUpdated,
                [this](const VqFramework::InputChannel* channel, QEvent* event)
                {
                    m_updates.push_back({ channel->GetInputChannelId().GetName(), channel->GetState(), channel->GetValue(), event != nullptr });
                });
        }
        void TearDown() override
        {
            EXPECT_TRUE(m_trace.Asserts().empty());
            // An ASSERT that fails halfway leaves a test without its own clean-up. Emptying the
            // stack here keeps such a leftover cursor out of the next test; overrideCursor()
            // returns null once the stack is empty.
            while (QGuiApplication::overrideCursor())
            {
                QGuiApplication::restoreOverrideCursor();
            }
        }

        // The target is only what the filter is told the event was meant for, so a test can pose
        // as another widget without focus or a visible window. The event lives on this stack frame
        // and is gone when the call returns.
        void Send(QObject* target, QEvent::Type type, int key, const QString& text = QString(), bool autoRepeat = false,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            // Straight to the filter: Qt's own delivery adds shortcut-override rounds of its own.
            QKeyEvent event(type, key, modifiers, text, autoRepeat);
            m_mapper->eventFilter(target, &event);
        }
        // Names come in the order of the signals and repeats are kept, so comparing with a list
        // checks order and number together.
        std::vector<std::string> Channels() const
        {
            std::vector<std::string> names;
            for (const Update& update : m_updates)
            {
                names.push_back(update.m_channel);
            }
            return names;
        }
        // Takes a global point and derives the local one from the widget's present place. Sending
        // the event does not move the real cursor, so a change of QCursor::pos() after it is the
        // mapper's doing.
        void Move(const QPoint& global)
        {
            QMouseEvent event(QEvent::MouseMove, m_viewport.mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&m_viewport, &event);
        }

        VqTest::RecordingTrace m_trace;
        QWidget m_viewport;
        QWidget m_other;
        QtEventToVqInputMapper* m_mapper = nullptr; // a Qt child of the viewport
        std::vector<Update> m_updates;
    };

    // Near twins in Qt's key codes are told apart: Key_hyphen has a channel and Key_Minus has
    // none, Key_Enter has one and Key_Return has none.
    TEST_F(QtEventToVqInputMapperTest, OnlyTheTabledKeysDriveChannels)
    {
        struct Case
        {
            int m_key;
            const char* m_channel; // null: no channel
        };
        // The function keys mark the borders of the table: F9 is padded to F09, F20 is the last
        // one mapped and F21 falls outside.
        const Case cases[] = {
            { Qt::Key_Minus, nullptr },
            { Qt::Key_hyphen, "keyboard_key_punctuation_hyphen" },
            { Qt::Key_Return, nullptr },
            { Qt::Key_Enter, "keyboard_key_edit_enter" },
            { Qt::Key_7, "keyboard_key_alphanumeric_7" },
            { Qt::Key_Q, "keyboard_key_alphanumeric_Q" },
            { Qt::Key_F9, "keyboard_key_function_F09" },
            { Qt::Key_F20, "keyboard_key_function_F20" },
            { Qt::Key_F21, nullptr },
            { Qt::Key_Meta, nullptr },
            { Qt::Key_QuoteLeft, "keyboard_key_punctuation_tilde" },
        };
        for (const Case& c : cases)
        {
            m_updates.clear();
            Send(&m_viewport, QEvent::KeyPress, c.m_key);
            // The release is sent for unmapped keys too, so that neither half of a key stroke may
            // signal. For mapped keys it ends the channel, so no key stays held into the next
            // case.
            Send(&m_viewport, QEvent::KeyRelease, c.m_key);
            if (c.m_channel == nullptr)
            {
                EXPECT_TRUE(m_updates.empty()) << std::hex << c.m_key;
                continue;
            }
            // Exactly two, one for the press and one for the release; the assertion also guards
            // the indexing below.
            ASSERT_EQ(m_updates.size(), 2u) << c.m_channel;
            EXPECT_EQ(m_updates[0].m_channel, c.m_channel);
            EXPECT_EQ(m_updates[0].m_state, VqFramework::InputChannel::State::Began);
            EXPECT_EQ(m_updates[1].m_state, VqFramework::InputChannel::State::Ended);
            EXPECT_TRUE(m_updates[0].m_hasEvent);
        }
    }

    // Qt offers a key as a ShortcutOverride before it delivers the KeyPress, so the mapper sees
    // one stroke twice and must take text and channel from one of the two each.
    TEST_F(QtEventToVqInputMapperTest, TextTravelsOnTheOverrideAndOnRepeatsAndOnlyModifiersMoveOnTheOverride)
    {
        TextListener listener;
        Send(&m_viewport, QEvent::ShortcutOverride, Qt::Key_A, "a");
        EXPECT_EQ(listener.m_texts, std::vector<std::string>{ "a" });
        EXPECT_TRUE(m_updates.empty()) << "a letter ignores the override for its channel";
        // The override has already delivered this "a"; sending it again here would type the letter
        // twice.
        Send(&m_viewport, QEvent::KeyPress, Qt::Key_A, "a");
        EXPECT_EQ(listener.m_texts.size(), 1u) << "the first press sends no text";
        EXPECT_EQ(Channels(), std::vector<std::string>{ "keyboard_key_alphanumeric_A" });
        // A held key has no new first press, so its further letters come from presses flagged as
        // auto-repeat, while the channel has begun already and stays as it is.
        Send(&m_viewport, QEvent::KeyPress, Qt::Key_A, "a", true);
        EXPECT_EQ(listener.m_texts, (std::vector<std::string>{ "a", "a" }));
        EXPECT_EQ(m_updates.size(), 1u) << "a repeat changes no channel";

        // A is still held from above. The list expected below names just the five modifiers, so an
        // override must not report the held letter again.
        m_updates.clear();
        for (int key : { Qt::Key_Alt, Qt::Key_Control, Qt::Key_Shift, Qt::Key_Super_L, Qt::Key_Super_R })
        {
            Send(&m_viewport, QEvent::ShortcutOverride, key);
        }
        EXPECT_EQ(Channels(), (std::vector<std::string>{ "keyboard_key_modifier_alt_l", "keyboard_key_modifier_ctrl_l",
                                  "keyboard_key_modifier_shift_l", "keyboard_key_modifier_super_l", "keyboard_key_modifier_super_r" }));

        listener.m_texts.clear();
        // The event carries "x" but "\b" is expected: for Backspace the text is chosen by the key
        // and not taken from the event.
        Send(&m_viewport, QEvent::ShortcutOverride, Qt::Key_Backspace, "x");
        EXPECT_EQ(listener.m_texts, std::vector<std::string>{ "\b" });
    }

    // Both ways by which text is forwarded are covered, the repeated press and the override. A
    // listener that takes the text must keep the key from acting as a channel as well.
    TEST_F(QtEventToVqInputMapperTest, ConsumedTextAcceptsTheEventAndSkipsTheChannel)
    {
        TextListener listener;
        listener.m_consume = true;
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true);
        // Qt events start out accepted. Ignoring this one first makes the later check prove that
        // the mapper accepted it.
        repeat.ignore();
        m_mapper->eventFilter(&m_viewport, &repeat);
        EXPECT_TRUE(repeat.isAccepted());
        // Shift would move its channel on an override, as the test above shows. The text "s" gives
        // the listener something to consume, and that has to win over the channel.
        QKeyEvent shift(QEvent::ShortcutOverride, Qt::Key_Shift, Qt::NoModifier, "s");
        shift.ignore();
        m_mapper->eventFilter(&m_viewport, &shift);
        EXPECT_TRUE(shift.isAccepted());
        EXPECT_TRUE(m_updates.empty());
    }

    TEST_F(QtEventToVqInputMapperTest, KeysOfOtherWidgetsMoveChannelsSilentlyAndReleasesAreTakenFromAnywhere)
    {
        using State = VqFramework::InputChannel::State;
        // The bus shows what the channels do even when the mapper emits no signal, so the two
        // records can be compared.
        ChannelEvents events;
        Send(&m_other, QEvent::KeyPress, Qt::Key_W);
        EXPECT_TRUE(m_updates.empty()) << "silent while the viewport has no focus";
        Send(&m_viewport, QEvent::KeyPress, Qt::Key_E);
        // Releases over another widget reach the channels, silently as well.
        Send(&m_other, QEvent::KeyRelease, Qt::Key_W);
        // E was pressed in the viewport but is released elsewhere. Its channel must still end, or
        // the key would stay held; the signal list therefore keeps only the press of E.
        Send(&m_other, QEvent::KeyRelease, Qt::Key_E);
        EXPECT_EQ(Channels(), std::vector<std::string>{ "keyboard_key_alphanumeric_E" });
        using Event = std::pair<std::string, State>;
        EXPECT_EQ(events.m_events, (std::vector<Event>{ { "keyboard_key_alphanumeric_W", State::Began },
                                       { "keyboard_key_alphanumeric_E", State::Began }, { "keyboard_key_alphanumeric_W", State::Ended },
                                       { "keyboard_key_alphanumeric_E", State::Ended } }));
    }

    TEST_F(QtEventToVqInputMapperTest, AConsumedPressIsAcceptedWithoutSignal)
    {
        {
            // The handler lives only in this block. Once it is gone, the second press below must
            // get through.
            Consumer consumer;
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(105, 55), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            press.ignore();
            // The filter is called directly, so the accepted flag shows the mapper's answer and
            // not that of the widget's own mouse handler.
            m_mapper->eventFilter(&m_viewport, &press);
            EXPECT_TRUE(press.isAccepted());
            EXPECT_TRUE(m_updates.empty());
        }
        // The left button was never released, so the second press uses the other button.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(105, 55), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_viewport, &press);
        EXPECT_EQ(Channels(), std::vector<std::string>{ "mouse_button_right" });
    }

    TEST_F(QtEventToVqInputMapperTest, WheelFeedsTheHorizontalPartFirstAndTheNextMoveEndsIt)
    {
        struct Case
        {
            QPoint m_angleDelta;
            float m_fed;
        };
        // The vertical part counts only when the horizontal one is zero: (0, 120) feeds 120, while
        // (-120, 120) feeds -120 and drops the vertical 120.
        for (const Case& c : { Case{ QPoint(0, 120), 120.0f }, Case{ QPoint(-120, 120), -120.0f } })
        {
            m_updates.clear();
            // The pixel delta is left null, so the angle delta is the only source of the value.
            QWheelEvent wheel(QPointF(5, 5), QPointF(105, 55), QPoint(), c.m_angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&m_viewport, &wheel);
            // A second turn without a move in between still gives one update, so turning the wheel
            // does not end the channel by itself.
            ASSERT_EQ(m_updates.size(), 1u);
            EXPECT_EQ(m_updates[0].m_channel, "mouse_delta_z");
            EXPECT_EQ(m_updates[0].m_value, c.m_fed);
        }
        m_updates.clear();
        Move(QPoint(110, 60));
        ASSERT_FALSE(m_updates.empty());
        // The move reports its own channels first and the end of the wheel comes last, hence
        // back().
        EXPECT_EQ(m_updates.back().m_channel, "mouse_delta_z");
        EXPECT_EQ(m_updates.back().m_state, VqFramework::InputChannel::State::Ended);
        // The wheel channel is ended as a side effect of the move, so no Qt event is passed along
        // with it.
        EXPECT_FALSE(m_updates.back().m_hasEvent);
    }

    TEST_F(QtEventToVqInputMapperTest, WrappedModeWrapsTheCursorAtTheWidgetsEdges)
    {
        // The window system may place a shown window elsewhere than asked, so the edges are read
        // back after show() and not taken from the fixture's rectangle.
        m_viewport.show();
        const int left = m_viewport.mapToGlobal(QPoint(0, 0)).x();
        const int top = m_viewport.mapToGlobal(QPoint(0, 0)).y();
        m_mapper->SetCursorMode(CursorInputMode::Wrapped);
        Move(QPoint(left - 1, top + 10));
        // The widget is 200 wide, so its columns run from 0 to 199. Leaving on the left lands on
        // 198, one pixel inside the right edge, so that the new place is not itself an edge.
        EXPECT_EQ(QCursor::pos(), QPoint(left + 198, top + 10));
        Move(QPoint(left + 200, top + 10));
        // 200 is the first column past the right edge, and the cursor comes back at 1, again one
        // pixel inside.
        EXPECT_EQ(QCursor::pos(), QPoint(left + 1, top + 10));
        m_updates.clear();
        Move(QPoint(left + 4, top + 10));
        ASSERT_GE(m_updates.size(), 2u);
        EXPECT_EQ(m_updates[1].m_channel, "mouse_delta_x");
        // The cursor was put at left + 1, so a move to left + 4 is 3. Measured from the last event
        // at left + 200 it would be a jump of -196.
        EXPECT_EQ(m_updates[1].m_value, 3.0f) << "measured from the moved point";
    }

    TEST_F(QtEventToVqInputMapperTest, CapturedModeHoldsTheCursorAndMeasuresFromTheFixedPoint)
    {
        m_viewport.show();
        const QPoint origin = m_viewport.mapToGlobal(QPoint(50, 50));
        // Tells the mapper where the mouse is before the capture begins; the checks below expect
        // the cursor to be held at this point.
        Move(origin);
        m_mapper->SetCursorCaptureEnabled(true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        // Both steps are measured from the fixed point: the second gives 9, not the 4 that lies
        // between the two events.
        for (int step : { 5, 9 })
        {
            m_updates.clear();
            Move(origin + QPoint(step, 0));
            EXPECT_EQ(QCursor::pos(), origin);
            ASSERT_GE(m_updates.size(), 2u);
            EXPECT_EQ(m_updates[1].m_value, static_cast<float>(step));
        }
        // Capture was switched on through another method, yet leaving it by way of the mode must
        // also take the blank cursor off the stack.
        m_mapper->SetCursorMode(CursorInputMode::None);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    TEST_F(QtEventToVqInputMapperTest, AnApplicationStateChangeReleasesEveryActiveChannel)
    {
        Send(&m_viewport, QEvent::KeyPress, Qt::Key_A);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(105, 55), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_viewport, &press);
        // Drops the two press updates, so that only the releases are left to compare.
        m_updates.clear();
        QApplicationStateChangeEvent change(Qt::ApplicationInactive);
        // The event goes to the application and not to the viewport, so the mapper must filter the
        // application object too.
        QCoreApplication::sendEvent(qApp, &change);
        std::vector<std::string> released = Channels();
        // The order in which keyboard and mouse are released is not part of the check, so the
        // names are sorted first.
        std::sort(released.begin(), released.end());
        EXPECT_EQ(released, (std::vector<std::string>{ "keyboard_key_alphanumeric_A", "mouse_button_left" }));
        for (const Update& update : m_updates)
        {
            EXPECT_EQ(update.m_state, VqFramework::InputChannel::State::Ended);
            // These releases answer a Qt event and pass it on, unlike those caused by disabling
            // the mapper.
            EXPECT_TRUE(update.m_hasEvent);
        }
    }

    // A key that is held while the mapper is switched off would never see its release, so
    // disabling has to end it at once.
    TEST_F(QtEventToVqInputMapperTest, DisablingReleasesAndStopsFiltering)
    {
        Send(&m_viewport, QEvent::KeyPress, Qt::Key_A);
        m_updates.clear();
        m_mapper->SetEnabled(false);
        ASSERT_EQ(Channels(), std::vector<std::string>{ "keyboard_key_alphanumeric_A" });
        // The release comes from a method call, so there is no Qt event to pass.
        EXPECT_FALSE(m_updates[0].m_hasEvent);
        m_updates.clear();
        // Send calls eventFilter directly, so the filter has to check the enabled state itself;
        // taking it off the application would not be enough here.
        Send(&m_viewport, QEvent::KeyPress, Qt::Key_A);
        EXPECT_TRUE(m_updates.empty());
    }

    TEST_F(QtEventToVqInputMapperTest, ModeChangesTakeBackOnlyTheBlankCursorTheyPushed)
    {
        using Mode = CursorInputMode;
        // Only Captured pushes a blank cursor. In Captured, Wrapped, None it must come off at the
        // first change and nothing at the second; another pop at None would take away the busy
        // cursor. Sequences that never capture have nothing to pop at all.
        const std::vector<std::vector<Mode>> sequences = {
            { Mode::Wrapped },
            { Mode::WrappedX, Mode::None },
            { Mode::WrappedY, Mode::Wrapped },
            { Mode::Captured, Mode::None },
            { Mode::Captured, Mode::Wrapped, Mode::None },
            { Mode::Captured, Mode::WrappedX },
            { Mode::Captured, Mode::WrappedY, Mode::Captured, Mode::None },
        };
        for (const std::vector<Mode>& sequence : sequences)
        {
            QWidget viewport;
            auto* mapper = new QtEventToVqInputMapper(&viewport, 4);
            // Another part of the application shows a busy cursor meanwhile.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // Collects the modes as numbers, so that a failure message tells which sequence broke
            // and how far it had come.
            std::string steps;
            for (Mode mode : sequence)
            {
                mapper->SetCursorMode(mode);
                steps += std::to_string(static_cast<int>(mode)) + " ";
            }
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << steps;
            // A blank cursor left behind would lie on top of the busy one and show here.
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << steps;
            QGuiApplication::restoreOverrideCursor();
            // With the busy cursor taken off, the stack must be empty; anything still there was
            // pushed and not taken back.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << steps;
            // Does nothing when the checks hold. After a failed one it keeps the leftovers out of
            // the next sequence.
            while (QGuiApplication::overrideCursor())
            {
                QGuiApplication::restoreOverrideCursor();
            }
        }
    }

    // Qt can only take the topmost cursor off its stack, but the mapper's two cursors may end in
    // either order.
    TEST_F(QtEventToVqInputMapperTest, EndingOneOfItsTwoCursorsShowsTheOther)
    {
        using Style = VqToolsFramework::ViewportInteraction::CursorStyleOverride;
        struct Case
        {
            const char* m_name;
            bool m_captureFirst;
            bool m_endCapture; // otherwise the override cursor is cleared
            Qt::CursorShape m_shown;
        };
        // In the first case the stack is Blank, Forbidden. Ending the capture with a plain pop
        // would remove Forbidden and show Blank, the wrong one. The last case is the same the
        // other way round; the middle two end in reverse order of pushing, where a plain pop is
        // enough.
        const Case cases[] = {
            { "capture, override, end capture", true, true, Qt::ForbiddenCursor },
            { "capture, override, clear override", true, false, Qt::BlankCursor },
            { "override, capture, end capture", false, true, Qt::ForbiddenCursor },
            { "override, capture, clear override", false, false, Qt::BlankCursor },
        };
        for (const Case& c : cases)
        {
            QWidget viewport;
            auto* mapper = new QtEventToVqInputMapper(&viewport, 6);
            if (c.m_captureFirst)
            {
                mapper->SetCursorMode(CursorInputMode::Captured);
                mapper->SetOverrideCursor(Style::Forbidden);
            }
            else
            {
                mapper->SetOverrideCursor(Style::Forbidden);
                mapper->SetCursorMode(CursorInputMode::Captured);
            }
            if (c.m_endCapture)
            {
                mapper->SetCursorMode(CursorInputMode::None);
            }
            else
            {
                mapper->ClearOverrideCursor();
            }
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << c.m_name;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.m_shown) << c.m_name;
            // Ending the other one leaves nothing behind.
            mapper->ClearOverrideCursor();
            // One of these two calls repeats what the case has already ended, so ending a cursor
            // twice must not pop anything more.
            mapper->SetCursorMode(CursorInputMode::None);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.m_name;
            while (QGuiApplication::overrideCursor())
            {
                QGuiApplication::restoreOverrideCursor();
            }
        }
    }

    TEST_F(QtEventToVqInputMapperTest, AViewportThatGoesTakesItsCursorsWithIt)
    {
        // Pushed first, so the mapper's two cursors lie on top of it and have to come off without
        // taking this one along.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        {
            // Leaving the block destroys the widget and with it the child mapper, while capture
            // and override cursor are both still active.
            QWidget viewport;
            auto* mapper = new QtEventToVqInputMapper(&viewport, 5);
            mapper->SetCursorMode(CursorInputMode::Captured);
            mapper->SetOverrideCursor(VqToolsFramework::ViewportInteraction::CursorStyleOverride::Forbidden);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    TEST_F(QtEventToVqInputMapperTest, TheOverrideCursorGoesWhenTheMouseLeavesTheWidget)
    {
        QWidget window;
        window.setGeometry(0, 0, 400, 300);
        QWidget* child = new QWidget(&window);
        // The child sits away from its parent's origin on purpose. A test of the local point (10,
        // 10) against the child's geometry, which starts at (150, 100), would wrongly call it
        // outside.
        child->setGeometry(150, 100, 100, 50);
        window.show();
        auto* mapper = new QtEventToVqInputMapper(child, 3);
        mapper->SetOverrideCursor(VqToolsFramework::ViewportInteraction::CursorStyleOverride::Forbidden);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
        const QPoint inside = child->mapToGlobal(QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), inside, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(child, &move);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "still inside a widget that is not at its parent's origin";
        // The child is 100 wide, so 120 lies 20 pixels past its right edge.
        const QPoint outside = child->mapToGlobal(QPoint(120, 10));
        QMouseEvent away(QEvent::MouseMove, QPointF(120, 10), outside, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Once the mouse is outside, Qt delivers moves to another widget, so the mapper must also
        // watch events that are not the child's.
        QCoreApplication::sendEvent(&window, &away);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The cursor is already gone; clearing it again must be allowed.
        mapper->ClearOverrideCursor();
    }

    //! A viewport of its own, with the mapper as its Qt child: closing the viewport destroys the mapper. The test
    //! that makes it deletes it.
    struct ClosableViewport
    {
        // A plain pointer without a destructor, because a listener deletes the widget during the
        // test and an owner would delete it a second time.
        QWidget* m_viewport = new QWidget;
        QtEventToVqInputMapper* m_mapper = nullptr;
        ClosableViewport()
        {
            m_viewport->setGeometry(100, 50, 200, 100);
            m_mapper = new QtEventToVqInputMapper(m_viewport, 9);
        }
    };

    TEST_F(QtEventToVqInputMapperTest, AListenerMayCloseTheViewportWhileChannelsAreStillBeingReported)
    {
        // Each trigger reports several channels in one go; the first report closes the viewport, and with it the mapper.
        using Step = std::function<void(QtEventToVqInputMapper*, QWidget*)>;
        // Two keys are held so that releasing them takes two reports; with the first one
        // destroying the mapper, the second must not come.
        const Step pressTwoKeys = [](QtEventToVqInputMapper* mapper, QWidget* viewport)
        {
            for (int key : { Qt::Key_A, Qt::Key_B })
            {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                mapper->eventFilter(viewport, &press);
            }
        };
        struct Case
        {
            const char* m_name;
            Step m_prepare;
            Step m_trigger;
        };
        const Case cases[] = {
            { "application state change", pressTwoKeys,
                [](QtEventToVqInputMapper* mapper, QWidget*)
                {
                    QApplicationStateChangeEvent change(Qt::ApplicationInactive);
                    mapper->eventFilter(qApp, &change);
                } },
            { "disabling", pressTwoKeys, [](QtEventToVqInputMapper* mapper, QWidget*) { mapper->SetEnabled(false); } },
            { "mouse move", [](QtEventToVqInputMapper*, QWidget*) {},
                [](QtEventToVqInputMapper* mapper, QWidget* viewport)
                {
                    QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), QPointF(130, 70), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                    mapper->eventFilter(viewport, &move);
                } },
        };
        for (const Case& c : cases)
        {
            const ClosableViewport made;
            QWidget* const viewport = made.m_viewport;
            QtEventToVqInputMapper* const mapper = made.m_mapper;
            // Turns null when the widget is destroyed, which is how the test learns that the
            // viewport has been closed.
            const QPointer<QWidget> alive(viewport);
            // The key presses of the preparation are reported too; without this flag they would
            // close the viewport before the trigger runs.
            bool armed = false;
            int reports = 0;
            QObject::connect(mapper, &QtEventToVqInputMapper::InputChannelUpdated,
                [&](const VqFramework::InputChannel*, QEvent*)
                {
                    if (armed)
                    {
                        ++reports;
                        // Deletes the sender in the middle of its own signal. Should a further
                        // report come, the pointer is null and the delete does nothing, but the
                        // count above would show it.
                        delete alive.data();
                    }
                });
            c.m_prepare(mapper, viewport);
            armed = true;
            // After the first report the call returns into a method of a destroyed object, so the
            // mapper must check for that before it touches a member or goes on to the next
            // channel.
            c.m_trigger(mapper, viewport);
            EXPECT_TRUE(alive.isNull()) << c.m_name;
            EXPECT_EQ(reports, 1) << c.m_name << ": nothing is reported by a mapper that is gone";
            // Does nothing when the listener has closed the viewport. If it has not, this removes
            // it, so that the next case can use id 9 again.
            delete alive.data();
        }
    }

    //! Closes the viewport, and with it the mapper, from inside the input system's own reports: the text
    //! typed or the channel events. Armed only for the step under test.
    class ViewportCloser : public VqFramework::InputTextNotificationBus::Handler, public VqFramework::InputChannelNotificationBus::Handler
    {
    public:
        ViewportCloser(QWidget* viewport, bool onText)
            : m_viewport(viewport)
        {
            // Only one of the buses is joined, so that it is certain which report did the closing.
            if (onText)
            {
                VqFramework::InputTextNotificationBus::Handler::BusConnect();
            }
            else
            {
                VqFramework::InputChannelNotificationBus::Handler::BusConnect();
            }
        }
        ~ViewportCloser() override
        {
            VqFramework::InputTextNotificationBus::Handler::BusDisconnect();
            VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
        }
        void OnInputTextEvent(const VQStd::string&, bool&) override { Close(); }
        void OnInputChannelEvent(const VqFramework::InputChannel&, bool&) override { Close(); }

        bool m_armed = false;
        int m_closings = 0;

    private:
        void Close()
        {
            // Once: the mapper's devices report their channels again while they go.
            if (m_armed && m_viewport)
            {
                ++m_closings;
                QWidget* viewport = m_viewport.data();
                // Cleared before the delete, because the QPointer turns null by itself only when
                // destruction is under way, and a nested call of Close must already find it empty.
                m_viewport = nullptr;
                delete viewport;
            }
        }
        QPointer<QWidget> m_viewport;
    };

    // Unlike the test before, the viewport goes during the bus report, before the mapper has
    // emitted its signal. That signal must then not come at all, so the expected count is 0 and
    // not 1.
    TEST_F(QtEventToVqInputMapperTest, ATextOrChannelListenerMayCloseTheViewportWhileAnEventIsMapped)
    {
        using Step = std::function<void(QtEventToVqInputMapper*, QWidget* viewport, QWidget* other)>;
        // Builds a step instead of sending at once: the event is made when the step runs. The text
        // is captured as a pointer, so it has to be a literal or something else that outlives the
        // step.
        const auto sendKey = [](QEvent::Type type, int key, const char* text, bool toViewport)
        {
            return [=](QtEventToVqInputMapper* mapper, QWidget* viewport, QWidget* other)
            {
                QKeyEvent event(type, key, Qt::NoModifier, QString::fromLatin1(text));
                mapper->eventFilter(toViewport ? viewport : other, &event);
            };
        };
        const Step nothing = [](QtEventToVqInputMapper*, QWidget*, QWidget*) {};
        struct Case
        {
            const char* m_name;
            bool m_onText;
            Step m_prepare;
            Step m_trigger;
        };
        const Case cases[] = {
            { "text typed in the viewport", true, nothing, sendKey(QEvent::ShortcutOverride, Qt::Key_A, "a", true) },
            { "text typed in another widget", true, nothing, sendKey(QEvent::ShortcutOverride, Qt::Key_A, "a", false) },
            { "a key pressed in the viewport", false, nothing, sendKey(QEvent::KeyPress, Qt::Key_A, "", true) },
            { "a key pressed in another widget", false, nothing, sendKey(QEvent::KeyPress, Qt::Key_A, "", false) },
            { "a key released in another widget", false, sendKey(QEvent::KeyPress, Qt::Key_A, "", true),
                sendKey(QEvent::KeyRelease, Qt::Key_A, "", false) },
            { "held keys released on an application state change", false,
                [sendKey](QtEventToVqInputMapper* mapper, QWidget* viewport, QWidget* other)
                {
                    // As before, two held keys leave one more channel to release after the first
                    // has closed the viewport.
                    sendKey(QEvent::KeyPress, Qt::Key_A, "", true)(mapper, viewport, other);
                    sendKey(QEvent::KeyPress, Qt::Key_B, "", true)(mapper, viewport, other);
                },
                [](QtEventToVqInputMapper* mapper, QWidget*, QWidget*)
                {
                    QApplicationStateChangeEvent change(Qt::ApplicationInactive);
                    mapper->eventFilter(qApp, &change);
                } },
            { "a mouse button pressed", false, nothing,
                [](QtEventToVqInputMapper* mapper, QWidget* viewport, QWidget*)
                {
                    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(105, 55), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    mapper->eventFilter(viewport, &press);
                } },
            { "the wheel turned", false, nothing,
                [](QtEventToVqInputMapper* mapper, QWidget* viewport, QWidget*)
                {
                    QWheelEvent wheel(QPointF(5, 5), QPointF(105, 55), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                        false);
                    mapper->eventFilter(viewport, &wheel);
                } },
            { "the mouse moved", false, nothing,
                [](QtEventToVqInputMapper* mapper, QWidget* viewport, QWidget*)
                {
                    QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), QPointF(130, 70), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                    mapper->eventFilter(viewport, &move);
                } },
        };
        for (const Case& c : cases)
        {
            const ClosableViewport made;
            QWidget* const viewport = made.m_viewport;
            QtEventToVqInputMapper* const mapper = made.m_mapper;
            const QPointer<QWidget> alive(viewport);
            ViewportCloser closer(viewport, c.m_onText);
            int reports = 0;
            // Counts signals only while the closer is armed, so those from the preparation do not
            // matter.
            QObject::connect(mapper, &QtEventToVqInputMapper::InputChannelUpdated,
                [&](const VqFramework::InputChannel*, QEvent*) { reports += closer.m_armed ? 1 : 0; });
            c.m_prepare(mapper, viewport, &m_other);
            // Armed after the preparation: the case of a key released elsewhere first presses A,
            // and that report would already close the viewport.
            closer.m_armed = true;
            c.m_trigger(mapper, viewport, &m_other);
            EXPECT_TRUE(alive.isNull()) << c.m_name;
            // Exactly one closing proves that the listener was reached and that reports made
            // during the destruction did not start another.
            EXPECT_EQ(closer.m_closings, 1) << c.m_name;
            EXPECT_EQ(reports, 0) << c.m_name << ": nothing is reported by a mapper that is gone";
            delete alive.data();
        }
    }

    TEST_F(QtEventToVqInputMapperTest, TheSyntheticDevicesAreBuiltThroughTheirOwnAllocator)
    {
        auto* second = new QtEventToVqInputMapper(&m_other, 8);
        // Deleted by hand, so that both building and destroying the devices have run before the
        // asserts are read.
        delete second;
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << "the mouse device is larger than the mouse it derives from";
    }

    TEST_F(QtEventToVqInputMapperTest, SyntheticDevicesAreIndexedPastTheRealOnes)
    {
        // The mapper's id is shifted by 1000 to give the device index: 7 becomes 1007 and 0
        // becomes 1000.
        EXPECT_EQ(VqToolsFramework::GetSyntheticKeyboardDeviceId(7), VqFramework::InputDeviceId("keyboard", 1007));
        EXPECT_EQ(VqToolsFramework::GetSyntheticMouseDeviceId(0), VqFramework::InputDeviceId("mouse", 1000));
        // The widget is 200 by 100, so (0.5, 0.25) becomes (100, 25).
        const QPoint widget = m_mapper->NormalizedPositionToWidgetPosition(VQ::Vector2(0.5f, 0.25f));
        EXPECT_EQ(widget, QPoint(100, 25));
        // The way back divides by the size: 50 / 200 is 0.25 and 50 / 100 is 0.5.
        const VQ::Vector2 normalized = m_mapper->WidgetPositionToNormalizedPosition(QPoint(50, 50));
        EXPECT_FLOAT_EQ(normalized.GetX(), 0.25f);
        EXPECT_FLOAT_EQ(normalized.GetY(), 0.5f);
        // Positions far outside the widget stay on their side of it, at the farthest pixel there is.
        const float far = 1e30f;
        // 1e30 times the width is far beyond an int, and converting such a float is undefined in
        // C++, so the value must be limited before it is converted.
        EXPECT_EQ(m_mapper->NormalizedPositionToWidgetPosition(VQ::Vector2(far, -far)), QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
        // NaN compares false with everything and slips through a plain range check, so it needs
        // its own answer, which is 0. The other axis is not affected: 0.5 of 100 is 50.
        EXPECT_EQ(m_mapper->NormalizedPositionToWidgetPosition(VQ::Vector2(std::numeric_limits<float>::quiet_NaN(), 0.5f)), QPoint(0, 50));
    }
    TEST_F(QtEventToVqInputMapperTest, ACollapsedViewportReportsFinitePositionsAndDeltas)
    {
        // A splitter may fold the viewport to nothing while a drag still sends it moves.
        int step = 0;
        // Each axis is zero once alone and once together with the other, as either one can end up
        // as a divisor.
        for (const QSize& size : { QSize(0, 100), QSize(200, 0), QSize(0, 0) })
        {
            m_viewport.setGeometry(QRect(QPoint(100, 50), size));
            m_updates.clear();
            // The point moves on each time, to x = 140, 150 and 160, so there is a real movement
            // to scale in every round.
            Move(QPoint(130 + 10 * ++step, 70));
            // Without an update the loop below would check nothing and still pass.
            ASSERT_FALSE(m_updates.empty());
            for (const Update& update : m_updates)
            {
                EXPECT_TRUE(std::isfinite(update.m_value)) << update.m_channel << " " << size.width() << "x" << size.height();
            }
            // The conversion is also called directly, since a caller can reach it without any
            // move; 30 / 0 would be infinite.
            const VQ::Vector2 normalized = m_mapper->WidgetPositionToNormalizedPosition(QPoint(30, 20));
            EXPECT_TRUE(std::isfinite(normalized.GetX()) && std::isfinite(normalized.GetY())) << size.width() << "x" << size.height();
        }
    }
} // namespace
