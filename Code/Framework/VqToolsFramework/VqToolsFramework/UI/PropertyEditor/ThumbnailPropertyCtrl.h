#pragma once
// The small square preview at the left of an asset property: the referenced
// asset's thumbnail, or a picture the caller supplies, or an empty-slot line
// when there is neither. Hovering shows a 180-pixel preview beside the grid;
// an optional drop-down arrow lets it act as a button. GUI thread only.

#include <VqToolsFramework/Thumbnails/Thumbnail.h>

#include <VqCore/std/containers.h>

#include <QWidget>

class QLabel;

namespace VqToolsFramework
{
    class AspectRatioAwarePixmapWidget;

    namespace Thumbnailer
    {
        class ThumbnailWidget;
    }

    class ThumbnailPropertyCtrl : public QWidget
    {
        Q_OBJECT
    public:
        explicit ThumbnailPropertyCtrl(QWidget* parent = nullptr);
        ~ThumbnailPropertyCtrl() override;

        void SetThumbnailKey(VQStd::shared_ptr<Thumbnailer::ThumbnailKey> key);
        void ClearThumbnail();
        void SetCustomThumbnailEnabled(bool enabled);
        void SetCustomThumbnailPixmap(const QPixmap& pixmap);
        //! 40 pixels wide with the arrow, 24 without.
        void ShowDropDownArrow(bool visible);
        //! Exactly one of the three small pictures shows; the enlarged ones only while hovered.
        void UpdateVisibility();

        Thumbnailer::ThumbnailWidget* GetThumbnail() const { return m_thumbnail; }
        Thumbnailer::ThumbnailWidget* GetEnlargedThumbnail() const { return m_thumbnailEnlarged; }
        QLabel* GetCustomThumbnail() const { return m_customThumbnail; }
        QLabel* GetEnlargedCustomThumbnail() const { return m_customThumbnailEnlarged; }
        QLabel* GetEmptyThumbnail() const { return m_emptyThumbnail; }
        AspectRatioAwarePixmapWidget* GetDropDownArrow() const { return m_dropDownArrow; }

    signals:
        void clicked();

    protected:
        bool event(QEvent* event) override;
        void enterEvent(QEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        void EndHover();
        VQStd::shared_ptr<Thumbnailer::ThumbnailKey> m_key;
        Thumbnailer::ThumbnailWidget* m_thumbnail = nullptr;
        Thumbnailer::ThumbnailWidget* m_thumbnailEnlarged = nullptr;
        QLabel* m_customThumbnail = nullptr;
        QLabel* m_customThumbnailEnlarged = nullptr;
        bool m_customThumbnailEnabled = false;
        QLabel* m_emptyThumbnail = nullptr;
        AspectRatioAwarePixmapWidget* m_dropDownArrow = nullptr;
    };
} // namespace VqToolsFramework
