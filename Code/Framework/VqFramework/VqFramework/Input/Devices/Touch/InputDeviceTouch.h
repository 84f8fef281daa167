#pragma once
// A touch screen: ten finger slots, each an analog channel (the pressure) with
// its own normalised position. Within one tick consecutive raw events of one
// phase for a finger collapse into the newest, and each change of phase starts
// a new event, so down, moves and lift give at most three channel events. No
// platform half is part of this program.

#include <VqFramework/Input/Buses/InputDeviceImplementationRequest.h>
#include <VqFramework/Input/Channels/InputChannelAnalog.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Interface/Interface.h>

#include <array>

namespace VqFramework
{
    class InputDeviceTouch : public InputDevice
    {
    public:
        static constexpr InputDeviceId Id{ "touch" };
        static bool IsTouchDevice(const InputDeviceId& inputDeviceId) { return inputDeviceId.GetNameCrc32() == Id.GetNameCrc32(); }

        struct Touch
        {
            static constexpr InputChannelId Index0{ "touch_index_0" };
            static constexpr InputChannelId Index1{ "touch_index_1" };
            static constexpr InputChannelId Index2{ "touch_index_2" };
            static constexpr InputChannelId Index3{ "touch_index_3" };
            static constexpr InputChannelId Index4{ "touch_index_4" };
            static constexpr InputChannelId Index5{ "touch_index_5" };
            static constexpr InputChannelId Index6{ "touch_index_6" };
            static constexpr InputChannelId Index7{ "touch_index_7" };
            static constexpr InputChannelId Index8{ "touch_index_8" };
            static constexpr InputChannelId Index9{ "touch_index_9" };
            static constexpr std::array<InputChannelId, 10> All{ { Index0, Index1, Index2, Index3, Index4, Index5, Index6, Index7, Index8, Index9 } };
        };

        class Implementation
        {
        public:
            struct RawTouchEvent : public InputChannelAnalogWithPosition2D::RawInputEvent
            {
                //! The phase of a touch; only compared for equality here.
                enum class State : VQ::u32
                {
                    Began,
                    Moved,
                    Ended,
                };

                RawTouchEvent(float normalizedX, float normalizedY, float pressure, VQ::u32 index, State state)
                    : RawInputEvent(normalizedX, normalizedY, pressure)
                    , m_index(index)
                    , m_state(state)
                {
                }

                VQ::u32 m_index = 0;
                State m_state = State::Began;
            };

            explicit Implementation(InputDeviceTouch& inputDevice)
                : m_inputDevice(inputDevice)
            {
            }
            Implementation(const Implementation&) = delete;
            Implementation& operator=(const Implementation&) = delete;
            virtual ~Implementation() = default;

            virtual VQ::u32 GetAssignedLocalUserId() const { return m_inputDevice.GetInputDeviceId().GetIndex(); }
            virtual bool IsConnected() const = 0;
            //! Queues what the platform reported, then calls ProcessRawEventQueues.
            virtual void TickInputDevice() = 0;

        protected:
            //! An index past the last finger slot is reported and dropped.
            void QueueRawTouchEvent(const RawTouchEvent& rawTouchEvent);
            void ProcessRawEventQueues();
            void ResetInputChannelStates() { m_inputDevice.ResetInputChannelStates(); }

            InputDeviceTouch& m_inputDevice;

        private:
            VQStd::unordered_map<InputChannelId, VQStd::vector<RawTouchEvent>> m_rawTouchEventQueuesById;
        };

        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{2238B3E8-FF84-46FD-B45B-E9B38DAD6C3A}")
            virtual ~ImplementationFactory() = default;
            virtual VQStd::unique_ptr<Implementation> Create(InputDeviceTouch& inputDevice) = 0;
        };

        VQ_RTTI(InputDeviceTouch, "{796E4C57-4D6C-4DAA-8367-9026509E86EF}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputDeviceTouch, VQ::SystemAllocator)

        explicit InputDeviceTouch(
            const InputDeviceId& inputDeviceId = Id, ImplementationFactory* implementationFactory = VQ::Interface<ImplementationFactory>::Get());
        ~InputDeviceTouch() override;

        const InputChannelByIdMap& GetInputChannelsById() const override { return m_allChannelsById; }
        bool IsSupported() const override { return m_implementation != nullptr; }
        bool IsConnected() const override { return m_implementation && m_implementation->IsConnected(); }
        void TickInputDevice() override;
        VQ::u32 GetAssignedLocalUserId() const override;

        //! During the implementation's own tick the replacement waits until that tick is over.
        void SetImplementation(VQStd::unique_ptr<Implementation> implementation)
        {
            Internal::ReplaceImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation, std::move(implementation));
        }
        Implementation* GetImplementation() const { return m_implementation.get(); }

        static void Reflect(VQ::ReflectContext* context);

    private:
        InputChannelByIdMap m_allChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannelAnalogWithPosition2D*> m_touchChannelsById;
        VQStd::unique_ptr<Implementation> m_implementation;
        VQStd::unique_ptr<Implementation> m_replacementImplementation;
        bool m_tickingImplementation = false;
        InputDeviceImplementationRequestHandler<InputDeviceTouch> m_implementationRequestHandler;
    };
} // namespace VqFramework
