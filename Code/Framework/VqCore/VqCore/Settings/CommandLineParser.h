#pragma once
// The lower layer of command-line handling: one pass over the argument tokens
// that recognises switches by their prefixes, pairs each switch with its value
// and hands every pair, or positional value, to a callback. It stores nothing;
// the views it reports point into the caller's tokens.

#include <VqCore/base.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Settings/CommandLinePlatform.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <span>

namespace VQ::Settings
{
    //! One parsed pair; an empty option is a positional value.
    struct CommandLineArgument
    {
        VQStd::string_view m_option;
        VQStd::string_view m_value;
    };

    inline constexpr std::size_t MaxCommandLineErrorLength = 512;
    using CommandLineParseError = VQStd::fixed_string<MaxCommandLineErrorLength>;
    //! Success carries nothing; a failure carries one line per rejected entry.
    using CommandLineParseOutcome = VQ::Outcome<void, CommandLineParseError>;

    struct CommandLineParserSettings
    {
        //! What a switch without an inline value does with the next token.
        enum class OptionAction : VQ::u32
        {
            ValueFromNextNonOption = 0,
            NoValue = 1,
            ValueFromNextToken = 2,
        };

        static OptionAction DefaultOptionAction(VQStd::string_view optionName);
        //! Splits "name=value" at the first '='; no '=' gives no pair.
        static VQStd::optional<CommandLineArgument> DefaultOptionDelimiter(VQStd::string_view token);

        //! Required: returns false to reject an entry.
        VQStd::function<bool(const CommandLineArgument&)> m_parseEntryFunc;
        VQStd::function<OptionAction(VQStd::string_view)> m_optionAction = &DefaultOptionAction;
        VQStd::function<VQStd::optional<CommandLineArgument>(VQStd::string_view)> m_optionDelimiter = &DefaultOptionDelimiter;
        Platform::CommandArgumentPrefixes m_optionPrefixes = Platform::GetDefaultOptionPrefixes();
        //! Every token after this one is positional.
        VQStd::string_view m_optionTerminator = "--";
    };

    //! Parses every element, the first (program path) included; null elements count as empty.
    CommandLineParseOutcome ParseCommandLine(int argc, char** argv, const CommandLineParserSettings& settings);
    CommandLineParseOutcome ParseCommandLine(std::span<const VQStd::string_view> tokens, const CommandLineParserSettings& settings);

    //! The text between a leading and a trailing double quote, or the text unchanged.
    VQStd::string_view UnquoteArgument(VQStd::string_view argument);
} // namespace VQ::Settings
