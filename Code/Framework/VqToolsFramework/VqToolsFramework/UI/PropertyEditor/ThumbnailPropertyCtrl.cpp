/*
 * Shows a small picture in a row and, while the mouse is over it, a larger one in a window beside
 * it. UpdateVisibility shows exactly one of three small widgets: the custom picture if enabled,
 * else the keyed thumbnail if there is a key, else the placeholder line. The methods that change
 * the picture end by calling it, and it closes both large windows too. enterEvent places and opens
 * the matching large window; leaving or hiding the control closes it through EndHover.
 */
#include <VqToolsFramework/UI/PropertyEditor/ThumbnailPropertyCtrl.h>

#include <VqToolsFramework/Thumbnails/ThumbnailWidget.h>
#include <VqToolsFramework/UI/UICore/AspectRatioAwarePixmapWidget.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

// The pictures live in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void InitThumbnailImages()
{
    Q_INIT_RESOURCE(PropertyRowImages);
}

namespace VqToolsFramework
{
    namespace
    {
        constexpr int SmallSide = 24;
        constexpr int LargeSide = 180;
    } // namespace

    ThumbnailPropertyCtrl::ThumbnailPropertyCtrl(QWidget* parent)
        : QWidget(parent)
    {
        // A function-local static runs the registration once, for the first control made, and
        // before the ":/" pictures below are loaded.
        static const bool s_resources = (InitThumbnailImages(), true);
        (void)s_resources;

        m_thumbnail = new Thumbnailer::ThumbnailWidget(this);
        m_thumbnail->setFixedSize(SmallSide, SmallSide);
        m_thumbnailEnlarged = new Thumbnailer::ThumbnailWidget(this);
        // The window flag makes this child a top-level window, so it is not clipped to the control
        // and move() takes screen coordinates.
        m_thumbnailEnlarged->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_thumbnailEnlarged->setFixedSize(LargeSide, LargeSide);
        m_thumbnailEnlarged->hide();

        m_customThumbnail = new QLabel(this);
        m_customThumbnail->setFixedSize(SmallSide, SmallSide);
        m_customThumbnail->setScaledContents(true);
        m_customThumbnailEnlarged = new QLabel(this);
        m_customThumbnailEnlarged->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_customThumbnailEnlarged->setFixedSize(LargeSide, LargeSide);
        m_customThumbnailEnlarged->setScaledContents(true);
        m_customThumbnailEnlarged->hide();

        m_emptyThumbnail = new QLabel(this);
        m_emptyThumbnail->setPixmap(QPixmap(QStringLiteral(":/stylesheet/img/line.png")));
        m_emptyThumbnail->setFixedSize(SmallSide, SmallSide);

        m_dropDownArrow = new AspectRatioAwarePixmapWidget(this);
        m_dropDownArrow->setPixmap(QPixmap(QStringLiteral(":/stylesheet/img/triangle0.png")));
        m_dropDownArrow->setFixedSize(8, SmallSide);
        m_dropDownArrow->hide();

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_thumbnail);
        layout->addWidget(m_customThumbnail);
        layout->addWidget(m_emptyThumbnail);
        // With the arrow shown the row adds up to 24 + 4 + 8 + 4 = 40, the width ShowDropDownArrow
        // sets; hidden widgets take no room in the layout.
        layout->addSpacing(4);
        layout->addWidget(m_dropDownArrow);
        layout->addSpacing(4);

