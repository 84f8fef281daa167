#include <VqCore/Settings/CommandLine.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Settings/CommandLineParser.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <locale>
#include <utility>

namespace VQ
{
    namespace
    {
        const VQStd::string& EmptyString()
        {
            static const VQStd::string empty;
            return empty;
        }

        VQStd::string ToLower(VQStd::string_view text)
        {
            const std::locale locale;
            VQStd::string lowered(text);
            for (char& c : lowered)
            {
                c = std::tolower(c, locale);
            }
            return lowered;
        }
    } // namespace

    CommandLine::CommandLine()
        : m_optionPrefixes(Settings::Platform::GetDefaultOptionPrefixes())
    {
    }

    CommandLine::CommandLine(std::span<const OptionPrefix> optionPrefixes)
    {
        for (const OptionPrefix& prefix : optionPrefixes)
        {
            if (m_optionPrefixes.size() == MaxOptionPrefixes)
            {
                VQ_Assert(false, "emplace_back cannot be invoked on full storage");
                break;
            }
            m_optionPrefixes.push_back(prefix);
        }
    }

    void CommandLine::Parse(int argc, char** argv)
    {
        // The tokens may be this command line's own values: the entries they point into live until the parse ends.
        const ArgumentVector previous = std::exchange(m_allValues, {});
        if (argc <= 1 || !argv)
        {
            return;
        }
        VQStd::vector<VQStd::string_view> tokens;
        tokens.reserve(static_cast<std::size_t>(argc - 1));
        for (int index = 1; index < argc; ++index)
        {
            tokens.emplace_back(argv[index] ? VQStd::string_view(argv[index]) : VQStd::string_view{});
        }
        ParseTokens(tokens);
    }

    void CommandLine::Parse(const VQStd::vector<VQStd::string>& arguments)
    {
        m_allValues.clear();
        const VQStd::vector<VQStd::string_view> tokens(arguments.begin(), arguments.end());
        ParseTokens(tokens);
    }

    void CommandLine::Parse(std::span<const VQStd::string_view> arguments)
    {
        const ArgumentVector previous = std::exchange(m_allValues, {});
        ParseTokens(arguments);
    }

    void CommandLine::ParseTokens(std::span<const VQStd::string_view> tokens)
    {
        Settings::CommandLineParserSettings settings;
        settings.m_optionPrefixes = m_optionPrefixes;
        settings.m_parseEntryFunc = [this](const Settings::CommandLineArgument& argument)
        {
            ParseArgument(argument.m_option, argument.m_value);
            return true;
        };
        // Storing entries cannot fail, so neither can the parse.
        [[maybe_unused]] const auto result = Settings::ParseCommandLine(tokens, settings);
    }

    void CommandLine::ParseArgument(VQStd::string_view option, VQStd::string_view value)
    {
        const VQStd::string_view unquoted = Settings::UnquoteArgument(value);
        const bool quoted = unquoted.size() != value.size();
        value = unquoted;

        if (option.empty())
        {
            m_allValues.push_back({VQStd::string{}, VQStd::string(value)});
            return;
        }
        VQStd::string loweredOption = ToLower(option);
        if (quoted || value.empty())
        {
            m_allValues.push_back({std::move(loweredOption), VQStd::string(value)});
            return;
        }
        VQ::StringFunc::TokenizeVisitor(
            value,
            [this, &loweredOption](VQStd::string_view token)
            {
                m_allValues.push_back({loweredOption, VQStd::string(VQ::StringFunc::StripEnds(token, " "))});
            },
            ",;", false, false);
    }

    void CommandLine::Dump(ParamContainer& commandLineDumpOutput) const
    {
        if (m_optionPrefixes.empty())
        {
            VQ_Error("CommandLine", false, "Cannot dump command line switches from a command line with an empty option prefix");
            return;
        }
        for (std::size_t index = 0; index < m_allValues.size(); ++index)
        {
            const ArgumentEntry& entry = m_allValues[index];
            if (!entry.m_option.empty())
            {
                VQStd::string option = VQStd::string(m_optionPrefixes.front()) + entry.m_option;
                // Followed by a positional value, a switch without a value would take it as its
                // own when the dump is parsed again: its empty value is written inline.
                const bool positionalNext = index + 1 < m_allValues.size() && m_allValues[index + 1].m_option.empty();
                if (entry.m_value.empty() && positionalNext)
                {
                    option += '=';
                }
                commandLineDumpOutput.push_back(std::move(option));
            }
            // An empty positional value is written too, quoted, so that it is not lost.
            if (!entry.m_value.empty() || entry.m_option.empty())
            {
                commandLineDumpOutput.push_back("\"" + entry.m_value + "\"");
            }
        }
    }

    bool CommandLine::HasSwitch(VQStd::string_view switchName) const
    {
        return GetNumSwitchValues(switchName) != 0;
    }

    std::size_t CommandLine::GetNumSwitchValues(VQStd::string_view switchName) const
    {
        const VQStd::string lowered = ToLower(switchName);
        std::size_t count = 0;
        for (const ArgumentEntry& entry : m_allValues)
        {
            count += entry.m_option == lowered ? 1 : 0;
        }
        return count;
    }

    const VQStd::string& CommandLine::GetSwitchValue(VQStd::string_view switchName, std::size_t index) const
    {
        const VQStd::string lowered = ToLower(switchName);
        std::size_t seen = 0;
        for (const ArgumentEntry& entry : m_allValues)
        {
            if (entry.m_option == lowered && seen++ == index)
            {
                return entry.m_value;
            }
        }
        if (lowered.empty())
        {
            VQ_Assert(false, "Invalid Command line positional argument lookup at index %zu", index);
        }
        else
        {
            VQ_Assert(false, "Invalid Command line optional argument lookup of \"%s\" at index %zu", lowered.c_str(), index);
        }
        return EmptyString();
    }

    const VQStd::string& CommandLine::GetSwitchValue(VQStd::string_view switchName) const
    {
        const VQStd::string lowered = ToLower(switchName);
        for (auto it = m_allValues.rbegin(); it != m_allValues.rend(); ++it)
        {
            if (it->m_option == lowered)
            {
                return it->m_value;
            }
        }
        return EmptyString();
    }
} // namespace VQ
