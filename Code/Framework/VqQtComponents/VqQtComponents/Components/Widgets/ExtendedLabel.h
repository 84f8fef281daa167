#pragma once
// A label that keeps its pixmap scaled to its size as it is resized: fitting
// the label (within an optional maximum given by the dynamic property
// "pixmapSize"), or filling it with the pixmap's aspect ratio. It reports
// presses as clicked() and answers height-for-width from the pixmap's
// proportions. The unscaled pixmap is kept, so resizing never degrades it.
// GUI thread only.

#include <QLabel>
#include <QPixmap>

namespace VqQtComponents
{
    class ExtendedLabel : public QLabel
    {
        Q_OBJECT
    public:
        explicit ExtendedLabel(QWidget* parent = nullptr);

        int heightForWidth(int width) const override;
        QSize minimumSizeHint() const override;
        static double aspectRatio(int width, int height);

    Q_SIGNALS:
        void clicked();

    public Q_SLOTS:
        void setPixmap(const QPixmap& p);
        void setPixmapKeepAspectRatio(const QPixmap& pixmap);
        void setText(const QString& text);
        void resizeEvent(QResizeEvent* event) override;

    protected:
        void mousePressEvent(QMouseEvent* event) override;

    private:
        void rescale();

        QPixmap m_pixmap;
        QSize m_pixmapSize{ -1, -1 };
        bool m_keepAspectRatio = false;
    };
} // namespace VqQtComponents
