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
            constexpr const char* format = "Unable to find product asset '%s'. Has the source asset finished building?";
            switch (reporting)
            {
            case TraceLevel::None:
                break;
            case TraceLevel::Warning:
                VQ_Warning(Window, false, format, productPath);
                break;
            case TraceLevel::Error:
                VQ_Error(Window, false, format, productPath);
                break;
            case TraceLevel::Assert:
                VQ_Assert(false, format, productPath);
                break;
            }
        }
        return id;
    }
} // namespace VQ::RPI::AssetUtils
