#pragma once
// The parsed command line the rest of the system queries: switch entries
// (lower-cased name without prefix, value) and positional values, in
// command-line order. List values split at ',' and ';' into one entry each,
// unless the value was quoted.

#include <VqCore/Settings/CommandLinePlatform.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <span>

namespace VQ
{
    class CommandLine
    {
    public:
        struct ArgumentEntry
        {
            VQStd::string m_option; //!< empty for a positional value
            VQStd::string m_value;
        };
        using ArgumentVector = VQStd::vector<ArgumentEntry>;
        using ParamContainer = VQStd::vector<VQStd::string>;
        using OptionPrefix = VQStd::fixed_string<4>;
        static constexpr std::size_t MaxOptionPrefixes = 8;

        CommandLine();
        //! Keeps at most 8 prefixes; further ones are reported and dropped.
        explicit CommandLine(std::span<const OptionPrefix> optionPrefixes);

        //! Skips the first element, the program path.
        void Parse(int argc, char** argv);
        void Parse(const VQStd::vector<VQStd::string>& arguments);
        void Parse(std::span<const VQStd::string_view> arguments);

        //! Appends the entries as tokens: the first prefix with the name, then the quoted value.
        void Dump(ParamContainer& commandLineDumpOutput) const;

        //! Names are lower-cased, not stripped of prefixes.
        bool HasSwitch(VQStd::string_view switchName) const;
        std::size_t GetNumSwitchValues(VQStd::string_view switchName) const;
        const VQStd::string& GetSwitchValue(VQStd::string_view switchName, std::size_t index) const;
        //! The last value of the switch, or an empty string.
        const VQStd::string& GetSwitchValue(VQStd::string_view switchName) const;
        std::size_t GetNumMiscValues() const { return GetNumSwitchValues({}); }
        const VQStd::string& GetMiscValue(std::size_t index) const { return GetSwitchValue({}, index); }

        bool empty() const { return m_allValues.empty(); }
        std::size_t size() const { return m_allValues.size(); }
        ArgumentVector::const_iterator begin() const { return m_allValues.begin(); }
        ArgumentVector::const_iterator end() const { return m_allValues.end(); }
        ArgumentVector::const_iterator cbegin() const { return m_allValues.cbegin(); }
        ArgumentVector::const_iterator cend() const { return m_allValues.cend(); }
        ArgumentVector::const_reverse_iterator rbegin() const { return m_allValues.rbegin(); }
        ArgumentVector::const_reverse_iterator rend() const { return m_allValues.rend(); }
        ArgumentVector::const_reverse_iterator crbegin() const { return m_allValues.crbegin(); }
        ArgumentVector::const_reverse_iterator crend() const { return m_allValues.crend(); }

    private:
        void ParseTokens(std::span<const VQStd::string_view> tokens);
        void ParseArgument(VQStd::string_view option, VQStd::string_view value);

        ArgumentVector m_allValues;
        Settings::Platform::CommandArgumentPrefixes m_optionPrefixes;
    };
} // namespace VQ
