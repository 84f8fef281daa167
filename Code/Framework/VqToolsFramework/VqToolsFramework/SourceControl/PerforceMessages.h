#pragma once
// How the Perforce provider reports: notes are printf lines that appear only at
// trace log level 3 (info) or more; refusals are warnings. All on one window.

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

namespace VqToolsFramework
{
    inline constexpr const char* PerforceWindow = "Source Control";
}

#define VQ_PERFORCE_NOTE(...)                                                                 \
    do                                                                                        \
    {                                                                                         \
        if (::VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)                           \
        {                                                                                     \
            VQ_Printf(::VqToolsFramework::PerforceWindow, __VA_ARGS__);                       \
        }                                                                                     \
    } while (0)

#define VQ_PERFORCE_WARNING(...) VQ_Warning(::VqToolsFramework::PerforceWindow, false, __VA_ARGS__)
