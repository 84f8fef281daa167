#pragma once
// The Linux gamepad: finds the event device of joystick number N (N the
// gamepad's device index) under the input folder, opens it without blocking,
// calibrates the sticks and triggers from the device's axis ranges, and turns
// its key and absolute-axis events into the gamepad's raw state. While no pad
// is present it tries again every 2 s (staggered by 10 ms per index). No factory
// in this program creates it.

#include <VqFramework/Input/Devices/Gamepad/InputDeviceGamepad.h>
#include <VqFramework/Input/LibEVDevWrapper.h>

#include <VqCore/std/string/string.h>

#include <memory>
#include <string_view>

struct input_event;

namespace VqFramework
{
    //! The joystick number a by-path link target names: the whole text after its last "js",
    //! read as a decimal number ("../js" is 0). False for a target without "js" or with
    //! anything but digits after it, or a number past 32 bits.
    bool ParseJoystickNumberFromLinkTarget(std::string_view linkTarget, VQ::u32& o_joystickNumber);

    //! The event device of joystick number N under the input folder ("/dev/input" on a real
    //! system): empty when there is no "js<N>" node or no by-path joystick link names N.
    VQStd::string FindEventDevicePathForJoystick(const char* inputFolder, VQ::u32 joystickNumber);

    class InputDeviceGamepadLinux : public InputDeviceGamepad::Implementation
    {
    public:
        static constexpr VQ::s64 RetryDelayMs = 2000;
        static constexpr VQ::s64 RetryStaggerMsPerIndex = 10;

        //! The caller owns the result.
        static InputDeviceGamepadLinux* Create(InputDeviceGamepad& inputDevice, std::shared_ptr<LibEVDevWrapper> libevdevWrapper);

        InputDeviceGamepadLinux(InputDeviceGamepad& inputDevice, std::shared_ptr<LibEVDevWrapper> libevdevWrapper, const char* inputFolder = "/dev/input");
        //! A connected pad's device is freed and its file closed.
        ~InputDeviceGamepadLinux() override;

        bool IsConnected() const override { return m_connected; }
        void SetVibration(float, float) override {}
        bool GetPhysicalKeyOrButtonText(const InputChannelId&, VQStd::string&) const override { return false; }
        //! Connects when it can, then drains every pending event.
        void TickInputDevice() override;

        //! One connection step; called at the start of every tick.
        void TryConnect();
        void BumpTryAgainTimeout();
        //! Sets or clears the bits; processes the raw state when they changed.
        void UpdateButtonState(VQ::u32 buttonMask, bool pressed);

        //! One kernel event into the raw state; events of other types and codes change nothing.
        void ProcessEvent(const input_event& event);

        const RawGamepadState& GetRawGamepadState() const { return m_rawGamepadState; }
        VQ::s64 GetTryAgainTimeoutMs() const { return m_tryAgainTimeoutMs; }

    private:
        struct DeviceRecord
        {
            int m_fileDescriptor = -1;
            libevdev* m_device = nullptr;
            float m_hatMaximum = 0.0f;
            float m_leftStickScale = 1.0f;
            float m_leftStickOffset = 0.0f;
            float m_rightStickScale = 1.0f;
            float m_rightStickOffset = 0.0f;
            std::shared_ptr<LibEVDevWrapper> m_libevdevWrapper;
        };

        void Calibrate();
        void CloseDevice();
        void Disconnect();

        RawGamepadState m_rawGamepadState;
        bool m_connected = false;
        VQ::s64 m_tryAgainTimeoutMs = 0;
        //! The part of the ticks' time below a whole millisecond not yet taken off the timeout: dropping it on
        //! every tick would keep the timeout from running out when each tick is shorter than a millisecond.
        VQ::s64 m_tryAgainRemainderUs = 0;
        std::unique_ptr<DeviceRecord> m_deviceRecord;
        VQStd::string m_inputFolder;
    };
} // namespace VqFramework
