/*
 * Draws a slider whose groove shows the colours a caller's function gives for positions from 0 to
 * 1. The function is sampled into the stops of m_gradient whenever it is set or updateGradient is
 * called, resizeEvent stretches that gradient over the widget, and drawSlider fetches it as a
 * brush. Hovering turns the mouse position into a slider value and then into a position for the
 * tooltip function. The static size, rectangle and drawing functions work from a Config, so a
 * style can call them with its loaded record while paintEvent falls back on the defaults.
 * Callbacks run from copies because they may replace themselves.
 */
#include <VqQtComponents/Components/Widgets/GradientSlider.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/Slider.h>

#include <QApplication>
#include <QCommonStyle>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSettings>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        // Colours between two stops are interpolated by Qt, so detail in a colour function finer
        // than one eleventh of the range does not show in the groove.
        constexpr int GradientStops = 12;
        const char* const AlphaBackground = ":/stylesheet/img/UI20/alpha-background.png";

        // The rectangles of Qt's common style, which the gradient slider's own are cut from.
        const QStyle& commonStyle()
        {
            static QCommonStyle style;
            return style;
        }

        void readBorder(QSettings& settings, const QString& group, GradientSlider::Border& border)
        {
            // The group prefixes the keys read below, so both borders can use the same key names.
            // It has to be closed again, or the next group would be looked up inside this one.
            settings.beginGroup(group);
            readConfigValue<int>(settings, QStringLiteral("Thickness"), border.thickness);
            readConfigValue<QColor>(settings, QStringLiteral("Color"), border.color);
            readConfigValue<double>(settings, QStringLiteral("Radius"), border.radius);
            settings.endGroup();
        }
    } // namespace

    GradientSlider::Config GradientSlider::defaultConfig()
    {
        return Config{ 16, 6, Border{ 1, QColor("#333333"), 1.5 }, Border{ 1, QColor(Qt::white), 1.5 } };
    }

    GradientSlider::Config GradientSlider::loadConfig(QSettings& settings)
    {
        // Fields that the reader does not change keep the default look.
        Config config = defaultConfig();
        readConfigValue<int>(settings, QStringLiteral("Thickness"), config.thickness);
        readConfigValue<int>(settings, QStringLiteral("Length"), config.length);
        readBorder(settings, QStringLiteral("GrooveBorder"), config.grooveBorder);
        readBorder(settings, QStringLiteral("HandleBorder"), config.handleBorder);
        return config;
    }

    GradientSlider::GradientSlider(Qt::Orientation orientation, QWidget* parent)
        : QSlider(orientation, parent)
    {
        setProperty("class", QString::fromLatin1(s_gradientSliderClass));
        setFocusPolicy(Qt::ClickFocus);
        // Without tracking, Qt sends moves only while a button is held, and the tooltip would not
        // appear on a plain hover.
        setMouseTracking(true);
        // Until a caller sets its own function, the groove runs from black at 0 to white at 1.
        m_colorFunction = [](double position) {
            QColor color;
            color.setRgbF(position, position, position, 1.0);
            return color;
        };
        // Always the slider's current colour function, whichever was set last.
        m_toolTipFunction = [this](double position) {
            const QColor color = colorAt(position);
            return QStringLiteral("RGB: %1, %2, %3").arg(color.red()).arg(color.green()).arg(color.blue());
        };
        // This needs the colour function set above; with none it would return before making any
        // stops.
        initGradientColors();
    }

    GradientSlider::GradientSlider(QWidget* parent)
        : GradientSlider(Qt::Horizontal, parent)
    {
    }

    void GradientSlider::initGradientColors()
    {
        if (!m_colorFunction)
        {
            return;
        }
        // The function runs from a copy: one that sets another frees its own closure otherwise. Once another
        // is set, that call has already drawn its stops, which these must not overwrite.
        const ColorFunction colorFunction = m_colorFunction;
        const quint64 generation = m_colorFunctionGeneration;
        QGradientStops stops;
        for (int i = 0; i < GradientStops; ++i)
        {
            // Dividing by one less than the number of stops puts the first at 0 and the last at
            // exactly 1, so both ends of the range show their true colour.
            const double position = static_cast<double>(i) / (GradientStops - 1);
            stops.append({ position, colorFunction(position) });
            if (generation != m_colorFunctionGeneration)
            {
                return;
            }
        }
        m_gradient.setStops(stops);
    }

    void GradientSlider::setColorFunction(ColorFunction colorFunction)
    {
        m_colorFunction = std::move(colorFunction);
        // The count goes up before the stops are drawn, so that a run of initGradientColors
        // already under way sees the change when its call returns and gives up its older stops. An
        // empty function makes no new stops, and the gradient keeps those it had.
        ++m_colorFunctionGeneration;
        initGradientColors();
        update();
    }

    void GradientSlider::setToolTipFunction(ToolTipFunction toolTipFunction)
    {
        m_toolTipFunction = std::move(toolTipFunction);
    }

    void GradientSlider::updateGradient()
    {
        // For a colour function that depends on outside state: the function is the same but its
        // answers have changed, so the stops must be sampled again before the repaint.
        initGradientColors();
        update();
    }

    QColor GradientSlider::colorAt(double position) const
    {
        // Without a function there is no colour to give: an empty one would throw, from a hover too.
        const ColorFunction colorFunction = m_colorFunction;
        return colorFunction ? colorFunction(position) : QColor();
    }

    QBrush GradientSlider::gradientBrush() const
    {
        return QBrush(m_gradient);
    }

    bool GradientSlider::GetIgnoreWheelEvents() const
    {
        return m_ignoreWheelEvents;
    }

    void GradientSlider::SetIgnoreWheelEvents(bool ignore)
    {
        m_ignoreWheelEvents = ignore;
    }

    bool GradientSlider::event(QEvent* event)
    {
        if (Slider::losesTheRelease(this, event))
        {
            // The release is handled before the event itself, so that QSlider has finished the
            // press by the time it sees what follows. Calling the handler directly does not pass
            // through event() again.
            QMouseEvent release = Slider::missedRelease(this);
            mouseReleaseEvent(&release);
        }
        return QSlider::event(event);
    }

    void GradientSlider::changeEvent(QEvent* event)
    {
        if (Slider::losesTheRelease(this, event))
        {
            // As in event(), the release comes first and the base class then handles the change.
            QMouseEvent release = Slider::missedRelease(this);
            mouseReleaseEvent(&release);
        }
        QSlider::changeEvent(event);
    }

    void GradientSlider::resizeEvent(QResizeEvent* event)
    {
        QSlider::resizeEvent(event);
        const QRect contents = contentsRect();
        // The gradient uses widget coordinates, so its ends must follow each resize. A vertical
        // one runs from bottom to top, which puts position 0 at the lower end.
        m_gradient.setStart(contents.bottomLeft());
        m_gradient.setFinalStop(orientation() == Qt::Horizontal ? contents.bottomRight() : contents.topLeft());
    }

    void GradientSlider::mouseMoveEvent(QMouseEvent* event)
    {
        // The track runs from the first pixel to the last, so that the last one reads the maximum.
        const int value = Slider::valueFromPosition(this, event->pos(), width() - 1, height() - 1, height() - 1);
        // In double: the span of a range over most of the int values does not fit an int.
        const double range = double(maximum()) - double(minimum());
        // The position comes from the slider value, not from the raw pixel, so the tooltip
        // describes a value the slider can take. In a range of -50 to 150 the value 0 gives 50 /
        // 200 = 0.25. A range of a single value gives 0 instead of dividing by zero.
        const double position = range > 0 ? (double(value) - double(minimum())) / range : 0.0;
        if (m_toolTipFunction)
        {
            // From a copy, and the slider may be gone once it returns: the function may set another or delete it.
            const ToolTipFunction toolTipFunction = m_toolTipFunction;
            const QPointer<GradientSlider> alive(this);
            const QString text = toolTipFunction(position);
            if (!alive)
            {
                return;
            }
            Slider::showHoverToolTip(text, mapToGlobal(QPoint(0, 0)), this, this, width(), height(),
                QPoint(m_toolTipOffsetX, m_toolTipOffsetY));
        }
        // The base class still needs the move, since it does the dragging of the handle.
        QSlider::mouseMoveEvent(event);
    }

    void GradientSlider::wheelEvent(QWheelEvent* event)
    {
        if (m_ignoreWheelEvents)
        {
            // An ignored wheel event goes on to the parent widget, so a scroll area around the
            // slider scrolls instead of the value changing.
            event->ignore();
            return;
        }
        QSlider::wheelEvent(event);
    }

    void GradientSlider::keyPressEvent(QKeyEvent* event)
    {
        // With Shift held, the arrow keys move by a page; other keys, and arrows without Shift,
        // get QSlider's own handling.
        if (event->modifiers() & Qt::ShiftModifier)
        {
            // In 64 bits, clamped to the range: a page larger than what is left of the int range would
            // wrap to the other end.
            const auto stepBy = [this](qint64 step) {
                // With a maximum of 100, a value of 95 and a page of 10, the sum 105 is clamped to
                // 100.
                setValue(static_cast<int>(std::clamp<qint64>(qint64(value()) + step, minimum(), maximum())));
            };
            switch (event->key())
            {
            case Qt::Key_Left:
            case Qt::Key_Down:
                stepBy(-qint64(pageStep()));
                // Returning here keeps QSlider from adding its own step for the same key.
                return;
            case Qt::Key_Up:
            case Qt::Key_Right:
                stepBy(pageStep());
                return;
            default:
                break;
            }
        }
        QSlider::keyPressEvent(event);
    }

    void GradientSlider::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The library's style draws with the slider record of its configuration; any other
        // style knows nothing of the gradient, so the default look stands in.
        if (qobject_cast<const Style*>(style()) || qobject_cast<const Style*>(QApplication::style()))
        {
            style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
            return;
        }
        // The null style is fine here: the two rectangle functions that drawSlider hands it to do
        // not use it.
        drawSlider(nullptr, &option, &painter, this, defaultConfig());
    }

    int GradientSlider::sliderThickness(const Style*, const QStyleOption*, const QWidget*, const Config& config)
    {
        return config.thickness;
    }

    int GradientSlider::sliderLength(const Style*, const QStyleOption*, const QWidget*, const Config& config)
    {
        return config.length;
    }

    QRect GradientSlider::sliderHandleRect(const Style*, const QStyleOptionSlider* option, const QWidget* widget, const Config& config)
    {
        // Only the handle's place along the track is taken from the common style; its length and
        // thickness come from the configuration.
        const QRect handle = commonStyle().subControlRect(QStyle::CC_Slider, option, QStyle::SC_SliderHandle, widget);
        const int t = config.thickness;
        const int l = config.length;
        const QRect& area = option->rect;
        if (option->orientation == Qt::Horizontal)
        {
            // Centres the handle across the track. In an area of rows 0 to 19 with thickness 16, c
            // is 9 - 8 = 1 and the handle covers rows 2 to 17. QRect's corner points are
            // inclusive, hence the - 1 on the length.
            const int c = (area.top() + area.bottom()) / 2 - t / 2;
            return QRect(QPoint(handle.left(), c + 1), QPoint(handle.left() + l - 1, c + t));
        }
        const int c = (area.left() + area.right()) / 2 - t / 2;
        return QRect(QPoint(c + 1, handle.top()), QPoint(c + t, handle.top() + l - 1));
    }

    QRect GradientSlider::sliderGrooveRect(const Style*, const QStyleOptionSlider* option, const QWidget* widget, const Config& config)
    {
        const QRect groove = commonStyle().subControlRect(QStyle::CC_Slider, option, QStyle::SC_SliderGroove, widget);
        // The groove keeps the common style's extent along the track and takes the configured
        // thickness across it.
        const QSize size = option->orientation == Qt::Horizontal ? QSize(groove.width(), config.thickness)
                                                                 : QSize(config.thickness, groove.height());
        const QRect& area = option->rect;
        // Halving size - 1 matches the inclusive edges of the area: for rows 0 to 19 and thickness
        // 16 the top is 9 - 7 = 2, the same rows as the default handle.
        const QPoint topLeft(
            (area.left() + area.right()) / 2 - (size.width() - 1) / 2, (area.top() + area.bottom()) / 2 - (size.height() - 1) / 2);
        return QRect(topLeft, size);
    }

    bool GradientSlider::drawSlider(
        const Style* style, const QStyleOptionSlider* option, QPainter* painter, const QWidget* widget, const Config& config)
    {
        // The caller's painter is handed back as it came; pen, brush and render hint set below end
        // with the matching restore.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        const QPen groovePen(
            QBrush(config.grooveBorder.color), config.grooveBorder.thickness, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        // A stroke lies half on each side of its outline, so moving the outline in by half the
        // thickness keeps the whole border inside the rectangle: 0.5 for a border of 1.
        const double grooveInset = config.grooveBorder.thickness / 2.0;
        const QRectF groove =
            QRectF(sliderGrooveRect(style, option, widget, config)).adjusted(grooveInset, grooveInset, -grooveInset, -grooveInset);
        const double grooveRadius = config.grooveBorder.radius;
        painter->setPen(Qt::NoPen);
        // The background goes down first, without a border, so that it shows through wherever the
        // gradient painted over it is translucent.
        painter->setBrush(QBrush(Style::cachedPixmap(QString::fromLatin1(AlphaBackground))));
        painter->drawRoundedRect(groove, grooveRadius, grooveRadius);
        painter->setPen(groovePen);
        const auto* slider = qobject_cast<const GradientSlider*>(widget);
        // Any other widget, or none, has no gradient to give; the empty brush then leaves the
        // background visible inside the border.
        painter->setBrush(slider ? slider->gradientBrush() : QBrush());
        painter->drawRoundedRect(groove, grooveRadius, grooveRadius);

        painter->setPen(QPen(config.handleBorder.color, config.handleBorder.thickness));
        // The handle is only an outline, so the colour at the current value stays visible through
        // it.
        painter->setBrush(Qt::NoBrush);
        const double handleInset = config.handleBorder.thickness / 2.0;
        const QRectF handle =
            QRectF(sliderHandleRect(style, option, widget, config)).adjusted(handleInset, handleInset, -handleInset, -handleInset);
        painter->drawRoundedRect(handle, config.handleBorder.radius, config.handleBorder.radius);

        painter->restore();
        return true;
    }
} // namespace VqQtComponents
