#pragma once
// The colour picker's comparison bar: the selected colour on the left half, the
// current colour on the right, both over the chequered alpha background. A click
// picks the colour of a half, a right click asks for a menu about it, and
// dragging a half carries its colour away as a one-colour palette that palette
// views accept. Colours within one 8-bit step of the shown ones are no change.
// Hit-testing splits at half the contents width, measured from the widget's
// left edge (not the contents' left edge), as the picker has always done.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <QFrame>

namespace VqQtComponents
{
    class Swatch;

    class ColorPreview : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(VQ::Color currentColor READ currentColor WRITE setCurrentColor)
        Q_PROPERTY(VQ::Color selectedColor READ selectedColor WRITE setSelectedColor)
    public:
        explicit ColorPreview(QWidget* parent = nullptr);

        VQ::Color currentColor() const;
        VQ::Color selectedColor() const;
        //! The selected colour left of half the contents width, else the current colour.
        VQ::Color colorUnderPoint(const QPoint& point) const;

        QSize sizeHint() const override;

    Q_SIGNALS:
        void colorSelected(const VQ::Color& color);
        void colorContextMenuRequested(const QPoint& pos, const VQ::Color& color);

    public Q_SLOTS:
        void setCurrentColor(const VQ::Color& color);
        void setSelectedColor(const VQ::Color& color);

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        VQ::Color m_currentColor = VQ::Color(0.0f, 0.0f, 0.0f, 1.0f);
        VQ::Color m_selectedColor = VQ::Color(0.0f, 0.0f, 0.0f, 1.0f);
        QPoint m_dragStartPosition;
        Swatch* m_swatch;
    };
} // namespace VqQtComponents
