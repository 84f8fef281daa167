#pragma once
// The base of every input channel: its id, its owning device and a four-state
// lifecycle (Idle, Began, Updated, Ended). Every state change is broadcast on
// the channel notification bus; the channel answers the request bus at
// (its id, its device's index) for its whole life. Channel types store their
// new value first and then call UpdateState, so each event carries the values
// of its own update.

#include <VqFramework/Input/Buses/InputChannelNotificationBus.h>
#include <VqFramework/Input/Buses/InputChannelRequestBus.h>

#include <VqCore/Math/Vector2.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <unordered_map>
#include <vector>

namespace VqFramework
{
    class InputDevice;

    class InputChannel : public InputChannelRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(InputChannel, VQ::SystemAllocator)

        enum class State : VQ::s32
        {
            Idle = 0,
            Began = 1,
            Updated = 2,
            Ended = 3,
        };

        //! The extra data a channel type can expose; callers find out what they got by an RTTI cast.
        class CustomData
        {
        public:
            VQ_RTTI(CustomData, "{887E38BB-64AF-4F4E-A1AE-C1B02371F9EC}")
            virtual ~CustomData() = default;
        };

        //! A position normalised across the window or screen, and its change by the last update.
        class PositionData2D : public CustomData
        {
        public:
            VQ_RTTI(PositionData2D, "{354437EC-6BFD-41D4-A0F2-7740018D3589}", CustomData)
            VQ_CLASS_ALLOCATOR(PositionData2D, VQ::SystemAllocator)

            VQ::Vector2 ConvertToScreenSpaceCoordinates(float screenWidth, float screenHeight) const;
            void UpdateNormalizedPositionAndDelta(const VQ::Vector2& newNormalizedPosition);

            VQ::Vector2 m_normalizedPosition = VQ::Vector2(0.5f, 0.5f);
            VQ::Vector2 m_normalizedPositionDelta = VQ::Vector2(0.0f, 0.0f);
        };

        //! A value copy of a channel event, for code that keeps it after the channel moved on.
        class Snapshot
        {
        public:
            explicit Snapshot(const InputChannel& inputChannel);
            //! Value and delta follow from the state as a digital channel's would; local user 0.
            Snapshot(const InputChannelId& channelId, const InputDeviceId& deviceId, State state);
            Snapshot(const InputChannelId& channelId, const InputDeviceId& deviceId, State state, float value, float delta);

            InputChannelId m_channelId;
            InputDeviceId m_deviceId;
            State m_state = State::Idle;
            float m_value = 0.0f;
            float m_delta = 0.0f;
            VQ::u32 m_localUserId = 0;
        };

        InputChannel(const InputChannelId& inputChannelId, const InputDevice& inputDevice);
        InputChannel(const InputChannel&) = delete;
        InputChannel& operator=(const InputChannel&) = delete;
        //! An active channel ends with an event before it goes.
        ~InputChannel() override;

        const InputChannel* GetInputChannel() const override { return this; }
        void ResetState() override;

        VQ_RTTI(InputChannel, "{1C88625D-D297-4A1C-AE07-E17F88D138F3}")

        virtual float GetValue() const { return 0.0f; }
        virtual float GetDelta() const { return 0.0f; }
        virtual const CustomData* GetCustomData() const { return nullptr; }

        const InputChannelId& GetInputChannelId() const { return m_inputChannelId; }
        const InputDevice& GetInputDevice() const { return m_inputDevice; }
        State GetState() const { return m_state; }

        bool IsStateIdle() const { return m_state == State::Idle; }
        bool IsStateBegan() const { return m_state == State::Began; }
        bool IsStateUpdated() const { return m_state == State::Updated; }
        bool IsStateEnded() const { return m_state == State::Ended; }
        bool IsActive() const { return m_state == State::Began || m_state == State::Updated; }

        //! Moves the state and broadcasts the change; true when the state changed (a held
        //! channel broadcasts Updated but returns false).
        bool UpdateState(bool isChannelActive);

        static void Reflect(VQ::ReflectContext* context);

    private:
        //! False when a handler destroyed the channel: nothing of it may be touched then.
        bool BroadcastState();
        void EndAndIdle();
        //! Every live channel by its request-bus address, oldest first; the first is the one connected there.
        static std::unordered_map<InputChannelRequests::BusIdType, std::vector<InputChannel*>>& Claimants();
        static std::vector<InputChannel*>& ClaimantsOf(const InputChannelRequests::BusIdType& address);

        const InputChannelId m_inputChannelId;
        const InputDevice& m_inputDevice;
        //! Taken at construction: a channel that outlives its device (a mapping held past its context) must not read
        //! the device again when it leaves.
        const InputChannelRequests::BusIdType m_address;
        State m_state = State::Idle;
        //! Set while an event of the channel is delivered; the destructor raises the flag it points at.
        bool* m_destroyedDuringEvent = nullptr;
    };
} // namespace VqFramework
