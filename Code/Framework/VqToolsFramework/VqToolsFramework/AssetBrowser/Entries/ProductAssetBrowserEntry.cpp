/*
 * Serves a product's database fields to the view and ties the product to its slot in the entry
 * cache. The root fills the fields and enters the slot under the asset id; lookups read it, and
 * the destructor takes it out again.
 */
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>

#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/ProductThumbnail.h>

namespace VqToolsFramework::AssetBrowser
{
    ProductAssetBrowserEntry::~ProductAssetBrowserEntry()
    {
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            // As for a source: the slot goes only while it names this product.
            const auto found = cache->m_productAssetIdMap.find(m_assetId);
            if (found != cache->m_productAssetIdMap.end() && found->second == this)
            {
                cache->m_productAssetIdMap.erase(found);
            }
        }
    }

    QVariant ProductAssetBrowserEntry::data(int column) const
    {
        // Columns known here are answered with fixed-width integers; a column number without a
        // case, even one outside the enumeration, goes to the base class.
        switch (static_cast<Column>(column))
        {
        case Column::ProductID:
            return QVariant::fromValue<qint64>(m_productId);
        case Column::JobID:
            return QVariant::fromValue<qint64>(m_jobId);
        case Column::SubID:
            return QVariant::fromValue<quint32>(m_assetId.m_subId);
        default:
            return AssetBrowserEntry::data(column);
        }
    }

    void ProductAssetBrowserEntry::SetThumbnailDirty()
    {
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            // A product not yet attached has no parent to mark. The dirty entries form a set, so
            // marking several products of one source holds that source once.
            if (m_parentAssetEntry)
            {
                cache->m_dirtyThumbnailEntries.insert(m_parentAssetEntry);
            }
            cache->m_dirtyThumbnailEntries.insert(this);
        }
    }

    const ProductAssetBrowserEntry* ProductAssetBrowserEntry::GetProductByAssetId(const VQ::Data::AssetId& assetId)
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return nullptr;
        }
        // Looked up with find, not the index operator, which would insert a null slot for an
        // unknown id.
        auto found = cache->m_productAssetIdMap.find(assetId);
        return found != cache->m_productAssetIdMap.end() ? found->second : nullptr;
    }

    Thumbnailer::SharedThumbnailKey ProductAssetBrowserEntry::CreateThumbnailKey()
    {
        return VQStd::make_shared<ProductThumbnailKey>(m_assetId);
    }
} // namespace VqToolsFramework::AssetBrowser
