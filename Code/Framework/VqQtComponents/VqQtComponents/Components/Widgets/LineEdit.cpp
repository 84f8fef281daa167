/*
 * Gives a QLineEdit its frame, colours, icons and text area on behalf of a style, through
 * functions that take their measures from a Config. polish() wires a field to the shared
 * LineEditWatcher, records its hover attribute and adds the error icon; unpolish() takes this
 * back, and a change of the external error or of the icon setting runs both through repolish().
 * State travels in dynamic properties and button object names: the watcher writes HasError, and
 * drawFrame() reads it when it paints. The watcher must have been acquired through
 * initializeWatcher() before polish() accepts a field.
 */
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/SharedWatcher.h>
#include <VqQtComponents/Components/Widgets/LineEditWatcher.h>

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>

namespace VqQtComponents
{
    namespace
    {
        // One watcher serves all line edits. get() can yield null, so polish() and unpolish() both
        // test it before use.
        SharedWatcher<LineEditWatcher> s_lineEditWatcher;

        // HasError holds the result of the watcher's last check, while HasExternalError is an
        // input to that check. The watcher's source repeats several of these strings and they must
        // stay equal, since nothing but the text links the two sides.
        const char* const HasErrorProperty = "HasError";
        const char* const HasExternalErrorProperty = "HasExternalError";
        const char* const ErrorMessageProperty = "_errorMessage";
        const char* const ErrorIconEnabledProperty = "_errorIconEnabled";
        const char* const ClearWhenReadOnlyProperty = "EnableClearButtonWhenReadOnly";
        const char* const StoredHoverProperty = "_storedWaHoverState";
        // Context of the pending hover restore of an unpolish; a polish that comes first drops it.
        const char* const HoverRestoreName = "_hoverRestore";
        const char* const HasSearchActionProperty = "HasSearchAction";
        const char* const ClearButtonName = "ClearToolButton";
        const char* const ErrorButtonName = "ErrorToolButton";
        const char* const SearchButtonName = "SearchToolButton";
        // Object name that QLineEdit gives the action behind its built-in clear button. Finding
        // that button depends on this text matching Qt's own.
        const char* const QtClearActionName = "_q_qlineeditclearaction";
        const char* const ValidDropTargetClass = "ValidDropTarget";
        const char* const InvalidDropTargetClass = "InvalidDropTarget";

        // The cast gives null for a null option or one of another type, so callers need no check
        // of their own before they read option->state.
        bool isFrameOption(const QStyleOption* option)
        {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            return frame && frame->version >= 3;
        }

        QToolButton* namedButton(const QLineEdit* lineEdit, const char* name)
        {
            return lineEdit->findChild<QToolButton*>(QLatin1String(name));
        }

        // QLineEdit::addAction() returns no button, but the tool button it creates has the action
        // as its default action. That link is the way to reach the button before it has a name.
        QToolButton* buttonOfAction(const QLineEdit* lineEdit, const QAction* action)
        {
            for (QToolButton* button : lineEdit->findChildren<QToolButton*>())
            {
                if (button->defaultAction() == action)
                {
                    return button;
                }
            }
            return nullptr;
        }

        QAction* qtClearAction(const QLineEdit* lineEdit)
        {
            return lineEdit->findChild<QAction*>(QLatin1String(QtClearActionName));
        }

        // Unpolish has to come first: it drops the signal connections that polish makes again, and
        // the hover restore it queues is deleted by the polish that follows.
        void repolish(QWidget* widget)
        {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }

        // The outer edge of a ring of `lineWidth` around the panel that lineEditRect gives. The
        // style's borderLineEditRect moves in by radius - width, which for a 1-pixel border at
        // the default radius of 2 lies exactly on the panel and leaves the border showing at the
        // corners only; the ring starts at the widget's edge instead.
        QPainterPath borderPath(const QRect& rect, int lineWidth, int radius)
        {
            QPainterPath path;
            // A radius of -1 asks for square corners. Otherwise the outer radius grows by the line
            // width to stay concentric with the panel: radius 2 with a 1-pixel line gives 3
            // outside.
            if (radius == -1)
            {
                path.addRect(QRectF(rect));
            }
            else
            {
                path.addRoundedRect(QRectF(rect), radius + lineWidth, radius + lineWidth);
            }
            return path;
        }
    } // namespace

