#pragma once
// The tools' side of the asset processor connection: answers the tools' asset
// requests by asking the processor, one blocking exchange per call, and turns
// what the processor pushes (source-file notifications, asset-browser
// requests) into work on the main thread. Nothing here falls back to a local
// look-up: without an answer there is no result.
//
// Threads: requests block the calling thread with no time-out until the
// answer or the connection's end; callers use the request buses from one
// thread at a time (the source-path cache has no lock). The three connection
// handlers run on the receive thread and only queue work or an answer frame.

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>
#include <VqToolsFramework/AssetSystem/AssetSystemJobRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemNotificationBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/AssetSystem/ToolsAssetSystemBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VqToolsFramework::AssetSystem
{
    //! Sends a jobs request and returns the jobs when the processor answered with success.
    //! An exchange that fails is reported in window "Editor" by what the request asked for.
    VQ::Outcome<JobInfoContainer, void> SendAssetJobsRequest(AssetJobsInfoRequest request, AssetJobsInfoResponse& response);

    //! Folds the statuses of one job key's jobs: Missing without jobs; the first
    //! Queued or Failed one; else InProgress when any job is; else Completed.
    JobStatus FoldJobStatuses(const JobInfoContainer& jobs);

    class AssetSystemComponent
        : public VQ::Component
        , public AssetSystemRequestBus::Handler
        , public AssetSystemJobRequestBus::Handler
        , public AssetSystemNotificationBus::Handler
        , public ToolsAssetSystemBus::Handler
        , public VQ::SystemTickBus::Handler
    {
    public:
        VQ_COMPONENT(AssetSystemComponent, "{B1352D59-945B-446A-A7E1-B2D3EB717C6D}", VQ::Component);

        static constexpr VQ::u32 ToolsConnectionService = 0x734669BCu;
        static constexpr VQ::u32 ConnectionService = 0xF0CD75CDu;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);

        AssetSystemComponent() = default;
        ~AssetSystemComponent() override;

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        // AssetSystemRequest
        bool GetAbsoluteAssetDatabaseLocation(VQStd::string& location) override;
        bool GetRelativeProductPathFromFullSourceOrProductPath(const VQStd::string& fullPath, VQStd::string& relativeProductPath) override;
        bool GenerateRelativeSourcePath(const VQStd::string& sourcePath, VQStd::string& relativePath, VQStd::string& rootFolder) override;
        bool GetFullSourcePathFromRelativeProductPath(const VQStd::string& relativePath, VQStd::string& fullSourcePath) override;
        bool GetAssetInfoById(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType, const VQStd::string& platformName,
            VQ::Data::AssetInfo& assetInfo, VQStd::string& rootFilePath) override;
        bool GetSourceInfoBySourcePath(const char* sourcePath, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) override;
        bool GetSourceInfoBySourceUUID(const VQ::Uuid& sourceUuid, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) override;
        bool GetScanFolders(VQStd::vector<VQStd::string>& scanFolders) override;
        bool GetAssetSafeFolders(VQStd::vector<VQStd::string>& assetSafeFolders) override;
        bool IsAssetPlatformEnabled(const char* platform) override;
        int GetPendingAssetsForPlatform(const char* platform) override;
        bool GetAssetsProducedBySourceUUID(const VQ::Uuid& sourceUuid, VQStd::vector<VQ::Data::AssetInfo>& productsAssetInfo) override;
        bool ClearFingerprintForAsset(const VQStd::string& sourcePath) override;

        // AssetSystemJobRequest
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfo(const VQStd::string& searchTerm, bool escalateJobs) override;
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByAssetID(
            const VQ::Data::AssetId& assetId, bool escalateJobs, bool requireFencing) override;
        VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByJobKey(const VQStd::string& jobKey, bool escalateJobs) override;
        VQ::Outcome<JobStatus, void> GetAssetJobsStatusByJobKey(const VQStd::string& jobKey, bool escalateJobs) override;
        VQ::Outcome<VQStd::string, void> GetJobLog(VQ::u64 jobRunKey) override;

        // AssetSystemNotifications: each drops the cached source path of exactly that key.
        void SourceFileChanged(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;
        void SourceFileRemoved(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;
        void SourceFileFailed(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;

        // ToolsAssetSystemRequests
        void RegisterSourceAssetType(const VQ::Data::AssetType& assetType, const char* assetFileFilter) override;
        void UnregisterSourceAssetType(const VQ::Data::AssetType& assetType) override;

        // SystemTickEvents: delivers the queued source-file notifications.
        void OnSystemTick() override;

    private:
        //! Drops what the cache holds for a source the processor reported: the entry
        //! under its relative path, and every entry that resolved to its file, since
        //! the cache is keyed by product paths, the lower-case form of the source's.
        void ForgetSourcePath(const VQStd::string& relativePath, const VQStd::string& scanFolder);
        //! ForgetSourcePath for a notice delivered at the tick, which is then no longer waiting.
        void ForgetDeliveredSourcePath(const VQStd::string& relativePath, const VQStd::string& scanFolder);
        //! Reads a source-file notification and queues its event; unreadable or unknown kinds queue nothing.
        void ReadSourceFileNotification(const void* data, VQ::u32 size, VQ::SerializeContext* context);
        //! Reads an asset-browser show request and queues the editor event for the next system tick.
        static void ReadAssetBrowserShow(const void* data, VQ::u32 size);
        //! Answers "do you want to show the asset browser" with process id 0.
        static void AnswerWantAssetBrowserShow(VQ::u32 serial);

        VQ::u32 m_sourceFileNotificationHandle = 0;
        VQ::u32 m_assetBrowserShowHandle = 0;
        VQ::u32 m_wantAssetBrowserShowHandle = 0;
        //! The three handlers above are on the connection; 0 is a valid handle, so it cannot tell.
        bool m_messageHandlersAdded = false;
        //! Filled by path requests on their callers' threads, pruned by notifications on the tick's thread.
        std::mutex m_fullSourcePathCacheMutex;
        VQStd::unordered_map<VQStd::string, VQStd::string> m_fullSourcePathCache;
        //! Sources of the notices read and not yet delivered, under the cache's lock: a stop drops the
        //! queued notices, and the cache, which outlives the stop, forgets these sources then instead.
        VQStd::vector<std::pair<VQStd::string, VQStd::string>> m_undeliveredSourceNotices;
    };
} // namespace VqToolsFramework::AssetSystem
