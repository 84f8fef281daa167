#pragma once
// A product shows the browser icon its asset type declares, else the default
// product icon. The key's asset type is asked of the catalog once, when the
// key is made.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VqToolsFramework::AssetBrowser
{
    class ProductThumbnailKey : public Thumbnailer::ThumbnailKey
    {
        Q_OBJECT
    public:
        VQ_RTTI(ProductThumbnailKey, "{00FED34F-3D86-41B0-802F-9BD218DA1F0D}", Thumbnailer::ThumbnailKey);

        explicit ProductThumbnailKey(const VQ::Data::AssetId& assetId);
        const VQ::Data::AssetId& GetAssetId() const { return m_assetId; }
        //! The null uuid when the catalog does not know the asset.
        const VQ::Data::AssetType& GetAssetType() const { return m_assetType; }

        //! The first 8 bytes of the asset type: all products of a type share a bucket.
        VQ::u64 GetHash() const override;
        bool Equals(const ThumbnailKey* other) const override;

    protected:
        VQ::Data::AssetId m_assetId;
        VQ::Data::AssetType m_assetType;
    };

    class ProductThumbnail : public Thumbnailer::Thumbnail
    {
        Q_OBJECT
    public:
        explicit ProductThumbnail(Thumbnailer::SharedThumbnailKey key);
        void Load() override;

        //! The icon file to load for products of the asset type.
        static VQStd::string FindIconPath(const VQ::Data::AssetType& assetType);
    };

    class ProductThumbnailCache : public Thumbnailer::ThumbnailCache<ProductThumbnail>
    {
    public:
        const char* GetProviderName() const override { return "Product Thumbnails"; }

    protected:
        bool IsSupportedThumbnail(Thumbnailer::SharedThumbnailKey key) const override;
    };
} // namespace VqToolsFramework::AssetBrowser
