#pragma once
// A folder of the tree: the root of a scan folder, a gem's folder or any
// folder below them. Each folder has a random id of its own, by which drag
// and clipboard data name it. A folder can only be made while the entry cache
// exists.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>

namespace VqToolsFramework::AssetBrowser
{
    class FolderAssetBrowserEntry : public AssetBrowserEntry
    {
    public:
        VQ_RTTI(FolderAssetBrowserEntry, "{938E6FCD-1582-4B63-A7EA-5C4FD28CABDC}", AssetBrowserEntry);

        FolderAssetBrowserEntry();
        ~FolderAssetBrowserEntry() override;

        AssetEntryType GetEntryType() const override { return AssetEntryType::Folder; }
        bool IsScanFolder() const { return m_isScanFolder; }
        bool IsGemFolder() const { return m_isGemFolder; }
        const VQ::Uuid& GetFolderUuid() const { return m_folderUuid; }

        //! Null when there is no cache or no such folder.
        static const FolderAssetBrowserEntry* GetFolderByUuid(const VQ::Uuid& folderUuid);

    protected:
        Thumbnailer::SharedThumbnailKey CreateThumbnailKey() override;
        void UpdateChildPaths(AssetBrowserEntry* child) const override;

    private:
        bool m_isScanFolder = false;
        bool m_isGemFolder = false;
        VQ::Uuid m_folderUuid;

        friend class RootAssetBrowserEntry;
    };
} // namespace VqToolsFramework::AssetBrowser
