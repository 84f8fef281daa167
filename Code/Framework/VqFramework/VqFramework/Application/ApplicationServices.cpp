// The application's answers on the application request bus: path services,
// event-loop work and preferences.
#include <VqFramework/Application/Application.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/std/parallel/thread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace VqFramework
{
    namespace
    {
        // Replaces characters one for one, so the length never changes and drive letters or
        // doubled separators stay as they are: `C:\Dev\\a.txt` becomes `C:/Dev//a.txt`.
        void ToForwardSlashes(VQStd::string& path)
        {
            std::replace(path.begin(), path.end(), '\\', '/');
        }

        void ToLower(VQStd::string& path)
        {
            std::transform(path.begin(), path.end(), path.begin(), VQ::StringFunc::Ascii::ToLower);
        }

        // The value starts as the default, so a missing registry, or a lookup that writes nothing,
        // yields the default. That is why the result of Get needs no check here.
        bool ReadPreference(const char* key, bool defaultValue)
        {
            VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
            bool value = defaultValue;
            if (registry)
            {
                registry->Get(value, key);
            }
            return value;
        }
    } // namespace

    // For example, `Assets\Hero.FBX` becomes `assets/hero.fbx`. The original case can't be
    // recovered afterwards, so a caller that needs it uses NormalizePathKeepCase.
    void Application::NormalizePath(VQStd::string& path)
    {
        ToForwardSlashes(path);
        ToLower(path);
    }

    void Application::NormalizePathKeepCase(VQStd::string& path)
    {
        ToForwardSlashes(path);
    }

    // Works on the text of the two paths. With the root `/proj`, the path `/proj/levels/a.txt`
    // becomes `levels/a.txt`. The slashes are converted last because the path type may hand back
    // the platform's own separators.
    void Application::MakePathRelative(VQStd::string& fullPath, const char* rootPath)
    {
        VQ_Assert(rootPath, "Provided root path is null.");
        // After the assert a null root is treated as an empty one, so the view is never built from
        // a null pointer.
        const VQ::IO::PathView root(rootPath ? rootPath : "");
        // A path of any length: a fixed-capacity result would drop a path longer than it.
        const VQ::IO::Path relative = VQ::IO::Path(VQStd::string_view(fullPath)).LexicallyProximate(root);
        fullPath = relative.Native();
        ToForwardSlashes(fullPath);
    }

    void Application::MakePathRootRelative(VQStd::string& fullPath)
    {
        MakePathRelative(fullPath, GetEngineRoot());
    }

    // The cache root stays empty when there is no settings registry, and the path is then made
    // relative to an empty root.
    void Application::MakePathAssetRootRelative(VQStd::string& fullPath)
    {
        VQStd::string cacheRoot;
        if (VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            registry->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder");
        }
        MakePathRelative(fullPath, cacheRoot.c_str());
        // Lower case comes after the root is taken off. Done earlier, it could keep a cache root
        // with capitals from matching the start of the path.
        ToLower(fullPath);
    }

    // Joins the path to the engine root and changes nothing else: unlike the functions above, it
    // neither converts slashes in the result nor lowers its case. A null engine root counts as
    // empty.
    void Application::ResolveEnginePath(VQStd::string& engineRelativePath) const
    {
        const char* engineRoot = GetEngineRoot();
        VQ::IO::Path resolved(engineRoot ? engineRoot : "");
        resolved /= VQStd::string_view(engineRelativePath);
        engineRelativePath = resolved.Native();
    }

    void Application::CalculateBranchTokenForEngineRoot(VQStd::string& token) const
    {
        const char* engineRoot = GetEngineRoot();
        VQ::StringFunc::AssetPath::CalculateBranchToken(engineRoot ? VQStd::string_view(engineRoot) : VQStd::string_view{}, token);
    }

    // Without a platform implementation this does nothing, and so does
    // PumpSystemEventLoopUntilEmpty. The loops that call them still run, only without system
    // events.
    void Application::PumpSystemEventLoopOnce()
    {
        if (m_pimpl)
        {
            m_pimpl->PumpSystemEventLoopOnce();
        }
    }

    void Application::PumpSystemEventLoopUntilEmpty()
    {
        if (m_pimpl)
        {
            m_pimpl->PumpSystemEventLoopUntilEmpty();
        }
    }

    void Application::PumpSystemEventLoopWhileDoingWorkInNewThread(
        const std::chrono::milliseconds& eventPumpFrequency, const VQStd::function<void()>& workForNewThread, const char* newThreadName)
    {
        // The worker uses these locals by reference, so it has to be joined before they go out of
        // scope. The mutex guards finished; failure is written before the worker ends and read
        // only after the join.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        // An exception out of the work would end the process on the worker; it is the caller's work, so the
        // caller gets the exception, once the worker is joined and the events are pumped.
        std::exception_ptr failure;

        VQStd::thread_desc desc;
        desc.m_name = newThreadName;
        VQStd::thread worker(desc,
            [&]()
            {
                VQ_Assert(static_cast<bool>(workForNewThread), "Bad function call!");
                try
                {
                    // An empty function still reaches the lines that set finished, so the waiting
                    // thread is released in that case too.
                    if (workForNewThread)
                    {
                        workForNewThread();
                    }
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
                // Setting finished under the mutex closes the gap between the waiter's test and
                // its wait. Without the lock the notification could fall into that gap and be
                // missed until the period ran out.
                std::lock_guard<std::mutex> lock(mutex);
                finished = true;
                done.notify_all();
            });
        if (!worker.joinable())
        {
            // The system refused the thread (its start reported why): nothing else would ever do the work, and the
            // wait below would never end. The caller gets the work done all the same, here.
            VQ_Assert(static_cast<bool>(workForNewThread), "Bad function call!");
            if (workForNewThread)
            {
                // This runs on the calling thread, so an exception goes straight to the caller
                // without passing through failure.
                workForNewThread();
            }
            PumpSystemEventLoopUntilEmpty();
            return;
        }

        // Each round waits for at most one period, then pumps. With a period of 10 ms and work of
        // 25 ms it pumps after about 10 and 20 ms, is woken at about 25 ms by the notification,
        // and leaves the loop.
        for (;;)
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The work may have ended while the events were being pumped, when nobody was waiting
            // for the notification. Testing first avoids sleeping a whole period for it.
            if (!finished)
            {
                // A period beyond the clock's range waits for the clock's end: adding it would wrap
                // around into the past and turn the wait into a busy loop.
                const auto now = std::chrono::steady_clock::now();
                const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - now);
                const auto deadline = eventPumpFrequency < room ? now + eventPumpFrequency : std::chrono::steady_clock::time_point::max();
                // A period of zero makes the deadline equal to now, so the round skips the wait
                // and goes straight to the pumping.
                if (deadline > now)
                {
                    done.wait_until(lock, deadline);
                }
            }
            // The wait can end by notification, by timeout or spuriously, so only the flag
            // decides, read under the same lock. A spurious wake-up costs one early pump.
            if (finished)
            {
                break;
            }
            // Event handlers run without the mutex. If it were held, the worker could not report
            // its end until they returned.
            lock.unlock();
            PumpSystemEventLoopUntilEmpty();
        }
        worker.join();
        // Handles events that arrived after the last round, including those the work caused just
        // before it ended.
        PumpSystemEventLoopUntilEmpty();
        if (failure)
        {
            std::rethrow_exception(failure);
        }
    }

    // The exit flag is tested once per round, before the pumping. A request made during an event
    // or a tick lets that round finish, and one made before the call means no round runs. The flag
    // is not reset here.
    void Application::RunMainLoop()
    {
        while (!m_exitMainLoopRequested)
        {
            PumpSystemEventLoopUntilEmpty();
            Tick();
        }
    }

    // With an implementation the outcome is its own, and control can come back to the caller.
    // Otherwise std::exit ends the process: static objects are destroyed, but those on the stack
    // are not.
    void Application::TerminateOnError(int errorCode)
    {
        if (m_pimpl)
        {
            m_pimpl->TerminateOnError(errorCode);
            return;
        }
        std::exit(errorCode);
    }

    bool Application::IsEditorModeFeedbackEnabled() const
    {
        return ReadPreference("/Vantor/Preferences/EnableEditorModeFeedback", true);
    }

    bool Application::ArePrefabWipFeaturesEnabled() const
    {
        return ReadPreference("/Vantor/Preferences/EnablePrefabSystemWipFeatures", false);
    }

    // The macro reports when its condition is false, so the static flag lets only the first call
    // warn. The three prefab functions each have a flag of their own and so warn once each.
    bool Application::IsPrefabSystemEnabled() const
    {
        static bool warned = false;
        VQ_Warning("Application", warned, "'IsPrefabSystemEnabled' is deprecated, the editor only supports prefabs for level editing.");
        warned = true;
        return true;
    }

    // The argument is ignored: passing false changes nothing, and IsPrefabSystemEnabled goes on
    // returning true.
    void Application::SetPrefabSystemEnabled(bool)
    {
        static bool warned = false;
        VQ_Warning("Application", warned, "'SetPrefabSystemEnabled' is deprecated, the editor only supports prefabs for level editing.");
        warned = true;
    }

    bool Application::IsPrefabSystemForLevelsEnabled() const
    {
        static bool warned = false;
        VQ_Warning("Application", warned, "'IsPrefabSystemForLevelsEnabled' is deprecated, the editor only supports prefabs for level editing.");
        warned = true;
        return true;
    }
} // namespace VqFramework
