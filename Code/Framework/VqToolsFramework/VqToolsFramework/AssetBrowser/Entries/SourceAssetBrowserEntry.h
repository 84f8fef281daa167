#pragma once
// A source file of the tree, with the products compiled from it as children.
// It carries two thumbnail keys: its icon and its source-control badge.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/Thumbnails/SourceControlThumbnail.h>

namespace VqToolsFramework::AssetBrowser
{
    class SourceAssetBrowserEntry : public AssetBrowserEntry
    {
    public:
        VQ_RTTI(SourceAssetBrowserEntry, "{9FD4FF76-4CC3-4E96-953F-5BF63C2E1F1D}", AssetBrowserEntry);

        SourceAssetBrowserEntry() = default;
        ~SourceAssetBrowserEntry() override;

        AssetEntryType GetEntryType() const override { return AssetEntryType::Source; }
        QVariant data(int column) const override;

        VQ::s64 GetFileID() const { return m_fileId; }
        VQ::s64 GetSourceID() const { return m_sourceId; }
        VQ::s64 GetScanFolderID() const { return m_scanFolderId; }
        const VQ::Uuid& GetSourceUuid() const { return m_sourceUuid; }
        VQStd::shared_ptr<Thumbnailer::SourceControlThumbnailKey> GetSourceControlThumbnailKey() const
        {
            return m_sourceControlThumbnailKey;
        }
        //! The extension (with its dot) and the file name without it, of the full path.
        VQStd::string GetExtension() const;
        VQStd::string GetFileName() const;
        //! The type of the first product child with a type; null when none.
        VQ::Data::AssetType GetPrimaryAssetType() const;
        bool HasProductType(const VQ::Data::AssetType& assetType) const;
        void UpdateSourceControlThumbnail();

        //! Null when there is no cache or no such source.
        static const SourceAssetBrowserEntry* GetSourceByUuid(const VQ::Uuid& sourceUuid);

    protected:
        Thumbnailer::SharedThumbnailKey CreateThumbnailKey() override;
        void PathsUpdated() override;

        VQStd::string m_extension;
        VQ::s64 m_fileId = -1;
        VQ::s64 m_sourceId = -1;
        VQ::s64 m_scanFolderId = -1;
        VQ::Uuid m_sourceUuid;
        VQStd::shared_ptr<Thumbnailer::SourceControlThumbnailKey> m_sourceControlThumbnailKey;

        friend class RootAssetBrowserEntry;
    };
} // namespace VqToolsFramework::AssetBrowser
