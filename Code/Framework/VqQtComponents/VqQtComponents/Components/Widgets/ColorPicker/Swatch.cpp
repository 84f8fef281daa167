/*
 * Holds one colour and paints it through a single routine, used by the widget's own paint event
 * and by callers that bring their own painter. setColor changes the stored colour and asks for a
 * repaint. drawSwatch reads that colour and the widget's size but changes neither.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/Swatch.h>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace VqQtComponents
{
    namespace
    {
        constexpr float Closeness = 0.001f;
        constexpr int MinimumSide = 8;
    } // namespace

    Swatch::Swatch(QWidget* parent)
        : Swatch(VQ::Color(0.0f, 0.0f, 0.0f, 0.0f), parent)
    {
    }

    Swatch::Swatch(const VQ::Color& color, QWidget* parent)
        : QFrame(parent)
        , m_color(color)
    {
        setMinimumSize(MinimumSide, MinimumSide);
    }

    VQ::Color Swatch::color() const
    {
        return m_color;
    }

    void Swatch::setColor(const VQ::Color& color)
    {
        // Compares with the stored colour, so small steps add up: from 0.5, a change to 0.5005 is
        // dropped, but a following 0.5015 gets through.
        if (AreCloseWithin(m_color, color, Closeness))
        {
            return;
        }
        m_color = color;
        // Repainted before the signal: a listener may delete the swatch.
        update();
        Q_EMIT colorChanged(m_color);
    }

    bool Swatch::drawSwatch(const QStyleOption* option, QPainter* painter, const QPoint& offset) const
    {
        if (option->type != QStyleOption::SO_Frame)
        {
            return false;
        }
        painter->save();
        painter->translate(offset);
        painter->setPen(Qt::NoPen);
        // The fill covers this widget's contentsRect, not option->rect, so a caller painting
        // elsewhere must size the swatch first. The frame comes after it, to lie on top.
        painter->fillRect(contentsRect(), MakeAlphaBrush(toQColor(m_color), 1.0));
        style()->drawPrimitive(QStyle::PE_Frame, option, painter, this);
        painter->restore();
        return true;
    }

    void Swatch::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        drawSwatch(&option, &painter, QPoint());
    }
} // namespace VqQtComponents
