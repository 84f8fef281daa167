#include <VqQtComponents/Components/Widgets/TabBar.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/TabWidgetActionToolBar.h>

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionTab>
#include <QTimer>

namespace VqQtComponents
{
    namespace
    {
        const QString EmptyClass = QStringLiteral("Empty");
        // Dock tabs lie on #4D4D4D: the chosen or hovered tab's white stands out most, and the others'
        // grey still reads at 6.2 : 1, as on the centre's tab widget.
        const QColor HighlightedLabelColor(0xFF, 0xFF, 0xFF);
        const QColor LabelColor(0xDC, 0xDC, 0xDC);
        constexpr int DragSettleMilliseconds = 250;

        QCursor cursorFrom(const QString& path)
        {
            Style::initializeResources();
            return QCursor(QIcon(path).pixmap(16, 16, QIcon::Normal, QIcon::Off), 5, 2);
        }

        const QStyle* baseOf(const QStyle* style)
        {
            const auto* proxy = qobject_cast<const QProxyStyle*>(style);
            return proxy && proxy->baseStyle() ? proxy->baseStyle() : style;
        }

        const TabWidgetActionToolBar* visibleToolBarOf(const QWidget* tabWidget)
        {
            const auto* widget = qobject_cast<const TabWidget*>(tabWidget);
            const TabWidgetActionToolBar* toolBar = widget ? widget->actionToolBar() : nullptr;
            return toolBar && toolBar->isVisible() ? toolBar : nullptr;
        }
    } // namespace

    TabBar::TabBar(QWidget* parent)
        : QTabBar(parent)
        , m_openHandCursor(cursorFrom(QStringLiteral(":/Cursors/Grab_release.svg")))
        , m_closedHandCursor(cursorFrom(QStringLiteral(":/Cursors/Grabbing.svg")))
    {
        setAttribute(Qt::WA_MouseTracking);
        setAttribute(Qt::WA_Hover);
        setCursor(m_openHandCursor);
        Style::addClass(this, EmptyClass);
        // The selected tab keeps its full width, so another selection leaves the others a
        // different share: whether they fit is measured again at the next paint.
        connect(this, &QTabBar::currentChanged, this, &TabBar::resetOverflow);
    }

    void TabBar::setHandleOverflow(bool handleOverflow) { m_handleOverflow = handleOverflow; }
    bool TabBar::getHandleOverflow() const { return m_handleOverflow; }
    void TabBar::resetOverflow() { m_overflowState = OverflowState::Unmeasured; }
    TabBar::OverflowState TabBar::overflowState() const { return m_overflowState; }
    bool TabBar::isDragging() const { return m_dragging; }

    QSize TabBar::minimumSizeHint() const
    {
        return QSize(0, QTabBar::minimumSizeHint().height());
    }

    int TabBar::availableWidth() const
    {
        int available = parentWidget() ? parentWidget()->width() : width();
        if (const TabWidgetActionToolBar* toolBar = visibleToolBarOf(parentWidget()))
        {
            available -= toolBar->width();
        }
        return available;
    }

    void TabBar::overflowIfNeeded()
    {
        if (!m_handleOverflow || !qobject_cast<TabWidget*>(parentWidget()))
        {
            return;
        }
        QStringList texts;
        texts.reserve(count());
        for (int i = 0; i < count(); ++i)
        {
            texts.append(tabText(i));
        }
        // A renamed tab changes the widths with no insertion, removal or resize: measured as it stood, the bar
        // would go on fitting tabs that no longer fit, with no overflow menu to reach them.
        if (texts != m_measuredTexts)
        {
            m_overflowState = OverflowState::Unmeasured;
        }
        if (m_overflowState != OverflowState::Unmeasured)
        {
            return;
        }
        m_measuredTexts = texts;
        // Setting the icon size again has the bar measure its tabs anew.
        setIconSize(iconSize());
        int total = 0;
        for (int i = 0; i < count(); ++i)
        {
            total += tabRect(i).width();
        }
        const int spacing = qMax(0, TabBarSettings::overflowSpacing);
        const bool fits = total < availableWidth() - spacing;
        m_overflowState = fits ? OverflowState::Fits : OverflowState::Overflows;
        Q_EMIT overflowingChanged(!fits);
        setIconSize(iconSize());
    }

