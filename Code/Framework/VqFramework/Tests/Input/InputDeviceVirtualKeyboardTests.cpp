/*
 * Checks how the virtual keyboard device turns text and commands queued on its platform side into
 * bus events, and how text-entry requests travel the other way. A scripted platform plays the
 * on-screen keyboard: a test queues raw events on it, ticks the device, and compares the entries a
 * listener wrote down. Queued events wait for a tick, so each expectation depends on the tick
 * before it. Further tests cover lifetime: a keyboard destroyed by its own listener, one without a
 * platform, and two at one id.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/VirtualKeyboard/InputDeviceVirtualKeyboard.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace InputDeviceVirtualKeyboardTests
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceVirtualKeyboard;
    using Command = VqFramework::InputDeviceVirtualKeyboard::Command;

    // The using declarations sit in the public section so that tests can call the base's queue
    // functions directly. The tick does nothing but drain those queues.
    class ScriptedOnScreenKeyboard : public InputDeviceVirtualKeyboard::Implementation
    {
    public:
        using Implementation::Implementation;
        using Implementation::QueueRawCommandEvent;
        using Implementation::QueueRawTextEvent;
        bool IsConnected() const override { return true; }
        bool HasTextEntryStarted() const override { return m_shown; }
        void TextEntryStart(const VqFramework::InputTextEntryRequests::VirtualKeyboardOptions&) override { m_shown = true; }
        void TextEntryStop() override { m_shown = false; }
        void TickInputDevice() override { ProcessRawEventQueues(); }
        // Written only by TextEntryStart and TextEntryStop, so it tells a test whether a request
        // really got as far as the platform.
        bool m_shown = false;
    };

    // Gives each keyboard built with it a platform of its own whose shown flag starts false. The
    // casts from GetImplementation rely on this being the one source of platforms.
    struct ScriptedFactory : InputDeviceVirtualKeyboard::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceVirtualKeyboard::Implementation> Create(InputDeviceVirtualKeyboard& device) override
        {
            return VQStd::make_unique<ScriptedOnScreenKeyboard>(device);
        }
    };

    //! Logs text and channel events in the order they arrive.
    struct Log
        : VqFramework::InputChannelNotificationBus::Handler
        , VqFramework::InputTextNotificationBus::Handler
    {
        Log()
        {
            // Both bases bring a BusConnect of their own, so the calls must name the base;
            // unqualified they would be ambiguous.
            VqFramework::InputChannelNotificationBus::Handler::BusConnect();
            VqFramework::InputTextNotificationBus::Handler::BusConnect();
        }
        ~Log() override
        {
            VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
            VqFramework::InputTextNotificationBus::Handler::BusDisconnect();
        }
        void OnInputChannelEvent(const VqFramework::InputChannel& channel, bool&) override
        {
            // Only idle is told apart; a channel in whichever other state is written as active.
            m_entries.push_back(std::string(channel.GetInputChannelId().GetName()) + (channel.IsStateIdle() ? " idle" : " active"));
        }
        void OnInputTextEvent(const VQStd::string& text, bool&) override { m_entries.push_back(std::string("text ") + text.c_str()); }
        std::vector<std::string> m_entries;
    };

    // Member order matters. The factory must exist before the keyboard that is given its address,
    // and the log comes last so that it connects after the keyboard is built and disconnects
    // before the keyboard is destroyed.
    struct VirtualKeyboard : ::testing::Test
    {
        ScriptedFactory m_factory;
        InputDeviceVirtualKeyboard m_keyboard{ InputDeviceVirtualKeyboard::Id, &m_factory };
        // Asks the keyboard each time instead of keeping a reference, because
        // ReplaceImplementation swaps the object behind it.
        ScriptedOnScreenKeyboard& Platform() { return *static_cast<ScriptedOnScreenKeyboard*>(m_keyboard.GetImplementation()); }
        Log m_log;
    };

    TEST(VirtualKeyboardTeardown, AListenerMayDestroyTheKeyboardWhileItsTickDeliversTheQueue)
    {
        // Texts go out before commands: the keyboard may go at either.
        for (const bool byText : { false, true })
        {
            SCOPED_TRACE(byText ? "at a text event" : "at a command event");
            ScriptedFactory factory;
            VqInputTest::DestroyingListener<InputDeviceVirtualKeyboard> destroyer;
            destroyer.Tick<ScriptedOnScreenKeyboard>(factory, InputDeviceVirtualKeyboard::Id,
                [byText](ScriptedOnScreenKeyboard& platform)
                {
                    // Commands are queued in both passes. Without text the first event is
                    // EditEnter's, and NavigationBack must not follow it; with text, "a" ends the
                    // keyboard, and "b" and both commands are lost with it.
                    if (byText)
                    {
                        platform.QueueRawTextEvent("a");
                        platform.QueueRawTextEvent("b");
                    }
                    platform.QueueRawCommandEvent(Command::EditEnter);
                    platform.QueueRawCommandEvent(Command::NavigationBack);
                });
            EXPECT_EQ(destroyer.m_events, std::vector<std::string>{ byText ? "text a" : "virtual_keyboard_edit_clear held" })
                << "nothing of the tick follows the event the keyboard went at";
        }
    }

    TEST(VirtualKeyboardWithoutPlatform, ExistsUnsupportedAndNeverStartsTextEntry)
    {
        InputDeviceVirtualKeyboard keyboard;
        EXPECT_FALSE(keyboard.IsSupported());
        EXPECT_FALSE(keyboard.IsConnected());
        keyboard.TextEntryStart({});
        EXPECT_FALSE(keyboard.HasTextEntryStarted());
        // The index takes no part in this check: number 4 still counts as a virtual keyboard,
        // while another name does not.
        EXPECT_TRUE(InputDeviceVirtualKeyboard::IsVirtualKeyboardDevice(InputDeviceId("virtual_keyboard", 4)));
        EXPECT_FALSE(InputDeviceVirtualKeyboard::IsVirtualKeyboardDevice(InputDeviceId("keyboard")));
    }

    TEST_F(VirtualKeyboard, TextComesBeforeCommandsWhateverTheQueueOrder)
    {
        for (bool commandFirst : { false, true })
        {
            // The log belongs to the fixture and lives through both passes, so the first pass's
            // entries must go before the second is compared.
            m_log.m_entries.clear();
            if (commandFirst)
            {
                Platform().QueueRawCommandEvent(Command::NavigationBack);
            }
            Platform().QueueRawTextEvent("hi");
            if (!commandFirst)
            {
                Platform().QueueRawCommandEvent(Command::NavigationBack);
            }
            m_keyboard.TickInputDevice();
            EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{ "text hi", "virtual_keyboard_navigation_back idle" })) << commandFirst;
        }
    }

    TEST_F(VirtualKeyboard, EventsQueuedWhileTheQueuesAreDeliveredComeWithTheNextTick)
    {
        // A platform may report more text or commands while a listener handles the first text
        // (an input method reacting to it): those are neither dropped nor walked over.
        struct Echo : VqFramework::InputTextNotificationBus::Handler
        {
            explicit Echo(ScriptedOnScreenKeyboard& platform)
                : m_platform(platform)
            {
                BusConnect();
            }
            ~Echo() override { BusDisconnect(); }
            void OnInputTextEvent(const VQStd::string& text, bool&) override
            {
                // Reacting to "hi" alone keeps the echo finite: answering "again" too would queue
                // twenty more for each of the twenty in the second tick.
                if (text == "hi")
                {
                    // Many entries rather than one, so that a queue still being walked would be
                    // likely to outgrow its storage and move it under the loop.
                    for (int i = 0; i < 20; ++i)
                    {
                        m_platform.QueueRawTextEvent("again");
                    }
                    // Queued during the text phase, before the tick has delivered a command, and
                    // yet it must wait. The tick therefore has to set both queues aside before it
                    // calls the first listener.
                    m_platform.QueueRawCommandEvent(Command::EditClear);
                }
            }
            ScriptedOnScreenKeyboard& m_platform;
        } echo(Platform());
        Platform().QueueRawTextEvent("hi");
        Platform().QueueRawCommandEvent(Command::NavigationBack);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{ "text hi", "virtual_keyboard_navigation_back idle" }));
        m_log.m_entries.clear();
        m_keyboard.TickInputDevice();
        std::vector<std::string> expected(20, "text again");
        expected.push_back("virtual_keyboard_edit_enter idle");
        EXPECT_EQ(m_log.m_entries, expected);
    }

    TEST_F(VirtualKeyboard, CommandsCarryTheNamesScriptsKnowThemByAndRepeat)
    {
        // The edit commands cross names: clear is named edit_enter and enter edit_clear.
        Platform().QueueRawCommandEvent(Command::EditClear);
        Platform().QueueRawCommandEvent(Command::EditClear);
        Platform().QueueRawCommandEvent(Command::EditEnter);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{ "virtual_keyboard_edit_enter idle", "virtual_keyboard_edit_enter idle", "virtual_keyboard_edit_clear idle" }));
        m_log.m_entries.clear();
        m_keyboard.TickInputDevice();
        EXPECT_TRUE(m_log.m_entries.empty()) << "nothing is carried over";
    }

    TEST_F(VirtualKeyboard, UnknownCommandsAreReportedAndTheOthersDelivered)
    {
        VqTest::RecordingTrace trace;
        // A physical keyboard's key id is not a command here, although the names are alike. It
        // stands first in the queue, so a drain that stopped at an unknown id would lose the
        // EditEnter after it.
        Platform().QueueRawCommandEvent(VqFramework::InputDeviceKeyboard::Key::EditEnter);
        Platform().QueueRawCommandEvent(Command::EditEnter);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "InputDeviceVirtualKeyboard::Implementation::ProcessRawEventQueues: Raw input event queued "
                                                               "with unrecognized id: keyboard_key_edit_enter" }));
        EXPECT_EQ(m_log.m_entries, (std::vector<std::string>{ "virtual_keyboard_edit_clear idle" }));
    }

    TEST_F(VirtualKeyboard, ASecondKeyboardAtTheSameIdLeavesTheFirstAnsweringTextEntry)
    {
        // Scripts build their virtual keyboards at the one id the system's keyboard has: the text-entry, device
        // and implementation addresses hold one handler each, and the one that came later must not take them
        // from the first for good.
        VqTest::RecordingTrace trace;
        using Requests = VqFramework::InputTextEntryRequests;
        for (const bool startWhileBothExist : { false, true })
        {
            SCOPED_TRACE(startWhileBothExist ? "requests while both exist" : "requests after the second went");
            // Shares the fixture's factory but gets its own platform, so the two shown flags can
            // be told apart. The reference to that platform is good only until second.reset().
            auto second = std::make_unique<InputDeviceVirtualKeyboard>(InputDeviceVirtualKeyboard::Id, &m_factory);
            auto& secondPlatform = *static_cast<ScriptedOnScreenKeyboard*>(second->GetImplementation());
            if (startWhileBothExist)
            {
                VqFramework::InputTextEntryRequestBus::Event(InputDeviceVirtualKeyboard::Id, &Requests::TextEntryStart, Requests::VirtualKeyboardOptions{});
                EXPECT_TRUE(Platform().m_shown) << "the first keyboard keeps its address";
                EXPECT_FALSE(secondPlatform.m_shown);
            }
            second.reset();
            // In the first pass nothing was started, so this stop merely leaves the flag false; in
            // the second it ends the entry begun while both keyboards existed.
            VqFramework::InputTextEntryRequestBus::Event(InputDeviceVirtualKeyboard::Id, &Requests::TextEntryStop);
            EXPECT_FALSE(Platform().m_shown);
            VqFramework::InputTextEntryRequestBus::Event(InputDeviceVirtualKeyboard::Id, &Requests::TextEntryStart, Requests::VirtualKeyboardOptions{});
            EXPECT_TRUE(Platform().m_shown) << "the first keyboard answers again once the second is gone";
            bool started = false;
            VqFramework::InputTextEntryRequestBus::EventResult(started, InputDeviceVirtualKeyboard::Id, &Requests::HasTextEntryStarted);
            EXPECT_TRUE(started);
            VqFramework::InputTextEntryRequestBus::Event(InputDeviceVirtualKeyboard::Id, &Requests::TextEntryStop);
            EXPECT_EQ(VqFramework::InputDeviceRequests::FindInputDevice(InputDeviceVirtualKeyboard::Id), &m_keyboard);
            const auto* before = m_keyboard.GetImplementation();
            // The request carries a factory, not a finished platform. Afterwards Platform() yields
            // a new object with its flag false, which is what the second pass begins with.
            VqFramework::InputDeviceImplementationRequest<InputDeviceVirtualKeyboard>::Bus::Event(InputDeviceVirtualKeyboard::Id,
                &VqFramework::InputDeviceImplementationRequest<InputDeviceVirtualKeyboard>::ReplaceImplementation, &m_factory);
            EXPECT_NE(m_keyboard.GetImplementation(), before) << "a new platform reaches the first keyboard";
        }
        // The message calls front(), which is undefined on an empty vector. GoogleTest evaluates
        // it only when the expectation fails, and then there is at least one assert to show.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST_F(VirtualKeyboard, TextEntryRequestsReachThePlatformAtItsId)
    {
        VqFramework::InputTextEntryRequestBus::Event(InputDeviceVirtualKeyboard::Id, &VqFramework::InputTextEntryRequests::TextEntryStart,
            VqFramework::InputTextEntryRequests::VirtualKeyboardOptions{});
        // The start is checked through the device and the stop on the platform's own flag, so both
        // ends of the path from bus address to platform are covered.
        EXPECT_TRUE(m_keyboard.HasTextEntryStarted());
        VqFramework::InputTextEntryRequestBus::Event(InputDeviceVirtualKeyboard::Id, &VqFramework::InputTextEntryRequests::TextEntryStop);
        EXPECT_FALSE(Platform().m_shown);
    }
} // namespace InputDeviceVirtualKeyboardTests
