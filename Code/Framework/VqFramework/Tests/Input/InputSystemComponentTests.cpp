/*
 * Checks which input devices an input system component creates and destroys as settings, platform
 * factories and the application type vary, and what happens when its lifecycle changes in the
 * middle of an input update. A test that needs settings or a factory puts them in place before it
 * activates a system, because activation is what makes the devices. Results are read both from the
 * component's getters and from the shared device request bus, so a device left behind shows up.
 * The later tests broadcast TickInput and then act from inside a device tick, a channel event or
 * an end-of-update notification, where devices must outlive the running update.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/System/InputSystemComponent.h>

#include <Tests/Common/ReflectionApplicationStub.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>

#include <utility>

namespace
{
    using VqFramework::InputDeviceGamepad;
    using VqFramework::InputDeviceId;
    using VqFramework::InputDeviceKeyboard;
    using VqFramework::InputDeviceMouse;
    using VqFramework::InputDeviceRequests;

    // The using-declarations make Activate and Deactivate public here, so a test can call them
    // directly, in whatever order it needs, without an entity around the component.
    class TestableInputSystem : public VqFramework::InputSystemComponent
    {
    public:
        using InputSystemComponent::Activate;
        using InputSystemComponent::Deactivate;
    };

    // Reports two supported gamepads but makes no platform half for them, which is enough for
    // tests that look at how many gamepads exist and which ids they get.
    struct GamepadFactory : InputDeviceGamepad::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceGamepad::Implementation> Create(InputDeviceGamepad&) override { return nullptr; }
        VQ::u32 GetSupportedGamepadCount() const override { return 2; }
    };

    //! Counts keyboards made: an address may come back from the allocator, a count cannot.
    struct CountingFactory : InputDeviceKeyboard::ImplementationFactory
    {
        VQStd::unique_ptr<InputDeviceKeyboard::Implementation> Create(InputDeviceKeyboard&) override
        {
            // Counted before the null return, so a keyboard without a platform half is counted
            // too. The tests read this as the number of keyboards created so far.
            ++m_created;
            return nullptr;
        }
        int m_created = 0;
    };

    //! Answers the application-type query with a chosen mask.
    struct ApplicationOfType : VqTest::ReflectionApplicationStub
    {
        explicit ApplicationOfType(VQ::u32 mask)
            : m_mask(mask)
        {
        }
        void QueryApplicationType(VQ::ApplicationTypeQuery& query) const override { query.m_maskValue = m_mask; }
        VQ::u32 m_mask;
    };

    // Gives each test its own settings registry and one system that stays inactive until the test
    // activates it. Some tests leave m_system alone and build their own systems, which read the
    // same registry.
    struct InputSystem : ::testing::Test
    {
        InputSystem() { VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_settings); }
        // The destructor body runs before the members are destroyed, so the registry is already
        // unregistered when m_system goes.
        ~InputSystem() override { VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_settings); }

        VQ::SettingsRegistryImpl m_settings;
        TestableInputSystem m_system;
    };

    TEST_F(InputSystem, WithoutAnyPlatformItCreatesSilentDevicesAndNoGamepads)
    {
        // Asks for four gamepads although no gamepad factory is registered; the count expected
        // below is 0, so the request alone creates none.
        m_settings.Set("/ZENO/InputSystem/GamepadsEnabled", VQ::u64(4));
        m_system.Activate();
        EXPECT_EQ(m_system.GetGamepadsEnabled(), 0u);
        EXPECT_TRUE(m_system.GetGamepads().empty());
        ASSERT_NE(m_system.GetKeyboard(), nullptr);
        // With no keyboard factory registered the device object still exists and sits on the bus,
        // but reports itself unsupported. Callers can therefore hold a keyboard that delivers
        // nothing.
        EXPECT_FALSE(m_system.GetKeyboard()->IsSupported());
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id), m_system.GetKeyboard());
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceMouse::Id), m_system.GetMouse());
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceGamepad::IdForIndex0), nullptr);
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(VqFramework::InputDeviceTouch::Id), m_system.GetTouch());
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(VqFramework::InputDeviceMotion::Id), m_system.GetMotion());
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(VqFramework::InputDeviceVirtualKeyboard::Id), m_system.GetVirtualKeyboard());
        ASSERT_NE(m_system.GetVirtualKeyboard(), nullptr);
        // Nothing is expected of this tick by value: it sends a frame through while the devices
        // have no platform half, and the test passes if that goes through without a crash.
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint());
        m_system.Deactivate();
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id), nullptr);
    }

    TEST_F(InputSystem, ActivateAndDeactivateInEveryOrderLeaveOneSetOfDevicesOrNone)
    {
        VqTest::LifecycleCalls<TestableInputSystem> calls;
        calls.make = [] { return std::make_unique<TestableInputSystem>(); };
        // Reports a start as successful when the system holds a keyboard afterwards, since
        // Activate itself gives no result here.
        calls.start = [](TestableInputSystem& system)
        {
            system.Activate();
            return system.GetKeyboard() != nullptr;
        };
        calls.stop = [](TestableInputSystem& system) { system.Deactivate(); };
        // Sums up the visible state as one string, so that states reached by different orders of
        // calls can be compared as text. The fixture's own m_system is not activated in this test
        // and adds no devices to the count.
        calls.state = [](TestableInputSystem& system)
        {
            // A second set of devices alive shows in the count of the bus's handlers.
            int live = 0;
            // Returning true asks the bus to go on to the next handler, so the count covers the
            // whole bus and not just its first device.
            VqFramework::InputDeviceRequestBus::EnumerateHandlers([&live](VqFramework::InputDeviceRequests*) { ++live; return true; });
            // The second half of the condition matters after deactivation: the lookup and the
            // getter are then both null and compare equal, which would otherwise read as "its
            // own". An inactive system should give "0 devices on the bus, keyboard none, requests
            // unanswered".
            return std::to_string(live) + " devices on the bus, keyboard " +
                (InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id) == system.GetKeyboard() && system.GetKeyboard() ? "its own"
                                                                                                                              : "none") +
                ", requests " + (VqFramework::InputSystemRequestBus::HasHandlers() ? "answered" : "unanswered");
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(InputSystem, GamepadCountIsLimitedByThePlatform)
    {
        GamepadFactory factory;
        VQ::Interface<InputDeviceGamepad::ImplementationFactory>::Register(&factory);
        m_system.Activate();
        // No setting is written, so the default request of 4 applies and the platform's limit of 2
        // wins.
        EXPECT_EQ(m_system.GetGamepadsEnabled(), 2u);
        ASSERT_EQ(m_system.GetGamepads().size(), 2u);
        // Ids are numbered from 0, so the second of the two gamepads carries index 1.
        EXPECT_EQ(m_system.GetGamepads()[1]->GetInputDeviceId(), InputDeviceId("gamepad", 1));
        m_system.Deactivate();
        // The factory is a local registered by address, so it has to be taken out of the interface
        // before it leaves scope. The system is deactivated first, while its factory is still
        // registered.
        VQ::Interface<InputDeviceGamepad::ImplementationFactory>::Unregister(&factory);
    }

    // The setting is 64 bits wide and the count 32. A value that does not fit must be ignored as a
    // whole, not cut down to its low bits.
    TEST_F(InputSystem, ACountThatDoesNotFitThirtyTwoBitsKeepsTheDefault)
    {
        GamepadFactory factory;
        VQ::Interface<InputDeviceGamepad::ImplementationFactory>::Register(&factory);
        struct Case
        {
            VQ::u64 m_setting;
            VQ::u32 m_gamepads; // the platform supports 2; the default asks for 4
        };
        // 2^32 cut to 32 bits would be 0 gamepads and 2^32 + 1 would be 1, so both would miss the
        // expected 2, which is the default of 4 limited by the platform. The last case, 1, fits
        // and is below the limit, so it is taken as it stands and shows that the setting is read
        // at all.
        for (const Case& c : { Case{ VQ::u64(1) << 32, 2 }, Case{ (VQ::u64(1) << 32) + 1, 2 }, Case{ 1, 1 } })
        {
            // A fresh system for each case, so no gamepads carry over. The registry is shared by
            // the cases, and each pass overwrites the value of the one before.
            TestableInputSystem system;
            m_settings.Set("/ZENO/InputSystem/GamepadsEnabled", c.m_setting);
            system.Activate();
            EXPECT_EQ(system.GetGamepads().size(), c.m_gamepads) << "setting " << c.m_setting;
            system.Deactivate();
        }
        VQ::Interface<InputDeviceGamepad::ImplementationFactory>::Unregister(&factory);
    }

    // A disabled device is absent altogether, so its getter returns null. This differs from a
    // device with no platform half, which exists but is unsupported.
    TEST_F(InputSystem, DisabledDevicesAreNotCreated)
    {
        m_settings.Set("/ZENO/InputSystem/KeyboardEnabled", false);
        m_settings.Set("/ZENO/InputSystem/MouseEnabled", false);
        m_settings.Set("/ZENO/InputSystem/TouchEnabled", false);
        m_settings.Set("/ZENO/InputSystem/MotionEnabled", false);
        m_settings.Set("/ZENO/InputSystem/VirtualKeyboardEnabled", false);
        m_system.Activate();
        EXPECT_EQ(m_system.GetKeyboard(), nullptr);
        EXPECT_EQ(m_system.GetMouse(), nullptr);
        EXPECT_EQ(m_system.GetTouch(), nullptr);
        EXPECT_EQ(m_system.GetMotion(), nullptr);
        EXPECT_EQ(m_system.GetVirtualKeyboard(), nullptr);
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id), nullptr);
        m_system.Deactivate();
    }

    TEST_F(InputSystem, SettingsOfTheWrongTypeKeepTheDefaults)
    {
        // Values of the wrong type must not be converted: the string "no" does not disable the
        // keyboard, and the integer 0 on the next line does not count as false for the mouse.
        m_settings.Set("/ZENO/InputSystem/KeyboardEnabled", VQStd::string_view("no"));
        m_settings.Set("/ZENO/InputSystem/MouseEnabled", VQ::s64(0));
        // A negative floating-point rate. No expectation reads the rate back, so this line checks
        // just that activation copes with it and still creates the mouse.
        m_settings.Set("/ZENO/InputSystem/MouseMovementSampleRateHertz", -5.0);
        m_settings.Set("/ZENO/InputSystem/Mouse/CaptureMouseCursor", VQStd::string_view("false"));
        m_system.Activate();
        EXPECT_NE(m_system.GetKeyboard(), nullptr);
        EXPECT_NE(m_system.GetMouse(), nullptr);
        // The string "false" is not parsed as a boolean, so the default, capturing the cursor,
        // stays in force.
        EXPECT_TRUE(m_system.GetCaptureMouseCursor());
        m_system.Deactivate();
    }

    TEST_F(InputSystem, CursorCaptureFollowsTheSettingAndTheApplicationType)
    {
        struct Case
        {
            VQ::u32 m_mask;
            int m_setting; // -1: absent
            bool m_capture;
        };
        // Without a setting the mask decides: 0 and 0x04 capture the cursor, 0x10 and 0x08 do not.
        // The last case has the mask of the first but an explicit false, which wins. It has to
        // stay last, because the registry is not cleared between passes and a later "absent" case
        // would still find its value.
        for (const Case& c : { Case{ 0, -1, true }, Case{ 0x10, -1, false }, Case{ 0x08, -1, false }, Case{ 0x04, -1, true }, Case{ 0, 0, false } })
        {
            // Declared before the system, so it is destroyed after it and can answer the
            // application-type query for as long as the system exists.
            ApplicationOfType application(c.m_mask);
            if (c.m_setting >= 0)
            {
                m_settings.Set("/ZENO/InputSystem/Mouse/CaptureMouseCursor", c.m_setting != 0);
            }
            TestableInputSystem system;
            system.Activate();
            EXPECT_EQ(system.GetCaptureMouseCursor(), c.m_capture) << c.m_mask << " " << c.m_setting;
            system.Deactivate();
        }
    }

    // The rate ends up in the mouse's platform half, so this test needs a factory that really
    // makes one; with a null implementation there would be nothing to read the interval from.
    TEST_F(InputSystem, MouseReceivesTheConfiguredSampleRate)
    {
        struct MouseFactory : InputDeviceMouse::ImplementationFactory
        {
            // The smallest platform half that can be instantiated: fixed answers and empty
            // actions. What the test reads comes from the Implementation base class.
            struct Platform : InputDeviceMouse::Implementation
            {
                using Implementation::Implementation;
                bool IsConnected() const override { return true; }
                void SetSystemCursorState(VqFramework::SystemCursorState) override {}
                VqFramework::SystemCursorState GetSystemCursorState() const override { return VqFramework::SystemCursorState::Unknown; }
                void SetSystemCursorPositionNormalized(VQ::Vector2) override {}
                VQ::Vector2 GetSystemCursorPositionNormalized() const override { return VQ::Vector2(0.0f, 0.0f); }
                void TickInputDevice() override {}
            };
            VQStd::unique_ptr<InputDeviceMouse::Implementation> Create(InputDeviceMouse& mouse) override { return VQStd::make_unique<Platform>(mouse); }
        } factory;
        VQ::Interface<InputDeviceMouse::ImplementationFactory>::Register(&factory);
        m_settings.Set("/ZENO/InputSystem/MouseMovementSampleRateHertz", VQ::u64(120));
        m_system.Activate();
        ASSERT_NE(m_system.GetMouse(), nullptr);
        // The setting is a frequency, the stored value the time between samples in whole
        // microseconds: 1000000 / 120 is 8333 in integer division, with the remainder dropped.
        EXPECT_EQ(m_system.GetMouse()->GetImplementation()->GetRawMovementSampleIntervalMicroseconds(), 1000000 / 120);
        EXPECT_TRUE(m_system.GetMouse()->GetImplementation()->IsCaptureCursor());
        m_system.Deactivate();
        VQ::Interface<InputDeviceMouse::ImplementationFactory>::Unregister(&factory);
    }

    // A device that is being ticked may ask for all devices to be re-created. Doing that at once
    // would destroy devices while the system is still going through them, so the request has to
    // wait until the device tick is over.
    TEST_F(InputSystem, RecreationDuringTheDeviceTickWaitsForTheEndOfTheUpdate)
    {
        CountingFactory keyboards;
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Register(&keyboards);
        m_system.Activate();
        std::vector<std::string> log;
        // Writes the start and end of an update into the shared log, which lets the test place the
        // device tick between them.
        struct Updates : VqFramework::InputSystemNotificationBus::Handler
        {
            Updates(std::vector<std::string>& log, std::string name)
                : m_log(log)
                , m_name(std::move(name))
            {
                BusConnect();
            }
            ~Updates() override { BusDisconnect(); }
            void OnPreInputUpdate() override { m_log.push_back("pre " + m_name); }
            void OnPostInputUpdate() override { m_log.push_back("post " + m_name); }
            std::vector<std::string>& m_log;
            std::string m_name;
        };
        // A connects before B, yet the log expected below has B first both times: this bus calls
        // the handler that connected last before the earlier one. Swapping these two lines would
        // change the expected log.
        Updates a(log, "A");
        Updates b(log, "B");

        // A device whose tick asks for re-creation, as a channel-event handler would.
        struct Asking : VqInputTest::TestDevice
        {
            Asking(std::vector<std::string>& log, const VqFramework::InputSystemComponent& system)
                : TestDevice(InputDeviceId("test_asking", 7))
                , m_log(log)
                , m_system(system)
            {
            }
            // Does not call the base version, so m_ticks and the static m_tickLog stay untouched
            // and need no clearing at the end of this test.
            void TickInputDevice() override
            {
                const InputDeviceKeyboard* before = m_system.GetKeyboard();
                VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::RecreateEnabledInputDevices);
                // The address is compared first, so the old pointer is not read if the keyboard
                // was replaced. Finding its 112 channels still listed then shows that the object
                // behind the same address is intact.
                m_log.push_back(m_system.GetKeyboard() == before && before->GetInputChannelsById().size() == 112 ? "kept during tick" : "replaced during tick");
            }
            std::vector<std::string>& m_log;
            const VqFramework::InputSystemComponent& m_system;
        } asking(log, m_system);

        EXPECT_EQ(keyboards.m_created, 1);
        VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::TickInput);
        // The device's entry lies between the "pre" and "post" entries, so the request was made
        // inside the update and had not been carried out when the device looked again.
        EXPECT_EQ(log, (std::vector<std::string>{ "pre B", "pre A", "kept during tick", "post B", "post A" }));
        EXPECT_EQ(keyboards.m_created, 2) << "re-created after the update";

        // The same request with no update running: it is not held back, so the third keyboard
        // exists as soon as the broadcast returns.
        VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::RecreateEnabledInputDevices);
        EXPECT_EQ(keyboards.m_created, 3) << "outside the tick it happens at once";
        m_system.Deactivate();
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Unregister(&keyboards);
    }

    // An update started inside another one must not, on ending, announce that the device tick is
    // over, since the outer update is still ticking devices. A plain flag cleared by the inner
    // update would lose that.
    TEST_F(InputSystem, ANestedTickKeepsTheDevicesUntilTheOuterUpdateEnds)
    {
        CountingFactory keyboards;
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Register(&keyboards);
        m_system.Activate();
        // A device whose tick runs an input update of its own and then asks for re-creation.
        struct Nesting : VqInputTest::TestDevice
        {
            explicit Nesting(const CountingFactory& keyboards)
                : TestDevice(InputDeviceId("test_nesting", 7))
                , m_keyboards(keyboards)
            {
            }
            void TickInputDevice() override
            {
                // The base version counts the tick in m_ticks, which the check below relies on to
                // tell the outer tick from the nested one.
                TestDevice::TickInputDevice();
                // True in the outer tick only: the nested TickInput calls this method again with
                // m_ticks at 2, which skips the block and ends the recursion.
                if (m_ticks == 1)
                {
                    VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::TickInput);
                    VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::RecreateEnabledInputDevices);
                    // Taken after the nested update has ended but inside the outer tick. Still 1
                    // means the request was held back; 2 would mean that the inner update's end
                    // had let it through.
                    m_createdDuringTick = m_keyboards.m_created;
                }
            }
            const CountingFactory& m_keyboards;
            int m_createdDuringTick = 0;
        } nesting(keyboards);

        VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::TickInput);
        EXPECT_EQ(nesting.m_ticks, 2);
        EXPECT_EQ(nesting.m_createdDuringTick, 1) << "no device is re-created inside the device tick";
        EXPECT_EQ(keyboards.m_created, 2) << "re-created once, after the outer update";
        m_system.Deactivate();
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Unregister(&keyboards);
        // The log is static and holds the address of this test's local device, so it is emptied
        // before that address goes stale and before another test reads the log.
        VqInputTest::TestDevice::m_tickLog.clear();
    }

    TEST_F(InputSystem, DeactivationFromAChannelEventOfItsOwnDeviceWaitsForTheEndOfTheUpdate)
    {
        VqInputTest::ScriptedFactory keyboards;
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Register(&keyboards);
        m_system.Activate();
        // The cast holds because ScriptedFactory, with m_makeNone left false, makes a
        // ScriptedKeyboard. The reference is good only while the keyboard lives, so it is not used
        // after the update that ends the system.
        auto& platform = *static_cast<VqInputTest::ScriptedKeyboard*>(m_system.GetKeyboard()->GetImplementation());
        // A listener of the keyboard that ends the input system on the first key, while the keyboard
        // is still walking its queue of raw events.
        struct Ending : VqFramework::InputChannelEventListener
        {
            explicit Ending(TestableInputSystem& system)
                : InputChannelEventListener(true)
                , m_system(system)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
            {
                ++m_events;
                // Acts on the first event only; the events still in the queue are counted but do
                // not deactivate again.
                if (m_events == 1)
                {
                    m_system.Deactivate();
                    // Reads the getter right after Deactivate returns. A keyboard still there
                    // shows that the call was put off, since this code runs inside that keyboard's
                    // own tick.
                    m_keptDuringTick = m_system.GetKeyboard() != nullptr;
                }
                return false;
            }
            TestableInputSystem& m_system;
            int m_events = 0;
            bool m_keptDuringTick = false;
        } ending(m_system);
        // Runs in rounds of four: B down, A down, B up, A up. The first event already deactivates
        // the system, so a long rest of the queue is left for the keyboard to walk afterwards.
        for (int i = 0; i < 64; ++i)
        {
            platform.QueueRawKeyEvent(i % 2 ? InputDeviceKeyboard::Key::AlphanumericA : InputDeviceKeyboard::Key::AlphanumericB, i % 4 < 2);
        }

        VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::TickInput);
        EXPECT_TRUE(ending.m_keptDuringTick) << "no device is destroyed inside the device tick";
        // The mirror of the check made during the tick: by the time the broadcast returns, the
        // postponed deactivation has been carried out, and both buses below are left without
        // handlers.
        EXPECT_EQ(m_system.GetKeyboard(), nullptr) << "the deactivation is done once the update is over";
        EXPECT_FALSE(VqFramework::InputSystemRequestBus::HasHandlers());
        EXPECT_FALSE(VqFramework::InputDeviceRequestBus::HasHandlers());
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Unregister(&keyboards);
    }

    TEST_F(InputSystem, WhatTheDeviceTickHeldBackGivesWayToTheEndOfTheUpdate)
    {
        // A channel event of the keyboard asks for something that must wait for the end of the device tick; a
        // listener of the end of that same update then changes the lifecycle at once. What was held back must
        // not undo it afterwards.
        struct Row
        {
            // One scenario: what to do in the keyboard's tick, what to do when that update ends,
            // and whether the system should be active afterwards. The lambdas in the table capture
            // nothing, which lets them convert to these plain function pointers.
            const char* m_name;
            void (*m_duringTick)(TestableInputSystem&);
            void (*m_afterTick)(TestableInputSystem&);
            bool m_active;
        };
        // In the first row the held-back deactivation must be dropped, or it would end a system
        // that was just activated. In the second the held-back re-creation must be dropped, or it
        // would bring devices back into a system that was just deactivated. In both, the later
        // call wins.
        const Row rows[] = {
            { "deactivated in the tick, activated after it",
                [](TestableInputSystem& system) { system.Deactivate(); },
                [](TestableInputSystem& system) { system.Activate(); }, true },
            { "re-creation asked for in the tick, deactivated after it",
                [](TestableInputSystem&)
                { VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::RecreateEnabledInputDevices); },
                [](TestableInputSystem& system) { system.Deactivate(); }, false },
        };
        VqInputTest::ScriptedFactory keyboards;
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Register(&keyboards);
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            m_system.Activate();
            auto& platform = *static_cast<VqInputTest::ScriptedKeyboard*>(m_system.GetKeyboard()->GetImplementation());
            struct DuringTick : VqFramework::InputChannelEventListener
            {
                DuringTick(TestableInputSystem& system, const Row& row)
                    : InputChannelEventListener(true)
                    , m_system(system)
                    , m_row(row)
                {
                }
                bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
                {
                    // The flag is set before the action runs, so a further channel event, such as
                    // the held key ending when its keyboard is destroyed, cannot trigger the
                    // action a second time.
                    if (!std::exchange(m_acted, true))
                    {
                        m_row.m_duringTick(m_system);
                    }
                    return false;
                }
                TestableInputSystem& m_system;
                const Row& m_row;
                bool m_acted = false;
            } duringTick(m_system, row);
            struct AfterTick : VqFramework::InputSystemNotificationBus::Handler
            {
                AfterTick(TestableInputSystem& system, const Row& row)
                    : m_system(system)
                    , m_row(row)
                {
                    BusConnect();
                }
                ~AfterTick() override { BusDisconnect(); }
                void OnPostInputUpdate() override
                {
                    // Leaves the bus before acting, so the lifecycle change is made once and this
                    // handler hears no further update. The destructor's disconnect then finds it
                    // already off the bus.
                    BusDisconnect();
                    m_row.m_afterTick(m_system);
                }
                TestableInputSystem& m_system;
                const Row& m_row;
            } afterTick(m_system, row);
            // Pressed and not released: one event is enough to set off the action in the tick, and
            // the key is still held when the lifecycle changes.
            platform.QueueRawKeyEvent(InputDeviceKeyboard::Key::AlphanumericA, true);

            VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::TickInput);
            // Without the key event neither row would have held anything back, and the checks
            // below would say nothing about it, so the test stops here in that case.
            ASSERT_TRUE(duringTick.m_acted);
            EXPECT_EQ(VqFramework::InputSystemRequestBus::HasHandlers(), row.m_active);
            // Compared with the request bus above and the device bus below, this catches a
            // half-done state, such as a system that answers requests but has no keyboard.
            EXPECT_EQ(m_system.GetKeyboard() != nullptr, row.m_active) << "an active system holds its devices, an inactive one none";
            EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id) != nullptr, row.m_active);
            // Brings the system back to inactive for the next row. After a row that already ended
            // inactive this is a second deactivation in a row.
            m_system.Deactivate();
        }
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Unregister(&keyboards);
    }

    // Destroyed, not only deactivated, from a listener of its own keyboard while the keyboard still walks
    // its queue: the rest of the tick touches neither the system nor a freed device (valgrind watches).
    TEST_F(InputSystem, DestructionFromAChannelEventOfItsOwnDeviceLetsTheUpdateFinish)
    {
        VqInputTest::ScriptedFactory keyboards;
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Register(&keyboards);
        // Owned by a pointer of its own instead of using m_system, because the fixture's member
        // could not be destroyed in the middle of a test.
        auto system = VQStd::make_unique<TestableInputSystem>();
        system->Activate();
        auto& platform = *static_cast<VqInputTest::ScriptedKeyboard*>(system->GetKeyboard()->GetImplementation());
        struct Ending : VqFramework::InputChannelEventListener
        {
            // Keeps a reference to the test's own pointer, so the reset in the event handler
            // destroys the system itself and the test sees the pointer become null.
            explicit Ending(VQStd::unique_ptr<TestableInputSystem>& system)
                : InputChannelEventListener(true)
                , m_system(system)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel&) override
            {
                ++m_events;
                if (m_events == 1)
                {
                    m_system.reset();
                    // The system is gone by now, so the bus is the one place left to ask. Finding
                    // the keyboard there means that the devices outlive their system until the
                    // update ends.
                    m_deviceKeptDuringTick = InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id) != nullptr;
                }
                return false;
            }
            VQStd::unique_ptr<TestableInputSystem>& m_system;
            int m_events = 0;
            bool m_deviceKeptDuringTick = false;
        } ending(system);
        // The four-step rounds, B down, A down, B up, A up, make each queued entry a real change
        // of state, so 64 entries give 64 events. The last two entries release both keys, so no
        // held channel is left to send an extra Ended event when the keyboard is destroyed.
        for (int i = 0; i < 64; ++i)
        {
            platform.QueueRawKeyEvent(i % 2 ? InputDeviceKeyboard::Key::AlphanumericA : InputDeviceKeyboard::Key::AlphanumericB, i % 4 < 2);
        }

        VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::TickInput);
        EXPECT_EQ(system, nullptr);
        EXPECT_TRUE(ending.m_deviceKeptDuringTick) << "no device is freed inside the device tick";
        EXPECT_EQ(ending.m_events, 64) << "the keyboard walks the rest of its queue";
        EXPECT_FALSE(VqFramework::InputSystemRequestBus::HasHandlers());
        EXPECT_FALSE(VqFramework::InputDeviceRequestBus::HasHandlers()) << "the devices go once the update is over";
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Unregister(&keyboards);
    }

    TEST_F(InputSystem, RecreationAskedForWhileDevicesAreDestroyedIsTheOneUnderWay)
    {
        // Destroying a device ends its held channels with events; a listener of those events
        // that asks for re-creation must not start a second creation inside the first one.
        CountingFactory keyboards;
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Register(&keyboards);
        m_system.Activate();
        struct AskOnRelease : VqFramework::InputChannelEventListener
        {
            AskOnRelease()
                : InputChannelEventListener(0, true)
            {
            }
            bool OnInputChannelEventFiltered(const VqFramework::InputChannel& channel) override
            {
                // Filters out the press made further down, so the request goes out only when a
                // channel ends, which here happens while the old keyboard is being destroyed.
                if (channel.IsStateEnded())
                {
                    ++m_asked;
                    VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::RecreateEnabledInputDevices);
                }
                return false;
            }
            int m_asked = 0;
        } listener;
        const VqFramework::InputChannelRequests::BusIdType key(InputDeviceKeyboard::Key::AlphanumericA, 0);
        // Presses the key through its channel, because the counting factory gives the keyboard no
        // platform half to queue events on. The key has to be held, or destroying the keyboard
        // would send no Ended event and the listener would not ask.
        VqFramework::InputChannelRequestBus::Event(key, &VqFramework::InputChannelRequests::SimulateRawInput, 1.0f);
        ASSERT_TRUE(VqFramework::InputChannelRequests::FindInputChannel(InputDeviceKeyboard::Key::AlphanumericA)->IsActive());

        // No update is running, so this is carried out at once: the old keyboard goes, its held
        // key ends, the listener asks again from inside that, and the new keyboard is made.
        VqFramework::InputSystemRequestBus::Broadcast(&VqFramework::InputSystemRequests::RecreateEnabledInputDevices);
        EXPECT_EQ(listener.m_asked, 1);
        // A count of 3 would mean that the listener's request had run a creation of its own inside
        // the first.
        EXPECT_EQ(keyboards.m_created, 2) << "one keyboard at activation, one for the re-creation";
        ASSERT_NE(m_system.GetKeyboard(), nullptr);
        EXPECT_EQ(InputDeviceRequests::FindInputDevice(InputDeviceKeyboard::Id), m_system.GetKeyboard());
        // The new keyboard starts with the key idle; the press belonged to the old one and is not
        // carried over.
        EXPECT_TRUE(VqFramework::InputChannelRequests::FindInputChannel(InputDeviceKeyboard::Key::AlphanumericA)->IsStateIdle());
        m_system.Deactivate();
        VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Unregister(&keyboards);
    }

    // A plain TEST without the fixture: the service lists come from static functions, so neither a
    // registry nor a system is needed.
    TEST(InputSystemServices, ProvidesTheInputSystemServiceOnce)
    {
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, dependent;
        VqFramework::InputSystemComponent::GetProvidedServices(provided);
        VqFramework::InputSystemComponent::GetIncompatibleServices(incompatible);
        VqFramework::InputSystemComponent::GetDependentServices(dependent);
        ASSERT_EQ(provided.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(provided[0]), static_cast<VQ::u32>(VQ::Crc32(std::string_view("InputSystemService"))));
        // The service provided is also the one declared incompatible, which is how the component
        // states that it does not go together with another provider of that service.
        EXPECT_EQ(provided, incompatible);
        EXPECT_EQ(dependent.size(), 1u);
    }
} // namespace
