/*
 * Turns text given to a console variable into a quality level and applies that level by running
 * other console commands. Construction reads the default level, description and level count from
 * the settings registry and then creates the console functor. A set command goes through
 * StringToValue, which resolves the text, stores the level and calls LoadQualityLevel. That walks
 * the Settings object and hands the chosen values to PerformConsoleCommand. Because those commands
 * can name this group again or destroy it, a loading flag and a pointer to a stack flag guard the
 * walk.
 */
#include <VqFramework/Quality/QualityCVarGroup.h>

#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <optional>

namespace VqFramework
{
    namespace
    {
        using Registry = VQ::SettingsRegistryInterface;
        using RegistryType = Registry::Type;
        using VisitResponse = Registry::VisitResponse;

        constexpr const char* Window = "QualityCVarGroup";
        constexpr auto QualityGroupFlags = static_cast<VQ::ConsoleFunctorFlags>(1);

        Registry* GetRegistry() { return VQ::Interface<Registry>::Get(); }

        // Key measures the path against this leaf whatever leaf is asked for, so it must stay the
        // longest one used with Key. It has 12 characters; /Default, /Levels and /Settings have 8,
        // 7 and 9.
        constexpr std::string_view LongestLeaf = "/Description";

        //! Nothing when the group's keys do not all fit a key text: a cut key would name another object, the
        //! group's own or one near the root, whose members would be read as the group's. A group reads all of
        //! its keys or none.
        std::optional<Registry::FixedValueString> Key(VQStd::string_view path, std::string_view leaf)
        {
            if (path.size() + LongestLeaf.size() > Registry::MaxKeyPathLength)
            {
                return std::nullopt;
            }
            Registry::FixedValueString key(path.data(), path.size());
            key.append(leaf.data(), leaf.size());
            return key;
        }

        //! An optional "-" and a run of digits, read as far as they go; nothing for a
        //! text without digits or a number outside the signed 32-bit range.
        std::optional<VQ::s32> LeadingNumber(std::string_view text)
        {
            const char* begin = text.data();
            const char* end = begin + text.size();
            // from_chars accepts a minus but no plus and no leading blanks, and this test agrees:
            // "-3" and "12abc" go on and give -3 and 12, while "-" and "+3" end here.
            const char* digits = (begin != end && *begin == '-') ? begin + 1 : begin;
            if (digits == end || *digits < '0' || *digits > '9')
            {
                return std::nullopt;
            }
            VQ::s32 value = 0;
            const auto [stop, error] = std::from_chars(begin, end, value);
            if (error != std::errc())
            {
                return std::nullopt;
            }
            return value;
        }

        //! A level in its JSON form: a number or an enumerator name.
        std::optional<QualityLevel> ReadLevel(const Registry& registry, VQStd::string_view path)
        {
            const auto type = registry.GetType(path).m_type;
            if (type == RegistryType::Integer)
            {
                VQ::s64 value = 0;
                // The range is checked before narrowing to 32 bits; 4294967297 would otherwise
                // turn into level 1. The level count plays no part here, so a number past the last
                // level is accepted.
                if (registry.Get(value, path) && value >= std::numeric_limits<VQ::s32>::min() && value <= std::numeric_limits<VQ::s32>::max())
                {
                    return QualityLevel(VQ::s32(value));
                }
            }
            else if (type == RegistryType::String)
            {
                Registry::FixedValueString text;
                if (registry.Get(text, path))
                {
                    const QualityLevel level = QualityLevelFromEnumName(std::string_view(text.c_str(), text.size()));
                    // QualityLevelFromEnumName answers Invalid both for that name and for unknown
                    // text. Comparing the text again tells them apart: a written "Invalid" is a
                    // level, while a misspelt name reads as no level at all.
                    if (level != QualityLevel::Invalid || VQ::StringFunc::Equal(std::string_view(text.c_str(), text.size()), "Invalid"))
                    {
                        return level;
                    }
                }
            }
            return std::nullopt;
        }
    } // namespace

    QualityLevelText QualityLevelToString(QualityLevel level)
    {
        switch (level)
        {
        case QualityLevel::Invalid:
            return "Invalid";
        case QualityLevel::LevelFromDeviceRules:
            return "LevelFromDeviceRules";
        case QualityLevel::DefaultQualityLevel:
            return "DefaultQualityLevel";
        }
        // The longest 32-bit number, -2147483648, takes 11 characters and the closing null, so 16
        // are enough.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(level));
        return text;
    }

