#include <VqQtComponents/Components/Widgets/SegmentControl.h>

#include <VqQtComponents/Components/Style.h>

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedLayout>

namespace VqQtComponents
{
    namespace
    {
        const QString TabClasses[] = { QStringLiteral("TabOne"), QStringLiteral("TabFirst"), QStringLiteral("TabLast"),
                                       QStringLiteral("TabMiddle") };

        Qt::LayoutDirection effectiveDirection(const QWidget* widget)
        {
            for (const QWidget* w = widget; w; w = w->parentWidget())
            {
                if (w->testAttribute(Qt::WA_SetLayoutDirection))
                {
                    return w->layoutDirection();
                }
            }
            return QApplication::layoutDirection();
        }
    } // namespace

    SegmentBar::SegmentBar(QWidget* parent)
        : SegmentBar(Qt::Horizontal, parent)
    {
    }

    SegmentBar::SegmentBar(Qt::Orientation orientation, QWidget* parent)
        : QFrame(parent)
    {
        auto* container = new QWidget(this);
        m_buttons = new QButtonGroup(container);
        m_buttons->setExclusive(true);
        m_buttonsLayout = new QBoxLayout(QBoxLayout::LeftToRight, container);
        m_buttonsLayout->setContentsMargins(0, 0, 0, 0);
        m_buttonsLayout->setSpacing(0);
        m_mainLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        m_mainLayout->setSpacing(0);
        m_mainLayout->addWidget(container);
        setOrientation(orientation);
        // Whoever hears a click or the new current segment may close the bar (or the control it is in) while the
        // button is still handling the click: the button outlives the bar until it is done.
        connect(m_buttons, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
                [this](QAbstractButton* button) {
                    const int index = indexOf(button);
                    m_buttonCall.run(this, button, [this, index] { Q_EMIT tabBarClicked(index); });
                });
        connect(m_buttons, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
                [this](QAbstractButton* button, bool checked) {
                    if (checked)
                    {
                        const int index = indexOf(button);
                        m_buttonCall.run(this, button, [this, index] { Q_EMIT currentChanged(index); });
                    }
                });
    }

    SegmentBar::~SegmentBar()
    {
        m_buttonCall.releaseWithOwner(this);
    }

