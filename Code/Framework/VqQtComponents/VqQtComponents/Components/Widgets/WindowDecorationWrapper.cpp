/*
 * Gives a guest widget a window of its own with a title bar, a one pixel border and edges that can
 * be dragged. setGuest() makes the guest a child, and from then on sizes travel both ways: a guest
 * resize seen by eventFilter() resizes the wrapper, and a wrapper resize fits the guest into
 * guestRect(). Showing, hiding, retitling or destroying the guest carries over to the wrapper.
 * Once saving is enabled, the window geometry is written to a settings key at many moments and
 * read back on request or on the first show, with flags that keep saving, restoring and following
 * from disturbing each other.
 */
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDataStream>
#include <QDebug>
#include <QDesktopWidget>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>

namespace VqQtComponents
{
    namespace
    {
        // The largest width or height Qt lets a widget have, 2^24 - 1. It is also a widget's
        // default maximum size, so a guest without a maximum reports this number.
        constexpr int MaximumWidgetSize = 16777215;
        // Compared with the first four bytes of a stored geometry to tell whether the rest can be
        // read as the fields below.
        constexpr qint32 GeometryMagic = 0x1D9D0CB;

        // What a stored geometry says about the window, decoded without applying it.
        struct StoredWindowState
        {
            // Whether the value began with GeometryMagic. When false, the other fields hold
            // whatever the bytes happened to give and must not be relied on.
            bool matches = false;
            bool maximized = false;
            bool fullScreen = false;
            //! Both stored rectangles lie within the coordinates a widget can have.
            bool saneRectangles = false;
        };

        // Checks the edges and not just position and size, because right() is left + width - 1. A
        // rectangle at left 0 may be 16777216 wide, its right edge being 16777215; one pixel more
        // is refused.
        bool withinWidgetCoordinates(const QRect& rect)
        {
            const auto within = [](int value) { return value >= -MaximumWidgetSize && value <= MaximumWidgetSize; };
            return within(rect.left()) && within(rect.top()) && within(rect.right()) && within(rect.bottom());
        }

        // The leading fields of a QWidget::saveGeometry() value, read as that
        // function writes them (data stream version 7).
        StoredWindowState readStoredWindowState(const QByteArray& geometry)
        {
            // A value that ends early is no error here: QDataStream leaves zero in each number it
            // cannot read, so a value too short for the magic simply does not match.
            QDataStream stream(geometry);
            stream.setVersion(QDataStream::Qt_4_0);
            qint32 magic = 0;
            qint16 majorVersion = 0;
            qint16 minorVersion = 0;
            QRect frameGeometry;
            QRect normalGeometry;
            qint32 screenNumber = 0;
            quint8 maximized = 0;
            quint8 fullScreen = 0;
            qint32 screenWidth = 0;
            // The order and width of these variables are the format. The two flags are single
            // bytes behind the rectangles and the screen number, so changing a type or leaving out
            // a field would shift everything read after it.
            stream >> magic >> majorVersion >> minorVersion >> frameGeometry >> normalGeometry >> screenNumber >> maximized >>
                fullScreen >> screenWidth;
            StoredWindowState state;
            state.matches = magic == GeometryMagic;
            state.maximized = maximized != 0;
            state.fullScreen = fullScreen != 0;
            state.saneRectangles = withinWidgetCoordinates(frameGeometry) && withinWidgetCoordinates(normalGeometry);
            return state;
        }

        // Tells a cursor that updateResizeCursor() put up from one that was there before.
        bool isResizeCursor(Qt::CursorShape shape)
        {
            return shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor || shape == Qt::SizeBDiagCursor ||
                shape == Qt::SizeFDiagCursor;
        }
    } // namespace

    // With OptionNoTitleBar the wrapper is a plain window and m_titleBar stays null, which the
    // other methods take as having no border either.
    WindowDecorationWrapper::WindowDecorationWrapper(Options options, QWidget* parent)
        : QFrame(parent, (options & OptionNoTitleBar) ? Qt::WindowFlags(Qt::Window) : (Qt::Window | specialFlagsForOS()))
        , m_options(options)
    {
        if (!(options & OptionNoTitleBar))
        {
            m_titleBar = new TitleBar(this);
            m_titleBar->setDragEnabled(true);
            m_titleBar->setButtons({ DockBarButton::DividerButton, DockBarButton::MinimizeButton, DockBarButton::DividerButton,
                                     DockBarButton::MaximizeButton, DockBarButton::DividerButton, DockBarButton::CloseButton });
            // The title bar covers the upper edge of the wrapper, so presses meant for resizing
            // there arrive through eventFilter().
            m_titleBar->installEventFilter(this);
            adjustTitleBarGeometry();
        }
        // Set only after the title bar exists. Creating the title bar raises a ChildAdded event
        // while m_titleBar is still null, and with OptionAutoAttach childEvent() would otherwise
        // take the bar for the guest.
        m_initialized = true;
        setAttribute(Qt::WA_NativeWindow);
        // Without tracking, move events come only while a button is held, and the cursor would not
        // change when the pointer just passes over an edge.
        setAttribute(Qt::WA_MouseTracking);
        if (TitleBarOverdrawHandler* handler = TitleBarOverdrawHandler::getInstance())
        {
            handler->registerTitleBarWidget(this);
        }
    }

