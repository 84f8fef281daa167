/*
 * Adds validation, an error button, popup state and frameless painting to plain QComboBox objects
 * without subclassing them. Per-box state lives in dynamic properties and in a named child button,
 * while one shared watcher filters the events of the boxes and their popup views. polish attaches
 * the watcher, so initializeWatcher has to run before it. From then on index changes, showing the
 * box and a new validator lead to updateErrorState, which sets the error property and the button;
 * the property change in turn refreshes the style sheet. The size and drawing functions are
 * stateless and work from the style option they are given.
 */
#include <VqQtComponents/Components/Widgets/ComboBox.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/SharedWatcher.h>
#include <VqQtComponents/Components/Widgets/ComboBoxWatcher.h>

#include <QAbstractItemView>
#include <QCommonStyle>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QWheelEvent>

namespace VqQtComponents
{
    const char* const ComboBox::CustomCheckStateClass = "CustomCheckState";

    namespace
    {
        // Names of dynamic properties on the combo box. Writing one sends the box a
        // DynamicPropertyChange event, which the watcher uses to judge the item again or to
        // repolish the style sheet.
        const char* const ValidatorProperty = "Validator";
        const char* const HasErrorProperty = "HasError";
        const char* const HasPopupOpenProperty = "HasPopupOpen";
        const char* const ErrorButtonName = "ErrorToolButton";

        // Registers both pointer types by name during static initialization. The stored id merely
        // gives the initializer a result to keep.
        const int s_validatorTypes = [] {
            qRegisterMetaType<QValidator*>("QValidator*");
            return qRegisterMetaType<ComboBoxValidator*>("VqQtComponents::ComboBoxValidator*");
        }();

        // One watcher serves the polished combo boxes, so whatever it stores, such as m_config, is
        // shared between them.
        SharedWatcher<ComboBoxWatcher> s_watcher;

        // Gives null for a null option, an option of another type and a combo box with a frame, so
        // callers need a single test before taking the frameless path.
        const QStyleOptionComboBox* framelessOption(const QStyleOption* option)
        {
            const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            return combo && !combo->frame ? combo : nullptr;
        }

        // Gives null when the base style is missing or does not derive from QCommonStyle; callers
        // must check before making their qualified QCommonStyle calls.
        const QCommonStyle* commonBase(const Style* style)
        {
            return qobject_cast<const QCommonStyle*>(style->baseStyle());
        }

        // Finds the button by object name among the box's children, so no pointer has to be
        // stored. The result is null until polish has created it.
        QToolButton* errorButton(const QComboBox* comboBox)
        {
            return comboBox->findChild<QToolButton*>(QLatin1String(ErrorButtonName));
        }
    } // namespace

    // Accepts whatever index it gets, including the -1 of a box without a current item, until a
    // subclass decides otherwise.
    QValidator::State ComboBoxValidator::validateIndex(int) const
    {
        return QValidator::Acceptable;
    }

    // updateErrorState judges this type by index and does not come here; the text check exists
    // because QValidator requires one.
    QValidator::State ComboBoxValidator::validate(QString&, int&) const
    {
        return QValidator::Acceptable;
    }

    void ComboBox::setValidator(QComboBox* comboBox, QValidator* validator)
    {
        (void)s_validatorTypes;
        // The variant holds a plain QValidator* even for a ComboBoxValidator; the type check in
        // the destroyed handler relies on that. A null validator is stored too, and
        // updateErrorState then reports no error.
        comboBox->setProperty(ValidatorProperty, QVariant::fromValue(validator));
        if (validator)
        {
            // The combo box does not own its validator: one deleted first leaves no pointer behind to be judged by.
            QObject::connect(validator, &QObject::destroyed, comboBox,
                             [comboBox, validator]()
                             {
                                 // Compared as stored: the validator is half destroyed and must not be cast.
                                 const QVariant stored = comboBox->property(ValidatorProperty);
                                 // The type is tested first because the next line reads the raw
                                 // storage as that pointer type. If validator A was replaced by B,
                                 // destroying A finds B stored and leaves it in place.
                                 if (stored.userType() == qMetaTypeId<QValidator*>() &&
                                     *static_cast<QValidator* const*>(stored.constData()) == validator)
                                 {
                                     // An invalid variant removes the dynamic property. The
                                     // resulting change event makes the watcher judge the box
                                     // without a validator, which clears the error.
                                     comboBox->setProperty(ValidatorProperty, QVariant());
                                 }
                             });
        }
    }

