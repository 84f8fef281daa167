#pragma once
// The entries an asset picker hands back. Only product entries carry an asset
// id; code that needs one converts with dynamic_cast and treats other kinds as
// a wrong pick.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/string/string.h>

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
        ProductAssetBrowserEntry(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType, const QString& name,
                                 const VQStd::string& fullPath)
            : m_assetId(assetId)
            , m_assetType(assetType)
            , m_name(name)
            , m_fullPath(fullPath)
        {
        }
        const VQ::Data::AssetId& GetAssetId() const { return m_assetId; }
        const VQ::Data::AssetType& GetAssetType() const { return m_assetType; }
        //! The product's display name.
        const QString& GetName() const { return m_name; }
        //! The product file's full path; empty when the picker did not say.
        const VQStd::string& GetFullPath() const { return m_fullPath; }

    private:
        VQ::Data::AssetId m_assetId;
        VQ::Data::AssetType m_assetType;
        QString m_name;
        VQStd::string m_fullPath;
    };
} // namespace VqToolsFramework::AssetBrowser