    WindowDecorationWrapper::~WindowDecorationWrapper()
    {
        if (m_settings)
        {
            // The last save, made while the widget still has its geometry. A settings object owned
            // by the wrapper is still there, since children are deleted later by the base classes.
            saveGeometryToSettings();
        }
        // The guest dies with the wrapper's children, after this class's part of the
        // wrapper is gone: its destruction must not call back into it.
        if (m_guest)
        {
            disconnect(m_guest, nullptr, this, nullptr);
            m_guest->removeEventFilter(this);
        }
    }

    // On Windows 10 and later the window keeps its default flags. Elsewhere CustomizeWindowHint
    // turns off the system's default title bar hints, leaving the decoration to the wrapper.
    Qt::WindowFlags WindowDecorationWrapper::specialFlagsForOS()
    {
#if defined(Q_OS_WIN)
        if (QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows10)
        {
            return {};
        }
#endif
        return Qt::CustomizeWindowHint;
    }

    bool WindowDecorationWrapper::handleNativeEvent(const QByteArray&, void*, long*, const QWidget*)
    {
        return false;
    }

    void WindowDecorationWrapper::drawFrame(const QStyleOption* option, QPainter* painter, const QWidget*)
    {
        painter->save();
        painter->setPen(QColor(33, 34, 35));
        // A one pixel pen draws a rectangle one pixel larger than its size. For a 100 by 50 area,
        // 99 by 49 is drawn, which keeps the right and bottom lines inside the widget.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    // Takes one guest for the life of the wrapper unless that guest is moved out again. A refused
    // call changes nothing and leaves only a debug message.
    void WindowDecorationWrapper::setGuest(QWidget* guest)
    {
        // The wrapper itself, its title bar or a widget that holds the wrapper would, as its child, close a loop
        // of parents or fight the title bar for its place: the window would never settle.
        bool holdsWrapper = false;
        for (const QWidget* up = this; up && !holdsWrapper; up = up->parentWidget())
        {
            holdsWrapper = up == guest;
        }
        // A guest hosted by another wrapper stays there: taken over, it would be followed by both windows.
        const auto* host = guest ? qobject_cast<const WindowDecorationWrapper*>(guest->parentWidget()) : nullptr;
        const bool hostedElsewhere = host && host != this && host->guest() == guest;
        // Once its guest is gone the wrapper is on its way out: a widget taken in now would die with it.
        if (!guest || m_guest || m_guestGone || holdsWrapper || hostedElsewhere || (m_titleBar && guest == m_titleBar))
        {
            qDebug() << "WindowDecorationWrapper::setGuest bailing out" << m_guest << guest << this;
            return;
        }
        // Set before setParent() below: that call raises ChildAdded, and with auto attach
        // childEvent() would call this method again if there were still no guest.
        m_guest = guest;
        if (guest->isWindow() && guest->layout())
        {
            // A layout's default constraint sets a minimum size only on a top-level widget, and
            // the guest is about to become a child. This one keeps the minimum up to date for
            // updateConstraints() to read.
            guest->layout()->setSizeConstraint(QLayout::SetMinimumSize);
        }
        // Read before setParent(), which clears the window type. The whole value is compared
        // because Qt::Dialog (3) contains the bit of Qt::Window (1): a test for non-zero would
        // take a plain window for a dialog.
        m_centerInParent = (guest->windowFlags() & Qt::Dialog) == Qt::Dialog;
        guest->setParent(this);
        connect(guest, &QWidget::windowTitleChanged, this, &WindowDecorationWrapper::onWindowTitleChanged);
        connect(guest, &QObject::destroyed, this, &WindowDecorationWrapper::onGuestDestroyed);
        // Without a title bar no event filter is installed, so the wrapper follows the guest's
        // title and destruction but not its showing, hiding or resizing.
        if (m_options & OptionNoTitleBar)
        {
            return;
        }
        applyFlagsAndAttributes();
        // Installed after the reparenting and the flag changes, so the events those raise on the
        // guest do not reach eventFilter().
        guest->installEventFilter(this);
        m_titleBar->setWindowTitleOverride(guest->windowTitle());
        updateConstraints();
    }

    QWidget* WindowDecorationWrapper::guest() const
    {
        return m_guest;
    }

    bool WindowDecorationWrapper::isAttached() const
    {
        return m_guest != nullptr;
    }

    TitleBar* WindowDecorationWrapper::titleBar() const
    {
        return m_titleBar;
    }

    bool WindowDecorationWrapper::autoAttachEnabled() const
    {
        return m_options & OptionAutoAttach;
    }

    bool WindowDecorationWrapper::autoTitleBarButtonsEnabled() const
    {
        return m_options & OptionAutoTitleBarButtons;
    }

    // Zero without a title bar, so size sums can use it unchecked.
    int WindowDecorationWrapper::titleBarHeight() const
    {
        return m_titleBar ? m_titleBar->height() : 0;
    }

    QMargins WindowDecorationWrapper::margins() const
    {
        return m_titleBar ? QMargins(1, titleBarHeight(), 1, 1) : QMargins();
    }

    // What the wrapper adds to the guest's size: a pixel left and right, the bar above, a pixel
    // below. With a 30 pixel bar a 400 by 300 guest needs a 402 by 331 wrapper.
    QSize WindowDecorationWrapper::nonContentsSize() const
    {
        return m_titleBar ? QSize(2, titleBarHeight() + 1) : QSize(0, 0);
    }

    int WindowDecorationWrapper::resizeMargin()
    {
        return 4;
    }

    // The reverse of adjustWrapperGeometry(), and the two must agree: a 402 by 331 wrapper with a
    // 30 pixel bar gives the guest 400 by 300 at (1, 30).
    QRect WindowDecorationWrapper::guestRect() const
    {
        if (!m_titleBar)
        {
            return QRect(0, 0, width(), height());
        }
        const int h = titleBarHeight();
        return QRect(1, h, width() - 2, height() - h - 1);
    }

    // Lets go of a guest that is moved elsewhere and, with OptionAutoAttach, takes the first
    // widget added as the guest.
    void WindowDecorationWrapper::childEvent(QChildEvent* event)
    {
        // A guest taken out of the wrapper is no guest any more: followed still, the wrapper would show an empty
        // frame for it, go with it when it is destroyed, and never take another guest.
        if (event->type() == QEvent::ChildRemoved && m_guest && event->child() == m_guest)
        {
            disconnect(m_guest, nullptr, this, nullptr);
            m_guest->removeEventFilter(this);
            m_guest = nullptr;
        }
        if (event->type() == QEvent::ChildAdded && m_initialized && autoAttachEnabled() && !m_guest && !m_guestGone)
        {
            QObject* child = event->child();
            if (child->isWidgetType() && child != m_titleBar)
            {
                setGuest(static_cast<QWidget*>(child));
            }
        }
        QFrame::childEvent(event);
    }

    // The title bar shows the title when there is one; otherwise it goes to the window, for the
    // system's own decoration.
    void WindowDecorationWrapper::onWindowTitleChanged(const QString& title)
    {
        if (m_titleBar)
        {
            m_titleBar->setWindowTitleOverride(title);
        }
        else
        {
            setWindowTitle(title);
        }
    }

    void WindowDecorationWrapper::onGuestDestroyed()
    {
        // The guest is being destroyed while this slot runs, so the pointer is cleared before
        // hide() can run handlers that might use it.
        m_guest = nullptr;
        // Keeps setGuest() and auto attach from taking another widget in the time before the
        // deferred deletion.
        m_guestGone = true;
        // Nothing is left to show. Left up until its deferred deletion runs, a modal wrapper
        // would block every other window meanwhile; its modality only ends once it is hidden.
        hide();
        if (windowModality() != Qt::NonModal)
        {
            setWindowModality(Qt::NonModal);
        }
        // Deferred because the signal comes from the destructor of a child of this wrapper:
        // deleting the wrapper at once would pull the parent away from under it.
        deleteLater();
    }

    // Makes the wrapper stand in for the guest as a window. It runs on attaching and again on each
    // show of the guest, so later changes to the guest's flags are picked up.
    void WindowDecorationWrapper::applyFlagsAndAttributes()
    {
        if (!m_titleBar || !m_guest)
        {
            return;
        }
        // With the window bit set the guest would open as a window of its own instead of staying
        // inside the wrapper.
        m_guest->setWindowFlags(m_guest->windowFlags() & ~Qt::Window);

        Qt::WindowFlags flags = windowFlags();
        // These flags are only ever added: a guest without one does not take it away from the
        // wrapper.
        for (Qt::WindowType flag : { Qt::WindowStaysOnTopHint })
        {
            if (m_guest->windowFlags() & flag)
            {
                flags |= flag;
            }
        }
        // setWindowFlags() hides a visible window, so it is called only when something really
        // changes.
        if (flags != windowFlags())
        {
            setWindowFlags(flags);
        }
        // Unlike the flags above, attributes are copied both ways, set or cleared. A guest with
        // WA_DeleteOnClose thus has its wrapper deleted on closing, and goes with it.
        for (Qt::WidgetAttribute attribute : { Qt::WA_DeleteOnClose, Qt::WA_QuitOnClose, Qt::WA_ShowModal, Qt::WA_Hover })
        {
            setAttribute(attribute, m_guest->testAttribute(attribute));
        }
        updateTitleBarButtons();
    }

    // Builds the buttons from the guest's window hints, with Close always present. Without
    // OptionAutoTitleBarButtons the set chosen in the constructor stays.
    void WindowDecorationWrapper::updateTitleBarButtons()
    {
        if (!autoTitleBarButtonsEnabled() || !m_guest || !m_titleBar)
        {
            return;
        }
        QList<DockBarButton::WindowDecorationButton> buttons;
        const Qt::WindowFlags flags = m_guest->windowFlags();
        if (flags & Qt::WindowMinimizeButtonHint)
        {
            buttons.append(DockBarButton::MinimizeButton);
        }
        // A guest of fixed size gets no maximize button, unless the window is maximized already
        // and needs the button to get back.
        if ((flags & Qt::WindowMaximizeButtonHint) && (canResizeHeight() || canResizeWidth() || isMaximized()))
        {
            buttons.append(DockBarButton::MaximizeButton);
        }
        buttons.append(DockBarButton::CloseButton);
        m_titleBar->setButtons(buttons);
    }

    void WindowDecorationWrapper::updateConstraints()
    {
        if (!m_guest)
        {
            return;
        }
        const int t = m_titleBar ? 1 : 0;
        const int h = titleBarHeight();
        // Guest minimum plus decoration, the guest counting as at least 5 by 5. With a 30 pixel
        // bar a 200 by 100 minimum gives 202 by 131, and a guest without a minimum gives 7 by 36.
        setMinimumSize(std::max(m_guest->minimumWidth(), 5) + 2 * t, std::max(m_guest->minimumHeight(), 5) + h + t);
        // Capped because a guest without a maximum already reports the largest size a widget can
        // have, and the decoration would push the sum beyond it.
        setMaximumHeight(std::min(m_guest->maximumHeight() + h + t, MaximumWidgetSize));
        setMaximumWidth(std::min(m_guest->maximumWidth() + 2 * t, MaximumWidgetSize));
        updateTitleBarButtons();
    }

    void WindowDecorationWrapper::adjustTitleBarGeometry()
    {
        if (m_titleBar)
        {
            m_titleBar->resize(width(), m_titleBar->height());
        }
    }

    // Fits the wrapper around the guest. The resize leads to resizeEvent(), which sets the guest
    // to guestRect(); as both use the same offsets, the guest keeps its size and the exchange
    // ends.
    void WindowDecorationWrapper::adjustWrapperGeometry()
    {
        if (m_guest && m_titleBar)
        {
            const int h = titleBarHeight();
            resize(m_guest->width() + 2, m_guest->height() + h + 1);
            m_guest->move(1, h);
        }
    }

    void WindowDecorationWrapper::adjustWidgetGeometry()
    {
        if (m_guest)
        {
            m_guest->setGeometry(guestRect());
        }
    }

    // Null when there is no parent, or when the parent lies in the wrapper's own window;
    // centerInParent() then does nothing.
    QWidget* WindowDecorationWrapper::topLevelParent() const
    {
        QWidget* parent = parentWidget();
        if (!parent || parent->window() == window())
        {
            return nullptr;
        }
        return parent->window();
    }

    // Works on a copy of the geometry and applies it only at the end, so the early returns leave
    // the window where it was.
    void WindowDecorationWrapper::centerInParent()
    {
        QWidget* parentWindow = topLevelParent();
        if (!parentWindow)
        {
            return;
        }
        QPoint centre = parentWindow->mapToGlobal(parentWindow->rect().center());
        if (parentWindow->isMaximized() && parentWindow->screen())
        {
            centre = parentWindow->screen()->availableGeometry().center();
        }

        QRect rect = geometry();
        if (m_guest && m_guest->screen())
        {
            const QRect available = m_guest->screen()->availableGeometry();
            if (rect.width() > available.width())
            {
                const int minimumWidth = m_guest->minimumWidth();
                // A wrapper too wide for the screen shrinks to the guest's minimum, or to the
                // screen if there is none. On 1920 available pixels, a minimum of 0 gives 1920,
                // 800 gives 800 and 2200 gives 1920.
                rect.setWidth(minimumWidth == 0 ? available.width() : std::min(minimumWidth, available.width()));
            }
            if (rect.height() > available.height())
            {
                const int minimumHeight = m_guest->minimumHeight();
                rect.setHeight(minimumHeight == 0 ? available.height() : std::min(minimumHeight, available.height()));
            }
        }
        rect.moveCenter(centre);

        QWindow* parentHandle = parentWindow->windowHandle();
        if (!parentHandle || !parentHandle->screen())
        {
            return;
        }
        const QRect parentAvailable = parentHandle->screen()->availableGeometry();
        // The intersection equals the rectangle only when it lies wholly on the parent's screen.
        // If any part sticks out, as with a parent near the screen's edge, the window is centred
        // on that screen instead.
        if (rect.intersected(parentAvailable) != rect)
        {
            rect.moveCenter(parentAvailable.center());
        }
        setGeometry(rect);
    }

    void WindowDecorationWrapper::centerOnAvailableGeometry()
    {
        setGeometry(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, size(), QApplication::desktop()->availableGeometry(this)));
    }

