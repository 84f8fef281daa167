#include <VqCore/Settings/CommandLineParser.h>

#include <VqCore/StringFunc/StringFunc.h>

namespace VQ::Settings
{
    namespace
    {
        using OptionAction = CommandLineParserSettings::OptionAction;

        //! Appends within the error capacity; what does not fit is reported by the fixed string and dropped.
        void AppendBounded(CommandLineParseError& target, VQStd::string_view text)
        {
            // Inserting at the end gives the single capacity report; append adds a size-type one.
            target.insert(target.size(), text.data(), text.size());
        }

        //! The result of a step that reported twice: the refusal of either report, both when both refused.
        CommandLineParseOutcome BothReports(const CommandLineParseOutcome& first, CommandLineParseOutcome second)
        {
            if (first)
            {
                return second;
            }
            CommandLineParseError error = first.GetError();
            if (!second)
            {
                AppendBounded(error, second.GetError());
            }
            return CommandLineParseOutcome::Failure(std::move(error));
        }

        VQStd::string_view StripSpaces(VQStd::string_view text)
        {
            return VQ::StringFunc::StripEnds(text, " ");
        }

        class TokenParser
        {
        public:
            explicit TokenParser(const CommandLineParserSettings& settings)
                : m_settings(settings)
            {
            }

            CommandLineParseOutcome Step(VQStd::string_view token, bool isLastToken);
            //! Reports a switch that is still waiting for a value that never came.
            CommandLineParseOutcome ReportWaiting();

        private:
            CommandLineParseOutcome Report(VQStd::string_view option, VQStd::string_view value) const;
            OptionAction ActionFor(VQStd::string_view option) const;
            void ForgetWaiting()
            {
                m_waitingName = {};
                m_waitingAction = OptionAction::ValueFromNextNonOption;
            }

            const CommandLineParserSettings& m_settings;
            bool m_terminatorSeen = false;
            //! An empty name means that no switch waits for its value.
            VQStd::string_view m_waitingName;
            OptionAction m_waitingAction = OptionAction::ValueFromNextNonOption;
        };

        CommandLineParseOutcome TokenParser::Report(VQStd::string_view option, VQStd::string_view value) const
        {
            if (m_settings.m_parseEntryFunc(CommandLineArgument{option, value}))
            {
                return CommandLineParseOutcome::Success();
            }
            CommandLineParseError error;
            AppendBounded(error, "The Parse Command Line Entry callback returned false for");
            const auto appendQuoted = [&error](VQStd::string_view label, VQStd::string_view text)
            {
                AppendBounded(error, label);
                AppendBounded(error, "\"");
                AppendBounded(error, text);
                AppendBounded(error, "\"");
            };
            if (!option.empty())
            {
                appendQuoted(" option argument name=", option);
                if (!value.empty())
                {
                    appendQuoted(", value=", value);
                }
            }
            else
            {
                appendQuoted(" positional argument value=", value);
            }
            AppendBounded(error, "\n");
            return CommandLineParseOutcome::Failure(std::move(error));
        }

        OptionAction TokenParser::ActionFor(VQStd::string_view option) const
        {
            if (!m_settings.m_optionAction)
            {
                return OptionAction::ValueFromNextNonOption;
            }
            const OptionAction action = m_settings.m_optionAction(option);
            if (action == OptionAction::ValueFromNextNonOption || action == OptionAction::ValueFromNextToken)
            {
                return action;
            }
            return OptionAction::NoValue;
        }

