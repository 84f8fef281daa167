#pragma once
// The editor host's Python interpreter: running script text, and the output
// it reports back. Without a host the text is not run and nobody is told.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

#include <limits>

namespace VqToolsFramework
{
    class EditorPythonRunnerRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual void ExecuteScriptText(VQStd::string_view script, bool printResult) = 0;

        virtual ~EditorPythonRunnerRequests() = default;
    };
    using EditorPythonRunnerRequestBus = VQ::EBus<EditorPythonRunnerRequests>;

    class EditorPythonConsoleNotifications : public VQ::EBusTraits
    {
    public:
        //! Where a listener stands among the console's listeners; the largest int unless it says otherwise.
        virtual int GetOrder() { return std::numeric_limits<int>::max(); }

        virtual void OnTraceMessage(VQStd::string_view /*message*/) {}
        virtual void OnErrorMessage(VQStd::string_view /*message*/) {}
        virtual void OnExceptionMessage(VQStd::string_view /*message*/) {}

        virtual ~EditorPythonConsoleNotifications() = default;
    };
    using EditorPythonConsoleNotificationBus = VQ::EBus<EditorPythonConsoleNotifications>;
} // namespace VqToolsFramework