    // A guest of fixed height has equal minimum and maximum. Without a guest the answer is no, so
    // an empty wrapper cannot be resized by its edges.
    bool WindowDecorationWrapper::canResizeHeight() const
    {
        return m_guest && m_guest->minimumHeight() < m_guest->maximumHeight();
    }

    bool WindowDecorationWrapper::canResizeWidth() const
    {
        return m_guest && m_guest->minimumWidth() < m_guest->maximumWidth();
    }

    bool WindowDecorationWrapper::canResize() const
    {
        return (canResizeHeight() || canResizeWidth()) && !isMaximized();
    }

    bool WindowDecorationWrapper::isTopResizeArea(const QPoint& position) const
    {
        return canResizeHeight() && !isMaximized() && position.y() < resizeMargin();
    }

    bool WindowDecorationWrapper::isBottomResizeArea(const QPoint& position) const
    {
        return canResizeHeight() && !isMaximized() && position.y() >= height() - resizeMargin();
    }

    bool WindowDecorationWrapper::isLeftResizeArea(const QPoint& position) const
    {
        // With a title bar the side bands are one pixel wider, to count the border line. In a
        // wrapper 402 wide the left band is x 0 to 4 and the right one begins at 397.
        const int band = m_titleBar ? resizeMargin() + 1 : resizeMargin();
        return canResizeWidth() && !isMaximized() && position.x() < band;
    }