    void TabBar::showCloseButtonAt(int index)
    {
        const auto side = static_cast<QTabBar::ButtonPosition>(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
        for (int i = 0; i < count(); ++i)
        {
            QWidget* button = tabButton(i, side);
            if (!button)
            {
                continue;
            }
            const QRect rect = tabRect(i);
            const bool wideEnough = rect.width() >= TabBarSettings::closeButtonMinTabWidth;
            const bool shown = i == index && wideEnough;
            button->setVisible(shown);
            if (shown)
            {
                const int size = TabBarSettings::closeButtonSize;
                button->move(rect.left() + rect.width() - TabBarSettings::closeButtonRightPadding - size,
                             rect.top() + (rect.height() - size) / 2 + 1);
            }
            button->setToolTip(QString());
        }
    }

    void TabBar::setToolTipIfNeeded(int index)
    {
        if (index < 0 || index >= count())
        {
            return;
        }
        // Only the tool tips this bar gave (a tab's text, also as it was before a rename) come and go: one the
        // caller set stays.
        const QString current = tabToolTip(index);
        if (!current.isEmpty() && !m_ownToolTips.contains(current))
        {
            return;
        }
        const QString wanted = tabRect(index).width() < TabBarSettings::toolTipTabWidthThreshold ? tabText(index) : QString();
        if (!wanted.isEmpty())
        {
            m_ownToolTips.insert(wanted);
        }
        setTabToolTip(index, wanted);
    }

    void TabBar::paintEvent(QPaintEvent* event)
    {
        overflowIfNeeded();
        if (m_pointerOver)
        {
            // Tabs opened, closed or re-measured since the last move shift under a resting pointer: the close
            // button goes to the tab now under it. Taken after the measuring above, which may lay them out anew.
            m_hoveredTab = tabAt(m_hoverPosition);
        }
        if (!m_dragging)
        {
            showCloseButtonAt(m_hoveredTab);
            if (m_handleOverflow)
            {
                setToolTipIfNeeded(m_hoveredTab);
            }
        }
        QTabBar::paintEvent(event);
    }

    bool TabBar::event(QEvent* event)
    {
        // A window that comes up while a tab is held (a prompt of the editor) takes the release:
        // the grabbing cursor and the drag end here, or they would stay until the next press.
        if (event->type() == QEvent::WindowDeactivate)
        {
            releaseGrabCursor();
            if (m_dragging)
            {
                ++m_dragMoves;
                m_dragging = false;
                update();
            }
        }
        return QTabBar::event(event);
    }

    void TabBar::mousePressEvent(QMouseEvent* event)
    {
        if (event->buttons() & Qt::LeftButton)
        {
            if (!m_grabCursorSet)
            {
                QApplication::setOverrideCursor(m_closedHandCursor);
                m_grabCursorSet = true;
            }
            m_pressPosition = event->pos();
        }
        QTabBar::mousePressEvent(event);
    }

    void TabBar::mouseMoveEvent(QMouseEvent* event)
    {
        m_hoverPosition = event->pos();
        m_pointerOver = true;
        m_hoveredTab = tabAt(m_hoverPosition);
        if (event->buttons() & Qt::LeftButton)
        {
            m_dragging = true;
            ++m_dragMoves;
        }
        QTabBar::mouseMoveEvent(event);
    }

    void TabBar::mouseReleaseEvent(QMouseEvent* event)
    {
        const bool leftHeld = event->buttons() & Qt::LeftButton;
        if (!leftHeld)
        {
            releaseGrabCursor();
        }
        if (m_dragging && !leftHeld)
        {
            const int tabWidth = qMax(1, tabRect(currentIndex()).width());
            const int delay = qAbs(event->pos().x() - m_pressPosition.x()) * DragSettleMilliseconds / tabWidth;
            // A drag begun while this one settles is not ended by its settling.
            QTimer::singleShot(delay, this, [this, moves = m_dragMoves] {
                if (moves != m_dragMoves)
                {
                    return;
                }
                m_dragging = false;
                update();
            });
        }
        QTabBar::mouseReleaseEvent(event);
    }

    TabBar::~TabBar()
    {
        releaseGrabCursor();
    }

    void TabBar::releaseGrabCursor()
    {
        // Only the cursor this bar set is taken back: another one on the stack belongs to whoever set it.
        if (m_grabCursorSet)
        {
            m_grabCursorSet = false;
            QApplication::restoreOverrideCursor();
        }
    }

    void TabBar::hideEvent(QHideEvent* event)
    {
        // A hidden bar loses the mouse: the release of a held tab never comes here.
        releaseGrabCursor();
        QTabBar::hideEvent(event);
    }

    void TabBar::enterEvent(QEvent* event)
    {
        m_hoverPosition = mapFromGlobal(QCursor::pos());
        m_pointerOver = true;
        m_hoveredTab = tabAt(m_hoverPosition);
        QTabBar::enterEvent(event);
    }

    void TabBar::leaveEvent(QEvent* event)
    {
        m_hoveredTab = -1;
        m_pointerOver = false;
        QTabBar::leaveEvent(event);
    }

    void TabBar::tabInserted(int index)
    {
        resetOverflow();
        if (count() == 1)
        {
            Style::removeClass(this, EmptyClass);
        }
        QTabBar::tabInserted(index);
    }

    void TabBar::tabRemoved(int index)
    {
        resetOverflow();
        if (count() == 0)
        {
            Style::addClass(this, EmptyClass);
        }
        QTabBar::tabRemoved(index);
    }

    bool TabBar::polish(QStyle*, QWidget* widget, const TabWidget::Config&)
    {
        auto* bar = qobject_cast<TabBar*>(widget);
        if (!bar)
        {
            return false;
        }
        bar->setUsesScrollButtons(false);
        return true;
    }

    bool TabBar::unpolish(QStyle*, QWidget* widget, const TabWidget::Config&)
    {
        auto* bar = qobject_cast<TabBar*>(widget);
        if (!bar)
        {
            return false;
        }
        bar->setUsesScrollButtons(true);
        return true;
    }

    int TabBar::closeButtonSize(const QStyle*, const QStyleOption*, const QWidget*, const TabWidget::Config& config)
    {
        return config.closeButtonSize;
    }

    QSize TabBar::sizeFromContents(const QStyle* style, QStyle::ContentsType type, const QStyleOption* option,
                                   const QSize& size, const QWidget* widget, const TabWidget::Config& config)
    {
        const auto* bar = qobject_cast<const TabBar*>(widget);
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (type != QStyle::CT_TabBarTab || !bar || !tab)
        {
            return QSize(-1, -1);
        }
        const bool selected = tab->state & QStyle::State_Selected;
        if (bar->m_overflowState != OverflowState::Overflows || selected || bar->count() < 2)
        {
            int width = baseOf(style)->sizeFromContents(type, option, size, widget).width() + config.textRightPadding;
            if (!bar->tabsClosable())
            {
                width -= config.closeButtonSize + 1;
            }
            return QSize(width, config.tabHeight);
        }
        int available = (bar->parentWidget() ? bar->parentWidget()->width() : bar->width()) + 1 - bar->count();
        if (const TabWidgetActionToolBar* toolBar = visibleToolBarOf(bar->parentWidget()); toolBar && toolBar->parentWidget())
        {
            available -= toolBar->parentWidget()->width();
        }
        const int selectedWidth = bar->tabSizeHint(bar->currentIndex()).width();
        return QSize((available - selectedWidth) / (bar->count() - 1), config.tabHeight);
    }

    bool TabBar::drawTabBarTabLabel(const QStyle* style, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget, const TabWidget::Config& config)
    {
        const auto* bar = qobject_cast<const TabBar*>(widget);
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!bar || !tab)
        {
            return false;
        }
        const bool hovered = tab->state & QStyle::State_MouseOver;
        const bool pressed = tab->state & QStyle::State_Sunken;
        if (bar->isMovable() && (hovered || pressed) && !config.tearIcon.isNull())
        {
            const QPixmap& icon = config.tearIcon;
            const QRect iconRect(tab->rect.left() + config.tearIconLeftPadding + 1,
                                 tab->rect.top() + (tab->rect.height() - icon.height()) / 2, icon.width(), icon.height());
            baseOf(style)->drawItemPixmap(painter, iconRect, Qt::AlignCenter, icon);
        }
        if (bar->m_paintsLabels)
        {
            QRect textRect = style->subElementRect(QStyle::SE_TabBarTabText, option, widget);
            textRect.setRight(textRect.right() + (hovered ? qRound(config.closeButtonSize / 4.0) : config.closeButtonSize));
            QFont font = painter->font();
            font.setWeight(QFont::Bold);
            painter->save();
            painter->setFont(font);
            const bool highlighted = hovered || (tab->state & QStyle::State_Selected);
            painter->setPen(highlighted ? HighlightedLabelColor : LabelColor);
            const QString text = painter->fontMetrics().elidedText(tab->text, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
        }
        else
        {
            baseOf(style)->drawControl(QStyle::CE_TabBarTabLabel, option, painter, widget);
        }
        return true;
    }
} // namespace VqQtComponents