        setFixedSize(SmallSide, SmallSide);
        ShowDropDownArrow(false);
        UpdateVisibility();
    }

    // Every widget made in the constructor has this control as its parent, so Qt deletes them with
    // it, the two large windows included.
    ThumbnailPropertyCtrl::~ThumbnailPropertyCtrl() = default;

    void ThumbnailPropertyCtrl::SetThumbnailKey(VQStd::shared_ptr<Thumbnailer::ThumbnailKey> key)
    {
        // The parameter is empty after the move, so both widgets are given m_key.
        m_key = std::move(key);
        m_thumbnail->SetThumbnailKey(m_key);
        m_thumbnailEnlarged->SetThumbnailKey(m_key);
        UpdateVisibility();
    }

    // Custom mode is left as it is: while enabled, the custom picture stays on show; otherwise the
    // placeholder appears.
    void ThumbnailPropertyCtrl::ClearThumbnail()
    {
        m_key.reset();
        m_thumbnail->ClearThumbnail();
        m_thumbnailEnlarged->ClearThumbnail();
        UpdateVisibility();
    }

    // The key is kept, so turning custom mode off brings the keyed thumbnail back.
    void ThumbnailPropertyCtrl::SetCustomThumbnailEnabled(bool enabled)
    {
        m_customThumbnailEnabled = enabled;
        UpdateVisibility();
    }

    // Does not turn custom mode on. Both labels stretch the pixmap to their square, so a picture
    // that is not square loses its proportions.
    void ThumbnailPropertyCtrl::SetCustomThumbnailPixmap(const QPixmap& pixmap)
    {
        m_customThumbnail->setPixmap(pixmap);
        m_customThumbnailEnlarged->setPixmap(pixmap);
        UpdateVisibility();
    }

    void ThumbnailPropertyCtrl::ShowDropDownArrow(bool visible)
    {
        setFixedSize(visible ? 40 : SmallSide, SmallSide);
        m_dropDownArrow->setVisible(visible);
    }

    void ThumbnailPropertyCtrl::UpdateVisibility()
    {
        m_thumbnail->setVisible(!m_customThumbnailEnabled && m_key);
        // A picture changed during a hover closes the large window until the mouse enters again.
        m_thumbnailEnlarged->setVisible(false);
        m_customThumbnail->setVisible(m_customThumbnailEnabled);
        m_customThumbnailEnlarged->setVisible(false);
        m_emptyThumbnail->setVisible(!m_customThumbnailEnabled && !m_key);
    }

    bool ThumbnailPropertyCtrl::event(QEvent* event)
    {
        // Any mouse button counts. Returning true ends the handling here, so mousePressEvent is
        // not called for this press.
        if (isEnabled() && event->type() == QEvent::MouseButtonPress)
        {
            emit clicked();
            return true;
        }
        // Hidden with what holds it (a group folding up, a panel closing), the control hears no leave, and the
        // previews are windows of their own that would stay on screen.
        if (event->type() == QEvent::Hide)
        {
            EndHover();
        }
        return QWidget::event(event);
    }

    // With the control's corner at (400, 300) on screen, the large window goes to (400 - 180 - 5,
    // 300 + 12 - 90) = (215, 222), five pixels to the left and centred on the control's height.
    void ThumbnailPropertyCtrl::enterEvent(QEvent* event)
    {
        m_dropDownArrow->setPixmap(QPixmap(QStringLiteral(":/stylesheet/img/triangle0_highlighted.png")));
        // Beside the control's own top-left corner on screen (its position in the parent is already part of that).
        QPoint point = mapToGlobal(QPoint(0, 0))
            + QPoint(-m_thumbnailEnlarged->width() - 5, m_thumbnail->height() / 2 - m_thumbnailEnlarged->height() / 2);
        // Whole on the screen: a grid at the screen's left edge gets the preview on the control's right instead,
        // never over the control, where it would take the hover away and hide itself again.
        if (const QScreen* shownOn = screen())
        {
            const QRect area = shownOn->availableGeometry();
            if (point.x() < area.left())
            {
                // With the control at x = 100 and the screen starting at 0, the left position
                // would be -85, so a 24 wide control gets 100 + 24 + 5 = 129.
                point.setX(mapToGlobal(QPoint(width() + 5, 0)).x());
            }
            // QRect::bottom() is the last row inside, hence the + 1: for rows 0 to 1079 the
            // highest y is 1080 - 180 = 900. The inner max keeps the bounds in order on a screen
            // lower than the window, since std::clamp is undefined when they cross.
            point.setY(std::clamp(point.y(), area.top(), std::max(area.top(), area.bottom() + 1 - m_thumbnailEnlarged->height())));
        }
        // One position serves both large windows because they have the same fixed size; at most
        // one of them is then shown.
        m_thumbnailEnlarged->move(point);
        m_thumbnailEnlarged->raise();
        m_thumbnailEnlarged->setVisible(!m_customThumbnailEnabled && m_key);
        m_customThumbnailEnlarged->move(point);
        m_customThumbnailEnlarged->raise();
        m_customThumbnailEnlarged->setVisible(m_customThumbnailEnabled);
        QWidget::enterEvent(event);
    }

    void ThumbnailPropertyCtrl::leaveEvent(QEvent* event)
    {
        EndHover();
        QWidget::leaveEvent(event);
    }

    void ThumbnailPropertyCtrl::EndHover()
    {
        m_dropDownArrow->setPixmap(QPixmap(QStringLiteral(":/stylesheet/img/triangle0.png")));
        m_thumbnailEnlarged->hide();
        m_customThumbnailEnlarged->hide();
    }

    void ThumbnailPropertyCtrl::paintEvent(QPaintEvent* event)
    {
        QPainter painter(this);
        // The fill is always 40 wide; without the arrow the control is 24 wide and the rest is
        // clipped.
        painter.fillRect(QRect(0, 0, 40, SmallSide), QColor(QStringLiteral("#111111")));
        // Ended before the base class runs, as a widget can have only one active painter at a
        // time.
        painter.end();
        QWidget::paintEvent(event);
    }
} // namespace VqToolsFramework
