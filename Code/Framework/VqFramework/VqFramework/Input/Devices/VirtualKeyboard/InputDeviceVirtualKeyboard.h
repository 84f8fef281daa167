#pragma once
// An on-screen keyboard: typed text arrives as text events, and the editing
// commands clear, enter and back as one channel event each (the command
// channels stay idle; listeners tell them by id). It answers the text-entry
// requests at its device id, which show and hide the keyboard. No platform half
// is part of this program.

#include <VqFramework/Input/Buses/InputDeviceImplementationRequest.h>
#include <VqFramework/Input/Buses/InputTextEntryRequestBus.h>
#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Interface/Interface.h>

#include <array>

namespace VqFramework
{
    class InputDeviceVirtualKeyboard
        : public InputDevice
        , public InputTextEntryRequestBus::Handler
    {
    public:
        static constexpr InputDeviceId Id{ "virtual_keyboard" };
        static bool IsVirtualKeyboardDevice(const InputDeviceId& inputDeviceId) { return inputDeviceId.GetNameCrc32() == Id.GetNameCrc32(); }

        struct Command
        {
            // The two edit commands cross names: the names are what scripts and input bindings know each
            // command by, and they stay as those have always seen them.
            static constexpr InputChannelId EditClear{ "virtual_keyboard_edit_enter" };
            static constexpr InputChannelId EditEnter{ "virtual_keyboard_edit_clear" };
            static constexpr InputChannelId NavigationBack{ "virtual_keyboard_navigation_back" };
            static constexpr std::array<InputChannelId, 3> All{ { EditClear, EditEnter, NavigationBack } };
        };

        class Implementation
        {
        public:
            explicit Implementation(InputDeviceVirtualKeyboard& inputDevice)
                : m_inputDevice(inputDevice)
            {
            }
            Implementation(const Implementation&) = delete;
            Implementation& operator=(const Implementation&) = delete;
            virtual ~Implementation() = default;

            virtual bool IsConnected() const = 0;
            virtual bool HasTextEntryStarted() const = 0;
            virtual void TextEntryStart(const InputTextEntryRequests::VirtualKeyboardOptions& options) = 0;
            virtual void TextEntryStop() = 0;
            //! Queues what the platform reported, then calls ProcessRawEventQueues.
            virtual void TickInputDevice() = 0;

        protected:
            //! The id is checked when the queue is processed.
            void QueueRawCommandEvent(const InputChannelId& inputChannelId) { m_rawCommandEventQueue.push_back(inputChannelId); }
            void QueueRawTextEvent(const VQStd::string& textUTF8) { m_rawTextEventQueue.push_back(textUTF8); }
            //! Every text before the first command; nothing is merged or kept.
            void ProcessRawEventQueues();
            void ResetInputChannelStates() { m_inputDevice.ResetInputChannelStates(); }

            InputDeviceVirtualKeyboard& m_inputDevice;

        private:
            VQStd::vector<InputChannelId> m_rawCommandEventQueue;
            VQStd::vector<VQStd::string> m_rawTextEventQueue;
        };

        class ImplementationFactory
        {
        public:
            VQ_RTTI(ImplementationFactory, "{A6440C08-1367-4F45-87E4-5D85B3DA64E4}")
            virtual ~ImplementationFactory() = default;
            virtual VQStd::unique_ptr<Implementation> Create(InputDeviceVirtualKeyboard& inputDevice) = 0;
        };

        VQ_RTTI(InputDeviceVirtualKeyboard, "{85BA81F4-EB74-4CFB-8504-DD8C555D8D79}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputDeviceVirtualKeyboard, VQ::SystemAllocator)

        explicit InputDeviceVirtualKeyboard(
            const InputDeviceId& inputDeviceId = Id, ImplementationFactory* implementationFactory = VQ::Interface<ImplementationFactory>::Get());
        ~InputDeviceVirtualKeyboard() override;

        const InputChannelByIdMap& GetInputChannelsById() const override { return m_allChannelsById; }
        bool IsSupported() const override { return m_implementation != nullptr; }
        bool IsConnected() const override { return m_implementation && m_implementation->IsConnected(); }
        void TickInputDevice() override;

        bool HasTextEntryStarted() const override { return m_implementation && m_implementation->HasTextEntryStarted(); }
        void TextEntryStart(const VirtualKeyboardOptions& options) override;
        void TextEntryStop() override;

        //! During the implementation's own tick the replacement waits until that tick is over.
        void SetImplementation(VQStd::unique_ptr<Implementation> implementation)
        {
            Internal::ReplaceImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation, std::move(implementation));
        }
        Implementation* GetImplementation() const { return m_implementation.get(); }

        static void Reflect(VQ::ReflectContext* context);

    private:
        InputChannelByIdMap m_allChannelsById;
        VQStd::unordered_map<InputChannelId, InputChannel*> m_commandChannelsById;
        VQStd::unique_ptr<Implementation> m_implementation;
        VQStd::unique_ptr<Implementation> m_replacementImplementation;
        bool m_tickingImplementation = false;
        InputDeviceImplementationRequestHandler<InputDeviceVirtualKeyboard> m_implementationRequestHandler;
    };
} // namespace VqFramework
