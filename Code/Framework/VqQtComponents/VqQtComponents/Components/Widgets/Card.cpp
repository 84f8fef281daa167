/*
 * Builds a card out of nested layouts and keeps its visible parts in step with two header
 * expanders. A change of an expander arrives as the header's expanderChanged and runs setExpanded
 * or setSecondaryContentExpanded; both go through updateSecondaryContentVisibility before the card
 * emits its own signal. Content, secondary section and notifications share one layout, and the
 * insert positions used by the setters rely on its order. The constructor fills in built-in
 * defaults, which polish later replaces from a Config. mockDisabledState leaves a flag behind that
 * content set afterwards picks up.
 */
#include <VqQtComponents/Components/Widgets/Card.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/WebLinks.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace VqQtComponents
{
    namespace
    {
        QString toolTipSheet(int padding)
        {
            return QStringLiteral("QToolTip { padding: %1px; }").arg(padding);
        }

        QIcon warningIconOf(const QString& path, const QSize& size)
        {
            QIcon icon;
            icon.addFile(path, size, QIcon::Normal, QIcon::Off);
            return icon;
        }

        // Qt does not re-evaluate style sheet selectors on its own when a property they test
        // changes, so the sheet has to be applied again. Without a StyleManager instance this does
        // nothing.
        void repolishSheet(QWidget* widget)
        {
            if (StyleManager::instance())
            {
                StyleManager::repolishStyleSheet(widget);
            }
        }

        // Switches updates off on the widget for a scope, unless they were off already.
        class UpdatesOff
        {
        public:
            explicit UpdatesOff(QWidget* widget)
                : m_widget(widget)
                , m_switched(widget->updatesEnabled())
            {
                if (m_switched)
                {
                    widget->setUpdatesEnabled(false);
                }
            }
            ~UpdatesOff()
            {
                // Scopes nest: setExpanded holds one while updateSecondaryContentVisibility opens
                // another. The inner one finds updates already off and leaves them so, and
                // painting resumes only when the outer one ends.
                if (m_switched)
                {
                    m_widget->setUpdatesEnabled(true);
                }
            }

        private:
            QWidget* m_widget;
            bool m_switched;
        };
    } // namespace

    CardNotification::CardNotification(QWidget* parent, const QString& title, const QIcon& icon, QSize iconSize)
        : QFrame(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        auto* headerFrame = new QFrame(this);
        headerFrame->setObjectName(QStringLiteral("HeaderFrame"));
        headerFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        auto* headerLayout = new QHBoxLayout(headerFrame);
        headerLayout->setSizeConstraint(QLayout::SetMinimumSize);
        headerLayout->setContentsMargins(0, 0, 0, 0);
        auto* iconLabel = new QLabel(headerFrame);
        iconLabel->setObjectName(QStringLiteral("Icon"));
        // The icon is rendered to a pixmap once, so a notification keeps its picture when the card
        // is later given another warning icon.
        iconLabel->setPixmap(icon.pixmap(iconSize, QIcon::Normal, QIcon::Off));
        headerLayout->addWidget(iconLabel);
        auto* titleLabel = new QLabel(title, headerFrame);
        titleLabel->setObjectName(QStringLiteral("Title"));
        titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        titleLabel->setWordWrap(true);
        // The text is read as rich text whatever it looks like, so a caller must escape any < or &
        // that is meant literally.
        titleLabel->setTextFormat(Qt::RichText);
        titleLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // The message is outside text: its links open only when they are web addresses.
        titleLabel->setOpenExternalLinks(false);
        // QLabel emits linkActivated only while it does not open external links itself, so this
        // connection depends on the setting above.
        connect(titleLabel, &QLabel::linkActivated, titleLabel, [](const QString& link) { OpenWebUrl(QUrl(link)); });
        headerLayout->addWidget(titleLabel);
        m_featureLayout = new QVBoxLayout(this);
        m_featureLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_featureLayout->setContentsMargins(0, 0, 0, 0);
        m_featureLayout->addWidget(headerFrame);
    }

    // Ownership passes to the notification: the feature is deleted together with it, for example
    // by Card::clearNotifications.
    void CardNotification::addFeature(QWidget* feature)
    {
        feature->setParent(this);
        m_featureLayout->addWidget(feature);
    }

    QPushButton* CardNotification::addButtonFeature(const QString& text)
    {
        auto* button = new QPushButton(text, this);
        m_featureLayout->addWidget(button);
        return button;
    }

    Card::Config Card::defaultConfig()
    {
        // The values are matched to the fields by position, so this list must change along with
        // the order of the fields in Config.
        return Config{ 5, 16, 0, QStringLiteral(":/Notifications/warning.svg"), QSize(24, 24), 0.25 };
    }

    Card::Config Card::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue<int>(settings, QStringLiteral("ToolTipPaddingInPixels"), config.toolTipPaddingInPixels);
        readConfigValue<int>(settings, QStringLiteral("HeaderIconSizeInPixels"), config.headerIconSizeInPixels);
        readConfigValue<int>(settings, QStringLiteral("RootLayoutSpacing"), config.rootLayoutSpacing);
        readConfigValue<QString>(settings, QStringLiteral("WarningIcon"), config.warningIcon);
        readConfigValue<QSize>(settings, QStringLiteral("WarningIconSize"), config.warningIconSize);
        readConfigValue<double>(settings, QStringLiteral("DisabledIconAlpha"), config.disabledIconAlpha);
        return config;
    }

    bool Card::polish(Style* style, QWidget* widget, const Config& config)
    {
        if (auto* card = qobject_cast<Card*>(widget))
        {
            // This icon serves notifications added from now on; those already shown hold their own
            // pixmap.
            card->m_warningIcon = warningIconOf(config.warningIcon, config.warningIconSize);
            card->m_warningIconSize = config.warningIconSize;
            card->m_mainLayout->setSpacing(config.rootLayoutSpacing);
            if (style)
            {
                style->repolishOnSettingsChange(card);
            }
            return true;
        }
        if (auto* header = qobject_cast<CardHeader*>(widget))
        {
            // The size is set through a static method, so it is not a setting of this one header.
            // It is set before configSettingsChanged is called on the header below.
            CardHeader::setIconSize(config.headerIconSizeInPixels);
            const QString sheet = toolTipSheet(config.toolTipPaddingInPixels);
            // Setting a style sheet makes Qt polish the widget again, so the text is compared
            // first to keep a polish from setting off another one for nothing.
            if (header->styleSheet() != sheet)
            {
                header->setStyleSheet(sheet);
            }
            header->configSettingsChanged();
            if (style)
            {
                style->repolishOnSettingsChange(header);
            }
            return true;
        }
        return false;
    }

    // Handles cards only: a card header gets false here, although polish accepts it.
    bool Card::unpolish(Style*, QWidget* widget, const Config&)
    {
        auto* card = qobject_cast<Card*>(widget);
        if (!card)
        {
            return false;
        }
        card->m_mainLayout->setSpacing(3);
        return true;
    }

    QPixmap Card::generatedIconPixmap(
        QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option, const QWidget* widget, const Config& config)
    {
        // A style may be asked for an icon without being given the widget; the option's
        // styleObject then tells which widget is being drawn.
        if (!widget && option)
        {
            widget = qobject_cast<const QWidget*>(option->styleObject);
        }
        if (CardHeader::isCardHeaderMenuButton(widget))
        {
            // Returned unchanged in every mode, and tested before the mode is looked at, so a
            // disabled menu button keeps its full opacity.
            return pixmap;
        }
        if (mode != QIcon::Disabled || !CardHeader::isCardHeaderIcon(widget))
        {
            return QPixmap();
        }
        // ARGB32 stores colours not multiplied by alpha, so fading needs to change the alpha only;
        // in a premultiplied format the colours would have to be scaled as well. It also makes
        // each pixel one 32-bit value, which the QRgb cast below needs.
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
            {
                const QRgb pixel = line[x];
                // With the default factor of 0.25 an opaque pixel goes from 255 to 63 (63.75 cut
                // off) and an alpha of 200 becomes 50. The factor is expected to lie between 0 and
                // 1, since qRgba keeps only the low eight bits.
                line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), int(qAlpha(pixel) * config.disabledIconAlpha));
            }
        }
        return QPixmap::fromImage(image);
    }

    Card::Card(QWidget* parent)
        : Card(new CardHeader(), parent)
    {
    }

    // Takes over a header made by the caller, possibly of a derived type. It must not be null, and
    // the card becomes its parent and so its owner.
    Card::Card(CardHeader* header, QWidget* parent)
        : QFrame(parent)
        , m_header(header)
    {
        header->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        const Config defaults = defaultConfig();
        // These defaults serve notifications that are added before the card has been polished.
        m_warningIcon = warningIconOf(defaults.warningIcon, defaults.warningIconSize);
        m_warningIconSize = defaults.warningIconSize;

        Style::addClass(m_header, QStringLiteral("primaryCardHeader"));
        m_header->setWarningIcon(m_warningIcon);
        m_header->setWarning(false);
        m_header->setReadOnly(false);
        m_header->setExpandable(true);
        m_header->setHasContextMenu(true);
        m_header->setStyleSheet(toolTipSheet(defaults.toolTipPaddingInPixels));

        m_mainLayout = new QVBoxLayout(this);
        m_mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        m_mainLayout->addWidget(m_header);

        m_contentContainer = new QFrame(this);
        m_contentContainer->setObjectName(QStringLiteral("contentContainer"));
        m_contentLayout = new QVBoxLayout(m_contentContainer);
        m_contentLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_contentLayout->setContentsMargins(0, 0, 0, 0);
        m_mainLayout->addWidget(m_contentContainer);
        m_contentWidget = new QWidget(m_contentContainer);
        m_contentLayout->addWidget(m_contentWidget);

        m_separatorContainer = new QFrame(m_contentContainer);
        m_separatorContainer->setObjectName(QStringLiteral("SeparatorContainer"));
        auto* separatorLayout = new QHBoxLayout(m_separatorContainer);
        separatorLayout->setContentsMargins(0, 0, 0, 0);
        m_separator = new QFrame(m_separatorContainer);
        m_separator->setFrameShape(QFrame::HLine);
        Style::addClass(m_separator, QStringLiteral("separator"));
        separatorLayout->addWidget(m_separator);

        m_secondaryHeader = new CardHeader(this);
        Style::addClass(m_secondaryHeader, QStringLiteral("secondaryCardHeader"));
        m_secondaryHeader->setExpanded(false);
        m_secondaryHeader->setExpandable(true);
        // The layout now runs content at 0, separator at 1 and secondary header at 2. Secondary
        // content goes in at 3 and notifications are appended after that, so adding a row here
        // means adjusting the position in setSecondaryContentWidget.
        m_contentLayout->addWidget(m_separatorContainer);
        m_contentLayout->addWidget(m_secondaryHeader);
        // Reads both headers and the separator, so it can run only after all of them have been
        // created.
        updateSecondaryContentVisibility();

        connect(m_secondaryHeader, &CardHeader::expanderChanged, this, &Card::setSecondaryContentExpanded);
        // setExpanded passes the state back to this same header; its check for an unchanged value
        // ends any echo that comes in through this connection.
        connect(m_header, &CardHeader::expanderChanged, this, &Card::setExpanded);
        connect(m_header, &CardHeader::contextMenuRequested, this, &Card::contextMenuRequested);
        connect(this, &Card::selectedChanged, this, [this]() { repolishSheet(this); });
        connect(this, &Card::expandStateChanged, this, [this]() { repolishSheet(this); });
    }

    CardHeader* Card::header() const { return m_header; }
    void Card::setTitle(const QString& title) { m_header->setTitle(title); }
    QString Card::title() const { return m_header->title(); }
    void Card::setTitleToolTip(const QString& toolTip) { m_header->setTitleToolTip(toolTip); }

    // A title alone is enough to bring up the secondary section. Clearing it hides the section
    // again unless a secondary content widget is set.
    void Card::setSecondaryTitle(const QString& title)
    {
        m_secondaryHeader->setTitle(title);
        updateSecondaryContentVisibility();
    }

    QString Card::secondaryTitle() const
    {
        return m_secondaryHeader->title();
    }

    void Card::setContentWidget(QWidget* widget)
    {
        // Without this check, setting the current widget again would delete it and then insert the
        // dangling pointer.
        if (widget == m_contentWidget)
        {
            return;
        }
        // Deleting the widget also takes it out of the layout, and a null pointer is harmless
        // here. The new widget must not be a descendant of the old one, or it would be destroyed
        // along with it.
        delete m_contentWidget;
        m_contentWidget = widget;
        if (widget)
        {
            // Content rebuilt into a card that looks disabled must not take input either.
            if (m_mockDisabled)
            {
                widget->setDisabled(true);
            }
            // Inserting reparents the widget to the content container, which makes the card its
            // owner and hides it while the card is collapsed.
            m_contentLayout->insertWidget(0, widget);
        }
    }

    QWidget* Card::contentWidget() const
    {
        return m_contentWidget;
    }

    void Card::setSecondaryContentWidget(QWidget* widget)
    {
        if (widget == m_secondaryContentWidget)
        {
            return;
        }
        delete m_secondaryContentWidget;
        m_secondaryContentWidget = widget;
        if (widget)
        {
            if (m_mockDisabled)
            {
                widget->setDisabled(true);
            }
            m_contentLayout->insertWidget(3, widget);
        }
        // Has to come after the swap, because the widget's presence decides whether the section
        // exists. It also hides new content while the secondary header is collapsed, which is how
        // the constructor leaves it.
        updateSecondaryContentVisibility();
    }

    QWidget* Card::secondaryContentWidget() const
    {
        return m_secondaryContentWidget;
    }

    bool Card::hasSecondaryContent() const
    {
        // The guarded pointer turns null when someone else deletes the widget, so a destroyed
        // widget does not count as content.
        return !m_secondaryHeader->title().isEmpty() || m_secondaryContentWidget;
    }

    void Card::setExpanded(bool expanded)
    {
        if (expanded == m_expanded)
        {
            return;
        }
        {
            // The scope ends before the signal below, so the parts change without intermediate
            // repaints and listeners run with updates restored.
            const UpdatesOff off(this);
            // Stored before the header is told, so that a call coming back from the header's
            // expanderChanged sees the new value and returns early.
            m_expanded = expanded;
            m_header->setExpanded(expanded);
            m_contentContainer->setVisible(expanded);
            // Reads the state from the header rather than from m_expanded, so it must follow the
            // header's setExpanded.
            updateSecondaryContentVisibility();
            updateGeometry();
        }
        Q_EMIT expandStateChanged(expanded);
    }

    bool Card::isExpanded() const
    {
        return m_expanded;
    }

    void Card::setSecondaryContentExpanded(bool expanded)
    {
        {
            // The secondary header's expanderChanged is connected to this method; blocking its
            // signals keeps the call from coming back in.
            const QSignalBlocker blocker(m_secondaryHeader);
            m_secondaryHeader->setExpanded(expanded);
        }
        updateSecondaryContentVisibility();
        // Sent on every call, even when the state was the same already, unlike the signal of
        // setExpanded.
        Q_EMIT secondaryContentExpandStateChanged(expanded);
    }

    bool Card::isSecondaryContentExpanded() const
    {
        return m_secondaryHeader->isExpanded();
    }

    // Separator and secondary header need an open card and something secondary to show; the
    // content widget also needs its own header expanded. With the card open, a title set and the
    // secondary header collapsed, the first two show and the widget stays hidden. The secondary
    // header keeps its state while the card is collapsed, so reopening the card restores the
    // section as it was.
    void Card::updateSecondaryContentVisibility()
    {
        const UpdatesOff off(this);
        const bool primaryOpen = m_header->isExpanded();
        const bool hasSecondary = hasSecondaryContent();
        m_separatorContainer->setVisible(primaryOpen && hasSecondary);
        m_secondaryHeader->setVisible(primaryOpen && hasSecondary);
        if (m_secondaryContentWidget)
        {
            m_secondaryContentWidget->setVisible(primaryOpen && hasSecondary && m_secondaryHeader->isExpanded());
        }
    }

    void Card::setSelected(bool selected)
    {
        if (selected == m_selected)
        {
            return;
        }
        // Stored before the signal, because the sheet re-applied in response reads the selected
        // property.
        m_selected = selected;
        Q_EMIT selectedChanged(selected);
    }

    bool Card::isSelected() const { return m_selected; }
    // The dragging and drop target flags are merely stored: changing them emits no signal and
    // re-applies no style.
    void Card::setDragging(bool dragging) { m_dragging = dragging; }
    bool Card::isDragging() const { return m_dragging; }
    void Card::setDropTarget(bool dropTarget) { m_dropTarget = dropTarget; }
    bool Card::isDropTarget() const { return m_dropTarget; }

    // The message is shown as rich text. The returned pointer stays owned by the card; the caller
    // may delete it early, but must not use it after clearNotifications.
    CardNotification* Card::addNotification(const QString& message)
    {
        auto* notification = new CardNotification(m_contentContainer, message, m_warningIcon, m_warningIconSize);
        notification->setVisible(m_expanded);
        m_notifications.append(notification);
        m_contentLayout->addWidget(notification);
        return notification;
    }

    void Card::clearNotifications()
    {
        // The list is emptied before the first delete, so code that runs during the deletions
        // finds no notifications instead of a list half destroyed. Entries dismissed earlier are
        // null, and deleting null does nothing.
        for (const QPointer<CardNotification>& notification : std::exchange(m_notifications, {}))
        {
            delete notification.data();
        }
    }

    // Dismissed notifications leave null entries in the list, so its size is not the answer: after
    // three were added and one deleted by its holder, the list holds three entries and this
    // returns 2.
    int Card::getNotificationCount() const
    {
        return int(std::count_if(m_notifications.cbegin(), m_notifications.cend(),
                                 [](const QPointer<CardNotification>& notification) { return !notification.isNull(); }));
    }

    // Unpolishing and polishing makes the style look at the new property. It goes through the
    // widget's own style, so it works without a StyleManager instance.
    void Card::hideFrame()
    {
        setProperty("hideFrame", true);
        style()->unpolish(this);
        style()->polish(this);
    }

    // The card itself stays enabled: the headers are told to mock the state, while the content
    // widgets are really disabled. Passing false enables both content widgets, including one its
    // owner had disabled separately.
    void Card::mockDisabledState(bool disabled)
    {
        m_mockDisabled = disabled;
        m_header->mockDisabledState(disabled);
        m_secondaryHeader->mockDisabledState(disabled);
        if (m_contentWidget)
        {
            m_contentWidget->setDisabled(disabled);
        }
        if (m_secondaryContentWidget)
        {
            m_secondaryContentWidget->setDisabled(disabled);
        }
    }

    // The card must not be null, as its header is reached directly. The classes are added to those
    // already there, so the header keeps primaryCardHeader.
    void Card::applyContainerStyle(Card* card)
    {
        Style::addClass(card, QStringLiteral("ContainerCard"));
        Style::addClass(card->m_header, QStringLiteral("ContainerCardHeader"));
    }

    void Card::applySectionStyle(Card* card)
    {
        Style::addClass(card, QStringLiteral("SectionCard"));
        CardHeader::applySectionStyle(card->m_header);
    }
} // namespace VqQtComponents
