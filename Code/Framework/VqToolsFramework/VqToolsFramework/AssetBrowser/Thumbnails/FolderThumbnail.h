#pragma once
// Every folder shows the same picture: folder keys hash alike and compare
// equal, so the folder cache holds one thumbnail that all folders share.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetBrowser
{
    class FolderThumbnailKey : public Thumbnailer::ThumbnailKey
    {
        Q_OBJECT
    public:
        VQ_RTTI(FolderThumbnailKey, "{47B5423B-1324-46AD-BBA9-791D5C4116B5}", Thumbnailer::ThumbnailKey);

        explicit FolderThumbnailKey(const char* folderPath);
        const VQStd::string& GetFolderPath() const { return m_folderPath; }

    protected:
        VQStd::string m_folderPath;
    };

    class FolderThumbnail : public Thumbnailer::Thumbnail
    {
        Q_OBJECT
    public:
        explicit FolderThumbnail(Thumbnailer::SharedThumbnailKey key);
        void Load() override;
    };

    class FolderThumbnailCache : public Thumbnailer::ThumbnailCache<FolderThumbnail>
    {
    public:
        const char* GetProviderName() const override { return "Folder Thumbnails"; }

    protected:
        bool IsSupportedThumbnail(Thumbnailer::SharedThumbnailKey key) const override;
    };
} // namespace VqToolsFramework::AssetBrowser
