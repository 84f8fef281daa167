#pragma once
// What the scripting tests share: a record of everything a context reports
// through its error hook, and a typed read of a global.

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace VqScriptTest
{
    struct ErrorLog
    {
        explicit ErrorLog(VQ::ScriptContext& context)
        {
            context.SetErrorHook([this](VQ::ScriptContext*, VQ::ScriptContext::ErrorType type, const char* message) {
                m_entries.emplace_back(type, message);
            });
        }

        bool Has(const std::string& text) const
        {
            for (const auto& entry : m_entries)
            {
                if (entry.second.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        bool empty() const { return m_entries.empty(); }
        std::size_t size() const { return m_entries.size(); }
        void clear() { m_entries.clear(); }
        const std::string& First() const
        {
            static const std::string none = "(nothing reported)";
            return m_entries.empty() ? none : m_entries.front().second;
        }

        std::vector<std::pair<VQ::ScriptContext::ErrorType, std::string>> m_entries;
    };

    //! False when the global is missing or of another type.
    template<class T>
    bool ReadGlobal(VQ::ScriptContext& context, const char* name, T& value)
    {
        VQ::ScriptDataContext dc;
        const bool found = context.FindGlobal(name, dc) && dc.ReadValue(0, value);
        dc.Reset();
        return found;
    }

    //! The global's value; the test fails when it is missing or of another type.
    template<class T>
    T Global(VQ::ScriptContext& context, const char* name)
    {
        T value{};
        EXPECT_TRUE(ReadGlobal(context, name, value)) << name;
        return value;
    }

    //! The global's text; empty (and a failed test) when it is no string.
    inline std::string GlobalText(VQ::ScriptContext& context, const char* name)
    {
        const char* text = Global<const char*>(context, name);
        return text ? text : "";
    }
} // namespace VqScriptTest
