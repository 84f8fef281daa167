#pragma once
// Source control through the Perforce command-line client. A request never
// blocks its caller: it is queued and served by the one "Perforce worker"
// thread, which first checks connectivity and trust and then serves at most one
// request per wake-up, online through the client or, while source control is
// switched off, through an embedded local-file provider. Online answers and
// setting answers are delivered on the main thread from the tick, in the order
// they were queued (file answers before setting answers within one drain).
//
// Threads: request operations on any thread; the worker serves; the main thread
// delivers. The three queue locks are never held together nor across a client
// command or a callback. Flags are atomics read and written without a lock.

#include <VqToolsFramework/SourceControl/LocalFileSCComponent.h>
#include <VqToolsFramework/SourceControl/PerforceCommand.h>
#include <VqToolsFramework/SourceControl/SourceControlAPI.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

namespace VqToolsFramework
{
    struct PerforceJobRequest
    {
        enum PerforceJobRequestType : VQ::s32
        {
            FileInfo = 1,
            BulkFileInfo = 2,
            Edit = 4,
            EditBulk = 5,
            Delete = 6,
            DeleteBulk = 7,
            Revert = 8,
            Rename = 9,
            RenameBulk = 10,
            Latest = 11,
        };

        VQ::s32 m_requestType = 0;
        VQStd::string m_requestPath;
        VQStd::string m_targetPath;
        VQStd::unordered_set<VQStd::string> m_bulkFilePaths;
        bool m_allowMultiCheckout = false;
        bool m_skipReadonly = false;
        SourceControlResponseCallback m_callback;
        SourceControlResponseCallbackBulk m_bulkCallback;
    };

    //! What a request may add to its kind, its paths and its callback.
    struct PerforceRequestOptions
    {
        const char* m_targetPath = nullptr;
        bool m_allowMultiCheckout = false;
        bool m_skipReadonly = false;
    };

    struct PerforceJobResult
    {
        SourceControlResponseCallback m_callback;
        SourceControlResponseCallbackBulk m_bulkCallback;
        bool m_succeeded = false;
        SourceControlFileInfo m_fileInfo;
        VQStd::vector<SourceControlFileInfo> m_bulkFileInfo;
    };

    struct PerforceSettingResult
    {
        //! Reads the client's text for one setting: "value (set)", "value (config 'file')", a plain value, or nothing.
        void UpdateSettingInfo(const VQStd::string& text);

        SourceControlSettingCallback m_callback;
        SourceControlSettingInfo m_settingInfo;
    };

