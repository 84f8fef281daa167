/*
 * Gives every folder the same picture: the key carries a folder path, but Load always reads one
 * fixed icon, and the cache only decides by key type whether a thumbnail belongs to it.
 */
#include <VqToolsFramework/AssetBrowser/Thumbnails/FolderThumbnail.h>

#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::AssetBrowser
{
    FolderThumbnailKey::FolderThumbnailKey(const char* folderPath)
        : m_folderPath(folderPath ? folderPath : "")
    {
    }

    FolderThumbnail::FolderThumbnail(Thumbnailer::SharedThumbnailKey key)
        : Thumbnail(std::move(key))
    {
    }

    void FolderThumbnail::Load()
    {
        SetState(State::Loading);
        // The picture does not depend on the folder, so a wrong key does not stop it.
        VQ_Assert(VQ::RttiCast<FolderThumbnailKey>(m_key.get()), "Incorrect key type, excpected FolderThumbnailKey");
        m_pixmap.load(QString::fromUtf8(Thumbnailer::EngineIconPath("Assets/Editor/Icons/AssetBrowser/Folder_80.svg").c_str()));
        // A pixmap that could not be loaded stays null, which tells failure from success. The
        // state is set before the update is queued.
        SetState(m_pixmap.isNull() ? State::Failed : State::Ready);
        QueueThumbnailUpdated();
    }

    bool FolderThumbnailCache::IsSupportedThumbnail(Thumbnailer::SharedThumbnailKey key) const
    {
        // A null key is refused before its type is asked for.
        return key && key->RTTI_IsTypeOf(FolderThumbnailKey::RTTI_Type());
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_FolderThumbnail.cpp"
