#pragma once
// Writes a trace-context stack as "[key] = value" lines, bottom entry first.

#include <VqToolsFramework/Debug/TraceContextStack.h>

#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Debug
{
    class TraceContextLogFormatter
    {
    public:
        // Each appends to the caller's text.
        static void Print(VQStd::string& out, const TraceContextStackInterface& stack, bool includeUuids = true);
        static void PrintLine(VQStd::string& out, const TraceContextStackInterface& stack, size_t index);
        static void PrintValue(VQStd::string& out, const TraceContextStackInterface& stack, size_t index);
    };
} // namespace VqToolsFramework::Debug
