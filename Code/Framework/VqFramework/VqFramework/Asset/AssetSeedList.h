#pragma once
// One entry of an asset seed list, and a seed list reflected as a whole so
// that seed-list files are one object stream. The path of the file a seed
// was read from travels with the seed in memory only.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    struct SeedInfo
    {
        VQ_TYPE_INFO(SeedInfo, "{FACC3682-2ACA-4AA4-B85A-07AD276D18A0}");

        SeedInfo() = default;
        SeedInfo(const VQ::Data::AssetId& assetId, VQ::PlatformDefaults::PlatformFlags platformFlags, const VQStd::string& pathHint,
            const VQStd::string& seedListPath = {})
            : m_assetId(assetId)
            , m_platformFlags(static_cast<VQ::u32>(platformFlags))
            , m_assetRelativePath(pathHint)
            , m_seedListPath(seedListPath)
        {
        }

        static void Reflect(VQ::ReflectContext* context);

        VQ::PlatformDefaults::PlatformFlags GetPlatformFlags() const { return static_cast<VQ::PlatformDefaults::PlatformFlags>(m_platformFlags); }

        VQ::Data::AssetId m_assetId;
        //! The platform bits, stored as their 32-bit set.
        VQ::u32 m_platformFlags = 0;
        VQStd::string m_assetRelativePath; //!< the product path of the seed
        VQStd::string m_seedListPath; //!< not serialized
    };

    struct AssetSeedListReflector
    {
        VQ_TYPE_INFO(AssetSeedListReflector, "{26E389E4-087B-4C79-883F-7216181189BF}");

        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<SeedInfo> m_sourceAssetList;
    };
} // namespace VqFramework
