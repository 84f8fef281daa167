#include <SceneCore/Utilities/PatternMatcher.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <VqCore/std/string/regex.h>

namespace VQ::SceneAPI::SceneCore
{
    //! An expression as compiled from its pattern; without a program when the pattern did not compile.
    struct PatternMatcher::CompiledPattern
    {
        VQStd::string m_source;
        VQStd::regex m_expression;
        bool m_hasProgram = false;
    };

    namespace
    {
        bool Fail(const char* message)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Warning", "%s", message);
            }
            return false;
        }
    } // namespace

    PatternMatcher::PatternMatcher() = default;

    PatternMatcher::PatternMatcher(const char* pattern, MatchApproach matcher)
        : m_patterns{ VQStd::string(pattern ? pattern : "") }
        , m_matcher(matcher)
    {
    }

    PatternMatcher::PatternMatcher(const VQStd::string& pattern, MatchApproach matcher)
        : m_patterns{ pattern }
        , m_matcher(matcher)
    {
    }

    PatternMatcher::PatternMatcher(VQStd::string&& pattern, MatchApproach matcher)
        : m_matcher(matcher)
    {
        m_patterns.push_back(std::move(pattern));
        pattern.clear();
    }

    PatternMatcher::PatternMatcher(std::span<const VQStd::string_view> patterns, MatchApproach matcher)
        : m_matcher(matcher)
    {
        m_patterns.reserve(patterns.size());
        for (VQStd::string_view pattern : patterns)
        {
            m_patterns.emplace_back(pattern.data(), pattern.size());
        }
    }

    PatternMatcher::PatternMatcher(const PatternMatcher& rhs)
        : m_patterns(rhs.m_patterns)
        , m_matcher(rhs.m_matcher)
    {
    }

    PatternMatcher::PatternMatcher(PatternMatcher&& rhs) noexcept
        : m_patterns(std::move(rhs.m_patterns))
        , m_matcher(rhs.m_matcher)
    {
        rhs.m_patterns.clear();
    }

    PatternMatcher& PatternMatcher::operator=(const PatternMatcher& rhs)
    {
        if (this != &rhs)
        {
            m_patterns = rhs.m_patterns;
            m_matcher = rhs.m_matcher;
            ClearCache();
        }
        return *this;
    }

    PatternMatcher& PatternMatcher::operator=(PatternMatcher&& rhs) noexcept
    {
        if (this != &rhs)
        {
            m_patterns = std::move(rhs.m_patterns);
            rhs.m_patterns.clear();
            m_matcher = rhs.m_matcher;
            ClearCache();
        }
        return *this;
    }

    PatternMatcher::~PatternMatcher()
    {
        ClearCache();
    }

    void PatternMatcher::ClearCache()
    {
        m_compiledPatterns.clear();
    }

    bool PatternMatcher::LoadFromJson(rapidjson::Document::ConstMemberIterator member)
    {
        const rapidjson::Value& value = member->value;
        // A member that is no object cannot hold the two settings.
        if (!value.IsObject())
        {
            return Fail("Missing element 'PatternMatcher'.");
        }
        const auto approach = value.FindMember("PatternMatcher");
        if (approach == value.MemberEnd())
        {
            return Fail("Missing element 'PatternMatcher'.");
        }
        const auto pattern = value.FindMember("Pattern");
        if (pattern == value.MemberEnd())
        {
            return Fail("Missing element 'Pattern'.");
        }
        if (!approach->value.IsString())
        {
            return Fail("Element 'PatternMatcher' is not a string.");
        }
        if (!pattern->value.IsString())
        {
            return Fail("Element 'Pattern' is not a string.");
        }
        const VQStd::string_view approachText(approach->value.GetString(), approach->value.GetStringLength());
        MatchApproach matcher;
        if (VQ::StringFunc::Equal(approachText, "postfix", false))
        {
            matcher = MatchApproach::PostFix;
        }
        else if (VQ::StringFunc::Equal(approachText, "prefix", false))
        {
            matcher = MatchApproach::PreFix;
        }
        else if (VQ::StringFunc::Equal(approachText, "regex", false))
        {
            matcher = MatchApproach::Regex;
        }
        else
        {
            return Fail("Element 'PatternMatcher' is no one of the available options postfix, prefix or regex.");
        }
        m_matcher = matcher;
        m_patterns.clear();
        m_patterns.emplace_back(pattern->value.GetString());
        ClearCache();
        return true;
    }

    const VQStd::string& PatternMatcher::GetPattern() const
    {
        static const VQStd::string s_empty;
        return m_patterns.empty() ? s_empty : m_patterns.front();
    }

    bool PatternMatcher::MatchesPattern(const char* name, std::size_t nameLength) const
    {
        return MatchesPattern(VQStd::string_view(name ? name : "", name ? nameLength : 0));
    }

    bool PatternMatcher::MatchesPattern(VQStd::string_view name) const
    {
        switch (m_matcher)
        {
        case MatchApproach::PreFix:
            for (const VQStd::string& pattern : m_patterns)
            {
                if (VQ::StringFunc::StartsWith(name, pattern, false))
                {
                    return true;
                }
            }
            return false;
        case MatchApproach::PostFix:
            for (const VQStd::string& pattern : m_patterns)
            {
                if (VQ::StringFunc::EndsWith(name, pattern, false))
                {
                    return true;
                }
            }
            return false;
        case MatchApproach::Regex:
            return MatchesRegex(name);
        default:
            VQ_Assert(false, "Unknown option '%i' for pattern matcher.", static_cast<int>(m_matcher));
            return false;
        }
    }

    bool PatternMatcher::MatchesRegex(VQStd::string_view name) const
    {
        if (m_patterns.empty())
        {
            return false;
        }
        // Reflection may have changed the patterns behind the cache's back.
        if (!m_compiledPatterns.empty() && m_compiledPatterns.size() != m_patterns.size())
        {
            m_compiledPatterns.clear();
        }
        for (std::size_t i = 0; i < m_patterns.size(); ++i)
        {
            if (m_compiledPatterns.empty())
            {
                m_compiledPatterns.resize(m_patterns.size());
            }
            // A slot compiled from text that reflection has since replaced is stale.
            if (!m_compiledPatterns[i] || m_compiledPatterns[i]->m_source != m_patterns[i])
            {
                auto compiled = std::make_unique<CompiledPattern>();
                compiled->m_source = m_patterns[i];
                compiled->m_expression = VQStd::regex(m_patterns[i].c_str(), m_patterns[i].size(), VQStd::regex_constants::extended);
                compiled->m_hasProgram = compiled->m_expression.HasProgram();
                m_compiledPatterns[i] = std::move(compiled);
            }
            const CompiledPattern& compiled = *m_compiledPatterns[i];
            if (!compiled.m_hasProgram)
            {
                continue;
            }
            // A match the engine gives up on (its step limit) reports itself and counts as no match.
            if (VQStd::regex_match(name.data(), name.data() + name.size(), compiled.m_expression))
            {
                return true;
            }
        }
        return false;
    }

    void PatternMatcher::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<PatternMatcher>()
            ->Version(2)
            ->Field("patterns", &PatternMatcher::m_patterns)
            ->Field("matcher", &PatternMatcher::m_matcher);

        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            constexpr VQ::u32 EditorData = 0xF44F1A1D;
            constexpr VQ::u32 AutoExpand = 0x306FF5C0;
            constexpr VQ::u32 DefaultHandler = 0;
            constexpr VQ::u32 ComboBox = 0x858D0AE9;
            edit->Class<PatternMatcher>("Pattern matcher", "")
                ->ClassElement(EditorData, "")
                ->Attribute(AutoExpand, true)
                ->DataElement(DefaultHandler, &PatternMatcher::m_patterns, "Patterns", "The patterns the matcher will check against.", "")
                ->DataElement(ComboBox, &PatternMatcher::m_matcher, "Matcher", "The used approach for matching.", "")
                ->EnumAttribute(MatchApproach::PreFix, "PreFix")
                ->EnumAttribute(MatchApproach::PostFix, "PostFix")
                ->EnumAttribute(MatchApproach::Regex, "Regex");
        }
    }
} // namespace VQ::SceneAPI::SceneCore
