#pragma once
// Lets scripts save prefab templates to text through the loader.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    class PrefabLoaderInterface;

    class PrefabLoaderScriptingRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;

        virtual ~PrefabLoaderScriptingRequests() = default;

        //! The template in file form, or why it could not be written.
        virtual VQ::Outcome<VQStd::string, void> SaveTemplateToString(TemplateId templateId) = 0;
    };
    using PrefabLoaderScriptingBus = VQ::EBus<PrefabLoaderScriptingRequests>;

    class ScriptingPrefabLoader : private PrefabLoaderScriptingBus::Handler
    {
    public:
        void Connect(PrefabLoaderInterface* prefabLoaderInterface);
        void Disconnect();

    private:
        VQ::Outcome<VQStd::string, void> SaveTemplateToString(TemplateId templateId) override;

        PrefabLoaderInterface* m_prefabLoaderInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