    void ComboBox::setError(QComboBox* comboBox, bool error)
    {
        // An unset property reads as false, so a box without errors does not gain the property.
        // Skipping equal values also avoids a needless style sheet repolish.
        if (comboBox->property(HasErrorProperty).toBool() != error)
        {
            comboBox->setProperty(HasErrorProperty, error);
        }
    }

    void ComboBox::addCustomCheckStateStyle(QComboBox* comboBox)
    {
        // With this class the item delegate takes its check marks from the model's
        // Qt::CheckStateRole instead of marking the current row.
        Style::addClass(comboBox, QLatin1String(CustomCheckStateClass));
    }

    ComboBox::Config ComboBox::defaultConfig()
    {
        // The values are matched to the fields of Config by position, so reordering that struct
        // means reordering this list.
        return Config{ QColor(QStringLiteral("#999999")), QColor(Qt::white),
                       QStringLiteral(":/stylesheet/img/UI20/lineedit-error.svg"), QSize(16, 16), 4, 0, 26 };
    }

    ComboBox::Config ComboBox::loadConfig(QSettings& settings)
    {
        // Starting from the defaults gives the fields a value before their settings are looked up.
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("PlaceHolderTextColor"), config.placeHolderTextColor);
        readConfigValue(settings, QStringLiteral("FramelessTextColor"), config.framelessTextColor);
        readConfigValue(settings, QStringLiteral("ErrorImage"), config.errorImage);
        readConfigValue(settings, QStringLiteral("ErrorImageSize"), config.errorImageSize);
        readConfigValue(settings, QStringLiteral("ErrorImageSpacing"), config.errorImageSpacing);
        readConfigValue(settings, QStringLiteral("ItemPadding"), config.itemPadding);
        readConfigValue(settings, QStringLiteral("LeftAdjust"), config.leftAdjust);
        return config;
    }

    void ComboBox::initializeWatcher()
    {
        s_watcher.acquire();
    }

    void ComboBox::uninitializeWatcher()
    {
        s_watcher.release();
    }

    // Returns false, leaving the widget untouched, if it is not a combo box or no watcher exists.
    // It may run many times on the same box, so its steps have to bear repetition.
    bool ComboBox::polish(Style* style, QWidget* widget, const Config& config)
    {
        auto* comboBox = qobject_cast<QComboBox*>(widget);
        ComboBoxWatcher* watcher = s_watcher.get();
        if (!comboBox || !watcher)
        {
            return false;
        }
        // The most recently polished box sets the configuration for the shared watcher;
        // placeErrorButton takes its spacing from here.
        watcher->m_config = config;
        // Settings reloads and style-sheet refreshes polish the box again: one connection, not one more per polish.
        QObject::disconnect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), watcher, nullptr);
        // With the watcher as context object, Qt drops the connection when either the watcher or
        // the combo box is destroyed.
        QObject::connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), watcher,
                         [watcher, comboBox](int) { watcher->updateErrorState(comboBox); });
        // The view becomes the delegate's parent, while the combo box is passed separately because
        // the delegate asks it for the current index and the style class.
        comboBox->setItemDelegate(new ComboBoxItemDelegate(comboBox->view(), comboBox));
        if (QLineEdit* lineEdit = comboBox->lineEdit())
        {
            lineEdit->setPalette(lineEdit->palette());
        }
        if (style)
        {
            style->repolishOnSettingsChange(comboBox);
        }
        // Installing the same filter again moves it to the front instead of adding it twice, so
        // repeated polishing does not handle an event twice. The view is filtered as well, to
        // notice the popup opening and closing.
        comboBox->installEventFilter(watcher);
        comboBox->view()->installEventFilter(watcher);
        // With WheelFocus, turning the wheel over the box would itself give it focus and defeat
        // the watcher's hasFocus test. StrongFocus keeps focus by Tab and click; other policies
        // are left as they are.
        if (comboBox->focusPolicy() == Qt::WheelFocus)
        {
            comboBox->setFocusPolicy(Qt::StrongFocus);
        }
        // A later polish finds the button by name and does not add a second one. It starts hidden,
        // and updateErrorState decides when to show it.
        if (!errorButton(comboBox))
        {
            // Comes before the icon is loaded because the default error image is a ":/" path into
            // the Qt resources.
            Style::initializeResources();
            auto* button = new QToolButton(comboBox);
            button->setObjectName(QLatin1String(ErrorButtonName));
            QIcon icon;
            icon.addFile(config.errorImage, config.errorImageSize, QIcon::Normal, QIcon::Off);
            button->setIcon(icon);
            button->resize(config.errorImageSize);
            button->hide();
        }
        return true;
    }

    bool ComboBox::unpolish(Style*, QWidget* widget, const Config&)
    {
        auto* comboBox = qobject_cast<QComboBox*>(widget);
        if (!comboBox)
        {
            return false;
        }
        // Works on the popup's container, the view's parent. The mask clears just the two named
        // window flags and keeps the rest; translucency, margins and the graphics effect are then
        // reset. Deleting a null effect does nothing.
        if (QWidget* container = comboBox->view()->parentWidget())
        {
            container->setWindowFlags(container->windowFlags() & ~(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint));
            container->setAttribute(Qt::WA_TranslucentBackground, false);
            container->setContentsMargins(0, 0, 0, 0);
            delete container->graphicsEffect();
        }
        return true;
    }

    QSize ComboBox::sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget, const Config&)
    {
        // The qualified call goes straight to QProxyStyle's version, so an override in Style is
        // not entered again from here.
        QSize result = style->QProxyStyle::sizeFromContents(type, option, size, widget);
        if (framelessOption(option))
        {
            // Widens frameless boxes only. With an indicator width of 13 and a focus margin of 2,
            // the addition is 13 + 3 * 2 + 6 = 25 pixels.
            result.rwidth() += style->pixelMetric(QStyle::PM_IndicatorWidth, option, widget) +
                3 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, option, widget) + 6;
        }
        return result;
    }

    QRect ComboBox::comboBoxListBoxPopupRect(const Style* style, const QStyleOption* option, const QWidget* widget,
                                             const Config& config)
    {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        const QCommonStyle* base = commonBase(style);
        if (!combo || !base)
        {
            return QRect();
        }
        // Asks QCommonStyle's own version for the rectangle, bypassing overrides in the base
        // style. With leftAdjust 10 and itemPadding 5, a popup at x 100 and 200 wide then moves to
        // x 90 and becomes 215 wide. An empty rectangle was returned above if the option or base
        // style did not fit.
        QRect rect = base->QCommonStyle::subControlRect(QStyle::CC_ComboBox, combo, QStyle::SC_ComboBoxListBoxPopup, widget);
        rect.adjust(-config.leftAdjust, 0, config.itemPadding, 0);
        return rect;
    }

    bool ComboBox::drawComboBox(const Style* style, const QStyleOptionComplex* option, QPainter* painter,
                                const QWidget* widget, const Config&)
    {
        // Returning false means nothing was painted. For a frameless box the arrow is the whole
        // drawing: no border and no background.
        if (!framelessOption(option))
        {
            return false;
        }
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, option, painter, widget);
        return true;
    }

    bool ComboBox::drawComboBoxLabel(const Style* style, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget, const Config& config)
    {
        const QStyleOptionComboBox* combo = framelessOption(option);
        if (!combo)
        {
            return false;
        }
        // The option is const, so the text colour is changed in a copy. It is set for all palette
        // groups, which gives disabled and inactive boxes the same colour.
        QStyleOptionComboBox copy(*combo);
        copy.palette.setBrush(QPalette::All, QPalette::Text, config.framelessTextColor);
        // Trims one pixel from the left and right of the edit field, so a field 100 wide leaves 98
        // for the text.
        const QRect field =
            style->subControlRect(QStyle::CC_ComboBox, &copy, QStyle::SC_ComboBoxEditField, widget).adjusted(1, 0, -1, 0);
        style->drawItemText(painter, field, Qt::AlignLeft | Qt::AlignVCenter, copy.palette,
                            copy.state & QStyle::State_Enabled, copy.currentText, QPalette::Text);
        return true;
    }

    bool ComboBox::drawIndicatorArrow(const Style* style, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget, const Config& config)
    {
        const QStyleOptionComboBox* combo = framelessOption(option);
        const QCommonStyle* base = commonBase(style);
        if (!combo || !base)
        {
            return false;
        }
        QStyleOptionComboBox copy(*combo);
        // The primitive fills the rectangle of its option, so the copy is narrowed from the whole
        // box to the arrow's part. QCommonStyle paints the arrow in the ButtonText colour, hence
        // the palette role set next.
        copy.rect = style->subControlRect(QStyle::CC_ComboBox, combo, QStyle::SC_ComboBoxArrow, widget);
        copy.palette.setBrush(QPalette::All, QPalette::ButtonText, config.framelessTextColor);
        base->QCommonStyle::drawPrimitive(QStyle::PE_IndicatorArrowDown, &copy, painter, widget);
        return true;
    }

    bool ComboBox::drawItemCheckIndicator(const Style* style, const QStyleOption* option, QPainter* painter,
                                          const QWidget* widget, const Config&)
    {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        // The popup's list view is a private Qt class, so it is recognised by name rather than by
        // a cast. The check state is read only from options of version 4 or later.
        if (!widget || !widget->inherits("QComboBoxListView") || !item || item->version < 4)
        {
            return false;
        }
        // Unchecked rows paint nothing yet still return true, so they count as handled and show no
        // empty box. A partially checked row gets the same mark as a checked one.
        if (item->checkState != Qt::Unchecked)
        {
            style->QProxyStyle::drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, option, painter, widget);
        }
        return true;
    }

    // Sets the error property and the button from the current validator. Without a validator the
    // error is cleared, and a validator's Intermediate result counts as an error just like
    // Invalid.
    void ComboBoxWatcher::updateErrorState(QComboBox* comboBox)
    {
        bool error = false;
        const QVariant stored = comboBox->property(ValidatorProperty);
        QValidator* validator = stored.value<QValidator*>();
        // The more specific type is tried first: a ComboBoxValidator is asked about the index, and
        // other validators about the text.
        if (auto* indexValidator = qobject_cast<ComboBoxValidator*>(validator))
        {
            error = indexValidator->validateIndex(comboBox->currentIndex()) != QValidator::Acceptable;
        }
        else if (validator)
        {
            // validate takes its arguments by reference and may alter them, so it works on local
            // copies and the box keeps its text.
            QString text = comboBox->currentText();
            int position = 0;
            error = validator->validate(text, position) != QValidator::Acceptable;
        }
        // This may send a property change back through eventFilter, but under the error property's
        // name, so it repolishes without calling this method again.
        ComboBox::setError(comboBox, error);
        if (QToolButton* button = errorButton(comboBox))
        {
            button->setVisible(error);
            placeErrorButton(comboBox);
        }
    }

    void ComboBoxWatcher::placeErrorButton(QComboBox* comboBox)
    {
        QToolButton* button = errorButton(comboBox);
        if (!button)
        {
            return;
        }
        QStyleOptionComboBox option;
        option.subControls = QStyle::SC_ComboBoxArrow;
        option.rect = comboBox->rect();
        const int arrowWidth =
            comboBox->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, comboBox).width();
        // Places the button left of the arrow and centres it vertically. In a box of 200 by 24
        // with an arrow 20 wide, a 16 by 16 button and spacing 4, x is 200 - 1 - 20 - 16 - 4 = 159
        // and y is 4.
        button->move(comboBox->width() - 1 - arrowWidth - button->width() - m_config.errorImageSpacing,
                     (comboBox->height() - button->height()) / 2);
    }

    // Swallows just one kind of event, the wheel over a combo box without focus. The others pass
    // on to the watched object after the watcher has reacted.
    bool ComboBoxWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        if (auto* comboBox = qobject_cast<QComboBox*>(watched))
        {
            switch (event->type())
            {
            // The button is placed by hand and belongs to no layout, so a new size means computing
            // its position again.
            case QEvent::Resize:
                placeErrorButton(comboBox);
                break;
            case QEvent::Show:
                updateErrorState(comboBox);
                break;
            case QEvent::Wheel:
                if (!comboBox->hasFocus())
                {
                    // Left to the parents, so a scroll area around the combo box scrolls instead.
                    event->ignore();
                    return true;
                }
                event->accept();
                break;
            case QEvent::DynamicPropertyChange:
                if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == ValidatorProperty)
                {
                    // A validator given, taken or deleted judges the current item anew; the index need not move.
                    updateErrorState(comboBox);
                }
                // Style sheet rules that depend on a property are not evaluated again by Qt when
                // it changes, so the sheet is repolished here. The instance is checked first
                // because the style manager may not exist.
                if (StyleManager::instance() && StyleManager::styleSheetStyle(comboBox))
                {
                    StyleManager::repolishStyleSheet(comboBox);
                }
                break;
            default:
                break;
            }
        }
        else if (auto* view = qobject_cast<QAbstractItemView*>(watched))
        {
            // Recovers the combo box from the view through the popup container between them; a
            // view without that parent chain is ignored. The property written here returns as a
            // DynamicPropertyChange event on the box, which refreshes its style sheet.
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            {
                QWidget* container = view->parentWidget();
                auto* comboBox = container ? qobject_cast<QComboBox*>(container->parentWidget()) : nullptr;
                const bool open = event->type() == QEvent::Show;
                if (comboBox && comboBox->property(HasPopupOpenProperty).toBool() != open)
                {
                    comboBox->setProperty(HasPopupOpenProperty, open);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

    ComboBoxItemDelegate::ComboBoxItemDelegate(QObject* parent, QComboBox* comboBox)
        : QStyledItemDelegate(parent)
        , m_comboBox(comboBox)
    {
    }

    void ComboBoxItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        // The base class goes first, as it fills the option from the model and would otherwise
        // overwrite the check settings made below.
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_comboBox || m_comboBox->view()->selectionMode() != QAbstractItemView::SingleSelection)
        {
            return;
        }
        // Set on checked and unchecked rows alike, so they reserve the same room for the mark and
        // their texts line up.
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        const bool custom = qobject_cast<Style*>(m_comboBox->style()) &&
            Style::hasClass(m_comboBox, QLatin1String(ComboBox::CustomCheckStateClass));
        if (custom)
        {
            bool ok = false;
            const int state = index.data(Qt::CheckStateRole).toInt(&ok);
            // A row whose model has no check state fails the conversion to int and counts as
            // unchecked.
            option->checkState = ok ? static_cast<Qt::CheckState>(state) : Qt::Unchecked;
        }
        else
        {
            // With a current index of 2 the row 2 is marked; with -1, when nothing is selected, no
            // row matches.
            option->checkState = index.row() == m_comboBox->currentIndex() ? Qt::Checked : Qt::Unchecked;
        }
    }
} // namespace VqQtComponents
