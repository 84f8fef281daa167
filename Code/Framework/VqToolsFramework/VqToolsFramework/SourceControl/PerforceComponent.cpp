/*
 * Serves source control requests from one worker thread, so that the p4 work is kept off the
 * caller's thread. A request is checked, queued and signalled; the worker then looks after port,
 * trust and connection before it hands the job to ProcessJob or, when offline, to the local file
 * component. ProcessJob queues its answer, and a function on the tick bus delivers it to the
 * callback. Requests, results, setting answers and retest flags each have a lock of their own.
 * Activate and Deactivate bound the life of the worker and of the connection it uses.
 */
#include <VqToolsFramework/SourceControl/PerforceComponent.h>
#include <VqToolsFramework/SourceControl/PerforceSettings.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <pthread.h>
#include <utility>

namespace VqToolsFramework
{
    // Belongs to the class, not to an instance. Activate creates it before the worker starts and
    // Deactivate deletes it after the worker has been joined, so the worker is not running at
    // either moment.
    std::unique_ptr<PerforceConnection> PerforceComponent::s_connection;

    namespace
    {
        // Copied into m_changelistDescription on every start, so a description set during one run
        // does not carry over into the next.
        constexpr const char* ChangelistDescription = "*Norrow Auto";
        constexpr VQ::u32 CategoryAttribute = 0x064C19C1;
        constexpr VQ::u32 EditorDataElement = 0xF44F1A1D;
        constexpr const char* MustSpecifyPath = "Must specify a file path";
        constexpr const char* MustSpecifyCallback = "Must specify a callback!";

        //! The provider that holds the buses and the shared connection, while one is active.
        PerforceComponent* s_activeProvider = nullptr;
    } // namespace

    PerforceComponent::~PerforceComponent()
    {
        // The thread works on this object, and destroying a joinable std::thread ends the program,
        // so the worker has to be stopped first. A provider that was refused or already stopped
        // has no joinable thread and skips this.
        if (m_workerThread.joinable())
        {
            Deactivate();
        }
        // Empty when Activate never got as far as creating it.
        if (m_alive)
        {
            // A drain that is delivering (its answer's callback destroyed the provider) sees this and stops.
            *m_alive = nullptr;
        }
        // Functions still waiting on the tick bus hold weak pointers, so after this their lock()
        // fails. Only a drain in progress keeps a copy, and for that one the pointer was set to
        // null above.
        m_alive.reset();
    }

