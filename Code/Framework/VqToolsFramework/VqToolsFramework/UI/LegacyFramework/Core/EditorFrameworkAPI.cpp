#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>

namespace LegacyFramework
{
    namespace
    {
        template<class Result, class Request>
        Result Ask(Request request, Result nothing)
        {
            Result result = nothing;
            FrameworkApplicationMessagesBus::BroadcastResult(result, request);
            return result;
        }
    } // namespace

    const char* appName() { return Ask<const char*>(&FrameworkApplicationMessages::GetApplicationName, nullptr); }
    const char* appModule() { return Ask<const char*>(&FrameworkApplicationMessages::GetApplicationModule, nullptr); }
    const char* appDir() { return Ask<const char*>(&FrameworkApplicationMessages::GetApplicationDirectory, nullptr); }
    bool IsGUIMode() { return Ask(&FrameworkApplicationMessages::IsRunningInGUIMode, false); }
    bool appAbortRequested() { return Ask(&FrameworkApplicationMessages::GetAbortRequested, false); }
    bool isPrimary() { return Ask(&FrameworkApplicationMessages::IsPrimary, false); }
    bool RequiresGameProject() { return Ask(&FrameworkApplicationMessages::RequiresGameProject, false); }
    bool IsAppConfigWritable() { return Ask(&FrameworkApplicationMessages::IsAppConfigWritable, false); }
    bool ShouldRunDazazIredizire() { return Ask(&FrameworkApplicationMessages::ShouldRunDazazIredizire, false); }
} // namespace LegacyFramework
