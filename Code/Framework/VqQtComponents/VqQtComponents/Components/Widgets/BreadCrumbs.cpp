/*
 * Shows a path as a row of links, keeps back and forward histories, and lets the user type a path
 * in place of the links. Navigation ends in setCurrentPath, which stores the path with forward
 * slashes and has fillLabel build the links from the last segment backwards until the width is
 * used up; segments left over go to the menu button. Signals go out after the state has changed,
 * and since a handler may delete the widget, code that runs on afterwards checks a guarded pointer
 * first. A stacked widget holds the label and the text field, and its current page is the editing
 * state.
 */
#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/ButtonInClick.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        const QString Nbsp = QStringLiteral("&nbsp;");
        const QString SeparatorHtml = QStringLiteral("%1%1%2%1%1").arg(Nbsp, QStringLiteral("&#8250;"));
        // The plain twin of SeparatorHtml: the same spaces and the same character, U+203A being
        // 8250 in decimal. fillLabel measures this one and shows the other, so the two must be
        // changed together or the fit is miscalculated.
        const QString PlainSeparator = QString::fromUtf8("\u00A0\u00A0\u203A\u00A0\u00A0");
        // Stands for the two spaces generateIconHtml puts after an icon, for measuring.
        const QString PlainIconSpace = QString::fromUtf8("\u00A0\u00A0");
        constexpr int IconSize = 16;
        constexpr int EditButtonWidth = 32;

        // Works on a copy. Paths are compared as strings, so both spellings of a separator must
        // become one first: "a\b" and "a/b" are then the same path.
        QString normalized(const QString& path)
        {
            return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        }

        // Doubled and trailing slashes produce no empty crumbs: "a//b/" gives "a" and "b".
        QStringList segmentsOf(const QString& path)
        {
            return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }
    } // namespace

    BreadCrumbs::Config BreadCrumbs::defaultConfig()
    {
        return Config{ QStringLiteral("#999999"), QStringLiteral("white") };
    }

    BreadCrumbs::Config BreadCrumbs::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue<QString>(settings, QStringLiteral("DisabledLinkColor"), config.disabledLinkColor);
        readConfigValue<QString>(settings, QStringLiteral("LinkColor"), config.linkColor);
        return config;
    }

    bool BreadCrumbs::polish(Style* style, QWidget* widget, const Config& config)
    {
        auto* breadCrumbs = qobject_cast<BreadCrumbs*>(widget);
        if (!breadCrumbs)
        {
            return false;
        }
        breadCrumbs->m_config = config;
        // The link colour is written into the label's mark-up, so a new configuration shows only
        // after the label is built again.
        breadCrumbs->fillLabel();
        if (style)
        {
            style->repolishOnSettingsChange(widget);
        }
        return true;
    }

    BreadCrumbs::BreadCrumbs(QWidget* parent)
        : QFrame(parent)
        , m_label(new QLabel(this))
        , m_lineEdit(new QLineEdit(this))
        , m_menuButton(new QToolButton(this))
        , m_stack(new QStackedWidget(this))
        , m_config(defaultConfig())
    {
        m_label->setObjectName(QStringLiteral("BreadCrumbLabel"));
        m_menuButton->setObjectName(QStringLiteral("MenuButton"));
        m_menuButton->setAutoRaise(true);
        auto* layout = new QHBoxLayout(this);
        // The left margin of 5 is counted again in sizeHint and in the budget of fillLabel; all
        // three have to agree.
        layout->setContentsMargins(5, 0, 0, 0);
        layout->addWidget(m_menuButton);
        layout->addWidget(m_stack);
        m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_stack->setCursor(Qt::IBeamCursor);
        m_stack->addWidget(m_label);
        m_stack->addWidget(m_lineEdit);
        // With an ignored width policy neither page forces the crumbs to be as wide as its text.
        // That lets them become narrower than the path, which is when segments move into the menu.
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_lineEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_label->setIndent(0);
        // The label holds generated mark-up, so the format is fixed and not left to Qt's guess
        // from the text.
        m_label->setTextFormat(Qt::RichText);
        // Both children are watched by eventFilter: clicks and font changes on the label, keys,
        // focus and the context menu on the field.
        m_label->installEventFilter(this);
        m_lineEdit->installEventFilter(this);
        Style::flagToIgnore(m_lineEdit);
        setMinimumWidth(25);
        connect(m_menuButton, &QToolButton::clicked, this,
            [this] { ButtonInClick::run(m_buttonInClick, m_menuButton, this, [this] { showTruncatedPathsMenu(); }); });
        // Whoever hears the typed path may close the panel the crumbs are in while the field still handles Return:
        // the field outlives the crumbs until it is done.
        connect(m_lineEdit, &QLineEdit::returnPressed, this, [this] { ClosedInCall::run(this, m_lineEdit, [this] { confirmEdit(); }); });
        connect(m_label, &QLabel::linkActivated, this, &BreadCrumbs::onLinkActivated);
    }

    BreadCrumbs::~BreadCrumbs()
    {
        // A handler of what a button of the crumbs did closed them; a tool bar placed elsewhere keeps its buttons.
        ButtonInClick::releaseWithOwner(m_buttonInClick, this);
        ClosedInCall::releaseWithOwner(this, m_lineEdit);
    }

    bool BreadCrumbs::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QFrame::event(event);
    }

    bool BreadCrumbs::isBackAvailable() const { return !m_backPaths.isEmpty(); }
    bool BreadCrumbs::isForwardAvailable() const { return !m_forwardPaths.isEmpty(); }
    // A slash at the very start does not count: "a/b" has a parent to go up to, "a" and "/a" have
    // none.
    bool BreadCrumbs::isUpAvailable() const { return m_currentPath.lastIndexOf(QLatin1Char('/')) > 0; }
    QString BreadCrumbs::currentPath() const { return m_currentPath; }
    QString BreadCrumbs::fullPath() const { return m_fullPath; }
    QStringList BreadCrumbs::truncatedPaths() const { return m_truncatedPaths; }

    // Changes what is shown without touching the histories or emitting a signal; pushPath and
    // changePath add those.
    void BreadCrumbs::setCurrentPath(const QString& newPath)
    {
        m_currentPath = normalized(newPath);
        // The path box belongs to the user while they type: a path set meanwhile would throw their
        // text away. Ending the edit puts the current path back into it.
        if (!isEditing())
        {
            m_lineEdit->setText(newPath);
        }
        m_segmentCount = segmentsOf(m_currentPath).size();
        // Icons belong to positions, not to folder names. A longer path gets null entries at its
        // end, a shorter one loses the icons past it.
        m_icons.resize(m_segmentCount);
        updateGeometry();
        fillLabel();
    }

    // The step back and forward share, after they have moved the history. The result says whether
    // the crumbs still exist, not whether the path changed; on false the caller must not touch a
    // member.
    bool BreadCrumbs::changePath(const QString& newPath)
    {
        if (newPath == m_currentPath)
        {
            return true;
        }
        setCurrentPath(newPath);
        updateGeometry();
        // The guarded pointer becomes null if a handler of the signal deletes the crumbs.
        const QPointer<BreadCrumbs> alive(this);
        Q_EMIT pathChanged(m_currentPath);
        return !alive.isNull();
    }

    // Index 0 is back, index 1 is forward. Callers take these values before they change the stacks
    // and hand them to emitButtonSignals as the state to compare with.
    void BreadCrumbs::getButtonStates(bool states[2]) const
    {
        states[0] = isBackAvailable();
        states[1] = isForwardAvailable();
    }

    // Reports only the availabilities that flipped, so a second push in a row does not announce
    // back again.
    void BreadCrumbs::emitButtonSignals(const bool previousStates[2])
    {
        bool states[2];
        getButtonStates(states);
        const QPointer<BreadCrumbs> alive(this);
        if (states[0] != previousStates[0])
        {
            Q_EMIT backAvailabilityChanged(states[0]);
        }
        // The handler of the first signal may have deleted the crumbs, hence the second look at
        // the pointer.
        if (alive && states[1] != previousStates[1])
        {
            Q_EMIT forwardAvailabilityChanged(states[1]);
        }
    }

    // Works like a browser history. After visiting a, b and c and going back once, the back stack
    // holds a and the forward stack c; pushing d leaves a and b behind and nothing ahead. Pushing
    // the path already shown does nothing and keeps the forward stack.
    void BreadCrumbs::pushPath(const QString& fullPath)
    {
        const QString path = normalized(fullPath);
        if (path == m_currentPath)
        {
            return;
        }
        bool states[2];
        getButtonStates(states);
        // The first path ever set has no predecessor, so no empty entry is put on the stack for
        // back to return to.
        if (!m_currentPath.isEmpty())
        {
            m_backPaths.push(m_currentPath);
        }
        m_forwardPaths.clear();
        setCurrentPath(path);
        updateGeometry();
        const QPointer<BreadCrumbs> alive(this);
        Q_EMIT pathChanged(m_currentPath);
        if (alive)
        {
            emitButtonSignals(states);
        }
    }

    void BreadCrumbs::pushFullPath(const QString& newFullPath, const QString& newPath)
    {
        // A handler of the path change may close the crumbs, or navigate on and set a full path of its own:
        // this full path then belongs to no path shown and is dropped.
        const QString full = normalized(newFullPath);
        // m_currentPath is kept with forward slashes, so the pushed path has to be in that form
        // too; otherwise the comparison after the push would fail for "a\b" although nobody
        // navigated on.
        const QString pushed = normalized(newPath);
        const QPointer<BreadCrumbs> alive(this);
        pushPath(pushed);
        if (!alive || m_currentPath != pushed)
        {
            return;
        }
        if (full != m_currentPath)
        {
            m_fullPath = full;
        }
    }

    // Returns whether there was a step to take. It is still true when a handler deleted the crumbs
    // on the way.
    bool BreadCrumbs::back()
    {
        if (m_backPaths.isEmpty())
        {
            return false;
        }
        // Taken before either stack changes; later the comparison would find no difference and the
        // buttons would not be updated.
        bool states[2];
        getButtonStates(states);
        m_forwardPaths.push(m_currentPath);
        if (changePath(m_backPaths.pop()))
        {
            emitButtonSignals(states);
        }
        return true;
    }

    bool BreadCrumbs::forward()
    {
        if (m_forwardPaths.isEmpty())
        {
            return false;
        }
        bool states[2];
        getButtonStates(states);
        // The mirror of back: the path being left goes on the other stack before the new one is
        // taken off.
        m_backPaths.push(m_currentPath);
        if (changePath(m_forwardPaths.pop()))
        {
            emitButtonSignals(states);
        }
        return true;
    }

    void BreadCrumbs::setDefaultIcon(const QString& iconPath)
    {
        m_defaultIcon = iconPath;
        // Every segment without an icon of its own now takes room for this one: crumbs already shown would
        // keep showing segments that no longer fit, without the icon, until the next path.
        updateGeometry();
        fillLabel();
    }

    // Valid positions are those of the current path, so the path has to be set first; anything
    // else is ignored.
    void BreadCrumbs::setIconAt(int index, const QString& iconPath)
    {
        if (index < 0 || index >= m_segmentCount)
        {
            return;
        }
        m_icons[index] = iconPath;
        updateGeometry();
        fillLabel();
    }

    QIcon BreadCrumbs::iconAt(int index) const
    {
        // A position without an entry of its own, or out of range, falls back to the default icon.
        if (index >= 0 && index < m_icons.size() && !m_icons[index].isNull())
        {
            return QIcon(m_icons[index]);
        }
        return QIcon(m_defaultIcon);
    }

    // An empty result means the segment has no icon, and fillLabel then reserves no room for one.
    // The path is escaped because it lands inside an attribute, where a quote would end the value
    // early.
    QString BreadCrumbs::generateIconHtml(int index) const
    {
        QString icon = index >= 0 && index < m_icons.size() ? m_icons[index] : QString();
        if (icon.isEmpty())
        {
            icon = m_defaultIcon;
        }
        if (icon.isEmpty())
        {
            return QString();
        }
        return QStringLiteral("<img width=\"%1\" height=\"%1\" style=\"vertical-align: middle\" src=\"%2\">%3%3")
            .arg(QString::number(IconSize), icon.toHtmlEscaped(), Nbsp);
    }

    bool BreadCrumbs::isEditable() const { return m_editable; }
    void BreadCrumbs::setEditable(bool editable)
    {
        m_editable = editable;
        // Crumbs that may no longer be edited take no path the user was still typing.
        if (!editable && isEditing())
        {
            cancelEdit();
        }
        // The room kept for the edit button comes or goes with the flag, and with it what fits.
        updateGeometry();
        fillLabel();
    }
    // Read from the stack's current page, so there is no separate flag that could disagree with
    // what is shown.
    bool BreadCrumbs::isEditing() const { return m_stack->currentWidget() == m_lineEdit; }
    bool BreadCrumbs::getPushPathOnLinkActivation() const { return m_pushPathOnLinkActivation; }
    void BreadCrumbs::setPushPathOnLinkActivation(bool push) { m_pushPathOnLinkActivation = push; }

    void BreadCrumbs::startEditing()
    {
        if (!m_editable || isEditing())
        {
            return;
        }
        m_stack->setCurrentWidget(m_lineEdit);
        m_lineEdit->setText(m_fullPath);
        m_lineEdit->selectAll();
        // The edit ends when the field loses focus, so it has to have the focus first. With the
        // text selected, typing replaces it at once.
        m_lineEdit->setFocus(Qt::OtherFocusReason);
    }

    // Announces the typed path but does not go there; navigating is up to the handlers of
    // pathEdited. Text equal to the current path is not announced.
    void BreadCrumbs::confirmEdit()
    {
        if (!isEditing())
        {
            return;
        }
        // Copied before the field is reset on the next line, so the signal carries what the user
        // typed.
        const QString requested = m_lineEdit->text();
        m_lineEdit->setText(m_currentPath);
        if (requested != m_currentPath)
        {
            const QPointer<BreadCrumbs> alive(this);
            Q_EMIT pathEdited(requested);
            if (!alive)
            {
                return;
            }
        }
        m_stack->setCurrentWidget(m_label);
    }

    // Drops what was typed. Reached when the field loses focus, which includes Escape, and when
    // editing is switched off during an edit.
    void BreadCrumbs::cancelEdit()
    {
        m_lineEdit->setText(m_currentPath);
        m_stack->setCurrentWidget(m_label);
    }

    void BreadCrumbs::onLinkActivated(const QString& link)
    {
        const QPointer<BreadCrumbs> alive(this);
        // The number of slashes is the zero-based position of the clicked segment: "a/b/c" has two
        // and is segment 2.
        Q_EMIT linkClicked(link, link.count(QLatin1Char('/')));
        // The handler may have deleted the crumbs, so the pointer is tested before the member is
        // read.
        if (alive && m_pushPathOnLinkActivation)
        {
            pushPath(link);
        }
    }

    // The second argument is a count, not an index: for a, b, c a value of 2 gives "a/b". A count
    // beyond the list gives a null string.
    QString BreadCrumbs::buildPathFromList(const QStringList& fullPath, int pos)
    {
        if (pos > fullPath.size())
        {
            return QString();
        }
        return fullPath.mid(0, pos).join(QLatin1Char('/'));
    }

    // The bar starts as a child of the crumbs, but the caller may place it in another layout and
    // so give it a new parent. Its buttons stay connected to these crumbs.
    QWidget* BreadCrumbs::createBackForwardToolBar()
    {
        auto* toolBar = new QWidget(this);
        auto* layout = new QHBoxLayout(toolBar);
        layout->setContentsMargins(10, 0, 10, 0);
        layout->setSpacing(10);
        layout->addWidget(createButton(NavigationButton::BackButton));
        layout->addWidget(createButton(NavigationButton::ForwardButton));
        return toolBar;
    }

    QToolButton* BreadCrumbs::createButton(NavigationButton type)
    {
        auto* button = new QToolButton(this);
        button->setIconSize(QSize(IconSize, IconSize));
        switch (type)
        {
        case NavigationButton::BackButton:
            button->setIcon(QIcon(QStringLiteral(":/Breadcrumb/img/UI20/Breadcrumb/arrow_left-default.svg")));
            // Sets the state at creation; from then on the connected availability signal keeps it
            // up to date, so buttons can be made at any point in the history.
            button->setEnabled(isBackAvailable());
            connect(button, &QToolButton::released, this,
                [this, button] { ButtonInClick::run(m_buttonInClick, button, this, [this] { back(); }); });
            connect(this, &BreadCrumbs::backAvailabilityChanged, button, &QWidget::setEnabled);
            break;
        case NavigationButton::ForwardButton:
            button->setIcon(QIcon(QStringLiteral(":/Breadcrumb/img/UI20/Breadcrumb/arrow_right-default.svg")));
            button->setEnabled(isForwardAvailable());
            connect(button, &QToolButton::released, this,
                [this, button] { ButtonInClick::run(m_buttonInClick, button, this, [this] { forward(); }); });
            connect(this, &BreadCrumbs::forwardAvailabilityChanged, button, &QWidget::setEnabled);
            break;
        default:
            button->setIcon(QIcon(QStringLiteral(":/Breadcrumb/img/UI20/Breadcrumb/List_View.svg")));
            break;
        }
        return button;
    }

    QWidget* BreadCrumbs::createSeparator()
    {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("breadcrumbs-separator"));
        line->setMinimumSize(0, 0);
        line->setMaximumSize(2, 16);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }

    // The width at which no segment has to be hidden. fillLabel compares the real width with it to
    // decide on the menu button, so whatever it counts must match what fillLabel draws.
    QSize BreadCrumbs::sizeHint() const
    {
        const QFontMetrics metrics(m_label->font());
        const QStringList segments = segmentsOf(m_currentPath);
        const int n = segments.size();
        int iconCount = 0;
        // With a default icon each segment shows one; without it, only positions with an icon of
        // their own do.
        if (!m_defaultIcon.isEmpty())
        {
            iconCount = n;
        }
        else
        {
            for (const QString& icon : m_icons)
            {
                iconCount += icon.isEmpty() ? 0 : 1;
            }
        }
        double width = iconCount * (metrics.horizontalAdvance(PlainIconSpace) + IconSize) +
            metrics.horizontalAdvance(PlainSeparator) * (n > 1 ? n - 1 : 0);
        for (const QString& segment : segments)
        {
            width += metrics.horizontalAdvance(segment);
        }
        // 37 is the left margin of 5 plus the 32 kept for the edit button.
        width += m_editable ? 37 : 5;
        // Rounded up, so a fraction of a pixel does not cost a segment.
        return QSize(int(std::ceil(width)), QFrame::sizeHint().height());
    }

    // Builds the label from the right, because the end of the path matters most. m_truncatedPaths
    // starts with all segments and loses its last one for each that is shown, so what remains is
    // what the menu lists. For a, b, c with room for two, the label reads b and c behind a leading
    // separator, and the menu holds a.
    void BreadCrumbs::fillLabel()
    {
        // A new path or icon changes what fits as much as a new width does: decided here, the menu
        // button is there whenever segments are hidden behind it, and never left open on nothing.
        m_menuButton->setVisible(width() < sizeHint().width());
        const QStringList segments = segmentsOf(m_currentPath);
        m_truncatedPaths = segments;
        if (segments.isEmpty())
        {
            m_label->clear();
            return;
        }
        const int editWidth = m_editable ? EditButtonWidth : 0;
        // Crumbs filled before they are first shown count the button too: it shows with them.
        const int buttonWidth = m_menuButton->isVisibleTo(this) ? m_menuButton->sizeHint().width() + layout()->spacing() : 0;
        // What is left for text and icons: a width of 300, an editable path and a button taking 24
        // with its spacing leave 300 - 5 - 32 - 24 = 239. In a very narrow widget this turns
        // negative, and the next test then clears the label.
        const int budget = width() - 5 - editWidth - buttonWidth;
        const QFontMetricsF metrics(m_label->font());
        const double iconSpace = metrics.horizontalAdvance(PlainIconSpace) + IconSize;
        const QString linkColor = isEnabled() ? m_config.linkColor : m_config.disabledLinkColor;

        const int last = segments.size() - 1;
        const QString lastIcon = generateIconHtml(last);
        double icons = lastIcon.isEmpty() ? 0.0 : iconSpace;
        // If not even the last segment fits, nothing is shown, and the menu offers the whole path,
        // last segment included.
        if (metrics.horizontalAdvance(segments[last]) + icons > budget)
        {
            m_label->clear();
            return;
        }
        // Folder names are text, not mark-up: each one and each link target is escaped, so
        // "a<b" shows as it stands and the link of "R&amp;D" leads to that very folder.
        QString html = lastIcon + segments[last].toHtmlEscaped();
        m_truncatedPaths.removeLast();
        QString plain = segments[last];
        // A leading separator shows that more comes before. It goes into the measured text as
        // well, so its width is counted even if the next segment does not fit.
        if (!m_truncatedPaths.isEmpty())
        {
            html.prepend(SeparatorHtml);
            plain.prepend(PlainSeparator);
        }
        for (int index = last - 1; index >= 0; --index)
        {
            const QString& segment = segments[index];
            // At this point m_truncatedPaths has index + 1 entries. A size of 1 therefore means
            // the first segment, which gets no separator in front.
            const QString candidate = m_truncatedPaths.size() == 1 ? segment + plain : PlainSeparator + segment + plain;
            const QString iconHtml = generateIconHtml(index);
            // Added before the test, so the icon counts towards the fit. There is no need to take
            // it off again, as a failed test ends the loop.
            icons += iconHtml.isEmpty() ? 0.0 : iconSpace;
            if (metrics.horizontalAdvance(candidate) + icons > budget)
            {
                break;
            }
            plain = candidate;
            // Must run before removeLast, while the size still counts this segment. With a, b, c
            // and index 1 the size is 2 and the link is "a/b".
            const QString link = buildPathFromList(segments, m_truncatedPaths.size());
            m_truncatedPaths.removeLast();
            // Each arg call fills all its places in one pass, so a folder named "%1" stays as it
            // is.
            html.prepend(QStringLiteral("%1%2").arg(
                iconHtml, QStringLiteral("<a href=\"%1\" style=\"color: %2\">%3</a>").arg(link.toHtmlEscaped(), linkColor, segment.toHtmlEscaped())));
            if (!m_truncatedPaths.isEmpty())
            {
                html.prepend(SeparatorHtml);
            }
        }
        m_label->setText(html);
    }

    void BreadCrumbs::showTruncatedPathsMenu()
    {
        QMenu menu;
        // Lists the hidden segments from the root down. Entry k stands for the first k + 1
        // segments, so picking it leads to that folder and not just to its name.
        for (int k = 0; k < m_truncatedPaths.size(); ++k)
        {
            QAction* action = menu.addAction(EscapeMnemonics(m_truncatedPaths[k]));
            action->setShortcut(QKeySequence());
            // The path is taken now, with the item's text: the crumbs may move on while the menu is open, and the
            // item still leads to the folder it names.
            connect(action, &QAction::triggered, this,
                    [this, path = buildPathFromList(m_truncatedPaths, k + 1)]() { onLinkActivated(path); });
        }
        // exec runs its own event loop, and a chosen item is handled before it returns. The crumbs
        // may be gone by then, so no member is used after it.
        menu.exec(m_menuButton->mapToGlobal(m_menuButton->rect().bottomLeft()));
    }


    void BreadCrumbs::resizeEvent(QResizeEvent* event)
    {
        // Only the width decides which segments fit; a change of height alone needs no new label.
        if (event->size().width() != event->oldSize().width())
        {
            fillLabel();
        }
        QFrame::resizeEvent(event);
    }

    void BreadCrumbs::changeEvent(QEvent* event)
    {
        // The link colour differs between enabled and disabled crumbs and is part of the mark-up,
        // so the label is built again.
        if (event->type() == QEvent::EnabledChange)
        {
            fillLabel();
        }
        QFrame::changeEvent(event);
    }

    bool BreadCrumbs::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_label)
        {
            // A style sheet reaches the label's font without resizing the crumbs; what fits is
            // measured in that font.
            if (event->type() == QEvent::FontChange)
            {
                updateGeometry();
                fillLabel();
            }
            // Over a link QLabel shows the pointing hand; such a click passes on to the label and
            // activates the link. A release elsewhere on the label opens the text field instead.
            if (event->type() == QEvent::MouseButtonRelease && m_label->cursor().shape() != Qt::PointingHandCursor && m_editable)
            {
                startEditing();
                return true;
            }
        }
        else if (watched == m_lineEdit)
        {
            switch (event->type())
            {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                {
                    // Clearing the focus is what cancels: it causes the FocusOut handled below,
                    // which calls cancelEdit.
                    m_lineEdit->clearFocus();
                    return true;
                }
                break;
            // Qt sends this ahead of the key press, before shortcuts are matched. Handling Escape
            // here ends the edit before a shortcut on the same key can take it.
            case QEvent::ShortcutOverride:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_lineEdit->hasFocus())
                {
                    m_lineEdit->clearFocus();
                    return true;
                }
                break;
            case QEvent::FocusOut:
                // Opening the context menu takes the focus from the field as well. Cancelling then
                // would switch to the label before the user could choose Paste.
                if (!m_contextMenu)
                {
                    cancelEdit();
                    return true;
                }
                break;
            case QEvent::ContextMenu:
            {
                // The menu is the path box's child: when the crumbs close while it is open, both go, and
                // neither the menu nor the crumbs may be touched after it.
                const QPointer<QMenu> menu = m_lineEdit->createStandardContextMenu();
                if (menu)
                {
                    const QPointer<BreadCrumbs> alive(this);
                    // Set before exec, because the focus leaves the field while the menu opens and
                    // the FocusOut branch looks at this member.
                    m_contextMenu = menu;
                    menu->exec(QCursor::pos());
                    // If the menu went away together with the field, the pointer is null and the
                    // delete does nothing.
                    delete menu.data();
                    if (alive)
                    {
                        m_contextMenu.clear();
                    }
                    return true;
                }
                break;
            }
            default:
                break;
            }
        }
        return QFrame::eventFilter(watched, event);
    }
} // namespace VqQtComponents
