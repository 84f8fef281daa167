#pragma once
// The profiler interface that frame captures go through, its notification bus
// and the capture location. No profiler is registered until a back end
// registers one under VQ::Interface; until then the capture commands
// (ProfilerCaptureFrame, ProfilerStartCapture, ProfilerEndCapture) do nothing.

#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

namespace VQ::Debug
{
    //! The profiler a back end registers under VQ::Interface.
    class ProfilerRequests
    {
    public:
        VQ_TYPE_INFO(ProfilerRequests, "{3757C4E5-1941-457C-85F4-12E8F4B3E5D0}")

        virtual ~ProfilerRequests() = default;

        virtual bool IsActive() const = 0;
        virtual void SetActive(bool active) = 0;
        virtual bool CaptureFrame(const VQStd::string& outputFilePath) = 0;
        virtual bool StartCapture(VQStd::string outputFilePath) = 0;
        virtual bool EndCapture() = 0;
    };

    class ProfilerNotifications : public EBusTraits
    {
    public:
        virtual ~ProfilerNotifications() = default;

        virtual void OnCaptureFinished(bool result, const VQStd::string& captureOutputPath) = 0;
    };

    using ProfilerNotificationBus = EBus<ProfilerNotifications>;

    //! The folder of capture files: "/ZENO/VqCore/Debug/Profiler/CaptureLocation" when
    //! set and not empty, else "@user@/Profiler"; the alias is left for the caller to resolve.
    IO::FixedMaxPath GetProfilerCaptureLocation();
} // namespace VQ::Debug
