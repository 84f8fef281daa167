/*
 * Script calls reach the registered profiler through a small proxy object, and the end of a
 * capture comes back to scripts through a bus handler. Reading the script global makes a proxy on
 * the profiler registered at that moment; the proxy's calls then go to that instance, or give
 * false when it has none. In the other direction the handler sits on the notification bus and
 * passes the event to the script function bound at its index. The reflection function at the end
 * makes all of this known to a behavior context.
 */
#include <VqCore/Debug/ProfilerReflection.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <cstring>

namespace VQ::Debug
{
    namespace
    {
        constexpr const char* CaptureFinishedEvent = "OnCaptureFinished";

        //! Category, module and the second scope, which every element of the profiler carries.
        template<class Builder>
        void AddProfilerAttributes(Builder& builder)
        {
            namespace Attr = Script::Attributes;
            // The casts hand the literals over as const char* rather than as char arrays of
            // differing lengths.
            builder->Attribute(Attr::Category, static_cast<const char*>("Profiler"))
                ->Attribute(Attr::Module, static_cast<const char*>("debug"))
                ->Attribute(Attr::Scope, Attr::ScopeFlags::Automation);
        }

        // IsValid is inherited, so a member pointer to it would name the base class; this free
        // function gives Method one that takes the proxy type itself.
        bool ProxyIsValid(const ProfilerSystemScriptProxy* proxy) { return proxy->IsValid(); }
    } // namespace

    ProfilerSystemScriptProxy ProfilerSystemScriptProxy::FromRegisteredProfiler()
    {
        return ProfilerSystemScriptProxy(FindRegisteredInstance());
    }

    VQStd::string ProfilerSystemScriptProxy::GetCaptureLocation()
    {
        return VQStd::string(GetProfilerCaptureLocation().c_str());
    }

    bool ProfilerSystemScriptProxy::IsActive() const
    {
        // Instance() may be null. The && then stops before the call and gives false, so a script
        // cannot tell a missing profiler from an inactive one here; IsValid is the call for that.
        // The capture calls below follow the same pattern.
        const ProfilerRequests* profiler = Instance();
        return profiler && profiler->IsActive();
    }

    void ProfilerSystemScriptProxy::SetActive(bool active)
    {
        if (ProfilerRequests* profiler = Instance())
        {
            profiler->SetActive(active);
        }
    }

    bool ProfilerSystemScriptProxy::CaptureFrame(const VQStd::string& outputFilePath)
    {
        ProfilerRequests* profiler = Instance();
        return profiler && profiler->CaptureFrame(outputFilePath);
    }

    bool ProfilerSystemScriptProxy::StartCapture(const VQStd::string& outputFilePath)
    {
        ProfilerRequests* profiler = Instance();
        return profiler && profiler->StartCapture(outputFilePath);
    }

    bool ProfilerSystemScriptProxy::EndCapture()
    {
        ProfilerRequests* profiler = Instance();
        return profiler && profiler->EndCapture();
    }

    ProfilerNotificationBusHandler::ProfilerNotificationBusHandler()
    {
        // The table gets its FN_MAX entries, here one, before index 0 is filled. The signature
        // given to SetEvent must match the arguments that OnCaptureFinished passes to Call.
        m_events.resize(FN_MAX);
        SetEvent<void, bool, const VQStd::string&>(FN_OnCaptureFinished, CaptureFinishedEvent);
    }

    // Leaving the bus here keeps it from sending an event to a destroyed handler when the script
    // never disconnected.
    ProfilerNotificationBusHandler::~ProfilerNotificationBusHandler() { ProfilerNotificationBus::Handler::BusDisconnect(); }

    void ProfilerNotificationBusHandler::OnCaptureFinished(bool result, const VQStd::string& captureOutputPath)
    {
        Call(FN_OnCaptureFinished, result, captureOutputPath);
    }

    int ProfilerNotificationBusHandler::GetFunctionIndex(const char* functionName) const
    {
        // A null name is tested first because strcmp must not be given one; it yields -1 like an
        // unknown name.
        return functionName && std::strcmp(functionName, CaptureFinishedEvent) == 0 ? FN_OnCaptureFinished : -1;
    }

    bool ProfilerNotificationBusHandler::Connect(BehaviorArgument*)
    {
        // The id is ignored: the handler joins the bus as a whole, and the result is true in every
        // case.
        ProfilerNotificationBus::Handler::BusConnect();
        return true;
    }

    void ProfilerNotificationBusHandler::Disconnect(BehaviorArgument*) { ProfilerNotificationBus::Handler::BusDisconnect(); }

    bool ProfilerNotificationBusHandler::IsConnected() { return ProfilerNotificationBus::Handler::BusIsConnected(); }

    bool ProfilerNotificationBusHandler::IsConnectedId(BehaviorArgument*)
    {
        // Asking by id brings a warning, yet the answer is still the plain connection state,
        // whatever the id.
        WarnConnectedWithoutId();
        return IsConnected();
    }

    namespace Internal
    {
        void ReflectProfilerToBehaviorContext(ReflectContext* context)
        {
            // A null context and one of another type both end as null here, so the caller may
            // offer any reflect context.
            auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr;
            if (!behavior)
            {
                return;
            }
            // The proxy's class first, so that a script context bound already can convert what the global returns.
            {
                // Each builder lives in its own block and is destroyed before the next element is
                // begun.
                auto proxy = behavior->Class<ProfilerSystemScriptProxy>("ProfilerSystemInterface");
                AddProfilerAttributes(proxy);
                proxy->Method("IsValid", &ProxyIsValid)
                    ->Method("GetCaptureLocation", &ProfilerSystemScriptProxy::GetCaptureLocation)
                    ->Method("IsActive", &ProfilerSystemScriptProxy::IsActive)
                    ->Method("SetActive", &ProfilerSystemScriptProxy::SetActive)
                    ->Method("CaptureFrame", &ProfilerSystemScriptProxy::CaptureFrame)
                    ->Method("StartCapture", &ProfilerSystemScriptProxy::StartCapture)
                    ->Method("EndCapture", &ProfilerSystemScriptProxy::EndCapture);
            }
            {
                // The null in the setter's place leaves scripts with a getter only, so they cannot
                // replace the global.
                auto global = behavior->Property("g_ProfilerSystem", &ProfilerSystemScriptProxy::FromRegisteredProfiler, nullptr);
                AddProfilerAttributes(global);
            }
            {
                auto bus = behavior->EBus<ProfilerNotificationBus>("ProfilerNotificationBus");
                AddProfilerAttributes(bus);
                bus->Handler<ProfilerNotificationBusHandler>();
            }
        }
    } // namespace Internal
} // namespace VQ::Debug
