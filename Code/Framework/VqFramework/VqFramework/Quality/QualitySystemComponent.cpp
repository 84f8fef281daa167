/*
 * Creates a quality group for each object under the registry's Groups key, and on request applies
 * a quality level followed by the settings of matching device groups. Activate reads the default
 * group's name, builds the groups and only then connects to the event bus. LoadDefaultQualityGroup
 * performs the default group as a console command and then evaluates the device rules: settings of
 * matching device groups are merged into one ordered list, conflicts are settled by the configured
 * resolution, and the list is performed at the end. Commands may call back into this component or
 * destroy it, so a flag and a watch surround the whole application.
 */
#include <VqFramework/Quality/QualitySystemComponent.h>

#include <VqFramework/Device/DeviceAttribute.h>
#include <VqFramework/Device/DeviceAttributeRegistrarInterface.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Console/ConsoleTypeHelpers.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <charconv>
#include <cstdio>

namespace VqFramework
{
    namespace
    {
        using Registry = VQ::SettingsRegistryInterface;
        using RegistryType = Registry::Type;
        using VisitResponse = Registry::VisitResponse;

        constexpr VQ::u32 QualitySystemComponentService = 0x67207030; // Crc32 of "qualitysystemcomponentservice"
        constexpr const char* Window = "QualitySystemComponent";
        constexpr const char* DefaultGroupKey = "/ZENO/Quality/DefaultGroup";
        constexpr const char* GroupsKey = "/ZENO/Quality/Groups";
        constexpr const char* DevicesKey = "/ZENO/Quality/Devices";
        constexpr const char* ResolutionKey = "/ZENO/Quality/DeviceRulesResolution";

        // The value is passed as one argument, blanks included. The result is not looked at, so a
        // command that fails does not keep the following ones from being performed.
        void Perform(VQ::IConsole& console, VQStd::string_view command, VQStd::string_view value)
        {
            const VQ::ConsoleCommandContainer arguments{ value };
            console.PerformCommand(command, arguments, VQ::ConsoleSilentMode::Silent, VQ::ConsoleInvokedFrom::Default,
                VQ::ConsoleFunctorFlags::Null, VQ::ConsoleFunctorFlags::IsReadOnly);
        }

        //! The first blank-separated word, as the console reads an argument.
        VQ::ConsoleCommandContainer Words(VQStd::string_view text)
        {
            // The loop collects every word; a caller that wants one takes the front. The text " 2
            // x" gives "2" and "x", and blank text gives no words. Each word is cut out as a view
            // of text, not as a new string.
            VQ::ConsoleCommandContainer words;
            std::size_t position = 0;
            while (position < text.size())
            {
                const std::size_t start = text.find_first_not_of(" \t\r\n", position);
                if (start == VQStd::string_view::npos)
                {
                    break;
                }
                const std::size_t end = text.find_first_of(" \t\r\n", start);
                words.push_back(text.substr(start, end == VQStd::string_view::npos ? VQStd::string_view::npos : end - start));
                position = end == VQStd::string_view::npos ? text.size() : end;
            }
            return words;
        }

        //! The first word is a number that is no whole number (as a fraction of an earlier group is written).
        bool IsFractionText(const VQ::ConsoleCommandContainer& words, double& value)
        {
            if (words.empty())
            {
                return false;
            }
            const VQStd::string_view word = words.front();
            VQ::s64 whole = 0;
            // Both parses must use up the whole word. "2" is a whole number and returns false;
            // "2.5" stops the integer parse at the point and is then read in full as 2.5; "abc"
            // fails both. A whole number too large for 64 bits fails the first parse and counts as
            // a fraction, to be compared as a double.
            const auto integer = std::from_chars(word.data(), word.data() + word.size(), whole);
            if (integer.ec == std::errc() && integer.ptr == word.data() + word.size())
            {
                return false;
            }
            const auto real = std::from_chars(word.data(), word.data() + word.size(), value);
            return real.ec == std::errc() && real.ptr == word.data() + word.size();
        }
    } // namespace

