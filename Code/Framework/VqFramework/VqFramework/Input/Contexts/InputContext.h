#pragma once
// Turns raw input into named, game-level input events. A context holds input
// mappings; it is an input device whose channels are its mappings' outputs, and
// a channel listener that offers every event it hears (in listener priority
// order) to its mappings. When consumption is on, an event a mapping processed
// is consumed, so lower-priority listeners never see it.

#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Events/InputChannelEventListener.h>
#include <VqFramework/Input/Mappings/InputMapping.h>

namespace VqFramework
{
    class InputContext
        : public InputDevice
        , public InputChannelEventListener
    {
    public:
        VQ_RTTI(InputContext, "{D17A85B2-405F-40AB-BBA7-F118256D39AB}", InputDevice)
        VQ_CLASS_ALLOCATOR(InputContext, VQ::SystemAllocator)

        struct InitData
        {
            VQStd::shared_ptr<InputChannelEventFilter> filter;
            int priority = 0;
            //! Connect the listener at once.
            bool autoActivate = false;
            bool consumesProcessedInput = false;
        };

        //! A null name is the empty name; the device index is 0.
        explicit InputContext(const char* name);
        InputContext(const char* name, const InitData& initData);
        //! Every mapping is reset first, so an active one sends its Ended event.
        ~InputContext() override;

        void Activate() { Connect(); }
        void Deactivate() { Disconnect(); }

        //! False, with a warning, for a null mapping, a mapping of another context, or an id held already.
        bool AddInputMapping(VQStd::shared_ptr<InputMapping> inputMapping);
        //! The mapping is not reset: an active one sends no Ended event.
        bool RemoveInputMapping(const InputChannelId& inputMappingId);

        const InputChannelByIdMap& GetInputChannelsById() const override { return m_inputChannelsById; }
        bool IsSupported() const override { return true; }
        //! While it listens.
        bool IsConnected() const override { return InputChannelNotificationBus::Handler::BusIsConnected(); }
        void TickInputDevice() override;
        //! Resets every mapping, as the device does with its channels.
        void OnApplicationConstrained(Event lastEvent) override;

    protected:
        bool OnInputChannelEventFiltered(const InputChannel& inputChannel) override;

    private:
        //! The mappings held now, each kept alive by the copy.
        VQStd::vector<VQStd::shared_ptr<InputMapping>> HeldMappings() const;

        InputChannelByIdMap m_inputChannelsById;
        VQStd::unordered_map<InputChannelId, VQStd::shared_ptr<InputMapping>> m_inputMappingsById;
        bool m_consumesProcessedInput = false;
        //! Expires with the context: a walk over the mappings learns that a listener destroyed it.
        VQStd::shared_ptr<const bool> m_alive = VQStd::make_shared<const bool>(true);
    };
} // namespace VqFramework
