#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RPI::AssetUtils
{
    namespace
    {
        constexpr const char* Window = "AssetUtils";

        VQ::Data::AssetId CatalogId(const char* productPath, const VQ::Data::AssetType& assetType)
        {
            VQ::Data::AssetId id;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(id, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, productPath, assetType, false);
            return id;
        }
    } // namespace

    VQ::Data::AssetId GetAssetIdForProductPath(const char* productPath, TraceLevel reporting, const VQ::Data::AssetType& assetType)
    {
        if (!productPath)
        {
            productPath = "";
        }
        VQ::Data::AssetId id = CatalogId(productPath, assetType);
        if (!id.IsValid())
        {
            VqFramework::AssetSystem::AssetStatus status = VqFramework::AssetSystem::AssetStatus_Unknown;
            VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                status, &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSync, VQStd::string(productPath));
            if (status == VqFramework::AssetSystem::AssetStatus_Compiled)
            {
                id = CatalogId(productPath, assetType);
            }
        }
        if (!id.IsValid())
        {
            ReportIssue(reporting,
                VQStd::string::format("Unable to find product asset '%s'. Has the source asset finished building?", productPath).c_str());
        }
        return id;
    }

    void ReportIssue(TraceLevel traceLevel, const char* message)
    {
        switch (traceLevel)
        {
        case TraceLevel::Assert:
            VQ_Assert(false, "%s", message);
            break;
        case TraceLevel::Error:
            VQ_Error(Window, false, "%s", message);
            break;
        case TraceLevel::Warning:
            VQ_Warning(Window, false, "%s", message);
            break;
        case TraceLevel::None:
            break;
        }
    }

    bool TryToCompileAsset(const char* productPath, TraceLevel reporting)
    {
        VqFramework::AssetSystem::AssetStatus status = VqFramework::AssetSystem::AssetStatus_Unknown;
        VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            status, &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSync, VQStd::string(productPath ? productPath : ""));
        if (status != VqFramework::AssetSystem::AssetStatus_Compiled && status != VqFramework::AssetSystem::AssetStatus_Unknown)
        {
            ReportIssue(reporting, VQStd::string::format("Could not compile asset '%s'", productPath ? productPath : "").c_str());
            return false;
        }
        return status == VqFramework::AssetSystem::AssetStatus_Compiled;
    }
} // namespace VQ::RPI::AssetUtils
