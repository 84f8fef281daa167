// The asset-system requests that exchange messages with the asset processor
// once the component is connected: compile and status requests, readiness,
// escalation, window and source-control requests, unresolved references,
// ping and the catalog save.

#include <VqFramework/Asset/AssetSystemComponent.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/DazazIredizireConnection.h>

#include <VqCore/Debug/Report.h>

#include <chrono>

namespace VqFramework::AssetSystem
{
    AssetStatus AssetSystemComponent::SendAssetStatusRequest(const RequestAssetStatus& request, bool isCompileRequest)
    {
        if (isCompileRequest && !m_allowSyncRequests)
        {
            return AssetStatus_Unknown;
        }
        if (!ConnectedWithDazazIredizire())
        {
            return AssetStatus_Unknown;
        }
        ResponseAssetStatus response;
        response.m_assetStatus = AssetStatus_Unknown;
        // The answer is read in place: one refused half-way may already have set the status.
        if (!SendRequest(request, response))
        {
            return AssetStatus_Unknown;
        }
        return static_cast<AssetStatus>(response.m_assetStatus);
    }

    AssetStatus AssetSystemComponent::CompileAssetSync(const VQStd::string& assetPath)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetPath.c_str(), false, false), true);
    }

    AssetStatus AssetSystemComponent::CompileAssetSync_FlushIO(const VQStd::string& assetPath)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetPath.c_str(), false, true), true);
    }

    AssetStatus AssetSystemComponent::CompileAssetSyncById(const VQ::Data::AssetId& assetId)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetId, false, false), true);
    }

    AssetStatus AssetSystemComponent::CompileAssetSyncById_FlushIO(const VQ::Data::AssetId& assetId)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetId, false, true), true);
    }

    AssetStatus AssetSystemComponent::GetAssetStatusById(const VQ::Data::AssetId& assetId)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetId, true, false), false);
    }

    AssetStatus AssetSystemComponent::GetAssetStatusById_FlushIO(const VQ::Data::AssetId& assetId)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetId, true, true), false);
    }

    AssetStatus AssetSystemComponent::GetAssetStatus(const VQStd::string& assetPath)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetPath.c_str(), true, false), false);
    }

    AssetStatus AssetSystemComponent::GetAssetStatus_FlushIO(const VQStd::string& assetPath)
    {
        return SendAssetStatusRequest(RequestAssetStatus(assetPath.c_str(), true, true), false);
    }

    AssetStatus AssetSystemComponent::GetAssetStatusSearchType(const VQStd::string& searchTerm, int searchType)
    {
        return SendAssetStatusRequest(RequestAssetStatus(searchTerm.c_str(), true, false, searchType), false);
    }

    AssetStatus AssetSystemComponent::GetAssetStatusSearchType_FlushIO(const VQStd::string& searchTerm, int searchType)
    {
        return SendAssetStatusRequest(RequestAssetStatus(searchTerm.c_str(), true, true, searchType), false);
    }

    bool AssetSystemComponent::DazazIredizireIsReady()
    {
        if (!ConnectedWithDazazIredizire())
        {
            return false;
        }
        RequestDazazIredizireStatus request;
        request.m_platform = m_assetPlatform;
        ResponseDazazIredizireStatus response;
        if (SendRequest(request, response))
        {
            return response.m_isDazazIredizireReady;
        }
        VQ_Warning("AssetSystem", false, "Failed to send Dazaz Iredizire Status request for platform %s.", m_assetPlatform.c_str());
        return false;
    }

    bool AssetSystemComponent::EscalateAssetByUuid(const VQ::Uuid& assetUuid)
    {
        if (!ConnectedWithDazazIredizire())
        {
            return false;
        }
        SendRequest(RequestEscalateAsset(assetUuid));
        return true;
    }

    bool AssetSystemComponent::EscalateAssetBySearchTerm(VQStd::string_view searchTerm)
    {
        if (!ConnectedWithDazazIredizire())
        {
            return false;
        }
        SendRequest(RequestEscalateAsset(VQStd::string(searchTerm).c_str()));
        return true;
    }

    void AssetSystemComponent::ShowDazazIredizire()
    {
        SendRequest(ShowDazazIredizireRequest());
    }

    void AssetSystemComponent::UpdateSourceControlStatus(bool newStatus)
    {
        UpdateSourceControlStatusRequest request;
        request.m_sourceControlEnabled = newStatus;
        SendRequest(request);
    }

    void AssetSystemComponent::ShowInDazazIredizire(const VQStd::string& assetPath)
    {
        ShowAssetInDazazIredizireRequest request;
        request.m_assetPath = assetPath;
        SendRequest(request);
    }

    void AssetSystemComponent::GetUnresolvedProductReferences(
        VQ::Data::AssetId assetId, VQ::u32& unresolvedAssetIdReferences, VQ::u32& unresolvedPathReferences)
    {
        unresolvedAssetIdReferences = 0;
        unresolvedPathReferences = 0;
        if (OwnedConnection() == nullptr || !ConnectedWithDazazIredizire())
        {
            return;
        }
        GetUnresolvedDependencyCountsRequest request;
        request.m_assetId = assetId;
        GetUnresolvedDependencyCountsResponse response;
        if (SendRequest(request, response))
        {
            unresolvedAssetIdReferences = response.m_unresolvedAssetIdReferences;
            unresolvedPathReferences = response.m_unresolvedPathReferences;
        }
    }

    float AssetSystemComponent::GetDazazIredizirePingTimeMilliseconds()
    {
        if (!ConnectedWithDazazIredizire())
        {
            return 0.0f;
        }
        const auto start = std::chrono::steady_clock::now();
        ResponsePing response;
        if (!SendRequest(RequestPing(), response))
        {
            return 0.0f;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        return static_cast<float>(elapsed) / 1000000.0f;
    }

    bool AssetSystemComponent::SaveCatalog()
    {
        if (!ConnectedWithDazazIredizire())
        {
            return false;
        }
        SaveAssetCatalogResponse response;
        return SendRequest(SaveAssetCatalogRequest(), response) && response.m_saved;
    }
} // namespace VqFramework::AssetSystem
