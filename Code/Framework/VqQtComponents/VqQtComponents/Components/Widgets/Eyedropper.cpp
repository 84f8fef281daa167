/*
 * Turns the mouse into a colour probe while the window is shown. Sizing comes first:
 * setContextAndZoom, called directly or through polish, fixes the sample and window sizes, from
 * which showEvent builds the grabber before it filters the whole application's events. Each
 * filtered mouse move runs handleMouseMove, which keeps the sampled image and its centre colour in
 * members, reports the colour and requests a repaint from those members. Keys and button releases
 * lead to select or release, and hiding leads to stopFiltering. Signal handlers may delete the
 * object, so code that goes on after an emit checks a QPointer first.
 */
#include <VqQtComponents/Components/Widgets/Eyedropper.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/ScreenGrabber.h>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSettings>
#include <QToolButton>

#include <algorithm>

#include <cmath>

namespace VqQtComponents
{
    Eyedropper::Config Eyedropper::defaultConfig()
    {
        // A context of 15 gives 2 * 15 + 1 = 31 sampled pixels a side, and zoom 8 makes the window
        // 31 * 8 = 248 pixels wide.
        return Config{ 15, 8 };
    }

    Eyedropper::Config Eyedropper::loadConfig(QSettings& settings)
    {
        // Starting from the defaults means that a field the reader leaves alone keeps its built-in
        // value.
        Config config = defaultConfig();
        readConfigValue<int>(settings, QStringLiteral("ContextSizeInPixels"), config.contextSizeInPixels);
        readConfigValue<int>(settings, QStringLiteral("ZoomFactor"), config.zoomFactor);
        return config;
    }

    bool Eyedropper::polish(Style* style, QWidget* widget, const Config& config)
    {
        auto* eyedropper = qobject_cast<Eyedropper*>(widget);
        if (!eyedropper)
        {
            return false;
        }
        eyedropper->setContextAndZoom(config.contextSizeInPixels, config.zoomFactor);
        if (style)
        {
            style->repolishOnSettingsChange(widget);
        }
        return true;
    }

    Eyedropper::Eyedropper(QWidget* parent, QToolButton* button)
        : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_button(button)
    {
        // The window is square but the magnifier is a disc; without this the corners would not be
        // see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_MouseTracking);
    }

    Eyedropper::~Eyedropper()
    {
        // A grabber exists exactly while the filter is installed: showEvent sets up both and
        // stopFiltering removes both. The base destructor can no longer reach this class's
        // hideEvent, so the filter is removed here.
        if (m_screenGrabber)
        {
            qApp->removeEventFilter(this);
        }
    }

    void Eyedropper::setContextAndZoom(int context, int zoom)
    {
        // The numbers come from a style file: out of range they would wrap the sizes below, or ask for
        // a screen sample and a magnifier window of gigabytes. Clamped, the magnifier stays at most
        // (2 * 64 + 1) * 16 pixels wide.
        constexpr int maxContext = 64;
        constexpr int maxZoom = 16;
        context = std::clamp(context, 0, maxContext);
        zoom = std::clamp(zoom, 0, maxZoom);
        m_contextSize = context;
        // The size is always odd, so one pixel lies exactly in the middle; with context 0 it is
        // the only one.
        m_sampleSize = 2 * context + 1;
        m_zoomFactor = zoom;
        m_zoomedSize = m_sampleSize * zoom;
        m_centerPosition = m_zoomedSize / 2;
        setFixedSize(m_zoomedSize, m_zoomedSize);
    }

    void Eyedropper::showEvent(QShowEvent* event)
    {
        // A second show event may arrive without a hide between, so the old helpers go first.
        // Installing the same filter again does not double it.
        delete m_mouseHider;
        m_mouseHider = new MouseHider(this);
        delete m_screenGrabber;
        m_screenGrabber = new ScreenGrabber(QSize(m_sampleSize, m_sampleSize), this);
        qApp->installEventFilter(this);
        QWidget::showEvent(event);
    }

    void Eyedropper::setVisible(bool visible)
    {
        // Read before the base call changes it, so that showing a visible eyedropper again takes
        // no extra sample.
        const bool wasVisible = isVisible();
        QWidget::setVisible(visible);
        // The first sample is taken once the show is complete, not from the show event: a hover handler may
        // delete the eyedropper, and the show goes on touching the widget after its show event returns.
        if (visible && !wasVisible && isVisible())
        {
            handleMouseMove();
        }
    }

    void Eyedropper::hideEvent(QHideEvent* event)
    {
        // Hidden by anything but a pick (code, its window closing), the pick ends as Escape ends it;
        // otherwise the filter would go on taking every key and move of the application, unseen.
        stopFiltering();
        QWidget::hideEvent(event);
    }

    bool Eyedropper::handleMouseMove()
    {
        if (!m_screenGrabber)
        {
            return true;
        }
        const QPoint position = MappedCursorPosition();
        m_image = m_screenGrabber->grab(position);
        // For a 31 by 31 sample the centre is pixel (15, 15), the one paintEvent frames.
        m_color = m_image.isNull() ? QColor() : m_image.pixelColor(m_image.rect().center());
        const QPointer<Eyedropper> alive(this);
        Q_EMIT colorHovered(m_color);
        if (!alive)
        {
            return false;
        }
        // Half the window size is taken off so that the framed pixel lies over the cursor: 124
        // pixels each way for a 248 pixel window.
        move(position - QPoint(int(std::lround(width() * 0.5)), int(std::lround(height() * 0.5))));
        update();
        return true;
    }

