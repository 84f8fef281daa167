/*
 * Paints one plane of HSV colours into a cached pixmap and turns mouse positions over it into hue,
 * saturation and value. A left press starts a pick, moves continue it and the release ends it,
 * with m_selecting marking the time between. Each picked point goes through positionToColor, is
 * stored in the three components and is then announced by hsvChanged, while cursorCenter maps the
 * stored colour back to a point for the ring. Signals are emitted directly from the event
 * handlers, so a listener can end the pick or delete the grid in the middle of one.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorGrid.h>

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace VqQtComponents
{
    namespace
    {
        // The fraction of a position along a span of pixels; a span of one pixel is 0.
        double fractionOf(double offset, int span)
        {
            // The clamp holds a drag that leaves the plane at its edge: over a span of 100, an
            // offset of 25 gives 0.25, 130 gives 1 and -7 gives 0.
            return span > 0 ? qBound(0.0, offset / span, 1.0) : 0.0;
        }
    } // namespace

    ColorGrid::ColorGrid(QWidget* parent)
        : QFrame(parent)
    {
        qRegisterMetaType<ColorGrid::Mode>();
        setFocusPolicy(Qt::ClickFocus);
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        // Without tracking, moves would arrive only while a button is held and the hover tooltip
        // would never show.
        setAttribute(Qt::WA_MouseTracking);
    }

    double ColorGrid::hue() const { return m_hue; }
    double ColorGrid::saturation() const { return m_saturation; }
    double ColorGrid::value() const { return m_value; }
    double ColorGrid::defaultVForHsMode() const { return m_defaultVForHsMode; }
    ColorGrid::Mode ColorGrid::mode() const { return m_mode; }

    void ColorGrid::setMode(Mode mode)
    {
        if (mode == m_mode)
        {
            return;
        }
        m_mode = mode;
        // The modes spread different components over the plane, so the cached picture must be
        // rebuilt before the repaint that draws it.
        paintPlane();
        update();
    }

    void ColorGrid::StopSelection()
    {
        // Cleared before the signal, so a move handled while a listener runs picks nothing more.
        // The button's own release then finds no pick and does not emit gridReleased a second
        // time.
        m_selecting = false;
        Q_EMIT gridReleased();
    }

    QPoint ColorGrid::cursorCenter() const
    {
        // QRect's right() is left() + width() - 1, so a component of 1 lands on the last pixel,
        // not past it. With left 5 and width 101, right is 105 and 0.5 falls at x = 55. Widget y
        // grows downwards, hence the subtraction from bottom().
        const QRect contents = contentsRect();
        const bool sv = m_mode == Mode::SaturationValue;
        const double across = sv ? m_saturation : m_hue;
        const double upwards = sv ? m_value : m_saturation;
        return QPoint(
            contents.left() + qRound((contents.right() - contents.left()) * across),
            contents.bottom() - qRound((contents.bottom() - contents.top()) * upwards));
    }

    std::array<double, 3> ColorGrid::positionToColor(const QPoint& position) const
    {
        // The inverse of cursorCenter, with the same spans. The component that is not on an axis
        // comes back as stored: the hue in SaturationValue, and in HueSaturation m_value rather
        // than the default value the plane is painted with.
        const QRect contents = contentsRect();
        const double a = fractionOf(position.x() - contents.left(), contents.right() - contents.left());
        const double b = fractionOf(contents.bottom() - position.y(), contents.bottom() - contents.top());
        if (m_mode == Mode::SaturationValue)
        {
            return { m_hue, a, b };
        }
        return { a, b, m_value };
    }

    void ColorGrid::setHue(double hue)
    {
        // The compare is relative, so against a stored 0 only an exact 0 counts as equal.
        if (qFuzzyCompare(hue, m_hue))
        {
            return;
        }
        m_hue = hue;
        // Only this plane is painted from the hue; in HueSaturation the hue is an axis and a new
        // one just moves the ring.
        if (m_mode == Mode::SaturationValue)
        {
            paintPlane();
        }
        update();
    }

    void ColorGrid::setSaturation(double saturation)
    {
        if (qFuzzyCompare(saturation, m_saturation))
        {
            return;
        }
        m_saturation = saturation;
        // Saturation is an axis in both modes, so the picture stays valid and only the ring moves.
        update();
    }

    void ColorGrid::setValue(double value)
    {
        if (qFuzzyCompare(value, m_value))
        {
            return;
        }
        m_value = value;
        if (m_mode == Mode::SaturationValue)
        {
            update();
        }
    }

    void ColorGrid::setDefaultVForHsMode(double value)
    {
        m_defaultVForHsMode = value;
    }

    void ColorGrid::paintPlane()
    {
        const QRect contents = contentsRect();
        const int w = contents.width();
        const int h = contents.height();
        // Frame and margins can use up the whole widget; a null pixmap then draws nothing.
        if (w <= 0 || h <= 0)
        {
            m_pixmap = QPixmap();
            return;
        }
        QImage image(w, h, QImage::Format_RGB32);
        for (int i = 0; i < h; ++i)
        {
            const double y = fractionOf(i, h - 1);
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - i));
            for (int x = 0; x < w; ++x)
            {
                // Dividing by w - 1, as cursorCenter does, keeps the columns of the picture in
                // step with the ring.
                const double f = fractionOf(x, w - 1);
                line[x] = m_mode == Mode::HueSaturation ? QColor::fromHsvF(f, y, m_defaultVForHsMode, 1).rgb()
                                                        : QColor::fromHsvF(m_hue, f, y, 1).rgb();
            }
        }
        m_pixmap = QPixmap::fromImage(image);
    }

    void ColorGrid::handleLeftButtonEvent(const QPoint& position)
    {
        const std::array<double, 3> hsv = positionToColor(position);
        bool changed = false;
        // The component off the plane is its own stored value and so never counts as changed. All
        // three are stored before the one signal, and a move that stays on the same pixel emits
        // nothing.
        for (auto [component, stored] : { std::pair{ hsv[0], &m_hue }, std::pair{ hsv[1], &m_saturation }, std::pair{ hsv[2], &m_value } })
        {
            if (!qFuzzyCompare(component, *stored))
            {
                *stored = component;
                changed = true;
            }
        }
        if (changed)
        {
            // Last: a listener may delete the grid once a colour is picked.
            update();
            Q_EMIT hsvChanged(m_hue, m_saturation, m_value);
        }
    }

    bool ColorGrid::event(QEvent* event)
    {
        // A window that comes up while the plane is held (a prompt of the editor) takes the release,
        // and a pick left on would follow every later move over the plane with no button held.
        if (event->type() == QEvent::WindowDeactivate && m_selecting)
        {
            // StopSelection emits gridReleased, where a listener may delete the grid; the pointer
            // is then null and the base class must not be called on the dead object.
            const QPointer<ColorGrid> self(this);
            StopSelection();
            if (!self)
            {
                return true;
            }
        }
        return QFrame::event(event);
    }

    void ColorGrid::mousePressEvent(QMouseEvent* event)
    {
        if (event->button() != Qt::LeftButton)
        {
            return;
        }
        // Set before gridPressed, so a listener that calls StopSelection clears it and the check
        // below sees the pick as over.
        m_selecting = true;
        // A listener may close the picker holding the grid on the first touch, or end the
        // gesture there; a colour picked after its release would fall outside it.
        QPointer<ColorGrid> self(this);
        Q_EMIT gridPressed();
        if (self && m_selecting)
        {
            handleLeftButtonEvent(event->pos());
        }
    }

    void ColorGrid::mouseReleaseEvent(QMouseEvent* event)
    {
        // A pick already ended by StopSelection has announced its release, so this one stays
        // silent.
        if (event->button() == Qt::LeftButton && m_selecting)
        {
            m_selecting = false;
            Q_EMIT gridReleased();
        }
    }

    void ColorGrid::mouseMoveEvent(QMouseEvent* event)
    {
        if (m_selecting)
        {
            handleLeftButtonEvent(event->pos());
        }
        else if (event->buttons() == Qt::NoButton)
        {
            // A move with some other button held neither picks nor shows the tooltip.
            showColorToolTip(event->pos());
        }
    }

    void ColorGrid::showColorToolTip(const QPoint& position)
    {
        std::array<double, 3> hsv = positionToColor(position);
        const QColor color = toQColor(Internal::ColorController::fromHsv(hsv[0], hsv[1], hsv[2]));
        // The casts cut off fractions rather than round: a hue of 0.5 reads 180, a saturation of
        // 0.999 reads 99.
        const QString text = QStringLiteral("HSV: %1, %2, %3\nRGB: %4, %5, %6")
                                 .arg(static_cast<int>(hsv[0] * 360))
                                 .arg(static_cast<int>(hsv[1] * 100))
                                 .arg(static_cast<int>(hsv[2] * 100))
                                 .arg(color.red())
                                 .arg(color.green())
                                 .arg(color.blue());
        // Anchored to the widget's bottom edge, the tip follows the pointer across but does not
        // cover the plane under it.
        QToolTip::showText(mapToGlobal(QPoint(position.x(), height())), text, this);
    }

    void ColorGrid::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(contentsRect().topLeft(), m_pixmap);
        const QPoint centre = cursorCenter();
        // The ring contrasts with the value: white on dark colours up to 0.5, black on brighter
        // ones.
        QPen pen(m_value <= 0.5 ? Qt::white : Qt::black);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The two-point QRect includes both corners, hence the - 1: a centre at 50 spans 45 to 54,
        // ten pixels for a radius of 5.
        painter.drawEllipse(QRect(QPoint(centre.x() - RingRadius, centre.y() - RingRadius),
                                  QPoint(centre.x() + RingRadius - 1, centre.y() + RingRadius - 1)));
        QStyleOptionFrame option;
        option.initFrom(this);
        // Around the plane, inside any margins left for the ring.
        const int frame = frameWidth();
        option.rect = contentsRect().adjusted(-frame, -frame, frame, frame);
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    }

    void ColorGrid::resizeEvent(QResizeEvent* event)
    {
        QFrame::resizeEvent(event);
        // The pixmap is drawn unscaled, so it has to be rebuilt at each new size.
        paintPlane();
    }
} // namespace VqQtComponents