    bool WindowDecorationWrapper::isRightResizeArea(const QPoint& position) const
    {
        const int band = m_titleBar ? resizeMargin() + 1 : resizeMargin();
        return canResizeWidth() && !isMaximized() && position.x() >= width() - band;
    }

    void WindowDecorationWrapper::updateResizeCursor(const QPoint& position)
    {
        const Qt::CursorShape current = cursor().shape();
        // Remembers the cursor to go back to once the pointer leaves the edge. A resize cursor is
        // not remembered, or it would stay on over the middle of the window.
        if (!isResizeCursor(current))
        {
            m_savedCursor = current;
        }
        const bool top = isTopResizeArea(position);
        const bool bottom = isBottomResizeArea(position);
        const bool left = isLeftResizeArea(position);
        const bool right = isRightResizeArea(position);
        Qt::CursorShape shape = m_savedCursor;
        // Corners come first, since a point there lies in two bands and would otherwise get the
        // cursor of a single edge.
        if (left && top)
        {
            shape = Qt::SizeFDiagCursor;
        }
        else if (top && right)
        {
            shape = Qt::SizeBDiagCursor;
        }
        else if (left && bottom)
        {
            shape = Qt::SizeBDiagCursor;
        }
        else if (right && bottom)
        {
            shape = Qt::SizeFDiagCursor;
        }
        else if (top || bottom)
        {
            shape = Qt::SizeVerCursor;
        }
        else if (left || right)
        {
            shape = Qt::SizeHorCursor;
        }
        setCursor(shape);
    }

