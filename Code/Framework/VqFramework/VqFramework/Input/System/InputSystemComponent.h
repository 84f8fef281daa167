#pragma once
// The system component that owns the core input devices and drives input once
// per application tick (tick order 75): it announces the update, ticks every
// device through the device request bus in device-id order, and announces the
// end. Devices are created at activation from its settings; without platform
// factories they exist unsupported and silent, so it needs no window, display
// or device to start. Re-creating devices during the device tick waits for the
// end of that update, so no device is destroyed while it is being ticked.

#include <VqFramework/Input/Devices/Gamepad/InputDeviceGamepad.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Motion/InputDeviceMotion.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>
#include <VqFramework/Input/Devices/Touch/InputDeviceTouch.h>
#include <VqFramework/Input/Devices/VirtualKeyboard/InputDeviceVirtualKeyboard.h>
#include <VqFramework/Input/System/InputSystemBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>

namespace VqFramework
{
    class InputSystemComponent
        : public VQ::Component
        , public VQ::TickBus::Handler
        , public InputSystemRequestBus::Handler
    {
    public:
        VQ_COMPONENT(InputSystemComponent, "{CAF3A025-FAC9-4537-B99E-0A800A9326DF}", VQ::Component);

        static constexpr int TickOrder = 75;

        InputSystemComponent() = default;
        ~InputSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void RecreateEnabledInputDevices() override;
        void TickInput() override;

        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;
        int GetTickOrder() override { return TickOrder; }

        //! The devices now held; null (or empty) where disabled.
        const VQStd::vector<VQStd::unique_ptr<InputDeviceGamepad>>& GetGamepads() const { return m_gamepads; }
        InputDeviceKeyboard* GetKeyboard() const { return m_keyboard.get(); }
        InputDeviceMotion* GetMotion() const { return m_motion.get(); }
        InputDeviceMouse* GetMouse() const { return m_mouse.get(); }
        InputDeviceTouch* GetTouch() const { return m_touch.get(); }
        InputDeviceVirtualKeyboard* GetVirtualKeyboard() const { return m_virtualKeyboard.get(); }
        VQ::u32 GetGamepadsEnabled() const { return m_gamepadsEnabled; }
        bool GetCaptureMouseCursor() const { return m_captureMouseCursor; }

    protected:
        void Init() override {}
        void Activate() override;
        void Deactivate() override;

    private:
        void ReadSettings();
        void CreateEnabledInputDevices();
        void DestroyEnabledInputDevices();

        //! One per running update, on its stack: a destruction of the system from a listener marks
        //! every one and hands the devices to the outermost, which frees them once no device is in
        //! its tick any more.
        struct UpdateGuard
        {
            UpdateGuard* m_outer = nullptr;
            bool m_systemDestroyed = false;
            VQStd::vector<VQStd::unique_ptr<InputDevice>> m_orphans;
        };
        UpdateGuard* m_updateGuard = nullptr;

        VQStd::vector<VQStd::unique_ptr<InputDeviceGamepad>> m_gamepads;
        VQStd::unique_ptr<InputDeviceKeyboard> m_keyboard;
        VQStd::unique_ptr<InputDeviceMotion> m_motion;
        VQStd::unique_ptr<InputDeviceMouse> m_mouse;
        VQStd::unique_ptr<InputDeviceTouch> m_touch;
        VQStd::unique_ptr<InputDeviceVirtualKeyboard> m_virtualKeyboard;

        VQ::u32 m_mouseMovementSampleRateHertz = 60;
        VQ::u32 m_gamepadsEnabled = 4;
        bool m_keyboardEnabled = true;
        bool m_motionEnabled = true;
        bool m_mouseEnabled = true;
        bool m_touchEnabled = true;
        bool m_virtualKeyboardEnabled = true;

        bool m_currentlyUpdatingInputDevices = false;
        bool m_recreateInputDevicesAfterUpdate = false;
        //! Deactivated during the device tick: the devices, one of which may be the one ticking, go once it is over.
        bool m_destroyInputDevicesAfterUpdate = false;
        //! While devices are created or destroyed (their channels' Ended events may ask for a re-creation).
        bool m_changingInputDevices = false;
        bool m_captureMouseCursor = true;
    };
} // namespace VqFramework
