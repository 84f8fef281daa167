/*
 * Builds the messages and registers their serialized form, one static Reflect for each message
 * class. ReflectDazazIredizireMessages is the entry point: it registers the asset types that
 * messages carry, then the base messages, then the requests, responses and notifications, and last
 * the file access messages. Every Reflect here does nothing when the context is not a
 * SerializeContext. Fields are registered under the strings given here, which are independent of
 * the member names, so renaming a member does not require changing its string.
 */
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqFramework/Asset/FileAccessMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::AssetSystem
{
    // Only the fencing choice is set, and it goes to the base; the search term, asset id and
    // search type keep their initial values until the caller fills them in.
    RequestAssetStatus::RequestAssetStatus(bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
    {
    }

    // Asks by search term and leaves the asset id unset. The initialisers run before the assert in
    // the body, so a null pointer has to be turned into an empty string there: building a string
    // from null is undefined.
    RequestAssetStatus::RequestAssetStatus(const char* sourceData, bool isStatusRequest, bool requireFencing, int searchType)
        : BaseDazazIredizireMessage(requireFencing)
        , m_searchTerm(sourceData ? sourceData : "")
        , m_isStatusRequest(isStatusRequest)
        , m_searchType(searchType)
    {
        // Only the pointer is tested, so an empty string passes.
        VQ_Assert(sourceData != nullptr, "Invalid source data for RequestAssetStatus");
    }

    // Asks by asset id and leaves the search term and search type at their initial values.
    RequestAssetStatus::RequestAssetStatus(const VQ::Data::AssetId& assetId, bool isStatusRequest, bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
        , m_isStatusRequest(isStatusRequest)
        , m_assetId(assetId)
    {
        // Only the guid part of the id is tested.
        VQ_Assert(!assetId.m_guid.IsNull(), "Invalid assetId for RequestAssetStatus");
    }

    void RequestAssetStatus::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // All four fields are registered whichever constructor was used, so a reader gets both
            // the search term and the asset id and has to see which one is filled.
            serialize->Class<RequestAssetStatus, BaseDazazIredizireMessage>()
                ->Version(3)
                ->Field("SearchTerm", &RequestAssetStatus::m_searchTerm)
                ->Field("IsStatusRequest", &RequestAssetStatus::m_isStatusRequest)
                ->Field("AssetId", &RequestAssetStatus::m_assetId)
                ->Field("SearchType", &RequestAssetStatus::m_searchType);
        }
    }

    void ResponseAssetStatus::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ResponseAssetStatus, BaseDazazIredizireMessage>()->Version(1)->Field("AssetStatus", &ResponseAssetStatus::m_assetStatus);
        }
    }

    // Both constructors of this message pass true for fencing, so the caller has no choice as with
    // RequestAssetStatus. A null search term becomes an empty one here without an assert.
    RequestEscalateAsset::RequestEscalateAsset(const char* searchTerm)
        : BaseDazazIredizireMessage(true)
        , m_searchTerm(searchTerm ? searchTerm : "")
    {
    }

    // Identifies the asset by uuid alone; the search term is not set.
    RequestEscalateAsset::RequestEscalateAsset(const VQ::Uuid& assetUuid)
        : BaseDazazIredizireMessage(true)
        , m_assetUuid(assetUuid)
    {
    }

    void RequestEscalateAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // These two field names carry the m_ prefix, unlike those of the other messages. They
            // belong to the serialized form, so bringing them into line with the rest would change
            // that form.
            serialize->Class<RequestEscalateAsset, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("m_assetUuid", &RequestEscalateAsset::m_assetUuid)
                ->Field("m_searchTerm", &RequestEscalateAsset::m_searchTerm);
        }
    }

    void RequestDazazIredizireStatus::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<RequestDazazIredizireStatus, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Platform", &RequestDazazIredizireStatus::m_platform);
        }
    }

    void ResponseDazazIredizireStatus::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The string and the member differ here: the value of m_numberOfPendingJobs is
            // registered as NumberOfPendingCopyJobs.
            serialize->Class<ResponseDazazIredizireStatus, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("NumberOfPendingCopyJobs", &ResponseDazazIredizireStatus::m_numberOfPendingJobs)
                ->Field("IsDazazIredizireReady", &ResponseDazazIredizireStatus::m_isDazazIredizireReady);
        }
    }

    void GetUnresolvedDependencyCountsRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GetUnresolvedDependencyCountsRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("AssetId", &GetUnresolvedDependencyCountsRequest::m_assetId);
        }
    }

    void GetUnresolvedDependencyCountsResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // References by asset id and references by path are kept as two values, so a reader
            // that wants a total has to add them.
            serialize->Class<GetUnresolvedDependencyCountsResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("UnresolvedAssetIdReferences", &GetUnresolvedDependencyCountsResponse::m_unresolvedAssetIdReferences)
                ->Field("UnresolvedPathReferences", &GetUnresolvedDependencyCountsResponse::m_unresolvedPathReferences);
        }
    }

    void ShowDazazIredizireRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The message has no content beyond its own type, and no base class is named for it.
            // Giving it a member to send means replacing this with a Version and Field chain, as
            // in UpdateSourceControlStatusRequest.
            serialize->Class<ShowDazazIredizireRequest>()->SerializeWithNoData();
        }
    }

    void UpdateSourceControlStatusRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Registered without a base class, so the fields of the base message are not part of
            // this registration.
            serialize->Class<UpdateSourceControlStatusRequest>()
                ->Version(1)
                ->Field("SourceControlEnabled", &UpdateSourceControlStatusRequest::m_sourceControlEnabled);
        }
    }

    void ShowAssetInDazazIredizireRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ShowAssetInDazazIredizireRequest>()->Version(1)->Field("AssetPath", &ShowAssetInDazazIredizireRequest::m_assetPath);
        }
    }

    void SaveAssetCatalogRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SaveAssetCatalogRequest>()->SerializeWithNoData();
        }
    }

    void SaveAssetCatalogResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Unlike the request it answers, which is registered with no data and no base, the
            // response names the base message and carries a result.
            serialize->Class<SaveAssetCatalogResponse, BaseDazazIredizireMessage>()->Version(1)->Field("CatalogSaved", &SaveAssetCatalogResponse::m_saved);
        }
    }

    // No base constructor is named, so the base message is default-constructed and its fencing
    // setting is whatever that default gives.
    AssetChangeReportRequest::AssetChangeReportRequest(const VQStd::string& fromPath, const VQStd::string& toPath, ChangeType changeType, bool isFolder)
        : m_fromPath(fromPath)
        , m_toPath(toPath)
        , m_type(changeType)
        , m_isFolder(isFolder)
    {
    }

    void AssetChangeReportRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetChangeReportRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FromPath", &AssetChangeReportRequest::m_fromPath)
                ->Field("ToPath", &AssetChangeReportRequest::m_toPath)
                ->Field("ChangeType", &AssetChangeReportRequest::m_type)
                ->Field("IsFolder", &AssetChangeReportRequest::m_isFolder);
        }
    }

    // The lines and the success flag are independent, so a failed report can still carry lines
    // that explain it.
    AssetChangeReportResponse::AssetChangeReportResponse(const VQStd::vector<VQStd::string>& lines, bool success)
        : m_lines(lines)
        , m_success(success)
    {
    }

    void AssetChangeReportResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetChangeReportResponse, BaseDazazIredizireMessage>()
                ->Version(2)
                ->Field("Report", &AssetChangeReportResponse::m_lines)
                ->Field("Success", &AssetChangeReportResponse::m_success);
        }
    }

    // Sets four of the seven registered fields. The size, the asset id and the dependencies keep
    // their initial values, so a sender that needs them must assign them afterwards.
    AssetNotificationMessage::AssetNotificationMessage(
        const VQStd::string& data, NotificationType type, const VQ::Data::AssetType& assetType, const VQStd::string& platform)
        : m_data(data)
        , m_type(type)
        , m_assetType(assetType)
        , m_platform(platform)
    {
        // The data must not be empty, whatever the notification type. The check comes after the
        // members are set and does not alter them.
        VQ_Assert(!data.empty(), "AssetNotificationMessage: empty string");
    }

    void AssetNotificationMessage::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Two fields hold a type: NotificationType says what kind of notice this is, and
            // assetType describes the asset. The byte count m_sizeBytes is registered simply as
            // size.
            serialize->Class<AssetNotificationMessage, BaseDazazIredizireMessage>()
                ->Version(7)
                ->Field("StringData", &AssetNotificationMessage::m_data)
                ->Field("NotificationType", &AssetNotificationMessage::m_type)
                ->Field("size", &AssetNotificationMessage::m_sizeBytes)
                ->Field("assetId", &AssetNotificationMessage::m_assetId)
                ->Field("assetType", &AssetNotificationMessage::m_assetType)
                ->Field("dependencies", &AssetNotificationMessage::m_dependencies)
                ->Field("platform", &AssetNotificationMessage::m_platform);
        }
    }

    void BulkAssetNotificationMessage::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The bulk message has a type of its own, stored beside the messages rather than taken
            // from them.
            serialize->Class<BulkAssetNotificationMessage, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Type", &BulkAssetNotificationMessage::m_type)
                ->Field("Messages", &BulkAssetNotificationMessage::m_messages);
        }
    }

    // Registers three asset types that other code may already have registered in the same context.
    // Each lookup is made just before its own registration, so a type that an earlier call brought
    // in is found and not added twice. For example, a context that knows AssetId but neither of
    // the others gets only ProductDependency and AssetInfo.
    void ReflectCarriedTypes(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        // The null test has to come first, as the second test uses the pointer. During removal
        // nothing is done, so these shared types are not taken away from other code that relies on
        // them.
        if (serialize == nullptr || serialize->IsRemovingReflection())
        {
            return;
        }
        if (serialize->FindClassData(VQ::VqTypeInfo<VQ::Data::AssetId>::Uuid()) == nullptr)
        {
            VQ::Data::AssetId::Reflect(context);
        }
        if (serialize->FindClassData(VQ::VqTypeInfo<VQ::Data::ProductDependency>::Uuid()) == nullptr)
        {
            VQ::Data::ProductDependency::Reflect(context);
        }
        if (serialize->FindClassData(VQ::VqTypeInfo<VQ::Data::AssetInfo>::Uuid()) == nullptr)
        {
            VQ::Data::AssetInfo::Reflect(context);
        }
    }

    // Serves both for adding and for removing reflection: on removal the Reflect calls of the
    // messages still run, and only the carried types are skipped.
    void ReflectDazazIredizireMessages(VQ::ReflectContext* context)
    {
        // Comes first because messages below have fields of these types, such as the asset id in
        // RequestAssetStatus.
        ReflectCarriedTypes(context);
        NegotiationMessage::Reflect(context);
        // The base message is registered ahead of the classes that name it as their base.
        BaseDazazIredizireMessage::Reflect(context);

        // A new message class needs its own Reflect call in this function; defining the method
        // alone registers nothing.
        RequestPing::Reflect(context);
        RequestAssetStatus::Reflect(context);
        RequestEscalateAsset::Reflect(context);
        RequestDazazIredizireStatus::Reflect(context);
        GetUnresolvedDependencyCountsRequest::Reflect(context);
        ShowDazazIredizireRequest::Reflect(context);
        UpdateSourceControlStatusRequest::Reflect(context);
        ShowAssetInDazazIredizireRequest::Reflect(context);
        AssetChangeReportRequest::Reflect(context);
        GetRelativeProductPathFromFullSourceOrProductPathRequest::Reflect(context);
        GenerateRelativeSourcePathRequest::Reflect(context);
        GetFullSourcePathFromRelativeProductPathRequest::Reflect(context);
        SourceAssetInfoRequest::Reflect(context);
        AssetInfoRequest::Reflect(context);
        AssetDependencyInfoRequest::Reflect(context);
        RegisterSourceAssetRequest::Reflect(context);
        UnregisterSourceAssetRequest::Reflect(context);

        ResponsePing::Reflect(context);
        ResponseAssetStatus::Reflect(context);
        ResponseDazazIredizireStatus::Reflect(context);
        GetUnresolvedDependencyCountsResponse::Reflect(context);
        AssetChangeReportResponse::Reflect(context);
        GetRelativeProductPathFromFullSourceOrProductPathResponse::Reflect(context);
        GenerateRelativeSourcePathResponse::Reflect(context);
        GetFullSourcePathFromRelativeProductPathResponse::Reflect(context);
        SourceAssetInfoResponse::Reflect(context);
        AssetInfoResponse::Reflect(context);
        AssetDependencyInfoResponse::Reflect(context);

        SaveAssetCatalogRequest::Reflect(context);
        SaveAssetCatalogResponse::Reflect(context);
        AssetNotificationMessage::Reflect(context);
        // Follows the single notification, which is thus already registered when the bulk form is.
        BulkAssetNotificationMessage::Reflect(context);

        // The file access messages are registered through their own function, so a caller needs
        // only this one entry point for both groups.
        ReflectFileAccessMessages(context);
    }
} // namespace VqFramework::AssetSystem
