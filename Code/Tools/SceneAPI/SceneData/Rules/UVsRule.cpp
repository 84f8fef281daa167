/*
 * Resolves default UV generation methods from the settings registry and registers the rule for
 * storage and editing. Both defaults go through one lookup and differ in the key they read and the
 * fallback they pass. The constructor uses the first of them, so a new rule's starting value
 * depends on the registry at that moment.
 */
#include <SceneData/Rules/UVsRule.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFunc.h>

namespace VQ::SceneAPI::SceneData
{
    DataTypes::UVsGenerationMethod GetGenerationMethodFromRegistry(VQStd::string_view key, DataTypes::UVsGenerationMethod fallback)
    {
        auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        if (!registry)
        {
            return fallback;
        }
        VQStd::string value;
        // A failed read ends here without a warning, which keeps an unset key distinct from a
        // misspelt method name further down.
        if (!registry->Get(value, key))
        {
            return fallback;
        }
        // The last argument turns case sensitivity off, so "leavescenedataasis" is accepted as
        // well.
        if (VQ::StringFunc::Equal(value, "LeaveSceneDataAsIs", false))
        {
            return DataTypes::UVsGenerationMethod::LeaveSceneDataAsIs;
        }
        if (VQ::StringFunc::Equal(value, "SphericalProjection", false))
        {
            return DataTypes::UVsGenerationMethod::SphericalProjection;
        }
        // The key is a string view, which need not end in a null character, so its length is
        // passed along with its pointer. The length is cast because the precision in %.*s must be
        // an int.
        VQ_Warning("Warning", false,
            "'%s' is not a valid default UV generation method. Check the value of %.*s in your settings registry, and change it to "
            "'LeaveSceneDataAsIs' or 'SphericalProjection'",
            value.c_str(), static_cast<int>(key.size()), key.data());
        return fallback;
    }

    // This initializer takes precedence over the one written at the member's declaration. With the
    // registry naming LeaveSceneDataAsIs, a new rule starts with that and not with
    // SphericalProjection.
    UVsRule::UVsRule()
        : m_generationMethod(GetDefaultGenerationMethodWhenAddingNewRule())
    {
    }

    DataTypes::UVsGenerationMethod UVsRule::GetDefaultGenerationMethodWhenAddingNewRule()
    {
        return GetGenerationMethodFromRegistry(DefaultWhenRuleIsPresentKey, DataTypes::UVsGenerationMethod::SphericalProjection);
    }

    DataTypes::UVsGenerationMethod UVsRule::GetDefaultGenerationMethodWithNoRule()
    {
        return GetGenerationMethodFromRegistry(DefaultIfNoRulePresentKey, DataTypes::UVsGenerationMethod::LeaveSceneDataAsIs);
    }

    void UVsRule::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // These names are the keys of stored manifests; renaming one would cut existing data off
        // from its member.
        serialize->Class<UVsRule, DataTypes::IRule>()
            ->Version(1)
            ->Field("generationMethod", &UVsRule::m_generationMethod)
            ->Field("replaceExisting", &UVsRule::m_replaceExisting);

        VQ::EditContext* edit = serialize->GetEditContext();
        if (!edit)
        {
            return;
        }
        // The enumerators carry display texts of their own here: LeaveSceneDataAsIs appears as "Do
        // not generate UVs", while the registry expects the enumerator's name.
        edit->Class<UVsRule>("UVs", "Specify how UVs are imported or generated.")
            ->ClassElement(Edit::EditorData, "")
            ->Attribute(Edit::AutoExpand, true)
            ->Attribute(Edit::NameLabelOverride, "")
            ->DataElement(Edit::ComboBox, &UVsRule::m_generationMethod, "Generation Method",
                "Specify the UVs generation method when UVs are generated.", "")
            ->EnumAttribute(DataTypes::UVsGenerationMethod::LeaveSceneDataAsIs, "Do not generate UVs")
            ->EnumAttribute(DataTypes::UVsGenerationMethod::SphericalProjection, "Spherical Projection")
            ->DataElement(Edit::DefaultHandler, &UVsRule::m_replaceExisting, "Replace existing UVs",
                "If true, will replace UVs in the source scene even if present in the incoming data.", "");
    }
} // namespace VQ::SceneAPI::SceneData
