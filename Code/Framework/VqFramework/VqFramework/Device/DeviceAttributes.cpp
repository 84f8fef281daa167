#include <VqFramework/Device/DeviceAttributes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <sys/utsname.h>

namespace VqFramework
{
    namespace
    {
        constexpr const char* MemTotalKey = "MemTotal:";
        constexpr std::size_t MemTotalKeyLength = 9;

        //! The kibibytes of the first "MemTotal:" line; false when there is none or its number does not read.
        bool ReadMemTotalKiB(std::FILE* file, unsigned long long& kibibytes)
        {
            char line[256];
            while (std::fgets(line, sizeof(line), file))
            {
                const std::size_t length = std::strlen(line);
                if (length < MemTotalKeyLength || !std::strstr(line, MemTotalKey))
                {
                    continue;
                }
                const char* cursor = line + MemTotalKeyLength;
                while (VQ::Locale::IsBlank(*cursor))
                {
                    ++cursor;
                }
                if (!std::isdigit(static_cast<unsigned char>(*cursor)))
                {
                    return false;
                }
                unsigned long long value = 0;
                for (; std::isdigit(static_cast<unsigned char>(*cursor)); ++cursor)
                {
                    const unsigned digit = static_cast<unsigned>(*cursor - '0');
                    if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
                    {
                        return false;
                    }
                    value = value * 10 + digit;
                }
                kibibytes = value;
                return true;
            }
            return false;
        }

        constexpr const char* Window = "DeviceAttributes";

        //! Rules come from settings files; past this length the expression compiler's recursion could
        //! reach the end of the stack.
        constexpr std::size_t MaxRuleLength = 1024;

        //! Compiles a rule as an ECMAScript expression; false, with a warning naming the attribute and
        //! the rule, when it is none. Polynomial mode keeps matching linear in the text and iterative
        //! (the default matcher backtracks, recursing once per character); back-references, which need
        //! backtracking, are refused by it.
        bool CompileRule(VQStd::string_view attribute, VQStd::string_view rule, std::regex& expression)
        {
            const int shown = static_cast<int>(std::min<std::size_t>(rule.size(), 200));
            if (rule.size() > MaxRuleLength)
            {
                VQ_Warning(Window, false, "The rule of device attribute '%.*s' is longer than %zu characters and matches nothing: '%.*s...'",
                    int(attribute.size()), attribute.data(), MaxRuleLength, shown, rule.data());
                return false;
            }
            try
            {
                expression.assign(rule.data(), rule.size(), std::regex::ECMAScript | std::regex_constants::__polynomial);
                return true;
            }
            catch (const std::regex_error& error)
            {
                VQ_Warning(Window, false, "The rule '%.*s' of device attribute '%.*s' is not a regular expression and matches nothing: %s",
                    shown, rule.data(), int(attribute.size()), attribute.data(), error.what());
                return false;
            }
        }

        bool FullMatch(const VQStd::string& text, const std::regex& expression)
        {
            return std::regex_match(text.data(), text.data() + text.size(), expression);
        }
    } // namespace

    DeviceAttributeDeviceModel::DeviceAttributeDeviceModel()
    {
        utsname machine{};
        if (uname(&machine) == 0)
        {
            m_value = machine.machine;
        }
    }

    bool DeviceAttributeDeviceModel::Evaluate(VQStd::string_view rule) const
    {
        std::regex expression;
        return CompileRule(m_name, rule, expression) && FullMatch(m_value, expression);
    }

    DeviceAttributeGPUModel::DeviceAttributeGPUModel(const VQStd::vector<VQStd::string_view>& names)
    {
        m_value.reserve(names.size());
        for (VQStd::string_view name : names)
        {
            m_value.emplace_back(name);
        }
    }

    bool DeviceAttributeGPUModel::Evaluate(VQStd::string_view rule) const
    {
        std::regex expression;
        if (!CompileRule(m_name, rule, expression))
        {
            return false;
        }
        for (const VQStd::string& name : m_value)
        {
            if (FullMatch(name, expression))
            {
                return true;
            }
        }
        return false;
    }

    DeviceAttributeRAM::DeviceAttributeRAM()
        : DeviceAttributeRAM("/proc/meminfo")
    {
    }

    DeviceAttributeRAM::DeviceAttributeRAM(const char* memInfoPath)
    {
        std::FILE* file = std::fopen(memInfoPath, "r");
        if (!file)
        {
            return;
        }
        unsigned long long kibibytes = 0;
        if (ReadMemTotalKiB(file, kibibytes))
        {
            m_value = static_cast<float>(static_cast<double>(kibibytes) * std::ldexp(1.0, -20));
            char text[64];
            VQ::Locale::Format(text, sizeof(text), "%f", m_value);
            m_valueText = text;
        }
        std::fclose(file);
    }

    bool DeviceAttributeRAM::Evaluate(VQStd::string_view rule) const
    {
        // Against the text, as the other attributes: a rule is data and never runs as code.
        std::regex expression;
        return CompileRule(m_name, rule, expression) && FullMatch(m_valueText, expression);
    }
} // namespace VqFramework
