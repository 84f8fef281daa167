/*
 * Builds the messages that tools and the asset processor exchange and describes their members to
 * the serialization system, so that they can be written to a stream and read back. Constructors
 * fill a message and assert some of their arguments; the Reflect methods then tie members to
 * stable field names and a class version. ReflectToolsAssetSystemMessages gathers most of these
 * registrations into one call, which has to run on a serialize context before that context can
 * write or read the messages. No state is kept here: what is registered lives in the context
 * passed in.
 */
#include <VqToolsFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::AssetSystem
{
    // Leaves the search term empty and does not assert it, so this form suits a message whose term
    // is filled in afterwards. A term needs the two-argument form, since a lone string literal
    // converts to bool and selects this constructor.
    AssetFingerprintClearRequest::AssetFingerprintClearRequest(bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
    {
    }

    AssetFingerprintClearRequest::AssetFingerprintClearRequest(const VQStd::string& searchTerm, bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
        , m_searchTerm(searchTerm)
    {
        VQ_Assert(!m_searchTerm.empty(), "AssetJobsInfoRequest: Search Term is empty");
    }

    void AssetFingerprintClearRequest::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null when the context is of another kind, so the method may be called
        // with any reflection context and then registers nothing. The same guard stands in each
        // Reflect below.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Naming the base as second template argument adds the base's own registered data to
            // that of this class. The quoted field name is independent of the member's name:
            // renaming m_searchTerm changes nothing in the format, while changing the string does.
            serialize->Class<AssetFingerprintClearRequest, BaseDazazIredizireMessage>()->Version(1)->Field("SearchTerm", &AssetFingerprintClearRequest::m_searchTerm);
        }
    }

    void AssetFingerprintClearResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // A response built without arguments reports false, so success has to be set
            // explicitly by whoever answers.
            serialize->Class<AssetFingerprintClearResponse, BaseDazazIredizireMessage>()->Version(1)->Field("Success", &AssetFingerprintClearResponse::m_success);
        }
    }

    AssetJobsInfoRequest::AssetJobsInfoRequest(bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
    {
    }

    // Leaves m_escalateJobs at true and m_isSearchTermJobKey at false, so the term counts as a
    // source path unless the caller sets the flag after construction. No constructor sets that
    // flag.
    AssetJobsInfoRequest::AssetJobsInfoRequest(const VQStd::string& searchTerm, bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
        , m_searchTerm(searchTerm)
    {
        VQ_Assert(!m_searchTerm.empty(), "AssetJobsInfoRequest: Search Term is empty");
    }

    // Selects the jobs by asset id and leaves the search term empty, which is why there is no
    // assert on the term here. The id itself is not checked either. This is the one constructor
    // that lets the caller choose escalation.
    AssetJobsInfoRequest::AssetJobsInfoRequest(const VQ::Data::AssetId& assetId, bool escalateJobs, bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
        , m_escalateJobs(escalateJobs)
        , m_assetId(assetId)
    {
    }

    void AssetJobsInfoRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // All four fields are written whichever constructor was used, so the receiver has to
            // work out from their values which kind of question it got: an id request arrives with
            // an empty SearchTerm, a term request with a default AssetId.
            serialize->Class<AssetJobsInfoRequest, BaseDazazIredizireMessage>()
                ->Version(4)
                ->Field("SearchTerm", &AssetJobsInfoRequest::m_searchTerm)
                ->Field("EscalateJobs", &AssetJobsInfoRequest::m_escalateJobs)
                ->Field("IsSearchTermJobKey", &AssetJobsInfoRequest::m_isSearchTermJobKey)
                ->Field("AssetId", &AssetJobsInfoRequest::m_assetId);
        }
    }

    AssetJobsInfoResponse::AssetJobsInfoResponse(JobInfoContainer& jobList, bool success)
        : m_success(success)
    {
        // The member is still empty when the body runs, so the swap hands over the whole list
        // without copying a job. With three jobs passed in, m_jobList ends with three and the
        // caller's list with none.
        m_jobList.swap(jobList);
    }

    AssetJobsInfoResponse::AssetJobsInfoResponse(JobInfoContainer&& jobList, bool success)
        : m_jobList(std::move(jobList))
        , m_success(success)
    {
    }

    void AssetJobsInfoResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetJobsInfoResponse, BaseDazazIredizireMessage>()->Version(1)
                ->Field("JobList", &AssetJobsInfoResponse::m_jobList)
                ->Field("Success", &AssetJobsInfoResponse::m_success);
        }
    }

    AssetJobLogRequest::AssetJobLogRequest(bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
    {
    }

    AssetJobLogRequest::AssetJobLogRequest(VQ::u64 jobRunKey, bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
        , m_jobRunKey(jobRunKey)
    {
        // 0 is also the default of m_jobRunKey, so it marks a request whose key was never set and
        // cannot serve as a real key. The one-argument constructor leaves it at 0 unasserted, for
        // a key assigned later.
        VQ_Assert(m_jobRunKey != 0, "AssetJobLogRequest: asset run key is invalid");
    }

    void AssetJobLogRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetJobLogRequest, BaseDazazIredizireMessage>()->Version(1)->Field("JobRunKey", &AssetJobLogRequest::m_jobRunKey);
        }
    }

    void AssetJobLogResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetJobLogResponse, BaseDazazIredizireMessage>()->Version(1)
                ->Field("JobLog", &AssetJobLogResponse::m_jobLog)
                ->Field("Success", &AssetJobLogResponse::m_success);
        }
    }

    // Takes no fencing argument, so the base's default constructor decides that setting.
    SourceFileNotificationMessage::SourceFileNotificationMessage(
        const VQStd::string& relativeSourcePath, const VQStd::string& scanFolder, NotificationType type, const VQ::Uuid& sourceUuid)
        : m_relativeSourcePath(relativeSourcePath)
        , m_scanFolder(scanFolder)
        , m_type(type)
        , m_sourceUUID(sourceUuid)
    {
        // The two asserts are separate so that the report tells which string was empty. The type
        // and the source id are taken unchecked.
        VQ_Assert(!m_relativeSourcePath.empty(), "SourceFileNotificationMessage: empty relative path");
        VQ_Assert(!m_scanFolder.empty(), "SourceFileNotificationMessage: empty scanFolder");
    }

    void SourceFileNotificationMessage::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SourceFileNotificationMessage, BaseDazazIredizireMessage>()
                ->Version(2)
                ->Field("RelativeSourcePath", &SourceFileNotificationMessage::m_relativeSourcePath)
                ->Field("ScanFolder", &SourceFileNotificationMessage::m_scanFolder)
                ->Field("NotificationType", &SourceFileNotificationMessage::m_type)
                ->Field("SourceUUID", &SourceFileNotificationMessage::m_sourceUUID);
        }
    }

    void GetAbsoluteAssetDatabaseLocationRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // There are no fields of its own, but the base is named, so the base's data is still
            // written. The folder requests below differ in this.
            serialize->Class<GetAbsoluteAssetDatabaseLocationRequest, BaseDazazIredizireMessage>()->Version(1);
        }
    }

    void GetAbsoluteAssetDatabaseLocationResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GetAbsoluteAssetDatabaseLocationResponse, BaseDazazIredizireMessage>()->Version(1)
                ->Field("AssetDatabasePath", &GetAbsoluteAssetDatabaseLocationResponse::m_absoluteAssetDatabaseLocation)
                ->Field("Success", &GetAbsoluteAssetDatabaseLocationResponse::m_isSuccess);
        }
    }

    void GetScanFoldersRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The base is left out on purpose of the format, so a fencing choice made on the
            // sender's object does not reach the receiver through this payload. A member added to
            // the class would not travel until this registration is changed too.
            serialize->Class<GetScanFoldersRequest>()->Version(1)->SerializeWithNoData();
        }
    }

    void GetScanFoldersResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Only the list is sent, with no success flag beside it, so an empty list is the whole
            // answer when there are no folders to report.
            serialize->Class<GetScanFoldersResponse, BaseDazazIredizireMessage>()->Version(1)->Field("ScanFolders", &GetScanFoldersResponse::m_folders);
        }
    }

    void GetAssetSafeFoldersRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GetAssetSafeFoldersRequest>()->Version(1)->SerializeWithNoData();
        }
    }

    void GetAssetSafeFoldersResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GetAssetSafeFoldersResponse, BaseDazazIredizireMessage>()->Version(1)->Field("AssetSafeFolders", &GetAssetSafeFoldersResponse::m_folders);
        }
    }

    void FileInfosNotificationMessage::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileInfosNotificationMessage, BaseDazazIredizireMessage>()->Version(1)
                ->Field("NotificationType", &FileInfosNotificationMessage::m_type)
                ->Field("FileID", &FileInfosNotificationMessage::m_fileID);
        }
    }

    void DazazIredizirePlatformStatusRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DazazIredizirePlatformStatusRequest, BaseDazazIredizireMessage>()->Version(1)->Field("Platform", &DazazIredizirePlatformStatusRequest::m_platform);
        }
    }

    void DazazIredizirePlatformStatusResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The flag starts as false, so a response nobody filled in reads the same as a
            // disabled platform.
            serialize->Class<DazazIredizirePlatformStatusResponse, BaseDazazIredizireMessage>()->Version(1)
                ->Field("IsPlatformEnabled", &DazazIredizirePlatformStatusResponse::m_isPlatformEnabled);
        }
    }

    void DazazIredizirePendingPlatformAssetsRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DazazIredizirePendingPlatformAssetsRequest, BaseDazazIredizireMessage>()->Version(1)
                ->Field("Platform", &DazazIredizirePendingPlatformAssetsRequest::m_platform);
        }
    }

    void DazazIredizirePendingPlatformAssetsResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The count is signed and starts at -1, which keeps a response that was never filled
            // in apart from a real answer of 0 pending jobs.
            serialize->Class<DazazIredizirePendingPlatformAssetsResponse, BaseDazazIredizireMessage>()->Version(1)
                ->Field("NumberOfPendingJobs", &DazazIredizirePendingPlatformAssetsResponse::m_numberOfPendingJobs);
        }
    }

    void WantAssetBrowserShowRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<WantAssetBrowserShowRequest, BaseDazazIredizireMessage>()->Version(1);
        }
    }

    void WantAssetBrowserShowResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The id starts at 0, so a responder has to set it for the answer to name a process.
            serialize->Class<WantAssetBrowserShowResponse, BaseDazazIredizireMessage>()->Version(1)->Field("ProcessId", &WantAssetBrowserShowResponse::m_processId);
        }
    }

    void AssetBrowserShowRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetBrowserShowRequest, BaseDazazIredizireMessage>()->Version(1)->Field("FilePath", &AssetBrowserShowRequest::m_filePath);
        }
    }

    void SourceAssetProductsInfoRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SourceAssetProductsInfoRequest, BaseDazazIredizireMessage>()->Version(1)->Field("AssetId", &SourceAssetProductsInfoRequest::m_assetId);
        }
    }

    void SourceAssetProductsInfoResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Found is sent separately from the list, so an empty list with Found true stays
            // distinct from one with Found false. The list holds AssetInfo elements, a type that
            // ReflectToolsAssetSystemMessages does not register itself.
            serialize->Class<SourceAssetProductsInfoResponse, BaseDazazIredizireMessage>()->Version(1)
                ->Field("Found", &SourceAssetProductsInfoResponse::m_found)
                ->Field("ProductsAssetInfo", &SourceAssetProductsInfoResponse::m_productsAssetInfo);
        }
    }

    // A new message needs its call added here, or a separate call to its Reflect, before a
    // serialize context knows its class. Requests and responses are registered in separate groups,
    // so a new pair means one line in each.
    void ReflectToolsAssetSystemMessages(VQ::ReflectContext* context)
    {
        SourceFileNotificationMessage::Reflect(context);

        AssetFingerprintClearRequest::Reflect(context);
        AssetJobsInfoRequest::Reflect(context);
        AssetJobLogRequest::Reflect(context);
        GetAbsoluteAssetDatabaseLocationRequest::Reflect(context);
        GetScanFoldersRequest::Reflect(context);
        GetAssetSafeFoldersRequest::Reflect(context);
        DazazIredizirePlatformStatusRequest::Reflect(context);
        DazazIredizirePendingPlatformAssetsRequest::Reflect(context);
        WantAssetBrowserShowRequest::Reflect(context);
        AssetBrowserShowRequest::Reflect(context);
        SourceAssetProductsInfoRequest::Reflect(context);

        AssetFingerprintClearResponse::Reflect(context);
        AssetJobsInfoResponse::Reflect(context);
        AssetJobLogResponse::Reflect(context);
        GetAbsoluteAssetDatabaseLocationResponse::Reflect(context);
        GetScanFoldersResponse::Reflect(context);
        GetAssetSafeFoldersResponse::Reflect(context);
        DazazIredizirePlatformStatusResponse::Reflect(context);
        DazazIredizirePendingPlatformAssetsResponse::Reflect(context);
        WantAssetBrowserShowResponse::Reflect(context);
        SourceAssetProductsInfoResponse::Reflect(context);

        // Not a message in the groups above but the element type of AssetJobsInfoResponse's list;
        // without it the jobs in that response would have no description to be written or read by.
        JobInfo::Reflect(context);
    }
} // namespace VqToolsFramework::AssetSystem
