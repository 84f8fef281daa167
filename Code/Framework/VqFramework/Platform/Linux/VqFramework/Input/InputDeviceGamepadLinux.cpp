/*
 * Reads a gamepad through libevdev and feeds it to the shared gamepad code as raw state. Each tick
 * either tries to connect, with a wait between failed attempts, or drains the queued events into
 * m_rawGamepadState and hands that on. Connecting finds the event device that belongs to a
 * joystick number, opens it and calibrates the axes, and losing the device closes it and starts
 * the wait again. Handing on state or broadcasting can end in this object's destruction, so
 * DeviceGoneDuringTick is asked before members are touched again.
 */
#include <VqFramework/Input/InputDeviceGamepadLinux.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Time/ITime.h>

#include <charconv>
#include <cstdio>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace VqFramework
{
    namespace
    {
        // Has the value of libevdev's LIBEVDEV_READ_FLAG_NORMAL; the library is called here only
        // through the wrapper's function table.
        constexpr int s_libevdevReadFlagNormal = 2;
        // Negated ENODEV: libevdev reports errors as negative errno values, this one once the
        // device is unplugged.
        constexpr int s_noSuchDevice = -19;

        bool LogLevelAtLeast(int level)
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= level;
        }

        // The masks are this backend's own bit layout and must agree with ButtonMaskOfKeyCode and
        // with the hat cases in ProcessEvent. A bit set there but absent here would reach no
        // button.
        const InputDeviceGamepad::Implementation::RawGamepadState::DigitalButtonIdByBitMaskMap& DigitalButtonMap()
        {
            using Button = InputDeviceGamepad::Button;
            static const InputDeviceGamepad::Implementation::RawGamepadState::DigitalButtonIdByBitMaskMap s_map = {
                { 0x0400, &Button::DU }, { 0x0800, &Button::DD }, { 0x1000, &Button::DL }, { 0x2000, &Button::DR }, { 0x0010, &Button::Start },
                { 0x0020, &Button::Select }, { 0x0040, &Button::L3 }, { 0x0080, &Button::R3 }, { 0x0100, &Button::L1 }, { 0x0200, &Button::R1 },
                { 0x0002, &Button::A }, { 0x0008, &Button::B }, { 0x0004, &Button::X }, { 0x0001, &Button::Y },
            };
            return s_map;
        }

        // Translates a kernel key code into a bit of DigitalButtonMap; 0 means the key is no
        // gamepad button and the event is dropped. BTN_DPAD_UP gives 0x0400, the same bit a
        // negative ABS_HAT0Y sets, so pads that report the d-pad as keys and pads that report it
        // as a hat end in the same state.
        VQ::u32 ButtonMaskOfKeyCode(unsigned int code)
        {
            switch (code)
            {
            case BTN_SOUTH: return 0x0002;
            case BTN_EAST: return 0x0008;
            case BTN_NORTH: return 0x0001;
            case BTN_WEST: return 0x0004;
            case BTN_TL: return 0x0100;
            case BTN_TR: return 0x0200;
            case BTN_SELECT: return 0x0020;
            case BTN_START: return 0x0010;
            case BTN_THUMBL: return 0x0040;
            case BTN_THUMBR: return 0x0080;
            case BTN_DPAD_UP: return 0x0400;
            case BTN_DPAD_DOWN: return 0x0800;
            case BTN_DPAD_LEFT: return 0x1000;
            case BTN_DPAD_RIGHT: return 0x2000;
            default: return 0;
            }
        }
    } // namespace

    // Takes the number behind the last "js" of a link target: "../js12" gives 12, and a bare "js"
    // gives 0. On failure the output is left as it was.
    bool ParseJoystickNumberFromLinkTarget(std::string_view linkTarget, VQ::u32& o_joystickNumber)
    {
        // Searching from the end keeps a "js" in an earlier part of the path from being taken for
        // the device name.
        const std::size_t js = linkTarget.rfind("js");
        if (js == std::string_view::npos)
        {
            return false;
        }
        const std::string_view digits = linkTarget.substr(js + 2);
        if (digits.empty())
        {
            o_joystickNumber = 0;
            return true;
        }
        VQ::u32 number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 10);
        // The digits must run to the end of the target, so "js1x" is refused, as is a number too
        // large for 32 bits.
        if (error != std::errc() || end != digits.data() + digits.size())
        {
            return false;
        }
        o_joystickNumber = number;
        return true;
    }

    // Event devices are numbered independently of joysticks, so js0 may belong to event5. The
    // by-path folder ties them together: its "-joystick" link points at the js node, and the link
    // beside it with "-event-joystick" points at the event node of the same device. The result is
    // empty when nothing matches. The event link itself is not looked up here; if it does not
    // exist, the open in TryConnect fails.
    VQStd::string FindEventDevicePathForJoystick(const char* inputFolder, VQ::u32 joystickNumber)
    {
        const VQStd::string folder = inputFolder;
        if (!VQ::IO::SystemFile::Exists((folder + "/js" + std::to_string(joystickNumber).c_str()).c_str()))
        {
            return {};
        }
        const VQStd::string byPath = folder + "/by-path";
        VQStd::string result;
        VQ::IO::SystemFile::FindFiles((byPath + "/*-joystick").c_str(),
            [&](const char* name, bool isFile)
            {
                const std::string_view entry(name);
                // The pattern also matches the "-event-joystick" links; those lead to event nodes
                // and carry no joystick number.
                if (!isFile || entry.find("-joystick") == std::string_view::npos || entry.find("-event") != std::string_view::npos)
                {
                    // True moves on to the next entry, false ends the search.
                    return true;
                }
                VQStd::string fullPath = byPath + "/" + name;
                for (char& c : fullPath)
                {
                    c = c == '\\' ? '/' : c;
                }
                char target[1024];
                // readlink writes no terminating zero, so the returned length bounds the view that
                // is parsed.
                const ssize_t length = ::readlink(fullPath.c_str(), target, sizeof(target));
                VQ::u32 number = 0;
                // A target that fills the buffer may have been cut: its end, the joystick
                // number, cannot be trusted.
                if (length < 2 || length >= ssize_t(sizeof(target)) || !ParseJoystickNumberFromLinkTarget(std::string_view(target, static_cast<std::size_t>(length)), number) ||
                    number != joystickNumber)
                {
                    return true;
                }
                // For example, ".../usb-0:1-joystick" becomes ".../usb-0:1-event-joystick".
                result = fullPath.substr(0, fullPath.rfind("-joystick")) + "-event-joystick";
                return false;
            });
        return result;
    }

    // Nothing here keeps the pointer, so the caller owns the new object.
    InputDeviceGamepadLinux* InputDeviceGamepadLinux::Create(InputDeviceGamepad& inputDevice, std::shared_ptr<LibEVDevWrapper> libevdevWrapper)
    {
        return new InputDeviceGamepadLinux(inputDevice, std::move(libevdevWrapper));
    }

    InputDeviceGamepadLinux::InputDeviceGamepadLinux(
        InputDeviceGamepad& inputDevice, std::shared_ptr<LibEVDevWrapper> libevdevWrapper, const char* inputFolder)
        : Implementation(inputDevice)
        , m_rawGamepadState(DigitalButtonMap())
        , m_deviceRecord(std::make_unique<DeviceRecord>())
        , m_inputFolder(inputFolder)
    {
        // Starting values, which Calibrate replaces for the axes a device reports. The stick
        // maximum stays 1.0 because ProcessEvent scales sticks to -1..1 before storing them.
        m_rawGamepadState.m_triggerMaximumValue = 1.0f;
        m_rawGamepadState.m_triggerDeadZoneValue = 0.1f;
        m_rawGamepadState.m_thumbStickMaximumValue = 1.0f;
        m_rawGamepadState.m_thumbStickLeftDeadZone = 0.1f;
        m_rawGamepadState.m_thumbStickRightDeadZone = 0.1f;
        m_deviceRecord->m_libevdevWrapper = std::move(libevdevWrapper);
    }

    InputDeviceGamepadLinux::~InputDeviceGamepadLinux()
    {
        CloseDevice();
    }

    // Sets the wait before the next connection attempt. It grows with the device index, so
    // gamepads that fail in the same tick spread out their later searches of the input folder. The
    // remainder is cleared so that a fraction of the old wait does not shorten the new one.
    void InputDeviceGamepadLinux::BumpTryAgainTimeout()
    {
        m_tryAgainTimeoutMs = static_cast<VQ::s64>(GetInputDeviceIndex()) * RetryStaggerMsPerIndex + RetryDelayMs;
        m_tryAgainRemainderUs = 0;
    }

    // Can be called in any state and more than once, since both handles are put back to their
    // empty values. The failed connect, Disconnect and the destructor rely on that. libevdev_free
    // does not close the descriptor, so it is closed separately, after the device that reads from
    // it is gone.
    void InputDeviceGamepadLinux::CloseDevice()
    {
        const LibEVDevWrapper* wrapper = m_deviceRecord->m_libevdevWrapper.get();
        if (m_deviceRecord->m_device && wrapper && wrapper->GetFunctions().m_libevdev_free)
        {
            wrapper->GetFunctions().m_libevdev_free(m_deviceRecord->m_device);
        }
        m_deviceRecord->m_device = nullptr;
        if (m_deviceRecord->m_fileDescriptor != -1)
        {
            ::close(m_deviceRecord->m_fileDescriptor);
            m_deviceRecord->m_fileDescriptor = -1;
        }
    }

    // Does one step towards a connection: counts down the wait or, once it is over, makes one
    // attempt. Each failed attempt starts a new wait, so the folder is not searched on every tick.
    void InputDeviceGamepadLinux::TryConnect()
    {
        const LibEVDevWrapper* wrapper = m_deviceRecord->m_libevdevWrapper.get();
        if (m_connected || !wrapper || !wrapper->IsUsable())
        {
            return;
        }
        if (m_tryAgainTimeoutMs > 0)
        {
            if (const VQ::ITime* time = VQ::Interface<VQ::ITime>::Get())
            {
                // The countdown is in milliseconds but ticks come in microseconds, so the part
                // below a millisecond is carried over. Two ticks of 16667 us take off 16 ms (667
                // left), then 17334 us, which is 17 ms (334 left). Without the carry, ticks
                // shorter than a millisecond would never end the wait.
                const VQ::s64 elapsedUs = m_tryAgainRemainderUs + static_cast<VQ::s64>(time->GetRealTickDeltaTimeUs());
                m_tryAgainTimeoutMs -= elapsedUs / 1000;
                m_tryAgainRemainderUs = elapsedUs % 1000;
            }
            return;
        }

        const VQStd::string path = FindEventDevicePathForJoystick(m_inputFolder.c_str(), GetInputDeviceIndex());
        if (path.empty())
        {
            BumpTryAgainTimeout();
            return;
        }
        // Non-blocking, so that the read loop in TickInputDevice ends on an empty queue instead of
        // stalling the tick.
        m_deviceRecord->m_fileDescriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (m_deviceRecord->m_fileDescriptor < 0)
        {
            m_deviceRecord->m_fileDescriptor = -1;
            BumpTryAgainTimeout();
            return;
        }
        const LibEVDevWrapper::Functions& evdev = wrapper->GetFunctions();
        if (evdev.m_libevdev_new_from_fd(m_deviceRecord->m_fileDescriptor, &m_deviceRecord->m_device) != 0)
        {
            // No device was made, but the descriptor is open and has to be closed before the next
            // attempt opens another.
            CloseDevice();
            BumpTryAgainTimeout();
            return;
        }

        if (LogLevelAtLeast(3))
        {
            const char* name = evdev.m_libevdev_get_name(m_deviceRecord->m_device);
            VQ_Printf("Input", "Detected Gamepad at index %u, with name: \"%s\"\n", GetInputDeviceIndex(), name ? name : "");
        }
        // Calibration and the connected flag come before the first event: a listener may destroy
        // this object, and nothing can be completed afterwards.
        Calibrate();
        m_connected = true;
        // Whoever hears these events may let the gamepad go, and this half with it.
        ResetInputChannelStates();
        if (Internal::DeviceGoneDuringTick())
        {
            return;
        }
        BroadcastInputDeviceConnectedEvent();
    }

    // Reads the axis ranges of the device just opened, so that ProcessEvent can turn raw values
    // into stick positions. Needs a valid m_device.
    void InputDeviceGamepadLinux::Calibrate()
    {
        const LibEVDevWrapper::Functions& evdev = m_deviceRecord->m_libevdevWrapper->GetFunctions();
        libevdev* device = m_deviceRecord->m_device;
        auto codeName = [&evdev](unsigned int type, unsigned int code)
        {
            const char* name = evdev.m_libevdev_event_code_get_name(type, code);
            return name ? name : "?";
        };
        // This pass only logs; which keys count as buttons is fixed by ButtonMaskOfKeyCode.
        for (unsigned int code = 288; code <= 766; ++code)
        {
            if (evdev.m_libevdev_has_event_code(device, EV_KEY, code) && LogLevelAtLeast(5))
            {
                VQ_Printf("Input", "    Button Detected: %s\n", codeName(EV_KEY, code));
            }
        }
        for (unsigned int code = 0; code <= 62; ++code)
        {
            if (!evdev.m_libevdev_has_event_code(device, EV_ABS, code))
            {
                continue;
            }
            const input_absinfo* info = evdev.m_libevdev_get_abs_info(device, code);
            if (!info)
            {
                continue;
            }
            if (LogLevelAtLeast(5))
            {
                VQ_Printf("Input", "Detected Gamepad axis: %s...\n", codeName(EV_ABS, code));
                VQ_Printf("Input", "    Value: %d\n    Minimum: %d\n    Maximum: %d\n    Fuzz: %d\n    Flat:%d\n", info->value, info->minimum, info->maximum,
                    info->fuzz, info->flat);
            }
            // In 64 bits: a range of the whole 32-bit span must not overflow.
            const float sum = static_cast<float>(static_cast<VQ::s64>(info->minimum) + info->maximum);
            const float range = static_cast<float>(static_cast<VQ::s64>(info->maximum) - info->minimum);
            switch (code)
            {
            case ABS_X:
            case ABS_Y:
                // The range is a divisor below, so an axis without extent leaves offset and scale
                // as they are.
                if (info->maximum != info->minimum)
                {
                    // Offset and scale map minimum..maximum to -1..1. For 0..255 the offset is
                    // -127.5 and the scale 1/127.5, so 255 becomes 1 and 0 becomes -1. The flat
                    // zone is given in raw units and is scaled alike: 15 becomes about 0.12.
                    m_deviceRecord->m_leftStickOffset = sum * -0.5f;
                    m_deviceRecord->m_leftStickScale = 1.0f / (range * 0.5f);
                    m_rawGamepadState.m_thumbStickLeftDeadZone = static_cast<float>(info->flat) * m_deviceRecord->m_leftStickScale;
                }
                break;
            case ABS_RX:
            case ABS_RY:
                if (info->maximum > info->minimum)
                {
                    m_deviceRecord->m_rightStickOffset = sum * -0.5f;
                    m_deviceRecord->m_rightStickScale = 1.0f / (range * 0.5f);
                    m_rawGamepadState.m_thumbStickRightDeadZone = static_cast<float>(info->flat) * m_deviceRecord->m_rightStickScale;
                }
                break;
            case ABS_Z:
            case ABS_RZ:
                // Triggers, unlike sticks, are stored raw by ProcessEvent, so their maximum and
                // dead zone stay in device units too.
                m_rawGamepadState.m_triggerMaximumValue = static_cast<float>(info->maximum);
                m_rawGamepadState.m_triggerDeadZoneValue = static_cast<float>(info->flat);
                m_deviceRecord->m_hatMaximum = static_cast<float>(info->maximum);
                break;
            case ABS_HAT0X:
            case ABS_HAT0Y:
                m_deviceRecord->m_hatMaximum = static_cast<float>(info->maximum);
                break;
            default:
                break;
            }
        }
    }

    // Hands the state on at once when a bit changes, rather than at the end of the tick; otherwise
    // a press and release read in the same tick would cancel out unseen. A repeated value changes
    // nothing and is not passed on. The call may destroy this object, so callers check before
    // touching it again.
    void InputDeviceGamepadLinux::UpdateButtonState(VQ::u32 buttonMask, bool pressed)
    {
        const VQ::u32 before = m_rawGamepadState.m_digitalButtonStates;
        m_rawGamepadState.m_digitalButtonStates = pressed ? (before | buttonMask) : (before & ~buttonMask);
        if (m_rawGamepadState.m_digitalButtonStates != before)
        {
            ProcessRawGamepadState(m_rawGamepadState);
        }
    }

    // Buttons are reported as they change, while stick and trigger values are only stored and go
    // out with the next button change or at the end of the tick.
    void InputDeviceGamepadLinux::ProcessEvent(const input_event& event)
    {
        if (event.type == EV_KEY)
        {
            if (const VQ::u32 mask = ButtonMaskOfKeyCode(event.code))
            {
                // Key repeats arrive with value 2 and count as pressed, which leaves the bit
                // unchanged.
                UpdateButtonState(mask, event.value != 0);
            }
            return;
        }
        if (event.type != EV_ABS)
        {
            return;
        }
        const float value = static_cast<float>(event.value);
        const DeviceRecord& record = *m_deviceRecord;
        switch (event.code)
        {
        case ABS_X: m_rawGamepadState.m_thumbStickLeftXState = (value + record.m_leftStickOffset) * record.m_leftStickScale; break;
        // The sign of Y is flipped, so the raw minimum becomes +1.
        case ABS_Y: m_rawGamepadState.m_thumbStickLeftYState = -(value + record.m_leftStickOffset) * record.m_leftStickScale; break;
        case ABS_Z: m_rawGamepadState.m_triggerButtonLState = value; break;
        case ABS_RX: m_rawGamepadState.m_thumbStickRightXState = (value + record.m_rightStickOffset) * record.m_rightStickScale; break;
        case ABS_RY: m_rawGamepadState.m_thumbStickRightYState = -(value + record.m_rightStickOffset) * record.m_rightStickScale; break;
        case ABS_RZ: m_rawGamepadState.m_triggerButtonRState = value; break;
        case ABS_HAT0X:
            if (record.m_hatMaximum != 0.0f)
            {
                // One hat axis drives two opposite buttons: 1 sets 0x2000 and clears 0x1000, -1
                // does the reverse, and 0 clears both. The first update may already have destroyed
                // this object, so the second depends on the check.
                UpdateButtonState(0x2000, event.value > 0);
                if (!Internal::DeviceGoneDuringTick())
                {
                    UpdateButtonState(0x1000, event.value < 0);
                }
            }
            break;
        case ABS_HAT0Y:
            if (record.m_hatMaximum != 0.0f)
            {
                UpdateButtonState(0x0800, event.value > 0);
                if (!Internal::DeviceGoneDuringTick())
                {
                    UpdateButtonState(0x0400, event.value < 0);
                }
            }
            break;
        default:
            break;
        }
    }

    // The state is reset and the handles closed before any event goes out, as a listener may
    // destroy this object. The retry wait is set last and only if the object still exists.
    void InputDeviceGamepadLinux::Disconnect()
    {
        if (LogLevelAtLeast(3))
        {
            VQ_Printf("Input", "Gamepad at index %u disconnected.\n", GetInputDeviceIndex());
        }
        m_connected = false;
        m_rawGamepadState.Reset();
        CloseDevice();
        // Whoever hears these events may let the gamepad go, and this half with it.
        ResetInputChannelStates();
        if (Internal::DeviceGoneDuringTick())
        {
            return;
        }
        BroadcastInputDeviceDisconnectedEvent();
        if (Internal::DeviceGoneDuringTick())
        {
            return;
        }
        BumpTryAgainTimeout();
    }

    void InputDeviceGamepadLinux::TickInputDevice()
    {
        // A listener of any event sent from here on may let the gamepad go, and this half with it: the tick then
        // stops at once.
        TryConnect();
        // Without a connection there is no device to read from.
        if (Internal::DeviceGoneDuringTick() || !m_connected)
        {
            return;
        }
        const LibEVDevWrapper::Functions& evdev = m_deviceRecord->m_libevdevWrapper->GetFunctions();
        input_event event{};
        int result = 0;
        // Zero means an event was read. Any other result ends the loop, including -EAGAIN for an
        // empty queue.
        while ((result = evdev.m_libevdev_next_event(m_deviceRecord->m_device, s_libevdevReadFlagNormal, &event)) == 0)
        {
            ProcessEvent(event);
            if (Internal::DeviceGoneDuringTick())
            {
                return;
            }
        }
        if (result == s_noSuchDevice)
        {
            Disconnect();
            return;
        }
        // Delivers the stick and trigger values gathered above in one go, however many axis events
        // came in; it also runs when there were none.
        ProcessRawGamepadState(m_rawGamepadState);
    }
} // namespace VqFramework