        CommandLineParseOutcome TokenParser::Step(VQStd::string_view token, bool isLastToken)
        {
            token = StripSpaces(token);
            // An empty token changes nothing, not even a waiting switch.
            if (token.empty())
            {
                return CommandLineParseOutcome::Success();
            }
            if (m_terminatorSeen)
            {
                return Report({}, token);
            }
            if (token == m_settings.m_optionTerminator)
            {
                m_terminatorSeen = true;
                return ReportWaiting();
            }

            bool isSwitch = false;
            for (const auto& prefix : m_settings.m_optionPrefixes)
            {
                if (prefix.size() <= token.size() && token.compare(0, prefix.size(), prefix) == 0)
                {
                    token.remove_prefix(prefix.size());
                    isSwitch = true;
                    break;
                }
            }
            const bool waiting = !m_waitingName.empty();
            if (waiting && m_waitingAction == OptionAction::ValueFromNextToken)
            {
                isSwitch = false;
            }

            CommandLineParseOutcome waitingResult = CommandLineParseOutcome::Success();
            if (waiting)
            {
                const VQStd::string_view waitingName = m_waitingName;
                const OptionAction waitingAction = m_waitingAction;
                ForgetWaiting();
                if (waitingAction == OptionAction::ValueFromNextNonOption)
                {
                    if (!isSwitch)
                    {
                        return Report(waitingName, token);
                    }
                    waitingResult = Report(waitingName, {});
                }
                else if (waitingAction == OptionAction::ValueFromNextToken)
                {
                    return Report(waitingName, token);
                }
            }

            if (!isSwitch)
            {
                return Report({}, token);
            }
            if (m_settings.m_optionDelimiter)
            {
                if (const auto inlinePair = m_settings.m_optionDelimiter(token))
                {
                    return BothReports(waitingResult, Report(inlinePair->m_option, inlinePair->m_value));
                }
            }
            const OptionAction action = ActionFor(token);
            if (isLastToken || action == OptionAction::NoValue)
            {
                return BothReports(waitingResult, Report(token, {}));
            }
            m_waitingName = token;
            m_waitingAction = action;
            return waitingResult;
        }

        CommandLineParseOutcome TokenParser::ReportWaiting()
        {
            // A switch given without its value keeps an empty one: dropping it would lose the switch.
            if (m_waitingName.empty())
            {
                return CommandLineParseOutcome::Success();
            }
            const VQStd::string_view waitingName = m_waitingName;
            ForgetWaiting();
            return Report(waitingName, {});
        }

        template<class TokenAt>
        CommandLineParseOutcome ParseTokens(std::size_t count, TokenAt tokenAt, const CommandLineParserSettings& settings)
        {
            if (!settings.m_parseEntryFunc)
            {
                return CommandLineParseOutcome::Failure(
                    "A Parse Command Line Entry function needs to be supplied to parse a command line argument");
            }
            TokenParser parser(settings);
            bool failed = false;
            CommandLineParseError errors;
            for (std::size_t index = 0; index < count; ++index)
            {
                const CommandLineParseOutcome step = parser.Step(tokenAt(index), index + 1 == count);
                if (!step)
                {
                    failed = true;
                    AppendBounded(errors, step.GetError());
                }
            }
            // Empty last tokens leave a switch waiting past the end.
            if (const CommandLineParseOutcome last = parser.ReportWaiting(); !last)
            {
                failed = true;
                AppendBounded(errors, last.GetError());
            }
            return failed ? CommandLineParseOutcome::Failure(std::move(errors)) : CommandLineParseOutcome::Success();
        }
    } // namespace

    CommandLineParserSettings::OptionAction CommandLineParserSettings::DefaultOptionAction(VQStd::string_view)
    {
        return OptionAction::ValueFromNextNonOption;
    }

    VQStd::optional<CommandLineArgument> CommandLineParserSettings::DefaultOptionDelimiter(VQStd::string_view token)
    {
        const std::size_t equals = token.find('=');
        if (equals == VQStd::string_view::npos)
        {
            return std::nullopt;
        }
        return CommandLineArgument{StripSpaces(token.substr(0, equals)), StripSpaces(token.substr(equals + 1))};
    }

    CommandLineParseOutcome ParseCommandLine(int argc, char** argv, const CommandLineParserSettings& settings)
    {
        const std::size_t count = argc > 0 && argv ? static_cast<std::size_t>(argc) : 0;
        return ParseTokens(
            count,
            [argv](std::size_t index) { return argv[index] ? VQStd::string_view(argv[index]) : VQStd::string_view{}; },
            settings);
    }

    CommandLineParseOutcome ParseCommandLine(std::span<const VQStd::string_view> tokens, const CommandLineParserSettings& settings)
    {
        return ParseTokens(tokens.size(), [tokens](std::size_t index) { return tokens[index]; }, settings);
    }

    VQStd::string_view UnquoteArgument(VQStd::string_view argument)
    {
        if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        {
            return argument.substr(1, argument.size() - 2);
        }
        return argument;
    }
} // namespace VQ::Settings