    QualityLevel QualityLevelFromEnumName(std::string_view text)
    {
        if (VQ::StringFunc::Equal(text, "Invalid"))
        {
            return QualityLevel::Invalid;
        }
        if (VQ::StringFunc::Equal(text, "LevelFromDeviceRules"))
        {
            return QualityLevel::LevelFromDeviceRules;
        }
        if (VQ::StringFunc::Equal(text, "DefaultQualityLevel"))
        {
            return QualityLevel::DefaultQualityLevel;
        }
        return QualityLevel::Invalid;
    }

    QualityCVarGroup::QualityCVarGroup(VQStd::string_view name, VQStd::string_view path)
        : m_name(name)
        , m_path(path)
    {
        if (Registry* registry = GetRegistry())
        {
            // Reported once here, since the later reads of the group give up without a message
            // when Key returns nothing.
            if (!Key(m_path, LongestLeaf))
            {
                VQ_Error(Window, false, "The settings path of quality group %s is %zu characters long, too long for its keys; the group reads no settings.",
                    m_name.c_str(), m_path.size());
            }
            m_currentQualityLevel = ReadDefaultLevel();
            if (const auto description = Key(m_path, "/Description"))
            {
                registry->Get(m_description, *description);
            }
            if (const auto levels = Key(m_path, "/Levels"))
            {
                VQ::SettingsRegistryVisitorUtils::VisitArray(
                    *registry,
                    [this](const Registry::VisitArgs&)
                    {
                        ++m_numQualityLevels;
                        return VisitResponse::Continue;
                    },
                    *levels);
            }
        }
        // Created last, once the description and the starting level are in place. The functor gets
        // a reference to this group for calling OnConsoleSet, so the group has to stay at one
        // address for as long as the functor lives.
        m_functor = std::make_unique<VQ::ConsoleFunctor<QualityCVarGroup, true>>(m_name.c_str(), m_description.c_str(), QualityGroupFlags,
            VQ::VqTypeInfo<QualityLevel>::Uuid(), *this, &QualityCVarGroup::OnConsoleSet);
    }

    QualityCVarGroup::~QualityCVarGroup()
    {
        // The pointer is set only while LoadQualityLevel is on the stack, and it points at a local
        // of that call. Writing true there tells the load that its group is gone.
        if (m_destroyedWhileLoading)
        {
            *m_destroyedWhileLoading = true;
        }
        // m_path is declared after m_functor and would be destroyed before it; resetting here ends
        // the functor while all members are still alive.
        m_functor.reset();
    }

    QualityLevel QualityCVarGroup::ReadDefaultLevel() const
    {
        const Registry* registry = GetRegistry();
        if (!registry)
        {
            return QualityLevel::LevelFromDeviceRules;
        }
        const auto key = Key(m_path, "/Default");
        // A missing key, an unfit type and an unknown name all end as LevelFromDeviceRules. A
        // written "Invalid" does not: it comes back as Invalid, and a request for
        // LevelFromDeviceRules then changes nothing.
        return (key ? ReadLevel(*registry, *key) : std::nullopt).value_or(QualityLevel::LevelFromDeviceRules);
    }

    QualityLevel QualityCVarGroup::FromNumber(const QualityLevelText& value) const
    {
        const std::optional<VQ::s32> number = LeadingNumber(std::string_view(value.c_str(), value.size()));
        // With 4 levels, -1 to 3 are accepted, while 4 and -2 give Invalid. -1 is
        // LevelFromDeviceRules and passes even when the group has no levels.
        if (number && *number >= -1 && *number < m_numQualityLevels)
        {
            return QualityLevel(*number);
        }
        return QualityLevel::Invalid;
    }

    QualityLevel QualityCVarGroup::FromEnum(const QualityLevelText& value) const
    {
        return QualityLevelFromEnumName(std::string_view(value.c_str(), value.size()));
    }