    void Eyedropper::select()
    {
        const QPointer<Eyedropper> alive(this);
        Q_EMIT colorSelected(m_color);
        if (alive)
        {
            // The colour has just been emitted, so release must not emit it a second time.
            release(false);
        }
    }

    bool Eyedropper::eventFilter(QObject* watched, QEvent* event)
    {
        switch (event->type())
        {
        case QEvent::MouseMove:
            handleMouseMove();
            return true;
        case QEvent::MouseButtonRelease:
            // buttons() lists what is still held after the release, so nothing is picked while the
            // left button is down. Sampling again makes the pick the pixel under the cursor now,
            // and a false result means there is no object left to call select on.
            if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) && handleMouseMove())
            {
                select();
            }
            return true;
        case QEvent::ShortcutOverride:
            // Qt offers a key to the application's shortcuts before it delivers it as a key press: taken here,
            // the key comes as a press like any other, and no action of the windows below runs during the pick
            // (nor takes its Escape or Return away from it).
            event->accept();
            return true;
        case QEvent::KeyPress:
            handleKeyPress(static_cast<QKeyEvent*>(event));
            return true;
        default:
            return QWidget::eventFilter(watched, event);
        }
    }

    void Eyedropper::handleKeyPress(QKeyEvent* event)
    {
        if (event->matches(QKeySequence::Cancel))
        {
            release(false);
        }
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        {
            select();
        }
        // The handlers may have deleted the eyedropper by now, so only the event is touched here,
        // no member.
        event->accept();
    }

    void Eyedropper::release(bool emitSelected)
    {
        if (emitSelected)
        {
            const QPointer<Eyedropper> alive(this);
            Q_EMIT colorSelected(m_color);
            if (!alive)
            {
                return;
            }
        }
        hide();
        // hideEvent has normally done this already, and a repeat does no harm. It matters when the
        // widget was not visible, since hide() then sends no hide event.
        stopFiltering();
    }

    void Eyedropper::stopFiltering()
    {
        qApp->removeEventFilter(this);
        delete m_screenGrabber;
        m_screenGrabber = nullptr;
        delete m_mouseHider;
        m_mouseHider = nullptr;
    }

    void Eyedropper::paintEvent(QPaintEvent*)
    {
        const int z = m_zoomFactor;
        const int c = m_contextSize;
        const int w = width();
        const int h = height();
        const int b = z / 2;

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(b, b, w - 2 * b, h - 2 * b));
        // The clip cuts the square image and the grid down to the disc inside the ring.
        painter.setClipPath(circle, Qt::ReplaceClip);
        // Smoothing would blend neighbouring pixels; without it each sample stays a hard-edged
        // square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, w, h), m_image);

        QPen grid(QColor(128, 128, 128, 128));
        grid.setCosmetic(true);
        painter.setPen(grid);
        // Lines run between samples, not on the outer edge: at zoom 8 and size 248 they fall at 8,
        // 16 and so on up to 240.
        for (int line = z; z > 0 && line < m_zoomedSize; line += z)
        {
            painter.drawLine(line, 0, line, m_zoomedSize);
            painter.drawLine(0, line, m_zoomedSize, line);
        }

        // The frame contrasts with the picked colour and the text with the frame, which also fills
        // the label box: a light grey of 200 gets a black frame and white text.
        const bool light = m_color.lightness() >= 128;
        const QColor frame = light ? Qt::black : Qt::white;
        const QColor text = light ? Qt::white : Qt::black;

        painter.setPen(QPen(frame, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRect(z * c, z * c, z, z), 1, 1);

        const QString label = QStringLiteral("R:%1 G:%2 B:%3 A:%4 %5")
                                  .arg(m_color.red())
                                  .arg(m_color.green())
                                  .arg(m_color.blue())
                                  .arg(m_color.alpha())
                                  .arg(m_color.name().toUpper());
        const QRect bounds = painter.fontMetrics().boundingRect(label);
        const int j = bounds.height() + 5;
        const int centre = m_centerPosition;
        // The box is centred across and starts below the framed pixel. With a text height of 15, j
        // is 20 and the top is 124 + 20 - 10 + 1 = 135, while the frame's cell ends at 127.
        const QRect box(centre - (bounds.width() + 5) / 2, centre + j - j / 2 + 1, bounds.width() + 6, bounds.height() + 6);
        QPainterPath boxPath;
        boxPath.addRoundedRect(box, 1, 1);
        painter.fillPath(boxPath, frame);
        painter.setPen(text);
        painter.drawText(box, Qt::AlignCenter, label);

        // The ring is centred on the clip's edge, so the clip would cut off the outer half of its
        // stroke.
        painter.setClipping(false);
        const QRect ring(QPoint(b, b), QPoint(w - 1 - b, h - 1 - b));
        painter.setPen(QPen(Qt::black, z));
        painter.drawEllipse(ring);
        // Two pixels narrower than the black stroke below it, the white one leaves a black line of
        // one pixel on either side.
        painter.setPen(QPen(Qt::white, z - 2));
        painter.drawEllipse(ring);
    }
} // namespace VqQtComponents
