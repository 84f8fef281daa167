/*
 * Ties a source entry's lifetime to the shared entry cache and answers queries about it from its
 * path, its ids and its product children. The cache finds the entry by file id, source uuid and
 * source id, and maps its path to the file id; destruction takes those slots back. Type queries
 * walk the children on the spot, so they follow products as they come and go. A path update ends
 * in a new source-control key, because that key is built from the full path.
 */
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>

#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/SourceThumbnail.h>

#include <VqCore/StringFunc/StringFuncPath.h>

namespace VqToolsFramework::AssetBrowser
{
    SourceAssetBrowserEntry::~SourceAssetBrowserEntry()
    {
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            // Only the slots that still name this entry go: a file made again at the same path has a record of its
            // own, whose entry may have taken the path before this one's removal came.
            const auto byId = cache->m_fileIdMap.find(m_fileId);
            if (byId != cache->m_fileIdMap.end() && byId->second == this)
            {
                cache->m_fileIdMap.erase(byId);
            }
            // This map holds file ids, not entries, so ownership is checked by id. If file 7 is
            // destroyed after file 9 took the same path, the slot reads 9, differs from 7 and
            // stays. The lookup uses the normalized path, so the slot is found only if it was
            // stored in that form.
            const auto byPath = cache->m_pathToFileIdMap.find(VQStd::string(m_fullPath.NormalizedCopy().c_str()));
            if (byPath != cache->m_pathToFileIdMap.end() && byPath->second == m_fileId)
            {
                cache->m_pathToFileIdMap.erase(byPath);
            }
            // -1 is the initial value: a file entry whose source has not been filled in has no
            // uuid or source id slots to give back.
            if (m_sourceId != -1)
            {
                const auto byUuid = cache->m_sourceUuidMap.find(m_sourceUuid);
                if (byUuid != cache->m_sourceUuidMap.end() && byUuid->second == this)
                {
                    cache->m_sourceUuidMap.erase(byUuid);
                }
                const auto bySourceId = cache->m_sourceIdMap.find(m_sourceId);
                if (bySourceId != cache->m_sourceIdMap.end() && bySourceId->second == this)
                {
                    cache->m_sourceIdMap.erase(bySourceId);
                }
            }
        }
        m_sourceControlThumbnailKey.reset();
    }

    QVariant SourceAssetBrowserEntry::data(int column) const
    {
        switch (static_cast<Column>(column))
        {
        case Column::SourceID:
            // Reads -1 while the entry has no source.
            return QVariant::fromValue<qint64>(m_sourceId);
        case Column::ScanFolderID:
            return QVariant::fromValue<qint64>(m_scanFolderId);
        default:
            return AssetBrowserEntry::data(column);
        }
    }

    VQStd::string SourceAssetBrowserEntry::GetExtension() const
    {
        VQStd::string extension;
        VQ::StringFunc::Path::GetExtension(m_fullPath.c_str(), extension, true);
        return extension;
    }

    VQStd::string SourceAssetBrowserEntry::GetFileName() const
    {
        VQStd::string fileName;
        VQ::StringFunc::Path::GetFileName(m_fullPath.c_str(), fileName);
        return fileName;
    }

    VQ::Data::AssetType SourceAssetBrowserEntry::GetPrimaryAssetType() const
    {
        for (const AssetBrowserEntry* child : m_children)
        {
            // The cast gives null for a child that is not a product. Products with a null type are
            // passed over, so child order decides among the rest.
            if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(child); product && !product->GetAssetType().IsNull())
            {
                return product->GetAssetType();
            }
        }
        return {};
    }

    bool SourceAssetBrowserEntry::HasProductType(const VQ::Data::AssetType& assetType) const
    {
        for (const AssetBrowserEntry* child : m_children)
        {
            // Unlike GetPrimaryAssetType, this does not skip null types: asking for a null type
            // matches a product that has none.
            if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(child); product && product->GetAssetType() == assetType)
            {
                return true;
            }
        }
        return false;
    }

    void SourceAssetBrowserEntry::UpdateSourceControlThumbnail()
    {
        if (m_sourceControlThumbnailKey)
        {
            // The getter hands out shared copies, so the old key may outlive its replacement here;
            // without the disconnect it would go on marking this entry's thumbnail dirty.
            disconnect(m_sourceControlThumbnailKey.get(), nullptr, this, nullptr);
        }
        m_sourceControlThumbnailKey = VQStd::make_shared<Thumbnailer::SourceControlThumbnailKey>(m_fullPath.c_str());
        connect(m_sourceControlThumbnailKey.get(), &Thumbnailer::ThumbnailKey::ThumbnailUpdated, this,
            &AssetBrowserEntry::SetThumbnailDirty);
    }

    const SourceAssetBrowserEntry* SourceAssetBrowserEntry::GetSourceByUuid(const VQ::Uuid& sourceUuid)
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return nullptr;
        }
        // Uses find rather than the index operator, so asking for an unknown uuid does not leave
        // an empty slot behind.
        auto found = cache->m_sourceUuidMap.find(sourceUuid);
        return found != cache->m_sourceUuidMap.end() ? found->second : nullptr;
    }

    Thumbnailer::SharedThumbnailKey SourceAssetBrowserEntry::CreateThumbnailKey()
    {
        return VQStd::make_shared<SourceThumbnailKey>(m_sourceUuid);
    }

    void SourceAssetBrowserEntry::PathsUpdated()
    {
        AssetBrowserEntry::PathsUpdated();
        // Comes after the base call so that the key is built from the path as that call leaves it.
        UpdateSourceControlThumbnail();
    }
} // namespace VqToolsFramework::AssetBrowser
