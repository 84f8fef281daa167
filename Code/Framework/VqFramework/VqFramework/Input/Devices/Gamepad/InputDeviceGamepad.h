/*
 * Declares the channel ids, the interface a platform implements, and the device that joins the
 * two. A device built by index asks the registered factory for its implementation and owns the
 * result. The implementation keeps a reference to the device and reaches it through protected
 * helpers, so it must not outlive it. In a tick, control goes from the device to the
 * implementation and comes back as a raw state, which is spread over maps of channels sorted by
 * kind.
 */
#pragma once
// One game controller: fourteen buttons, two analog triggers, two thumb sticks
// (each one 2-D axis, two 1-D axes and four analog directions). Its platform
// half reads the hardware into a complete raw state, which the device turns
// into channel updates at once, cutting away the dead zones (radial for the
// sticks) and normalising on the way. No platform half is registered by this
// program; the Linux one over evdev sits with the platform code.

#include <VqFramework/Input/Buses/InputDeviceImplementationRequest.h>
#include <VqFramework/Input/Buses/InputHapticFeedbackRequestBus.h>
#include <VqFramework/Input/Channels/InputChannelAnalog.h>
#include <VqFramework/Input/Channels/InputChannelAxis.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Interface/Interface.h>

#include <array>

namespace VqFramework
{
    // Both request handlers are connected under the device id, which includes the index, so a
    // vibration or light bar request is addressed to one particular gamepad.
    class InputDeviceGamepad
        : public InputDevice
        , public InputHapticFeedbackRequestBus::Handler
        , public InputLightBarRequestBus::Handler
    {
    public:
        // The index constructor builds ids from this name, while IsGamepadDevice compares with
        // IdForIndex0, so the two literals must stay equal.
        static constexpr const char* Name = "gamepad";
        static constexpr InputDeviceId IdForIndex0{ "gamepad", 0 };
        //! Any index: only the name decides.
        static bool IsGamepadDevice(const InputDeviceId& inputDeviceId) { return inputDeviceId.GetNameCrc32() == IdForIndex0.GetNameCrc32(); }

        struct Button
        {
            static constexpr InputChannelId A{ "gamepad_button_a" };
            static constexpr InputChannelId B{ "gamepad_button_b" };
            static constexpr InputChannelId X{ "gamepad_button_x" };
            static constexpr InputChannelId Y{ "gamepad_button_y" };
            static constexpr InputChannelId L1{ "gamepad_button_l1" };
            static constexpr InputChannelId R1{ "gamepad_button_r1" };
            static constexpr InputChannelId L3{ "gamepad_button_l3" };
            static constexpr InputChannelId R3{ "gamepad_button_r3" };
            static constexpr InputChannelId DU{ "gamepad_button_d_up" };
            static constexpr InputChannelId DD{ "gamepad_button_d_down" };
            static constexpr InputChannelId DL{ "gamepad_button_d_left" };
            static constexpr InputChannelId DR{ "gamepad_button_d_right" };
            static constexpr InputChannelId Start{ "gamepad_button_start" };
            static constexpr InputChannelId Select{ "gamepad_button_select" };
            // The constructor creates channels from this list, not from the constants above. A new
            // button needs an entry here, a larger size, and a larger s_scriptChannels array in
            // the source file.
            static constexpr std::array<InputChannelId, 14> All{ { A, B, X, Y, L1, R1, L3, R3, DU, DD, DL, DR, Start, Select } };
        };
        struct Trigger
        {
            static constexpr InputChannelId L2{ "gamepad_trigger_l2" };
            static constexpr InputChannelId R2{ "gamepad_trigger_r2" };
            static constexpr std::array<InputChannelId, 2> All{ { L2, R2 } };
        };
        struct ThumbStickAxis2D
        {
            static constexpr InputChannelId L{ "gamepad_thumbstick_l" };
            static constexpr InputChannelId R{ "gamepad_thumbstick_r" };
            static constexpr std::array<InputChannelId, 2> All{ { L, R } };
        };
        struct ThumbStickAxis1D
        {
            static constexpr InputChannelId LX{ "gamepad_thumbstick_l_x" };
            static constexpr InputChannelId LY{ "gamepad_thumbstick_l_y" };
            static constexpr InputChannelId RX{ "gamepad_thumbstick_r_x" };
            static constexpr InputChannelId RY{ "gamepad_thumbstick_r_y" };
            static constexpr std::array<InputChannelId, 4> All{ { LX, LY, RX, RY } };
        };
        // Analog channels from 0 to 1, derived from the adjusted stick position: a left stick at x
        // = -0.5 gives LL 0.5 and LR 0.
        struct ThumbStickDirection
        {
            static constexpr InputChannelId LU{ "gamepad_thumbstick_l_up" };
            static constexpr InputChannelId LD{ "gamepad_thumbstick_l_down" };
            static constexpr InputChannelId LL{ "gamepad_thumbstick_l_left" };
            static constexpr InputChannelId LR{ "gamepad_thumbstick_l_right" };
            static constexpr InputChannelId RU{ "gamepad_thumbstick_r_up" };
            static constexpr InputChannelId RD{ "gamepad_thumbstick_r_down" };
            static constexpr InputChannelId RL{ "gamepad_thumbstick_r_left" };
            static constexpr InputChannelId RR{ "gamepad_thumbstick_r_right" };
            static constexpr std::array<InputChannelId, 8> All{ { LU, LD, LL, LR, RU, RD, RL, RR } };
        };

        // The pure virtual methods are what a platform has to supply; the others have defaults for
        // hardware without a light bar, sign-in prompt or button names of its own.
        class Implementation
        {
        public:
            //! What the platform read from the hardware, before dead zones and normalisation.
            struct RawGamepadState
            {
                //! Bit mask of a button to its channel id.
                using DigitalButtonIdByBitMaskMap = VQStd::unordered_map<VQ::u32, const InputChannelId*>;

                // The map is copied, but the ids it points to are not: they must outlive the
                // state, as the static constants in Button do.
                explicit RawGamepadState(const DigitalButtonIdByBitMaskMap& digitalButtonIdsByBitMask)
                    : m_digitalButtonIdsByBitMask(digitalButtonIdsByBitMask)
                {
                }

                //! Buttons, triggers and sticks to 0; the map, maxima and dead zones stay.
                void Reset();

                // Both triggers share one maximum and one dead zone, while each stick has a dead
                // zone of its own and shares just the maximum.
                float GetLeftTriggerAdjustedForDeadZoneAndNormalized() const;
                float GetRightTriggerAdjustedForDeadZoneAndNormalized() const;
                VQ::Vector2 GetLeftThumbStickAdjustedForDeadZoneAndNormalized() const;
                VQ::Vector2 GetRightThumbStickAdjustedForDeadZoneAndNormalized() const;
                // The position before the dead zone is cut away, for listeners of the 2-D axis
                // that want to apply their own.
                VQ::Vector2 GetLeftThumbStickNormalizedValues() const;
                VQ::Vector2 GetRightThumbStickNormalizedValues() const;

                DigitalButtonIdByBitMaskMap m_digitalButtonIdsByBitMask;
                // The bit layout is the platform's choice and gets its meaning from the masks in
                // the map. A set bit without an entry there has no effect.
                VQ::u32 m_digitalButtonStates = 0;
                float m_triggerButtonLState = 0.0f;
                float m_triggerButtonRState = 0.0f;
                //! Y grows upwards.
                float m_thumbStickLeftXState = 0.0f;
                float m_thumbStickLeftYState = 0.0f;
                float m_thumbStickRightXState = 0.0f;
                float m_thumbStickRightYState = 0.0f;
                // Maxima and dead zones use the units of the raw readings. The defaults 1 and 0
                // leave a reading that is already normalised as it is: 0.4 gives (0.4 - 0) / (1 -
                // 0) = 0.4.
                float m_triggerMaximumValue = 1.0f;
                // Values below zero count as 0. If the zone reaches the maximum, readings up to
                // the maximum give 0 and just those beyond it register.
                float m_triggerDeadZoneValue = 0.0f;
                float m_thumbStickMaximumValue = 1.0f;
                // A radius around the centre: with 0.2, a stick at (0.1, 0.1) has length of about
                // 0.14 and still reads as centred.
                float m_thumbStickLeftDeadZone = 0.0f;
                float m_thumbStickRightDeadZone = 0.0f;
            };

            explicit Implementation(InputDeviceGamepad& inputDevice)
                : m_inputDevice(inputDevice)
            {
            }
            Implementation(const Implementation&) = delete;
            Implementation& operator=(const Implementation&) = delete;
            virtual ~Implementation() = default;

            // By default the gamepad's index doubles as its local user id, so gamepad 0 belongs to
            // user 0.
            virtual VQ::u32 GetAssignedLocalUserId() const { return GetInputDeviceIndex(); }
            virtual void PromptLocalUserSignIn() const {}
            virtual bool IsConnected() const = 0;
            virtual void SetVibration(float leftMotorSpeedNormalized, float rightMotorSpeedNormalized) = 0;
            virtual void SetLightBarColor(const VQ::Color& color) { VQ_UNUSED(color); }
            virtual void ResetLightBarColor() {}
            //! False leaves the text to the device's own button names.
            virtual bool GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const
            {
                VQ_UNUSED(inputChannelId);
                VQ_UNUSED(o_keyOrButtonText);
                return false;
            }
            // A listener may destroy the device, and this object with it, during
            // ProcessRawGamepadState. An override should therefore make that call its last step,
            // or use no members afterwards.
            virtual void TickInputDevice() = 0;

        protected:
            VQ::u32 GetInputDeviceIndex() const { return m_inputDevice.GetInputDeviceId().GetIndex(); }
            void BroadcastInputDeviceConnectedEvent() const { m_inputDevice.BroadcastInputDeviceConnectedEvent(); }
            void BroadcastInputDeviceDisconnectedEvent() const { m_inputDevice.BroadcastInputDeviceDisconnectedEvent(); }
            //! Every mapped button, both triggers and both sticks get an update, changed or not.
            void ProcessRawGamepadState(const RawGamepadState& rawGamepadState);
            void ResetInputChannelStates() { m_inputDevice.ResetInputChannelStates(); }

            InputDeviceGamepad& m_inputDevice;
        };

        // The index constructors look the factory up once, during construction. Registering one
        // later does not equip existing gamepads; they need SetImplementation.
        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{415C76AD-3397-4CA8-80EA-B5FACD6EDFFB}")
            virtual ~ImplementationFactory() = default;
            // Called from the device's constructor. The device owns the result, and a null one
            // leaves it unsupported, just as a missing factory does.
            virtual VQStd::unique_ptr<Implementation> Create(InputDeviceGamepad& inputDevice) = 0;
            //! The most gamepads the platform serves; the input system creates no more.
            virtual VQ::u32 GetSupportedGamepadCount() const = 0;
        };

