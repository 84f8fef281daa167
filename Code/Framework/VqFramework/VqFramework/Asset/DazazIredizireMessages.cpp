#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::AssetSystem
{
    RequestAssetStatus::RequestAssetStatus(bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
    {
    }

    RequestAssetStatus::RequestAssetStatus(const char* sourceData, bool isStatusRequest, bool requireFencing, int searchType)
        : BaseDazazIredizireMessage(requireFencing)
        , m_searchTerm(sourceData ? sourceData : "")
        , m_isStatusRequest(isStatusRequest)
        , m_searchType(searchType)
    {
        VQ_Assert(sourceData != nullptr, "Invalid source data for RequestAssetStatus");
    }

    RequestAssetStatus::RequestAssetStatus(const VQ::Data::AssetId& assetId, bool isStatusRequest, bool requireFencing)
        : BaseDazazIredizireMessage(requireFencing)
        , m_isStatusRequest(isStatusRequest)
        , m_assetId(assetId)
    {
        VQ_Assert(!assetId.m_guid.IsNull(), "Invalid assetId for RequestAssetStatus");
    }

    void RequestAssetStatus::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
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

    RequestEscalateAsset::RequestEscalateAsset(const char* searchTerm)
        : BaseDazazIredizireMessage(true)
        , m_searchTerm(searchTerm ? searchTerm : "")
    {
    }

    RequestEscalateAsset::RequestEscalateAsset(const VQ::Uuid& assetUuid)
        : BaseDazazIredizireMessage(true)
        , m_assetUuid(assetUuid)
    {
    }

    void RequestEscalateAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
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
            serialize->Class<ShowDazazIredizireRequest>()->SerializeWithNoData();
        }
    }

    void UpdateSourceControlStatusRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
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
            serialize->Class<SaveAssetCatalogResponse, BaseDazazIredizireMessage>()->Version(1)->Field("CatalogSaved", &SaveAssetCatalogResponse::m_saved);
        }
    }

    void ReflectDazazIredizireMessages(VQ::ReflectContext* context)
    {
        NegotiationMessage::Reflect(context);
        BaseDazazIredizireMessage::Reflect(context);

        RequestPing::Reflect(context);
        RequestAssetStatus::Reflect(context);
        RequestEscalateAsset::Reflect(context);
        RequestDazazIredizireStatus::Reflect(context);
        GetUnresolvedDependencyCountsRequest::Reflect(context);
        ShowDazazIredizireRequest::Reflect(context);
        UpdateSourceControlStatusRequest::Reflect(context);
        ShowAssetInDazazIredizireRequest::Reflect(context);

        ResponsePing::Reflect(context);
        ResponseAssetStatus::Reflect(context);
        ResponseDazazIredizireStatus::Reflect(context);
        GetUnresolvedDependencyCountsResponse::Reflect(context);

        SaveAssetCatalogRequest::Reflect(context);
        SaveAssetCatalogResponse::Reflect(context);
    }
} // namespace VqFramework::AssetSystem
