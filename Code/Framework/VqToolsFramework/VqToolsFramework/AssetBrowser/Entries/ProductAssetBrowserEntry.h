#pragma once
// A product the asset processor compiled from a source; the source is its
// parent. Its paths are set by the root before it is attached.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VqToolsFramework::AssetBrowser
{
    class ProductAssetBrowserEntry : public AssetBrowserEntry
    {
    public:
        VQ_RTTI(ProductAssetBrowserEntry, "{52C02087-D68B-4E9D-BB8A-01E43CE51BA2}", AssetBrowserEntry);

        ProductAssetBrowserEntry() = default;
        ~ProductAssetBrowserEntry() override;

        AssetEntryType GetEntryType() const override { return AssetEntryType::Product; }
        QVariant data(int column) const override;

        VQ::s64 GetProductID() const { return m_productId; }
        VQ::s64 GetJobID() const { return m_jobId; }
        const VQ::Data::AssetId& GetAssetId() const { return m_assetId; }
        const VQ::Data::AssetType& GetAssetType() const { return m_assetType; }
        const VQStd::string& GetAssetTypeString() const { return m_assetTypeString; }

        //! Marks the source as well, whose row shows the product's picture too.
        void SetThumbnailDirty() override;

        //! Null when there is no cache or no such product.
        static const ProductAssetBrowserEntry* GetProductByAssetId(const VQ::Data::AssetId& assetId);

    protected:
        Thumbnailer::SharedThumbnailKey CreateThumbnailKey() override;

        VQ::s64 m_productId = -1;
        VQ::s64 m_jobId = -1;
        VQ::Data::AssetId m_assetId;
        VQ::Data::AssetType m_assetType;
        VQStd::string m_assetTypeString;

        friend class RootAssetBrowserEntry;
    };
} // namespace VqToolsFramework::AssetBrowser
