#pragma once
// Builds an input context on an entity from serialized mapping configurations,
// at activation, under a unique name, and narrows it to one local user on
// request. The component owns its configurations.

#include <VqFramework/Input/Contexts/InputContext.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentBus.h>

namespace VqFramework
{
    class InputContextComponentRequests : public VQ::ComponentBus
    {
    public:
        //! All bits set: every local user.
        virtual void SetLocalUserId(VQ::u32 localUserId) = 0;
    };
    using InputContextComponentRequestBus = VQ::EBus<InputContextComponentRequests>;

    class InputContextComponent
        : public VQ::Component
        , public InputContextComponentRequestBus::Handler
    {
    public:
        VQ_COMPONENT(InputContextComponent, "{321689F8-A572-47D7-9D1C-EF9E0D2CD472}", VQ::Component);

        InputContextComponent() = default;
        InputContextComponent(const InputContextComponent&) = delete;
        InputContextComponent& operator=(const InputContextComponent&) = delete;
        ~InputContextComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);

        void SetLocalUserId(VQ::u32 localUserId) override;

        void Init() override;
        void Activate() override;
        void Deactivate() override;

        //! The live context, or null while inactive or after a failed creation.
        InputContext* GetInputContext() const { return m_inputContext.get(); }

        //! Takes ownership.
        void AddInputMappingConfig(InputMapping::ConfigBase* config) { m_inputMappingConfigs.push_back(config); }

        // The serialized settings, read at the next activation.
        //! Unique among all devices and contexts; cut to 64 characters.
        VQStd::string m_uniqueName;
        //! -1 for every local user.
        VQ::s32 m_localPlayerIndex = -1;
        VQ::s32 m_inputListenerPriority = 0;
        bool m_consumesProcessedInput = false;

    private:
        void CreateInputContext();
        void ResetInputContext() { m_inputContext.reset(); }

        VQStd::vector<InputMapping::ConfigBase*> m_inputMappingConfigs;
        VQStd::unique_ptr<InputContext> m_inputContext;
        VQStd::shared_ptr<InputChannelEventFilter> m_localUserIdFilter;
    };
} // namespace VqFramework
