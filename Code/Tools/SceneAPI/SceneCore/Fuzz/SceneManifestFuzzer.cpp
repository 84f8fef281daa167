// libFuzzer entry point for scene manifest (.assetinfo) text: any bytes, read
// as JSON and as an XML object stream, with a group that carries a rule
// container and a rule reflected as entries, must load or fail with a report,
// never crash or leak. A manifest that loads is written back as JSON, and that
// text must load again with the same number of entries.

#include "../../../../Framework/VqCore/Fuzz/QuietTrace.h"

#include <SceneCore/Containers/RuleContainer.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/DataTypes/IRule.h>

#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdlib>

namespace
{
    using VQ::SceneAPI::Containers::RuleContainer;
    using VQ::SceneAPI::Containers::SceneManifest;
    using VQ::SceneAPI::DataTypes::IManifestObject;
    using VQ::SceneAPI::DataTypes::IRule;

    class Group : public IManifestObject
    {
    public:
        VQ_RTTI(Group, "{5B0E3C7A-1D2F-4E6B-9A8C-7F6E5D4C3B2A}", IManifestObject);
        VQStd::string m_name;
        RuleContainer m_rules;
    };

    class Rule : public IRule
    {
    public:
        VQ_RTTI(Rule, "{C4D3E2F1-0A9B-4C8D-B7E6-F5A4B3C2D1E0}", IRule);
        float m_value = 0.0f;
    };

    struct Contexts
    {
        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;
    };

    Contexts& Reflected()
    {
        static VqFuzz::QuietTrace trace;
        static Contexts* contexts = []()
        {
            auto* built = new Contexts();
            VQ::JsonSystemComponent::Reflect(&built->m_registration);
            IManifestObject::Reflect(&built->m_serialize);
            built->m_serialize.Class<IRule, IManifestObject>()->Version(1);
            built->m_serialize.Class<Group, IManifestObject>()->Version(1)->Field("name", &Group::m_name)->Field("rules", &Group::m_rules);
            built->m_serialize.Class<Rule, IRule>()->Version(1)->Field("value", &Rule::m_value);
            RuleContainer::Reflect(&built->m_serialize);
            SceneManifest::Reflect(&built->m_serialize);
            return built;
        }();
        return *contexts;
    }

    void WriteBackAndReload(SceneManifest& manifest, Contexts& contexts)
    {
        auto document = manifest.SaveToJsonDocument(&contexts.m_serialize, &contexts.m_registration);
        if (!document)
        {
            return;
        }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.value().Accept(writer);
        SceneManifest reloaded;
        const auto outcome = reloaded.LoadFromString(VQStd::string(buffer.GetString(), buffer.GetSize()), &contexts.m_serialize, &contexts.m_registration);
        if (!outcome.IsSuccess() || reloaded.GetEntryCount() != manifest.GetEntryCount())
        {
            // What the writer wrote must read back.
            std::abort();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Contexts& contexts = Reflected();
    const VQStd::string text(reinterpret_cast<const char*>(data), size);
    for (bool objectStream : { false, true })
    {
        SceneManifest manifest;
        if (manifest.LoadFromString(text, &contexts.m_serialize, &contexts.m_registration, objectStream).IsSuccess())
        {
            WriteBackAndReload(manifest, contexts);
        }
    }
    return 0;
}
