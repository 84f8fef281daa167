/*
 * Checks how a keyboard device turns the keys and texts queued by its platform into events, and
 * how it copes with having no platform, getting a new one, or being destroyed in the middle of a
 * tick. Tests queue raw input on the scripted platform, and TickInputDevice then drains the
 * queues, texts before keys, moving each key's channel through began, updated, ended and idle.
 * Text-entry requests take another path: they are addressed by device id, and one device at that
 * id answers. Listeners in several tests call back into the platform or the device while a tick
 * runs, which is where the order of the drain matters most.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/VirtualKeyboard/InputDeviceVirtualKeyboard.h>

#include <Tests/Common/RecordingTrace.h>

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace InputDeviceKeyboardTests
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceKeyboard;
    using Key = VqFramework::InputDeviceKeyboard::Key;
    using State = VqFramework::InputChannel::State;
    using VqInputTest::Recorder;

    using VqInputTest::ScriptedFactory;
    using VqInputTest::ScriptedKeyboard;

    // The factory is handed to the keyboard directly, so these tests need none registered
    // globally. It must stay declared ahead of the keyboard, whose initializer takes its address.
    struct Keyboard : ::testing::Test
    {
        ScriptedFactory m_factory;
        InputDeviceKeyboard m_keyboard{ InputDeviceKeyboard::Id, &m_factory };
        // Ask for this again after a replacement instead of keeping the reference, since the
        // implementation it refers to may be gone by then.
        ScriptedKeyboard& Platform() { return *static_cast<ScriptedKeyboard*>(m_keyboard.GetImplementation()); }
        const VqFramework::InputChannel& Channel(const InputChannelId& id) { return *m_keyboard.GetInputChannelsById().at(id); }
    };

    TEST(KeyboardWithoutPlatform, ExistsUnsupportedWithAllItsKeysIdle)
    {
        // A factory left registered by another test would give the keyboard below a platform and
        // make the checks that follow meaningless, so the test stops here if there is one.
        ASSERT_EQ(VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Get(), nullptr);
        InputDeviceKeyboard keyboard;
        EXPECT_FALSE(keyboard.IsSupported());
        EXPECT_FALSE(keyboard.IsConnected());
        EXPECT_FALSE(keyboard.HasTextEntryStarted());
        EXPECT_EQ(keyboard.GetAssignedLocalUserId(), 0u);
        keyboard.TickInputDevice();
        keyboard.TextEntryStart({});
        keyboard.TextEntryStop();
        // Unlike the gamepad, which falls back on its own names, a keyboard without a platform
        // leaves the caller's string alone.
        VQStd::string text = "kept";
        keyboard.GetPhysicalKeyOrButtonText(Key::AlphanumericQ, text);
        EXPECT_EQ(text, "kept");
        ASSERT_EQ(keyboard.GetInputChannelsById().size(), 112u);
        for (const auto& entry : keyboard.GetInputChannelsById())
        {
            EXPECT_TRUE(entry.second->IsStateIdle());
        }
        EXPECT_EQ(VqFramework::InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id), &keyboard);

        // Starts as true so that the false below can only have been written by the keyboard
        // answering at this id.
        bool started = true;
        VqFramework::InputTextEntryRequestBus::EventResult(started, InputDeviceKeyboard::Id, &VqFramework::InputTextEntryRequests::HasTextEntryStarted);
        EXPECT_FALSE(started);
    }

    TEST(KeyboardWithoutPlatform, KeyTableNamesAndModifierBits)
    {
        EXPECT_EQ(Key::All.size(), 112u);
        EXPECT_STREQ(Key::All.front().GetName(), "keyboard_key_alphanumeric_0");
        EXPECT_STREQ(Key::All.back().GetName(), "keyboard_key_windows_system_scroll_lock");
        EXPECT_STREQ(Key::EditCapsLock.GetName(), "keyboard_key_edit_capslock");
        EXPECT_STREQ(Key::Function07.GetName(), "keyboard_key_function_F07");
        EXPECT_STREQ(Key::SupplementaryISO.GetName(), "keyboard_key_supplementary_iso");
        // Letter keys are named with a capital, as keyboard_key_alphanumeric_H further down, so
        // equality with this lower-case spelling shows that ids compare without regard to case.
        EXPECT_EQ(InputChannelId("keyboard_key_alphanumeric_a"), Key::AlphanumericA);

        struct Case
        {
            const char* m_name;
            VQ::u32 m_mask;
        };
        // Left and right modifiers have separate bits, so the mask says which side is held. Lock
        // keys do not count as modifiers and give 0, and so does an id from another device.
        for (const Case& c : { Case{ "keyboard_key_modifier_shift_l", 0x10 }, Case{ "keyboard_key_modifier_super_r", 0x80 }, Case{ "keyboard_key_modifier_alt_l", 0x01 },
                 Case{ "keyboard_key_edit_capslock", 0 }, Case{ "keyboard_key_num_lock", 0 }, Case{ "mouse_button_left", 0 } })
        {
            EXPECT_EQ(static_cast<VQ::u32>(VqFramework::GetCorrespondingModifierKeyMask(InputChannelId(c.m_name))), c.m_mask) << c.m_name;
        }
        // The device name decides, whatever the index: 1000 is still a keyboard.
        EXPECT_TRUE(InputDeviceKeyboard::IsKeyboardDevice(InputDeviceId("keyboard", 1000)));
        EXPECT_FALSE(InputDeviceKeyboard::IsKeyboardDevice(InputDeviceId("mouse", 0)));
    }

    TEST_F(Keyboard, ForwardsToItsPlatform)
    {
        EXPECT_TRUE(m_keyboard.IsSupported());
        EXPECT_TRUE(m_keyboard.IsConnected());
        // A keyboard without a platform reports 0 here, so 3 shows that the platform's answer is
        // passed on.
        EXPECT_EQ(m_keyboard.GetAssignedLocalUserId(), 3u);
        // The request goes through the bus by id, so this also checks that the keyboard is
        // connected at its address.
        VqFramework::InputTextEntryRequestBus::Event(InputDeviceKeyboard::Id, &VqFramework::InputTextEntryRequests::TextEntryStart,
            VqFramework::InputTextEntryRequests::VirtualKeyboardOptions{});
        EXPECT_TRUE(m_keyboard.HasTextEntryStarted());
        VQStd::string text;
        m_keyboard.GetPhysicalKeyOrButtonText(Key::AlphanumericQ, text);
        EXPECT_EQ(text, "Q");
    }

    TEST_F(Keyboard, DrainDeliversQueuedKeysInOrderAndKeepsHeldKeysUpdating)
    {
        Recorder recorder;
        // The five entries make four events: A begins and ends within one tick, enter begins, and
        // its second press turns into an update. The release of space finds an idle key and sends
        // nothing.
        Platform().QueueRawKeyEvent(Key::AlphanumericA, true);
        Platform().QueueRawKeyEvent(Key::AlphanumericA, false);
        Platform().QueueRawKeyEvent(Key::EditEnter, true);
        Platform().QueueRawKeyEvent(Key::EditEnter, true);
        Platform().QueueRawKeyEvent(Key::EditSpace, false);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(Channel(Key::AlphanumericA).GetState(), State::Ended);
        EXPECT_EQ(Channel(Key::EditEnter).GetState(), State::Updated);
        EXPECT_EQ(recorder.m_events.size(), 4u) << "a release of an idle key is silent";

        recorder.m_events.clear();
        // The first of these ticks moves A from ended to idle without an event and updates enter;
        // the second updates enter again. That makes two events, both from enter.
        m_keyboard.TickInputDevice();
        m_keyboard.TickInputDevice();
        EXPECT_EQ(Channel(Key::AlphanumericA).GetState(), State::Idle);
        ASSERT_EQ(recorder.m_events.size(), 2u) << "only the held key keeps sending";
        EXPECT_EQ(recorder.m_events[0].m_channel, "keyboard_key_edit_enter");
        EXPECT_EQ(recorder.m_events[1].m_state, State::Updated);

        // The first tick ends enter and the second takes it to idle in silence, so the last
        // recorded event is still the end. Once idle, the key stays quiet in the tick after that.
        Platform().QueueRawKeyEvent(Key::EditEnter, false);
        m_keyboard.TickInputDevice();
        m_keyboard.TickInputDevice();
        EXPECT_EQ(recorder.m_events.back().m_state, State::Ended);
        recorder.m_events.clear();
        m_keyboard.TickInputDevice();
        EXPECT_TRUE(recorder.m_events.empty());
    }

    // Starts as false, so an id at which nobody answers reads as not started.
    bool TextEntryStartedAt(const InputDeviceId& id)
    {
        bool started = false;
        VqFramework::InputTextEntryRequestBus::EventResult(started, id, &VqFramework::InputTextEntryRequests::HasTextEntryStarted);
        return started;
    }

    TEST_F(Keyboard, ALaterKeyboardAtTheSameIdLeavesTheFirstAnsweringTextEntry)
    {
        // Scripts build keyboards at the id of the system's own, and the text-entry address holds one handler:
        // a later device there, of either keyboard kind, must not take it from the first for good.
        VqTest::RecordingTrace trace;
        using Requests = VqFramework::InputTextEntryRequests;
        using Maker = std::unique_ptr<VqFramework::InputDevice> (*)(ScriptedFactory&);
        // Lambdas without captures convert to the plain function pointer type of Maker. The
        // virtual keyboard is built with a null factory, so it takes the parameter without using
        // it.
        const std::pair<const char*, Maker> laterDevices[] = {
            { "a keyboard", [](ScriptedFactory& factory) -> std::unique_ptr<VqFramework::InputDevice>
                { return std::make_unique<InputDeviceKeyboard>(InputDeviceKeyboard::Id, &factory); } },
            { "a virtual keyboard", [](ScriptedFactory&) -> std::unique_ptr<VqFramework::InputDevice>
                { return std::make_unique<VqFramework::InputDeviceVirtualKeyboard>(InputDeviceKeyboard::Id, nullptr); } },
        };
        for (const auto& [kind, make] : laterDevices)
        {
            // The pass without requests during the overlap shows that the first keyboard answers
            // afterwards even if nothing was asked of it meanwhile.
            for (const bool startWhileBothExist : { false, true })
            {
                SCOPED_TRACE(std::string(kind) + (startWhileBothExist ? ", requests while both exist" : ", requests after the later went"));
                std::unique_ptr<VqFramework::InputDevice> later = make(m_factory);
                if (startWhileBothExist)
                {
                    VqFramework::InputTextEntryRequestBus::Event(InputDeviceKeyboard::Id, &Requests::TextEntryStart, Requests::VirtualKeyboardOptions{});
                    EXPECT_TRUE(Platform().m_textEntry) << "the first keyboard keeps its address";
                    // Brings the flag back to false; otherwise the check after the later device
                    // has gone could pass on this earlier start.
                    VqFramework::InputTextEntryRequestBus::Event(InputDeviceKeyboard::Id, &Requests::TextEntryStop);
                }
                // The later device leaves the bus here, and this must not take the first
                // keyboard's connection with it.
                later.reset();
                VqFramework::InputTextEntryRequestBus::Event(InputDeviceKeyboard::Id, &Requests::TextEntryStart, Requests::VirtualKeyboardOptions{});
                EXPECT_TRUE(Platform().m_textEntry) << "the first keyboard answers once the later one is gone";
                EXPECT_TRUE(TextEntryStartedAt(InputDeviceKeyboard::Id));
                VqFramework::InputTextEntryRequestBus::Event(InputDeviceKeyboard::Id, &Requests::TextEntryStop);
                EXPECT_FALSE(Platform().m_textEntry);
            }
        }
        // The front element is read only when the check fails, and then the list is not empty: the
        // streamed message of a gtest check is not evaluated on success.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(KeyboardTeardown, TheKeyboardThatWaitedLongestTakesOverTextEntry)
    {
        VqTest::RecordingTrace trace;
        // An id apart from the default keyboard id, shared here by the three keyboards of this
        // test.
        const InputDeviceId id("keyboard", 7);
        ScriptedFactory factory;
        std::vector<std::unique_ptr<InputDeviceKeyboard>> keyboards;
        for (int i = 0; i < 3; ++i)
        {
            keyboards.push_back(std::make_unique<InputDeviceKeyboard>(id, &factory));
        }
        // Each keyboard in turn goes first: the next in creation order answers, and no one once the last has gone.
        while (!keyboards.empty())
        {
            // Destroys the keyboard that has been answering. After the first pass two are left,
            // and index 0 is now the second one created, which must have taken over.
            keyboards.erase(keyboards.begin());
            VqFramework::InputTextEntryRequestBus::Event(id, &VqFramework::InputTextEntryRequests::TextEntryStart,
                VqFramework::InputTextEntryRequests::VirtualKeyboardOptions{});
            for (std::size_t i = 0; i < keyboards.size(); ++i)
            {
                // Checking the others as well shows that the request reached one keyboard and was
                // not handed to those still waiting.
                EXPECT_EQ(static_cast<ScriptedKeyboard*>(keyboards[i]->GetImplementation())->m_textEntry, i == 0)
                    << keyboards.size() << " left, keyboard " << i;
            }
            // After the last erase the list is empty and the helper's false comes back unchanged,
            // so the expected value turns to false as well.
            EXPECT_EQ(TextEntryStartedAt(id), !keyboards.empty()) << keyboards.size() << " left";
            VqFramework::InputTextEntryRequestBus::Event(id, &VqFramework::InputTextEntryRequests::TextEntryStop);
        }
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(KeyboardTeardown, HeldKeysEndWhileTheKeyboardListsOnlyLiveChannels)
    {
        ScriptedFactory factory;
        auto keyboard = std::make_unique<InputDeviceKeyboard>(InputDeviceKeyboard::Id, &factory);
        // Refers into the keyboard, so it must not be used after the reset below.
        auto& platform = *static_cast<ScriptedKeyboard*>(keyboard->GetImplementation());
        platform.QueueRawKeyEvent(Key::AlphanumericA, true);
        platform.QueueRawKeyEvent(Key::AlphanumericB, true);
        platform.QueueRawKeyEvent(Key::EditEnter, true);
        // One tick starts all three keys, and with no release queued they are still held when the
        // keyboard goes.
        keyboard->TickInputDevice();

        // Created after the tick so that the presses are not counted: the three events it sees are
        // the ends sent during destruction.
        VqInputTest::ListedChannelsWatcher watcher(InputDeviceKeyboard::Id);
        keyboard.reset();
        EXPECT_EQ(watcher.m_events, 3) << "each held key ends as the keyboard goes";
        EXPECT_TRUE(watcher.m_staleNames.empty()) << "listed after they were destroyed: " << ::testing::PrintToString(watcher.m_staleNames);
    }

    TEST_F(Keyboard, TextReachesListenersBeforeAnyKeyOfTheSameTick)
    {
        std::vector<std::string> log;
        // One object listens to both buses, so keys and texts land in a single log and their
        // relative order can be compared.
        struct Both
            : VqFramework::InputChannelNotificationBus::Handler
            , VqFramework::InputTextNotificationBus::Handler
        {
            explicit Both(std::vector<std::string>& log)
                : m_log(log)
            {
                // Both bases offer a BusConnect, so each call has to name the handler it means.
                VqFramework::InputChannelNotificationBus::Handler::BusConnect();
                VqFramework::InputTextNotificationBus::Handler::BusConnect();
            }
            ~Both() override
            {
                VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
                VqFramework::InputTextNotificationBus::Handler::BusDisconnect();
            }
            void OnInputChannelEvent(const VqFramework::InputChannel& channel, bool&) override { m_log.push_back(channel.GetInputChannelId().GetName()); }
            void OnInputTextEvent(const VQStd::string& text, bool& consumed) override
            {
                // The flag is logged before it is set. If one text's consumed flag carried over to
                // the next, the second entry would start with "consumed:" instead of "text:".
                m_log.push_back(std::string(consumed ? "consumed:" : "text:") + text.c_str());
                consumed = true;
            }
            std::vector<std::string>& m_log;
        } both(log);
        // The key is queued before both texts and still has to arrive after them.
        Platform().QueueRawKeyEvent(Key::AlphanumericH, true);
        Platform().QueueRawTextEvent("h");
        // One character made of two UTF-8 bytes, which must arrive as a single event and not be
        // split.
        Platform().QueueRawTextEvent("\xC3\xA9");
        m_keyboard.TickInputDevice();
        EXPECT_EQ(log, (std::vector<std::string>{ "text:h", "text:\xC3\xA9", "keyboard_key_alphanumeric_H" }));
    }

    TEST_F(Keyboard, ModifierBitIsSetBeforeTheKeysEventAndClearedOnRelease)
    {
        VQ::u32 bitsSeen = 0;
        struct Watch : VqFramework::InputChannelEventListener
        {
            explicit Watch(VQ::u32& bits)
                : InputChannelEventListener(true)
                , m_bits(bits)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // Read inside the event, so it shows the bits as a listener finds them and not as
                // they stand after the tick. The cast result is used directly, which requires
                // every channel seen here to carry ModifierKeyStates as its custom data.
                m_bits = VQ::RttiCast<const VqFramework::ModifierKeyStates>(channel.GetCustomData())->m_activeModifierKeys;
                return false;
            }
            VQ::u32& m_bits;
        } watch(bitsSeen);
        Platform().QueueRawKeyEvent(Key::ModifierShiftL, true);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(bitsSeen, 0x10u);
        // The release event must already see the bit cleared, because this listener reads nothing
        // after the event.
        Platform().QueueRawKeyEvent(Key::ModifierShiftL, false);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(bitsSeen, 0u);
    }

    TEST_F(Keyboard, UnknownIdsAreDroppedWithAWarningAndTheRestIsProcessed)
    {
        VqTest::RecordingTrace trace;
        // Queued ahead of escape, so that escape beginning shows the drain goes on past an entry
        // it cannot place.
        Platform().QueueRawKeyEvent(InputChannelId("mouse_button_left"), true);
        Platform().QueueRawKeyEvent(Key::Escape, true);
        m_keyboard.TickInputDevice();
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "ProcessRawInputEventQueues: Raw input event queued with unrecognized id: mouse_button_left" }));
        EXPECT_TRUE(Channel(Key::Escape).IsStateBegan());
        // Without this the warning of the first tick would still be in the list and hide whether
        // the second tick repeats it.
        trace.Clear();
        m_keyboard.TickInputDevice();
        EXPECT_TRUE(trace.Warnings().empty()) << "the unknown entry was dropped";
    }

    TEST_F(Keyboard, ResetWithQueuedEventsIdlesAtOnceAndTheQueueStillApplies)
    {
        // Control is held by a finished tick while Z below is only queued, so the reset meets one
        // key of each kind.
        Platform().QueueRawKeyEvent(Key::ModifierCtrlR, true);
        m_keyboard.TickInputDevice();
        Platform().QueueRawKeyEvent(Key::AlphanumericZ, true);
        // Acts on the channels and the modifier bits at once, without waiting for a tick, but
        // leaves the queue alone: Z begins with the next tick.
        Platform().ResetInputChannelStates();
        EXPECT_TRUE(Channel(Key::ModifierCtrlR).IsStateIdle());
        EXPECT_EQ(VQ::RttiCast<const VqFramework::ModifierKeyStates>(Channel(Key::ModifierCtrlR).GetCustomData())->m_activeModifierKeys, 0u);
        m_keyboard.TickInputDevice();
        EXPECT_TRUE(Channel(Key::AlphanumericZ).IsStateBegan());
    }

    TEST_F(Keyboard, ReplacingTheImplementationNeedsAFactoryThatMakesOne)
    {
        using Request = VqFramework::InputDeviceImplementationRequest<InputDeviceKeyboard>;
        auto* before = m_keyboard.GetImplementation();
        // A null factory is no request to remove the platform: the current implementation stays.
        Request::Bus::Broadcast(&Request::ReplaceImplementation, nullptr);
        EXPECT_EQ(m_keyboard.GetImplementation(), before);
        ScriptedFactory none;
        // This factory exists but makes no implementation. The keyboard must notice that before
        // letting go of the one it has, or it would end up unsupported.
        none.m_makeNone = true;
        Request::Bus::Event(InputDeviceKeyboard::Id, &Request::ReplaceImplementation, &none);
        EXPECT_EQ(m_keyboard.GetImplementation(), before);
        ScriptedFactory another;
        // Only this request, with a factory that delivers, may lead to an exchange, and the
        // keyboard has to be supported afterwards.
        Request::Bus::Event(InputDeviceKeyboard::Id, &Request::ReplaceImplementation, &another);
        EXPECT_NE(m_keyboard.GetImplementation(), nullptr);
        EXPECT_TRUE(m_keyboard.IsSupported());
    }

    TEST_F(Keyboard, EventsQueuedWhileTheQueuesDrainComeWithTheNextTick)
    {
        // The platform may report more while a listener handles a key (a dialog it opens pumps
        // the window events): nothing queued then is lost or walked over half-way.
        struct QueueMore : VqFramework::InputChannelEventListener
        {
            explicit QueueMore(ScriptedKeyboard& platform)
                : InputChannelEventListener(0, true)
                , m_platform(platform)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // Limited to the start of A, so the extra input is queued once; the end of A in
                // the next tick does not set it off again.
                if (channel.GetInputChannelId() == Key::AlphanumericA && channel.IsStateBegan())
                {
                    m_platform.QueueRawKeyEvent(Key::AlphanumericA, false);
                    m_platform.QueueRawTextEvent("typed");
                    // Adds 111 entries, B as a press and the others as releases. So many at once
                    // would probably make a growing container move its storage, which would break
                    // a drain still walking the same queue.
                    for (const InputChannelId& id : Key::All)
                    {
                        if (id != Key::AlphanumericA)
                        {
                            m_platform.QueueRawKeyEvent(id, id == Key::AlphanumericB);
                        }
                    }
                }
                return false;
            }
            ScriptedKeyboard& m_platform;
        } more(Platform());
        Recorder recorder;
        struct Texts : VqFramework::InputTextNotificationBus::Handler
        {
            Texts() { BusConnect(); }
            ~Texts() override { BusDisconnect(); }
            void OnInputTextEvent(const VQStd::string& text, bool&) override { m_texts.push_back(text.c_str()); }
            std::vector<std::string> m_texts;
        } texts;
        Platform().QueueRawKeyEvent(Key::AlphanumericA, true);
        m_keyboard.TickInputDevice();
        // The first tick delivers what was queued before it began, the press of A. The release,
        // the other keys and the text all wait.
        EXPECT_EQ(recorder.States(), (std::vector<State>{ State::Began }));
        EXPECT_TRUE(texts.m_texts.empty());
        // Cleared so that the count at the end covers the second tick alone.
        recorder.m_events.clear();
        m_keyboard.TickInputDevice();
        EXPECT_TRUE(Channel(Key::AlphanumericA).IsStateEnded()) << "the release queued during the drain is not dropped";
        EXPECT_TRUE(Channel(Key::AlphanumericB).IsStateBegan());
        EXPECT_EQ(texts.m_texts, (std::vector<std::string>{ "typed" }));
        EXPECT_EQ(recorder.m_events.size(), 2u) << "A ends and B begins; the releases of idle keys send nothing";
    }

    TEST_F(Keyboard, AReplacementAskedForDuringTheTickTakesOverAfterIt)
    {
        // A listener of the keys' events installs another implementation while the current one
        // drains its queues: the current one must finish its tick before it goes.
        using Request = VqFramework::InputDeviceImplementationRequest<InputDeviceKeyboard>;
        struct ReplaceOnPress : VqFramework::InputChannelEventListener
        {
            explicit ReplaceOnPress(ScriptedFactory& factory)
                : InputChannelEventListener(0, true)
                , m_factory(factory)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // The count goes up for began events only, because the second condition is
                // evaluated just when the first holds. The request is sent at the first press, and
                // the later ones are only counted.
                if (channel.IsStateBegan() && ++m_began == 1)
                {
                    Request::Bus::Event(InputDeviceKeyboard::Id, &Request::ReplaceImplementation, &m_factory);
                }
                return false;
            }
            ScriptedFactory& m_factory;
            int m_began = 0;
        } listener(m_factory);
        // Kept for comparing addresses only; after the replacement it may no longer point to a
        // live object.
        auto* before = m_keyboard.GetImplementation();
        // Queues every key, so 111 presses are still undelivered when the replacement is asked for
        // at the first one.
        for (const InputChannelId& id : Key::All)
        {
            Platform().QueueRawKeyEvent(id, true);
        }
        m_keyboard.TickInputDevice();
        // Fewer than 112 would mean that the old implementation was dropped with part of its queue
        // undelivered.
        EXPECT_EQ(listener.m_began, 112) << "every queued key of the tick is delivered";
        EXPECT_NE(m_keyboard.GetImplementation(), before);
        // Platform() now returns the replacement. A was pressed through the old implementation, so
        // its end also shows that a held key stays held across the exchange; from idle, a release
        // would send nothing.
        Platform().QueueRawKeyEvent(Key::AlphanumericA, false);
        m_keyboard.TickInputDevice();
        EXPECT_TRUE(Channel(Key::AlphanumericA).IsStateEnded()) << "the replacement drives the keys from the next tick on";
    }

    TEST(KeyboardTeardown, AListenerMayDestroyTheKeyboardWhileItsTickDeliversTheQueue)
    {
        for (const bool byText : { false, true })
        {
            SCOPED_TRACE(byText ? "at a text event" : "at a key event");
            ScriptedFactory factory;
            VqInputTest::DestroyingListener<InputDeviceKeyboard> destroyer;
            destroyer.Tick<ScriptedKeyboard>(factory, InputDeviceKeyboard::Id,
                [byText](ScriptedKeyboard& platform)
                {
                    // The second text is the one that must not arrive after the keyboard goes at
                    // the first. In this case the expected log is just "text a": no key has begun
                    // yet, so none has to end either.
                    if (byText)
                    {
                        platform.QueueRawTextEvent("a");
                        platform.QueueRawTextEvent("b");
                    }
                    // Queued in both cases. With texts in front none of these keys may show up,
                    // and without them only the first may, held and then ended by the destruction.
                    for (const InputChannelId& id : { Key::AlphanumericA, Key::AlphanumericB, Key::EditEnter, Key::EditSpace })
                    {
                        platform.QueueRawKeyEvent(id, true);
                    }
                });
            // Nothing of the tick follows the event the keyboard went at.
            EXPECT_EQ(destroyer.m_events, byText ? std::vector<std::string>{ "text a" } : destroyer.FirstChannelHeldThenEnded());
            // The id must be free again, with no entry left that leads to the destroyed keyboard.
            EXPECT_EQ(VqFramework::InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id), nullptr);
        }
    }

    TEST(KeyboardWithoutPlatform, ScriptsSeeTheNameAndOneConstantPerKey)
    {
        // A context of the test's own, so what is counted below comes from this one Reflect call.
        VQ::BehaviorContext behavior;
        InputDeviceKeyboard::Reflect(&behavior);
        const auto found = behavior.m_classesByName.find("InputDeviceKeyboard");
        // Stops the test when the class is absent, because the lines below follow the iterator.
        ASSERT_NE(found, behavior.m_classesByName.end());
        // The 112 keys plus the "name" property.
        EXPECT_EQ(found->second->m_properties.size(), 113u);
        EXPECT_TRUE(found->second->m_properties.contains("name"));
        EXPECT_TRUE(found->second->m_properties.contains("keyboard_key_edit_capslock"));
    }
} // namespace InputDeviceKeyboardTests
