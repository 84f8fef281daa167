#pragma once
// What the scripting tests share: a record of everything a context reports
// through its error hook, and the typed read of a global (shared with the
// other test programs).

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <Common/ScriptGlobals.h>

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

    //! The global's text; empty (and a failed test) when it is no string.
    inline std::string GlobalText(VQ::ScriptContext& context, const char* name)
    {
        const char* text = Global<const char*>(context, name);
        return text ? text : "";
    }
} // namespace VqScriptTest
