/*
 * Prepares two pictures that are complete when their constructors return, so neither overrides
 * Load nor queues an update signal.
 */
#include <VqToolsFramework/Thumbnails/PlaceholderThumbnails.h>

#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>

namespace VqToolsFramework::Thumbnailer
{
    LoadingThumbnail::LoadingThumbnail()
        : Thumbnail(VQStd::make_shared<ThumbnailKey>())
    {
        m_pixmap = QPixmap(1, 1);
        m_pixmap.fill(Qt::black);
        SetState(State::Ready);
    }

    MissingThumbnail::MissingThumbnail()
        : Thumbnail(VQStd::make_shared<ThumbnailKey>())
    {
        m_pixmap.load(QString::fromUtf8(EngineIconPath("Assets/Editor/Icons/AssetBrowser/Default_16.svg").c_str()));
        // A failed load leaves the pixmap null, so this check stands in for load's own result.
        SetState(m_pixmap.isNull() ? State::Failed : State::Ready);
    }
} // namespace VqToolsFramework::Thumbnailer

#include "moc_PlaceholderThumbnails.cpp"
