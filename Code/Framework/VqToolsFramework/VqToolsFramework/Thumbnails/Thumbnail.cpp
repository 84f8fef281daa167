#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <QTimer>

namespace VqToolsFramework::Thumbnailer
{
    void ThumbnailKey::SetReady(bool ready)
    {
        m_ready = ready;
        QTimer::singleShot(0, this, [this] { emit ThumbnailUpdated(); });
    }

    bool ThumbnailKey::UpdateThumbnail()
    {
        if (m_ready)
        {
            emit ThumbnailUpdateRequested();
        }
        return m_ready;
    }

    bool ThumbnailKey::Equals(const ThumbnailKey* other) const
    {
        return other && RTTI_GetType() == other->RTTI_GetType();
    }

    Thumbnail::Thumbnail(SharedThumbnailKey key)
        : m_lastTimeUpdated(std::chrono::steady_clock::now())
        , m_key(std::move(key))
    {
    }

    bool Thumbnail::CanAttemptReload() const
    {
        return std::chrono::steady_clock::now() > m_lastTimeUpdated.load() + ReloadDelay;
    }

    void Thumbnail::QueueThumbnailUpdated()
    {
        // A zero-delay timer with this object as receiver is posted to the thumbnail's own
        // thread, so a job worker's completion reaches the UI thread; the time is stored first,
        // so that whoever the signal reaches reads it.
        m_lastTimeUpdated = std::chrono::steady_clock::now();
        QTimer::singleShot(0, this, [this] { emit ThumbnailUpdated(); });
    }
} // namespace VqToolsFramework::Thumbnailer

#include "moc_Thumbnail.cpp"
