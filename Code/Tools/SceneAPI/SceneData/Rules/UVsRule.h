#pragma once
// The manifest rule that says how a group's texture coordinates are obtained
// and whether generated ones replace those of the source scene. A new rule's
// method, and the method of a group without the rule, come from the settings
// registry (looked up on every construction, the serializer's included).

#include <SceneCore/DataTypes/IRule.h>
#include <SceneCore/DataTypes/UVsGenerationMethod.h>

#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::SceneData
{
    class UVsRule : public DataTypes::IRule
    {
    public:
        VQ_RTTI(UVsRule, "{79FB186C-E9B2-4569-9172-84B85DF81DB9}", DataTypes::IRule);

        static constexpr const char* DefaultWhenRuleIsPresentKey = "/ZENO/SceneAPI/UVsGenerateComponent/DefaultGenerationMethodWhenRuleIsPresent";
        static constexpr const char* DefaultIfNoRulePresentKey = "/ZENO/SceneAPI/UVsGenerateComponent/DefaultGenerationMethodIfNoRulePresent";

        UVsRule();
        ~UVsRule() override = default;

        DataTypes::UVsGenerationMethod GetGenerationMethod() const { return m_generationMethod; }
        bool GetReplaceExisting() const { return m_replaceExisting; }

        //! The method a newly added rule starts with; SphericalProjection unless the registry names another.
        static DataTypes::UVsGenerationMethod GetDefaultGenerationMethodWhenAddingNewRule();
        //! The method for a group without the rule; LeaveSceneDataAsIs unless the registry names another.
        static DataTypes::UVsGenerationMethod GetDefaultGenerationMethodWithNoRule();

        static void Reflect(VQ::ReflectContext* context);

    protected:
        DataTypes::UVsGenerationMethod m_generationMethod = DataTypes::UVsGenerationMethod::SphericalProjection;
        bool m_replaceExisting = false;
    };

    //! The method a settings-registry key names by enumerator name (ASCII case ignored).
    //! No registry, no key or a value that is not a string gives the fallback silently;
    //! a string naming no method is reported as a warning and gives the fallback.
    DataTypes::UVsGenerationMethod GetGenerationMethodFromRegistry(VQStd::string_view key, DataTypes::UVsGenerationMethod fallback);
} // namespace VQ::SceneAPI::SceneData
