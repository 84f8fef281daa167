/*
 * Chooses and loads the icon shown for a product asset. A key reads its asset type from the
 * catalog when it is built, the cache accepts only such keys, and Load turns the type into an icon
 * path and then a pixmap. Success and failure both end in a queued update, so the state must be
 * set before that call.
 */
#include <VqToolsFramework/AssetBrowser/Thumbnails/ProductThumbnail.h>

#include <VqToolsFramework/AssetBrowser/Thumbnails/SourceThumbnail.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

namespace VqToolsFramework::AssetBrowser
{
    ProductThumbnailKey::ProductThumbnailKey(const VQ::Data::AssetId& assetId)
        : m_assetId(assetId)
    {
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, assetId);
        m_assetType = info.m_assetType;
    }

    VQ::u64 ProductThumbnailKey::GetHash() const
    {
        return UuidPrefixHash(m_assetType);
    }

    bool ProductThumbnailKey::Equals(const ThumbnailKey* other) const
    {
        // Products of one type share a hash, so the asset id is what tells them apart. The base
        // comparison runs first and guards the cast.
        return ThumbnailKey::Equals(other) && static_cast<const ProductThumbnailKey*>(other)->m_assetId == m_assetId;
    }

    ProductThumbnail::ProductThumbnail(Thumbnailer::SharedThumbnailKey key)
        : Thumbnail(std::move(key))
    {
    }

    VQStd::string ProductThumbnail::FindIconPath(const VQ::Data::AssetType& assetType)
    {
        const char* icon = nullptr;
        VQ::AssetTypeInfoBus::EventResult(icon, assetType, &VQ::AssetTypeInfo::GetBrowserIcon);
        VQStd::string iconPath = icon ? icon : "";
        if (iconPath.empty())
        {
            // Deliberately not under the engine root: it is resolved against the working folder.
            return "Icons/AssetBrowser/DefaultProduct_16.svg";
        }
        // A Qt resource path (leading colon) or an absolute path needs no source lookup. Reading
        // the first character relies on the empty case having returned above.
        if (iconPath[0] == ':' || !VQ::StringFunc::Path::IsRelative(iconPath.c_str()))
        {
            return iconPath;
        }
        VQStd::string resolved;
        // An icon unknown as a source is returned still relative, and Load tries it as it stands.
        return FindIconAsSource(iconPath, resolved) ? resolved : iconPath;
    }

    void ProductThumbnail::Load()
    {
        SetState(State::Loading);
        auto* key = VQ::RttiCast<ProductThumbnailKey>(m_key.get());
        if (!key)
        {
            VQ_Assert(false, "Incorrect key type, excpected ProductThumbnailKey");
            SetState(State::Failed);
            QueueThumbnailUpdated();
            return;
        }
        m_pixmap.load(QString::fromUtf8(FindIconPath(key->GetAssetType()).c_str()));
        // QPixmap stays null when the file is missing or unreadable, which becomes the Failed
        // state.
        SetState(m_pixmap.isNull() ? State::Failed : State::Ready);
        QueueThumbnailUpdated();
    }

    bool ProductThumbnailCache::IsSupportedThumbnail(Thumbnailer::SharedThumbnailKey key) const
    {
        return key && key->RTTI_IsTypeOf(ProductThumbnailKey::RTTI_Type());
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_ProductThumbnail.cpp"
