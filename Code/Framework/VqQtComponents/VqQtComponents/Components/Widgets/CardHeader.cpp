/*
 * Builds a card's title strip as a row of child widgets in a background frame with an underline
 * beneath, and turns their clicks into the header's own signals. Expansion has no separate field:
 * the check box holds it, while the warning, read-only and modified flags are members whose
 * setters emit only on a real change. Those signals also drive a style-sheet repolish connected in
 * the constructor. Icons are kept as QIcon and rendered to pixmaps at one static size, so a size
 * change needs configSettingsChanged on each live header. Listeners may delete the header from a
 * signal, so code after an emit must not touch members unchecked.
 */
#include <VqQtComponents/Components/Widgets/CardHeader.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/WebLinks.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/OverlayWidget.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace VqQtComponents
{
    // Shared by all headers. The starting value repeats the literal in defaultIconSize, so the two
    // must be changed together.
    int CardHeader::s_iconSize = 16;

    namespace Internal
    {
        ClickableIconLabel::ClickableIconLabel(QWidget* parent)
            : QLabel(parent)
        {
        }

        void ClickableIconLabel::SetClickable(bool clickable)
        {
            m_clickable = clickable;
        }

        bool ClickableIconLabel::GetClickable() const
        {
            return m_clickable;
        }

        // QLabel's own handler is not called on either path. While clickable, the event stays
        // accepted, as Qt delivers it, and goes no further; the signal carries the screen
        // position.
        void ClickableIconLabel::mouseReleaseEvent(QMouseEvent* event)
        {
            if (!m_clickable)
            {
                // An ignored mouse event is passed on by Qt to the parent widget, so a label that
                // is not clickable behaves like part of the strip behind it.
                event->ignore();
                return;
            }
            Q_EMIT clicked(event->globalPos());
        }
    } // namespace Internal

    // The child widgets and layouts are owned through Qt's parent chain, so the raw pointers need
    // no deletion. The optional parts start hidden and are shown by their setters, such as
    // setTitle or setHelpURL.
    CardHeader::CardHeader(QWidget* parent)
        : QFrame(parent)
    {
        // With a Maximum vertical policy the size hint is the upper limit, so spare height in a
        // card goes to its other content and never stretches the strip.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

        m_backgroundFrame = new QFrame(this);
        m_backgroundFrame->setObjectName(QStringLiteral("Background"));
        m_backgroundFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        m_backgroundFrame->setAutoFillBackground(true);

        m_expanderButton = new QCheckBox(m_backgroundFrame);
        m_expanderButton->setObjectName(QStringLiteral("Expander"));
        Style::addClass(m_expanderButton, QStringLiteral("Expander"));
        m_expanderButton->setChecked(true);
        m_expanderButton->show();
        // The check box still works on itself after it emits toggled, so a listener that deletes the header (or
        // its card) from expanderChanged must only hear of the change once the check box is done: a click is
        // reported through clicked, which the button emits last, and the header's own changes after setChecked.
        connect(m_expanderButton, &QCheckBox::clicked, this, &CardHeader::expanderChanged);

        m_iconLabel = new Internal::ClickableIconLabel(m_backgroundFrame);
        m_iconLabel->setObjectName(QStringLiteral("Icon"));
        m_iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // isCardHeaderIcon recognises the label by this class, not by its object name.
        Style::addClass(m_iconLabel, QStringLiteral("CardHeaderIcon"));
        m_iconLabel->hide();
        connect(m_iconLabel, &Internal::ClickableIconLabel::clicked, this, &CardHeader::iconLabelClicked);

        m_titleLabel = new ElidingLabel(QString(), m_backgroundFrame);
        m_titleLabel->setObjectName(QStringLiteral("Title"));
        m_titleLabel->setTextFormat(Qt::PlainText); // titles are names: of components, of palette files
        m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_titleLabel->hide();

        m_warningLabel = new QLabel(m_backgroundFrame);
        m_warningLabel->setObjectName(QStringLiteral("WarningIcon"));
        m_warningLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_warningLabel->hide();

        m_helpButton = new QPushButton(m_backgroundFrame);
        m_helpButton->setObjectName(QStringLiteral("Help"));
        // Both buttons show only an icon: the tool tip says what they do.
        m_helpButton->setToolTip(tr("Open the help page"));
        m_helpButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Style::addClass(m_helpButton, QStringLiteral("CardHeaderMenu"));
        m_helpButton->hide();
        connect(m_helpButton, &QPushButton::clicked, this, &CardHeader::triggerHelpButton);

        m_contextMenuButton = new QPushButton(m_backgroundFrame);
        m_contextMenuButton->setObjectName(QStringLiteral("ContextMenu"));
        m_contextMenuButton->setToolTip(tr("More options"));
        m_contextMenuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Style::addClass(m_contextMenuButton, QStringLiteral("CardHeaderMenu"));
        m_contextMenuButton->hide();
        connect(m_contextMenuButton, &QPushButton::clicked, this, &CardHeader::triggerContextMenuUnderButton);

        m_backgroundLayout = new QHBoxLayout(m_backgroundFrame);
        m_backgroundLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_backgroundLayout->setSpacing(0);
        m_backgroundLayout->setContentsMargins(0, 0, 0, 0);
        m_backgroundLayout->addWidget(m_expanderButton);
        m_backgroundLayout->addWidget(m_iconLabel);
        m_backgroundLayout->addWidget(m_titleLabel);
        // The stretch takes all spare width, which keeps the expander, icon and title at the left
        // and pushes the warning icon and both buttons to the right edge.
        m_backgroundLayout->addStretch(1);
        m_backgroundLayout->addWidget(m_warningLabel);
        m_backgroundLayout->addWidget(m_helpButton);
        m_backgroundLayout->addWidget(m_contextMenuButton);

        m_mainLayout = new QVBoxLayout(this);
        m_mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_mainLayout->setSpacing(0);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        m_mainLayout->addWidget(m_backgroundFrame);
        m_underline = new Internal::RectangleWidget(this);
        m_underline->setObjectName(QStringLiteral("UnderlineRectangle"));
        m_underline->setFixedHeight(2);
        m_mainLayout->addWidget(m_underline);
        // A default-constructed colour is invalid, so the underline starts hidden.
        setUnderlineColor(QColor());

        // Style-sheet rules on the three states take effect at once.
        const auto repolishSheet = [this]() {
            // Without a style manager there is no sheet to apply again, and the state change is
            // then only stored and signalled.
            if (StyleManager::instance())
            {
                StyleManager::repolishStyleSheet(this);
            }
        };
        // These connections are made before any outside code can connect, and Qt calls slots in
        // connection order, so other listeners run after the repolish.
        connect(this, &CardHeader::warningChanged, this, repolishSheet);
        connect(this, &CardHeader::readOnlyChanged, this, repolishSheet);
        connect(this, &CardHeader::contentModifiedChanged, this, repolishSheet);

        m_expanderButton->setChecked(true);
        setWarning(false);
        setReadOnly(false);
        setContentModified(false);
    }

    // An empty title hides the label, so it takes no room in the row.
    void CardHeader::setTitle(const QString& text)
    {
        m_titleLabel->setText(text);
        m_titleLabel->setVisible(!text.isEmpty());
    }

    QString CardHeader::title() const
    {
        return m_titleLabel->text();
    }

    // The tool tip is set on the header too because Qt passes a tool tip request from a child
    // without one to its parent: hovering the icon shows this text, while the help and menu
    // buttons keep their own.
    void CardHeader::setTitleToolTip(const QString& toolTip)
    {
        m_titleLabel->setToolTip(toolTip);
        setToolTip(toolTip);
    }

    void CardHeader::setFilter(const QString& filter)
    {
        m_titleLabel->setFilter(filter);
    }

    // Qt evaluates property selectors when a widget is polished, so a property set through
    // setTitleProperty may need this call before the sheet's rules on it show.
    void CardHeader::refreshTitle()
    {
        m_titleLabel->style()->unpolish(m_titleLabel);
        m_titleLabel->style()->polish(m_titleLabel);
        m_titleLabel->update();
    }

    void CardHeader::setTitleProperty(const char* name, const QVariant& value)
    {
        m_titleLabel->setProperty(name, value);
    }

    ElidingLabel* CardHeader::titleLabel() const
    {
        return m_titleLabel;
    }

    void CardHeader::setIcon(const QIcon& icon)
    {
        m_icon = icon;
        updateIconLabel();
    }

    // The overlay is kept even while there is no icon and appears once setIcon supplies one. A
    // null overlay removes the earlier one, since the pixmap is always rendered afresh from the
    // icon.
    void CardHeader::setIconOverlay(const QIcon& icon)
    {
        m_iconOverlay = icon;
        updateIconLabel();
    }

    // Renders the icon and paints the overlay over it from the top left corner, both requested at
    // the shared size. With a null icon the label keeps its last pixmap but is hidden, so the
    // stale image is not seen.
    void CardHeader::updateIconLabel()
    {
        if (!m_icon.isNull())
        {
            QPixmap pixmap = m_icon.pixmap(s_iconSize, s_iconSize, QIcon::Normal, QIcon::Off);
            if (!m_iconOverlay.isNull())
            {
                QPainter painter(&pixmap);
                painter.drawPixmap(0, 0, m_iconOverlay.pixmap(s_iconSize, s_iconSize, QIcon::Normal, QIcon::Off));
            }
            m_iconLabel->setPixmap(pixmap);
        }
        m_iconLabel->setVisible(!m_icon.isNull());
    }

    void CardHeader::setIconClickable(bool clickable)
    {
        m_iconLabel->SetClickable(clickable);
    }

    bool CardHeader::isIconClickable() const
    {
        return m_iconLabel->GetClickable();
    }

    void CardHeader::setWarningIcon(const QIcon& icon)
    {
        m_warningIcon = icon;
        updateWarningPixmap();
    }

    // A null icon clears the pixmap here, because the label's visibility follows the warning flag
    // alone and an old image would otherwise stay on screen.
    void CardHeader::updateWarningPixmap()
    {
        m_warningLabel->setPixmap(m_warningIcon.isNull() ? QPixmap() : m_warningIcon.pixmap(s_iconSize, s_iconSize, QIcon::Normal, QIcon::Off));
    }

    void CardHeader::setWarning(bool warning)
    {
        if (warning == m_warning)
        {
            return;
        }
        // The flag and the label are updated before the signal, since the repolish it triggers
        // reads the property back through isWarning. Emitting first would style the header for the
        // old state.
        m_warning = warning;
        m_warningLabel->setVisible(warning);
        Q_EMIT warningChanged(warning);
    }

    bool CardHeader::isWarning() const
    {
        return m_warning;
    }

    void CardHeader::setReadOnly(bool readOnly)
    {
        if (readOnly == m_readOnly)
        {
            return;
        }
        // Stored before the signal for the same reason: the sheet selects on the value that
        // isReadOnly returns during the repolish.
        m_readOnly = readOnly;
        Q_EMIT readOnlyChanged(readOnly);
    }

    bool CardHeader::isReadOnly() const
    {
        return m_readOnly;
    }

    void CardHeader::setContentModified(bool modified)
    {
        if (modified == m_modified)
        {
            return;
        }
        m_modified = modified;
        Q_EMIT contentModifiedChanged(modified);
    }

    bool CardHeader::isContentModified() const
    {
        return m_modified;
    }

    // The checked state is left alone: a collapsed header that stops being expandable stays
    // collapsed, and setExpanded can still change it from code.
    void CardHeader::setExpandable(bool expandable)
    {
        m_expanderButton->setEnabled(expandable);
        m_expanderButton->setVisible(expandable);
    }

    bool CardHeader::isExpandable() const
    {
        // Enabled is tested rather than visible, because a child of a window not yet shown counts
        // as invisible. Qt also reports a child as disabled while an ancestor is, so a disabled
        // header answers false here.
        return m_expanderButton->isEnabled();
    }

    // Setting the current state again is silent. On an expanded header, setExpanded(false) emits
    // once with false, and a second such call returns early.
    void CardHeader::setExpanded(bool expanded)
    {
        if (expanded == isExpanded())
        {
            return;
        }
        m_expanderButton->setChecked(expanded);
        Q_EMIT expanderChanged(expanded);
    }

    bool CardHeader::isExpanded() const
    {
        return m_expanderButton->isChecked();
    }

    void CardHeader::setHasContextMenu(bool hasContextMenu)
    {
        m_contextMenuButton->setVisible(hasContextMenu);
    }

    // The object name changes with the icon, so looking the button up by the name ContextMenu
    // fails after Plus is chosen. The style class stays the same, so isCardHeaderMenuButton still
    // holds. Visibility is not touched; setHasContextMenu controls it.
    void CardHeader::setContextMenuIcon(ContextMenuIcon icon)
    {
        m_contextMenuButton->setObjectName(icon == ContextMenuIcon::Plus ? QStringLiteral("ContextMenuPlusIcon") : QStringLiteral("ContextMenu"));
        m_contextMenuButton->setToolTip(icon == ContextMenuIcon::Plus ? tr("Add") : tr("More options"));
        Style::addClass(m_contextMenuButton, QStringLiteral("CardHeaderMenu"));
    }

    void CardHeader::setHelpURL(const QString& url)
    {
        m_helpUrl = url;
        m_helpButton->setVisible(!url.isEmpty());
    }

    void CardHeader::clearHelpURL()
    {
        m_helpUrl.clear();
        m_helpButton->hide();
    }

    QString CardHeader::helpURL() const
    {
        return m_helpUrl;
    }

    void CardHeader::setUnderlineColor(const QColor& color)
    {
        m_underline->setColor(color);
        // Both tests are needed: an invalid QColor reports an alpha of 255, so the alpha test
        // alone would show it, while a valid red with alpha 0 passes the first test and is hidden
        // by the second.
        m_underline->setVisible(color.isValid() && color.alpha() != 0);
    }

    // Qt withholds mouse events from a disabled widget, so iconLabelClicked is not emitted while
    // this is on, even for a clickable icon. The expander stays enabled, so isExpandable does not
    // change.
    void CardHeader::mockDisabledState(bool disabled)
    {
        m_iconLabel->setDisabled(disabled);
        m_titleLabel->setDisabled(disabled);
    }

    // Call this on existing headers after setIconSize. For example, after setIconSize(24) a header
    // goes on showing its 16-pixel rendering until this runs. Null icons are skipped, as they have
    // nothing to render.
    void CardHeader::configSettingsChanged()
    {
        if (!m_icon.isNull())
        {
            updateIconLabel();
        }
        if (!m_warningIcon.isNull())
        {
            updateWarningPixmap();
        }
    }

    void CardHeader::applyContainerStyle(CardHeader* header)
    {
        Style::addClass(header, QStringLiteral("ContainerCardHeader"));
    }

    // The menu button is hidden only at the moment of the call; a later setHasContextMenu(true)
    // shows it again, so the order of the two matters.
    void CardHeader::applySectionStyle(CardHeader* header)
    {
        Style::addClass(header, QStringLiteral("SectionCardHeader"));
        header->m_contextMenuButton->hide();
    }

    // Answers false for a null widget and for one drawn by another style, even if it carries the
    // class.
    bool CardHeader::isCardHeaderMenuButton(const QWidget* widget)
    {
        return widget && qobject_cast<const Style*>(widget->style()) && Style::hasClass(widget, QStringLiteral("CardHeaderMenu"));
    }

    bool CardHeader::isCardHeaderIcon(const QWidget* widget)
    {
        return widget && qobject_cast<const Style*>(widget->style()) && Style::hasClass(widget, QStringLiteral("CardHeaderIcon"));
    }

    int CardHeader::defaultIconSize()
    {
        return 16;
    }

    void CardHeader::setIconSize(int size)
    {
        s_iconSize = size;
    }

    void CardHeader::mouseDoubleClickEvent(QMouseEvent* event)
    {
        // setExpandable(false) disables the check box, which also turns off expanding by double
        // click.
        if (event->button() == Qt::LeftButton && m_expanderButton->isEnabled())
        {
            // Listeners hear the change twice, and either time may delete the header.
            const QPointer<CardHeader> alive(this);
            const bool expanded = !isExpanded();
            m_expanderButton->setChecked(expanded);
            Q_EMIT expanderChanged(expanded);
            if (!alive)
            {
                return;
            }
            Q_EMIT expanderChanged(expanded);
            if (!alive)
            {
                return;
            }
        }
        // Reached only while the header still exists; the early returns above keep the base
        // handler from running on a destroyed object.
        QFrame::mouseDoubleClickEvent(event);
    }

    void CardHeader::contextMenuEvent(QContextMenuEvent* event)
    {
        Q_EMIT contextMenuRequested(event->globalPos());
        // Accepting stops Qt from offering the event to the parent widgets, which could open a
        // second menu. After the signal only the event is touched, not the header.
        event->accept();
    }

    void CardHeader::triggerContextMenuUnderButton()
    {
        // The button's position is relative to the background frame, its parent, so that frame
        // must do the mapping to the screen. A button at (180, 4) with height 20 gives (180, 24)
        // in the frame, its bottom left corner.
        const QPoint bottomLeft = m_contextMenuButton->pos() + QPoint(0, m_contextMenuButton->height());
        Q_EMIT contextMenuRequested(m_backgroundFrame->mapToGlobal(bottomLeft));
    }

    void CardHeader::triggerHelpButton()
    {
        // The address comes with the shown data: only web addresses are opened.
        OpenWebUrl(QUrl(m_helpUrl, QUrl::TolerantMode));
    }
} // namespace VqQtComponents
