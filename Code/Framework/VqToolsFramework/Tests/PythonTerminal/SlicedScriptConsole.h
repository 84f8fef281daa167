#pragma once

#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>

#include <VqCore/Interface/Interface.h>

#include <string>

namespace VqTest
{
    //! A script console whose function names are views into one text, none of them ending at a zero byte.
    class SlicedScriptConsole : public VqToolsFramework::EditorPythonConsoleInterface
    {
    public:
        SlicedScriptConsole() { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Register(this); }
        ~SlicedScriptConsole() override { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Unregister(this); }
        VQStd::string GetPythonTypeName(const VQ::BehaviorParameter&) const override { return {}; }
        void CollectScriptFunctions(VqToolsFramework::ScriptFunctionInfoList& functions) const override
        {
            const VQStd::string_view all(m_text);
            functions.push_back({ all.substr(0, 5), all.substr(5, 4), all.substr(9, 5) });
        }
        const std::string m_text = "levelloadLoads a level";
    };
} // namespace VqTest