    // The first matching state wins: error, then focus or drop target, then hover, then rest.
    // getBorderColor() tests in the same order, and both must change together or a border gets one
    // state's width with another state's colour. A focused field in error therefore has the error
    // width, 2 by default, and not the focus width of 1.
    int LineEdit::Config::getLineWidth(const QStyleOption* option, bool hasError, bool isDropTarget) const
    {
        if (!isFrameOption(option))
        {
            return 0;
        }
        if (hasError)
        {
            return errorLineWidth;
        }
        if ((option->state & QStyle::State_HasFocus) || isDropTarget)
        {
            return focusedLineWidth;
        }
        // A disabled field can still report the mouse over it, so hover counts only together with
        // the enabled flag.
        if ((option->state & QStyle::State_MouseOver) && (option->state & QStyle::State_Enabled))
        {
            return hoverLineWidth;
        }
        // At rest one pixel is still kept for the border. With the default transparent border
        // colour it is not seen, but the panel keeps its size when a 1-pixel hover or focus border
        // appears.
        return 1;
    }

    QColor LineEdit::Config::getBorderColor(const QStyleOption* option, bool hasError, bool isDropTarget) const
    {
        if (!isFrameOption(option))
        {
            return QColor();
        }
        if (hasError)
        {
            return errorBorderColor;
        }
        if ((option->state & QStyle::State_HasFocus) || isDropTarget)
        {
            return focusedBorderColor;
        }
        if ((option->state & QStyle::State_MouseOver) && (option->state & QStyle::State_Enabled))
        {
            return hoverBorderColor;
        }
        // An invalid colour in the config is turned into a transparent one, so an unset border
        // paints nothing.
        return borderColor.isValid() ? borderColor : QColor(Qt::transparent);
    }

    // The unnamed flag is the error state, which changes the border but not the panel. Mouse hover
    // alone does not change the panel either, although the colour used for focus and drop targets
    // is called hoverBackgroundColor.
    QColor LineEdit::Config::getBackgroundColor(const QStyleOption* option, bool, bool isDropTarget,
                                                const QWidget* widget) const
    {
        if (!isFrameOption(option))
        {
            return QColor();
        }
        if ((option->state & QStyle::State_HasFocus) || isDropTarget)
        {
            return hoverBackgroundColor;
        }
        // The widget's own background role is respected, so a field set to another role keeps that
        // colour; Base is the fallback when no widget is given.
        const QPalette::ColorRole role = widget ? widget->backgroundRole() : QPalette::Base;
        return option->palette.brush(option->palette.currentColorGroup(), role).color();
    }

    LineEdit::Config LineEdit::defaultConfig()
    {
        // Config has no member initialisers, so its numbers and its bool are indeterminate until
        // assigned here. A field added to the struct needs a line in this function too.
        Config config;
        config.borderRadius = 2;
        config.borderColor = QColor(Qt::transparent);
        config.placeHolderTextColor = QColor(QStringLiteral("#999999"));
        config.hoverBorderColor = QColor(QStringLiteral("#222222"));
        config.hoverBackgroundColor = QColor(QStringLiteral("#404040"));
        config.hoverLineWidth = 1;
        config.focusedBorderColor = QColor(QStringLiteral("#94D2FF"));
        config.focusedLineWidth = 1;
        config.errorBorderColor = QColor(QStringLiteral("#E25243"));
        config.errorLineWidth = 2;
        config.clearImage = QStringLiteral(":/stylesheet/img/UI20/lineedit-close.svg");
        config.clearImageDisabled = QStringLiteral(":/stylesheet/img/UI20/lineedit-close-disabled.svg");
        config.clearImageSize = QSize(14, 14);
        config.errorImage = QStringLiteral(":/stylesheet/img/UI20/lineedit-error.svg");
        config.errorImageSize = QSize(14, 14);
        config.iconSpacing = 0;
        config.iconMargin = 2;
        config.autoSelectAllOnClickFocus = true;
        config.dropFrameOffset = 2;
        config.dropFrameRadius = 1;
        return config;
    }