    namespace Internal
    {
        DeviceRuleResolution ParseDeviceRuleResolution(VQStd::string_view text)
        {
            const VQ::ConsoleCommandContainer words = Words(text);
            if (words.empty())
            {
                return DeviceRuleResolution::Last;
            }
            struct Named
            {
                const char* m_name;
                DeviceRuleResolution m_value;
            };
            constexpr Named names[] = { { "Invalid", DeviceRuleResolution::Invalid }, { "Min", DeviceRuleResolution::Min },
                { "Max", DeviceRuleResolution::Max }, { "First", DeviceRuleResolution::First }, { "Last", DeviceRuleResolution::Last } };
            for (const Named& named : names)
            {
                // Case counts here, and words after the first are not compared: "Min x" is Min,
                // but "min" matches no name. Text that is neither a name nor a number ends as
                // Last.
                if (words.front() == named.m_name)
                {
                    return named.m_value;
                }
            }
            VQ::s32 number = 0;
            if (VQ::ConsoleTypeHelpers::StringSetToValue(number, words))
            {
                return DeviceRuleResolution(number);
            }
            return DeviceRuleResolution::Last;
        }

        // True when the attributes that the registrar knows all accept their rule text. The result
        // holds the answer of the last attribute asked, so an empty rule object, or one that names
        // only unknown attributes, does not match. The registrar may be null, and then no
        // attribute is found; the registry must not be null.
        bool HasMatchingDeviceAttributeRule(
            DeviceAttributeRegistrarInterface* registrar, VQ::SettingsRegistryInterface* registry, VQStd::string_view rulePath)
        {
            bool result = false;
            VQ::SettingsRegistryVisitorUtils::VisitObject(
                *registry,
                [&](const Registry::VisitArgs& args)
                {
                    if (args.m_type.m_type != RegistryType::String)
                    {
                        VQ_Warning(Window, false, "Skipping device attribute rule entry '%.*s' that is not a string.", int(args.m_fieldName.size()),
                            args.m_fieldName.data());
                        return VisitResponse::Skip;
                    }
                    DeviceAttribute* attribute = registrar ? registrar->FindDeviceAttribute(args.m_fieldName) : nullptr;
                    if (!attribute)
                    {
                        return VisitResponse::Continue;
                    }
                    Registry::FixedValueString rule;
                    if (!args.m_registry.Get(rule, args.m_jsonKeyPath))
                    {
                        return VisitResponse::Continue;
                    }
                    result = attribute->Evaluate(VQStd::string_view(rule.c_str(), rule.size()));
                    // Stopping on false keeps a later match from overwriting it: for answers true,
                    // false, true the third attribute is never asked and the rule fails.
                    return result ? VisitResponse::Continue : VisitResponse::Done;
                },
                rulePath);
            return result;
        }

        // While the known entries of one rule all have to hold, one matching rule among several is
        // enough. Without any rule object the answer is false, so a device group with no rules is
        // never applied.
        bool HasMatchingRule(DeviceAttributeRegistrarInterface* registrar, VQ::SettingsRegistryInterface* registry, VQStd::string_view rulesPath)
        {
            bool result = false;
            VQ::SettingsRegistryVisitorUtils::VisitObject(
                *registry,
                [&](const Registry::VisitArgs& args)
                {
                    if (args.m_type.m_type != RegistryType::Object)
                    {
                        VQ_Warning(Window, false, "Skipping device rules entry '%.*s' that is not an object type.", int(args.m_fieldName.size()),
                            args.m_fieldName.data());
                        return VisitResponse::Skip;
                    }
                    if (HasMatchingDeviceAttributeRule(registrar, registry, args.m_jsonKeyPath))
                    {
                        result = true;
                        return VisitResponse::Done;
                    }
                    return VisitResponse::Skip;
                },
                rulesPath);
            return result;
        }

