#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>

#include <cstdlib>
#include <string>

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

    VQ::SerializeContext* GetSerializeContext()
    {
        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ_Assert(context, "No serialize context");
        return context;
    }

    void AddToPATH(const char* folder)
    {
        // A ";" would merge the folder into the last entry of a POSIX search path.
#if defined(_WIN32)
        constexpr char separator = ';';
#else
        constexpr char separator = ':';
#endif
        // An empty entry stands for the working folder, where programs run by name would then be looked for:
        // no folder adds nothing, and an empty search path gets the folder alone.
        if (folder == nullptr || *folder == '\0')
        {
            return;
        }
        const char* current = std::getenv("PATH");
        std::string path = current ? current : "";
        if (!path.empty())
        {
            path += separator;
        }
        path += folder;
#if defined(_WIN32)
        _putenv_s("PATH", path.c_str());
#else
        setenv("PATH", path.c_str(), 1);
#endif
    }
} // namespace LegacyFramework
