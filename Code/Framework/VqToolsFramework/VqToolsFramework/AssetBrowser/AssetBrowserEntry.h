#pragma once
// The entries an asset picker hands back. Only product entries carry an asset
// id; code that needs one converts with dynamic_cast and treats other kinds as
// a wrong pick.

#include <VqCore/Asset/AssetCommon.h>

#include <QString>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry
    {
    public:
        virtual ~AssetBrowserEntry() = default;

        //! The drag and clipboard format that carries entries.
        static QString GetMimeType() { return QStringLiteral("editor/assetinformation/entry"); }
    };

    //! The entry of a product asset.
    class ProductAssetBrowserEntry : public AssetBrowserEntry
    {
    public:
        explicit ProductAssetBrowserEntry(const VQ::Data::AssetId& assetId, const QString& relativePath = QString())
            : m_assetId(assetId)
            , m_relativePath(relativePath)
        {
        }
        const VQ::Data::AssetId& GetAssetId() const { return m_assetId; }
        //! The product's path relative to the asset cache; empty when the picker did not say.
        const QString& GetRelativePath() const { return m_relativePath; }

    private:
        VQ::Data::AssetId m_assetId;
        QString m_relativePath;
    };
} // namespace VqToolsFramework::AssetBrowser
