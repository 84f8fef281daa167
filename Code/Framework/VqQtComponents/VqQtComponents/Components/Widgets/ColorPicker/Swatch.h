#pragma once
// One colour painted as a framed patch, the alpha background image showing
// through transparent colours. Channels above 1 are painted clamped. The frame
// comes from the style (its style sheet). A colour within 0.001 per channel of
// the current one is no change. The palette view's item delegate paints every
// entry through a hidden swatch (drawSwatch); the colour preview shows swatches
// as widgets.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <QFrame>

class QStyleOption;

namespace VqQtComponents
{
    class Swatch : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(VQ::Color color READ color WRITE setColor NOTIFY colorChanged)
    public:
        explicit Swatch(QWidget* parent = nullptr);
        Swatch(const VQ::Color& color, QWidget* parent = nullptr);

        VQ::Color color() const;
        void setColor(const VQ::Color& color);

        //! Paints the swatch into the painter at the offset; only for a frame option
        //! (QStyleOption::SO_Frame), else false with nothing painted.
        bool drawSwatch(const QStyleOption* option, QPainter* painter, const QPoint& offset = QPoint()) const;

    Q_SIGNALS:
        void colorChanged(const VQ::Color& color);

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        VQ::Color m_color = VQ::Color(0.0f, 0.0f, 0.0f, 0.0f);
    };
} // namespace VqQtComponents
