#pragma once
// The script handlers of the two streaming-install notification buses: a
// chunk handler connects at a chunk id and hears only that chunk's events; the
// package handler connects without an id. Each forwards its events to the
// script functions bound to them; an event without one is ignored.

#include <VqFramework/StreamingInstall/StreamingInstallBus.h>

#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VqFramework::StreamingInstall
{
    class StreamingInstallChunkNotificationBusBehaviorHandler
        : public StreamingInstallChunkNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(StreamingInstallChunkNotificationBusBehaviorHandler, "{88242BCF-9AD8-4560-B8CB-CE4680B2F5E6}")

        enum
        {
            FN_OnChunkDownloadComplete = 0,
            FN_OnChunkProgressChanged,
            FN_OnQueryChunkInstalled,
            FN_MAX
        };

        StreamingInstallChunkNotificationBusBehaviorHandler();
        ~StreamingInstallChunkNotificationBusBehaviorHandler() override;

        void OnChunkDownloadComplete(const VQStd::string& chunkId) override;
        void OnChunkProgressChanged(const VQStd::string& chunkId, float progress) override;
        void OnQueryChunkInstalled(const VQStd::string& chunkId, bool installed) override;

        //! Exact names; -1 for any other.
        int GetFunctionIndex(const char* functionName) const override;
        //! Connects at the argument's chunk id; an argument that is no string is refused.
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        //! Without an argument from every chunk id; with one only from that id.
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        static VQ::BehaviorEBusHandler* Create();
        static void Destroy(VQ::BehaviorEBusHandler* handler);
    };

    class StreamingInstallPackageNotificationBusBehaviorHandler
        : public StreamingInstallPackageNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(StreamingInstallPackageNotificationBusBehaviorHandler, "{DDF74916-E67C-4CE2-8C5B-84C832C0230C}")

        enum
        {
            FN_OnPackageProgressChanged = 0,
            FN_MAX
        };

        StreamingInstallPackageNotificationBusBehaviorHandler();
        ~StreamingInstallPackageNotificationBusBehaviorHandler() override;

        void OnPackageProgressChanged(float progress) override;

        int GetFunctionIndex(const char* functionName) const override;
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override;
        //! The bus has no ids: warns and answers whether the handler is connected at all.
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        static VQ::BehaviorEBusHandler* Create();
        static void Destroy(VQ::BehaviorEBusHandler* handler);
    };
} // namespace VqFramework::StreamingInstall
