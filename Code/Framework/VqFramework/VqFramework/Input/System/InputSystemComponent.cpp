#include <VqFramework/Input/System/InputSystemComponent.h>

#include <VqFramework/Input/Buses/InputBehaviorHandlers.h>
#include <VqFramework/Input/Channels/InputChannel.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 s_inputSystemService = 0x5438D51A;
        //! Only orders activation; nothing in this program provides it.
        constexpr VQ::u32 s_orderingDependency = 0x67675D29;
        constexpr VQ::u32 s_applicationTypeMasksWithoutCapture = 0x08 | 0x10;

        template<class T>
        void ReadSetting(const VQ::SettingsRegistryInterface& settings, const char* path, T& field)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                bool value = false;
                if (settings.Get(value, path))
                {
                    field = value;
                }
            }
            else
            {
                VQ::u64 value = 0;
                if (!settings.Get(value, path))
                {
                    return;
                }
                // Cut to 32 bits, 2^32 would ask for no gamepads at all and 2^32 + 1 for one.
                if (value > std::numeric_limits<VQ::u32>::max())
                {
                    VQ_Warning("InputSystem", false, "%s: %llu does not fit 32 bits; the value %u is kept", path,
                        static_cast<unsigned long long>(value), static_cast<unsigned>(field));
                    return;
                }
                field = static_cast<VQ::u32>(value);
            }
        }
    } // namespace

    InputSystemComponent::~InputSystemComponent()
    {
        for (UpdateGuard* guard = m_updateGuard; guard; guard = guard->m_outer)
        {
            guard->m_systemDestroyed = true;
            if (!guard->m_outer && m_currentlyUpdatingInputDevices)
            {
                // A device is still walking its events: it goes once the update is over.
                const bool wasChanging = std::exchange(m_changingInputDevices, true);
                guard->m_orphans.reserve(guard->m_orphans.size() + m_gamepads.size() + 5);
                for (auto& gamepad : m_gamepads)
                {
                    guard->m_orphans.push_back(std::move(gamepad));
                }
                guard->m_orphans.push_back(std::move(m_keyboard));
                guard->m_orphans.push_back(std::move(m_motion));
                guard->m_orphans.push_back(std::move(m_mouse));
                guard->m_orphans.push_back(std::move(m_touch));
                guard->m_orphans.push_back(std::move(m_virtualKeyboard));
                m_changingInputDevices = wasChanging;
            }
        }
        DestroyEnabledInputDevices();
        VQ::TickBus::Handler::BusDisconnect();
        InputSystemRequestBus::Handler::BusDisconnect();
    }

    void InputSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<InputSystemComponent, VQ::Component>()
                ->Version(1)
                ->Field("MouseMovementSampleRateHertz", &InputSystemComponent::m_mouseMovementSampleRateHertz)
                ->Field("GamepadsEnabled", &InputSystemComponent::m_gamepadsEnabled)
                ->Field("KeyboardEnabled", &InputSystemComponent::m_keyboardEnabled)
                ->Field("MotionEnabled", &InputSystemComponent::m_motionEnabled)
                ->Field("MouseEnabled", &InputSystemComponent::m_mouseEnabled)
                ->Field("TouchEnabled", &InputSystemComponent::m_touchEnabled)
                ->Field("VirtualKeyboardEnabled", &InputSystemComponent::m_virtualKeyboardEnabled);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                const VQ::Crc32 spinBox(std::string_view("SpinBox"));
                const VQ::Crc32 checkBox(std::string_view("CheckBox"));
                const VQ::Crc32 min(std::string_view("Min"));
                const VQ::Crc32 max(std::string_view("Max"));
                edit->Class<InputSystemComponent>("Input System", "Controls which core input devices are made available")
                    ->ClassElement(VQ::Crc32(std::string_view("EditorData")), "")
                    ->Attribute(VQ::Crc32(std::string_view("Category")), "Engine")
                    ->DataElement(spinBox, &InputSystemComponent::m_mouseMovementSampleRateHertz, "Mouse Movement Sample Rate",
                        "The mouse movement sample rate in Hertz (cycles per second), which directly\n"
                        "correlates to the max number of mouse movement events dispatched each frame.\n"
                        "Increasing this may improve responsiveness, but could impact performance.\n"
                        "Decreasing it may improve performance, but could make it less responsive.")
                    ->Attribute(min, 1)
                    ->DataElement(spinBox, &InputSystemComponent::m_gamepadsEnabled, "Gamepads", "The number of game-pads enabled.")
                    ->Attribute(min, 0)
                    ->Attribute(max, 8)
                    ->DataElement(checkBox, &InputSystemComponent::m_keyboardEnabled, "Keyboard", "Is keyboard input enabled?")
                    ->DataElement(checkBox, &InputSystemComponent::m_motionEnabled, "Motion", "Is motion input enabled?")
                    ->DataElement(checkBox, &InputSystemComponent::m_mouseEnabled, "Mouse", "Is mouse input enabled?")
                    ->DataElement(checkBox, &InputSystemComponent::m_touchEnabled, "Touch", "Is touch enabled?")
                    ->DataElement(checkBox, &InputSystemComponent::m_virtualKeyboardEnabled, "Virtual Keyboard", "Is the virtual keyboard enabled?");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<InputSystemNotificationBus>("InputSystemNotificationBus")
                ->Attribute(Attributes::Category, static_cast<const char*>("Input"))
                ->Handler<InputSystemNotificationBusBehaviorHandler>(
                    &InputSystemNotificationBusBehaviorHandler::Create, &InputSystemNotificationBusBehaviorHandler::Destroy);
            behavior->EBus<InputSystemRequestBus>("InputSystemRequestBus")
                ->Attribute(Attributes::Category, static_cast<const char*>("Input"))
                ->Event("RecreateEnabledInputDevices", &InputSystemRequests::RecreateEnabledInputDevices);
        }

        InputChannelId::Reflect(context);
        InputDeviceId::Reflect(context);
        InputChannel::Reflect(context);
        InputDevice::Reflect(context);
        InputDeviceGamepad::Reflect(context);
        InputDeviceKeyboard::Reflect(context);
        InputDeviceMotion::Reflect(context);
        InputDeviceMouse::Reflect(context);
        InputDeviceTouch::Reflect(context);
        InputDeviceVirtualKeyboard::Reflect(context);
    }

    void InputSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(s_inputSystemService));
    }

    void InputSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(s_inputSystemService));
    }

    void InputSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(s_orderingDependency));
    }

    void InputSystemComponent::Activate()
    {
        ReadSettings();
        if (m_currentlyUpdatingInputDevices)
        {
            // Activated again from inside the device tick: the devices are made anew once it is over.
            m_destroyInputDevicesAfterUpdate = false;
            m_recreateInputDevicesAfterUpdate = true;
        }
        else
        {
            // A deactivation from inside the device tick that has just ended may still wait to destroy the
            // devices: these are the new activation's, so it must not.
            m_destroyInputDevicesAfterUpdate = false;
            m_recreateInputDevicesAfterUpdate = false;
            CreateEnabledInputDevices();
        }
        InputSystemRequestBus::Handler::BusConnect();
        VQ::TickBus::Handler::BusConnect();
    }

    void InputSystemComponent::Deactivate()
    {
        VQ::TickBus::Handler::BusDisconnect();
        InputSystemRequestBus::Handler::BusDisconnect();
        if (m_currentlyUpdatingInputDevices)
        {
            // A channel event of a device ended the system: that device is still walking its events.
            m_destroyInputDevicesAfterUpdate = true;
            m_recreateInputDevicesAfterUpdate = false;
            return;
        }
        // Ended after a device tick that asked for a re-creation: that re-creation would bring the devices back
        // to a system that is no longer active.
        m_destroyInputDevicesAfterUpdate = false;
        m_recreateInputDevicesAfterUpdate = false;
        DestroyEnabledInputDevices();
    }

    void InputSystemComponent::ReadSettings()
    {
        const VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        if (!settings)
        {
            return;
        }
        ReadSetting(*settings, "/ZENO/InputSystem/MouseMovementSampleRateHertz", m_mouseMovementSampleRateHertz);
        ReadSetting(*settings, "/ZENO/InputSystem/GamepadsEnabled", m_gamepadsEnabled);
        ReadSetting(*settings, "/ZENO/InputSystem/KeyboardEnabled", m_keyboardEnabled);
        ReadSetting(*settings, "/ZENO/InputSystem/MotionEnabled", m_motionEnabled);
        ReadSetting(*settings, "/ZENO/InputSystem/MouseEnabled", m_mouseEnabled);
        ReadSetting(*settings, "/ZENO/InputSystem/TouchEnabled", m_touchEnabled);
        ReadSetting(*settings, "/ZENO/InputSystem/VirtualKeyboardEnabled", m_virtualKeyboardEnabled);

        bool captureMouseCursor = true;
        ReadSetting(*settings, "/ZENO/InputSystem/Mouse/CaptureMouseCursor", captureMouseCursor);
        VQ::ApplicationTypeQuery applicationType;
        VQ::ComponentApplicationBus::Broadcast(&VQ::ComponentApplicationRequests::QueryApplicationType, applicationType);
        m_captureMouseCursor = captureMouseCursor && (applicationType.m_maskValue & s_applicationTypeMasksWithoutCapture) == 0;
    }

    void InputSystemComponent::CreateEnabledInputDevices()
    {
        const InputDeviceGamepad::ImplementationFactory* gamepadFactory = VQ::Interface<InputDeviceGamepad::ImplementationFactory>::Get();
        m_gamepadsEnabled = std::min(m_gamepadsEnabled, gamepadFactory ? gamepadFactory->GetSupportedGamepadCount() : 0u);

        const bool wasChanging = std::exchange(m_changingInputDevices, true);
        DestroyEnabledInputDevices();

        m_gamepads.resize(m_gamepadsEnabled);
        for (VQ::u32 index = 0; index < m_gamepadsEnabled; ++index)
        {
            m_gamepads[index] = VQStd::make_unique<InputDeviceGamepad>(index);
        }
        if (m_keyboardEnabled)
        {
            m_keyboard = VQStd::make_unique<InputDeviceKeyboard>(InputDeviceKeyboard::Id, VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Get());
        }
        if (m_motionEnabled)
        {
            m_motion = VQStd::make_unique<InputDeviceMotion>(InputDeviceMotion::Id, VQ::Interface<InputDeviceMotion::ImplementationFactory>::Get());
        }
        if (m_mouseEnabled)
        {
            m_mouse = VQStd::make_unique<InputDeviceMouse>(InputDeviceMouse::Id, VQ::Interface<InputDeviceMouse::ImplementationFactory>::Get());
        }
        if (m_touchEnabled)
        {
            m_touch = VQStd::make_unique<InputDeviceTouch>(InputDeviceTouch::Id, VQ::Interface<InputDeviceTouch::ImplementationFactory>::Get());
        }
        if (m_virtualKeyboardEnabled)
        {
            m_virtualKeyboard = VQStd::make_unique<InputDeviceVirtualKeyboard>(
                InputDeviceVirtualKeyboard::Id, VQ::Interface<InputDeviceVirtualKeyboard::ImplementationFactory>::Get());
        }
        if (m_mouse)
        {
            m_mouse->SetRawMovementSampleRate(m_mouseMovementSampleRateHertz);
            m_mouse->SetCaptureCursor(m_captureMouseCursor);
        }
        m_changingInputDevices = wasChanging;
    }

    void InputSystemComponent::DestroyEnabledInputDevices()
    {
        // A destroyed device ends its held channels with events, whose listeners may ask for a
        // re-creation: that request is the creation under way, or comes too late (deactivation).
        const bool wasChanging = std::exchange(m_changingInputDevices, true);
        m_virtualKeyboard.reset();
        m_touch.reset();
        m_mouse.reset();
        m_motion.reset();
        m_keyboard.reset();
        for (auto& gamepad : m_gamepads)
        {
            gamepad.reset();
        }
        m_gamepads.clear();
        m_changingInputDevices = wasChanging;
    }

    void InputSystemComponent::OnTick(float, VQ::ScriptTimePoint)
    {
        TickInput();
    }

    void InputSystemComponent::TickInput()
    {
        // A listener may destroy the system anywhere in here: after each call-out the guard
        // tells whether 'this' is still there.
        UpdateGuard guard;
        guard.m_outer = std::exchange(m_updateGuard, &guard);
        InputSystemNotificationBus::Broadcast(&InputSystemNotifications::OnPreInputUpdate);
        if (guard.m_systemDestroyed)
        {
            return;
        }
        // A device or listener may run an update of its own from inside the device tick: the
        // devices stay until the outermost update is over.
        const bool wasUpdating = std::exchange(m_currentlyUpdatingInputDevices, true);
        InputDeviceRequestBus::Broadcast(&InputDeviceRequests::TickInputDevice);
        if (guard.m_systemDestroyed)
        {
            return;
        }
        m_currentlyUpdatingInputDevices = wasUpdating;
        InputSystemNotificationBus::Broadcast(&InputSystemNotifications::OnPostInputUpdate);
        if (guard.m_systemDestroyed)
        {
            return;
        }
        m_updateGuard = guard.m_outer;

        if (!m_currentlyUpdatingInputDevices && m_destroyInputDevicesAfterUpdate)
        {
            m_destroyInputDevicesAfterUpdate = false;
            DestroyEnabledInputDevices();
        }
        if (!m_currentlyUpdatingInputDevices && m_recreateInputDevicesAfterUpdate)
        {
            CreateEnabledInputDevices();
            m_recreateInputDevicesAfterUpdate = false;
        }
    }

    void InputSystemComponent::RecreateEnabledInputDevices()
    {
        if (m_changingInputDevices)
        {
            return;
        }
        if (m_currentlyUpdatingInputDevices)
        {
            m_recreateInputDevicesAfterUpdate = true;
        }
        else
        {
            CreateEnabledInputDevices();
        }
    }
} // namespace VqFramework