    void PerforceComponent::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for other kinds of context, which are ignored. The class is
        // registered without fields, so none of its state is saved.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PerforceComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<PerforceComponent>("Perforce Connectivity", "Manages Perforce connectivity and executes Perforce commands.")
                    ->ClassElement(VQ::Crc32(EditorDataElement), "")
                    ->Attribute(VQ::Crc32(CategoryAttribute), "Editor");
            }
        }
    }

    void PerforceComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(SourceControlService));
        provided.push_back(VQ::Crc32(PerforceService));
    }

    // Names a service that this component provides itself, so two Perforce components count as
    // incompatible with each other.
    void PerforceComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(PerforceService));
    }

    // The order matters: the connection and all state are in place before the thread that uses
    // them starts, and the buses are connected last, so requests arrive only once there is a
    // worker to serve them.
    void PerforceComponent::Activate()
    {
        // An active provider is not activated again: a second worker would be started over the running one.
        if (m_workerThread.joinable())
        {
            return;
        }
        // A second provider would take the buses from the first and, when it stops, destroy the connection
        // the first one's worker is using: it is refused.
        if (s_activeProvider != nullptr)
        {
            VQ_Assert(false, "You may only have one Perforce component.\n");
            return;
        }
        VQ_Assert(!s_connection, "You may only have one Perforce component.\n");
        s_activeProvider = this;
        // Made before the worker starts, so that setting queries on other threads never race the worker creating it.
        if (!s_connection)
        {
            s_connection = std::make_unique<PerforceConnection>();
        }
        // Made once and kept through Deactivate. A function queued on the tick bus in an earlier
        // run therefore still reaches this object, and simply drains whatever the queues hold by
        // then.
        if (!m_alive)
        {
            m_alive = std::make_shared<PerforceComponent*>(this);
        }
        // An earlier Deactivate left this true; unless it is reset, the new worker would leave its
        // loop at the first wake-up.
        m_stopWorker = false;
        m_awaitingTrustAnswer = false;
        m_changelistDescription = ChangelistDescription;
        m_state = SourceControlState::Disabled;
        m_connectionValid = false;
        m_retestConnection = false;
        // Each run starts offline: until this is switched, jobs go to ProcessJobOffline and not to
        // the p4 server.
        m_workOffline = true;
        m_serverTrusted = false;
        m_promptForTrust = true;
        m_retestTrust = false;
        // The thread holds a bare this, so the object must outlive it; the join in Deactivate,
        // which the destructor also reaches, sees to that.
        m_workerThread = std::thread([this]() { WorkerLoop(); });
        SourceControlConnectionRequestBus::Handler::BusConnect();
        SourceControlCommandBus::Handler::BusConnect();
    }

    // Works in the reverse order of Activate: the buses go first so that no new requests come in
    // through them, then the worker is stopped and joined, and only then are the queues and the
    // connection it used given up.
    void PerforceComponent::Deactivate()
    {
        if (s_activeProvider != this)
        {
            return; // never started, or refused: what it would stop belongs to another provider
        }
        SourceControlCommandBus::Handler::BusDisconnect();
        SourceControlConnectionRequestBus::Handler::BusDisconnect();
        // The flag must be set before the release. The other way round, the worker could wake,
        // find the flag still false, finish a pass and block again, and the join below would wait
        // for ever.
        m_stopWorker = true;
        m_wakeWorker.release();
        if (m_workerThread.joinable())
        {
            m_workerThread.join();
        }
        m_workerThread = std::thread();
        // What this run did not serve or deliver goes with it. Waiters count a request as refused once no provider
        // is left; a later start serving it would carry out a check-out or delete long after that, and hand an
        // answer to a caller that moved on. The callbacks are let go outside the locks, since a waiter's guard
        // may ask again as it is destroyed.
        std::deque<PerforceJobRequest> requests;
        std::deque<PerforceJobResult> results;
        std::deque<PerforceSettingResult> settings;
        {
            std::lock_guard lock(m_jobRequestLock);
            requests.swap(m_jobRequests);
        }
        {
            std::lock_guard lock(m_jobResultLock);
            results.swap(m_jobResults);
        }
        {
            std::lock_guard lock(m_settingResultLock);
            settings.swap(m_settingResults);
        }
        // The three local queues are destroyed on return, after the connection is gone and
        // s_activeProvider is cleared, so a guard that asks again at that point finds this
        // provider already stopped.
        SetConnection(nullptr);
        s_activeProvider = nullptr;
    }

    // Changes are applied only when the dialog is accepted; closing it in another way leaves the
    // settings as they were.
    void PerforceComponent::OpenSettings()
    {
        PerforceSettings dialog;
        if (dialog.exec() == QDialog::Accepted)
        {
            dialog.Apply();
        }
    }

    // Takes ownership and deletes the former connection at once, so it must not be called while
    // the worker may be using that one.
    void PerforceComponent::SetConnection(PerforceConnection* connection) { s_connection.reset(connection); }

    // Each wake-up makes one pass and takes at most one request. As QueueJobRequest releases the
    // semaphore once per request, five queued requests bring five passes. Nothing is done before
    // the first wake-up, not even the connection test.
    void PerforceComponent::WorkerLoop()
    {
        // The name is 15 characters long; Linux allows 16 bytes with the closing zero, and a
        // longer name would be rejected and the thread left without it.
        pthread_setname_np(pthread_self(), "Perforce worker");
        m_workerThreadId = std::this_thread::get_id();
        m_wakeWorker.acquire();
        while (!m_stopWorker)
        {
            VQ::u32 cancels = 0;
            {
                std::lock_guard lock(m_retestLock);
                cancels = m_retestCancels;
                // Reading and clearing happen in one locked step, so a retest asked for during
                // this pass sets the flag anew and is not lost.
                m_wakeRetestConnection = std::exchange(m_retestConnection, false);
                m_wakeRetestTrust = std::exchange(m_retestTrust, false);
                // A copy for the whole pass: switching between offline and online while a job runs
                // takes effect at the next wake-up and does not split the job.
                m_wakeWorkOffline = m_workOffline;
            }
            VerifyP4PortIsSet();
            // While this returns false no request is taken; it stays at the front of the queue for
            // a later pass.
            if (UpdateTrust())
            {
                UpdateConnectivity();
                std::optional<PerforceJobRequest> request;
                {
                    // The lock covers only the removal. The job itself runs without it, so other
                    // threads can go on queueing while p4 works.
                    std::lock_guard lock(m_jobRequestLock);
                    if (!m_jobRequests.empty())
                    {
                        request = std::move(m_jobRequests.front());
                        m_jobRequests.pop_front();
                    }
                }
                if (request)
                {
                    if (m_wakeWorkOffline)
                    {
                        ProcessJobOffline(*request);
                    }
                    else
                    {
                        ProcessJob(*request);
                    }
                }
            }
            // What this wake-up took and did not get to (the connection test waits for a trust answer) stays
            // asked for, unless a switch off came meanwhile.
            {
                std::lock_guard lock(m_retestLock);
                // If m_retestCancels was 3 at the start and is still 3, whatever is left in the
                // two wake flags is put back; any other value means a switch off came between and
                // they are dropped. The "or" keeps retests that were newly asked for during the
                // pass.
                if (cancels == m_retestCancels)
                {
                    m_retestTrust = m_retestTrust || m_wakeRetestTrust;
                    m_retestConnection = m_retestConnection || m_wakeRetestConnection;
                }
            }
            m_wakeWorker.acquire();
        }
        // Runs on the worker, and before the id is cleared, so that CheckWorkerThread still holds
        // during it.
        DropConnectivity();
        m_workerThreadId = std::thread::id();
    }

    // The id is copied once so that both asserts and the result judge the same value. It is the
    // default id before the worker starts and after it ends, which the first assert reports
    // separately.
    bool PerforceComponent::CheckWorkerThread() const
    {
        const std::thread::id worker = m_workerThreadId;
        VQ_Assert(worker != std::thread::id(), "The perforce worker thread has not started.");
        VQ_Assert(worker == std::this_thread::get_id(), "You may only call this function from the perforce worker thread.");
        return worker == std::this_thread::get_id();
    }

    // The request is in the queue before the semaphore is released, so the wake-up that belongs to
    // it finds it there.
    void PerforceComponent::QueueJobRequest(PerforceJobRequest&& request)
    {
        std::lock_guard lock(m_jobRequestLock);
        m_jobRequests.push_back(std::move(request));
        m_wakeWorker.release();
    }

    void PerforceComponent::QueueSettingResponse(const PerforceSettingResult& result)
    {
        std::lock_guard lock(m_settingResultLock);
        m_settingResults.push_back(result);
        // The queued function may run after the provider is gone. It therefore holds only a weak
        // pointer, and calls the provider only if the holder still exists and has not been set to
        // null.
        std::weak_ptr<PerforceComponent*> alive = m_alive;
        VQ::TickBus::QueueFunction(
            [alive]()
            {
                if (auto component = alive.lock(); component && *component)
                {
                    (*component)->ProcessResultQueue();
                }
            });
    }

    // One call drains both queues, job results first. Later calls queued for the same results find
    // nothing and return, so the number of calls need not match the number of results.
    void PerforceComponent::ProcessResultQueue()
    {
        // A callback may destroy the provider: after each one the drain goes on only while the provider lives.
        const std::shared_ptr<PerforceComponent*> self = m_alive;
        const auto gone = [&self]() { return self && *self == nullptr; };
        for (;;)
        {
            PerforceJobResult result;
            {
                std::lock_guard lock(m_jobResultLock);
                if (m_jobResults.empty())
                {
                    break;
                }
                // The result is moved out and the lock released before the callback runs, so a
                // callback may make new requests, and the worker can add results, without waiting
                // on this lock.
                result = std::move(m_jobResults.front());
                m_jobResults.pop_front();
            }
            if (result.m_callback)
            {
                result.m_callback(result.m_succeeded, result.m_fileInfo);
            }
            else if (result.m_bulkCallback)
            {
                result.m_bulkCallback(result.m_succeeded, result.m_bulkFileInfo);
            }
            if (gone())
            {
                return;
            }
        }
        for (;;)
        {
            PerforceSettingResult result;
            {
                std::lock_guard lock(m_settingResultLock);
                if (m_settingResults.empty())
                {
                    break;
                }
                result = std::move(m_settingResults.front());
                m_settingResults.pop_front();
            }
            // Called without a test, unlike the job callbacks: a setting result must be queued
            // with a callback in it.
            result.m_callback(result.m_settingInfo);
            if (gone())
            {
                return;
            }
        }
    }

    // Runs one job against the server and queues the answer. A job that changes files first checks
    // the connection; if that fails, m_succeeded is not set here, but the file state is still
    // looked up and the callback still gets its answer.
    void PerforceComponent::ProcessJob(const PerforceJobRequest& request)
    {
        CheckWorkerThread();
        PerforceJobResult result;
        // Points into the request, which the worker loop keeps until the job is done.
        const char* path = request.m_requestPath.c_str();
        switch (request.m_requestType)
        {
        case PerforceJobRequest::FileInfo:
            result.m_fileInfo = GetFileInfo(path);
            result.m_succeeded = result.m_fileInfo.m_status == SourceControlStatus::Ok;
            break;
        case PerforceJobRequest::BulkFileInfo:
            result.m_bulkFileInfo = GetBulkFileInfo(request.m_bulkFilePaths);
            // Success means that at least one file was reported, not that all requested ones were.
            result.m_succeeded = !result.m_bulkFileInfo.empty();
            break;
        case PerforceJobRequest::Edit:
            if (CheckConnectivityForAction("checkout", path))
            {
                result.m_succeeded = ExecuteEdit(path, request.m_allowMultiCheckout, true);
            }
            // Asked for after the action, so the callback sees the state that the check-out left
            // behind.
            result.m_fileInfo = GetFileInfo(path);
            break;
        case PerforceJobRequest::EditBulk:
        {
            // One path stands for the whole set in the connection check; an empty set passes null.
            const char* first = request.m_bulkFilePaths.empty() ? nullptr : request.m_bulkFilePaths.begin()->c_str();
            if (CheckConnectivityForAction("checkout", first))
            {
                result.m_succeeded = ExecuteEditBulk(request.m_bulkFilePaths, request.m_allowMultiCheckout, true);
            }
            result.m_bulkFileInfo = GetBulkFileInfo(request.m_bulkFilePaths);
            break;
        }
        case PerforceJobRequest::Delete:
            if (CheckConnectivityForAction("delete", path))
            {
                result.m_succeeded = ExecuteDelete(path);
            }
            result.m_fileInfo = GetFileInfo(path);
            break;
        case PerforceJobRequest::DeleteBulk:
            if (CheckConnectivityForAction("delete", path))
            {
                result.m_succeeded = ExecuteDeleteBulk(path);
            }
            result.m_bulkFileInfo = GetBulkFileInfo(path);
            break;
        case PerforceJobRequest::Revert:
            if (CheckConnectivityForAction("revert", path))
            {
                result.m_succeeded = ExecuteRevert(path);
            }
            result.m_fileInfo = GetFileInfo(path);
            break;
        case PerforceJobRequest::Rename:
            if (CheckConnectivityForAction("rename", path))
            {
                result.m_succeeded = ExecuteMove(path, request.m_targetPath.c_str());
            }
            // The state is that of the destination, where the file should be after the move, and
            // this is so even when the rename failed.
            result.m_fileInfo = GetFileInfo(request.m_targetPath.c_str());
            break;
        case PerforceJobRequest::RenameBulk:
            if (CheckConnectivityForAction("rename", path))
            {
                result.m_succeeded = ExecuteMoveBulk(path, request.m_targetPath.c_str());
            }
            result.m_bulkFileInfo = GetBulkFileInfo(request.m_targetPath.c_str());
            break;
        case PerforceJobRequest::Latest:
            if (CheckConnectivityForAction("sync", path))
            {
                result.m_succeeded = ExecuteSync(path);
            }
            result.m_fileInfo = GetFileInfo(path);
            break;
        default:
            VQ_Assert(false, "Invalid type of perforce job request.");
            // Leaves without queueing a result, so the callback of an unknown request type is not
            // called.
            return;
        }
        // Both are copied although a request carries just one; ProcessResultQueue calls the one
        // that is set.
        result.m_callback = request.m_callback;
        result.m_bulkCallback = request.m_bulkCallback;

        // Held to the end of the function. The result is stored before the delivery is put on the
        // tick bus, so the function queued here has something to find.
        std::lock_guard lock(m_jobResultLock);
        m_jobResults.push_back(std::move(result));
        std::weak_ptr<PerforceComponent*> alive = m_alive;
        VQ::TickBus::QueueFunction(
            [alive]()
            {
                if (auto component = alive.lock(); component && *component)
                {
                    (*component)->ProcessResultQueue();
                }
            });
    }

    // Hands the request's callback straight to the local file component; no result goes through
    // m_jobResults here. The mode is judged by the copy taken at the start of the pass, not by
    // m_workOffline, which may have changed since.
    void PerforceComponent::ProcessJobOffline(const PerforceJobRequest& request)
    {
        CheckWorkerThread();
        VQ_Assert(m_wakeWorkOffline, "Processing Source Control Jobs in offline mode when we are connected to Source Control");
        LocalFileSCComponent& local = m_localFileSCComponent;
        const char* path = request.m_requestPath.c_str();
        const char* target = request.m_targetPath.c_str();
        switch (request.m_requestType)
        {
        case PerforceJobRequest::FileInfo:
            local.GetFileInfo(path, request.m_callback);
            break;
        case PerforceJobRequest::BulkFileInfo:
            local.GetBulkFileInfo(request.m_bulkFilePaths, request.m_bulkCallback);
            break;
        case PerforceJobRequest::Edit:
            // The caller's choice on multiple check-out is not passed on: offline it is false in
            // every case.
            local.RequestEdit(path, false, request.m_callback);
            break;
        case PerforceJobRequest::EditBulk:
            local.RequestEditBulk(request.m_bulkFilePaths, false, request.m_bulkCallback);
            break;
        case PerforceJobRequest::Delete:
            // m_skipReadonly has an effect only on this offline path; ProcessJob does not read it.
            local.RequestDeleteExtended(path, request.m_skipReadonly, request.m_callback);
            break;
        case PerforceJobRequest::DeleteBulk:
            local.RequestDeleteBulkExtended(path, request.m_skipReadonly, request.m_bulkCallback);
            break;
        case PerforceJobRequest::Revert:
            // Offline a revert changes nothing: the answer is the file's local state.
            static_cast<SourceControlCommands&>(local).GetFileInfo(path, request.m_callback);
            break;
        case PerforceJobRequest::Rename:
            local.RequestRenameExtended(path, target, request.m_skipReadonly, request.m_callback);
            break;
        case PerforceJobRequest::RenameBulk:
            local.RequestRenameBulkExtended(path, target, request.m_skipReadonly, request.m_bulkCallback);
            break;
        case PerforceJobRequest::Latest:
            local.RequestLatest(path, request.m_callback);
            break;
        default:
            VQ_Assert(false, "Invalid type of perforce job request.");
            break;
        }
    }

    // Requests: checked, recorded and queued; nothing is done on the caller's thread.

    namespace
    {
        // Only null is refused; an empty string counts as a path and is queued.
        bool HasPaths(const char* path)
        {
            return path != nullptr;
        }

        // An empty set is refused, so a bulk request reaches the worker with at least one path.
        bool HasPaths(const VQStd::unordered_set<VQStd::string>& paths)
        {
            return !paths.empty();
        }

        // The text is copied into the request, because the caller's pointer need not live until
        // the worker gets to it.
        void RecordPaths(PerforceJobRequest& request, const char* path)
        {
            request.m_requestPath = path;
        }

        void RecordPaths(PerforceJobRequest& request, const VQStd::unordered_set<VQStd::string>& paths)
        {
            request.m_bulkFilePaths = paths;
        }

        void RecordCallback(PerforceJobRequest& request, const SourceControlResponseCallback& callback)
        {
            request.m_callback = callback;
        }

        void RecordCallback(PerforceJobRequest& request, const SourceControlResponseCallbackBulk& callback)
        {
            request.m_bulkCallback = callback;
        }
    } // namespace

    // The types of the paths and the callback select the matching overloads above, so single and
    // bulk requests share this one route. A request that fails a check is dropped before it is
    // queued, and its callback is not called.
    template<class Paths, class Callback>
    void PerforceComponent::QueueRequest(
        PerforceJobRequest::PerforceJobRequestType type, const Paths& paths, const Callback& callback, const PerforceRequestOptions& options)
    {
        // A rename names its source and its destination; every other request names only what it acts on.
        const bool renames = type == PerforceJobRequest::Rename || type == PerforceJobRequest::RenameBulk;
        VQ_Assert(HasPaths(paths), renames ? "Must specify a source file path" : MustSpecifyPath);
        if (renames)
        {
            VQ_Assert(options.m_targetPath, "Must specify a destination file path");
        }
        VQ_Assert(callback, MustSpecifyCallback);
        // Repeats the asserted conditions as a real test, so an incomplete request is dropped even
        // where an assert does not stop the program.
        if (!HasPaths(paths) || (renames && !options.m_targetPath) || !callback)
        {
            return;
        }
        PerforceJobRequest request;
        request.m_requestType = type;
        RecordPaths(request, paths);
        // For other types the target may be null, and a string must not be assigned from a null
        // pointer.
        if (renames)
        {
            request.m_targetPath = options.m_targetPath;
        }
        request.m_allowMultiCheckout = options.m_allowMultiCheckout;
        request.m_skipReadonly = options.m_skipReadonly;
        RecordCallback(request, callback);
        QueueJobRequest(std::move(request));
    }

    // Returns at once; the answer reaches the callback later. The overload taking only a path,
    // which ProcessJob calls, does the lookup itself on the worker.
    void PerforceComponent::GetFileInfo(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        QueueRequest(PerforceJobRequest::FileInfo, fullFilePath, respCallback);
    }

    void PerforceComponent::GetBulkFileInfo(const VQStd::unordered_set<VQStd::string>& fullFilePaths, const SourceControlResponseCallbackBulk& respCallback)
    {
        QueueRequest(PerforceJobRequest::BulkFileInfo, fullFilePaths, respCallback);
    }

    void PerforceComponent::RequestEdit(const char* fullFilePath, bool allowMultiCheckout, const SourceControlResponseCallback& respCallback)
    {
        QueueRequest(PerforceJobRequest::Edit, fullFilePath, respCallback, { .m_allowMultiCheckout = allowMultiCheckout });
    }

    void PerforceComponent::RequestEditBulk(
        const VQStd::unordered_set<VQStd::string>& fullFilePaths, bool allowMultiCheckout, const SourceControlResponseCallbackBulk& respCallback)
    {
        QueueRequest(PerforceJobRequest::EditBulk, fullFilePaths, respCallback, { .m_allowMultiCheckout = allowMultiCheckout });
    }

    // The same as the extended form with skipReadonly false; the bulk delete and both plain
    // renames below forward in the same way.
    void PerforceComponent::RequestDelete(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        static_cast<SourceControlCommands*>(this)->RequestDeleteExtended(fullFilePath, false, respCallback);
    }

    void PerforceComponent::RequestDeleteExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallback& respCallback)
    {
        QueueRequest(PerforceJobRequest::Delete, fullFilePath, respCallback, { .m_skipReadonly = skipReadonly });
    }

    void PerforceComponent::RequestDeleteBulk(const char* fullFilePath, const SourceControlResponseCallbackBulk& respCallback)
    {
        static_cast<SourceControlCommands*>(this)->RequestDeleteBulkExtended(fullFilePath, false, respCallback);
    }

    void PerforceComponent::RequestDeleteBulkExtended(const char* fullFilePath, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback)
    {
        QueueRequest(PerforceJobRequest::DeleteBulk, fullFilePath, respCallback, { .m_skipReadonly = skipReadonly });
    }

    void PerforceComponent::RequestRevert(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        QueueRequest(PerforceJobRequest::Revert, fullFilePath, respCallback);
    }

    void PerforceComponent::RequestLatest(const char* fullFilePath, const SourceControlResponseCallback& respCallback)
    {
        QueueRequest(PerforceJobRequest::Latest, fullFilePath, respCallback);
    }

    void PerforceComponent::RequestRename(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallback& respCallback)
    {
        static_cast<SourceControlCommands*>(this)->RequestRenameExtended(sourcePathFull, destPathFull, false, respCallback);
    }

    void PerforceComponent::RequestRenameExtended(
        const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallback& respCallback)
    {
        // Designated initializers must keep the order in which PerforceRequestOptions declares its
        // members. The multiple check-out option is not named and keeps its default.
        QueueRequest(PerforceJobRequest::Rename, sourcePathFull, respCallback, { .m_targetPath = destPathFull, .m_skipReadonly = skipReadonly });
    }

    void PerforceComponent::RequestRenameBulk(const char* sourcePathFull, const char* destPathFull, const SourceControlResponseCallbackBulk& respCallback)
    {
        static_cast<SourceControlCommands*>(this)->RequestRenameBulkExtended(sourcePathFull, destPathFull, false, respCallback);
    }

    void PerforceComponent::RequestRenameBulkExtended(
        const char* sourcePathFull, const char* destPathFull, bool skipReadonly, const SourceControlResponseCallbackBulk& respCallback)
    {
        QueueRequest(
            PerforceJobRequest::RenameBulk, sourcePathFull, respCallback, { .m_targetPath = destPathFull, .m_skipReadonly = skipReadonly });
    }

    // The runner's operations as the provider uses them.

    bool PerforceComponent::ParseOutput(PerforceMap& record, VQStd::string& text, const char* delimiters)
    {
        return PerforceTaggedOutput::ParseOutput(record, text, delimiters);
    }

    bool PerforceComponent::ParseDuplicateOutput(PerforceMapList& records, VQStd::string& text)
    {
        return PerforceTaggedOutput::ParseDuplicateOutput(records, text);
    }

    // The lock spans the run and the parse, because another thread's command would replace
    // m_lastOutput in between. The records go to the caller's list, so they can be read after the
    // lock is released.
    bool PerforceComponent::ExecuteAndParseFstat(const char* filePath, PerforceMapList& records)
    {
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteFstat(filePath);
        return ParseDuplicateOutput(records, Command().m_lastOutput.outputResult);
    }

    bool PerforceComponent::ExecuteAndParseFstat(const VQStd::unordered_set<VQStd::string>& filePaths, PerforceMapList& records)
    {
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteFstat(filePaths);
        return ParseDuplicateOutput(records, Command().m_lastOutput.outputResult);
    }

    // Fills the shared m_record, which the query functions of the command read by default. A
    // caller that goes on to use them should hold m_parseLock itself; the mutex is recursive, so
    // locking it again here does no harm.
    bool PerforceComponent::ExecuteAndParseFstat(const char* filePath, bool& commandSucceeded)
    {
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteFstat(filePath);
        // Judged before the parse, which takes the output text by non-const reference and may
        // change it. The flag tells how the command went, the return value how the parse went.
        commandSucceeded = CommandSucceeded();
        return ParseOutput(Command().m_record, Command().m_lastOutput.outputResult);
    }

    // For callers that need only the parse result. A failed command still asks for a retest, since
    // the full version runs CommandSucceeded.
    bool PerforceComponent::ExecuteAndParseFstat(const char* filePath)
    {
        bool ignored = false;
        return ExecuteAndParseFstat(filePath, ignored);
    }

    // Reads m_lastOutput, so it must follow its command directly, under the same hold of
    // m_parseLock.
    bool PerforceComponent::CommandSucceeded()
    {
        // A missing file is an answer from a working server: the command did not succeed, but
        // there is no reason to doubt the connection.
        if (Command().m_lastOutput.errorResult.find("no such file(s)") != VQStd::string::npos)
        {
            return false;
        }
        if (s_connection->CommandHasFailed())
        {
            // Silence may mean lost trust or a lost connection, so both are to be tested again.
            // The worker is not woken here; the flags wait for its next pass.
            std::lock_guard lock(m_retestLock);
            m_retestTrust = true;
            m_retestConnection = true;
            return false;
        }
        return true;
    }
} // namespace VqToolsFramework
