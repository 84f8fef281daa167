#include <VqFramework/Device/DeviceAttributes.h>

#include <lua.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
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
                const std::locale locale;
                while (*cursor != '\0' && std::isspace(*cursor, locale))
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

        //! False for a rule that is no regular expression.
        bool CompileRule(VQStd::string_view rule, std::regex& expression)
        {
            try
            {
                expression.assign(rule.data(), rule.size());
                return true;
            }
            catch (const std::regex_error&)
            {
                return false;
            }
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
        return CompileRule(rule, expression) && std::regex_match(m_value.c_str(), expression);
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
        if (!CompileRule(rule, expression))
        {
            return false;
        }
        for (const VQStd::string& name : m_value)
        {
            if (std::regex_match(name.c_str(), expression))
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
            std::snprintf(text, sizeof(text), "%f", m_value);
            m_valueText = text;
        }
        std::fclose(file);
    }

    bool DeviceAttributeRAM::Evaluate(VQStd::string_view rule) const
    {
        // A bare interpreter without its libraries: a rule can compare and compute, nothing more.
        lua_State* state = luaL_newstate();
        if (!state)
        {
            return false;
        }
        lua_pushnumber(state, m_value);
        lua_setglobal(state, "value");
        const std::string chunk = "return (" + std::string(rule.data(), rule.size()) + ")";
        bool result = false;
        if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "DeviceAttributeRAM") == LUA_OK && lua_pcall(state, 0, 1, 0) == LUA_OK)
        {
            result = lua_isboolean(state, -1) && lua_toboolean(state, -1) != 0;
        }
        lua_close(state);
        return result;
    }
} // namespace VqFramework
