#pragma once
// The system mouse: five buttons, three movement channels (X, Y and the wheel
// Z) and one channel of the cursor's movement, all sharing one record of the
// normalised cursor position, so every mouse event carries where the cursor is.
// It answers the cursor requests at its device id.
//
// The platform half queues raw button and movement events and turns them into
// channel updates on each tick. Movement events of one axis closer together
// than the sample interval are summed into one sample, which bounds the
// movement events per tick. No platform half is part of this program.

#include <VqFramework/Input/Buses/InputDeviceImplementationRequest.h>
#include <VqFramework/Input/Buses/InputSystemCursorBus.h>
#include <VqFramework/Input/Channels/InputChannelDelta.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Interface/Interface.h>

#include <array>
#include <chrono>

namespace VqFramework
{
    class InputDeviceMouse
        : public InputDevice
        , public InputSystemCursorRequestBus::Handler
    {
    public:
        static constexpr InputDeviceId Id{ "mouse" };
        //! Any index: the editor's own mice count from 1000.
        static bool IsMouseDevice(const InputDeviceId& inputDeviceId) { return inputDeviceId.GetNameCrc32() == Id.GetNameCrc32(); }

        struct Button
        {
            static constexpr InputChannelId Left{ "mouse_button_left" };
            static constexpr InputChannelId Right{ "mouse_button_right" };
            static constexpr InputChannelId Middle{ "mouse_button_middle" };
            static constexpr InputChannelId Other1{ "mouse_button_other1" };
            static constexpr InputChannelId Other2{ "mouse_button_other2" };
            static constexpr std::array<InputChannelId, 5> All{ { Left, Right, Middle, Other1, Other2 } };
        };
        struct Movement
        {
            static constexpr InputChannelId X{ "mouse_delta_x" };
            static constexpr InputChannelId Y{ "mouse_delta_y" };
            //! The wheel.
            static constexpr InputChannelId Z{ "mouse_delta_z" };
            static constexpr std::array<InputChannelId, 3> All{ { X, Y, Z } };
        };
        //! Its value is how far the normalised cursor position moved in the tick.
        static constexpr InputChannelId SystemCursorPosition{ "mouse_system_cursor_position" };

        class Implementation
        {
        public:
            using Clock = std::chrono::steady_clock;

            explicit Implementation(InputDeviceMouse& inputDevice);
            Implementation(const Implementation&) = delete;
            Implementation& operator=(const Implementation&) = delete;
            virtual ~Implementation() = default;

            virtual bool IsConnected() const = 0;
            virtual void SetSystemCursorState(SystemCursorState systemCursorState) = 0;
            virtual SystemCursorState GetSystemCursorState() const = 0;
            virtual void SetSystemCursorPositionNormalized(VQ::Vector2 positionNormalized) = 0;
            virtual VQ::Vector2 GetSystemCursorPositionNormalized() const = 0;
            //! Queues what the platform reported, then calls ProcessRawEventQueues.
            virtual void TickInputDevice() = 0;

            //! Samples per second of each movement axis; 0 merges everything closer than about 71 minutes.
            void SetRawMovementSampleRate(VQ::u32 sampleRateHertz);
            //! Read by platform halves only.
            void SetCaptureCursor(bool captureCursor) { m_captureCursor = captureCursor; }
            bool IsCaptureCursor() const { return m_captureCursor; }
            //! In microseconds.
            VQ::s64 GetRawMovementSampleIntervalMicroseconds() const { return m_rawMovementSampleInterval; }

        protected:
            //! The id is checked when the queues are drained, not here.
            void QueueRawButtonEvent(const InputChannelId& inputChannelId, bool rawButtonState);
            void QueueRawMovementEvent(const InputChannelId& inputChannelId, float rawMovementDelta);
            //! As above, with the time the platform saw the movement.
            void QueueRawMovementEvent(const InputChannelId& inputChannelId, float rawMovementDelta, Clock::time_point now);
            //! Cursor position first, then buttons, then movement, then the cursor channel.
            void ProcessRawEventQueues();
            void ResetInputChannelStates();

            InputDeviceMouse& m_inputDevice;

        private:
            VQ::s64 m_rawMovementSampleInterval = 16666;
            VQStd::unordered_map<InputChannelId, VQStd::vector<bool>> m_rawButtonEventQueuesById;
            VQStd::unordered_map<InputChannelId, VQStd::vector<float>> m_rawMovementEventQueuesById;
            Clock::time_point m_timeOfLastRawMovementSample[3];
            bool m_captureCursor = false;
        };

        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{1A44CE87-088A-4A43-9EDA-350F3E4F21FF}")
            virtual ~ImplementationFactory() = default;
            virtual VQStd::unique_ptr<Implementation> Create(InputDeviceMouse& inputDevice) = 0;
        };

        VQ_RTTI(InputDeviceMouse, "{A509CA9D-BEAA-4124-9AAD-7381E46EBDD4}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputDeviceMouse, VQ::SystemAllocator)

        explicit InputDeviceMouse(
            const InputDeviceId& inputDeviceId = Id, ImplementationFactory* implementationFactory = VQ::Interface<ImplementationFactory>::Get());
        ~InputDeviceMouse() override;

        const InputChannelByIdMap& GetInputChannelsById() const override { return m_allChannelsById; }
        bool IsSupported() const override { return m_implementation != nullptr; }
        bool IsConnected() const override { return m_implementation && m_implementation->IsConnected(); }
        void TickInputDevice() override;

        void SetSystemCursorState(SystemCursorState systemCursorState) override;
        SystemCursorState GetSystemCursorState() const override;
        void SetSystemCursorPositionNormalized(VQ::Vector2 positionNormalized) override;
        VQ::Vector2 GetSystemCursorPositionNormalized() const override;

        void SetRawMovementSampleRate(VQ::u32 sampleRateHertz);
        void SetCaptureCursor(bool captureCursor);

        //! During the implementation's own tick the replacement waits until that tick is over.
        void SetImplementation(VQStd::unique_ptr<Implementation> implementation)
        {
            Internal::ReplaceImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation, std::move(implementation));
        }
        Implementation* GetImplementation() const { return m_implementation.get(); }

        static void Reflect(VQ::ReflectContext* context);

    protected:
        //! The position and delta that the cursor channel and every button share.
        InputChannel::PositionData2D& GetCursorPositionData() { return *m_cursorPositionData; }

    private:
        InputChannelByIdMap m_allChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelDigitalWithSharedPosition2D*> m_buttonChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelDeltaWithSharedPosition2D*> m_movementChannelsById;
        InputChannelDeltaWithSharedPosition2D* m_cursorPositionChannel = nullptr;
        VQStd::shared_ptr<InputChannel::PositionData2D> m_cursorPositionData;
        VQStd::unique_ptr<Implementation> m_implementation;
        VQStd::unique_ptr<Implementation> m_replacementImplementation;
        bool m_tickingImplementation = false;
        InputDeviceImplementationRequestHandler<InputDeviceMouse> m_implementationRequestHandler;
    };
} // namespace VqFramework