    bool SegmentBar::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QFrame::event(event);
    }

    Qt::Orientation SegmentBar::orientation() const
    {
        const QBoxLayout::Direction direction = m_buttonsLayout->direction();
        return direction == QBoxLayout::LeftToRight || direction == QBoxLayout::RightToLeft ? Qt::Horizontal : Qt::Vertical;
    }

    void SegmentBar::setOrientation(Qt::Orientation orientation)
    {
        const bool rightToLeft = effectiveDirection(this) == Qt::RightToLeft;
        if (orientation == Qt::Horizontal)
        {
            // Qt mirrors horizontal box layouts in right-to-left widgets by itself; asking for
            // RightToLeft there would mirror the row back to the left.
            m_buttonsLayout->setDirection(QBoxLayout::LeftToRight);
            m_mainLayout->setAlignment(m_buttonsLayout->parentWidget(), Qt::AlignCenter);
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
        else
        {
            m_buttonsLayout->setDirection(rightToLeft ? QBoxLayout::BottomToTop : QBoxLayout::TopToBottom);
            m_mainLayout->setAlignment(m_buttonsLayout->parentWidget(), Qt::AlignTop);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        }
    }

    int SegmentBar::addTab(const QString& text) { return insertTab(-1, QIcon(), text); }
    int SegmentBar::addTab(const QIcon& icon, const QString& text) { return insertTab(-1, icon, text); }
    int SegmentBar::insertTab(int index, const QString& text) { return insertTab(index, QIcon(), text); }

    int SegmentBar::insertTab(int index, const QIcon& icon, const QString& text)
    {
        const int position = index < 0 ? count() : std::min(index, count());
        QAbstractButton* button = createButton(icon, text);
        button->installEventFilter(this);
        m_buttons->addButton(button);
        m_buttonsLayout->insertWidget(position, button);
        updateTabs();
        QAbstractButton* checked = m_buttons->checkedButton();
        if (!checked || indexOf(checked) < 0)
        {
            button->setChecked(true);
        }
        return position;
    }

    QAbstractButton* SegmentBar::createButton(const QIcon& icon, const QString& text)
    {
        auto* button = new QPushButton(icon, text, this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        Style::flagToIgnore(button);
        return button;
    }

    int SegmentBar::count() const
    {
        return m_buttonsLayout->count();
    }

    int SegmentBar::indexOf(QAbstractButton* button) const
    {
        return button ? m_buttonsLayout->indexOf(button) : -1;
    }

    int SegmentBar::currentIndex() const
    {
        return indexOf(m_buttons->checkedButton());
    }

    QAbstractButton* SegmentBar::button(int index) const
    {
        QLayoutItem* item = index >= 0 ? m_buttonsLayout->itemAt(index) : nullptr;
        return item ? qobject_cast<QAbstractButton*>(item->widget()) : nullptr;
    }

    void SegmentBar::setCurrentIndex(int index)
    {
        // With tabs a tab is always current: an index below zero, like one past the end, names none to switch to,
        // and announcing -1 would tell listeners (the control's page stack among them) of a change that never was.
        if (index >= count() || (index < 0 && count() > 0))
        {
            return;
        }
        if (QAbstractButton* target = button(index))
        {
            target->setChecked(true);
            return;
        }
        Q_EMIT currentChanged(-1);
    }

    void SegmentBar::removeTab(int index)
    {
        QAbstractButton* removed = button(index);
        if (!removed)
        {
            return;
        }
        const int current = currentIndex();
        removed->removeEventFilter(this);
        m_buttonsLayout->removeWidget(removed);
        m_buttons->removeButton(removed);
        // Out of the layout the button would stay where it was, drawn over the row and still clickable: a
        // removed tab goes. Later, since its own click may be what removes it.
        removed->hide();
        removed->deleteLater();
        updateTabs();
        int next = 0;
        if (index == current)
        {
            next = count() == 0 ? -1 : std::max(index - 1, 0);
        }
        else if (index < current)
        {
            next = current - 1;
        }
        else
        {
            return;
        }
        setCurrentIndex(next);
    }

    void SegmentBar::moveTab(int from, int to)
    {
        if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        {
            return;
        }
        const int current = currentIndex();
        QLayoutItem* item = m_buttonsLayout->takeAt(from);
        m_buttonsLayout->insertItem(to, item);
        updateTabs();
        if (from == current)
        {
            Q_EMIT currentChanged(to);
        }
    }

    bool SegmentBar::isTabEnabled(int index) const
    {
        QAbstractButton* b = button(index);
        return b && b->isEnabled();
    }

    void SegmentBar::setTabEnabled(int index, bool enabled)
    {
        if (QAbstractButton* b = button(index))
        {
            b->setEnabled(enabled);
        }
    }

    QString SegmentBar::tabText(int index) const
    {
        QAbstractButton* b = button(index);
        return b ? b->text() : QString();
    }

    void SegmentBar::setTabText(int index, const QString& text)
    {
        if (QAbstractButton* b = button(index))
        {
            b->setText(text);
            updateTabs();
        }
    }

    QIcon SegmentBar::tabIcon(int index) const
    {
        QAbstractButton* b = button(index);
        return b ? b->icon() : QIcon();
    }

    void SegmentBar::setTabIcon(int index, const QIcon& icon)
    {
        if (QAbstractButton* b = button(index))
        {
            b->setIcon(icon);
            updateTabs();
        }
    }

    QString SegmentBar::tabToolTip(int index) const
    {
        QAbstractButton* b = button(index);
        return b ? b->toolTip() : QString();
    }

    void SegmentBar::setTabToolTip(int index, const QString& tip)
    {
        if (QAbstractButton* b = button(index))
        {
            b->setToolTip(tip);
        }
    }

    QString SegmentBar::tabWhatsThis(int index) const
    {
        QAbstractButton* b = button(index);
        return b ? b->whatsThis() : QString();
    }

    void SegmentBar::setTabWhatsThis(int index, const QString& text)
    {
        if (QAbstractButton* b = button(index))
        {
            b->setWhatsThis(text);
        }
    }

    QColor SegmentBar::tabTextColor(int index) const
    {
        QAbstractButton* b = button(index);
        return b ? b->palette().brush(QPalette::Active, QPalette::Text).color() : QColor();
    }

    void SegmentBar::setTabTextColor(int index, const QColor& color)
    {
        if (QAbstractButton* b = button(index))
        {
            // A push button draws its text in the button-text role, and in the inactive group while another
            // window is active: the text role of the active group alone would never show. Disabled text stays grey.
            QPalette palette = b->palette();
            for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
            {
                palette.setBrush(group, QPalette::Text, QBrush(color));
                palette.setBrush(group, QPalette::ButtonText, QBrush(color));
            }
            b->setPalette(palette);
        }
    }

    QSize SegmentBar::iconSize() const
    {
        return m_iconSize;
    }

    void SegmentBar::setIconSize(const QSize& size)
    {
        if (size == m_iconSize)
        {
            return;
        }
        m_iconSize = size;
        updateTabs();
    }

    bool SegmentBar::eventFilter(QObject* watched, QEvent* event)
    {
        // A style sheet changes a button's font, and with it the width its text needs, without any
        // change of tabs: the shared width is measured again, or the widest text is clipped (or
        // every button stays as wide as an old, larger font wanted). The update's own repolish of
        // each button comes back here and is left alone.
        if (event->type() == QEvent::FontChange && !m_updatingTabs && indexOf(qobject_cast<QAbstractButton*>(watched)) >= 0)
        {
            updateTabs();
        }
        return QFrame::eventFilter(watched, event);
    }

    void SegmentBar::updateTabs()
    {
        const QScopedValueRollback<bool> updating(m_updatingTabs, true);
        m_widestButton = -1;
        QAbstractButton* first = button(0);
        QAbstractButton* last = button(count() - 1);
        const bool updatesWereEnabled = updatesEnabled();
        setUpdatesEnabled(false);
        m_mainLayout->setEnabled(false);
        m_buttonsLayout->setEnabled(false);
        const QList<QAbstractButton*> buttons = m_buttons->buttons();
        for (QAbstractButton* b : buttons)
        {
            for (const QString& name : TabClasses)
            {
                Style::removeClass(b, name);
            }
            const QString& place = b == first && b == last ? TabClasses[0] : b == first ? TabClasses[1] : b == last ? TabClasses[2] : TabClasses[3];
            Style::addClass(b, place);
            b->setIconSize(m_iconSize);
            m_widestButton = std::max(m_widestButton, b->sizeHint().width());
        }
        for (QAbstractButton* b : buttons)
        {
            b->setMinimumWidth(m_widestButton);
        }
        m_buttonsLayout->setEnabled(true);
        m_buttonsLayout->activate();
        m_mainLayout->setEnabled(true);
        m_mainLayout->activate();
        if (updatesWereEnabled)
        {
            setUpdatesEnabled(true);
        }
    }

    SegmentControl::SegmentControl(QWidget* parent)
        : SegmentControl(North, parent)
    {
    }

    SegmentControl::SegmentControl(TabPosition position, QWidget* parent)
        : SegmentControl(new SegmentBar(position == North || position == South ? Qt::Horizontal : Qt::Vertical), position, parent)
    {
    }

    SegmentControl::SegmentControl(SegmentBar* bar, TabPosition position, QWidget* parent)
        : QFrame(parent)
        , m_tabBar(bar)
    {
        m_stack = new QStackedLayout();
        m_stack->setContentsMargins(0, 0, 0, 0);
        m_stack->setSpacing(0);
        m_mainLayout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        m_mainLayout->setSpacing(0);
        m_mainLayout->addWidget(m_tabBar);
        m_mainLayout->addLayout(m_stack);
        setTabPosition(position);
        // Whoever hears the control may close it under the bar's click: the bar outlives it until the click is done.
        connect(m_tabBar, &SegmentBar::tabBarClicked, this,
                [this](int index) { ClosedInCall::run(this, m_tabBar, [this, index] { Q_EMIT tabBarClicked(index); }); });
        connect(m_tabBar, &SegmentBar::currentChanged, this, [this](int index) {
            m_stack->setCurrentIndex(index);
            ClosedInCall::run(this, m_tabBar, [this, index] { Q_EMIT currentChanged(index); });
        });
        // A page deleted, or given another parent, leaves the stack on its own: its tab goes with it, or every later
        // tab would show its neighbour's page.
        connect(m_stack, &QStackedLayout::widgetRemoved, this, [this](int index) {
            if (!m_movingPages)
            {
                m_tabBar->removeTab(index);
            }
        });
    }

    SegmentControl::~SegmentControl()
    {
        // The pages die with the control's children, after the bar and after this class's part of the control.
        disconnect(m_stack, nullptr, this, nullptr);
        ClosedInCall::releaseWithOwner(this, m_tabBar);
    }

    bool SegmentControl::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QFrame::event(event);
    }

    int SegmentControl::addTab(QWidget* page, const QString& text) { return insertTab(-1, page, QIcon(), text); }
    int SegmentControl::addTab(QWidget* page, const QIcon& icon, const QString& text) { return insertTab(-1, page, icon, text); }
    int SegmentControl::insertTab(int index, QWidget* page, const QString& text) { return insertTab(index, page, QIcon(), text); }

    int SegmentControl::insertTab(int index, QWidget* page, const QIcon& icon, const QString& text)
    {
        // The stack cannot hold a null page, and a tab without one would show the page of its neighbour.
        if (!page)
        {
            qWarning("SegmentControl::insertTab: the page must not be null");
            return -1;
        }
        // The stack holds a widget once: inserted again, it would leave its first place, and the tab made for it
        // would point at no page (one that no removal could reach), shifting later tabs onto their neighbours' pages.
        if (m_stack->indexOf(page) >= 0 || page == m_tabBar)
        {
            qWarning("SegmentControl::insertTab: the page is already in the control");
            return -1;
        }
        // The control, or a widget that holds it, as its own page would close a loop of parents that every walk up
        // the widget tree then follows without end.
        for (const QWidget* up = this; up; up = up->parentWidget())
        {
            if (up == page)
            {
                qWarning("SegmentControl::insertTab: the page holds the control");
                return -1;
            }
        }
        const int position = m_tabBar->insertTab(index, icon, text);
        m_stack->insertWidget(position, page);
        m_stack->setCurrentIndex(m_tabBar->currentIndex());
        return position;
    }

    void SegmentControl::removeTab(int index)
    {
        QWidget* page = m_stack->widget(index);
        if (!page)
        {
            return;
        }
        {
            const QScopedValueRollback<bool> moving(m_movingPages, true);
            m_stack->removeWidget(page);
        }
        m_tabBar->removeTab(index);
    }

    void SegmentControl::moveTab(int from, int to)
    {
        if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        {
            return;
        }
        QWidget* page = m_stack->widget(from);
        {
            const QScopedValueRollback<bool> moving(m_movingPages, true);
            m_stack->removeWidget(page);
            m_stack->insertWidget(to, page);
        }
        m_tabBar->moveTab(from, to);
    }

    void SegmentControl::clear()
    {
        // Each removal may tell listeners of a new current tab, and one may add a tab (a placeholder for an empty
        // control): clear removes the tabs it found, each where it is by then, and ends.
        QList<QPointer<QAbstractButton>> found;
        for (int index = 0; index < m_tabBar->count(); ++index)
        {
            found.append(m_tabBar->button(index));
        }
        for (const QPointer<QAbstractButton>& button : found)
        {
            int index = 0;
            while (index < m_tabBar->count() && m_tabBar->button(index) != button)
            {
                ++index;
            }
            if (!button || index == m_tabBar->count())
            {
                continue;
            }
            if (QWidget* page = m_stack->widget(index))
            {
                const QScopedValueRollback<bool> moving(m_movingPages, true);
                m_stack->removeWidget(page);
            }
            m_tabBar->removeTab(index);
        }
    }

    QWidget* SegmentControl::widget(int index) const { return m_stack->widget(index); }
    int SegmentControl::indexOf(QWidget* page) const { return m_stack->indexOf(page); }
    QWidget* SegmentControl::currentWidget() const { return m_stack->currentWidget(); }
    int SegmentControl::count() const { return m_tabBar->count(); }
    int SegmentControl::currentIndex() const { return m_tabBar->currentIndex(); }
    void SegmentControl::setCurrentIndex(int index) { m_tabBar->setCurrentIndex(index); }
    void SegmentControl::setCurrentWidget(QWidget* widget) { m_tabBar->setCurrentIndex(m_stack->indexOf(widget)); }

    bool SegmentControl::isTabEnabled(int index) const { return m_tabBar->isTabEnabled(index); }
    void SegmentControl::setTabEnabled(int index, bool enabled) { m_tabBar->setTabEnabled(index, enabled); }
    QString SegmentControl::tabText(int index) const { return m_tabBar->tabText(index); }
    void SegmentControl::setTabText(int index, const QString& text) { m_tabBar->setTabText(index, text); }
    QIcon SegmentControl::tabIcon(int index) const { return m_tabBar->tabIcon(index); }
    void SegmentControl::setTabIcon(int index, const QIcon& icon) { m_tabBar->setTabIcon(index, icon); }
    QString SegmentControl::tabToolTip(int index) const { return m_tabBar->tabToolTip(index); }
    void SegmentControl::setTabToolTip(int index, const QString& tip) { m_tabBar->setTabToolTip(index, tip); }
    QString SegmentControl::tabWhatsThis(int index) const { return m_tabBar->tabWhatsThis(index); }
    void SegmentControl::setTabWhatsThis(int index, const QString& text) { m_tabBar->setTabWhatsThis(index, text); }
    QColor SegmentControl::tabTextColor(int index) const { return m_tabBar->tabTextColor(index); }
    void SegmentControl::setTabTextColor(int index, const QColor& color) { m_tabBar->setTabTextColor(index, color); }
    QSize SegmentControl::iconSize() const { return m_tabBar->iconSize(); }
    void SegmentControl::setIconSize(const QSize& size) { m_tabBar->setIconSize(size); }
    Qt::Orientation SegmentControl::tabOrientation() const { return m_tabBar->orientation(); }
    void SegmentControl::setTabOrientation(Qt::Orientation orientation) { m_tabBar->setOrientation(orientation); }
    SegmentBar* SegmentControl::tabBar() const { return m_tabBar; }

    SegmentControl::TabPosition SegmentControl::tabPosition() const
    {
        const QBoxLayout::Direction direction = m_mainLayout->direction();
        const bool barFirst = m_mainLayout->indexOf(m_tabBar) == 0;
        if (direction == QBoxLayout::LeftToRight || direction == QBoxLayout::RightToLeft)
        {
            return barFirst ? West : East;
        }
        return barFirst ? North : South;
    }

    void SegmentControl::setTabPosition(TabPosition position)
    {
        m_mainLayout->setDirection(position == North || position == South ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        m_mainLayout->removeWidget(m_tabBar);
        m_mainLayout->insertWidget(position == North || position == West ? 0 : 1, m_tabBar);
    }
} // namespace VqQtComponents