    class PerforceComponent
        : public VQ::Component
        , public SourceControlCommandBus::Handler
        , public SourceControlConnectionRequestBus::Handler
    {
    public:
        VQ_COMPONENT(PerforceComponent, "{680C2C8B-37CA-42EB-9E50-06AB2474201E}", VQ::Component);

        static constexpr VQ::u32 SourceControlService = 0x67F338FD;
        static constexpr VQ::u32 PerforceService = 0x74B25961;

        PerforceComponent() = default;
        ~PerforceComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        void Activate() override;
        void Deactivate() override;

        // SourceControlCommands
        void GetFileInfo(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>& fullFilePaths, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestEdit(const char* fullFilePath, bool allowMultiCheckout, const SourceControlResponseCallback& respCallback) override;
        void RequestEditBulk(const VQStd::unordered_set<VQStd::string>& fullFilePaths, bool allowMultiCheckout,
            const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestDelete(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void RequestDeleteExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallback& respCallback) override;
        void RequestDeleteBulk(const char* fullFilePath, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestDeleteBulkExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestRevert(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void RequestLatest(const char* fullFilePath, const SourceControlResponseCallback& respCallback) override;
        void RequestRename(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallback& respCallback) override;
        void RequestRenameExtended(
            const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallback& respCallback) override;
        void RequestRenameBulk(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallbackBulk& respCallback) override;
        void RequestRenameBulkExtended(
            const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback) override;

        // SourceControlConnectionRequests
        void EnableSourceControl(bool enable) override;
        bool IsActive() const override { return m_state.load() == SourceControlState::Active; }
        void EnableTrust(bool enable, VQStd::string fingerprint) override;
        void SetConnectionSetting(const char* key, const char* value, const SourceControlSettingCallback& respCallback) override;
        void GetConnectionSetting(const char* key, const SourceControlSettingCallback& respCallback) override;
        SourceControlState GetSourceControlState() const override { return m_state.load(); }
        //! Shows the settings dialog modally and applies it when accepted.
        void OpenSettings() override;

        //! Replaces the one connection (taking ownership); null drops it.
        static void SetConnection(PerforceConnection* connection);
        static PerforceConnection* GetConnection() { return s_connection.get(); }

        //! Trust and login tests that store nothing; they run on the caller's thread.
        bool IsTrustKeyValid() const;
        bool IsConnectionValid() const;

        // The runner's operations as the provider uses them.
        static bool ParseOutput(PerforceMap& record, VQStd::string& text, const char* delimiters = nullptr);
        static bool ParseDuplicateOutput(PerforceMapList& records, VQStd::string& text);
        bool ExecuteAndParseFstat(const char* filePath, PerforceMapList& records);
        bool ExecuteAndParseFstat(const VQStd::unordered_set<VQStd::string>& filePaths, PerforceMapList& records);
        bool ExecuteAndParseFstat(const char* filePath, bool& commandSucceeded);
        bool ExecuteAndParseFstat(const char* filePath);
        //! False when the server does not know the file; any other failure also asks for trust and connection to be re-tested.
        bool CommandSucceeded();

    protected:
        //! The one body of every request: what the caller failed to give is asserted and the request dropped, otherwise it is recorded and queued.
        template<class Paths, class Callback>
        void QueueRequest(
            PerforceJobRequest::PerforceJobRequestType type, const Paths& paths, const Callback& callback, const PerforceRequestOptions& options = {});
        void QueueJobRequest(PerforceJobRequest&& request);
        void QueueSettingResponse(const PerforceSettingResult& result);
        void ProcessJob(const PerforceJobRequest& request);
        void ProcessJobOffline(const PerforceJobRequest& request);
        void ProcessResultQueue();
        void WorkerLoop();
        bool CheckWorkerThread() const;

        // Connectivity and trust, on the worker thread.
        void VerifyP4PortIsSet();
        bool UpdateTrust();
        void TestConnectionTrust(bool attemptResolve);
        void TestConnectionValid();
        void UpdateConnectivity();
        void DropConnectivity();
        bool CacheClientConfig() const;
        //! Optionally writes one setting, then reads them all into the command's record.
        bool ExecuteAndParseSet(const char* key, const char* value) const;

        // File operations, on the worker thread.
        bool CheckConnectivityForAction(const char* actionName, const char* filePath) const;
        SourceControlFileInfo GetFileInfo(const char* filePath);
        VQStd::vector<SourceControlFileInfo> GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>& filePaths);
        VQStd::vector<SourceControlFileInfo> GetBulkFileInfo(const char* filePath);
        bool ExecuteAdd(const char* filePath);
        bool ExecuteEdit(const char* filePath, bool allowMultiCheckout, bool allowAdd);
        bool ExecuteEditBulk(const VQStd::unordered_set<VQStd::string>& filePaths, bool allowMultiCheckout, bool allowAdd);
        bool ExecuteDelete(const char* filePath);
        bool ExecuteDeleteBulk(const char* filePath);
        bool ExecuteRevert(const char* filePath);
        bool ExecuteSync(const char* filePath);
        bool ExecuteMove(const char* sourcePath, const char* destPath);
        bool ExecuteMoveBulk(const char* sourcePath, const char* destPath);
        bool ClaimChangedFile(const char* filePath, VQ::s32 changelist);
        VQ::s32 GetOrCreateOurChangelist();
        VQ::s32 FindExistingChangelist();

        static PerforceCommand& Command() { return s_connection->m_ownedCommand; }

        VQStd::string m_changelistDescription;
        std::thread m_workerThread;
        std::counting_semaphore<32767> m_wakeWorker{ 0 };
        std::deque<PerforceJobRequest> m_jobRequests;
        std::deque<PerforceJobResult> m_jobResults;
        std::deque<PerforceSettingResult> m_settingResults;
        std::mutex m_jobRequestLock;
        std::mutex m_jobResultLock;
        std::mutex m_settingResultLock;
        std::atomic_bool m_stopWorker{ false };
        std::atomic_bool m_awaitingTrustAnswer{ false };
        std::atomic<std::thread::id> m_workerThreadId{};
        LocalFileSCComponent m_localFileSCComponent;
        std::atomic_bool m_promptForTrust{ true };
        std::atomic_bool m_serverTrusted{ false };
        //! Guards the switch, the two requests to test again and the count below, between a switch and a wake-up
        //! taking them.
        std::mutex m_retestLock;
        bool m_workOffline = true;
        bool m_retestTrust = false;
        bool m_retestConnection = false;
        //! Counts the switches off: a wake-up gives back what it took and did not serve only when none came meanwhile.
        VQ::u32 m_retestCancels = 0;
        // The requests to test again that the current wake-up took, on the worker thread only. A wake-up takes
        // both at its start, so that a switch arriving half way through is served whole by the next wake-up
        // instead of having its server address check skipped or its request cleared unseen.
        bool m_wakeRetestTrust = false;
        bool m_wakeRetestConnection = false;
        //! Whether the switch this wake-up took was off: its state and its request are served by it.
        bool m_wakeWorkOffline = true;
        mutable std::atomic_bool m_connectionValid{ false };
        std::atomic<SourceControlState> m_state{ SourceControlState::Disabled };
        //! Queued drains hold this; deactivation and destruction reset it so no drain reaches a dead component.
        std::shared_ptr<PerforceComponent*> m_alive;

        static std::unique_ptr<PerforceConnection> s_connection;
    };
} // namespace VqToolsFramework
