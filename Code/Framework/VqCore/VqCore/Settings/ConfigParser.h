#pragma once
// Line parsers over a byte stream through one bounded 4096-byte buffer: INI
// style configuration text (sections, comments, key=value lines) and plain
// text split at a delimiter. Entries are views into the buffer, valid only
// during the callback. A callback that refuses an entry makes the result an
// error but parsing goes on; a missing callback, an empty stream or a line
// longer than the buffer stops it.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

namespace VQ::IO
{
    class GenericStream;
}

namespace VQ::Settings
{
    constexpr std::size_t MaxParseLineLength = 4096;
    constexpr std::size_t MaxSectionHeaderLength = 256;
    using ParseErrorString = VQStd::fixed_string<512>;
    using ParseOutcome = Outcome<void, ParseErrorString>;

    struct ConfigParserSettings
    {
        struct ConfigEntry
        {
            VQStd::string_view m_key;
            VQStd::string_view m_value;
            VQStd::string_view m_sectionHeader;
        };
        struct ConfigKeyValuePair
        {
            VQStd::string_view m_key;
            VQStd::string_view m_value;
        };

        //! The line up to the first ';', then up to the first '#'.
        static VQStd::string_view DefaultCommentPrefixFilter(VQStd::string_view line);
        //! The trimmed text inside "[...]", or empty when the line is no header.
        static VQStd::string_view DefaultSectionHeaderFilter(VQStd::string_view line);
        //! Splits at the first '=' or ':' and strips spaces from both parts.
        static ConfigKeyValuePair DefaultDelimiterFunc(VQStd::string_view line);

        VQStd::function<bool(const ConfigEntry&)> m_parseConfigEntryFunc;
        VQStd::function<VQStd::string_view(VQStd::string_view)> m_commentPrefixFunc = &DefaultCommentPrefixFilter;
        VQStd::function<VQStd::string_view(VQStd::string_view)> m_sectionHeaderFunc = &DefaultSectionHeaderFilter;
        VQStd::function<ConfigKeyValuePair(VQStd::string_view)> m_delimiterFunc = &DefaultDelimiterFunc;
    };

    struct TextParserSettings
    {
        //! Only the line feed ends an entry.
        static bool DefaultTokenDelimiterFunc(char element);

        VQStd::function<bool(VQStd::string_view)> m_parseTextEntryFunc;
        VQStd::function<bool(char)> m_tokenDelimiterFunc = &DefaultTokenDelimiterFunc;
        bool m_reportEmptyEntries = false;
    };

    ParseOutcome ParseConfigFile(IO::GenericStream& stream, const ConfigParserSettings& configParserSettings);
    ParseOutcome ParseTextFile(IO::GenericStream& stream, const TextParserSettings& textParserSettings);
} // namespace VQ::Settings
