/*
 * Supplies manifest types for tests, plus the one function that registers them, so that a
 * manifest's JSON can name them by "$type" and fill their single field. ReflectManifestTypes has
 * to run on a serialize context before a manifest that uses these types is loaded through it.
 */
#pragma once
// Small concrete manifest entries for the manifest and rule-container tests:
// a named group and a rule with one number, reflected with their interfaces.

#include <SceneCore/Containers/RuleContainer.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/DataTypes/IRule.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/string/string.h>

namespace SceneCoreTest
{
    class NamedGroup : public VQ::SceneAPI::DataTypes::IManifestObject
    {
    public:
        VQ_RTTI(NamedGroup, "{7C3E1A92-4D5B-4F60-8E71-2A9B0C3D4E5F}", VQ::SceneAPI::DataTypes::IManifestObject);
        NamedGroup() = default;
        explicit NamedGroup(VQStd::string name)
            : m_name(std::move(name))
        {
        }
        VQStd::string m_name;
    };

    class ScaleRule : public VQ::SceneAPI::DataTypes::IRule
    {
    public:
        VQ_RTTI(ScaleRule, "{E1B2C3D4-A5F6-4788-99AA-BBCCDDEEFF01}", VQ::SceneAPI::DataTypes::IRule);
        ScaleRule() = default;
        explicit ScaleRule(float scale)
            : m_scale(scale)
        {
        }
        float m_scale = 1.0f;
    };

    // Interfaces are reflected before the classes that name them as a base. The field names are
    // the keys used in JSON, so {"$type":"NamedGroup","name":"arm"} gives a NamedGroup whose
    // m_name is "arm".
    inline void ReflectManifestTypes(VQ::SerializeContext& context)
    {
        VQ::SceneAPI::DataTypes::IManifestObject::Reflect(&context);
        context.Class<VQ::SceneAPI::DataTypes::IRule, VQ::SceneAPI::DataTypes::IManifestObject>()->Version(1);
        context.Class<NamedGroup, VQ::SceneAPI::DataTypes::IManifestObject>()->Version(1)->Field("name", &NamedGroup::m_name);
        context.Class<ScaleRule, VQ::SceneAPI::DataTypes::IRule>()->Version(1)->Field("scale", &ScaleRule::m_scale);
        VQ::SceneAPI::Containers::RuleContainer::Reflect(&context);
        VQ::SceneAPI::Containers::SceneManifest::Reflect(&context);
    }
} // namespace SceneCoreTest
