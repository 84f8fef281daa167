#pragma once
// Paints the thumbnail of one key, scaled to fit and centred. It keeps only
// the key and asks the thumbnailer afresh at every paint, so it shows the
// placeholders and later the picture without state of its own; it repaints
// whenever the key announces a change. Its height follows its width.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <QWidget>

namespace VqToolsFramework::Thumbnailer
{
    class ThumbnailWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit ThumbnailWidget(QWidget* parent = nullptr);
        ~ThumbnailWidget() override = default;

        //! Cuts the old key's connections to this widget, follows the new key and repaints at once.
        void SetThumbnailKey(SharedThumbnailKey key);
        //! Cuts the key's connections to this widget, releases the key and repaints.
        void ClearThumbnail();
        const SharedThumbnailKey& GetThumbnailKey() const { return m_key; }

        QSize sizeHint() const override;
        int heightForWidth(int width) const override { return width; }

    public slots:
        void RepaintThumbnail();

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        SharedThumbnailKey m_key;
    };
} // namespace VqToolsFramework::Thumbnailer