    LineEdit::Config LineEdit::loadConfig(QSettings& settings)
    {
        // Starting from the defaults gives every field a defined value before the first key is
        // read.
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("BorderRadius"), config.borderRadius);
        readConfigValue(settings, QStringLiteral("BorderColor"), config.borderColor);
        readConfigValue(settings, QStringLiteral("PlaceHolderTextColor"), config.placeHolderTextColor);
        readConfigValue(settings, QStringLiteral("HoverBorderColor"), config.hoverBorderColor);
        readConfigValue(settings, QStringLiteral("HoverBackgroundColor"), config.hoverBackgroundColor);
        readConfigValue(settings, QStringLiteral("HoverLineWidth"), config.hoverLineWidth);
        readConfigValue(settings, QStringLiteral("FocusedBorderColor"), config.focusedBorderColor);
        readConfigValue(settings, QStringLiteral("FocusedLineWidth"), config.focusedLineWidth);
        readConfigValue(settings, QStringLiteral("ErrorBorderColor"), config.errorBorderColor);
        readConfigValue(settings, QStringLiteral("ErrorLineWidth"), config.errorLineWidth);
        readConfigValue(settings, QStringLiteral("ClearImage"), config.clearImage);
        readConfigValue(settings, QStringLiteral("ClearImageDisabled"), config.clearImageDisabled);
        readConfigValue(settings, QStringLiteral("ClearImageSize"), config.clearImageSize);
        readConfigValue(settings, QStringLiteral("ErrorImage"), config.errorImage);
        readConfigValue(settings, QStringLiteral("ErrorImageSize"), config.errorImageSize);
        readConfigValue(settings, QStringLiteral("IconSpacing"), config.iconSpacing);
        readConfigValue(settings, QStringLiteral("IconMargin"), config.iconMargin);
        readConfigValue(settings, QStringLiteral("AutoSelectAllOnClickFocus"), config.autoSelectAllOnClickFocus);
        readConfigValue(settings, QStringLiteral("DropFrameOffset"), config.dropFrameOffset);
        readConfigValue(settings, QStringLiteral("DropFrameRadius"), config.dropFrameRadius);
        return config;
    }

    void LineEdit::initializeWatcher()
    {
        s_lineEditWatcher.acquire();
    }

    void LineEdit::uninitializeWatcher()
    {
        s_lineEditWatcher.release();
    }

    // Returns false for a widget that is no line edit and also while there is no watcher; in both
    // cases the widget is left untouched.
    bool LineEdit::polish(QProxyStyle* style, QWidget* widget, const Config& config)
    {
        auto* lineEdit = qobject_cast<QLineEdit*>(widget);
        if (!lineEdit)
        {
            return false;
        }
        LineEditWatcher* watcher = s_lineEditWatcher.get();
        if (!watcher)
        {
            // Only a style that initialised the watcher can polish line edits.
            return false;
        }
        // These are ordinary connections, which add up when made twice, so each one needs its
        // counterpart in unpolish(). The slots find the field through sender(), which is why one
        // watcher can serve many fields.
        QObject::connect(lineEdit, &QLineEdit::textChanged, watcher, &LineEditWatcher::refreshClearButtonOfSender);
        QObject::connect(lineEdit, &QLineEdit::textChanged, watcher, &LineEditWatcher::refreshErrorStateOfSender);
        QObject::connect(lineEdit, &QLineEdit::returnPressed, watcher, &LineEditWatcher::refreshClearButtonOfSender);
        QObject::connect(lineEdit, &QLineEdit::editingFinished, watcher, &LineEditWatcher::refreshClearButtonOfSender);

        QPalette palette = lineEdit->palette();
        palette.setBrush(QPalette::All, QPalette::PlaceholderText, QBrush(config.placeHolderTextColor));

        // The original hover attribute is recorded only once. On a later polish the attribute may
        // already be the true set below, and recording that would lose the value unpolish() has to
        // give back.
        const QVariant storedHover = lineEdit->property(StoredHoverProperty);
        if (!storedHover.isValid() || !storedHover.canConvert<bool>())
        {
            lineEdit->setProperty(StoredHoverProperty, lineEdit->testAttribute(Qt::WA_Hover));
        }
        // Deleting the context object cancels the timer call bound to it. Without this, a restore
        // queued by an unpolish just before would run later and could switch hover off on a
        // polished field.
        qDeleteAll(lineEdit->findChildren<QObject*>(QLatin1String(HoverRestoreName), Qt::FindDirectChildrenOnly));
        lineEdit->setAttribute(Qt::WA_Hover, true);

        // This makes the icon's action visible whatever the text is. The updateErrorState() call
        // further down then hides the button again if the input is acceptable, so it has to come
        // after this step.
        if (errorIconEnabled(lineEdit))
        {
            applyErrorStyle(lineEdit, config);
        }
        watcher->layoutIcons(lineEdit);

        lineEdit->setPalette(palette);
        lineEdit->installEventFilter(watcher);

        watcher->updateErrorState(lineEdit);
        watcher->updateClearButtonState(lineEdit);

        Style::repolishOnSettingsChange(style, lineEdit);
        watcher->m_config = config;
        return true;
    }

    bool LineEdit::unpolish(QProxyStyle*, QWidget* widget, const Config&)
    {
        auto* lineEdit = qobject_cast<QLineEdit*>(widget);
        if (!lineEdit)
        {
            return false;
        }
        // The watcher may already be gone when a field is unpolished. The remaining clean-up does
        // not need it and still runs.
        if (LineEditWatcher* watcher = s_lineEditWatcher.get())
        {
            QObject::disconnect(lineEdit, &QLineEdit::textChanged, watcher, &LineEditWatcher::refreshClearButtonOfSender);
            QObject::disconnect(lineEdit, &QLineEdit::textChanged, watcher, &LineEditWatcher::refreshErrorStateOfSender);
            QObject::disconnect(lineEdit, &QLineEdit::returnPressed, watcher, &LineEditWatcher::refreshClearButtonOfSender);
            QObject::disconnect(lineEdit, &QLineEdit::editingFinished, watcher, &LineEditWatcher::refreshClearButtonOfSender);
            lineEdit->removeEventFilter(watcher);
        }
        const QVariant storedHover = lineEdit->property(StoredHoverProperty);
        if (storedHover.isValid() && storedHover.canConvert<bool>())
        {
            const bool hover = storedHover.toBool();
            // The context object is a child of the field, so it dies with it and the captured
            // pointer is not used afterwards. The zero timer fires only once control is back in
            // the event loop, which leaves an immediate polish time to cancel it.
            auto* restore = new QObject(lineEdit);
            restore->setObjectName(QLatin1String(HoverRestoreName));
            QTimer::singleShot(0, restore, [lineEdit, restore, hover]() {
                lineEdit->setAttribute(Qt::WA_Hover, hover);
                delete restore;
            });
        }
        removeErrorStyle(lineEdit);
        // The watcher hides this action while the text is empty. It is shown again here because
        // the watcher no longer follows the field and would not bring it back.
        if (lineEdit->isClearButtonEnabled())
        {
            if (QAction* clear = qtClearAction(lineEdit))
            {
                clear->setVisible(true);
            }
        }
        return true;
    }

    // Paints in layers: the whole frame is filled with the border colour, then the panel goes over
    // it and leaves only the edge visible, and a valid drop target gets one more shape on top.
    // False means nothing was painted; true means the frame is dealt with.
    bool LineEdit::drawFrame(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                             const Config& config)
    {
        const auto* lineEdit = qobject_cast<const QLineEdit*>(widget);
        if (!lineEdit || !Style::hasStyle(lineEdit) || !lineEdit->hasFrame())
        {
            return false;
        }
        // The stored result is read rather than computed, so painting shows the state as of the
        // watcher's last update.
        const bool hasError = lineEdit->property(HasErrorProperty).toBool();
        const bool valid = Style::hasClass(lineEdit, QLatin1String(ValidDropTargetClass));
        const bool invalid = Style::hasClass(lineEdit, QLatin1String(InvalidDropTargetClass));
        // Both kinds of drop target share the focus border and the panel colour. Only the valid
        // one gets the additional inner shape below.
        const bool isDropTarget = valid || invalid;

        int lineWidth = 0;
        QColor background;
        if (isFrameOption(option))
        {
            lineWidth = config.getLineWidth(option, hasError, isDropTarget);
            background = config.getBackgroundColor(option, hasError, isDropTarget, widget);
            if (lineWidth > 0)
            {
                Style::drawFrame(painter, borderPath(option->rect, lineWidth, config.borderRadius), Qt::NoPen,
                                 QBrush(config.getBorderColor(option, hasError, isDropTarget)));
            }
        }
        // The panel's rectangle comes from the style, so without one only the border is painted.
        if (!style)
        {
            return true;
        }
        Style::drawFrame(painter, style->lineEditRect(option->rect, lineWidth, config.borderRadius), Qt::NoPen,
                         QBrush(background));
        if (valid)
        {
            // With the default offset of 2, a 100 by 24 frame is narrowed to 96 by 20 before the
            // style works out the inner shape.
            const int inset = config.dropFrameOffset;
            Style::drawFrame(painter,
                             style->lineEditRect(option->rect.adjusted(inset, inset, -inset, -inset), lineWidth,
                                                 config.dropFrameRadius),
                             Qt::NoPen, QBrush(config.focusedBorderColor));
        }
        return true;
    }

    // Starts from the base style's text rectangle and moves only its right edge, so that text ends
    // where the trailing buttons begin. The null rectangle stands for a request this function does
    // not answer.
    QRect LineEdit::lineEditContentsRect(const Style* style, QStyle::SubElement element, const QStyleOption* option,
                                         const QWidget* widget, const Config&)
    {
        const auto* lineEdit = qobject_cast<const QLineEdit*>(widget);
        if (element != QStyle::SE_LineEditContents || !lineEdit || !style)
        {
            return QRect();
        }
        const QStyle* base = style->baseStyle() ? style->baseStyle() : static_cast<const QStyle*>(style);
        QRect rect = base->subElementRect(QStyle::SE_LineEditContents, option, widget);
        int right = rect.right();
        int counted = 0;
        for (const QToolButton* button : { static_cast<const QToolButton*>(getClearButton(lineEdit)),
                                           static_cast<const QToolButton*>(namedButton(lineEdit, ErrorButtonName)) })
        {
            // isVisibleTo() ignores whether the window itself is on screen, so a field measured
            // before it is first shown already counts its buttons.
            if (button && button->isVisibleTo(button->parentWidget()))
            {
                right = qMin(right, button->geometry().left());
                ++counted;
            }
        }
        if (counted > 0)
        {
            // QLineEdit takes its own margin for each visible side button off this rectangle, so
            // the same amount is added first. With 16-pixel icons that is 16 + 4 + 6 = 26 per
            // button: for two buttons, the leftmost at 160, the edge becomes 160 + 52 = 212, and
            // the text ends at 160 once Qt has subtracted its 52.
            const int iconSize = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lineEdit);
            right += counted * (iconSize + iconSize / 4 + 6);
        }
        rect.setRight(right);
        return rect;
    }

    // The second image is registered for the disabled mode, so Qt switches to it by itself when
    // the button is disabled, as on a read-only field.
    QIcon LineEdit::clearButtonIcon(const QStyleOption*, const QWidget*, const Config& config)
    {
        QIcon icon;
        icon.addFile(config.clearImage, config.clearImageSize, QIcon::Normal, QIcon::Off);
        icon.addFile(config.clearImageDisabled, config.clearImageSize, QIcon::Disabled, QIcon::Off);
        return icon;
    }

    void LineEdit::applySearchStyle(QLineEdit* lineEdit)
    {
        // The property makes a repeated call do nothing, so a field does not collect several
        // search icons.
        if (lineEdit->property(HasSearchActionProperty).toBool())
        {
            return;
        }
        lineEdit->setProperty(HasSearchActionProperty, true);
        // removeSearchStyle() hides the button and keeps it, so applying the style again shows
        // that same button instead of adding another action.
        if (QToolButton* button = namedButton(lineEdit, SearchButtonName))
        {
            button->show();
            return;
        }
        Style::initializeResources();
        QAction* action = lineEdit->addAction(QIcon(QStringLiteral(":/stylesheet/img/search-dark.svg")), QLineEdit::LeadingPosition);
        // The icon is only a sign. With its action disabled, a click on it triggers nothing.
        action->setEnabled(false);
        if (QToolButton* button = buttonOfAction(lineEdit, action))
        {
            button->setObjectName(QLatin1String(SearchButtonName));
        }
    }

    void LineEdit::removeSearchStyle(QLineEdit* lineEdit)
    {
        if (!lineEdit->property(HasSearchActionProperty).toBool())
        {
            return;
        }
        lineEdit->setProperty(HasSearchActionProperty, false);
        if (QToolButton* button = namedButton(lineEdit, SearchButtonName))
        {
            button->hide();
        }
    }

    void LineEdit::applyDropTargetStyle(QLineEdit* lineEdit, bool valid)
    {
        // Both classes are cleared first, so a field that changes from valid to invalid does not
        // carry the two at once.
        removeDropTargetStyle(lineEdit);
        Style::addClass(lineEdit, QLatin1String(valid ? ValidDropTargetClass : InvalidDropTargetClass));
    }

    void LineEdit::removeDropTargetStyle(QLineEdit* lineEdit)
    {
        Style::removeClass(lineEdit, QLatin1String(ValidDropTargetClass));
        Style::removeClass(lineEdit, QLatin1String(InvalidDropTargetClass));
    }

    void LineEdit::setErrorMessage(QLineEdit* lineEdit, const QString& error)
    {
        // The watcher reads this text when a tool tip is requested, so a change counts from the
        // next one. An empty message falls back to a general one there.
        lineEdit->setProperty(ErrorMessageProperty, error);
    }

    void LineEdit::setExternalError(QLineEdit* lineEdit, bool hasExternalError)
    {
        lineEdit->setProperty(HasExternalErrorProperty, hasExternalError);
        // Polishing evaluates the error state again with the new flag, and that brings HasError
        // and the icon up to date.
        repolish(lineEdit);
    }

    void LineEdit::setErrorIconEnabled(QLineEdit* lineEdit, bool enabled)
    {
        lineEdit->setProperty(ErrorIconEnabledProperty, enabled);
        // Unpolish hides the icon's action and polish shows it again only if icons are enabled, so
        // this one call covers both directions.
        repolish(lineEdit);
    }

    bool LineEdit::errorIconEnabled(QLineEdit* lineEdit)
    {
        const QVariant enabled = lineEdit->property(ErrorIconEnabledProperty);
        // A field that never had the property set counts as enabled.
        return !enabled.isValid() || enabled.toBool();
    }

    QToolButton* LineEdit::getClearButton(const QLineEdit* lineEdit)
    {
        // The name is a shortcut for later calls. The first call goes through Qt's clear action
        // and names the button it finds, so this lookup changes a child's object name even though
        // the line edit is const.
        if (QToolButton* button = namedButton(lineEdit, ClearButtonName))
        {
            return button;
        }
        QAction* clear = qtClearAction(lineEdit);
        if (!clear)
        {
            return nullptr;
        }
        QToolButton* button = buttonOfAction(lineEdit, clear);
        if (button)
        {
            button->setObjectName(QLatin1String(ClearButtonName));
        }
        return button;
    }

    void LineEdit::setEnableClearButtonWhenReadOnly(QLineEdit* lineEdit, bool enabled)
    {
        // Setting the property sends the field a change event, and the watcher's filter answers it
        // by updating the clear button. No repolish is needed for that.
        lineEdit->setProperty(ClearWhenReadOnlyProperty, enabled);
    }

    void LineEdit::applyErrorStyle(QLineEdit* lineEdit, const Config& config)
    {
        // An existing button is reused with the icon it was created with; the images in config
        // matter only on the first call.
        if (QToolButton* button = namedButton(lineEdit, ErrorButtonName))
        {
            if (button->defaultAction())
            {
                button->defaultAction()->setVisible(true);
            }
            return;
        }
        Style::initializeResources();
        QIcon icon;
        icon.addFile(config.errorImage, config.errorImageSize, QIcon::Normal, QIcon::Off);
        QAction* action = lineEdit->addAction(icon, QLineEdit::TrailingPosition);
        if (QToolButton* button = buttonOfAction(lineEdit, action))
        {
            button->setObjectName(QLatin1String(ErrorButtonName));
        }
    }

    void LineEdit::removeErrorStyle(QLineEdit* lineEdit)
    {
        if (QToolButton* button = namedButton(lineEdit, ErrorButtonName))
        {
            if (button->defaultAction())
            {
                // Only the action is hidden. The button and its name stay, so applyErrorStyle()
                // finds them again and adds no second icon.
                button->defaultAction()->setVisible(false);
            }
        }
    }
} // namespace VqQtComponents
