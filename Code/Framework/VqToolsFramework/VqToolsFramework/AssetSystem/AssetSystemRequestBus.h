#pragma once
// What the tools ask the asset processor about sources, products, folders and
// platforms. One handler (the tools' asset system, while it is active); with
// none connected the caller's answer keeps its value. Every call blocks its
// thread until the processor answered or the connection dropped.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqToolsFramework::AssetSystem
{
    class AssetSystemRequest : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;
        static constexpr bool DispatchWithoutLock = true;

        virtual ~AssetSystemRequest() = default;

        //! The processor's database file; the output is emptied first.
        virtual bool GetAbsoluteAssetDatabaseLocation(VQStd::string& /*location*/) { return false; }
        //! True when resolved; on failure the output is the input path.
        virtual bool GetRelativeProductPathFromFullSourceOrProductPath(const VQStd::string& /*fullPath*/, VQStd::string& /*relativeProductPath*/)
        {
            return false;
        }
        //! True with the path relative to its scan folder and that folder.
        virtual bool GenerateRelativeSourcePath(
            const VQStd::string& /*sourcePath*/, VQStd::string& /*relativePath*/, VQStd::string& /*rootFolder*/)
        {
            return false;
        }
        virtual bool GetFullSourcePathFromRelativeProductPath(const VQStd::string& /*relativePath*/, VQStd::string& /*fullSourcePath*/)
        {
            return false;
        }
        //! The platform name is not used: the processor answers for its source.
        virtual bool GetAssetInfoById(const VQ::Data::AssetId& /*assetId*/, const VQ::Data::AssetType& /*assetType*/,
            const VQStd::string& /*platformName*/, VQ::Data::AssetInfo& /*assetInfo*/, VQStd::string& /*rootFilePath*/)
        {
            return false;
        }
        virtual bool GetSourceInfoBySourcePath(const char* /*sourcePath*/, VQ::Data::AssetInfo& /*assetInfo*/, VQStd::string& /*watchFolder*/)
        {
            return false;
        }
        //! Whether the source is known; fills its asset info and the scan folder holding it.
        virtual bool GetSourceInfoBySourceUUID(const VQ::Uuid& sourceUuid, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) = 0;
        //! Appends the processor's scan folders; true when it named at least one.
        virtual bool GetScanFolders(VQStd::vector<VQStd::string>& /*scanFolders*/) { return false; }
        //! Appends the processor's asset-safe folders; true when it named at least one.
        virtual bool GetAssetSafeFolders(VQStd::vector<VQStd::string>& /*assetSafeFolders*/) { return false; }
        virtual bool IsAssetPlatformEnabled(const char* /*platform*/) { return false; }
        //! -1 when unknown.
        virtual int GetPendingAssetsForPlatform(const char* /*platform*/) { return -1; }
        //! Replaces the output only when the processor knows the source.
        virtual bool GetAssetsProducedBySourceUUID(const VQ::Uuid& /*sourceUuid*/, VQStd::vector<VQ::Data::AssetInfo>& /*productsAssetInfo*/)
        {
            return false;
        }
        virtual bool ClearFingerprintForAsset(const VQStd::string& /*sourcePath*/) { return false; }
    };

    using AssetSystemRequestBus = VQ::EBus<AssetSystemRequest>;
} // namespace VqToolsFramework::AssetSystem
