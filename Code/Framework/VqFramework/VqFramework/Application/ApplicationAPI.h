#pragma once
// The buses through which code reaches the running application: path
// services, its command line, event-loop work and a few editor preferences
// (ApplicationRequests, one handler), and the notifications of its lifecycle
// (ApplicationLifecycleEvents).

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <chrono>
#include <cstdlib>

namespace VQ
{
    class CommandLine;
}

namespace VqFramework
{
    class ApplicationRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        using Bus = VQ::EBus<ApplicationRequests>;

        //! Backslashes to slashes, then lower case.
        virtual void NormalizePath(VQStd::string& path) = 0;
        virtual void NormalizePathKeepCase(VQStd::string& path) = 0;
        virtual void MakePathRootRelative(VQStd::string&) {}
        virtual void MakePathAssetRootRelative(VQStd::string&) {}
        virtual void MakePathRelative(VQStd::string&, const char*) {}
        virtual VQ::CommandLine* AccessCommandLine() { return nullptr; }
        virtual const VQ::CommandLine* ReadCommandLine() const { return nullptr; }
        virtual void PumpSystemEventLoopOnce() {}
        virtual void PumpSystemEventLoopUntilEmpty() {}
        //! Runs the work on a new thread and pumps the event loop every period until it is done.
        virtual void PumpSystemEventLoopWhileDoingWorkInNewThread(
            const std::chrono::milliseconds&, const VQStd::function<void()>&, const char*)
        {
        }
        virtual void RunMainLoop() {}
        virtual void RequestMainLoopExit() {}
        virtual bool IsMainLoopExitRequested() const { return false; }
        virtual void TerminateOnError(int errorCode) { std::exit(errorCode); }
        virtual void ResolveEnginePath(VQStd::string&) const {}
        virtual void CalculateBranchTokenForEngineRoot(VQStd::string& token) const = 0;
        virtual bool IsEditorModeFeedbackEnabled() const { return false; }
        virtual bool IsPrefabSystemEnabled() const { return true; }
        virtual bool ArePrefabWipFeaturesEnabled() const { return false; }
        virtual void SetPrefabSystemEnabled(bool) {}
        virtual bool IsPrefabSystemForLevelsEnabled() const { return false; }
        virtual VQ::Uuid GetComponentTypeId(const VQ::EntityId&, VQ::u64) { return VQ::Uuid::CreateNull(); }

        virtual ~ApplicationRequests() = default;
    };

    using ApplicationRequestBus = VQ::EBus<ApplicationRequests>;

    class ApplicationLifecycleEvents : public VQ::EBusTraits
    {
    public:
        //! The lifecycle state an application has just left.
        enum class Event
        {
            None = 0,
            Unconstrain,
            Constrain,
            Suspend,
            Resume,
        };

        //! The application is about to stop: its component application is still up.
        virtual void OnApplicationStopping() {}
        //! The application no longer receives all input (it lost the focus, for example).
        virtual void OnApplicationConstrained(Event lastEvent) { VQ_UNUSED(lastEvent); }
        virtual void OnApplicationSuspended(Event lastEvent) { VQ_UNUSED(lastEvent); }
        virtual void OnApplicationResumed(Event lastEvent) { VQ_UNUSED(lastEvent); }

        virtual ~ApplicationLifecycleEvents() = default;
    };

    using ApplicationLifecycleEventBus = VQ::EBus<ApplicationLifecycleEvents>;
} // namespace VqFramework
