#pragma once
// Draws the thumbnail of one key, scaled to the widget, and repaints whenever
// the key announces a new picture. Square: its height follows its width.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/std/containers.h>

#include <QMetaObject>
#include <QWidget>

namespace VqToolsFramework::Thumbnailer
{
    class ThumbnailWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit ThumbnailWidget(QWidget* parent = nullptr);
        ~ThumbnailWidget() override;

        void SetThumbnailKey(VQStd::shared_ptr<ThumbnailKey> key);
        void ClearThumbnail();
        const VQStd::shared_ptr<ThumbnailKey>& GetThumbnailKey() const { return m_key; }

        QSize sizeHint() const override;
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int width) const override { return width; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        VQStd::shared_ptr<ThumbnailKey> m_key;
        QMetaObject::Connection m_updated;
    };
} // namespace VqToolsFramework::Thumbnailer
