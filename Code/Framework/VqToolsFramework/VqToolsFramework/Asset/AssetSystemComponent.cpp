/*
 * Answers the tools' questions about sources, products, folders and jobs by exchanging messages
 * with the asset processor over the shared socket connection. Messages that the processor sends
 * unasked come in through handlers added by Activate, and their effects are put off to the system
 * tick, where this component hears the source notices along with the other listeners. Full source
 * paths are cached, and a notice about a source drops its paths. One mutex guards the cache and
 * the list of notices not yet delivered, which Deactivate uses to clean the cache when it discards
 * the queue.
 */
#include <VqToolsFramework/Asset/AssetSystemComponent.h>

#include <VqToolsFramework/API/AssetEditorBus.h>
#include <VqToolsFramework/API/EditorEventsBus.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace VqToolsFramework::AssetSystem
{
    namespace
    {
        using VqFramework::SocketConnection;
        namespace FrameworkAssetSystem = VqFramework::AssetSystem;

        constexpr const char* EditorWindow = "Editor";
        constexpr const char* AssetSystemWindow = "AssetSystem";
        constexpr const char* NoConnectionText = "VqToolsFramework::AssetSystem::AssetSystemComponent requires a valid socket conection!";
        // Set on the serial of a question to mark a message as the answer to it: the answer to
        // serial 5 goes out with 0x80000005.
        constexpr VQ::u32 ResponseSerialBit = 0x80000000u;
        constexpr int InfoLogLevel = 3;

        // Having no connection object and having one that is not connected count the same. The
        // queries that call this stay quiet when it is false, but still handle and report a failed
        // exchange, because the connection can drop between this test and the sending.
        bool IsConnected()
        {
            SocketConnection* connection = SocketConnection::GetInstance();
            return connection != nullptr && connection->IsConnected();
        }

        // The text is passed as an argument, not as the format, so a percent sign in it is printed
        // as it stands.
        void PrintInfo(const char* text)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel)
            {
                VQ_Printf(AssetSystemWindow, "%s\n", text);
            }
        }

        // Builds an asset id for requests that take one when just the source is known: the
        // source's uuid with sub id 0.
        VQ::Data::AssetId SourceAssetId(const VQ::Uuid& sourceUuid) { return VQ::Data::AssetId(sourceUuid, 0); }

        //! One source-info exchange; the outputs change only when the processor found the source.
        bool GetSourceInfo(const FrameworkAssetSystem::SourceAssetInfoRequest& request, VQ::Data::AssetInfo& assetInfo, VQStd::string& folder, bool& exchanged)
        {
            FrameworkAssetSystem::SourceAssetInfoResponse response;
            // Tells two failures apart for the caller: with exchanged false the request itself
            // failed and the caller reports it in its own words; with exchanged true the processor
            // answered that it does not know the source, which is not reported.
            exchanged = FrameworkAssetSystem::SendRequest(request, response);
            if (!exchanged || !response.m_found)
            {
                return false;
            }
            assetInfo = response.m_assetInfo;
            folder = response.m_watchFolder;
            return true;
        }
    } // namespace

    // Shared end of the three job queries. A failed exchange is reported with the asset id when
    // its guid is set, else with the search term; a job key travels as the search term too, so it
    // is reported as one.
    VQ::Outcome<JobInfoContainer, void> SendAssetJobsRequest(AssetJobsInfoRequest request, AssetJobsInfoResponse& response)
    {
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            if (!request.m_assetId.m_guid.IsNull())
            {
                VQ_Error(EditorWindow, false, "GetAssetJobsInfo request failed for AssetId: %s", request.m_assetId.ToString().c_str());
            }
            else if (!request.m_searchTerm.empty())
            {
                VQ_Error(EditorWindow, false, "GetAssetJobsInfo request failed for search term: %s", request.m_searchTerm.c_str());
            }
            else
            {
                VQ_Error(EditorWindow, false, "GetAssetJobsInfo request failed, no AssetId or search term was provided");
            }
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        // The processor was reached but could not serve the request. That is a failure for the
        // caller without an error report.
        if (!response.m_success)
        {
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        return VQ::Outcome<JobInfoContainer, void>::Success(response.m_jobList);
    }

    // Reduces the jobs of one key to one status. The first queued or failed job in list order
    // decides at once: Completed, Failed, Queued gives Failed, and with the last two swapped it
    // gives Queued. Without such a job, one in progress outweighs the completed ones, so
    // Completed, InProgress gives InProgress.
    JobStatus FoldJobStatuses(const JobInfoContainer& jobs)
    {
        if (jobs.empty())
        {
            return JobStatus::Missing;
        }
        bool inProgress = false;
        bool allMissing = true;
        for (const JobInfo& job : jobs)
        {
            // Stays true just as long as each job seen so far is missing. A single job of another
            // status clears it for good, so Missing, Completed ends as Completed.
            allMissing = allMissing && job.m_status == JobStatus::Missing;
            // A source name too long to process is a failure of its own kind: the key is not done.
            if (job.m_status == JobStatus::Queued || job.m_status == JobStatus::Failed ||
                job.m_status == JobStatus::Failed_InvalidSourceNameExceedsMaxLimit)
            {
                return job.m_status;
            }
            inProgress = inProgress || job.m_status == JobStatus::InProgress;
        }
        if (allMissing)
        {
            // Jobs the asset processor does not have say nothing done, as an empty list does.
            return JobStatus::Missing;
        }
        return inProgress ? JobStatus::InProgress : JobStatus::Completed;
    }

    // The messages are reflected into whatever context comes in; after that the cast picks what
    // else is added. A context of neither kind gets nothing more.
    void AssetSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        ReflectToolsAssetSystemMessages(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetSystemComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Scripts reach the asset editor through these two buses; the asset editor answers them.
            namespace Attributes = VQ::Script::Attributes;
            using AssetEditor::AssetEditorRequests;
            using AssetEditor::AssetEditorWidgetRequests;
            constexpr auto hidden = Attributes::ExcludeFlags::ListAndDocumentation;
            const VQ::BehaviorParameterOverridesArray<2> unnamed{};
            // The casts hand Attribute a plain pointer; a bare literal could be deduced as an
            // array type of its own length.
            behavior->EBus<AssetEditor::AssetEditorRequestsBus>("AssetEditorRequestsBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Attribute(Attributes::ExcludeFrom, hidden)
                ->Event("CreateNewAsset", &AssetEditorRequests::CreateNewAsset, nullptr, unnamed)
                ->Event("OpenAssetEditorById", &AssetEditorRequests::OpenAssetEditorById);
            behavior->EBus<AssetEditor::AssetEditorWidgetRequestsBus>("AssetEditorWidgetRequestsBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Attribute(Attributes::ExcludeFrom, hidden)
                ->Event("CreateAsset", &AssetEditorWidgetRequests::CreateAsset, nullptr, unnamed)
                ->Event("SaveAssetAs", &AssetEditorWidgetRequests::SaveAssetAs)
                ->Event("OpenAssetById", &AssetEditorWidgetRequests::OpenAssetById);
        }
    }

    void AssetSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(ToolsConnectionService));
    }

    void AssetSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The service it provides is also named as incompatible, which keeps a second provider of
        // it off the same entity.
        incompatible.push_back(VQ::Crc32(ToolsConnectionService));
    }

    void AssetSystemComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        // Makes the provider of the connection a prerequisite, so that it is activated before this
        // component, whose Activate looks for the socket connection.
        required.push_back(VQ::Crc32(ConnectionService));
    }

    // After a Deactivate the flag is down and nothing is done here. Unlike there, a missing
    // connection raises no assertion.
    AssetSystemComponent::~AssetSystemComponent()
    {
        // Destroyed while active: the connection's handlers hold this component and would call into it from the
        // receive thread with the next frame of the processor.
        if (m_messageHandlersAdded)
        {
            if (SocketConnection* connection = SocketConnection::GetInstance())
            {
                connection->RemoveMessageHandler(WantAssetBrowserShowRequest::MessageType, m_wantAssetBrowserShowHandle);
                connection->RemoveMessageHandler(AssetBrowserShowRequest::MessageType, m_assetBrowserShowHandle);
                connection->RemoveMessageHandler(SourceFileNotificationMessage::MessageType, m_sourceFileNotificationHandle);
            }
        }
    }

    // Adds the message handlers, then opens the notification queue and joins the buses. Without a
    // connection it asserts but still joins them, so the queries answer, in their offline way,
    // instead of going unheard.
    void AssetSystemComponent::Activate()
    {
        // Stays null when no application answers. The notification handler keeps this raw pointer,
        // so the context has to live until that handler is removed.
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);

        if (SocketConnection* connection = SocketConnection::GetInstance())
        {
            // Already active: a second set of handlers would deliver every notification and answer every question
            // twice, and the first set's handles would be lost to the deactivation.
            if (!m_messageHandlersAdded)
            {
                m_messageHandlersAdded = true;
                // The handle is kept because removal needs it together with the message type. This
                // lambda holds the component itself; the two below hold nothing and call static
                // functions.
                m_sourceFileNotificationHandle = connection->AddMessageHandler(SourceFileNotificationMessage::MessageType,
                    [this, serializeContext](VQ::u32, VQ::u32, const void* data, VQ::u32 size)
                    { ReadSourceFileNotification(data, size, serializeContext); });
                m_assetBrowserShowHandle = connection->AddMessageHandler(
                    AssetBrowserShowRequest::MessageType, [](VQ::u32, VQ::u32, const void* data, VQ::u32 size) { ReadAssetBrowserShow(data, size); });
                m_wantAssetBrowserShowHandle = connection->AddMessageHandler(
                    WantAssetBrowserShowRequest::MessageType, [](VQ::u32, VQ::u32 serial, const void*, VQ::u32) { AnswerWantAssetBrowserShow(serial); });
            }
        }
        else
        {
            VQ_Assert(false, NoConnectionText);
        }

        // Lets the notices read on the receive thread wait in the bus's queue until OnSystemTick
        // runs them.
        AssetSystemNotificationBus::AllowFunctionQueuing(true);
        // The component also hears its own notifications, so that a source that
        // changed or went away no longer answers from the source-path cache.
        AssetSystemNotificationBus::Handler::BusConnect();
        AssetSystemRequestBus::Handler::BusConnect();
        AssetSystemJobRequestBus::Handler::BusConnect();
        ToolsAssetSystemBus::Handler::BusConnect();
        VQ::SystemTickBus::Handler::BusConnect();
    }

    // Leaves the buses, removes the message handlers so that no further notices come in, and then
    // empties the queue. By then this component no longer hears the notification bus, so the
    // notices being dropped are applied to the cache by hand at the end.
    void AssetSystemComponent::Deactivate()
    {
        VQ::SystemTickBus::Handler::BusDisconnect();
        ToolsAssetSystemBus::Handler::BusDisconnect();
        AssetSystemJobRequestBus::Handler::BusDisconnect();
        AssetSystemRequestBus::Handler::BusDisconnect();
        AssetSystemNotificationBus::Handler::BusDisconnect();

        if (SocketConnection* connection = SocketConnection::GetInstance())
        {
            // Handles this component does not hold may be another's: only its own are removed, once.
            if (m_messageHandlersAdded)
            {
                connection->RemoveMessageHandler(WantAssetBrowserShowRequest::MessageType, m_wantAssetBrowserShowHandle);
                connection->RemoveMessageHandler(AssetBrowserShowRequest::MessageType, m_assetBrowserShowHandle);
                connection->RemoveMessageHandler(SourceFileNotificationMessage::MessageType, m_sourceFileNotificationHandle);
            }
        }
        else
        {
            VQ_Assert(false, NoConnectionText);
        }
        // Without a connection its handlers went with it: the next activation adds them anew.
        m_messageHandlersAdded = false;

        // Queuing is switched off before the queue is cleared; the other way round, a notice could
        // slip in between and stay there.
        AssetSystemNotificationBus::AllowFunctionQueuing(false);
        AssetSystemNotificationBus::ClearQueuedEvents();
        // The cache outlives the stop to answer while the processor is away; the sources of the notices just
        // dropped are gone or changed, so it must not go on answering their old paths.
        VQStd::vector<std::pair<VQStd::string, VQStd::string>> undelivered;
        {
            // Holds the lock just for the swap, because ForgetSourcePath takes the same mutex for
            // each entry below. The swap also leaves the member list empty for the next
            // activation.
            const std::lock_guard lock(m_fullSourcePathCacheMutex);
            undelivered.swap(m_undeliveredSourceNotices);
        }
        for (const auto& [relativePath, scanFolder] : undelivered)
        {
            ForgetSourcePath(relativePath, scanFolder);
        }
    }

    // Runs on the receive thread. It turns the message type into the matching notification, notes
    // the source as undelivered and queues the broadcast. A message that cannot be read, or one of
    // an unknown type, is logged at the info level and leaves neither a note nor an event.
    void AssetSystemComponent::ReadSourceFileNotification(const void* data, VQ::u32 size, VQ::SerializeContext* context)
    {
        SourceFileNotificationMessage message;
        if (!FrameworkAssetSystem::UnpackMessage(data, size, message, context))
        {
            PrintInfo("Problem deserializing SourceFileNotificationMessage");
            return;
        }
        using Event = void (AssetSystemNotifications::*)(VQStd::string, VQStd::string, VQ::Uuid);
        // The three notifications share one signature, so a member pointer chosen in the switch
        // lets a single note and a single queue call serve them all.
        Event event = nullptr;
        switch (message.m_type)
        {
        case SourceFileNotificationMessage::FileChanged:
            event = &AssetSystemNotifications::SourceFileChanged;
            break;
        case SourceFileNotificationMessage::FileRemoved:
            event = &AssetSystemNotifications::SourceFileRemoved;
            break;
        case SourceFileNotificationMessage::FileFailed:
            event = &AssetSystemNotifications::SourceFileFailed;
            break;
        default:
            PrintInfo("Unknown SourceFileNotificationMessage type");
            return;
        }
        // The cache forgets the source when the notice is delivered at the tick, as every other listener hears
        // it; until then the notice is noted, so that a stop dropping it still leaves the cache without it.
        {
            // The note is made before the broadcast is queued. In the opposite order a tick could
            // deliver the notice first, find no note to strike, and leave one behind that no
            // delivery would remove.
            const std::lock_guard lock(m_fullSourcePathCacheMutex);
            m_undeliveredSourceNotices.emplace_back(message.m_relativeSourcePath, message.m_scanFolder);
        }
        AssetSystemNotificationBus::QueueBroadcast(event, message.m_relativeSourcePath, message.m_scanFolder, message.m_sourceUUID);
    }

    // Called on the receive thread, so it does not open the browser itself but hands the work to
    // the system tick.
    void AssetSystemComponent::ReadAssetBrowserShow(const void* data, VQ::u32 size)
    {
        AssetBrowserShowRequest request;
        if (!FrameworkAssetSystem::UnpackMessage(data, size, request))
        {
            PrintInfo("Problem deserializing AssetBrowserShowRequest");
            return;
        }
        // The queued function carries its own copy of the path, since the request is gone by the
        // time the tick runs it.
        const VQStd::string path = request.m_filePath;
        VQ::SystemTickBus::QueueFunction([path]() { EditorEventsBus::Broadcast(&EditorEvents::ShowAssetBrowserAtPath, path); });
    }

    void AssetSystemComponent::AnswerWantAssetBrowserShow(VQ::u32 serial)
    {
        WantAssetBrowserShowResponse response;
        response.m_processId = 0;
        // The answer is sent as a message of its own. The serial of the question, with the
        // response bit added, ties it to that question.
        FrameworkAssetSystem::SendRequest(response, nullptr, serial | ResponseSerialBit);
    }

    // The output is cleared first, so it is empty after any false result; the two queries below
    // give the caller's own path back when they get no answer.
    bool AssetSystemComponent::GetAbsoluteAssetDatabaseLocation(VQStd::string& location)
    {
        location.clear();
        if (!IsConnected())
        {
            return false;
        }
        GetAbsoluteAssetDatabaseLocationRequest request;
        GetAbsoluteAssetDatabaseLocationResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "Failed to send GetAbsoluteAssetDatabaseLocation request");
            return false;
        }
        if (!response.m_isSuccess)
        {
            return false;
        }
        location = response.m_absoluteAssetDatabaseLocation;
        return true;
    }

    // Without a connection, or when the exchange fails, the output is the input path. When the
    // processor answers but cannot resolve the path, the output is what it sent. In each case the
    // result is false, so the return value and not the path tells whether the file was resolved.
    bool AssetSystemComponent::GetRelativeProductPathFromFullSourceOrProductPath(const VQStd::string& fullPath, VQStd::string& relativeProductPath)
    {
        if (!IsConnected())
        {
            relativeProductPath = fullPath;
            return false;
        }
        FrameworkAssetSystem::GetRelativeProductPathFromFullSourceOrProductPathRequest request(fullPath);
        FrameworkAssetSystem::GetRelativeProductPathFromFullSourceOrProductPathResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "Failed to send GetAssetId request for %s", fullPath.c_str());
            relativeProductPath = fullPath;
            return false;
        }
        relativeProductPath = response.m_relativeProductPath;
        return response.m_resolved;
    }

    // Falls back to the given path like the query above, but rootFolder is then left as the caller
    // passed it. Both outputs are set once an answer has come, even one that is not resolved.
    bool AssetSystemComponent::GenerateRelativeSourcePath(const VQStd::string& sourcePath, VQStd::string& relativePath, VQStd::string& rootFolder)
    {
        if (!IsConnected())
        {
            relativePath = sourcePath;
            return false;
        }
        FrameworkAssetSystem::GenerateRelativeSourcePathRequest request(sourcePath);
        FrameworkAssetSystem::GenerateRelativeSourcePathResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "Failed to send GenerateRelativeSourcePath request for %s", sourcePath.c_str());
            relativePath = sourcePath;
            return false;
        }
        relativePath = response.m_relativeSourcePath;
        rootFolder = response.m_rootFolder;
        return response.m_resolved;
    }

    // Looks in the cache before testing the connection, so a path resolved earlier is still
    // answered while the processor is away. On a miss the output is cleared, and it stays empty
    // unless the processor resolves the path.
    bool AssetSystemComponent::GetFullSourcePathFromRelativeProductPath(const VQStd::string& relativePath, VQStd::string& fullSourcePath)
    {
        {
            const std::lock_guard lock(m_fullSourcePathCacheMutex);
            if (const auto cached = m_fullSourcePathCache.find(relativePath); cached != m_fullSourcePathCache.end())
            {
                fullSourcePath = cached->second;
                return true;
            }
        }
        fullSourcePath.clear();
        if (!IsConnected())
        {
            return false;
        }
        // The lock is not held during the exchange. The receive thread takes the same mutex when
        // it reads a source notice, and could otherwise be held up while this call waits for its
        // answer.
        FrameworkAssetSystem::GetFullSourcePathFromRelativeProductPathRequest request(relativePath);
        FrameworkAssetSystem::GetFullSourcePathFromRelativeProductPathResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "Failed to send GetAssetPath request for %s", relativePath.c_str());
            return false;
        }
        // An unresolved path is not cached, so the next call asks again and can succeed once the
        // processor knows the file.
        if (!response.m_resolved)
        {
            return false;
        }
        fullSourcePath = response.m_fullSourcePath;
        const std::lock_guard lock(m_fullSourcePathCacheMutex);
        // Two threads that both missed may both get here; the assignment then overwrites, and one
        // entry remains.
        m_fullSourcePathCache[relativePath] = fullSourcePath;
        return true;
    }

    // The platform name plays no part in the request. The id and type are nulled first, so after a
    // false result they are null, while the other fields of the info and the root path are as the
    // caller passed them.
    bool AssetSystemComponent::GetAssetInfoById(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType,
        const VQStd::string& /*platformName*/, VQ::Data::AssetInfo& assetInfo, VQStd::string& rootFilePath)
    {
        assetInfo.m_assetId = VQ::Data::AssetId();
        assetInfo.m_assetType = VQ::Data::AssetType::CreateNull();
        if (!IsConnected())
        {
            return false;
        }
        FrameworkAssetSystem::SourceAssetInfoRequest request(assetId, assetType);
        bool exchanged = false;
        const bool found = GetSourceInfo(request, assetInfo, rootFilePath, exchanged);
        if (!exchanged)
        {
            VQ_Error(EditorWindow, false, "Failed to send GetAssetInfoById request for %s", assetId.ToString().c_str());
        }
        return found;
    }

    bool AssetSystemComponent::GetSourceInfoBySourcePath(const char* sourcePath, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder)
    {
        assetInfo.m_assetId = VQ::Data::AssetId();
        assetInfo.m_assetType = VQ::Data::AssetType::CreateNull();
        if (!IsConnected())
        {
            return false;
        }
        // A null path is sent as an empty one. The same variable serves the error report, where a
        // null argument for %s would be undefined.
        const char* path = sourcePath != nullptr ? sourcePath : "";
        FrameworkAssetSystem::SourceAssetInfoRequest request(path);
        bool exchanged = false;
        const bool found = GetSourceInfo(request, assetInfo, watchFolder, exchanged);
        if (!exchanged)
        {
            VQ_Error(EditorWindow, false, "Failed to send GetSourceInfoBySourcePath request for %s", path);
        }
        return found;
    }

    // Same course as the lookup by path, but the question is put as an asset id: the source's uuid
    // with sub id 0 and a null type.
    bool AssetSystemComponent::GetSourceInfoBySourceUUID(const VQ::Uuid& sourceUuid, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder)
    {
        assetInfo.m_assetId = VQ::Data::AssetId();
        assetInfo.m_assetType = VQ::Data::AssetType::CreateNull();
        if (!IsConnected())
        {
            return false;
        }
        FrameworkAssetSystem::SourceAssetInfoRequest request(SourceAssetId(sourceUuid), VQ::Data::AssetType::CreateNull());
        bool exchanged = false;
        const bool found = GetSourceInfo(request, assetInfo, watchFolder, exchanged);
        if (!exchanged)
        {
            VQ_Error(EditorWindow, false, "Failed to send GetSourceInfoBySourceUUID request for uuid: %s", sourceUuid.ToString<VQStd::string>().c_str());
        }
        return found;
    }

    // Appends to the caller's list and does not clear it. The result tells whether this answer
    // held folders: a list of two entries and an empty answer give false and still two entries.
    bool AssetSystemComponent::GetScanFolders(VQStd::vector<VQStd::string>& scanFolders)
    {
        if (!IsConnected())
        {
            return false;
        }
        GetScanFoldersRequest request;
        GetScanFoldersResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "Failed to send GetScanFolders request");
            return false;
        }
        scanFolders.insert(scanFolders.end(), response.m_folders.begin(), response.m_folders.end());
        return !response.m_folders.empty();
    }

    // Appends in the same way, without looking for duplicates, so calling it twice with one list
    // lists the folders twice.
    bool AssetSystemComponent::GetAssetSafeFolders(VQStd::vector<VQStd::string>& assetSafeFolders)
    {
        if (!IsConnected())
        {
            return false;
        }
        GetAssetSafeFoldersRequest request;
        GetAssetSafeFoldersResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "Failed to send GetScanFolders request");
            return false;
        }
        assetSafeFolders.insert(assetSafeFolders.end(), response.m_folders.begin(), response.m_folders.end());
        return !response.m_folders.empty();
    }

    // Has no connection test and reports nothing: a failed exchange looks the same as a platform
    // that is not enabled. A null name is sent as an empty one.
    bool AssetSystemComponent::IsAssetPlatformEnabled(const char* platform)
    {
        DazazIredizirePlatformStatusRequest request;
        request.m_platform = platform != nullptr ? platform : "";
        DazazIredizirePlatformStatusResponse response;
        return FrameworkAssetSystem::SendRequest(request, response) && response.m_isPlatformEnabled;
    }

    // Returns -1 when the exchange fails, which keeps that case apart from 0, no pending jobs.
    // Test for a negative value before using the result as a count.
    int AssetSystemComponent::GetPendingAssetsForPlatform(const char* platform)
    {
        DazazIredizirePendingPlatformAssetsRequest request;
        request.m_platform = platform != nullptr ? platform : "";
        DazazIredizirePendingPlatformAssetsResponse response;
        return FrameworkAssetSystem::SendRequest(request, response) ? response.m_numberOfPendingJobs : -1;
    }

    // Replaces the caller's list, unlike the folder queries, and does so just when the source was
    // found; after a false result the list is as it was.
    bool AssetSystemComponent::GetAssetsProducedBySourceUUID(const VQ::Uuid& sourceUuid, VQStd::vector<VQ::Data::AssetInfo>& productsAssetInfo)
    {
        if (!IsConnected())
        {
            return false;
        }
        SourceAssetProductsInfoRequest request(SourceAssetId(sourceUuid));
        SourceAssetProductsInfoResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(
                EditorWindow, false, "Failed to send GetAssetsProducedBySourceUUID request for uuid: %s", sourceUuid.ToString<VQStd::string>().c_str());
            return false;
        }
        if (!response.m_found)
        {
            return false;
        }
        productsAssetInfo = std::move(response.m_productsAssetInfo);
        return true;
    }

    // False has three causes: no connection, a failed exchange, or an answer from the processor
    // that it did not succeed. Of these, the failed exchange is reported here.
    bool AssetSystemComponent::ClearFingerprintForAsset(const VQStd::string& sourcePath)
    {
        if (!IsConnected())
        {
            return false;
        }
        AssetFingerprintClearRequest request(sourcePath, true);
        AssetFingerprintClearResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            VQ_Error(EditorWindow, false, "ClearFingerprintForAsset request failed for source asset: %.*s", static_cast<int>(sourcePath.size()),
                sourcePath.data());
            return false;
        }
        return response.m_success;
    }

    VQ::Outcome<JobInfoContainer, void> AssetSystemComponent::GetAssetJobsInfo(const VQStd::string& searchTerm, bool escalateJobs)
    {
        if (!IsConnected())
        {
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        AssetJobsInfoRequest request(searchTerm, true);
        // Set after construction, so the caller's choice holds whatever the constructor put there.
        request.m_escalateJobs = escalateJobs;
        request.m_isSearchTermJobKey = false;
        AssetJobsInfoResponse response;
        return SendAssetJobsRequest(request, response);
    }

    // Here the escalation and fencing choices go in through the constructor, and the request
    // carries an asset id in place of a search term. A failed exchange is therefore reported with
    // the id, unless its guid is null.
    VQ::Outcome<JobInfoContainer, void> AssetSystemComponent::GetAssetJobsInfoByAssetID(
        const VQ::Data::AssetId& assetId, bool escalateJobs, bool requireFencing)
    {
        if (!IsConnected())
        {
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        AssetJobsInfoRequest request(assetId, escalateJobs, requireFencing);
        AssetJobsInfoResponse response;
        return SendAssetJobsRequest(request, response);
    }

    VQ::Outcome<JobInfoContainer, void> AssetSystemComponent::GetAssetJobsInfoByJobKey(const VQStd::string& jobKey, bool escalateJobs)
    {
        if (!IsConnected())
        {
            return VQ::Outcome<JobInfoContainer, void>::Failure();
        }
        AssetJobsInfoRequest request(jobKey, true);
        // The key goes in through the same constructor as a search term; this flag is what tells
        // the processor to read the text as a job key.
        request.m_isSearchTermJobKey = true;
        request.m_escalateJobs = escalateJobs;
        AssetJobsInfoResponse response;
        return SendAssetJobsRequest(request, response);
    }

    // A failure means that the question was not answered. A key without jobs is an answer: the
    // empty list folds to Missing inside a successful outcome. Check the outcome before the
    // status.
    VQ::Outcome<JobStatus, void> AssetSystemComponent::GetAssetJobsStatusByJobKey(const VQStd::string& jobKey, bool escalateJobs)
    {
        const auto jobs = GetAssetJobsInfoByJobKey(jobKey, escalateJobs);
        if (!jobs)
        {
            return VQ::Outcome<JobStatus, void>::Failure();
        }
        return VQ::Outcome<JobStatus, void>::Success(FoldJobStatuses(jobs.GetValue()));
    }

    VQ::Outcome<VQStd::string, void> AssetSystemComponent::GetJobLog(VQ::u64 jobRunKey)
    {
        if (!IsConnected())
        {
            return VQ::Outcome<VQStd::string, void>::Failure();
        }
        AssetJobLogRequest request(jobRunKey, true);
        AssetJobLogResponse response;
        if (!FrameworkAssetSystem::SendRequest(request, response))
        {
            // The cast fits the argument to %llu, as the 64-bit type may be a different one on
            // some platforms.
            VQ_Error(EditorWindow, false, "Failed to send GetJobLog Info for jobrunkey: %llu", static_cast<unsigned long long>(jobRunKey));
            return VQ::Outcome<VQStd::string, void>::Failure();
        }
        if (!response.m_success)
        {
            return VQ::Outcome<VQStd::string, void>::Failure();
        }
        return VQ::Outcome<VQStd::string, void>::Success(response.m_jobLog);
    }

    // Forgets in two passes, because the cache maps relative product paths to full source paths
    // while a notice names the source. The first pass drops the entry whose key is spelled like
    // the source. The second drops those whose value is the source's full path: "textures/a.png"
    // in "/game" also removes an entry "textures/a.dds" that points to "/game/textures/a.png".
    void AssetSystemComponent::ForgetSourcePath(const VQStd::string& relativePath, const VQStd::string& scanFolder)
    {
        const std::lock_guard lock(m_fullSourcePathCacheMutex);
        m_fullSourcePathCache.erase(relativePath);
        // Without both parts there is no full path to compare, so just the first pass takes
        // effect. It also ensures that back() below is not called on an empty string.
        if (scanFolder.empty() || relativePath.empty())
        {
            return;
        }
        VQStd::string fullPath = scanFolder;
        // "/game" and "/game/" both lead to "/game/textures/a.png". The comparison is on exact
        // text, so letter case and the kind of slash matter.
        if (fullPath.back() != '/')
        {
            fullPath += '/';
        }
        fullPath += relativePath;
        // Goes through the whole cache, since several products can come from one source. Erasing
        // yields the next entry, so the iterator stays valid without a separate step.
        for (auto entry = m_fullSourcePathCache.begin(); entry != m_fullSourcePathCache.end();)
        {
            entry = entry->second == fullPath ? m_fullSourcePathCache.erase(entry) : std::next(entry);
        }
    }

    // Used when a notice arrives through the bus: it strikes the note made on the receive thread,
    // then cleans the cache. The inner block releases the mutex first, because ForgetSourcePath
    // locks it again.
    void AssetSystemComponent::ForgetDeliveredSourcePath(const VQStd::string& relativePath, const VQStd::string& scanFolder)
    {
        {
            const std::lock_guard lock(m_fullSourcePathCacheMutex);
            const auto waiting = std::find(m_undeliveredSourceNotices.begin(), m_undeliveredSourceNotices.end(),
                std::pair<VQStd::string, VQStd::string>(relativePath, scanFolder));
            // Strikes one note, not all equal ones: two notices about the same file leave two
            // notes, and the second waits for its own delivery. A broadcast that did not come from
            // ReadSourceFileNotification may have no note, and the cache is cleaned all the same.
            if (waiting != m_undeliveredSourceNotices.end())
            {
                m_undeliveredSourceNotices.erase(waiting);
            }
        }
        ForgetSourcePath(relativePath, scanFolder);
    }

    // Changed, removed and failed sources are treated alike: the cached path goes, and the next
    // query asks the processor again. The uuid is not needed, since the cache knows paths only.
    void AssetSystemComponent::SourceFileChanged(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid /*sourceUuid*/)
    {
        ForgetDeliveredSourcePath(relativePath, scanFolder);
    }

    void AssetSystemComponent::SourceFileRemoved(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid /*sourceUuid*/)
    {
        ForgetDeliveredSourcePath(relativePath, scanFolder);
    }

    void AssetSystemComponent::SourceFileFailed(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid /*sourceUuid*/)
    {
        ForgetDeliveredSourcePath(relativePath, scanFolder);
    }

    // Sends without asking for a response, so no error report means that the message was sent, not
    // that the processor accepted the type. Without a connection the registration is dropped
    // quietly and not kept for later. A null filter is sent as an empty one.
    void AssetSystemComponent::RegisterSourceAssetType(const VQ::Data::AssetType& assetType, const char* assetFileFilter)
    {
        if (!IsConnected())
        {
            return;
        }
        FrameworkAssetSystem::RegisterSourceAssetRequest request(assetType, assetFileFilter != nullptr ? assetFileFilter : "");
        if (!FrameworkAssetSystem::SendRequest(request))
        {
            VQ_Error(EditorWindow, false, "Failed to send RegisterSourceAssetType request for asset type %s", assetType.ToString<VQStd::string>().c_str());
        }
    }

    // The counterpart of the registration, with the same terms: no response is read, and nothing
    // is sent or reported without a connection.
    void AssetSystemComponent::UnregisterSourceAssetType(const VQ::Data::AssetType& assetType)
    {
        if (!IsConnected())
        {
            return;
        }
        FrameworkAssetSystem::UnregisterSourceAssetRequest request(assetType);
        if (!FrameworkAssetSystem::SendRequest(request))
        {
            VQ_Error(
                EditorWindow, false, "Failed to send UnregisterSourceAssetType request for asset type %s", assetType.ToString<VQStd::string>().c_str());
        }
    }

    // Delivers the queued source notices on the ticking thread, to this component's own three
    // handlers among others. Until this runs, the cache may still answer with the path from before
    // the notice.
    void AssetSystemComponent::OnSystemTick()
    {
        AssetSystemNotificationBus::ExecuteQueuedEvents();
    }
} // namespace VqToolsFramework::AssetSystem
