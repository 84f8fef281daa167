#pragma once
// What the editor's Python host tells other tools about the Python side of
// reflected behavior. The host registers one instance through VQ::Interface;
// without a host nobody is registered and callers fall back to their own text.

#include <VqCore/RTTI/BehaviorParameter.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! One global script function as the console lists it; each view is over
    //! zero-terminated UTF-8 that the console keeps alive.
    struct ScriptFunctionInfo
    {
        VQStd::string_view m_moduleName;
        VQStd::string_view m_functionName;
        VQStd::string_view m_description;
    };
    using ScriptFunctionInfoList = VQStd::vector<ScriptFunctionInfo>;

    class EditorPythonConsoleInterface
    {
    public:
        VQ_RTTI(EditorPythonConsoleInterface, "{CAE877C7-DAA7-4535-BCBF-F392EAA7CEA9}");

        virtual ~EditorPythonConsoleInterface() = default;

        //! The Python type text of a parameter; an empty text means no annotation.
        virtual VQStd::string GetPythonTypeName(const VQ::BehaviorParameter& parameter) const = 0;

        //! Appends one entry per global script function; a console without any leaves the list as it is.
        virtual void CollectScriptFunctions(ScriptFunctionInfoList& /*functions*/) const {}
    };
} // namespace VqToolsFramework
