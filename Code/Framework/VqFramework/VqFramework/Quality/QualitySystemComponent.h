#pragma once
// The system component that turns "/ZENO/Quality" into live console
// variables: one quality group per member of "Groups", created at activation.
// LoadDefaultQualityGroup sets the default group to a level and then applies
// the device rules of "Devices" on top: every device group with a matching
// rule contributes its settings, merged by "DeviceRulesResolution" (Last when
// absent), and the merged settings are performed in the order they were last
// set. A rule matches when at least one of its attributes is known to the
// device attribute registrar and every known one evaluates true.

#include <VqFramework/Quality/QualityCVarGroup.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VQ
{
    class SettingsRegistryInterface;
}

namespace VqFramework
{
    class DeviceAttributeRegistrarInterface;

    enum class DeviceRuleResolution : VQ::s32
    {
        Invalid = -1,
        Min = 0,
        Max = 1,
        First = 2,
        Last = 3,
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<DeviceRuleResolution>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{DB0E23FC-433A-4A95-BEFA-8E39E3A1E344}");
        return s_id;
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<DeviceRuleResolution>)
    {
        return VQ::TypeNameString("DeviceRuleResolution");
    }

    class QualitySystemEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;

        virtual void LoadDefaultQualityGroup(QualityLevel qualityLevel = QualityLevel::LevelFromDeviceRules) = 0;
        virtual ~QualitySystemEvents() = default;
    };
    using QualitySystemEventBus = VQ::EBus<QualitySystemEvents>;

    namespace Internal
    {
        struct RuleSetting
        {
            VQStd::string m_command;
            VQStd::string m_value;
        };
        using RuleSettingList = std::list<RuleSetting>;
        using RuleIteratorMap = std::unordered_map<VQStd::string, RuleSettingList::iterator>;

        bool HasMatchingDeviceAttributeRule(
            DeviceAttributeRegistrarInterface* registrar, VQ::SettingsRegistryInterface* registry, VQStd::string_view rulePath);
        bool HasMatchingRule(DeviceAttributeRegistrarInterface* registrar, VQ::SettingsRegistryInterface* registry, VQStd::string_view rulesPath);
        //! Merges the settings at `settingsPath` into the list; a replaced setting moves to the end.
        void UpdateRuleSettings(VQ::SettingsRegistryInterface* registry, RuleSettingList& settings, RuleIteratorMap& positions,
            VQStd::string_view settingsPath, DeviceRuleResolution resolution);
        //! Exact name, else a number in the console's integer form; Last when neither.
        DeviceRuleResolution ParseDeviceRuleResolution(VQStd::string_view text);
    } // namespace Internal

    class QualitySystemComponent
        : public VQ::Component
        , public QualitySystemEventBus::Handler
    {
    public:
        VQ_COMPONENT(QualitySystemComponent, "{CA269E6A-A420-4B68-93E9-2E09A604D29A}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        ~QualitySystemComponent() override;

        void Activate() override;
        void Deactivate() override;

        void LoadDefaultQualityGroup(QualityLevel qualityLevel) override;

        const std::vector<std::unique_ptr<QualityCVarGroup>>& GetSettingsGroups() const { return m_settingsGroupCVars; }

    private:
        void RegisterCvars();
        void ApplyDefaultGroupAndDeviceRules(QualityLevel qualityLevel);
        //! Does nothing without a settings registry or console; a missing
        //! attribute registrar lets no rule match.
        void EvaluateDeviceRules();

        VQStd::string m_defaultGroupName;
        std::vector<std::unique_ptr<QualityCVarGroup>> m_settingsGroupCVars;
        //! Set while LoadDefaultQualityGroup performs its commands, one of which may ask for it again.
        bool m_applying = false;
        bool* m_destroyedWhileApplying = nullptr;
    };
} // namespace VqFramework
