/*
 * Builds a colour dialog whose fields show and edit one colour held by a shared ColorController.
 * An edit goes from a field to the controller, whose change signals update the other fields and
 * the listeners of currentColorChanged. Colour steps and the adding or closing of palettes share
 * one undo stack, and a flag raised during a drag folds its changes into one step. The constructor
 * makes the fields, then the menu, the configuration and the stored settings, each relying on what
 * came before. Closing runs through done, which offers to save changed palettes and writes the
 * settings.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Utilities/NumberFormatting.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorHexEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorPreview.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorRGBAEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorValidator.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorWarning.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/HSLSliders.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/HSVSliders.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCard.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCardCollection.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/QuickPaletteCard.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/RGBSliders.h>
#include <VqQtComponents/Components/Widgets/Eyedropper.h>
#include <VqQtComponents/Components/Widgets/GradientSlider.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace VqQtComponents
{
    namespace
    {
        // The committed colour before the first setCurrentColor: no colour recorded yet.
        const VQ::Color NoCommittedColor(-1.0f, -1.0f, -1.0f, -1.0f);
        // Well under one 8-bit step (1/255 is about 0.0039), so a change of a single step in one
        // channel counts as a new colour while float rounding noise does not.
        constexpr float RecordTolerance = 0.001f;

        // True as soon as one channel is further apart than the tolerance. It also serves as the
        // test for the "no colour yet" mark: that mark has -1 in its channels, so even transparent
        // black (0, 0, 0, 0) lies a full 1.0 away from it.
        bool differsFrom(const VQ::Color& left, const VQ::Color& right)
        {
            // The comparison is strict, so a channel that differs by exactly the tolerance still
            // counts as unchanged.
            return std::fabs(left.GetR() - right.GetR()) > RecordTolerance || std::fabs(left.GetG() - right.GetG()) > RecordTolerance ||
                std::fabs(left.GetB() - right.GetB()) > RecordTolerance || std::fabs(left.GetA() - right.GetA()) > RecordTolerance;
        }

        // Guards the dialog's context menu against opening twice for one request.
        bool s_forwardingContextMenu = false;

        // Moves a slider to a value that came from the controller without telling the controller
        // again. The slider holds whole steps, so an echo would overwrite the finer value: an
        // alpha of 0.5 gives 127.5, shown as 128, and would come back as 128/255, about 0.502.
        void setSliderValueSilently(QSlider* slider, int value)
        {
            // Blocks the slider's signals until the function returns, and then restores the
            // blocked state found on entry.
            const QSignalBlocker blocker(slider);
            slider->setValue(value);
        }
    } // namespace

    // One undoable colour step. QUndoStack::push calls redo at once, so the first redo runs while
    // the controller already holds the new colour; its lasting effect then is to move the picker's
    // committed colour forward.
    class ColorPicker::CurrentColorChangedCommand : public QUndoCommand
    {
    public:
        // Both colours are copied, because the step has to be replayed long after the caller's
        // values have changed.
        CurrentColorChangedCommand(ColorPicker* picker, const VQ::Color& previous, const VQ::Color& next)
            : m_picker(picker)
            , m_previous(previous)
            , m_next(next)
        {
        }

        // The committed colour moves first, so the controller's change records nothing.
        void undo() override
        {
            // recordColorChange compares the controller's colour with m_previousColor. Were this
            // set after setColor, the change made by the undo would look like a new edit and be
            // pushed as a command of its own.
            m_picker->m_previousColor = m_previous;
            // While this is set, the constructor's colorChanged handler postpones
            // currentColorChanged to the event loop. The rollback puts the earlier value back at
            // the end of the scope, on whichever path it is left.
            const QScopedValueRollback<bool> running(m_picker->m_runningColorCommand, true);
            m_picker->m_currentColorController->setColor(m_previous);
        }

        void redo() override
        {
            // Same order as in undo: commit first, then set the controller, so that
            // recordColorChange finds no difference and pushes nothing from inside the stack.
            m_picker->m_previousColor = m_next;
            const QScopedValueRollback<bool> running(m_picker->m_runningColorCommand, true);
            m_picker->m_currentColorController->setColor(m_next);
        }

    private:
        // Not owned. The undo stack is a child of the picker, so the commands go away together
        // with it.
        ColorPicker* m_picker;
        VQ::Color m_previous;
        VQ::Color m_next;
    };

    // Adds a palette card as an undoable step. The command keeps the card and its library alive
    // while the card is out of the collection, so a redo brings back the same card with its
    // colours and not a fresh one.
    class ColorPicker::PaletteAddedCommand : public QUndoCommand
    {
    public:
        PaletteAddedCommand(ColorPicker* picker, QSharedPointer<PaletteCard> card, ColorLibrary library)
            : m_picker(picker)
            , m_card(card)
            , m_library(library)
        {
            // The handler below is stored in the card's own connection. A strong pointer captured
            // there would make the card keep itself alive and it would never be freed, so only a
            // weak one is held and it is turned into a strong one for the length of a call.
            const QWeakPointer<PaletteCard> weakCard = card;
            // Connected here and not in redo: redo runs once for the push and again after each
            // undo, and each run would add another connection, opening the menu several times for
            // one request.
            connect(card.data(), &PaletteCardBase::contextMenuRequested, picker, [picker, weakCard](const QPoint& position) {
                if (const QSharedPointer<PaletteCard> strong = weakCard.toStrongRef())
                {
                    // The strong pointer goes along by value, so the card stays alive while its
                    // menu is open.
                    picker->paletteContextMenuRequested(strong, position);
                }
            });
        }

        // Undo and redo only call the picker's two card methods. These change the map and the
        // collection together, which keeps the two in step.
        void undo() override { m_picker->removePaletteCard(m_card); }
        void redo() override { m_picker->addPaletteCard(m_card, m_library); }

    private:
        ColorPicker* m_picker;
        QSharedPointer<PaletteCard> m_card;
        ColorLibrary m_library;
    };

    // The mirror image of PaletteAddedCommand: redo removes the card and undo brings it back. It
    // makes no menu connection of its own, since a card that came in through addPalette still
    // carries the one made there.
    class ColorPicker::PaletteRemovedCommand : public QUndoCommand
    {
    public:
        PaletteRemovedCommand(ColorPicker* picker, QSharedPointer<PaletteCard> card, ColorLibrary library)
            : m_picker(picker)
            , m_card(card)
            , m_library(library)
        {
        }

        // The library given at construction is put back with the card, because removing the card
        // also dropped its entry from m_colorLibraries.
        void undo() override { m_picker->addPaletteCard(m_card, m_library); }
        void redo() override { m_picker->removePaletteCard(m_card); }

    private:
        ColorPicker* m_picker;
        QSharedPointer<PaletteCard> m_card;
        ColorLibrary m_library;
    };

    // The layout measures in use until a style supplies others through polish. The values are
    // matched to the fields by position, so they must follow the order of the fields in Config.
    ColorPicker::Config ColorPicker::defaultConfig()
    {
        return Config{ 16, 8, QSize(194, 150), 12 };
    }

    // Starts from the defaults and passes each field to readConfigValue together with its key.
    // Padding and Spacing are read at the level the caller has opened, the other values from
    // groups below it.
    ColorPicker::Config ColorPicker::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue<int>(settings, QStringLiteral("Padding"), config.padding);
        readConfigValue<int>(settings, QStringLiteral("Spacing"), config.spacing);
        settings.beginGroup(QStringLiteral("ColorGrid"));
        readConfigValue<QSize>(settings, QStringLiteral("MinimumSize"), config.colorGridMinimumSize);
        // Each group is closed before the next is opened; otherwise the DialogButtons keys would
        // be looked up inside ColorGrid.
        settings.endGroup();
        settings.beginGroup(QStringLiteral("DialogButtons"));
        readConfigValue<int>(settings, QStringLiteral("TopPadding"), config.buttonBoxTopPadding);
        settings.endGroup();
        return config;
    }

    // Applies the measures when the widget is a ColorPicker and reports whether it was one, so a
    // caller can try other widget kinds after a false. The style may be null; the measures are
    // applied all the same.
    bool ColorPicker::polish(Style* style, QWidget* widget, const Config& config)
    {
        auto* picker = qobject_cast<ColorPicker*>(widget);
        if (!picker)
        {
            return false;
        }
        picker->applyConfig(config);
        if (style)
        {
            style->repolishOnSettingsChange(widget);
        }
        return true;
    }

    // The enumerator is the index into the array, so the names have to stay in the order of the
    // enumeration. The result is part of the settings keys: renaming an entry would cut users off
    // from what was stored under the old name.
    QString ColorPicker::configurationName(Configuration configuration)
    {
        static const char* const names[] = { "ConfigurationRGBA", "ConfigurationRGB", "ConfigurationHueSaturation" };
        return QString::fromLatin1(names[configuration]);
    }

    // The order of the steps matters. The controller and the undo stack come first because the
    // fields and cards take them, the menu needs the fields, the configuration shows or hides
    // fields, and the stored settings are applied last on top of it all. An empty name falls back
    // to "ColorPicker", which then names the settings group.
    ColorPicker::ColorPicker(Configuration configuration, const QString& name, QWidget* parent)
        : LogicalTabOrderingWidget<StyledDialog>(parent)
        , m_configuration(configuration)
        , m_name(name.isEmpty() ? QStringLiteral("ColorPicker") : name)
        , m_config(defaultConfig())
        , m_previousColor(NoCommittedColor)
    {
        m_undoStack = new QUndoStack(this);
        // Storing a Palette in a QVariant and streaming it through QSettings needs both
        // registrations. They must come before readSettings, which runs at the end of this
        // constructor and reads the quick palette that way.
        qRegisterMetaType<Palette>("VqQtComponents::Palette");
        qRegisterMetaTypeStreamOperators<Palette>("VqQtComponents::Palette");
        setFocusPolicy(Qt::NoFocus);

        m_currentColorController = new Internal::ColorController(this);
        // This connection comes before the one that records undo steps, and Qt calls slots in the
        // order they were connected. Listeners therefore hear of a colour before it is put on the
        // undo stack.
        connect(m_currentColorController, &Internal::ColorController::colorChanged, this, [this](VQ::Color color) {
            if (m_runningColorCommand)
            {
                // An undo or a redo runs inside the undo stack, which goes on with itself once the command is done: a
                // listener that closes the picker would free the stack under it. The change is told right after.
                QTimer::singleShot(0, this, [this, color] { Q_EMIT currentColorChanged(color); });
                return;
            }
            Q_EMIT currentColorChanged(color);
        });
        // Remembered as the colour to go back to when the user edits before setCurrentColor was
        // ever called; recordColorChange falls back on it.
        m_shownColor = m_currentColorController->color();
        connect(m_currentColorController, &Internal::ColorController::colorChanged, this, [this]() {
            // During a drag the changes are still told to listeners but not recorded;
            // endDynamicColorChange records them as one step when the drag ends.
            if (!m_dynamicColorChange)
            {
                recordColorChange();
            }
        });

        auto* dialogLayout = new QVBoxLayout(this);
        // The dialog is held at the size its contents ask for, so it grows and shrinks as fields
        // and palettes are shown or hidden.
        dialogLayout->setSizeConstraint(QLayout::SetFixedSize);
        m_scrollArea = new QScrollArea(this);
        m_scrollArea->setFocusPolicy(Qt::NoFocus);
        m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        dialogLayout->addWidget(m_scrollArea);
        m_containerWidget = new QWidget(this);
        m_containerWidget->setObjectName(QStringLiteral("Container"));
        m_containerWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        m_scrollArea->setWidget(m_containerWidget);
        // The scroll area does not follow the container by itself; eventFilter watches for the
        // container's resizes and adapts the area's minimum size.
        m_containerWidget->installEventFilter(this);
        auto* containerLayout = new QVBoxLayout(m_containerWidget);
        // The container takes exactly the size its layout asks for. Its resize event is what tells
        // eventFilter how large the contents have become.
        containerLayout->setSizeConstraint(QLayout::SetFixedSize);
        containerLayout->setContentsMargins(0, 0, 0, 0);

        m_warning = new ColorWarning(ColorWarning::Warning, VQ::Color(0.0f, 0.0f, 0.0f, 0.0f), tr("Selected color is the closest available"), this);
        m_warning->hide();

        m_pickerGrid = new QGridLayout();
        containerLayout->addLayout(m_pickerGrid);

        Internal::ColorController* controller = m_currentColorController;

        m_alphaSlider = new GradientSlider(Qt::Vertical, this);
        m_alphaSlider->SetIgnoreWheelEvents(true);
        Style::addClass(m_alphaSlider, QStringLiteral("AlphaGradient"));
        // The gradient shows the current colour at each opacity: position runs from 0 to 1 and
        // replaces the colour's own alpha. It depends on the whole colour, hence the
        // updateGradient call on each colorChanged below.
        m_alphaSlider->setColorFunction([this](double position) {
            QColor color = toQColor(currentColor());
            color.setAlphaF(position);
            return color;
        });
        m_alphaSlider->setToolTipFunction([this](double position) {
            // Read each time the tooltip is made, so a property set later by the style still takes
            // effect. Without the property the conversion gives 0 decimals.
            const int decimals = m_alphaSlider->property("decimals").toInt();
            return tr("Alpha: %0").arg(toString(position, decimals, m_alphaSlider->locale(), false));
        });
        m_alphaSlider->setRange(0, 255);
        // Set before valueChanged is connected, so that showing the starting alpha does not count
        // as an edit.
        m_alphaSlider->setValue(qRound(controller->alpha() * 255.0f));
        connect(m_alphaSlider, &QSlider::valueChanged, controller, [this, controller](int value) {
            // The slider's whole steps are scaled to the controller's range of 0 to 1, so 51
            // becomes 0.2. The call goes through m_fieldCall for the reason given at toController
            // below.
            m_fieldCall.run(this, m_alphaSlider, [controller, value] { controller->setAlpha(value / 255.0f); });
        });
        connect(controller, &Internal::ColorController::colorChanged, m_alphaSlider, &GradientSlider::updateGradient);
        connect(controller, &Internal::ColorController::alphaChanged, m_alphaSlider,
                [this](float alpha) { setSliderValueSilently(m_alphaSlider, qRound(alpha * 255.0f)); });

        m_colorGrid = new ColorGrid(this);
        // Room for the whole ring when the colour lies on the plane's edge (full value is its top).
        m_colorGrid->setContentsMargins(ColorGrid::RingRadius, ColorGrid::RingRadius, ColorGrid::RingRadius, ColorGrid::RingRadius);
        m_colorGrid->setDefaultVForHsMode(m_defaultVForHsMode);
        // Hue, saturation and value go to the controller in one call, so moving on the plane does
        // not pass through colours made of half old and half new parts.
        connect(m_colorGrid, &ColorGrid::hsvChanged, controller, [this, controller](double hue, double saturation, double value) {
            m_fieldCall.run(this, m_colorGrid, [=] { controller->setHSV(float(hue), float(saturation), float(value)); });
        });
        // Press and release enclose the whole drag over the grid, which turns its many hsvChanged
        // signals into a single undo step.
        connect(m_colorGrid, &ColorGrid::gridPressed, this, &ColorPicker::beginDynamicColorChange);
        connect(m_colorGrid, &ColorGrid::gridReleased, this, &ColorPicker::endDynamicColorChange);

        m_hueSlider = new GradientSlider(Qt::Vertical, this);
        m_hueSlider->SetIgnoreWheelEvents(true);
        // The hue bar is drawn at full saturation and value so that it stays readable for dark or
        // grey colours. The tooltip below uses the current saturation and value instead and so
        // shows the colour that would really be picked.
        m_hueSlider->setColorFunction([](double position) { return toQColor(Internal::ColorController::fromHsv(position, 1.0, 1.0)); });
        m_hueSlider->setToolTipFunction([this](double position) {
            const QColor color = toQColor(Internal::ColorController::fromHsv(
                position, m_currentColorController->hsvSaturation(), m_currentColorController->value()));
            return Internal::ColorTooltipText(tr("Hue: %0").arg(qRound(m_hueSlider->maximum() * position)), color);
        });
        // Whole degrees on the slider, 0 to 1 in the controller: a slider value of 90 becomes a
        // hue of 0.25, and a hue of 0.25 comes back as 90.
        m_hueSlider->setRange(0, 360);
        connect(m_hueSlider, &QSlider::valueChanged, controller, [this, controller](int value) {
            m_fieldCall.run(this, m_hueSlider, [controller, value] { controller->setHsvHue(value / 360.0f); });
        });
        connect(m_hueSlider, &QSlider::sliderPressed, this, &ColorPicker::beginDynamicColorChange);
        connect(m_hueSlider, &QSlider::sliderReleased, this, &ColorPicker::endDynamicColorChange);

        m_valueSlider = new GradientSlider(Qt::Vertical, this);
        m_valueSlider->SetIgnoreWheelEvents(true);
        // Runs from black to the current hue and saturation at full value, so it has to be redrawn
        // when either of those two changes.
        m_valueSlider->setColorFunction([this](double position) {
            return toQColor(Internal::ColorController::fromHsv(
                m_currentColorController->hsvHue(), m_currentColorController->hsvSaturation(), position));
        });
        m_valueSlider->setToolTipFunction([this](double position) {
            const QColor color = toQColor(Internal::ColorController::fromHsv(
                m_currentColorController->hsvHue(), m_currentColorController->hsvSaturation(), position));
            return Internal::ColorTooltipText(tr("V: %0").arg(qRound(m_valueSlider->maximum() * position)), color);
        });
        m_valueSlider->setRange(0, 255);
        connect(m_valueSlider, &QSlider::valueChanged, controller, [this, controller](int value) {
            m_fieldCall.run(this, m_valueSlider, [controller, value] { controller->setValue(value / 255.0f); });
        });
        connect(m_valueSlider, &QSlider::sliderPressed, this, &ColorPicker::beginDynamicColorChange);
        connect(m_valueSlider, &QSlider::sliderReleased, this, &ColorPicker::endDynamicColorChange);

        // Brings the controller's hue to the grid and the hue slider. The value slider is only
        // repainted, as its gradient is computed from hue and saturation; a change of value alone
        // needs no repaint of the gradient, which is why that handler has none.
        connect(controller, &Internal::ColorController::hsvHueChanged, this, [this](float hue) {
            m_colorGrid->setHue(hue);
            setSliderValueSilently(m_hueSlider, qRound(hue * 360.0f));
            m_valueSlider->updateGradient();
        });
        connect(controller, &Internal::ColorController::hsvSaturationChanged, this, [this](float saturation) {
            m_colorGrid->setSaturation(saturation);
            m_valueSlider->updateGradient();
        });
        connect(controller, &Internal::ColorController::valueChanged, this, [this](float value) {
            m_colorGrid->setValue(value);
            setSliderValueSilently(m_valueSlider, qRound(value * 255.0f));
        });

        m_eyedropperButton = new QToolButton(this);
        m_eyedropperButton->setFocusPolicy(Qt::NoFocus);
        m_eyedropperButton->setIcon(QIcon(QStringLiteral(":/ColorPickerDialog/ColorGrid/eyedropper-normal.svg")));
        m_eyedropperButton->setAutoRaise(true);
        m_eyedropperButton->setToolTip(tr("Left click on this and hold the button down. On left mouse button release, the color under the mouse cursor will be picked."));
        m_pickerGrid->addWidget(m_eyedropperButton, 1, 0);
        m_eyedropper = new Eyedropper(this, m_eyedropperButton);
        connect(m_eyedropperButton, &QToolButton::pressed, m_eyedropper, &QWidget::show);
        // Goes through setCurrentColor like a colour set by the caller, so a picked screen colour
        // is adopted or recorded by the same rules.
        connect(m_eyedropper, &Eyedropper::colorSelected, this, [this](const QColor& color) { setCurrentColor(fromQColor(color)); });

        m_preview = new ColorPreview(this);
        connect(this, &ColorPicker::currentColorChanged, m_preview, &ColorPreview::setCurrentColor);
        connect(this, &ColorPicker::selectedColorChanged, m_preview, &ColorPreview::setSelectedColor);
        connect(m_preview, &ColorPreview::colorContextMenuRequested, this, &ColorPicker::showPreviewContextMenu);

        m_toggleHueGridButton = new QToolButton(this);
        m_toggleHueGridButton->setFocusPolicy(Qt::NoFocus);
        m_toggleHueGridButton->setIcon(QIcon(QStringLiteral(":/ColorPickerDialog/ColorGrid/toggle-normal-on.svg")));
        m_toggleHueGridButton->setAutoRaise(true);
        m_toggleHueGridButton->setCheckable(true);
        // Checked stands for the saturation/value plane. It is set before toggled is connected, so
        // no mode change runs here; setConfiguration applies the mode at the end of the
        // constructor.
        m_toggleHueGridButton->setChecked(true);
        m_toggleHueGridButton->setToolTip(QStringLiteral("Click this to toggle the color grid between Saturation/Value mode and Hue/Saturation mode"));
        m_pickerGrid->addWidget(m_toggleHueGridButton, 1, 2);
        connect(m_toggleHueGridButton, &QToolButton::toggled, this, [this](bool checked) {
            setColorGridMode(checked ? ColorGrid::Mode::SaturationValue : ColorGrid::Mode::HueSaturation);
        });

        m_rgbaEdit = new ColorRGBAEdit(this);
        m_rgbaLayout = new QHBoxLayout();
        m_rgbaLayout->addStretch();
        m_rgbaLayout->addWidget(m_rgbaEdit);
        m_rgbaLayout->addStretch();
        m_hexEdit = new ColorHexEdit(this);
        // From here on the controller feeds the text fields one channel at a time, and further
        // down they feed it back through toController. The fields never talk to each other
        // directly, so the controller's view of the colour is the one they all end up showing.
        connect(controller, &Internal::ColorController::alphaChanged, m_rgbaEdit, &ColorRGBAEdit::setAlpha);
        connect(controller, &Internal::ColorController::alphaChanged, m_hexEdit, &ColorHexEdit::setAlpha);
        connect(controller, &Internal::ColorController::redChanged, m_rgbaEdit, &ColorRGBAEdit::setRed);
        connect(controller, &Internal::ColorController::greenChanged, m_rgbaEdit, &ColorRGBAEdit::setGreen);
        connect(controller, &Internal::ColorController::blueChanged, m_rgbaEdit, &ColorRGBAEdit::setBlue);
        connect(controller, &Internal::ColorController::redChanged, m_hexEdit, &ColorHexEdit::setRed);
        connect(controller, &Internal::ColorController::greenChanged, m_hexEdit, &ColorHexEdit::setGreen);
        connect(controller, &Internal::ColorController::blueChanged, m_hexEdit, &ColorHexEdit::setBlue);
        // Whoever hears the new colour may close the picker (a one-shot pick) while the field that typed or stepped it
        // is still handling its key: the field outlives the picker until it is done.
        const auto toController = [this, controller](QWidget* field, auto setter) {
            return [this, controller, field, setter](double value) {
                m_fieldCall.run(this, field, [controller, setter, value] { (controller->*setter)(float(value)); });
            };
        };
        connect(m_rgbaEdit, &ColorRGBAEdit::redChanged, controller, toController(m_rgbaEdit, &Internal::ColorController::setRed));
        connect(m_rgbaEdit, &ColorRGBAEdit::greenChanged, controller, toController(m_rgbaEdit, &Internal::ColorController::setGreen));
        connect(m_rgbaEdit, &ColorRGBAEdit::blueChanged, controller, toController(m_rgbaEdit, &Internal::ColorController::setBlue));
        connect(m_rgbaEdit, &ColorRGBAEdit::alphaChanged, controller, toController(m_rgbaEdit, &Internal::ColorController::setAlpha));
        // Begin and end enclose one edit of the field, in the same way as press and release do for
        // the sliders, so that the channels changed in between make one undo step.
        connect(m_rgbaEdit, &ColorRGBAEdit::valueChangeBegan, this, &ColorPicker::beginDynamicColorChange);
        connect(m_rgbaEdit, &ColorRGBAEdit::valueChangeEnded, this, &ColorPicker::endDynamicColorChange);
        connect(m_hexEdit, &ColorHexEdit::redChanged, controller, toController(m_hexEdit, &Internal::ColorController::setRed));
        connect(m_hexEdit, &ColorHexEdit::greenChanged, controller, toController(m_hexEdit, &Internal::ColorController::setGreen));
        connect(m_hexEdit, &ColorHexEdit::blueChanged, controller, toController(m_hexEdit, &Internal::ColorController::setBlue));
        connect(m_hexEdit, &ColorHexEdit::alphaChanged, controller, toController(m_hexEdit, &Internal::ColorController::setAlpha));
        connect(m_hexEdit, &ColorHexEdit::valueChangeBegan, this, &ColorPicker::beginDynamicColorChange);
        connect(m_hexEdit, &ColorHexEdit::valueChangeEnded, this, &ColorPicker::endDynamicColorChange);

        // The three slider pages are made without a parent; the tab widget takes them over when
        // they are added as tabs below. Until then they are kept hidden, so that none of them
        // appears as a window of its own.
        m_hslSliders = new HSLSliders();
        m_hslSliders->setDefaultLForHsMode(m_defaultLForHsMode);
        m_hslSliders->hide();
        m_hsvSliders = new HSVSliders();
        m_hsvSliders->setDefaultVForHsMode(m_defaultVForHsMode);
        m_hsvSliders->hide();
        m_rgbSliders = new RGBSliders();
        m_rgbSliders->hide();
        // Hue and saturation exist twice in the controller, once for HSV and once for HSL, since
        // the two models give different saturations for the same colour. Each page must stay
        // connected to the signals and setters of its own model.
        connect(controller, &Internal::ColorController::hsvHueChanged, m_hsvSliders, &HSVSliders::setHue);
        connect(controller, &Internal::ColorController::hsvSaturationChanged, m_hsvSliders, &HSVSliders::setSaturation);
        connect(controller, &Internal::ColorController::valueChanged, m_hsvSliders, &HSVSliders::setValue);
        connect(controller, &Internal::ColorController::redChanged, m_rgbSliders, &RGBSliders::setRed);
        connect(controller, &Internal::ColorController::greenChanged, m_rgbSliders, &RGBSliders::setGreen);
        connect(controller, &Internal::ColorController::blueChanged, m_rgbSliders, &RGBSliders::setBlue);
        connect(controller, &Internal::ColorController::hslHueChanged, m_hslSliders, &HSLSliders::setHue);
        connect(controller, &Internal::ColorController::hslSaturationChanged, m_hslSliders, &HSLSliders::setSaturation);
        connect(controller, &Internal::ColorController::lightnessChanged, m_hslSliders, &HSLSliders::setLightness);
        connect(m_hslSliders, &HSLSliders::hueChanged, controller, toController(m_hslSliders, &Internal::ColorController::setHslHue));
        connect(m_hslSliders, &HSLSliders::saturationChanged, controller, toController(m_hslSliders, &Internal::ColorController::setHslSaturation));
        connect(m_hslSliders, &HSLSliders::lightnessChanged, controller, toController(m_hslSliders, &Internal::ColorController::setLightness));
        connect(m_hsvSliders, &HSVSliders::hueChanged, controller, toController(m_hsvSliders, &Internal::ColorController::setHsvHue));
        connect(m_hsvSliders, &HSVSliders::saturationChanged, controller, toController(m_hsvSliders, &Internal::ColorController::setHsvSaturation));
        connect(m_hsvSliders, &HSVSliders::valueChanged, controller, toController(m_hsvSliders, &Internal::ColorController::setValue));
        connect(m_rgbSliders, &RGBSliders::redChanged, controller, toController(m_rgbSliders, &Internal::ColorController::setRed));
        connect(m_rgbSliders, &RGBSliders::greenChanged, controller, toController(m_rgbSliders, &Internal::ColorController::setGreen));
        connect(m_rgbSliders, &RGBSliders::blueChanged, controller, toController(m_rgbSliders, &Internal::ColorController::setBlue));
        connect(m_hslSliders, &HSLSliders::valueChangeBegan, this, &ColorPicker::beginDynamicColorChange);
        connect(m_hslSliders, &HSLSliders::valueChangeEnded, this, &ColorPicker::endDynamicColorChange);
        connect(m_hsvSliders, &HSVSliders::valueChangeBegan, this, &ColorPicker::beginDynamicColorChange);
        connect(m_hsvSliders, &HSVSliders::valueChangeEnded, this, &ColorPicker::endDynamicColorChange);
        connect(m_rgbSliders, &RGBSliders::valueChangeBegan, this, &ColorPicker::beginDynamicColorChange);
        connect(m_rgbSliders, &RGBSliders::valueChangeEnded, this, &ColorPicker::endDynamicColorChange);

        containerLayout->addWidget(makePaddedSeparator(m_containerWidget));
        m_slidersTabWidget = new TabWidget(m_containerWidget);
        // The index of the open tab is stored as LastSliderTabIndex. Changing the order of these
        // tabs would make a stored index open a different page.
        m_slidersTabWidget->addTab(m_rgbSliders, tr("RGB"));
        m_slidersTabWidget->addTab(m_hslSliders, tr("HSL"));
        m_slidersTabWidget->addTab(m_hsvSliders, tr("HSV"));
        TabWidget::applySecondaryStyle(m_slidersTabWidget, false);
        containerLayout->addWidget(m_slidersTabWidget);
        containerLayout->addWidget(m_hexEdit);
        m_hexSeparator = makePaddedSeparator(m_containerWidget);
        containerLayout->addWidget(m_hexSeparator);
        containerLayout->addLayout(m_rgbaLayout);
        m_quickPaletteSeparator = makePaddedSeparator(m_containerWidget);
        containerLayout->addWidget(m_quickPaletteSeparator);

        // The picker keeps this pointer besides handing the palette to the card, because
        // writeSettings stores the quick palette straight from it.
        m_quickPalette.reset(new Palette());
        m_quickPaletteCard = new QuickPaletteCard(m_quickPalette, controller, m_undoStack, this);
        connect(m_quickPaletteCard, &QuickPaletteCard::selectedColorsChanged, controller, [controller](const QVector<VQ::Color>& colors) {
            // With nothing or several swatches selected there is no single colour to take over, so
            // the current one stays as it is.
            if (colors.size() == 1)
            {
                controller->setColor(colors.front());
            }
        });
        connect(m_quickPaletteCard, &PaletteCardBase::contextMenuRequested, this, &ColorPicker::quickPaletteContextMenuRequested);
        connect(m_preview, &ColorPreview::colorSelected, this, [this](const VQ::Color& color) {
            // A colour chosen in the preview is collected in the quick palette, but not a second
            // time if it is there already.
            if (!m_quickPaletteCard->contains(color))
            {
                m_quickPaletteCard->tryAdd(color);
            }
        });
        m_quickPaletteLayout = new QHBoxLayout();
        m_quickPaletteLayout->addWidget(m_quickPaletteCard);
        containerLayout->addLayout(m_quickPaletteLayout);

        m_paletteCardSeparator = makePaddedSeparator(m_containerWidget);
        m_paletteCardSeparator->hide();
        containerLayout->addWidget(m_paletteCardSeparator);
        m_paletteCardCollection = new PaletteCardCollection(controller, m_undoStack, this);
        m_paletteCardCollection->hide();
        containerLayout->addWidget(m_paletteCardCollection);
        connect(m_paletteCardCollection, &PaletteCardCollection::removePaletteClicked, this, &ColorPicker::removePaletteCardRequested);
        connect(m_paletteCardCollection, &PaletteCardCollection::savePaletteClicked, this,
                [this](QSharedPointer<PaletteCard> card) { savePalette(card, false); });
        connect(m_paletteCardCollection, &PaletteCardCollection::savePaletteAsClicked, this,
                [this](QSharedPointer<PaletteCard> card) { savePalette(card, true); });
        // The collection and the separator above it start hidden and follow the number of cards,
        // so an empty collection leaves no stray line in the dialog.
        connect(m_paletteCardCollection, &PaletteCardCollection::paletteCountChanged, this, [this]() {
            const bool any = !m_paletteCardCollection->isEmpty();
            m_paletteCardSeparator->setVisible(any);
            m_paletteCardCollection->setVisible(any);
        });

        m_commentSeparator = makePaddedSeparator(m_containerWidget);
        containerLayout->addWidget(m_commentSeparator);
        m_commentLabel = new QLabel(tr("Color space: sRGB"), m_containerWidget);
        containerLayout->addWidget(m_commentLabel);
        m_alternateColorspaceLayout = new QGridLayout();
        m_alternateIntLabel = new QLabel(tr("Alternate Int"), m_containerWidget);
        m_alternateFloatLabel = new QLabel(tr("Alternate Float"), m_containerWidget);
        m_alternateIntEdit = new QLineEdit(tr("Unspecified"), m_containerWidget);
        m_alternateFloatEdit = new QLineEdit(tr("Unspecified"), m_containerWidget);
        // These two boxes only display a value handed in through setAlternateColorspaceValue;
        // disabling them keeps the user from typing into them.
        m_alternateIntEdit->setEnabled(false);
        m_alternateFloatEdit->setEnabled(false);
        m_alternateColorspaceLayout->addWidget(m_alternateIntLabel, 0, 0);
        m_alternateColorspaceLayout->addWidget(m_alternateIntEdit, 0, 1);
        m_alternateColorspaceLayout->addWidget(m_alternateFloatLabel, 1, 0);
        m_alternateColorspaceLayout->addWidget(m_alternateFloatEdit, 1, 1);
        containerLayout->addLayout(m_alternateColorspaceLayout);
        setAlternateColorspaceEnabled(false);

        dialogLayout->addWidget(makeSeparator(this));
        m_dialogButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        m_dialogButtonBox->setFocusPolicy(Qt::NoFocus);
        dialogLayout->addWidget(m_dialogButtonBox);
        connect(m_dialogButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_dialogButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

        // Has to come after the hex field, the quick palette card and the card collection have
        // been made: it connects to the first and, by checking the default swatch size, calls into
        // the other two at once.
        initContextMenu(configuration);
        auto* settingsAction = new QAction(QIcon(QStringLiteral(":/stylesheet/img/UI20/menu-centered.svg")), tr("Settings"), this);
        // The settings button and the context menu open the same QMenu, so a change in one shows
        // in the other.
        settingsAction->setMenu(m_menu);
        m_slidersTabWidget->addAction(settingsAction);
        m_slidersTabWidget->setActionToolBarVisible(true);

        m_undoAction = new QAction(tr("Undo"), this);
        m_undoAction->setShortcut(QKeySequence::Undo);
        // The shortcuts work only while the focus is in the picker or one of its children, which
        // leaves the undo and redo of the surrounding window alone.
        m_undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(m_undoAction, &QAction::triggered, m_undoStack, &QUndoStack::undo);
        addAction(m_undoAction);
        m_redoAction = new QAction(tr("Redo"), this);
        m_redoAction->setShortcut(QKeySequence::Redo);
        m_redoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(m_redoAction, &QAction::triggered, m_undoStack, &QUndoStack::redo);
        addAction(m_redoAction);

        // Runs once all fields exist, since it rearranges, shows and hides them. readSettings
        // follows it, so a stored choice to hide a field has the last word.
        setConfiguration(configuration);

        enableSaveRestoreGeometry(QStringLiteral("%1/%2/%3").arg(m_name, configurationName(configuration), QStringLiteral("WindowGeometry")));
        // Waits for the event loop, by which time the constructor has finished and the dialog has
        // its contents. With the picker as context, the call is dropped if the picker is deleted
        // first.
        QTimer::singleShot(0, this, [this]() { restoreGeometryFromSettings(); });

        readSettings();
    }

    ColorPicker::~ColorPicker()
    {
        // The fields outlive this part of the picker: one that loses its focus as the dialog goes (the hex field
        // ends its edit then) must not reach a slot of a picker that is no longer one.
        for (QObject* child : findChildren<QObject*>())
        {
            // findChildren searches the whole tree, so fields nested in pages and cards are
            // covered too. Only connections that end at this picker are cut; those between the
            // children remain.
            QObject::disconnect(child, nullptr, this, nullptr);
        }
        m_fieldCall.releaseWithOwner(this);
    }

    bool ColorPicker::event(QEvent* event)
    {
        // ClosedInCall::hold sees each event first. When it returns true the event is finished and
        // QDialog does not get it.
        return ClosedInCall::hold(this, event) || QDialog::event(event);
    }

    // Shows a modal picker and returns the chosen colour, or the given one when the user cancels
    // or the dialog is destroyed while it waits. It blocks in an event loop of its own, so the
    // caller must expect its own objects to change in the meantime.
    VQ::Color ColorPicker::getColor(
        Configuration configuration, const VQ::Color& color, const QString& title, const QString& name, const QStringList& paletteFolders,
        QWidget* parent)
    {
        // On the heap: the caller's window may be destroyed while the picker waits, and takes the picker
        // with it; one on the stack would be deleted a second time. The colour given then comes back.
        // A copy: the colour given is often the asking widget's own, gone with it while the picker waits.
        const VQ::Color given = color;
        // The QPointer turns null when the parent window deletes the dialog during exec, which is
        // how the code below tells that case apart.
        const QPointer<ColorPicker> dialog = new ColorPicker(configuration, name, parent);
        dialog->setWindowTitle(title);
        // On a new picker this is the first colour, so it is adopted as the starting point and not
        // recorded as an undo step.
        dialog->setCurrentColor(given);
        dialog->setSelectedColor(given);
        for (const QString& folder : paletteFolders)
        {
            dialog->importPalettesFromFolder(folder);
        }
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog)
        {
            return given;
        }
        // Read before the delete below. On a cancel the untouched copy is returned, not what the
        // controller holds, which a validator may have changed.
        const VQ::Color chosen = accepted ? dialog->currentColor() : given;
        delete dialog.data();
        return chosen;
    }

    VQ::Color ColorPicker::currentColor() const
    {
        return m_currentColorController->color();
    }

    // Sets the colour from code. The first call fixes the starting point for undo; later calls
    // pass through the controller like a user's edit and can be undone. The picker may be gone
    // when this returns.
    void ColorPicker::setCurrentColor(const VQ::Color& color)
    {
        // Each change is told through currentColorChanged, whose listener may close the picker (a one-shot pick):
        // nothing of the picker is touched once it is gone.
        const QPointer<ColorPicker> alive(this);
        Internal::ColorController* controller = m_currentColorController;
        // The mark still being in place means that no colour has been committed so far.
        if (!differsFrom(m_previousColor, NoCommittedColor))
        {
            // The first colour is adopted as the controller holds it: a validator may adjust it on the way in
            // (opaque without alpha), and the adjustment is no step of the user's to undo.
            const bool dynamic = std::exchange(m_dynamicColorChange, true);
            controller->setColor(color);
            if (alive)
            {
                // Alpha is set in a step of its own after the colour. Listeners may run in
                // between, hence the check before it and the other one after it.
                controller->setAlpha(color.GetA());
            }
            if (!alive)
            {
                return;
            }
            // The earlier value is put back, not simply false: a drag that was under way when the
            // colour was set must still end as one step.
            m_dynamicColorChange = dynamic;
            // Taken from the controller and not from the argument. If a validator turned an alpha
            // of 0.5 into 1.0, committing 0.5 would make the next edit record a change of alpha
            // the user never made.
            m_previousColor = controller->color();
            m_shownColor = m_previousColor;
            return;
        }
        controller->setColor(color);
        if (alive)
        {
            controller->setAlpha(color.GetA());
        }
    }

    VQ::Color ColorPicker::selectedColor() const
    {
        return m_selectedColor;
    }

    // The colour to compare with, shown beside the current one in the preview. A colour close to
    // the present one is ignored, except on the first call: that one is announced even if it
    // equals the member's starting value, so the preview is told at least once.
    void ColorPicker::setSelectedColor(const VQ::Color& color)
    {
        if (m_hasSelectedColor && AreClose(color, m_selectedColor))
        {
            return;
        }
        m_hasSelectedColor = true;
        m_selectedColor = color;
        Q_EMIT selectedColorChanged(color);
    }

    // Called when the validator had to adjust a colour. The message becomes the tooltip of the
    // warning, which stays until the validator reports an accepted colour or the RGBA
    // configuration drops the validator.
    void ColorPicker::warnColorAdjusted(const QString& message)
    {
        m_warning->setToolTip(message);
        m_warning->show();
    }

    QUndoStack* ColorPicker::undoStack() const
    {
        return m_undoStack;
    }

    QMenu* ColorPicker::settingsMenu() const
    {
        return m_menu;
    }

    // Pushes a step from the committed colour to the controller's colour if they differ. Going
    // from red (1, 0, 0, 1) to (0.5, 0, 0, 1) pushes one command, whose immediate redo commits the
    // second colour. A change of 0.0005 pushes nothing and leaves the committed colour in place,
    // so tiny changes add up until they pass the tolerance.
    void ColorPicker::recordColorChange()
    {
        const VQ::Color color = m_currentColorController->color();
        // Before the first colour is committed the mark of "none yet" is no colour to go back to.
        const VQ::Color previous = differsFrom(m_previousColor, NoCommittedColor) ? m_previousColor : m_shownColor;
        // Also false during an undo or redo, where the command has already committed the colour it
        // is setting. This is what ends the chain from controller to command and back.
        if (differsFrom(color, previous))
        {
            m_undoStack->push(new CurrentColorChangedCommand(this, previous, color));
        }
        // Read again, since the redo run by the push has set the controller's colour once more.
        m_shownColor = m_currentColorController->color();
    }

    // From here until endDynamicColorChange, colour changes reach the listeners but not the undo
    // stack.
    void ColorPicker::beginDynamicColorChange()
    {
        m_dynamicColorChange = true;
    }

    // Compares the colour at the end of the drag with the one committed before it, so a drag
    // through a hundred colours leaves one step, and one that returns to where it started leaves
    // none.
    void ColorPicker::endDynamicColorChange()
    {
        recordColorChange();
        // Cleared only after the step is recorded: the push sets the controller's colour, and with
        // the flag still up that change does not enter recordColorChange a second time.
        m_dynamicColorChange = false;
    }

    // The plane covers two of the three HSV parts and a slider supplies the third: hue beside the
    // saturation/value plane, value beside the hue/saturation plane. Exactly one of the two
    // sliders is therefore shown, which lets them share a grid cell.
    void ColorPicker::setColorGridMode(ColorGrid::Mode mode)
    {
        m_colorGrid->setMode(mode);
        const bool saturationValue = mode == ColorGrid::Mode::SaturationValue;
        m_hueSlider->setVisible(saturationValue);
        m_valueSlider->setVisible(!saturationValue);
    }

    // Gives the controller its rule and ties the warning to it: shown when a colour had to be
    // adjusted, hidden again when one is accepted as it is. The callers create the validator as a
    // child of the picker, which owns it.
    void ColorPicker::initializeValidation(ColorValidator* validator)
    {
        m_currentColorController->setValidator(validator);
        connect(validator, &ColorValidator::colorWarning, this, &ColorPicker::warnColorAdjusted);
        connect(validator, &ColorValidator::colorAccepted, m_warning, &QWidget::hide);
    }

    ColorPicker::Configuration ColorPicker::configuration() const
    {
        return m_configuration;
    }

    // Switches the layout and the allowed colours. The menu is not rebuilt here; its entries are
    // those of the configuration given to the constructor.
    void ColorPicker::setConfiguration(Configuration configuration)
    {
        m_configuration = configuration;
        switch (configuration)
        {
        case ConfigurationRGBA:
            applyConfigurationRGBA();
            break;
        case ConfigurationRGB:
            applyConfigurationRGB();
            break;
        case ConfigurationHueSaturation:
            applyConfigurationHueSaturation();
            break;
        }
    }

    // Empties the grid so that a configuration can place the same widgets in other cells. Deleting
    // a layout item does not delete the widget in it; the widgets stay children of their parent
    // and are added again afterwards. takeAt returns null once the grid is empty, which ends the
    // loop.
    void ColorPicker::clearPickerGrid()
    {
        while (QLayoutItem* item = m_pickerGrid->takeAt(0))
        {
            delete item;
        }
    }

    // The full set: alpha slider on the left, plane in the middle, hue or value slider on the
    // right, and no validator, so no colour is adjusted.
    void ColorPicker::applyConfigurationRGBA()
    {
        clearPickerGrid();
        m_alphaSlider->show();
        m_pickerGrid->addWidget(m_alphaSlider, 0, 0);
        m_pickerGrid->addWidget(m_colorGrid, 0, 1);
        m_pickerGrid->addWidget(m_hueSlider, 0, 2);
        // Same cell as the hue slider on purpose; setColorGridMode leaves only one of the two
        // visible.
        m_pickerGrid->addWidget(m_valueSlider, 0, 2);
        m_pickerGrid->addWidget(m_eyedropperButton, 1, 0);
        m_pickerGrid->addWidget(m_preview, 1, 1);
        m_toggleHueGridButton->show();
        m_pickerGrid->addWidget(m_toggleHueGridButton, 1, 2);
        m_pickerGrid->addWidget(m_warning, 2, 0, 1, 3);
        setColorGridMode(ColorGrid::Mode::SaturationValue);
        m_rgbaEdit->setMode(ColorRGBAEdit::Rgba);
        m_rgbaEdit->setReadOnly(false);
        m_hslSliders->setMode(HSLSliders::Hsl);
        // A rule left from an earlier configuration would keep clamping colours that are now allowed.
        if (m_currentColorController->validator())
        {
            m_currentColorController->setValidator(nullptr);
            m_warning->hide();
        }
    }

    void ColorPicker::applyConfigurationRGB()
    {
        clearPickerGrid();
        m_alphaSlider->hide();
        // With the alpha slider hidden, the plane spreads over the first two columns so that no
        // gap is left where the slider stood.
        m_pickerGrid->addWidget(m_colorGrid, 0, 0, 1, 2);
        m_pickerGrid->addWidget(m_hueSlider, 0, 2);
        m_pickerGrid->addWidget(m_valueSlider, 0, 2);
        m_pickerGrid->addWidget(m_eyedropperButton, 1, 0);
        m_pickerGrid->addWidget(m_preview, 1, 1);
        m_toggleHueGridButton->show();
        m_pickerGrid->addWidget(m_toggleHueGridButton, 1, 2);
        m_pickerGrid->addWidget(m_warning, 2, 0, 1, 3);
        setColorGridMode(ColorGrid::Mode::SaturationValue);
        m_rgbaEdit->setMode(ColorRGBAEdit::Rgb);
        m_rgbaEdit->setReadOnly(false);
        // The validator goes in last, after the alpha slider has been hidden and the number fields
        // have been switched to three channels.
        initializeValidation(new RGBColorValidator(this));
    }

    // Only hue and saturation are to be chosen here, so the plane is fixed to that mode and the
    // button for switching it is hidden along with the number fields.
    void ColorPicker::applyConfigurationHueSaturation()
    {
        clearPickerGrid();
        m_alphaSlider->hide();
        m_pickerGrid->addWidget(m_colorGrid, 0, 0, 1, 2);
        m_pickerGrid->addWidget(m_eyedropperButton, 1, 0);
        m_pickerGrid->addWidget(m_preview, 1, 1);
        m_toggleHueGridButton->hide();
        m_pickerGrid->addWidget(m_warning, 2, 0, 1, 2);
        setColorGridMode(ColorGrid::Mode::HueSaturation);
        // Must follow setColorGridMode, which shows the value slider in this mode. The value is
        // fixed here, so neither slider has anything to offer.
        m_hueSlider->hide();
        m_valueSlider->hide();
        m_rgbaEdit->setMode(ColorRGBAEdit::Rgb);
        m_rgbaEdit->setReadOnly(true);
        m_rgbaEdit->hide();
        m_hexEdit->hide();
        m_hslSliders->setMode(HSLSliders::Hs);
        // The validator gets the same default value as the grid and the HSV sliders, so that what
        // the plane displays and what the controller accepts agree.
        initializeValidation(new HueSaturationValidator(float(m_defaultVForHsMode), this));
    }

    QWidget* ColorPicker::makeSeparator(QWidget* parent)
    {
        auto* line = new QFrame(parent);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        Style::addClass(line, QStringLiteral("HorizontalSeparator"));
        return line;
    }

    // Wraps a line in a container with a layout of its own, so that space can be put around it.
    // The container is remembered in m_separators for applyConfig; adding it to a layout is left
    // to the caller.
    QWidget* ColorPicker::makePaddedSeparator(QWidget* parent)
    {
        auto* container = new QWidget(parent);
        Style::addClass(container, QStringLiteral("HorizontalSeparatorContainer"));
        auto* layout = new QVBoxLayout(container);
        layout->addWidget(makeSeparator(container));
        m_separators.append(container);
        return container;
    }

    // Builds the menu used by the settings button, the context menu and the quick palette. The two
    // actions that show or hide number fields are created only outside the hue/saturation
    // configuration, so code that uses them has to check the configuration first, as readSettings
    // does.
    void ColorPicker::initContextMenu(Configuration configuration)
    {
        m_menu = new QMenu(this);
        if (configuration != ConfigurationHueSaturation)
        {
            m_showLinearValuesAction = m_menu->addAction(tr("Show sRGB Float"));
            m_showLinearValuesAction->setCheckable(true);
            // Checked before toggled is connected: the field is visible to begin with, and only a
            // later change needs the handler.
            m_showLinearValuesAction->setChecked(true);
            connect(m_showLinearValuesAction, &QAction::toggled, this, [this](bool on) {
                m_rgbaEdit->setVisible(on);
                m_commentSeparator->setVisible(on);
                m_commentLabel->setVisible(on);
            });
            m_showHexAction = m_menu->addAction(tr("Show hex value"));
            m_showHexAction->setCheckable(true);
            m_showHexAction->setChecked(true);
            connect(m_showHexAction, &QAction::toggled, m_hexEdit, &QWidget::setVisible);
            m_menu->addSeparator();
        }

        m_swatchSizeGroup = new QActionGroup(this);
        m_swatchSizeGroup->setExclusive(true);
        // The position in this list is what writeSettings stores as SwatchSize: 0 is 16 pixels, 1
        // is 24 and 2 is 32. Inserting or reordering entries would change the meaning of stored
        // settings.
        const struct
        {
            QString text;
            int size;
        } swatchSizes[] = { { tr("Small swatches"), 16 }, { tr("Medium swatches"), 24 }, { tr("Large swatches"), 32 } };
        QAction* small = nullptr;
        for (const auto& entry : swatchSizes)
        {
            QAction* action = m_menu->addAction(entry.text);
            action->setCheckable(true);
            m_swatchSizeGroup->addAction(action);
            // Copied into the lambda, because the list is a local that is gone when the action is
            // toggled later.
            const int size = entry.size;
            connect(action, &QAction::toggled, this, [this, size](bool checked) { swatchSizeActionToggled(checked, size); });
            small = small ? small : action;
        }
        // The toggled connection already exists, so this runs swatchSizeActionToggled with 16 and
        // gives both the quick palette and the card collection their first swatch size.
        small->setChecked(true);
        m_menu->addSeparator();

        m_toggleQuickPaletteAction = m_menu->addAction(tr("Hide Quick Palette"));
        // isVisibleTo tells whether the card would show if the picker did, and so gives the user's
        // setting even while the picker itself is hidden.
        connect(m_toggleQuickPaletteAction, &QAction::triggered, this,
                [this]() { setQuickPaletteVisibility(!m_quickPaletteCard->isVisibleTo(this)); });
        m_menu->addSeparator();

        m_importPaletteAction = m_menu->addAction(tr("Import color palette..."));
        m_importPaletteAction->setShortcut(QKeySequence());
        connect(m_importPaletteAction, &QAction::triggered, this, &ColorPicker::importPalette);
        m_newPaletteAction = m_menu->addAction(tr("New color palette"));
        m_newPaletteAction->setShortcut(QKeySequence());
        connect(m_newPaletteAction, &QAction::triggered, this, &ColorPicker::newPalette);
    }

    // In the exclusive group a new choice toggles two actions, the old one off and the new one on.
    // Only the one switched on carries the size to apply.
    void ColorPicker::swatchSizeActionToggled(bool checked, int size)
    {
        if (!checked)
        {
            return;
        }
        m_quickPaletteCard->setSwatchSize(QSize(size, size));
        m_paletteCardCollection->setSwatchSize(QSize(size, size));
    }

    void ColorPicker::setQuickPaletteVisibility(bool visible)
    {
        m_quickPaletteCard->setVisible(visible);
        m_quickPaletteSeparator->setVisible(visible);
        // The text names what the next click will do, so it is the opposite of the present state.
        m_toggleQuickPaletteAction->setText(visible ? tr("Hide Quick Palette") : tr("Show Quick Palette"));
    }

    void ColorPicker::quickPaletteContextMenuRequested(const QPoint& position)
    {
        // QMenu::exec takes global coordinates, so the card has to pass its position in those.
        m_menu->exec(position);
    }

    void ColorPicker::setComment(QString comment)
    {
        m_commentLabel->setText(comment);
    }

    void ColorPicker::setAlternateColorspaceEnabled(bool enabled)
    {
        for (QWidget* widget : { static_cast<QWidget*>(m_alternateIntLabel), static_cast<QWidget*>(m_alternateFloatLabel),
                                 static_cast<QWidget*>(m_alternateIntEdit), static_cast<QWidget*>(m_alternateFloatEdit) })
        {
            widget->setVisible(enabled);
        }
    }

    void ColorPicker::setAlternateColorspaceName(const QString& name)
    {
        m_alternateIntLabel->setText(name + tr(" Int"));
        m_alternateFloatLabel->setText(name + tr(" Float"));
    }

    // Fills both display boxes from the same colour. Alpha is written out only in the RGBA
    // configuration, the one in which the user can choose it.
    void ColorPicker::setAlternateColorspaceValue(const VQ::Color& color)
    {
        const QColor converted = toQColor(color);
        const bool showAlpha = m_configuration == ConfigurationRGBA;
        m_alternateIntEdit->setText(MakePropertyDisplayStringInts(converted, showAlpha));
        m_alternateFloatEdit->setText(MakePropertyDisplayStringFloats(converted, showAlpha));
    }

    // Hands the measures to the layouts and fields. It may run again whenever the style is
    // polished, so it sets absolute values and adds nothing to what was there.
    void ColorPicker::applyConfig(const Config& config)
    {
        m_config = config;
        const int scrollBarWidth = m_scrollArea->verticalScrollBar()->sizeHint().width();
        layout()->setSpacing(0);
        layout()->setContentsMargins(0, config.padding, 0, config.padding);
        QLayout* containerLayout = m_containerWidget->layout();
        containerLayout->setSpacing(config.spacing);
        // The scroll area is made wider than the contents by the width of the scroll bar, and the
        // right margin gives that much back. With a padding of 16 and a bar of 10 the margin is 6,
        // and 6 + 10 again makes 16, the same as on the left.
        containerLayout->setContentsMargins(config.padding, 0, config.padding - scrollBarWidth, config.padding);
        m_colorGrid->setMinimumSize(config.colorGridMinimumSize);
        m_pickerGrid->setContentsMargins(0, 0, 0, 0);
        m_pickerGrid->setSpacing(config.spacing);
        m_rgbaEdit->setHorizontalSpacing(config.spacing - 2);
        m_rgbaLayout->setContentsMargins(0, config.spacing, 0, 0);
        m_rgbaLayout->setSpacing(config.spacing - 2);
        m_quickPaletteLayout->setContentsMargins(0, 0, 0, 0);
        m_paletteCardCollection->setContentsMargins(0, 0, 0, 0);
        m_dialogButtonBox->setContentsMargins(config.padding, config.buttonBoxTopPadding, config.padding, 0);
        for (QWidget* page : { static_cast<QWidget*>(m_hslSliders), static_cast<QWidget*>(m_hsvSliders), static_cast<QWidget*>(m_rgbSliders) })
        {
            if (QLayout* pageLayout = page->layout())
            {
                pageLayout->setContentsMargins(0, 0, 0, 0);
                pageLayout->setSpacing(config.spacing);
            }
        }
        for (QWidget* separator : m_separators)
        {
            // No null check is needed here: the containers in m_separators come from
            // makePaddedSeparator, which gives each one a layout.
            separator->layout()->setContentsMargins(0, 0, 0, 0);
        }
        m_paletteCardCollection->setCardContentMargins(QMargins());
        m_quickPaletteCard->setContentsMargins(QMargins());
    }

    // Makes the scroll area as large as its contents. For contents of 300 by 500, a frame of 1 and
    // a scroll bar of 10, the minimum becomes 312 by 502. Room for the bar is kept even when it is
    // not shown, so the contents do not shift when it appears.
    bool ColorPicker::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_containerWidget && event->type() == QEvent::Resize)
        {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            const int frame = m_scrollArea->frameWidth();
            const int scrollBarWidth = m_scrollArea->verticalScrollBar()->sizeHint().width();
            m_scrollArea->setMinimumSize(2 * frame + size.width() + scrollBarWidth, 2 * frame + size.height());
        }
        // The event is only observed and is passed on, so the container still handles its own
        // resize.
        return QDialog::eventFilter(watched, event);
    }

    // Offers a mouse request to the widget under the cursor first, so that a field or card can
    // show its own menu, and opens the settings menu otherwise. A request from the keyboard goes
    // straight to the settings menu.
    void ColorPicker::contextMenuEvent(QContextMenuEvent* event)
    {
        if (event->reason() == QContextMenuEvent::Mouse && !s_forwardingContextMenu)
        {
            s_forwardingContextMenu = true;
            const QPoint cursor = QCursor::pos();
            QWidget* under = QApplication::widgetAt(cursor);
            if (under && under != this)
            {
                QContextMenuEvent forwarded(event->reason(), under->mapFromGlobal(cursor), cursor, event->modifiers());
                // A widget that ignores the event lets Qt pass it up through its parents, back to
                // this method. The flag is set then, so that inner call opens the menu and accepts
                // the event; this call sees it handled and returns without opening a second one.
                if (QCoreApplication::sendEvent(under, &forwarded))
                {
                    event->accept();
                    s_forwardingContextMenu = false;
                    return;
                }
            }
            s_forwardingContextMenu = false;
        }
        // A keyboard request has nothing to do with the mouse, so its own position is used in
        // place of the cursor's.
        m_menu->exec(event->reason() == QContextMenuEvent::Mouse ? QCursor::pos() : event->globalPos());
        event->accept();
    }

    // The dialog can be hidden in the middle of a press on the grid, so the grid is told to stop
    // its selection before the dialog goes.
    void ColorPicker::hideEvent(QHideEvent* event)
    {
        m_colorGrid->StopSelection();
        QDialog::hideEvent(event);
    }

    PaletteCardCollection* ColorPicker::paletteCardCollection() const
    {
        return m_paletteCardCollection;
    }

    // Loads the .pal files of a folder and its subfolders and shows their cards expanded. A file
    // that cannot be loaded is skipped without a message, as the result of the import is not
    // looked at. An empty folder name does nothing.
    void ColorPicker::importPalettesFromFolder(const QString& folder)
    {
        if (folder.isEmpty())
        {
            return;
        }
        QDirIterator files(folder, { QStringLiteral("*.pal") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
        {
            importPaletteFromFile(files.next(), Internal::ColorLibrarySettings{ true });
        }
    }

    // Returns false, with no card and no undo step made, when the name is empty or the file does
    // not load. Telling the user is left to the caller, since a folder import stays quiet where
    // the menu entry reports an error.
    bool ColorPicker::importPaletteFromFile(const QString& fileName, const Internal::ColorLibrarySettings& settings)
    {
        if (fileName.isEmpty())
        {
            return false;
        }
        QSharedPointer<Palette> palette(new Palette());
        if (!palette->load(fileName))
        {
            return false;
        }
        // baseName stops at the first dot, so a file called "warm.set.pal" gives the title "warm".
        addPalette(palette, fileName, QFileInfo(fileName).baseName(), settings);
        return true;
    }

    // Makes the card and leaves adding it to the command: the push runs redo, which calls
    // addPaletteCard before push returns. An empty file name stands for a palette that has not
    // been saved yet.
    void ColorPicker::addPalette(
        QSharedPointer<Palette> palette, const QString& fileName, const QString& title, const Internal::ColorLibrarySettings& settings)
    {
        QSharedPointer<PaletteCard> card = m_paletteCardCollection->makeCard(palette, title);
        card->setExpanded(settings.expanded);
        m_undoStack->push(new PaletteAddedCommand(this, card, ColorLibrary{ fileName, palette }));
        m_entryMapDirty = true;
    }

    // Registers a card and works out whether it has unsaved changes by comparing its colours with
    // the file. This is done at each adding, because undo and redo may bring a card back after its
    // colours or the file have changed.
    void ColorPicker::addPaletteCard(QSharedPointer<PaletteCard> card, ColorLibrary library)
    {
        Palette onDisk;
        const QVector<VQ::Color>& colors = library.palette->colors();
        // A palette without colours is not marked as modified, so a new one can be closed without
        // a question. If the file cannot be loaded, having colours is enough to count as modified:
        // three colours and no file give true.
        bool modified = !colors.isEmpty();
        if (onDisk.load(library.fileName))
        {
            const QVector<VQ::Color>& saved = onDisk.colors();
            bool equal = saved.size() == colors.size();
            for (int i = 0; equal && i < colors.size(); ++i)
            {
                // Compared exactly and in order, without the tolerance used for undo steps: here
                // the slightest change, or two swatches swapped, means that the file is out of
                // date.
                equal = colors[i].GetR() == saved[i].GetR() && colors[i].GetG() == saved[i].GetG() && colors[i].GetB() == saved[i].GetB() &&
                    colors[i].GetA() == saved[i].GetA();
            }
            modified = modified && !equal;
        }
        card->setFileName(library.fileName);
        card->setModified(modified);
        // The map ties the card to its file and palette. savePalette and removePaletteCard act
        // only on cards found both here and in the collection, so the two must be filled together.
        m_colorLibraries.insert(card, library);
        m_paletteCardCollection->addCard(card);
        m_entryMapDirty = true;
    }

    // Does nothing for a card that is not in both places, so a second removal is harmless. The
    // card comes in by value and therefore lives on through this method after its map entry has
    // gone.
    void ColorPicker::removePaletteCard(QSharedPointer<PaletteCard> card)
    {
        if (!m_paletteCardCollection->containsCard(card) || !m_colorLibraries.contains(card))
        {
            return;
        }
        m_colorLibraries.remove(card);
        m_paletteCardCollection->removeCard(card);
        m_entryMapDirty = true;
    }

    // Asks for a file and imports it. The dialog runs an event loop in which the picker may be
    // deleted, so the pointer is checked before any member is used again.
    void ColorPicker::importPalette()
    {
        const QPointer<ColorPicker> self(this);
        const QString fileName = askForPaletteFile(tr("Import Color Palette"), m_paletteFileDialogPath, false);
        if (!self)
        {
            return;
        }
        if (!fileName.isEmpty())
        {
            if (!importPaletteFromFile(fileName, Internal::ColorLibrarySettings{ true }))
            {
                ShowPlainMessage(QMessageBox::Critical, this, tr("Color Palette Import Error"), tr("Failed to import \"%1\"").arg(fileName));
            }
            // Remembered even if the import failed, so the next dialog opens where the user was
            // last looking.
            m_paletteFileDialogPath = fileName;
        }
        refreshCardMargins();
    }

    // The empty file name makes the first save ask for one, and the empty palette starts out
    // unmodified.
    void ColorPicker::newPalette()
    {
        addPalette(QSharedPointer<Palette>(new Palette()), QString(), tr("Untitled"), Internal::ColorLibrarySettings{ true });
        refreshCardMargins();
    }

    // Closes a palette as an undoable step. The question is asked only for unsaved changes; any
    // answer but Yes, or the picker going away meanwhile, leaves everything as it was.
    void ColorPicker::removePaletteCardRequested(QSharedPointer<PaletteCard> card)
    {
        if (card->modified())
        {
            // The window holding the picker may close while the question waits; the box goes with it.
            const QPointer<ColorPicker> self(this);
            const QMessageBox::StandardButton answer = ShowPlainMessage(QMessageBox::Question,
                this, tr("Color Picker"), tr("There are unsaved changes to your palette. Are you sure you want to close?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
            if (!self || answer != QMessageBox::Yes)
            {
                return;
            }
        }
        // The library entry is copied out while the command is being made. The push then runs
        // removePaletteCard, after which the map no longer has it.
        m_undoStack->push(new PaletteRemovedCommand(this, card, m_colorLibraries.value(card)));
        m_entryMapDirty = true;
    }

    void ColorPicker::savePalette(QSharedPointer<PaletteCard> card, bool saveAs)
    {
        if (!m_paletteCardCollection->containsCard(card) || !m_colorLibraries.contains(card))
        {
            return;
        }
        // Saved from a copy: the file dialog runs an event loop of its own, in which the shared undo stack may
        // take the card and its entry away again. The entry and the card change only while both are still here.
        ColorLibrary library = m_colorLibraries.value(card);
        const QPointer<ColorPicker> self(this);
        // The save is tried first and the picker is checked after it, as it may have gone while
        // the file dialog was open. A cancelled or failed save leaves the card marked as modified.
        if (!saveColorLibrary(library, saveAs) || !self)
        {
            return;
        }
        if (!m_paletteCardCollection->containsCard(card) || !m_colorLibraries.contains(card))
        {
            return;
        }
        // Only now does a name chosen in the dialog reach the map. The title follows the file, so
        // saving "Untitled" as "sky.pal" renames the card to "sky".
        m_colorLibraries[card] = library;
        card->setFileName(library.fileName);
        card->setTitle(QFileInfo(library.fileName).baseName());
        card->setModified(false);
    }

    // Saves one library and returns true only if the file was written. A name chosen here is
    // stored in the library passed in; callers pass a copy and drop it on a false result, so a
    // failed save does not change the file a palette belongs to.
    bool ColorPicker::saveColorLibrary(ColorLibrary& library, bool saveAs)
    {
        if (saveAs || library.fileName.isEmpty())
        {
            // "Save as" on a named palette starts from its present file; otherwise the dialog
            // starts from the last path used.
            const QString start = saveAs && !library.fileName.isEmpty() ? library.fileName : m_paletteFileDialogPath;
            const QPointer<ColorPicker> self(this);
            const QString fileName = askForPaletteFile(tr("Save Palette As"), start, true);
            // Gone with its window: library was one of its own entries.
            if (!self || fileName.isEmpty())
            {
                // Giving up in the dialog counts as not saved, which lets done keep the picker
                // open instead of losing the palette.
                return false;
            }
            m_paletteFileDialogPath = fileName;
            library.fileName = fileName;
        }
        if (library.palette->save(library.fileName))
        {
            return true;
        }
        ShowPlainMessage(QMessageBox::Critical, this, tr("Color Palette Export Error"), tr("Failed to save \"%1\"").arg(library.fileName));
        return false;
    }

    // Saves the modified palettes one after another and stops at the first that is cancelled or
    // fails. Those written before it stay written; the false result only tells done not to close.
    bool ColorPicker::saveChangedPalettes()
    {
        // Each save may run a file dialog, whose event loop may add or take away entries: the entries there when
        // the walk began are saved from copies, and written back while they are still there.
        const QPointer<ColorPicker> self(this);
        const QList<QSharedPointer<PaletteCard>> cards = m_colorLibraries.keys();
        for (const QSharedPointer<PaletteCard>& card : cards)
        {
            // The entry is looked up before the card is asked, since an earlier file dialog may
            // have let other cards be closed or saved.
            if (!m_colorLibraries.contains(card) || !card->modified())
            {
                continue;
            }
            ColorLibrary library = m_colorLibraries.value(card);
            if (!saveColorLibrary(library, false) || !self)
            {
                return false;
            }
            if (m_colorLibraries.contains(card))
            {
                m_colorLibraries[card] = library;
            }
        }
        return true;
    }

    // Runs the file dialog and returns the chosen path. An empty string covers a cancel as well as
    // a dialog destroyed while it waited, so callers that must tell the two apart check their own
    // picker pointer.
    QString ColorPicker::askForPaletteFile(const QString& caption, const QString& start, bool save)
    {
        // On the heap, as the message boxes are: a dialog on the stack would be deleted a second
        // time when the picker's window closes while it waits. Gone, it chose nothing.
        const QPointer<QFileDialog> dialog = new QFileDialog(this, caption, start, tr("Color Palettes (*.pal)"));
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving accepts a name that does not exist yet; opening insists on an existing file.
        dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog)
        {
            return QString();
        }
        // Taken before the dialog is deleted, as the result is needed after it.
        const QStringList chosen = dialog->selectedFiles();
        delete dialog.data();
        return accepted && !chosen.isEmpty() ? chosen.first() : QString();
    }

    // Applied from the event loop, once the card just added has been put in place, and dropped if
    // the picker is deleted before that.
    void ColorPicker::refreshCardMargins()
    {
        QTimer::singleShot(0, this, [this]() { m_paletteCardCollection->setCardContentMargins(QMargins()); });
    }

    // The position of a palette in the map's iteration order, or -1 if it is not there. Palettes
    // are matched by identity, not by their colours, and an index is good only until an entry is
    // added or removed.
    int ColorPicker::colorLibraryIndex(const Palette* palette) const
    {
        int index = 0;
        for (auto it = m_colorLibraries.cbegin(); it != m_colorLibraries.cend(); ++it, ++index)
        {
            if (it.value().palette.data() == palette)
            {
                return index;
            }
        }
        return -1;
    }

    // Builds the menu of one card afresh for each request. The card is held by value, so it stays
    // alive while the menu waits, even if it is closed from elsewhere.
    void ColorPicker::paletteContextMenuRequested(QSharedPointer<PaletteCard> card, const QPoint& position)
    {
        // Made without a parent, so a picker deleted while the menu is open does not try to delete
        // this local object.
        QMenu menu;
        PaletteCard* target = card.data();
        const struct
        {
            QString text;
            void (PaletteCard::*signal)();
        } cardEntries[] = { { tr("Save palette"), &PaletteCard::saveClicked },
                            { tr("Save palette as..."), &PaletteCard::saveAsClicked },
                            { tr("Close palette"), &PaletteCard::removeClicked } };
        for (const auto& entry : cardEntries)
        {
            QAction* action = menu.addAction(entry.text);
            action->setShortcut(QKeySequence());
            const auto signal = entry.signal;
            // The entries raise the card's own signals, so they take the same way as any other
            // source of those signals through the collection to savePalette and
            // removePaletteCardRequested. The signal is copied out of the list entry for the
            // lambda.
            connect(action, &QAction::triggered, target, [target, signal]() { Q_EMIT(target->*signal)(); });
        }
        menu.addSeparator();
        // These actions belong to the picker's main menu and are only borrowed here. A QMenu does
        // not take ownership of an action added this way, so they outlive this one.
        menu.addAction(m_importPaletteAction);
        menu.addAction(m_newPaletteAction);
        menu.addSeparator();
        menu.addActions(m_swatchSizeGroup->actions());
        menu.addSeparator();
        menu.addAction(m_toggleQuickPaletteAction);
        menu.addSeparator();
        QAction* up = menu.addAction(tr("Move up"));
        up->setEnabled(m_paletteCardCollection->canMoveUp(card));
        connect(up, &QAction::triggered, this, [this, card]() { m_paletteCardCollection->moveUp(card); });
        QAction* down = menu.addAction(tr("Move down"));
        down->setEnabled(m_paletteCardCollection->canMoveDown(card));
        connect(down, &QAction::triggered, this, [this, card]() { m_paletteCardCollection->moveDown(card); });
        menu.exec(position);
    }

    // Offers the previewed colour to the quick palette and to each open palette. An entry is
    // disabled where the palette already has the colour, which shows the user why it cannot be
    // added again.
    void ColorPicker::showPreviewContextMenu(const QPoint& position, const VQ::Color& color)
    {
        QMenu menu;
        QAction* quick = menu.addAction(tr("Add to Quick palette"));
        quick->setEnabled(!m_quickPaletteCard->contains(color));
        connect(quick, &QAction::triggered, this, [this, color]() { m_quickPaletteCard->tryAdd(color); });
        if (!m_paletteCardCollection->isEmpty())
        {
            menu.addSeparator();
            for (int i = 0; i < m_paletteCardCollection->count(); ++i)
            {
                QSharedPointer<PaletteCard> card = m_paletteCardCollection->paletteCard(i);
                QAction* add = menu.addAction(tr("Add to %1 palette").arg(EscapeMnemonics(card->title()))); // a file's '&' marks no mnemonic
                add->setEnabled(!card->contains(color));
                // The card and the colour are copied into the lambda, as both the loop variable
                // and the reference parameter are out of reach for it later.
                connect(add, &QAction::triggered, this, [card, color]() { card->tryAdd(color); });
            }
        }
        // The preview gives the position in its own coordinates, while the menu needs global ones.
        menu.exec(m_preview->mapToGlobal(position));
    }

    // The name and the configuration together form the group, for example
    // "ColorPicker/ConfigurationRGB", so pickers of different kinds keep separate settings.
    QString ColorPicker::settingsGroup() const
    {
        return QStringLiteral("%1/%2").arg(m_name, configurationName(m_configuration));
    }

    // Applies the stored state on top of what the constructor set up. If this configuration was
    // never stored, it returns at once and the defaults stay. It relies on the menu actions, the
    // cards and the tabs, so it has to run last.
    void ColorPicker::readSettings()
    {
        QSettings settings;
        settings.beginGroup(m_name);
        const QString configurationGroup = configurationName(m_configuration);
        if (!settings.childGroups().contains(configurationGroup))
        {
            return;
        }
        settings.beginGroup(configurationGroup);
        if (m_configuration != ConfigurationHueSaturation)
        {
            // Both actions start out checked and toggled is sent only on a change, so a stored
            // false hides the field and a stored true does nothing.
            m_showLinearValuesAction->setChecked(settings.value(QStringLiteral("RgbValues"), true).toBool());
            m_showHexAction->setChecked(settings.value(QStringLiteral("HexValues"), true).toBool());
        }
        m_slidersTabWidget->setCurrentIndex(settings.value(QStringLiteral("LastSliderTabIndex"), 0).toInt());

        if (settings.contains(QStringLiteral("QuickPalette")))
        {
            const Palette stored = settings.value(QStringLiteral("QuickPalette")).value<Palette>();
            if (auto* model = qobject_cast<PaletteModel*>(m_quickPaletteCard->findChild<PaletteView*>()->model()))
            {
                // The stored colours replace the whole quick palette. This goes through the model
                // and not the palette itself, so that the view learns of the change.
                model->removeColors(0, model->rowCount(), true);
                model->insertColors(0, stored.colors().cbegin(), stored.colors().cend(), true);
            }
        }

        const QString libraries = QStringLiteral("ColorLibraries");
        // An array written by QSettings has a size entry below its name. A plain value under the
        // name without one is not such an array and is removed before the array is read.
        if (settings.contains(libraries) && !settings.contains(QStringLiteral("%1/size").arg(libraries)))
        {
            settings.remove(libraries);
        }
        QVector<QPair<QString, bool>> remembered;
        const int count = settings.beginReadArray(libraries);
        // The size is the settings file's word, not a count of entries: only the entries it holds are read, in index
        // order. An index without an entry (a palette that had no file) names no library.
        QVector<int> present;
        for (const QString& group : settings.childGroups())
        {
            bool isIndex = false;
            // QSettings numbers the groups of an array from 1 while setArrayIndex counts from 0,
            // so group "3" is index 2. A group whose name is no number is turned away by isIndex.
            const int index = group.toInt(&isIndex) - 1;
            if (isIndex && index >= 0 && index < count)
            {
                present.append(index);
            }
        }
        // childGroups gives names in text order, where "10" comes before "2". Sorting the numbers
        // brings the cards back in the order in which they were stored.
        std::sort(present.begin(), present.end());
        for (const int i : present)
        {
            settings.setArrayIndex(i);
            if (settings.contains(QStringLiteral("Name")))
            {
                remembered.append({ settings.value(QStringLiteral("Name")).toString(), settings.value(QStringLiteral("Expanded"), false).toBool() });
            }
        }
        settings.endArray();
        QStringList missing;
        for (const auto& library : remembered)
        {
            // A file that no longer loads is collected for one message at the end, not reported
            // singly. It gets no card, so the next writeSettings leaves it out.
            if (!importPaletteFromFile(library.first, Internal::ColorLibrarySettings{ library.second }))
            {
                missing.append(QDir::toNativeSeparators(library.first));
            }
        }
        if (!missing.isEmpty())
        {
            // Told once the picker is made, from the event loop: the settings are read in the constructor, and a box
            // waiting there would run the event loop with the picker half built, in which its window may close and
            // delete it. Should the picker go before the loop runs, there is no one left to tell.
            const QString text =
                tr("The following color libraries could not be located on disk:\n%1\nThey will be removed from your saved settings. "
                   "Please re-import them again if you can locate them.")
                    .arg(missing.join(QStringLiteral("\n")));
            QTimer::singleShot(0, this,
                [this, text]() { ShowPlainMessage(QMessageBox::Warning, this, tr("Failed to load color libraries"), text, QMessageBox::Ok); });
        }

        // The default of 3 lies outside the list of three sizes on purpose: with nothing stored,
        // no action is checked here and the small swatches chosen in initContextMenu remain.
        const int swatchSize = settings.value(QStringLiteral("SwatchSize"), 3).toInt();
        const QList<QAction*> swatchActions = m_swatchSizeGroup->actions();
        if (swatchSize >= 0 && swatchSize < swatchActions.size())
        {
            swatchActions[swatchSize]->setChecked(true);
        }
        m_paletteFileDialogPath = settings.value(QStringLiteral("PaletteFileDialogPath")).toString();
        setQuickPaletteVisibility(settings.value(QStringLiteral("ShowQuickPalette"), true).toBool());
    }

    // Stores the state that readSettings restores. The fields are asked with isVisibleTo, which
    // does not depend on the picker being on screen. In the hue/saturation configuration the two
    // number fields are stored as hidden, but readSettings does not use those values there.
    void ColorPicker::writeSettings() const
    {
        QSettings settings;
        settings.beginGroup(settingsGroup());
        settings.setValue(QStringLiteral("RgbValues"), m_rgbaEdit->isVisibleTo(this));
        settings.setValue(QStringLiteral("HexValues"), m_hexEdit->isVisibleTo(this));
        settings.setValue(QStringLiteral("LastSliderTabIndex"), m_slidersTabWidget->currentIndex());
        settings.setValue(QStringLiteral("QuickPalette"), QVariant::fromValue(*m_quickPalette));
        // Written afresh: an entry left from an earlier session, where a card without a file leaves its index
        // unwritten or fewer cards are open, would bring back a palette the user closed.
        settings.remove(QStringLiteral("ColorLibraries"));
        settings.beginWriteArray(QStringLiteral("ColorLibraries"));
        for (int i = 0; i < m_paletteCardCollection->count(); ++i)
        {
            const QSharedPointer<PaletteCard> card = m_paletteCardCollection->paletteCard(i);
            const ColorLibrary library = m_colorLibraries.value(card);
            if (!library.fileName.isEmpty())
            {
                // The card's position is its index, so cards without a file leave gaps. With files
                // on the first and third of three cards, groups 1 and 3 are written and the size
                // is 3; readSettings then finds indexes 0 and 2.
                settings.setArrayIndex(i);
                settings.setValue(QStringLiteral("Name"), library.fileName);
                settings.setValue(QStringLiteral("Expanded"), card->isExpanded());
            }
        }
        settings.endArray();
        const QList<QAction*> swatchActions = m_swatchSizeGroup->actions();
        for (int i = 0; i < swatchActions.size(); ++i)
        {
            // The group is exclusive, so the first checked action is the only one.
            if (swatchActions[i]->isChecked())
            {
                settings.setValue(QStringLiteral("SwatchSize"), i);
                break;
            }
        }
        settings.setValue(QStringLiteral("PaletteFileDialogPath"), m_paletteFileDialogPath);
        settings.setValue(QStringLiteral("ShowQuickPalette"), m_quickPaletteCard->isVisibleTo(this));
        settings.endGroup();
        settings.sync();
    }

    // The common end of the dialog: QDialog's accept and reject both come through here, so a
    // cancel also asks about unsaved palettes and stores the settings. Returning early, without
    // calling the base class, keeps the dialog open.
    void ColorPicker::done(int result)
    {
        bool anyModified = false;
        for (auto it = m_colorLibraries.cbegin(); it != m_colorLibraries.cend(); ++it)
        {
            anyModified = anyModified || it.key()->modified();
        }
        if (anyModified)
        {
            const QPointer<ColorPicker> self(this);
            const QMessageBox::StandardButton answer = ShowPlainMessage(QMessageBox::Question,
                this, tr("Color Picker"), tr("There are palettes with unsaved changes. Would you like to save them now?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
            // After a deletion there is nothing left to close, and Cancel means to go on editing.
            // No falls through and closes without saving the palettes.
            if (!self || answer == QMessageBox::Cancel)
            {
                return;
            }
            // If a save is cancelled or fails, the dialog stays open so that the colours are not
            // lost.
            if (answer == QMessageBox::Yes && !saveChangedPalettes())
            {
                return;
            }
        }
        // Written before the base class ends the dialog, since QDialog::done tells listeners that
        // it is finished and one of them may delete the picker.
        writeSettings();
        QDialog::done(result);
    }
} // namespace VqQtComponents
