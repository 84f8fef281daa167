#pragma once
// The product files a bundle for one platform must hold, each with its path in
// the platform's cache, its modification time and the SHA-1 of its bytes, and
// the asset-list file ("assetlist") that stores them as an XML object stream.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <array>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class AssetFileInfo
    {
    public:
        VQ_TYPE_INFO(AssetFileInfo, "{F1616D53-9A20-4C04-854E-D458A334B86B}");

        //! H0..H4 of the final SHA-1 state; five zero words for an empty file.
        using Hash = std::array<VQ::u32, 5>;

        AssetFileInfo() = default;
        AssetFileInfo(const VQ::Data::AssetId& assetId, const VQStd::string& relativePath, VQ::u64 modificationTime, const Hash& hash)
            : m_assetId(assetId)
            , m_assetRelativePath(relativePath)
            , m_modificationTime(modificationTime)
            , m_hash(hash)
        {
        }

        static void Reflect(VQ::ReflectContext* context);

        VQ::Data::AssetId m_assetId;
        VQStd::string m_assetRelativePath;
        VQ::u64 m_modificationTime = 0;
        Hash m_hash{};
    };

    class AssetFileInfoList
    {
    public:
        VQ_TYPE_INFO(AssetFileInfoList, "{61F16042-E381-47E4-8AAA-91BC532F4101}");

        static void Reflect(VQ::ReflectContext* context);

        static const char* GetAssetListFileExtension() { return "assetlist"; }

        //! Success when the path ends in "assetlist", ignoring case (the dot is not checked).
        static VQ::Outcome<void, VQStd::string> ValidateAssetListFileExtension(const VQStd::string& path);

        //! Refuses an empty list, a wrong extension and a read-only file, each with a report in
        //! window "AssetFileInfoList"; otherwise writes the XML object stream and returns whether it was written.
        static bool Save(const AssetFileInfoList& list, const VQStd::string& destinationFilePath);

        VQStd::vector<AssetFileInfo> m_fileInfoList;
    };
} // namespace VqToolsFramework
