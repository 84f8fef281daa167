#pragma once
// Thumbnails of a fixed picture and a thumbnailer that answers them, for tests
// of widgets that paint keys.

#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>

namespace VqTest
{
    //! A thumbnail whose picture and state a test sets directly.
    class FixedThumbnail : public VqToolsFramework::Thumbnailer::Thumbnail
    {
    public:
        FixedThumbnail(VqToolsFramework::Thumbnailer::SharedThumbnailKey key, const QPixmap& pixmap, State state = State::Ready)
            : Thumbnail(std::move(key))
        {
            m_pixmap = pixmap;
            SetState(state);
        }
    };

    inline QPixmap FilledPixmap(int width, int height, const QColor& color)
    {
        QPixmap pixmap(width, height);
        pixmap.fill(color);
        return pixmap;
    }

    //! Answers one thumbnail for every key while connected.
    class FixedThumbnailer : public VqToolsFramework::Thumbnailer::ThumbnailerRequestBus::Handler
    {
    public:
        explicit FixedThumbnailer(VqToolsFramework::Thumbnailer::SharedThumbnail thumbnail)
            : m_thumbnail(std::move(thumbnail))
        {
            BusConnect();
        }
        ~FixedThumbnailer() override { BusDisconnect(); }

        void RegisterThumbnailProvider(VqToolsFramework::Thumbnailer::SharedThumbnailProvider) override {}
        void UnregisterThumbnailProvider(const char*) override {}
        VqToolsFramework::Thumbnailer::SharedThumbnail GetThumbnail(VqToolsFramework::Thumbnailer::SharedThumbnailKey) override
        {
            ++m_requests;
            return m_thumbnail;
        }
        bool IsLoading(VqToolsFramework::Thumbnailer::SharedThumbnailKey) override { return false; }

        VqToolsFramework::Thumbnailer::SharedThumbnail m_thumbnail;
        int m_requests = 0;
    };
} // namespace VqTest
