/*
 * Drives the Linux half of a gamepad without hardware: a table of fake libevdev functions plays a
 * scripted device, while a temporary folder of real files and symbolic links stands in for the
 * system's input folder. The fake functions reach the current script through one global pointer,
 * which the fixture sets before a test body runs and clears after it. A test fills the axes and
 * the queue of reads, ticks the implementation, then looks at the channels, the raw state or the
 * notifications heard. The queue has to be filled before the tick that should consume it, because
 * a tick can connect and read events in one go. The last test gives the gamepad an owner that
 * destroys it from inside its own tick.
 */
#include "InputTestDevice.h"

#include <VqFramework/Input/InputDeviceGamepadLinux.h>

#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>

#include <VqCore/Time/TimeSystem.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace
{
    using VqFramework::InputDeviceGamepad;
    using VqFramework::InputDeviceGamepadLinux;
    using VqFramework::InputDeviceId;
    using VqFramework::LibEVDevWrapper;
    namespace fs = std::filesystem;

    //! The device the fake library plays: its axes, and the read results still to come.
    struct FakeDevice
    {
        // Keyed by ABS_ code. A missing key means the device lacks that axis, and both the
        // capability query and the range query look here, so they cannot disagree.
        std::map<unsigned int, input_absinfo> m_axes;
        // Each entry pairs the return value of one read with the event it delivers. Once the queue
        // is empty, reads report that nothing is pending, which lets a tick end.
        std::deque<std::pair<int, input_event>> m_reads;
        // Zero makes creation succeed; another value is returned as the error, and the caller gets
        // a null handle.
        int m_newFromFdResult = 0;
        int m_freed = 0;
        // Keeps the descriptor's number even after the file is closed, so a test can ask the
        // system about it later.
        int m_lastFd = -1;
    };
    // The library's functions are plain function pointers, so the lambdas below cannot capture a
    // device and have to find it here. Calling one that uses the device while this is null would
    // crash.
    FakeDevice* g_fake = nullptr;
    // The fakes never dereference this handle; it just has to differ from null to count as an
    // opened device.
    libevdev* const s_fakeHandle = reinterpret_cast<libevdev*>(0x1);

    LibEVDevWrapper::Functions FakeFunctions()
    {
        LibEVDevWrapper::Functions functions;
        functions.m_libevdev_free = [](libevdev*) { ++g_fake->m_freed; };
        functions.m_libevdev_new_from_fd = [](int fd, libevdev** dev)
        {
            // Recorded before the result is considered, so a failed creation leaves its descriptor
            // behind for checking too.
            g_fake->m_lastFd = fd;
            *dev = g_fake->m_newFromFdResult == 0 ? s_fakeHandle : nullptr;
            return g_fake->m_newFromFdResult;
        };
        functions.m_libevdev_has_event_code = [](const libevdev*, unsigned int type, unsigned int code)
        { return type == EV_ABS && g_fake->m_axes.contains(code) ? 1 : 0; };
        functions.m_libevdev_get_name = [](const libevdev*) { return "Fake Pad"; };
        functions.m_libevdev_event_code_get_name = [](unsigned int, unsigned int) { return "CODE"; };
        functions.m_libevdev_get_abs_info = [](const libevdev*, unsigned int code) -> const input_absinfo*
        {
            // The returned pointer leads into the map node itself. It stays valid while other axes
            // are added, and until this one is erased.
            const auto found = g_fake->m_axes.find(code);
            return found == g_fake->m_axes.end() ? nullptr : &found->second;
        };
        functions.m_libevdev_next_event = [](libevdev*, unsigned int, input_event* event)
        {
            if (g_fake->m_reads.empty())
            {
                return -11; // -EAGAIN: nothing pending
            }
            // The binding copies the front entry. A reference would dangle as soon as pop_front
            // destroys that entry.
            const auto [result, next] = g_fake->m_reads.front();
            g_fake->m_reads.pop_front();
            *event = next;
            return result;
        };
        return functions;
    }

    input_event Event(unsigned short type, unsigned short code, int value)
    {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        return event;
    }

    //! A fake input folder: js<N> nodes and by-path links, as the kernel lays them out.
    struct InputFolder
    {
        // The process id keeps parallel test runs apart, and the counter keeps apart several
        // folders within one run.
        InputFolder()
            : m_root(fs::temp_directory_path() / ("vq_input_" + std::to_string(::getpid()) + "_" + std::to_string(s_next++)))
        {
            fs::create_directories(m_root / "by-path");
        }
        ~InputFolder() { fs::remove_all(m_root); }
        // The target must contain "js", since the text after its last occurrence names the node:
        // "../js10" creates the file js10 in the root. Being relative to by-path, that link then
        // resolves to the same file.
        void AddJoystick(const std::string& name, const std::string& target, bool withNode = true)
        {
            if (withNode)
            {
                std::ofstream(m_root / ("js" + target.substr(target.rfind("js") + 2)));
            }
            // The link stores the target as plain text and need not resolve, which allows an
            // overlong target.
            fs::create_symlink(target, m_root / "by-path" / (name + "-joystick"));
            // An empty regular file is enough: the code under test gets a real descriptor from
            // opening it, while the events come from the fake library.
            std::ofstream(m_root / "by-path" / (name + "-event-joystick"));
        }
        fs::path m_root;
        static inline int s_next = 0;
    };

    TEST(LinuxGamepadLinks, JoystickNumbersAreTheWholeTextAfterTheLastJs)
    {
        struct Case
        {
            const char* m_target;
            bool m_ok;
            VQ::u32 m_number;
        };
        // The digits must reach the end of the text, so "js1x" and "js-1" fail, and 99999999999
        // fails because it exceeds the 32-bit maximum of 4294967295. No digits at all, as in
        // "../js", counts as joystick 0.
        for (const Case& c : { Case{ "../js0", true, 0 }, Case{ "../js1", true, 1 }, Case{ "../js10", true, 10 }, Case{ "../js", true, 0 },
                 Case{ "../jsjs3", true, 3 }, Case{ "../event3", false, 0 }, Case{ "../js1x", false, 0 }, Case{ "../js-1", false, 0 },
                 Case{ "../js99999999999", false, 0 }, Case{ "", false, 0 }, Case{ "js 1", false, 0 } })
        {
            // No case expects 77, so a parser that reports success without writing the number is
            // caught, even where the right answer is 0.
            VQ::u32 number = 77;
            EXPECT_EQ(VqFramework::ParseJoystickNumberFromLinkTarget(c.m_target, number), c.m_ok) << c.m_target;
            if (c.m_ok)
            {
                EXPECT_EQ(number, c.m_number) << c.m_target;
            }
        }
    }

    TEST(LinuxGamepadLinks, EventPathComesFromTheMatchingJoystickLink)
    {
        InputFolder folder;
        folder.AddJoystick("pci-0000:00:14.0-usb-0:2:1.0", "../js0");
        folder.AddJoystick("pci-0000:00:14.0-usb-0:3:1.0", "../js10");
        const std::string root = folder.m_root.string();
        EXPECT_EQ(std::string(VqFramework::FindEventDevicePathForJoystick(root.c_str(), 0).c_str()),
            root + "/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-joystick");
        EXPECT_EQ(VqFramework::FindEventDevicePathForJoystick(root.c_str(), 1), "") << "no js1 node, and js10 is not 1";
        // With the node now present, a missing file can no longer explain an empty result; the
        // comparison of link numbers alone has to reject js10.
        std::ofstream(folder.m_root / "js1");
        EXPECT_EQ(VqFramework::FindEventDevicePathForJoystick(root.c_str(), 1), "") << "js10 does not name joystick 1";
        EXPECT_EQ(VqFramework::FindEventDevicePathForJoystick((root + "/missing").c_str(), 0), "");

        // A target longer than the link read cut to its first 1024 bytes would name
        // another joystick (here js1 instead of js10): such a link matches nothing.
        InputFolder longLink;
        // 1021 filler characters plus the 4 of "js10" make 1025, one more than 1024, so the cut
        // would fall exactly between the 1 and the 0.
        longLink.AddJoystick("pci-long", std::string(1021, 'x') + "js10");
        // Both js10, made by AddJoystick, and js1 exist now, so neither lookup can come back empty
        // for want of a node.
        std::ofstream(longLink.m_root / "js1");
        EXPECT_EQ(VqFramework::FindEventDevicePathForJoystick(longLink.m_root.string().c_str(), 1), "");
        EXPECT_EQ(VqFramework::FindEventDevicePathForJoystick(longLink.m_root.string().c_str(), 10), "") << "too long to read whole";
    }

    struct LinuxGamepad : ::testing::Test
    {
        LinuxGamepad() { g_fake = &m_fake; }
        // Implementations are locals of the test bodies, so they are destroyed before this runs
        // and can still call the fake library while they shut down.
        ~LinuxGamepad() override { g_fake = nullptr; }

        // Builds the implementation directly on m_gamepad, which has no factory, so tests tick the
        // returned object and not the gamepad. The path text dies when this function returns, so
        // the constructor must copy what it needs from it.
        std::unique_ptr<InputDeviceGamepadLinux> Make(const InputFolder& folder, std::shared_ptr<LibEVDevWrapper> wrapper = nullptr)
        {
            const std::string root = folder.m_root.string();
            return std::make_unique<InputDeviceGamepadLinux>(m_gamepad, wrapper ? wrapper : std::make_shared<LibEVDevWrapper>(FakeFunctions()), root.c_str());
        }
        // The channels belong to m_gamepad, so they can be read after the implementation that fed
        // them has disconnected.
        const VqFramework::InputChannel& Channel(const VqFramework::InputChannelId& id) { return *m_gamepad.GetInputChannelsById().at(id); }

        FakeDevice m_fake;
        InputDeviceGamepad m_gamepad{ InputDeviceId("gamepad", 0), nullptr };
        InputFolder m_folder;
    };

    TEST_F(LinuxGamepad, WithoutAPadItSchedulesARetryStaggeredByIndex)
    {
        auto pad = Make(m_folder);
        pad->TickInputDevice();
        EXPECT_FALSE(pad->IsConnected());
        EXPECT_EQ(pad->GetTryAgainTimeoutMs(), 2000);
        // Index 3 waits 2000 + 3 * 10 = 2030 ms, so several gamepads without a pad do not all
        // search in the same tick.
        InputDeviceGamepad third(InputDeviceId("gamepad", 3), nullptr);
        InputDeviceGamepadLinux other(third, std::make_shared<LibEVDevWrapper>(FakeFunctions()), m_folder.m_root.string().c_str());
        other.BumpTryAgainTimeout();
        EXPECT_EQ(other.GetTryAgainTimeoutMs(), 2030);

        // One absent function is enough to make the whole library count as unusable.
        LibEVDevWrapper::Functions incomplete = FakeFunctions();
        incomplete.m_libevdev_next_event = nullptr;
        auto unusable = Make(m_folder, std::make_shared<LibEVDevWrapper>(incomplete));
        unusable->TickInputDevice();
        EXPECT_EQ(unusable->GetTryAgainTimeoutMs(), 0) << "an unusable library never attempts";
        EXPECT_FALSE(unusable->IsConnected());
        // The prefilled text shows that a refused request leaves the caller's string as it was.
        VQStd::string text = "kept";
        EXPECT_FALSE(unusable->GetPhysicalKeyOrButtonText(InputDeviceGamepad::Button::A, text));
        EXPECT_EQ(text, "kept");
    }

    TEST_F(LinuxGamepad, ConnectsCalibratesAndTranslatesEvents)
    {
        m_folder.AddJoystick("usb-pad", "../js0");
        // The fields are value, minimum, maximum, fuzz, flat and resolution. Half of the range is
        // (32767 + 32768) / 2 = 32767.5, so a flat of 128 becomes a dead zone of about 0.0039.
        m_fake.m_axes[ABS_X] = input_absinfo{ 0, -32768, 32767, 16, 128, 0 };
        m_fake.m_axes[ABS_Y] = input_absinfo{ 0, -32768, 32767, 16, 128, 0 };
        m_fake.m_axes[ABS_Z] = input_absinfo{ 0, 0, 255, 0, 0, 0 };
        // Has to be listening before the first tick, or the connection would go unheard. Being
        // declared before the pad, it also outlives it.
        struct Connections : VqFramework::InputDeviceNotificationBus::Handler
        {
            Connections() { BusConnect(); }
            ~Connections() override { BusDisconnect(); }
            void OnInputDeviceConnectedEvent(const VqFramework::InputDevice&) override { m_log.push_back("connected"); }
            void OnInputDeviceDisconnectedEvent(const VqFramework::InputDevice&) override { m_log.push_back("disconnected"); }
            std::vector<std::string> m_log;
        } connections;

        auto pad = Make(m_folder);
        // All four reads are taken by the same tick that connects. ABS_HAT0Y is deliberately not
        // among the axes above, so the hat has to count because of ABS_Z.
        m_fake.m_reads = { { 0, Event(EV_KEY, BTN_SOUTH, 1) }, { 0, Event(EV_ABS, ABS_Z, 255) }, { 0, Event(EV_ABS, ABS_X, 32767) },
            { 0, Event(EV_ABS, ABS_HAT0Y, 1) } };
        pad->TickInputDevice();
        ASSERT_TRUE(pad->IsConnected());
        EXPECT_GE(m_fake.m_lastFd, 0);
        EXPECT_EQ(connections.m_log, (std::vector<std::string>{ "connected" }));
        const auto& state = pad->GetRawGamepadState();
        EXPECT_NEAR(state.m_thumbStickLeftDeadZone, 128.0f / 32767.5f, 1e-6f);
        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::A).IsActive());
        EXPECT_FLOAT_EQ(Channel(InputDeviceGamepad::Trigger::L2).GetValue(), 1.0f);
        EXPECT_NEAR(Channel(InputDeviceGamepad::ThumbStickAxis1D::LX).GetValue(), 1.0f, 1e-4f);
        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::DD).IsActive()) << "a trigger axis makes hats count";

        // The south button gets a repeat and no release, so it is still held when the device
        // vanishes below.
        m_fake.m_reads = { { 0, Event(EV_KEY, BTN_SOUTH, 2) }, { 0, Event(EV_ABS, ABS_HAT0Y, 0) }, { 0, Event(EV_ABS, ABS_Z, 0) } };
        pad->TickInputDevice();
        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::A).IsActive()) << "auto-repeat keeps it pressed";
        EXPECT_FALSE(Channel(InputDeviceGamepad::Button::DD).IsActive());
        EXPECT_FALSE(Channel(InputDeviceGamepad::Trigger::L2).IsActive());

        // Unlike the -11 of an empty queue, this negative result means the device is lost, so the
        // handle is freed once, the held button goes idle and the retry delay starts afresh.
        m_fake.m_reads = { { -19, Event(0, 0, 0) } };
        pad->TickInputDevice();
        EXPECT_FALSE(pad->IsConnected());
        EXPECT_EQ(m_fake.m_freed, 1);
        EXPECT_EQ(pad->GetTryAgainTimeoutMs(), 2000);
        EXPECT_TRUE(Channel(InputDeviceGamepad::Button::A).IsStateIdle());
        EXPECT_EQ(connections.m_log, (std::vector<std::string>{ "connected", "disconnected" }));
    }

    TEST_F(LinuxGamepad, AStickWithoutARangeIsNotShiftedAndBadEventsChangeNothing)
    {
        m_folder.AddJoystick("usb-pad", "../js0");
        // Minimum and maximum are equal, so there is no range to scale by. Taking the midpoint 5
        // as the centre would turn the reading 0 into a deflection.
        m_fake.m_axes[ABS_X] = input_absinfo{ 0, 5, 5, 0, 0, 0 };
        auto pad = Make(m_folder);
        pad->TickInputDevice();
        ASSERT_TRUE(pad->IsConnected());
        pad->ProcessEvent(Event(EV_ABS, ABS_X, 0));
        EXPECT_EQ(pad->GetRawGamepadState().m_thumbStickLeftXState, 0.0f) << "a centred stick reads 0";

        // Plain auto copies the state. A reference would follow later changes and the comparisons
        // below would compare the state with itself.
        const auto before = pad->GetRawGamepadState();
        // Covers codes and types outside the known ones, an extreme value, and a hat on a pad that
        // has neither a hat range nor a trigger axis. The events go straight to ProcessEvent,
        // bypassing the queue.
        for (const input_event& bad : { Event(EV_KEY, 0xFFFF, 1), Event(EV_ABS, 0xFFFF, -2147483647), Event(EV_ABS, ABS_HAT0X, 1), Event(0x1F, 0, 1),
                 Event(EV_REL, REL_X, 100), Event(EV_KEY, KEY_A, 1), Event(EV_SYN, SYN_REPORT, 0) })
        {
            pad->ProcessEvent(bad);
        }
        EXPECT_EQ(pad->GetRawGamepadState().m_digitalButtonStates, before.m_digitalButtonStates) << "no hat range, unknown keys and types are ignored";
        EXPECT_EQ(pad->GetRawGamepadState().m_thumbStickLeftXState, before.m_thumbStickLeftXState);
        // A positive result is neither an error nor an ordinary event: the button press that comes
        // with it must be dropped.
        m_fake.m_reads = { { 1, Event(EV_KEY, BTN_EAST, 1) } };
        pad->TickInputDevice();
        EXPECT_TRUE(pad->IsConnected()) << "a resynchronisation request ends the tick's reading without an error";
        EXPECT_FALSE(Channel(InputDeviceGamepad::Button::B).IsActive());
    }

    // An axis whose maximum lies below its minimum gives a negative scale and with it a dead zone below
    // zero: a centred stick was then past the zone, and its zero length divided it into NaN values (and
    // every other position was stretched by the zone's size). A dead zone below zero is no zone at all.
    TEST_F(LinuxGamepad, ADeadZoneBelowZeroIsNoZone)
    {
        m_folder.AddJoystick("usb-pad", "../js0");
        // Half of the range is (-1000 - 1000) / 2 = -1000, so the flat of 10 gives a zone of -0.01
        // and a reading of 500 gives 500 / -1000 = -0.5.
        m_fake.m_axes[ABS_X] = input_absinfo{ 0, 1000, -1000, 0, 10, 0 };
        auto pad = Make(m_folder);
        m_fake.m_reads = { { 0, Event(EV_ABS, ABS_X, 500) } };
        pad->TickInputDevice();
        ASSERT_TRUE(pad->IsConnected());
        EXPECT_NEAR(Channel(InputDeviceGamepad::ThumbStickAxis1D::LX).GetValue(), -0.5f, 1e-6f) << "the inverted range flips the axis";
        m_fake.m_reads = { { 0, Event(EV_ABS, ABS_X, 0) } };
        pad->TickInputDevice();
        // An exact comparison is enough to catch NaN as well, because NaN equals nothing, not even
        // itself.
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickAxis1D::LX).GetValue(), 0.0f);
        EXPECT_EQ(Channel(InputDeviceGamepad::ThumbStickAxis2D::L).GetValue(), 0.0f);

        // A trigger's zone is the flat as reported: one below zero read a released trigger as pressed.
        m_fake.m_axes[ABS_Z] = input_absinfo{ 0, 0, 255, 0, -10, 0 };
        // The old implementation goes before the new one is made, since both would drive the
        // channels of m_gamepad. The new one then connects with the trigger axis present.
        pad.reset();
        auto triggerPad = Make(m_folder);
        m_fake.m_reads = { { 0, Event(EV_ABS, ABS_Z, 0) } };
        triggerPad->TickInputDevice();
        ASSERT_TRUE(triggerPad->IsConnected());
        EXPECT_EQ(Channel(InputDeviceGamepad::Trigger::L2).GetValue(), 0.0f);
        EXPECT_FALSE(Channel(InputDeviceGamepad::Trigger::L2).IsActive());
    }

    // A global, so that the clock function handed to the time system needs no capture. Each case
    // sets it back to zero before creating its time system.
    VQ::s64 g_clockUs = 0;

    TEST_F(LinuxGamepad, TheRetryDelayRunsOutAlsoWhenEveryTickIsShorterThanAMillisecond)
    {
        struct Case
        {
            VQ::s64 m_tickUs;
            int m_ticks; //!< enough for a little more than the 2000 ms of the delay
        };
        // The ticks add up to 2200, 2050, 2097.9 and 2100 ms. Counting whole milliseconds per tick
        // would see 0 for 500 and 999 microseconds and never finish, and 1 for 1500, reaching just
        // 1400 ms. The first case has no fraction to lose.
        const Case cases[] = { { 2000, 1100 }, { 500, 4100 }, { 999, 2100 }, { 1500, 1400 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_tickUs);
            g_clockUs = 0;
            VQ::TimeSystem time([] { return g_clockUs; });
            // A fresh folder for each case, because the pad must be absent at its first tick.
            InputFolder folder;
            auto pad = Make(folder);
            pad->TickInputDevice();
            ASSERT_EQ(pad->GetTryAgainTimeoutMs(), 2000);
            // Plugged in after the failed search has started the delay, so a later search has to
            // find it.
            folder.AddJoystick("usb-pad", "../js0");
            for (int tick = 0; tick < c.m_ticks && !pad->IsConnected(); ++tick)
            {
                g_clockUs += c.m_tickUs;
                // The time system must advance before the pad ticks, so that the tick sees the
                // time that has just passed.
                time.AdvanceTickDeltaTimes();
                pad->TickInputDevice();
            }
            EXPECT_TRUE(pad->IsConnected()) << "the pad plugged in during the delay is found once the delay is over";
            pad.reset();
        }
    }

    TEST_F(LinuxGamepad, ACreationFailureClosesTheFileAndRetries)
    {
        m_folder.AddJoystick("usb-pad", "../js0");
        m_fake.m_newFromFdResult = -22;
        auto pad = Make(m_folder);
        pad->TickInputDevice();
        EXPECT_FALSE(pad->IsConnected());
        EXPECT_EQ(pad->GetTryAgainTimeoutMs(), 2000);
        // F_GETFD fails on a closed descriptor. The system reuses free numbers, so no file may be
        // opened between the tick and this check.
        EXPECT_EQ(::fcntl(m_fake.m_lastFd, F_GETFD), -1) << "the event file was closed again";
    }

    //! A gamepad on the Linux platform half, and whoever holds it: it lets the gamepad go at the first event it
    //! hears once armed, and records every event as "connected", "disconnected", "<channel> held" or "<channel> ended".
    struct HeldGamepad
        : InputDeviceGamepad::ImplementationFactory
        , VqFramework::InputDeviceNotificationBus::Handler
        , VqFramework::InputChannelNotificationBus::Handler
    {
        explicit HeldGamepad(const fs::path& root)
            : m_root(root.string())
        {
            VqFramework::InputDeviceNotificationBus::Handler::BusConnect();
            VqFramework::InputChannelNotificationBus::Handler::BusConnect();
            // Comes last because the gamepad gets its platform half through Create, which needs
            // m_root, and because both buses should already be listening by then.
            m_gamepad = std::make_unique<InputDeviceGamepad>(InputDeviceId("gamepad", 1), this);
        }
        // The members die after this body, m_events before m_gamepad. Leaving the buses first
        // keeps events sent by the dying gamepad from being added to a destroyed vector.
        ~HeldGamepad() override
        {
            VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
            VqFramework::InputDeviceNotificationBus::Handler::BusDisconnect();
        }
        VQStd::unique_ptr<InputDeviceGamepad::Implementation> Create(InputDeviceGamepad& device) override
        {
            return VQStd::make_unique<InputDeviceGamepadLinux>(device, std::make_shared<LibEVDevWrapper>(FakeFunctions()), m_root.c_str());
        }
        VQ::u32 GetSupportedGamepadCount() const override { return 1; }
        void OnInputDeviceConnectedEvent(const VqFramework::InputDevice&) override { Hear("connected"); }
        void OnInputDeviceDisconnectedEvent(const VqFramework::InputDevice&) override { Hear("disconnected"); }
        void OnInputChannelEvent(const VqFramework::InputChannel& channel, bool&) override
        {
            // States other than ended are all recorded as held. The text is complete before Hear
            // runs, so the channel is not used after the gamepad that owns it is gone.
            Hear(std::string(channel.GetInputChannelId().GetName()) + (channel.IsStateEnded() ? " ended" : " held"));
        }
        void Hear(std::string event)
        {
            // Must come before the reset, which can enter Hear again: for a pressed button, "held"
            // is stored, then the dying gamepad sends "ended" and a nested call stores that behind
            // it.
            m_events.push_back(std::move(event));
            if (m_armed)
            {
                // Runs while the gamepad's own tick is still on the stack. A nested call finds the
                // pointer already null, because reset clears it before deleting, so nothing is
                // deleted twice.
                m_gamepad.reset();
            }
        }

        std::string m_root;
        std::unique_ptr<InputDeviceGamepad> m_gamepad;
        bool m_armed = false;
        std::vector<std::string> m_events;
    };

    TEST_F(LinuxGamepad, AGamepadLetGoByWhoeverHearsItsTickIsNotTouchedAgain)
    {
        // Whoever hears the pad connect, a button move or the pad unplug may let the gamepad go, and with it this
        // platform half: the tick stops there, with nothing more read from the device and nothing more sent.
        using Reads = std::deque<std::pair<int, input_event>>;
        struct Case
        {
            const char* name;
            Reads before; //!< what a first tick, that lets nothing go, reads
            Reads reads; //!< what the tick whose first event lets the gamepad go reads
            std::vector<std::string> heard; //!< during that tick; a held channel ends as the gamepad goes
        };
        const input_event unplugged{};
        // A second press in the queue would show up in the heard list if the tick read on. In the
        // last case the button ends before the disconnection is announced, so "disconnected" must
        // not follow.
        const Case cases[] = {
            { "connected", {}, { { 0, Event(EV_KEY, BTN_SOUTH, 1) } }, { "connected" } },
            { "a button pressed", {}, { { 0, Event(EV_KEY, BTN_SOUTH, 1) }, { 0, Event(EV_KEY, BTN_EAST, 1) } },
                { "gamepad_button_a held", "gamepad_button_a ended" } },
            { "a hat pressed", {}, { { 0, Event(EV_ABS, ABS_HAT0Y, 1) }, { 0, Event(EV_KEY, BTN_EAST, 1) } }, { "gamepad_button_d_down held", "gamepad_button_d_down ended" } },
            { "unplugged", {}, { { -19, unplugged } }, { "disconnected" } },
            { "a held button ended by unplugging", { { 0, Event(EV_KEY, BTN_SOUTH, 1) } }, { { -19, unplugged } },
                { "gamepad_button_a ended" } },
        };
        // The fixture's own gamepad is the first one: this is the second, on the second joystick.
        m_folder.AddJoystick("usb-pad", "../js1");
        // Lets the hat case produce a button, since hats count on a pad with a trigger axis.
        m_fake.m_axes[ABS_Z] = input_absinfo{ 0, 0, 255, 0, 0, 0 };
        for (const Case& c : cases)
        {
            // Declared before the gamepad's holder, so it is in place for the gamepad's whole life
            // and for every release of its memory.
            const VqTest::ScopedFreedMemoryPoison poison;
            HeldGamepad held(m_folder.m_root);
            // Other cases connect in an unarmed tick first, and those events are cleared. For
            // "connected" the connection itself is the event under test, so its first tick must be
            // the armed one.
            if (std::string(c.name) != "connected")
            {
                m_fake.m_reads = c.before;
                held.m_gamepad->TickInputDevice();
                ASSERT_TRUE(held.m_gamepad->IsConnected()) << c.name;
                held.m_events.clear();
            }
            // Filled after the preparing tick, which would otherwise have consumed these reads.
            m_fake.m_reads = c.reads;
            held.m_armed = true;
            held.m_gamepad->TickInputDevice();
            EXPECT_EQ(held.m_gamepad, nullptr) << c.name;
            EXPECT_EQ(held.m_events, c.heard) << c.name;
            // A tick that stops early leaves reads behind, such as the BTN_EAST press, and they
            // must not leak into the next case.
            m_fake.m_reads.clear();
        }
    }
} // namespace