        // Merges one device group's settings into the list built from the groups before it. The
        // list holds each command at most once, positions maps a command to its entry, and list
        // order is the order in which the commands are performed. The iterators kept in positions
        // have to survive additions and the removal of other entries, so the list type matters.
        void UpdateRuleSettings(VQ::SettingsRegistryInterface* registry, RuleSettingList& settings, RuleIteratorMap& positions,
            VQStd::string_view settingsPath, DeviceRuleResolution resolution)
        {
            VQ::SettingsRegistryVisitorUtils::VisitObject(
                *registry,
                [&](const Registry::VisitArgs& args)
                {
                    const VQStd::string key(args.m_fieldName);
                    const auto existing = positions.find(key);
                    const bool known = existing != positions.end();
                    if (known && resolution == DeviceRuleResolution::First)
                    {
                        return VisitResponse::Skip;
                    }
                    // Min and Max keep the earlier value on a tie.
                    const auto keepsExisting = [&](auto existingValue, auto newValue)
                    {
                        // Max with 4 and then 4 keeps the entry, and with 4 and then 6 does not.
                        // For Invalid both sides are false, so the later value wins, as with Last.
                        return (resolution == DeviceRuleResolution::Max && existingValue >= newValue) ||
                            (resolution == DeviceRuleResolution::Min && existingValue <= newValue);
                    };
                    // First has already returned for a known command, so this is true for Min, Max
                    // and Invalid. Just the number cases look at it: Booleans and strings replace
                    // the earlier value under Min and Max too.
                    const bool compares = known && resolution != DeviceRuleResolution::Last;
                    VQStd::string value;
                    switch (args.m_type.m_type)
                    {
                    case RegistryType::Boolean:
                    {
                        bool flag = false;
                        if (args.m_registry.Get(flag, args.m_jsonKeyPath))
                        {
                            value = flag ? "true" : "false";
                        }
                        break;
                    }
                    case RegistryType::Integer:
                    {
                        VQ::s64 number = 0;
                        if (args.m_registry.Get(number, args.m_jsonKeyPath))
                        {
                            if (compares)
                            {
                                // An earlier group may have given the setting a fraction: read as an integer it
                                // would lose it (2.5 would count as 0 or 2), so it is compared as a number.
                                const VQ::ConsoleCommandContainer earlierWords = Words(existing->second->m_value);
                                double earlierFraction = 0.0;
                                if (IsFractionText(earlierWords, earlierFraction))
                                {
                                    // Max with an earlier 2.5: a new 2 is compared as 2.5 >= 2 and
                                    // skipped, while a new 3 takes its place.
                                    if (keepsExisting(earlierFraction, static_cast<double>(number)))
                                    {
                                        return VisitResponse::Skip;
                                    }
                                }
                                else
                                {
                                    // Two whole numbers are compared as 64-bit integers, because a
                                    // double cannot tell large neighbours such as 9007199254740992
                                    // and 9007199254740993 apart.
                                    VQ::s64 earlier = 0;
                                    VQ::ConsoleTypeHelpers::StringSetToValue(earlier, earlierWords);
                                    if (keepsExisting(earlier, number))
                                    {
                                        return VisitResponse::Skip;
                                    }
                                }
                            }
                            char text[32];
                            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(number));
                            value = text;
                        }
                        break;
                    }
                    case RegistryType::FloatingPoint:
                    {
                        double number = 0.0;
                        if (args.m_registry.Get(number, args.m_jsonKeyPath))
                        {
                            if (compares)
                            {
                                double earlier = 0.0;
                                VQ::ConsoleTypeHelpers::StringSetToValue(earlier, Words(existing->second->m_value));
                                if (keepsExisting(earlier, number))
                                {
                                    return VisitResponse::Skip;
                                }
                            }
                            // The console variable reads the text back: all of the number, not six decimals.
                            value = VQStd::string_view(VQ::NumberConversion::FormatShortest(number));
                        }
                        break;
                    }
                    case RegistryType::String:
                        args.m_registry.Get(value, args.m_jsonKeyPath);
                        break;
                    default:
                        // Null, arrays and objects end here without touching the list, so an
                        // earlier group's value for the command stays.
                        VQ_Warning(Window, false, "Skipping settings entry '%.*s' that is not a string, number or bool type.", int(key.size()),
                            key.data());
                        return VisitResponse::Skip;
                    }
                    if (known)
                    {
                        // The old entry is erased and the new one appended, not changed in place.
                        // If one group sets a to 1 and b to 2 and the next sets a to 3, the list
                        // becomes b 2, a 3, and a is performed last. The iterator in positions
                        // dangles until it is replaced two steps below.
                        settings.erase(existing->second);
                    }
                    settings.push_back({ key, value });
                    positions[key] = std::prev(settings.end());
                    return VisitResponse::Skip;
                },
                settingsPath);
        }
    } // namespace Internal

    void QualitySystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The same five names are accepted by ParseDeviceRuleResolution, so a new enumerator
            // belongs in both places.
            serialize->Enum<DeviceRuleResolution>()
                ->Value("Invalid", DeviceRuleResolution::Invalid)
                ->Value("Min", DeviceRuleResolution::Min)
                ->Value("Max", DeviceRuleResolution::Max)
                ->Value("First", DeviceRuleResolution::First)
                ->Value("Last", DeviceRuleResolution::Last);
            serialize->Enum<QualityLevel>()
                ->Value("Invalid", QualityLevel::Invalid)
                ->Value("LevelFromDeviceRules", QualityLevel::LevelFromDeviceRules)
                ->Value("DefaultQualityLevel", QualityLevel::DefaultQualityLevel);
            serialize->Class<QualitySystemComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<QualitySystemComponent>("VqFramework Quality Component", "System component responsible for quality settings")
                    ->ClassElement(VQ::Crc32(VQ::ComponentEdit::EditorData), "")
                    ->Attribute(VQ::Crc32(VQ::ComponentEdit::Category), "Editor");
            }
        }
    }

    void QualitySystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(QualitySystemComponentService));
    }

    // Naming its own service as incompatible keeps a second component of this kind off the same
    // entity.
    void QualitySystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(QualitySystemComponentService));
    }

    void QualitySystemComponent::Activate()
    {
        if (QualitySystemEventBus::Handler::BusIsConnected())
        {
            return; // active: a second set of groups would register every group's command again
        }
        Registry* registry = VQ::Interface<Registry>::Get();
        VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get();
        // The asserts report what is missing; the return below is still needed where an assert
        // does not stop the program. Since the bus is not connected then, the component can be
        // activated again later.
        VQ_Assert(registry, "QualitySystemComponent requires a SettingsRegistry but no instance has been created.");
        VQ_Assert(console, "QualitySystemComponent requires an IConsole interface but no instance has been created.");
        if (!registry || !console)
        {
            return;
        }
        // Read afresh: an absent key leaves no name, not the one of an earlier activation.
        m_defaultGroupName.clear();
        registry->Get(m_defaultGroupName, DefaultGroupKey);
        RegisterCvars();
        // Connecting comes last: events reach the component once its groups exist, and the
        // connection doubles as the mark that it is active.
        QualitySystemEventBus::Handler::BusConnect();
    }

    void QualitySystemComponent::Deactivate()
    {
        // Disconnected first, so that no event arrives while the groups are being taken down.
        QualitySystemEventBus::Handler::BusDisconnect();
        for (auto& group : m_settingsGroupCVars)
        {
            // Groups are destroyed one by one in the order they were registered, each taking its
            // console functor with it. If one of them is loading at that moment, its destructor
            // flags the running load, which then ends its walk.
            group.reset();
        }
        m_settingsGroupCVars.clear();
    }

    // The registry must exist, which Activate has checked. Each object under GroupsKey becomes one
    // console variable: the field name is the command, and the object's path is where the group
    // reads its keys.
    void QualitySystemComponent::RegisterCvars()
    {
        Registry* registry = VQ::Interface<Registry>::Get();
        VQ::SettingsRegistryVisitorUtils::VisitObject(
            *registry,
            [this](const Registry::VisitArgs& args)
            {
                if (args.m_type.m_type == RegistryType::Object)
                {
                    m_settingsGroupCVars.push_back(std::make_unique<QualityCVarGroup>(args.m_fieldName, args.m_jsonKeyPath));
                }
                else
                {
                    VQ_Warning(Window, false, "Skipping quality setting group entry '%.*s' that is not an object type.", int(args.m_fieldName.size()),
                        args.m_fieldName.data());
                }
                return VisitResponse::Skip;
            },
            GroupsKey);
    }

    QualitySystemComponent::~QualitySystemComponent()
    {
        // Tells a LoadDefaultQualityGroup still on the stack, through the watch it has set up,
        // that the component is gone.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileApplying);
    }

    void QualitySystemComponent::LoadDefaultQualityGroup(QualityLevel qualityLevel)
    {
        // The settings are console commands, and one may be a command that applies the quality settings: followed
        // from inside, the application would start itself again, and perform that command again, without end.
        if (m_applying)
        {
            VQ_Warning(Window, false, "The quality settings are being applied already; applying them again from inside is refused.");
            return;
        }
        m_applying = true;
        // A command may also end the quality system: nothing of it is touched after that.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileApplying);
        ApplyDefaultGroupAndDeviceRules(qualityLevel);
        // After a destruction the flag no longer exists, and writing it would touch freed memory.
        // On a live component it must be cleared, or every later call would be refused.
        if (!watch.Destroyed())
        {
            m_applying = false;
        }
    }

    void QualitySystemComponent::ApplyDefaultGroupAndDeviceRules(QualityLevel qualityLevel)
    {
        VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get();
        if (!m_defaultGroupName.empty())
        {
            if (console)
            {
                // The level travels as text and is parsed again by the group: level 2 is sent as
                // "2", level 0 as "DefaultQualityLevel" and -1 as "LevelFromDeviceRules".
                const QualityLevelText level = QualityLevelToString(qualityLevel);
                Perform(*console, m_defaultGroupName, VQStd::string_view(level.c_str(), level.size()));
            }
        }
        else
        {
            VQ_Warning(Window, false, "No default quality settings loaded because no default group name defined at %s", DefaultGroupKey);
        }
        // Comes after the default group, so that a device setting overrides the same setting made
        // by the group's level. It runs even when no default group is named.
        EvaluateDeviceRules();
    }

    // Works from the interfaces and its own locals and reads no member; a missing registrar does
    // not stop it, but then no attribute is found and no rule matches.
    void QualitySystemComponent::EvaluateDeviceRules()
    {
        Registry* registry = VQ::Interface<Registry>::Get();
        auto* registrar = VQ::Interface<DeviceAttributeRegistrarInterface>::Get();
        VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get();
        if (!registry || !console)
        {
            return;
        }

        DeviceRuleResolution resolution = DeviceRuleResolution::Last;
        VQStd::string resolutionText;
        if (registry->Get(resolutionText, ResolutionKey))
        {
            resolution = Internal::ParseDeviceRuleResolution(resolutionText);
        }

        // Both live only for this call. Settings are collected during the walk and performed after
        // it, so a command that changes the registry does not disturb the visit, and a command set
        // by several groups is performed once.
        Internal::RuleSettingList settings;
        Internal::RuleIteratorMap positions;
        VQ::SettingsRegistryVisitorUtils::VisitObject(
            *registry,
            [&](const Registry::VisitArgs& args)
            {
                if (args.m_type.m_type != RegistryType::Object)
                {
                    VQ_Warning(Window, false, "Skipping device group entry '%.*s' that is not an object type.", int(args.m_fieldName.size()),
                        args.m_fieldName.data());
                    return VisitResponse::Skip;
                }
                const VQStd::string group(args.m_jsonKeyPath);
                if (Internal::HasMatchingRule(registrar, registry, group + "/Rules"))
                {
                    // Groups are merged in the order the registry visits them, which is what First
                    // and Last refer to.
                    Internal::UpdateRuleSettings(registry, settings, positions, group + "/Settings", resolution);
                }
                return VisitResponse::Skip;
            },
            DevicesKey);

        for (const Internal::RuleSetting& setting : settings)
        {
            Perform(*console, setting.m_command, setting.m_value);
        }
    }
} // namespace VqFramework
