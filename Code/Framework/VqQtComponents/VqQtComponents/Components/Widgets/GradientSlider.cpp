#include <VqQtComponents/Components/Widgets/GradientSlider.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

namespace VqQtComponents
{
    namespace
    {
        constexpr int GradientStops = 12;
        constexpr int HandleWidth = 3;
    } // namespace

    GradientSlider::GradientSlider(QWidget* parent)
        : QSlider(Qt::Horizontal, parent)
    {
        setMouseTracking(true);
    }

    void GradientSlider::setColorFunction(ColorFunction colorFunction)
    {
        m_colorFunction = std::move(colorFunction);
    }

    void GradientSlider::setToolTipFunction(ToolTipFunction toolTipFunction)
    {
        m_toolTipFunction = std::move(toolTipFunction);
    }

    void GradientSlider::updateGradient()
    {
        QGradientStops stops;
        for (int i = 0; i < GradientStops; ++i)
        {
            const double position = static_cast<double>(i) / (GradientStops - 1);
            stops.append({ position, colorAt(position) });
        }
        m_gradient.setStops(stops);
        update();
    }

    QColor GradientSlider::colorAt(double position) const
    {
        return m_colorFunction ? m_colorFunction(position) : QColor();
    }

    void GradientSlider::SetIgnoreWheelEvents(bool ignore)
    {
        m_ignoreWheelEvents = ignore;
    }

    void GradientSlider::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        const QRect track = rect();
        QLinearGradient gradient = m_gradient;
        gradient.setStart(track.left(), 0);
        gradient.setFinalStop(track.right(), 0);
        painter.fillRect(track, gradient);

        const int x = track.left() + QStyle::sliderPositionFromValue(minimum(), maximum(), value(), track.width() - HandleWidth);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRect(QRect(x, track.top(), HandleWidth, track.height() - 1));
    }

    void GradientSlider::mouseMoveEvent(QMouseEvent* event)
    {
        QSlider::mouseMoveEvent(event);
        if (m_toolTipFunction)
        {
            // The track spans the whole width: its first pixel is the minimum, its last the maximum.
            const int range = maximum() - minimum();
            const double fraction = width() > 1 ? qBound(0.0, event->pos().x() / (width() - 1.0), 1.0) : 0.0;
            const int hovered = minimum() + qRound(range * fraction);
            const double position = range > 0 ? static_cast<double>(hovered - minimum()) / range : 0.0;
            QToolTip::showText(event->globalPos(), m_toolTipFunction(position), this);
        }
    }

    void GradientSlider::wheelEvent(QWheelEvent* event)
    {
        if (m_ignoreWheelEvents)
        {
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }
} // namespace VqQtComponents
