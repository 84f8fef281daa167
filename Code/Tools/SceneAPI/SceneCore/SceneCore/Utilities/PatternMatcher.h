#pragma once
// Whether a name matches any of a list of patterns, all tried the same way:
// the name begins with a pattern (PreFix) or ends with one (PostFix), ASCII
// case ignored, or matches one whole as a POSIX extended regular expression,
// case-sensitive (Regex). Expressions compile when a match first reaches them
// and stay cached in the matcher; one that does not compile matches nothing.
// Matching in the Regex approach fills the cache, so one matcher must not be
// matched from two threads at once.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

#include <memory>
#include <span>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::SceneCore
{
    class PatternMatcher
    {
    public:
        VQ_RTTI(PatternMatcher, "{F043EC4E-FA29-4A5E-BEF6-13C661048FC4}");

        enum class MatchApproach : VQ::s32
        {
            PreFix = 0,
            PostFix = 1,
            Regex = 2,
        };

        PatternMatcher();
        PatternMatcher(const char* pattern, MatchApproach matcher);
        PatternMatcher(const VQStd::string& pattern, MatchApproach matcher);
        PatternMatcher(VQStd::string&& pattern, MatchApproach matcher);
        PatternMatcher(std::span<const VQStd::string_view> patterns, MatchApproach matcher);
        PatternMatcher(const PatternMatcher& rhs);
        PatternMatcher(PatternMatcher&& rhs) noexcept;
        PatternMatcher& operator=(const PatternMatcher& rhs);
        PatternMatcher& operator=(PatternMatcher&& rhs) noexcept;
        virtual ~PatternMatcher();

        //! Reads {"PatternMatcher": "prefix"|"postfix"|"regex", "Pattern": "<text>"}
        //! from the member's value. On a problem, prints it under "Warning" (log
        //! level 3 or more), leaves the matcher as it was and returns false.
        bool LoadFromJson(rapidjson::Document::ConstMemberIterator member);

        //! The first pattern, or an empty string.
        const VQStd::string& GetPattern() const;
        MatchApproach GetMatchApproach() const { return m_matcher; }

        bool MatchesPattern(const char* name, std::size_t nameLength) const;
        bool MatchesPattern(VQStd::string_view name) const;

        //! "patterns" and "matcher", version 2, to a serialize context, with
        //! the editor's "Pattern matcher" when it has an edit context.
        static void Reflect(VQ::ReflectContext* context);

    private:
        struct CompiledPattern;

        bool MatchesRegex(VQStd::string_view name) const;
        void ClearCache();

        VQStd::vector<VQStd::string> m_patterns;
        MatchApproach m_matcher = MatchApproach::PostFix;
        mutable VQStd::vector<std::unique_ptr<CompiledPattern>> m_compiledPatterns;
    };

    // The approach has no type id of its own; reflection stores it by its underlying integer.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PatternMatcher::MatchApproach>) { return VQ::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PatternMatcher::MatchApproach>) { return "MatchApproach"; }
} // namespace VQ::SceneAPI::SceneCore
