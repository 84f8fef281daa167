#include <VqToolsFramework/Asset/AssetIdFromFileName.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/AsciiCase.h>


namespace VqToolsFramework::AssetSystem
{
    namespace
    {
        //! The lexical normal form with "/" separators, in the input's letter case.
        VQStd::string Normalized(VQStd::string_view path)
        {
            return VQ::IO::Path(path, '/').NormalizedCopy().Native();
        }

        VQStd::string Lowered(VQStd::string text)
        {
            for (char& c : text)
            {
                c = VQ::StringFunc::Ascii::ToLower(c);
            }
            return text;
        }

        VQ::Data::AssetId CatalogLookup(const VQStd::string& path, const VQ::Uuid& assetType)
        {
            VQ::Data::AssetId found;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                found, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, path.c_str(), assetType, false);
            if (!found.IsValid() || assetType.IsNull())
            {
                return found;
            }
            VQ::Data::AssetInfo info;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, found);
            return info.m_assetType == assetType ? found : VQ::Data::AssetId();
        }

        std::size_t SharedStart(const VQStd::string& a, const VQStd::string& b)
        {
            std::size_t count = 0;
            while (count < a.size() && count < b.size() && a[count] == b[count])
            {
                ++count;
            }
            return count;
        }
    } // namespace

    VQ::Data::AssetId FindAssetIdFromFileName(VQStd::string_view fileName, const VQ::Uuid& assetType)
    {
        // Every request below carries the name as C text: one holding a NUL character would be cut there and find
        // the file its first part names.
        if (fileName.empty() || fileName.find('\0') != VQStd::string_view::npos)
        {
            return {};
        }
        const VQStd::string normal = Normalized(fileName);
        // A name such as "." or "a/.." names no file: asked for, the asset processor would be told to compile "".
        if (normal.empty())
        {
            return {};
        }
        const VQStd::string lowered = Lowered(normal);

        if (const VQ::Data::AssetId known = CatalogLookup(lowered, assetType); known.IsValid())
        {
            return known;
        }

        VQ::Data::AssetInfo source;
        VQStd::string watchFolder;
        AssetSystemRequestBus::Broadcast(&AssetSystemRequest::GetSourceInfoBySourcePath, normal.c_str(), source, watchFolder);
        if (source.m_assetId.m_guid.IsNull())
        {
            VqFramework::AssetSystem::AssetSystemRequestBus::Broadcast(
                &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSync, lowered);
            return CatalogLookup(lowered, assetType);
        }

        VqFramework::AssetSystem::AssetSystemRequestBus::Broadcast(
            &VqFramework::AssetSystem::AssetSystemRequests::CompileAssetSyncById, source.m_assetId);
        VQStd::vector<VQ::Data::AssetInfo> products;
        AssetSystemRequestBus::Broadcast(&AssetSystemRequest::GetAssetsProducedBySourceUUID, source.m_assetId.m_guid, products);

        // Products are named relative to their scan folder: a source given by its full path is matched by the path
        // the asset system knows it by there, or no product would share a single character with it.
        const VQStd::string matched = source.m_relativePath.empty() ? lowered : Lowered(Normalized(source.m_relativePath));
        VQ::Data::AssetId best;
        std::size_t bestShared = 0;
        for (const VQ::Data::AssetInfo& product : products)
        {
            if (!assetType.IsNull() && product.m_assetType != assetType)
            {
                continue;
            }
            const std::size_t shared = SharedStart(Lowered(Normalized(product.m_relativePath)), matched);
            if (shared > bestShared)
            {
                bestShared = shared;
                best = product.m_assetId;
            }
        }
        return best;
    }
} // namespace VqToolsFramework::AssetSystem