    // Returns whether the position lies on an edge that can be dragged, in wrapper coordinates.
    // True means the press is used up, even if there is no native window to resize.
    bool WindowDecorationWrapper::startResize(const QPoint& position)
    {
        const bool top = isTopResizeArea(position);
        const bool bottom = isBottomResizeArea(position);
        const bool left = isLeftResizeArea(position);
        const bool right = isRightResizeArea(position);
        if (!(top || bottom || left || right))
        {
            return false;
        }
        QWindow* handle = windowHandle();
        if (!handle)
        {
            return true;
        }
        Qt::Edges edges;
        edges.setFlag(Qt::TopEdge, top);
        edges.setFlag(Qt::LeftEdge, left);
        edges.setFlag(Qt::RightEdge, right);
        edges.setFlag(Qt::BottomEdge, bottom);
        // The window system does the resize where it can, and the m_resizing flags then stay
        // false. Only when it declines are they set, which turns on resizeByHand() for the moves
        // that follow.
        if (!handle->startSystemResize(edges))
        {
            m_resizingTop = top;
            m_resizingBottom = bottom;
            m_resizingLeft = left;
            m_resizingRight = right;
        }
        return true;
    }

    bool WindowDecorationWrapper::resizingAnyEdge() const
    {
        return m_resizingTop || m_resizingBottom || m_resizingLeft || m_resizingRight;
    }

