#pragma once
// The streaming-install buses: requests for the progress of chunks and of the
// whole package, whether a chunk is installed, and chunk priorities; and the
// notifications a platform implementation sends back, on the thread that runs
// the tick. Every request and event returns nothing.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::StreamingInstall
{
    class StreamingInstallRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual void BroadcastOverallProgress() = 0;
        virtual void BroadcastChunkProgress(const char* chunkId) = 0;
        virtual void ChangeChunkPriority(const VQStd::vector<const char*>& chunkIds) = 0;
        //! Answers, if at all, through OnQueryChunkInstalled.
        virtual void IsChunkInstalled(const char* chunkId) = 0;

        virtual ~StreamingInstallRequests() = default;
    };
    using StreamingInstallRequestBus = VQ::EBus<StreamingInstallRequests>;

    class StreamingInstallChunkNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQStd::string;

        virtual void OnChunkDownloadComplete(const VQStd::string& /*chunkId*/) {}
        virtual void OnChunkProgressChanged(const VQStd::string& /*chunkId*/, float /*progress*/) {}
        virtual void OnQueryChunkInstalled(const VQStd::string& /*chunkId*/, bool /*installed*/) {}

        virtual ~StreamingInstallChunkNotifications() = default;
    };
    using StreamingInstallChunkNotificationBus = VQ::EBus<StreamingInstallChunkNotifications>;

    class StreamingInstallPackageNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnPackageProgressChanged(float /*progress*/) {}

        virtual ~StreamingInstallPackageNotifications() = default;
    };
    using StreamingInstallPackageNotificationBus = VQ::EBus<StreamingInstallPackageNotifications>;
} // namespace VqFramework::StreamingInstall