        VQ_RTTI(InputDeviceGamepad, "{16652E28-4B60-4852-BBD0-CB6A2D1B7377}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputDeviceGamepad, VQ::SystemAllocator)

        InputDeviceGamepad();
        explicit InputDeviceGamepad(VQ::u32 index);
        // Takes the factory from the caller and not from the registry; null is allowed and gives a
        // device without an implementation.
        InputDeviceGamepad(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory);
        ~InputDeviceGamepad() override;

        void GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const override;
        void TickInputDevice() override;
        VQ::u32 GetAssignedLocalUserId() const override;
        void PromptLocalUserSignIn() const override;
        const InputChannelByIdMap& GetInputChannelsById() const override { return m_allChannelsById; }
        // Tells whether an implementation is present, not whether a controller is plugged in: a
        // supported gamepad can be disconnected.
        bool IsSupported() const override { return m_implementation != nullptr; }
        bool IsConnected() const override { return m_implementation && m_implementation->IsConnected(); }

        void SetVibration(float leftMotorSpeedNormalized, float rightMotorSpeedNormalized) override;
        void SetLightBarColor(const VQ::Color& color) override;
        void ResetLightBarColor() override;

        //! During the implementation's own tick the replacement waits until that tick is over.
        void SetImplementation(VQStd::unique_ptr<Implementation> implementation)
        {
            Internal::ReplaceImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation, std::move(implementation));
        }
        // Null without an implementation. The pointer should not be kept, since a later
        // SetImplementation can destroy the object.
        Implementation* GetImplementation() const { return m_implementation.get(); }

        static void Reflect(VQ::ReflectContext* context);

    private:
        // Lists the channels of all five kinds for callers of the general device interface. The
        // maps below hold the same channels under their concrete types, which
        // ProcessRawGamepadState needs to pass each its kind of value.
        InputChannelByIdMap m_allChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelDigital*> m_buttonChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelAnalog*> m_triggerChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelAxis1D*> m_thumbStickAxis1DChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelAxis2D*> m_thumbStickAxis2DChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelAnalog*> m_thumbStickDirectionChannelsById;
        VQStd::unique_ptr<Implementation> m_implementation;
        // Holds an implementation set during a tick until the running one has returned.
        VQStd::unique_ptr<Implementation> m_replacementImplementation;
        bool m_tickingImplementation = false;
        // Declared last, so it is constructed after the implementation pointers and destroyed
        // before them.
        InputDeviceImplementationRequestHandler<InputDeviceGamepad> m_implementationRequestHandler;
    };
} // namespace VqFramework