    // Moves the dragged edges to the pointer, given in screen coordinates, and leaves the opposite
    // ones in place. The limits are measured from the fixed edge, so a drag beyond the minimum
    // size stops there instead of pushing the window along.
    void WindowDecorationWrapper::resizeByHand(const QPoint& g)
    {
        // A top-level widget's geometry is its native window's, without the system frame.
        QRect r = geometry();
        const QSize minimum = minimumSize();
        const QSize maximum = maximumSize();
        const auto bound = [](int lo, int value, int hi) { return std::max(lo, std::min(value, hi)); };
        if (m_resizingTop)
        {
            r.setTop(bound(r.bottom() - maximum.height(), g.y(), r.bottom() - minimum.height()));
        }
        if (m_resizingBottom)
        {
            r.setBottom(r.top() + bound(minimum.height(), g.y() - r.top(), maximum.height()));
        }
        if (m_resizingLeft)
        {
            r.setLeft(bound(r.right() - maximum.width(), g.x(), r.right() - minimum.width()));
        }
        if (m_resizingRight)
        {
            r.setRight(r.left() + bound(minimum.width(), g.x() - r.left(), maximum.width()));
        }
        setGeometry(r);
    }

    void WindowDecorationWrapper::stopResize()
    {
        m_resizingTop = m_resizingBottom = m_resizingLeft = m_resizingRight = false;
    }