    QualityLevel QualityCVarGroup::FromName(const QualityLevelText& value) const
    {
        Registry* registry = GetRegistry();
        const auto levels = Key(m_path, "/Levels");
        if (!registry || !levels)
        {
            return QualityLevel::Invalid;
        }
        QualityLevel result = QualityLevel::Invalid;
        VQ::s32 index = 0;
        VQ::SettingsRegistryVisitorUtils::VisitArray(
            *registry,
            [&](const Registry::VisitArgs& args)
            {
                Registry::FixedValueString name;
                // With the levels Low, Medium and High, the text "High" misses twice and matches
                // at index 2. Done stops the walk there, so the first of two equal names wins.
                if (args.m_registry.Get(name, args.m_jsonKeyPath) &&
                    VQ::StringFunc::Equal(std::string_view(name.c_str(), name.size()), std::string_view(value.c_str(), value.size())))
                {
                    result = QualityLevel(index);
                    return VisitResponse::Done;
                }
                // An element that is no string still takes up an index, which keeps the names in
                // step with the elements of the settings arrays.
                ++index;
                return VisitResponse::Continue;
            },
            *levels);
        return result;
    }

    // The first reading that is not Invalid wins. A text with leading digits, such as "2x", is
    // level 2 when that level exists, even if some level is named "2x". The text "Invalid" does
    // not end the search: it goes on to FromName and can match a level of that name.
    QualityLevel QualityCVarGroup::GetQualityLevel(const QualityLevelText& value) const
    {
        const QualityLevel number = FromNumber(value);
        if (number != QualityLevel::Invalid)
        {
            return number;
        }
        const QualityLevel named = FromEnum(value);
        if (named != QualityLevel::Invalid)
        {
            return named;
        }
        return FromName(value);
    }

