#pragma once
// Shows a pixmap scaled to fit with its aspect ratio kept, centred, and asks
// layouts for the height that keeps the picture's proportions at a width. The
// scaled copy is made again only when the size it is drawn at changes.

#include <QPixmap>
#include <QWidget>

namespace VqToolsFramework
{
    class AspectRatioAwarePixmapWidget : public QWidget
    {
    public:
        explicit AspectRatioAwarePixmapWidget(QWidget* parent = nullptr);

        void setPixmap(const QPixmap& pixmap);

        bool hasHeightForWidth() const override;
        //! -1 for a picture without area.
        int heightForWidth(int width) const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QPixmap m_pixmap;
        QPixmap m_scaledPixmap;
    };
} // namespace VqToolsFramework
