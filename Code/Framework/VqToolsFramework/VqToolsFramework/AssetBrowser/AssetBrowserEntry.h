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
        explicit ProductAssetBrowserEntry(const VQ::Data::AssetId& assetId)
            : m_assetId(assetId)
        {
        }
        const VQ::Data::AssetId& GetAssetId() const { return m_assetId; }

    private:
        VQ::Data::AssetId m_assetId;
    };
} // namespace VqToolsFramework::AssetBrowser