    // Static, so it touches no group: the command it performs may destroy the one whose load
    // called it. The registry value is turned into text by its type, and the text becomes a single
    // argument even when it contains blanks.
    VQ::PerformCommandResult QualityCVarGroup::PerformConsoleCommand(VQStd::string_view command, VQStd::string_view path)
    {
        Registry* registry = GetRegistry();
        VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get();
        if (!registry || !console)
        {
            return VQ::PerformCommandResult::Failure(VQStd::string("Missing required console or settings registry"));
        }

        Registry::FixedValueString text;
        switch (registry->GetType(path).m_type)
        {
        case RegistryType::Boolean:
        {
            bool value = false;
            if (registry->Get(value, path))
            {
                text = value ? "true" : "false";
            }
            break;
        }
        case RegistryType::Integer:
        {
            VQ::s64 value = 0;
            if (registry->Get(value, path))
            {
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value));
                text = buffer;
            }
            break;
        }
        case RegistryType::FloatingPoint:
        {
            double value = 0.0;
            if (registry->Get(value, path))
            {
                // Read back as the variable's value: all of the number, not six decimals.
                text = VQStd::string_view(VQ::NumberConversion::FormatShortest(value));
            }
            break;
        }
        default:
            registry->Get(text, path);
            break;
        }
        if (text.empty())
        {
            char message[1200];
            std::snprintf(message, sizeof(message), "Failed to stringify %.*s value, or it's empty.", int(command.size()), command.data());
            return VQ::PerformCommandResult::Failure(VQStd::string(message));
        }
        const VQ::ConsoleCommandContainer arguments{ VQStd::string_view(text.c_str(), text.size()) };
        return console->PerformCommand(command, arguments, VQ::ConsoleSilentMode::Silent, VQ::ConsoleInvokedFrom::Default,
            VQ::ConsoleFunctorFlags::Null, VQ::ConsoleFunctorFlags::IsReadOnly);
    }

    bool QualityCVarGroup::IsLoading() const
    {
        if (m_loading)
        {
            VQ_Warning(Window, false, "Quality group %s is already being loaded; its settings cannot set it again.", m_name.c_str());
        }
        return m_loading;
    }

    void QualityCVarGroup::LoadQualityLevel(QualityLevel qualityLevel)
    {
        Registry* registry = GetRegistry();
        const auto settings = Key(m_path, "/Settings");
        // IsLoading comes last because it warns: a call that would stop anyway gives no warning
        // about a nested load.
        if (!registry || !settings || IsLoading())
        {
            return;
        }
        // Settings are console commands: one may name this group again, directly or through
        // another group, and would load it again without end.
        m_loading = true;
        // A setting may end the quality system and this group with it: the load then stops without touching it.
        bool destroyed = false;
        // Points at a local, so it has to be cleared before this call returns on a live group;
        // otherwise the destructor would later write to a dead stack frame.
        m_destroyedWhileLoading = &destroyed;
        const VQ::s32 level = static_cast<VQ::s32>(qualityLevel);
        VQ::SettingsRegistryVisitorUtils::VisitObject(
            *registry,
            [&](const Registry::VisitArgs& setting)
            {
                const VQStd::string_view key = setting.m_fieldName;
                switch (setting.m_type.m_type)
                {
                case RegistryType::NoType:
                case RegistryType::Null:
                case RegistryType::Object:
                    VQ_Warning(Window, false, "Invalid type for %.*s, valid types are array, bool, string, and number.", int(key.size()), key.data());
                    break;
                case RegistryType::Array:
                {
                    const VQStd::string arrayPath(setting.m_jsonKeyPath);
                    // Holds the index of the element visited last, or -1 for an empty array. For
                    // level 1 of [10, 20, 30] the walk stops at index 1 and performs 20.
                    VQ::s32 index = -1;
                    std::optional<VQ::PerformCommandResult> result;
                    VQ::SettingsRegistryVisitorUtils::VisitArray(
                        *registry,
                        [&](const Registry::VisitArgs& element)
                        {
                            ++index;
                            if (index == level)
                            {
                                result = PerformConsoleCommand(key, element.m_jsonKeyPath);
                                return VisitResponse::Done;
                            }
                            return VisitResponse::Continue;
                        },
                        arrayPath);
                    // The command may have destroyed the group; the walk then ends before the
                    // fallback below performs another command.
                    if (destroyed)
                    {
                        return VisitResponse::Done;
                    }
                    if (index == -1)
                    {
                        VQ_Error(Window, false, "No valid value found for %.*s, the array is empty.", int(arrayPath.size()), arrayPath.data());
                    }
                    else if (!result || !result->IsSuccess())
                    {
                        // For level 5 of a three-element array no index matches and index ends at
                        // 2, so the last element is performed. A negative level gets here the same
                        // way, since the first element already has index 0.
                        PerformConsoleCommand(key, arrayPath + "/" + std::to_string(index));
                    }
                    break;
                }
                default:
                    PerformConsoleCommand(key, setting.m_jsonKeyPath);
                    break;
                }
                return destroyed ? VisitResponse::Done : VisitResponse::Continue;
            },
            *settings);
        // The group is gone: clearing the members below would write to freed memory.
        if (destroyed)
        {
            return;
        }
        m_destroyedWhileLoading = nullptr;
        m_loading = false;
    }

    bool QualityCVarGroup::StringToValue(const VQ::ConsoleCommandContainer& arguments)
    {
        // Checked before anything is stored: a set arriving in the middle of a load leaves both
        // the current level and the running load as they are.
        if (!GetRegistry() || arguments.empty() || IsLoading())
        {
            return false;
        }
        QualityLevelText value;
        // A longer text is not cut, as its beginning could match another level; value stays empty.
        if (arguments.front().size() <= value.max_size())
        {
            value.assign(arguments.front().data(), arguments.front().size());
        }
        else
        {
            VQ_Assert(false, "Quality level text longer than %zu characters", value.max_size());
        }
        QualityLevel level = GetQualityLevel(value);
        // With /Default at 2, the text "-1" ends as level 2. Without a readable default the level
        // stays LevelFromDeviceRules, which is negative and so makes LoadQualityLevel take the
        // last element of each array.
        if (level == QualityLevel::LevelFromDeviceRules)
        {
            level = ReadDefaultLevel();
        }
        if (level == QualityLevel::Invalid)
        {
            return true;
        }
        // Stored before the load, because the load may destroy the group and no member may be
        // touched after it. Commands performed by the load already see the new level.
        m_currentQualityLevel = level;
        LoadQualityLevel(level);
        return true;
    }

    void QualityCVarGroup::ValueToString(QualityLevelText& outString) const { outString = QualityLevelToString(m_currentQualityLevel); }

    void QualityCVarGroup::GetValueAsString(VQ::CVarFixedString& outString) const
    {
        const QualityLevelText text = QualityLevelToString(m_currentQualityLevel);
        outString.assign(text.c_str(), text.size());
    }
} // namespace VqFramework
