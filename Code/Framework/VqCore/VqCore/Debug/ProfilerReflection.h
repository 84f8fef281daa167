#pragma once
// The profiler as scripts see it: the global "g_ProfilerSystem" hands out a
// proxy on the registered profiler, and "ProfilerNotificationBus" tells
// script handlers when a capture has finished. Both are reflected for the
// second script scope only, so the Lua binding (scope bit 0) does not see
// them. With no profiler registered every call does nothing and gives false.

#include <VqCore/Debug/ProfilerBus.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>
#include <VqCore/RTTI/BehaviorInterfaceProxy.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::Debug
{
    class ProfilerSystemScriptProxy : public BehaviorInterfaceProxy<ProfilerRequests>
    {
    public:
        VQ_TYPE_INFO(ProfilerSystemScriptProxy, "{D671FB70-8B09-4C3A-96CD-06A339F3138E}")

        ProfilerSystemScriptProxy() = default;
        explicit ProfilerSystemScriptProxy(ProfilerRequests* profiler)
            : BehaviorInterfaceProxy(profiler)
        {
        }

        //! A proxy on the profiler registered now; warns and holds none when there is none.
        static ProfilerSystemScriptProxy FromRegisteredProfiler();

        //! GetProfilerCaptureLocation as text.
        static VQStd::string GetCaptureLocation();

        bool IsActive() const;
        void SetActive(bool active);
        bool CaptureFrame(const VQStd::string& outputFilePath);
        bool StartCapture(const VQStd::string& outputFilePath);
        bool EndCapture();
    };

    class ProfilerNotificationBusHandler
        : public ProfilerNotificationBus::Handler
        , public BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(ProfilerNotificationBusHandler, "{44161459-B816-4876-95A4-BA16DEC767D6}")
        VQ_CLASS_ALLOCATOR(ProfilerNotificationBusHandler, SystemAllocator)

        enum
        {
            FN_OnCaptureFinished = 0,
            FN_MAX
        };

        ProfilerNotificationBusHandler();
        ~ProfilerNotificationBusHandler() override;

        //! Calls the bound script function at once, on the sending thread.
        void OnCaptureFinished(bool result, const VQStd::string& captureOutputPath) override;

        //! Exactly "OnCaptureFinished" (case-sensitive) is 0; every other name -1.
        int GetFunctionIndex(const char* functionName) const override;
        bool Connect(BehaviorArgument* id = nullptr) override;
        void Disconnect(BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(BehaviorArgument* id) override;
    };

    namespace Internal
    {
        //! Reflects the global, the proxy class and the notification bus into a behavior context;
        //! other contexts and a null context are left alone.
        void ReflectProfilerToBehaviorContext(ReflectContext* context);
    } // namespace Internal
} // namespace VQ::Debug