    // Returning true keeps an event from the guest or title bar; this happens only for mouse
    // events that belong to a resize. Everything else is acted on and then passed on.
    bool WindowDecorationWrapper::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_titleBar || (m_guest && watched == m_guest))
        {
            auto* watchedWidget = static_cast<QWidget*>(watched);
            switch (event->type())
            {
            case QEvent::MouseButtonPress:
            {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // The position is relative to the watched widget and has to be mapped first. With
                // a 30 pixel bar, (0, 299) in a 400 by 300 guest is (1, 329) in the wrapper, in
                // both the left and the bottom band.
                if (mouse->button() == Qt::LeftButton && startResize(watchedWidget->mapTo(this, mouse->pos())))
                {
                    return true;
                }
                break;
            }
            case QEvent::MouseMove:
                if (resizingAnyEdge())
                {
                    resizeByHand(static_cast<QMouseEvent*>(event)->globalPos());
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (resizingAnyEdge() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                {
                    stopResize();
                    return true;
                }
                break;
            default:
                break;
            }
        }

        if (m_guest && watched == m_guest)
        {
            switch (event->type())
            {
            // Sent when the guest itself is hidden, not when it vanishes along with the wrapper,
            // so hiding the wrapper does not come back here.
            case QEvent::HideToParent:
                hide();
                break;
            case QEvent::Resize:
                // During a restore the stored geometry decides the size, and a guest resize on the
                // way must not pull the wrapper back to the guest's size.
                if (!m_restoringGeometry)
                {
                    updateConstraints();
                    if (m_titleBar)
                    {
                        adjustWrapperGeometry();
                        adjustTitleBarGeometry();
                    }
                }
                break;
            case QEvent::Show:
            case QEvent::ShowToParent:
                // Comes before the wrapper is shown, since changing its window flags would hide it
                // again.
                applyFlagsAndAttributes();
                if (m_centerInParent)
                {
                    centerInParent();
                }
                // A restore shows the window itself, maximized if need be, so a plain show must
                // not come in between.
                if (!m_restoringGeometry)
                {
                    showGuestWindow();
                }
                break;
            // The guest's layout has changed, and with it perhaps the minimum size the wrapper has
            // to keep.
            case QEvent::LayoutRequest:
                updateConstraints();
                break;
            default:
                break;
            }
        }
        return QFrame::eventFilter(watched, event);
    }

    void WindowDecorationWrapper::showGuestWindow()
    {
        // Showing the wrapper lays the guest out anew, which may shrink a guest whose
        // layout has not run yet below the minimum its owner set.
        const QSize guestMinimum = m_guest->minimumSize();
        show();
        if (!guestMinimum.isNull())
        {
            m_guest->setMinimumSize(guestMinimum);
        }
        if (m_titleBar)
        {
            m_titleBar->show();
        }
    }

    // Handles presses on the wrapper's own surface, such as the border. Those on the guest or the
    // title bar come through eventFilter().
    void WindowDecorationWrapper::mousePressEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton && startResize(event->pos()))
        {
            event->accept();
            return;
        }
        QFrame::mousePressEvent(event);
    }

    void WindowDecorationWrapper::mouseReleaseEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton && resizingAnyEdge())
        {
            stopResize();
            event->accept();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

    void WindowDecorationWrapper::mouseMoveEvent(QMouseEvent* event)
    {
        // While a button is held, moves go to the widget that got the press, so a drag begun on
        // the border is followed here and not in the filter.
        if (resizingAnyEdge())
        {
            resizeByHand(event->globalPos());
            event->accept();
            return;
        }
        updateResizeCursor(event->pos());
        QFrame::mouseMoveEvent(event);
    }

    void WindowDecorationWrapper::resizeEvent(QResizeEvent* event)
    {
        adjustTitleBarGeometry();
        // A guest resized while hidden has yet to receive its resize event. Fitting it now would
        // overwrite that new size before the wrapper could follow it.
        if (m_guest && !m_guest->testAttribute(Qt::WA_PendingResizeEvent))
        {
            updateConstraints();
            adjustWidgetGeometry();
        }
        QFrame::resizeEvent(event);
    }

    void WindowDecorationWrapper::closeEvent(QCloseEvent* event)
    {
        saveGeometryToSettings();
        if (!m_guest)
        {
            QFrame::closeEvent(event);
            return;
        }
        // The guest decides: a close event starts out accepted, and if the guest ignores it the
        // wrapper stays open too. It is sent directly, so the guest itself is not hidden or
        // deleted by it.
        QCloseEvent guestClose;
        QApplication::sendEvent(m_guest, &guestClose);
        event->setAccepted(guestClose.isAccepted());
    }

    void WindowDecorationWrapper::showEvent(QShowEvent* event)
    {
        if (m_restoreOnShowPending && m_settings)
        {
            // Waits for the event loop so that the restore happens after this show is complete.
            // Naming the wrapper as context drops the call if the wrapper is deleted first.
            QTimer::singleShot(0, this, [this]() {
                // Closed before the restore came round: restoring would show the window again. The next show restores.
                if (!isVisible())
                {
                    m_restoreOnShowPending = true;
                    return;
                }
                if (!restoreGeometryFromSettings())
                {
                    centerOnAvailableGeometry();
                }
                // Saving is allowed only from here on, whether or not the restore worked: an
                // earlier save would have replaced the stored geometry with the window's initial
                // one.
                m_savingBlocked = false;
            });
        }
        // Cleared at once, so another show does not queue a second restore.
        m_restoreOnShowPending = false;
        QFrame::showEvent(event);
    }

    void WindowDecorationWrapper::hideEvent(QHideEvent* event)
    {
        saveGeometryToSettings();
        QFrame::hideEvent(event);
    }

    bool WindowDecorationWrapper::nativeEvent(const QByteArray&, void*, long*)
    {
        return false;
    }

    void WindowDecorationWrapper::changeEvent(QEvent* event)
    {
        if (event->type() == QEvent::WindowStateChange)
        {
            saveGeometryToSettings();
        }
        QFrame::changeEvent(event);
    }

    void WindowDecorationWrapper::enableSaveRestoreGeometry(
        const QString& organization, const QString& application, const QString& key, bool autoRestoreOnShow)
    {
        // The wrapper is the parent of the settings object, which therefore lasts beyond the save
        // in the destructor.
        enableSaveRestoreGeometry(new QSettings(organization, application, this), key, autoRestoreOnShow);
    }

    void WindowDecorationWrapper::enableSaveRestoreGeometry(const QString& key, bool autoRestoreOnShow)
    {
        // This constructor takes the organization and application names set on the application
        // object.
        enableSaveRestoreGeometry(new QSettings(this), key, autoRestoreOnShow);
    }

    // Works once per wrapper; later calls only warn. A settings object passed in is remembered but
    // not adopted.
    void WindowDecorationWrapper::enableSaveRestoreGeometry(QSettings* settings, const QString& key, bool autoRestoreOnShow)
    {
        if (m_settings)
        {
            qWarning() << Q_FUNC_INFO << "Save/restore already enabled";
            return;
        }
        if (!settings || key.isEmpty())
        {
            qWarning() << Q_FUNC_INFO << "Invalid parameters";
            return;
        }
        m_settings = settings;
        m_settingsKey = key;
        m_restoreOnShowPending = autoRestoreOnShow;
        // With a restore to come, saves are held back until showEvent() has carried it out.
        m_savingBlocked = autoRestoreOnShow;
        // Also saves when the application quits or changes state, such as becoming inactive, since
        // the window may not be closed or hidden first.
        connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowDecorationWrapper::saveGeometryToSettings);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, &WindowDecorationWrapper::saveGeometryToSettings);
    }

    bool WindowDecorationWrapper::saveRestoreGeometryEnabled() const
    {
        return m_settings != nullptr;
    }

    void WindowDecorationWrapper::saveGeometryToSettings()
    {
        if (!m_settings || m_savingBlocked)
        {
            return;
        }
        m_settings->setValue(m_settingsKey, saveGeometry());
    }

    // True only if a stored geometry was applied, in which case the window is also visible. On
    // false the callers centre the window instead. A call made while a restore is running is
    // refused.
    bool WindowDecorationWrapper::restoreGeometryFromSettings()
    {
        if (!m_settings || m_restoringGeometry)
        {
            return false;
        }
        const QByteArray geometry = m_settings->value(m_settingsKey).toByteArray();
        const bool wasRestoring = m_restoringGeometry;
        m_restoringGeometry = true;
        // Every return from here on goes through this, or the flag would stay set and the wrapper
        // would stop following its guest.
        const auto finish = [this, wasRestoring](bool result) {
            m_restoringGeometry = wasRestoring;
            return result;
        };
        // Fewer than four bytes cannot hold the magic number. A key never written ends here too,
        // as an empty array.
        if (geometry.size() < 4)
        {
            return finish(false);
        }
        // Qt applies any stored rectangle, even one whose extent overflows a widget's
        // coordinates; such a value is refused before it reaches the window.
        const StoredWindowState state = readStoredWindowState(geometry);
        if (state.matches && !state.saneRectangles)
        {
            return finish(false);
        }
        if (!restoreGeometry(geometry) || !state.matches)
        {
            return finish(false);
        }
        // A window saved in full screen comes back maximized; the full screen state is removed
        // below.
        const bool maximized = state.maximized || state.fullScreen;
        if (!isVisible())
        {
            if (maximized)
            {
                showMaximized();
            }
            else
            {
                show();
            }
        }
        Qt::WindowStates windowStates = windowState() & ~Qt::WindowFullScreen;
        if (maximized)
        {
            // Setting a top-level widget's geometry ends its maximized state: state it again.
            setGeometry(QApplication::desktop()->availableGeometry(this));
            windowStates |= Qt::WindowMaximized;
        }
        setWindowState(windowStates);
        // Guest resizes are not followed during a restore, and resizeEvent() may have passed over
        // a guest with a resize pending, so the guest is fitted to the final size here.
        adjustWidgetGeometry();
        return finish(true);
    }

    void WindowDecorationWrapper::showFromSettings()
    {
        if (restoreGeometryFromSettings())
        {
            return;
        }
        // Shown before centring, because showing can still change the size of a window that was
        // never sized.
        show();
        centerOnAvailableGeometry();
    }
} // namespace VqQtComponents
