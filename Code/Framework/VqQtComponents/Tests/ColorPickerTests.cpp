/*
 * Drives the colour picker through its own widgets and checks what a user would meet: which
 * controls show, what colour comes back, how many undo steps are kept and which settings are
 * written. The fixture holds no state, only lookups that find sliders, the grid toggle and menu
 * entries inside a given picker. Calls that block on a dialog or a popup have their answer
 * registered beforehand, because control returns to the test only once that window is closed. The
 * tests that destroy a picker in the middle of its work watch it through a QPointer, which turns
 * null when the object dies.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorGrid.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorHexEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorRGBAEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorWarning.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteCard.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/RGBSliders.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/QuickPaletteCard.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/GradientSlider.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <Common/TempFolder.h>
#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/HostileNames.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::ColorGrid;
    using VqQtComponents::ColorPicker;
    using VqQtComponents::GradientSlider;

    // Compares channel by channel, alpha included. The tolerance of 0.001 is finer than one 8-bit
    // step (1/255, about 0.0039), so 0.2 and 0.2005 are equal while 51/255 and 52/255 are not. A
    // NaN in either colour makes the result false.
    bool near(const VQ::Color& left, const VQ::Color& right)
    {
        return std::fabs(left.GetR() - right.GetR()) < 1e-3f && std::fabs(left.GetG() - right.GetG()) < 1e-3f &&
            std::fabs(left.GetB() - right.GetB()) < 1e-3f && std::fabs(left.GetA() - right.GetA()) < 1e-3f;
    }

    class ColorPickerTest : public VqTest::EditorTest
    {
    protected:
        // The vertical gradient sliders: alpha, hue, value.
        static QList<GradientSlider*> sliders(ColorPicker& picker)
        {
            // The slots start as null so that a slider that was not found stays visible to the
            // caller as a null entry; the order is the one the tests index by.
            QList<GradientSlider*> vertical = { nullptr, nullptr, nullptr };
            for (GradientSlider* slider : picker.findChildren<GradientSlider*>())
            {
                // Other gradient sliders in the picker that are not vertical must be skipped, or
                // they would fall through to the last slot below.
                if (slider->orientation() != Qt::Vertical)
                {
                    continue;
                }
                // The alpha slider is known by its style class and is tested first; of the rest, a
                // maximum of 360 marks the hue slider and whatever remains is taken as the value
                // slider. A second vertical slider of the same kind would overwrite the first.
                const int index = slider->property("class").toString().contains("AlphaGradient") ? 0 : slider->maximum() == 360 ? 1 : 2;
                vertical[index] = slider;
            }
            return vertical;
        }
        static QToolButton* gridToggle(ColorPicker& picker)
        {
            for (QToolButton* button : picker.findChildren<QToolButton*>())
            {
                // The button is recognised by the start of its tooltip, so rewording that tooltip
                // makes this return null and the tests that use the toggle fail.
                if (button->toolTip().startsWith("Click this to toggle the color grid"))
                {
                    return button;
                }
            }
            return nullptr;
        }
        static QGridLayout* pickerGrid(ColorPicker& picker)
        {
            // Relies on a child named "Container" whose layout has a nested layout as its first
            // item. The cast yields null if that nested layout is not a grid, which the caller
            // asserts on.
            return qobject_cast<QGridLayout*>(picker.findChild<QWidget*>("Container")->layout()->itemAt(0)->layout());
        }
        static QStringList menuTexts(ColorPicker& picker)
        {
            QStringList texts;
            for (QAction* action : picker.settingsMenu()->actions())
            {
                // Separators are written as "-" so that one list comparison checks the grouping of
                // the menu as well as its entries and their order.
                texts << (action->isSeparator() ? QString("-") : action->text());
            }
            return texts;
        }
        static QAction* menuAction(ColorPicker& picker, const QString& text)
        {
            for (QAction* action : picker.settingsMenu()->actions())
            {
                // The match is on the whole, current text. An entry that renames itself is no
                // longer found under its old name, so callers look it up again after triggering
                // it.
                if (action->text() == text)
                {
                    return action;
                }
            }
            return nullptr;
        }
    };

    TEST_F(ColorPickerTest, ConfigurationsDecideTheControls)
    {
        // One row per configuration: the configuration itself, then whether the alpha slider, the
        // hue slider and the grid toggle show, the modes of the grid and of the RGBA fields, and
        // the first entry of the settings menu.
        struct Case
        {
            ColorPicker::Configuration configuration;
            bool alpha;
            bool hue;
            bool toggle;
            ColorGrid::Mode gridMode;
            VqQtComponents::ColorRGBAEdit::Mode rgbaMode;
            QString firstMenuEntry;
        };
        // Hue and saturation is the odd one out: no alpha, no hue slider and no toggle, a grid
        // fixed in its other mode, and a menu that starts directly with the swatch sizes.
        const Case cases[] = {
            { ColorPicker::ConfigurationRGBA, true, true, true, ColorGrid::Mode::SaturationValue, VqQtComponents::ColorRGBAEdit::Rgba,
              "Show sRGB Float" },
            { ColorPicker::ConfigurationRGB, false, true, true, ColorGrid::Mode::SaturationValue, VqQtComponents::ColorRGBAEdit::Rgb,
              "Show sRGB Float" },
            { ColorPicker::ConfigurationHueSaturation, false, false, false, ColorGrid::Mode::HueSaturation,
              VqQtComponents::ColorRGBAEdit::Rgb, "Small swatches" },
        };
        for (const Case& c : cases)
        {
            ColorPicker picker(c.configuration);
            const QList<GradientSlider*> vertical = sliders(picker);
            ASSERT_TRUE(vertical[0] && vertical[1] && vertical[2]);
            // The picker is never shown here. isVisibleTo tells whether the child would appear if
            // the picker did, whereas isVisible would be false for all of them.
            EXPECT_EQ(vertical[0]->isVisibleTo(&picker), c.alpha) << c.configuration;
            EXPECT_EQ(vertical[1]->isVisibleTo(&picker), c.hue) << c.configuration;
            // The value slider starts hidden in all three configurations, including the one that
            // has no hue slider in its place.
            EXPECT_FALSE(vertical[2]->isVisibleTo(&picker));
            EXPECT_EQ(picker.findChild<ColorGrid*>()->mode(), c.gridMode);
            EXPECT_EQ(picker.findChild<VqQtComponents::ColorRGBAEdit*>()->mode(), c.rgbaMode);
            EXPECT_EQ(menuTexts(picker).first(), c.firstMenuEntry);
            EXPECT_EQ(gridToggle(picker)->isVisibleTo(&picker), c.toggle);
            // Only the head of the menu differs between configurations. Cutting the list at "Small
            // swatches" leaves a tail that must be the same in all; for hue and saturation the cut
            // is at index 0, so there the whole menu is compared.
            EXPECT_EQ(menuTexts(picker).mid(menuTexts(picker).indexOf("Small swatches")),
                      QStringList({ "Small swatches", "Medium swatches", "Large swatches", "-", "Hide Quick Palette", "-",
                                   "Import color palette...", "New color palette" }));
        }
    }

    TEST_F(ColorPickerTest, TheRingOfAColourOnTheGridsEdgeShowsWhole)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGB);
        // The cursor's position in pixels depends on the grid's final size, so the window has to
        // be up and laid out before it is asked for.
        ASSERT_TRUE(VqTest::ShowExposed(picker));
        auto* grid = picker.findChild<ColorGrid*>();
        ASSERT_NE(grid, nullptr);
        // Full saturation and value: the top right corner of the plane; black, its bottom left.
        for (const VQ::Color& colour : { VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), VQ::Color(0.0f, 0.0f, 0.0f, 1.0f) })
        {
            picker.setCurrentColor(colour);
            QCoreApplication::processEvents();
            const QPoint centre = grid->cursorCenter();
            // A QRect built from two points includes both of them, hence the -1 on the far corner:
            // with a radius of 5 around 50 the ring would run from 45 to 54, ten pixels wide.
            const QRect ring(centre - QPoint(ColorGrid::RingRadius, ColorGrid::RingRadius),
                             centre + QPoint(ColorGrid::RingRadius - 1, ColorGrid::RingRadius - 1));
            // contains(QRect) accepts a ring that touches the border from inside but fails as soon
            // as one row or column of it is cut off.
            EXPECT_TRUE(grid->rect().contains(ring)) << "ring " << ring.x() << "," << ring.y() << " in a grid of "
                                                     << grid->width() << "x" << grid->height();
        }
    }

    TEST_F(ColorPickerTest, ApplyingAConfigurationAgainKeepsOneWidgetPerCell)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        // The first call changes the configuration and the second repeats it. A grid layout
        // accepts several items in one cell without complaint, so a widget added twice would show
        // up only by counting.
        picker.setConfiguration(ColorPicker::ConfigurationRGB);
        picker.setConfiguration(ColorPicker::ConfigurationRGB);
        QGridLayout* grid = pickerGrid(picker);
        ASSERT_NE(grid, nullptr);
        QMap<QPair<int, int>, int> widgetsPerCell;
        for (int i = 0; i < grid->count(); ++i)
        {
            int row, column, rowSpan, columnSpan;
            // An item is counted under its top left cell only; the spans have to be fetched by
            // this call but play no part in the count.
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            ++widgetsPerCell[qMakePair(row, column)];
        }
        // The hue and the value slider share their cell; one of them is shown at a time.
        for (auto it = widgetsPerCell.begin(); it != widgetsPerCell.end(); ++it)
        {
            EXPECT_EQ(it.value(), it.key() == qMakePair(0, 2) ? 2 : 1) << it.key().first << "," << it.key().second;
        }
        // The loop above sees only cells that hold something, so a cell that lost its widget would
        // pass it. Six occupied cells, one of them with two sliders, make seven items in total.
        EXPECT_EQ(widgetsPerCell.size(), 6);
    }

    TEST_F(ColorPickerTest, SettingsMenuEntriesShowAndHideTheirControls)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        auto* rgba = picker.findChild<VqQtComponents::ColorRGBAEdit*>();
        QLabel* comment = nullptr;
        for (QLabel* label : picker.findChildren<QLabel*>())
        {
            // The label is found by its starting text and the pointer is kept, since the text
            // itself is replaced at the end of the test. With several matches the last one would
            // win.
            comment = label->text() == "Color space: sRGB" ? label : comment;
        }
        ASSERT_NE(comment, nullptr);
        EXPECT_TRUE(rgba->isVisibleTo(&picker));
        // This entry is a checkable one, so toggle() flips its state and the controls follow; one
        // entry governs both the RGBA fields and the comment label.
        menuAction(picker, "Show sRGB Float")->toggle();
        EXPECT_FALSE(rgba->isVisibleTo(&picker));
        EXPECT_FALSE(comment->isVisibleTo(&picker));
        menuAction(picker, "Show sRGB Float")->toggle();
        EXPECT_TRUE(comment->isVisibleTo(&picker));

        auto* quickPalette = picker.findChild<VqQtComponents::QuickPaletteCard*>();
        ASSERT_TRUE(quickPalette->isVisibleTo(&picker));
        // Unlike the float entry, this one is triggered and changes its own text between "Hide"
        // and "Show", so each step looks it up under the name it should have by then.
        menuAction(picker, "Hide Quick Palette")->trigger();
        EXPECT_FALSE(quickPalette->isVisibleTo(&picker));
        ASSERT_NE(menuAction(picker, "Show Quick Palette"), nullptr);
        menuAction(picker, "Show Quick Palette")->trigger();
        EXPECT_TRUE(quickPalette->isVisibleTo(&picker));
        EXPECT_NE(menuAction(picker, "Hide Quick Palette"), nullptr);

        // The comment goes into the same label that was found by its default text, not into a new
        // one.
        picker.setComment("Linear");
        EXPECT_EQ(comment->text(), "Linear");
    }

    TEST_F(ColorPickerTest, GetColorReturnsTheChoiceOnlyOnOk)
    {
        const VQ::Color given(0.2f, 0.4f, 0.6f, 1.0f);
        const VQ::Color changed(0.8f, 0.1f, 0.1f, 0.5f);
        // Cancel runs first and OK second, so the later checks also prove that the first dialog
        // left nothing behind that could disturb the next.
        for (const bool ok : { false, true })
        {
            // Must be registered before getColor, which does not return until the dialog is
            // closed. A failed ASSERT in the lambda leaves only the lambda, not the test.
            VqTest::AnswerNextModal([ok, changed](QWidget* window) {
                ASSERT_NE(window, nullptr);
                auto* picker = window->findChild<ColorPicker*>();
                ASSERT_NE(picker, nullptr);
                EXPECT_EQ(picker->windowTitle(), "Pick");
                // The colour is changed in both rounds, so the Cancel round proves that an edit is
                // thrown away: (0.2, 0.4, 0.6, 1) must come back, not (0.8, 0.1, 0.1, 0.5).
                picker->setCurrentColor(changed);
                QDialogButtonBox* buttons = picker->findChild<QDialogButtonBox*>();
                QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
            });
            const VQ::Color result = ColorPicker::getColor(ColorPicker::ConfigurationRGBA, given, "Pick");
            EXPECT_TRUE(near(result, ok ? changed : given)) << ok;
            // No window of the dialog stays up to block the next one, though no event loop has run.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << ok;
            // topLevelWidgets also lists hidden windows, and one waiting for a deferred delete
            // would still exist here. What matters is therefore that none is visible, not that the
            // list is empty.
            for (QWidget* window : QApplication::topLevelWidgets())
            {
                EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
            }
        }
    }

    TEST_F(ColorPickerTest, GetColorsWindowMayCloseWhileThePickerIsOpen)
    {
        // The picker is made under the caller's window, which may be destroyed while it waits: the picker
        // goes with it and the colour given comes back.
        const VQ::Color given(0.2f, 0.4f, 0.6f, 1.0f);
        // The QPointer lets the test see that the window really died, and keeps its address from
        // being used after that.
        QPointer<QWidget> window = new QWidget;
        window->show();
        bool opened = false;
        VqTest::AnswerNextModal(
            [&](QWidget* modal)
            {
                opened = true;
                if (auto* picker = modal->findChild<ColorPicker*>())
                {
                    // Changing the colour first makes the final comparison meaningful: if the
                    // picker's last colour were returned instead of the given one, the result
                    // would differ.
                    picker->setCurrentColor(VQ::Color(0.8f, 0.1f, 0.1f, 0.5f));
                }
                // Destroys the parent, and the picker with it, while getColor is still waiting
                // further down the call stack.
                delete window.data();
            });
        const VQ::Color result = ColorPicker::getColor(ColorPicker::ConfigurationRGBA, given, "Pick", QString(), {}, window);
        // Without this check the test would also pass if no dialog had come up and getColor had
        // simply returned its input.
        EXPECT_TRUE(opened);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(near(result, given));
    }

    TEST_F(ColorPickerTest, ThePickerMayGoWhileAPalettesContextMenuIsOpen)
    {
        QPointer<QWidget> window = new QWidget;
        // The picker is a child of the window, so deleting the window is enough to delete it; the
        // test must not delete it a second time.
        auto* picker = new ColorPicker(ColorPicker::ConfigurationRGBA, QString(), window);
        window->show();
        picker->show();
        for (QAction* action : picker->findChildren<QAction*>())
        {
            if (action->text() == "New color palette")
            {
                // A new palette gives the picker a card, and with it a header whose context menu
                // can be opened.
                action->trigger();
            }
        }
        // Pending events are delivered before the cards are searched, so that work the action left
        // posted is done by then.
        QCoreApplication::processEvents();
        VqQtComponents::CardHeader* header = nullptr;
        for (auto* card : picker->findChildren<VqQtComponents::PaletteCard*>())
        {
            header = card->findChild<VqQtComponents::CardHeader*>();
        }
        ASSERT_NE(header, nullptr);
        bool opened = false;
        // The menu runs inside the sendEvent call below, so its answer has to be in place before
        // the event is sent.
        VqTest::AnswerNextPopup([&](QWidget* popup) {
            opened = true;
            const QPointer<QWidget> menu(popup);
            delete window.data();
            // The menu may have died with the window, which the QPointer reveals. If it survived,
            // it has to be closed by hand, or sendEvent would go on waiting for it.
            if (menu && menu->isVisible())
            {
                menu->close();
            }
        });
        // A context menu event carries the position twice, in the header's own coordinates and on
        // the screen; both name the same point here.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), header->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(header, &event);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(window.isNull());
    }

    TEST_F(ColorPickerTest, ColourChangesAreUndoableStepByStep)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        QUndoStack* stack = picker.undoStack();
        // Counts are taken relative to this value, so the test does not depend on the stack being
        // empty in a new picker.
        const int start = stack->count();
        const VQ::Color a(0.1f, 0.2f, 0.3f, 1.0f);
        const VQ::Color b(0.7f, 0.6f, 0.5f, 1.0f);
        // The first colour given is the starting point, not a change, so it adds no step; the
        // second one does.
        picker.setCurrentColor(a);
        EXPECT_EQ(stack->count(), start);
        picker.setCurrentColor(b);
        ASSERT_EQ(stack->count(), start + 1);
        // Half of an 8-bit step, about 0.002 on red alone, is too small to be recorded as a
        // change.
        picker.setCurrentColor(VQ::Color(0.7f + 0.5f / 255, 0.6f, 0.5f, 1.0f));
        EXPECT_EQ(stack->count(), start + 1);

        stack->undo();
        EXPECT_TRUE(near(picker.currentColor(), a));
        stack->redo();
        EXPECT_TRUE(near(picker.currentColor(), b));
        // Undo and redo only move the position within the stack. A higher count would mean that
        // putting a colour back had been recorded as a new change.
        EXPECT_EQ(stack->count(), start + 1);

        // Ten alpha steps are ten undo steps.
        GradientSlider* alpha = sliders(picker)[0];
        for (int i = 1; i <= 10; ++i)
        {
            // The values run from 245 down to 155 with no drag in progress, so none of them is
            // merged with the one before. Together with the step made earlier that gives start +
            // 11.
            alpha->setValue(255 - 10 * i);
        }
        EXPECT_EQ(stack->count(), start + 11);
    }

    TEST_F(ColorPickerTest, ADragOnTheGridIsOneUndoStep)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        // Polishing applies the configured minimum size of the grid, 194 by 150 by default, so the
        // drag from (10, 10) to (110, 85) stays inside it.
        ColorPicker::polish(nullptr, &picker, ColorPicker::defaultConfig());
        picker.show();
        const VQ::Color start(0.5f, 0.5f, 0.5f, 1.0f);
        picker.setCurrentColor(start);
        QUndoStack* stack = picker.undoStack();
        const int before = stack->count();
        auto* grid = picker.findChild<ColorGrid*>();
        const QPoint from(10, 10);
        QTest::mousePress(grid, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step)
        {
            // Built by hand so that it carries the left button as held. The first button argument
            // is the one that caused the event, and a move has none.
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(20 * step, 15 * step)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &move);
        }
        QTest::mouseRelease(grid, Qt::LeftButton, {}, from + QPoint(100, 75));
        // One press, five moves and a release must end as a single entry, in contrast to slider
        // steps made without a drag, which are recorded one by one.
        ASSERT_EQ(stack->count(), before + 1);
        const VQ::Color dragged = picker.currentColor();
        // Guards the undo check that follows: had the drag changed nothing, undoing to the start
        // colour would prove nothing.
        EXPECT_FALSE(near(dragged, start));
        stack->undo();
        EXPECT_TRUE(near(picker.currentColor(), start));
        stack->redo();
        EXPECT_TRUE(near(picker.currentColor(), dragged));
        EXPECT_EQ(stack->count(), before + 1);
    }

    TEST_F(ColorPickerTest, WithoutAlphaTheColourIsMadeOpaqueWithAWarning)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGB);
        picker.setCurrentColor(VQ::Color(0.3f, 0.3f, 0.3f, 0.5f));
        // The alpha of 0.5 is replaced by 1 and not merely hidden, and the warning's tooltip has
        // text to tell the user about it.
        EXPECT_FLOAT_EQ(picker.currentColor().GetA(), 1.0f);
        auto* warning = picker.findChild<VqQtComponents::ColorWarning*>();
        EXPECT_TRUE(warning->isVisibleTo(&picker));
        EXPECT_FALSE(warning->toolTip().isEmpty());
    }

    TEST_F(ColorPickerTest, SwitchingToRgbaLeavesTheEarlierConfigurationsRulesBehind)
    {
        // A picker that showed a configuration with its own colour rule, then switched to RGBA, takes any colour
        // and lets the user type it.
        for (const ColorPicker::Configuration earlier : { ColorPicker::ConfigurationRGB, ColorPicker::ConfigurationHueSaturation })
        {
            ColorPicker picker(earlier);
            // Alpha of 0.5 is the probe: a rule left over from the RGB configuration would turn it
            // into 1 and show the warning.
            picker.setConfiguration(ColorPicker::ConfigurationRGBA);
            const VQ::Color translucent(0.2f, 0.4f, 0.6f, 0.5f);
            picker.setCurrentColor(translucent);
            EXPECT_TRUE(near(picker.currentColor(), translucent)) << earlier;
            EXPECT_FALSE(picker.findChild<VqQtComponents::ColorWarning*>()->isVisibleTo(&picker)) << earlier;
            EXPECT_FALSE(picker.findChild<VqQtComponents::ColorRGBAEdit*>()->isReadOnly()) << earlier;
        }
    }

    TEST_F(ColorPickerTest, AColourMadeOpaqueOnTheWayInIsNoUndoStep)
    {
        // Without alpha the first colour is adjusted as it comes in; the dialog starts from what it shows, and
        // the first undo step is the user's own.
        ColorPicker picker(ColorPicker::ConfigurationRGB);
        QUndoStack* stack = picker.undoStack();
        const int start = stack->count();
        picker.setCurrentColor(VQ::Color(0.3f, 0.3f, 0.3f, 0.5f));
        EXPECT_EQ(stack->count(), start);
        picker.setCurrentColor(VQ::Color(0.6f, 0.3f, 0.3f, 1.0f));
        ASSERT_EQ(stack->count(), start + 1);
        stack->undo();
        // Undo returns to the colour as adjusted, with alpha 1, not to the translucent one that
        // was passed in.
        EXPECT_TRUE(near(picker.currentColor(), VQ::Color(0.3f, 0.3f, 0.3f, 1.0f)));
    }

    TEST_F(ColorPickerTest, GridToggleSwapsTheHueAndValueSliders)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        QToolButton* toggle = gridToggle(picker);
        // The checked state is the one in which the hue slider shows; the steps below rely on
        // starting from it.
        ASSERT_TRUE(toggle && toggle->isChecked());
        const QList<GradientSlider*> vertical = sliders(picker);
        toggle->toggle();
        EXPECT_FALSE(vertical[1]->isVisibleTo(&picker));
        EXPECT_TRUE(vertical[2]->isVisibleTo(&picker));
        EXPECT_EQ(picker.findChild<ColorGrid*>()->mode(), ColorGrid::Mode::HueSaturation);
        toggle->toggle();
        EXPECT_TRUE(vertical[1]->isVisibleTo(&picker));
        EXPECT_FALSE(vertical[2]->isVisibleTo(&picker));
    }

    TEST_F(ColorPickerTest, SlidersNameTheirValues)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        picker.setCurrentColor(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
        const QList<GradientSlider*> vertical = sliders(picker);
        // A third of the way along the hue slider is 120 of 360 degrees, which is pure green.
        EXPECT_EQ(vertical[1]->colorAt(1.0 / 3), QColor(0, 255, 0));
        EXPECT_EQ(vertical[2]->colorAt(0.0), QColor(0, 0, 0));
        // With red as the current colour, the middle of the alpha slider is that same red at 0.5 *
        // 255 = 127.5, rounded to 128; only the alpha changes along it.
        EXPECT_EQ(vertical[0]->colorAt(0.5).alpha(), 128);
        EXPECT_EQ(vertical[0]->colorAt(0.5).red(), 255);
    }

    TEST_F(ColorPickerTest, LayoutConstantsComeFromTheConfiguration)
    {
        const ColorPicker::Config defaults = ColorPicker::defaultConfig();
        EXPECT_EQ(defaults.padding, 16);
        EXPECT_EQ(defaults.spacing, 8);
        EXPECT_EQ(defaults.colorGridMinimumSize, QSize(194, 150));
        EXPECT_EQ(defaults.buttonBoxTopPadding, 12);

        VqTest::TempFolder folder("vq-picker-");
        const std::string path = (folder.Path() / "ColorPickerConfig.ini").string();
        // Spacing is left out on purpose of the comparison below, where it must keep its default
        // of 8. @Size(200 160) is how QSettings writes a QSize. The temporary stream closes at the
        // end of this statement, so the file is complete before QSettings reads it.
        std::ofstream(path) << "Padding=10\n[ColorGrid]\nMinimumSize=@Size(200 160)\n[DialogButtons]\nTopPadding=4\n";
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        const ColorPicker::Config read = ColorPicker::loadConfig(settings);
        EXPECT_EQ(read.padding, 10);
        EXPECT_EQ(read.spacing, 8);
        EXPECT_EQ(read.colorGridMinimumSize, QSize(200, 160));
        EXPECT_EQ(read.buttonBoxTopPadding, 4);

        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        QWidget other;
        // polish reports through its result whether the widget was a colour picker; a plain
        // QWidget is turned down.
        EXPECT_FALSE(ColorPicker::polish(nullptr, &other, read));
        ASSERT_TRUE(ColorPicker::polish(nullptr, &picker, read));
        EXPECT_EQ(picker.findChild<ColorGrid*>()->minimumSize(), QSize(200, 160));
        // The padding of 10 is split up: the picker's layout takes it above and below only, and
        // the button box takes it left and right, with its own top padding of 4.
        EXPECT_EQ(picker.layout()->contentsMargins(), QMargins(0, 10, 0, 10));
        EXPECT_EQ(picker.findChild<QDialogButtonBox*>()->contentsMargins(), QMargins(10, 4, 10, 0));

        picker.show();
        QWidget* container = picker.findChild<QWidget*>("Container");
        auto* scrollArea = picker.findChild<QScrollArea*>();
        // Growing the container by hand shows that the scroll area follows its content's size at
        // run time and not just when polished.
        container->resize(container->width() + 10, container->height() + 10);
        QApplication::processEvents();
        const int frame = scrollArea->frameWidth();
        // The expected width leaves room for the vertical scroll bar beside the content, so it
        // would not cover any of it; the height adds only the frame on both sides.
        EXPECT_EQ(scrollArea->minimumSize(),
                  QSize(2 * frame + container->width() + scrollArea->verticalScrollBar()->sizeHint().width(), 2 * frame + container->height()));
    }

    TEST_F(ColorPickerTest, GeometryIsKeptUnderTheNameAndConfiguration)
    {
        // Clears the whole group, so the key found below must have been written by this picker and
        // not by an earlier run.
        QSettings().remove("ColorPicker");
        {
            ColorPicker picker(ColorPicker::ConfigurationRGB);
            picker.show();
            picker.hide();
        }
        EXPECT_TRUE(QSettings().contains("ColorPicker/ConfigurationRGB/WindowGeometry"));
        {
            ColorPicker picker(ColorPicker::ConfigurationRGBA, "Mine");
            // No parent was passed, yet the picker has one: the decoration wrapper it sits in.
            EXPECT_NE(qobject_cast<VqQtComponents::WindowDecorationWrapper*>(picker.parentWidget()), nullptr);
            picker.show();
            picker.hide();
        }
        // The key is built from the picker's name, "ColorPicker" when none is given, and the
        // configuration's name, so pickers that differ in either keep separate geometries.
        EXPECT_TRUE(QSettings().contains("Mine/ConfigurationRGBA/WindowGeometry"));
    }

    TEST_F(ColorPickerTest, APaletteThatFailsToImportIsNamedAsItIs)
    {
        VqTest::TempFolder folder("vq-palette-import-");
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        for (const char* hostile : VqTest::HostileNames)
        {
            if (std::string(hostile).find('"') != std::string::npos)
            {
                continue; // the file dialog's own field reads quotes as a list of names
            }
            const std::string path = (folder.Path() / (std::string(hostile) + ".pal")).string();
            std::ofstream(path) << "not a palette";
            SCOPED_TRACE(path);
            QString shown;
            // Two dialogs follow one another inside importPalette: the file dialog, then the
            // message about the failure. The second answer is registered from within the first,
            // before accept(), because the message box comes up while importPalette is still
            // running. Capturing by reference works since the locals outlive that call.
            VqTest::AnswerNextModal(
                [&](QWidget* modal)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    ASSERT_NE(dialog, nullptr);
                    VqTest::AnswerNextModal(
                        [&](QWidget* window)
                        {
                            auto* box = qobject_cast<QMessageBox*>(window);
                            ASSERT_NE(box, nullptr);
                            shown = VqTest::MessageBoxShows(*box);
                            box->button(QMessageBox::Ok)->click();
                        });
                    dialog->selectFile(QString::fromStdString(path));
                    // QFileDialog makes accept() protected while QDialog has it public. The cast
                    // only gets past that access rule; the call is virtual and still runs the file
                    // dialog's version.
                    static_cast<QDialog*>(dialog)->accept();
                });
            picker.importPalette();
            // The name must appear character for character, so any part of it read as markup or
            // otherwise altered in the message fails the comparison.
            EXPECT_EQ(shown.toStdString(), "Failed to import \"" + path + "\"");
        }
    }
} // namespace

namespace
{
    // A picker shown before any colour was given to it still starts from the colour it shows: the first
    // change of the user's is a step back to that colour, never to the mark of "nothing recorded yet".
    TEST_F(ColorPickerTest, AChangeBeforeAnyColourWasGivenUndoesToTheColourShown)
    {
        ColorPicker picker(ColorPicker::ConfigurationRGBA);
        QUndoStack* stack = picker.undoStack();
        const int start = stack->count();
        // Read before anything is set: this is the colour a user would see first, and so the one
        // that undo has to bring back.
        const VQ::Color shown = picker.currentColor();
        GradientSlider* alpha = sliders(picker)[0];
        alpha->setValue(100);
        ASSERT_EQ(stack->count(), start + 1);
        const VQ::Color changed = picker.currentColor();
        stack->undo();
        EXPECT_TRUE(near(picker.currentColor(), shown)) << picker.currentColor().GetR() << " " << picker.currentColor().GetA();
        // Redoing matters for the count below as well. A push onto a stack with an undone step
        // discards that step, which would leave start + 1 instead of start + 2.
        stack->redo();
        EXPECT_TRUE(near(picker.currentColor(), changed));
        // The colour given afterwards is recorded as a step of its own, from the colour shown.
        picker.setCurrentColor(VQ::Color(0.1f, 0.2f, 0.3f, 1.0f));
        EXPECT_EQ(stack->count(), start + 2);
    }
} // namespace

namespace
{
    // A host may close a picker as soon as it tells of a colour (a one-shot pick); the picker is then gone
    // in the middle of taking the colour.
    TEST_F(ColorPickerTest, APickerDestroyedWhenItTellsOfANewColourIsGoneSafely)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        // The two rounds differ in the picker's state: one has not been given any colour yet, the
        // other has a starting colour and so records an undo step for the change.
        for (const bool first : { true, false })
        {
            SCOPED_TRACE(first ? "the first colour" : "a later colour");
            auto* picker = new ColorPicker(ColorPicker::ConfigurationRGBA);
            const QPointer<ColorPicker> watched(picker);
            if (!first)
            {
                picker->setCurrentColor(VQ::Color(0.1f, 0.2f, 0.3f, 1.0f));
            }
            QObject listener;
            // The listener is the connection's context, so the connection ends with it at the
            // close of each round. The picker is deleted inside its own signal, with
            // setCurrentColor still on the call stack.
            QObject::connect(picker, &ColorPicker::currentColorChanged, &listener, [&] { delete picker; });
            picker->setCurrentColor(VQ::Color(0.7f, 0.6f, 0.5f, 0.5f));
            EXPECT_TRUE(watched.isNull());
        }
    }

    // The same listener met by an undo or a redo: the undo stack, a part of the picker, is still at work then.
    TEST_F(ColorPickerTest, APickerDestroyedWhenAnUndoTellsOfItsColourIsGoneSafely)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool undo : { true, false })
        {
            SCOPED_TRACE(undo ? "undo" : "redo");
            auto* picker = new ColorPicker(ColorPicker::ConfigurationRGBA);
            const QPointer<ColorPicker> watched(picker);
            const VQ::Color a(0.1f, 0.2f, 0.3f, 1.0f);
            picker->setCurrentColor(a);
            picker->setCurrentColor(VQ::Color(0.7f, 0.6f, 0.5f, 1.0f));
            // The stack belongs to the picker, so this pointer is not to be used once the listener
            // has deleted it.
            QUndoStack* stack = picker->undoStack();
            if (!undo)
            {
                // A redo needs an undone step. It is prepared before the listener is connected,
                // and its events are processed too, so that this first change is not among those
                // told.
                stack->undo();
                QCoreApplication::processEvents();
            }
            QObject listener;
            std::vector<VQ::Color> told;
            QObject::connect(picker, &ColorPicker::currentColorChanged, &listener, [&](const VQ::Color& color) {
                told.push_back(color);
                delete picker;
            });
            undo ? stack->undo() : stack->redo();
            // The checks wait until posted events are delivered, so a change told, or a picker
            // deleted, only after the stack's call returned is counted as well.
            QCoreApplication::processEvents();
            EXPECT_TRUE(watched.isNull());
            ASSERT_EQ(told.size(), 1u) << "the change is still told";
            // Undo tells the first colour and redo the second one: the listener hears the colour
            // the picker moved to, not the one it left.
            EXPECT_TRUE(near(told[0], undo ? a : VQ::Color(0.7f, 0.6f, 0.5f, 1.0f)));
        }
    }

    // A one-shot pick may close the picker as a typed colour arrives, from a field that is still handling its key:
    // deleted on the spot, or in a question's event loop where the deferred delete is delivered.
    TEST_F(ColorPickerTest, APickerClosedWhileAFieldHandlesItsKeyIsGoneSafely)
    {
        // A way to find one input field inside a picker, paired with the key press that makes this
        // field change the colour; the name only labels failures.
        struct Field
        {
            const char* name;
            std::function<QWidget*(ColorPicker&)> find;
            std::function<void(QWidget*)> type;
        };
        const Field fields[] = {
            { "hex digit", [](ColorPicker& p) { return p.findChild<VqQtComponents::ColorHexEdit*>()->findChild<QLineEdit*>(); },
              [](QWidget* edit)
              {
                  // Selecting everything first makes the typed F replace the old text instead of
                  // being added to it.
                  static_cast<QLineEdit*>(edit)->selectAll();
                  QTest::keyClick(edit, Qt::Key_F);
              } },
            { "red step", [](ColorPicker& p) { return p.findChild<VqQtComponents::ColorRGBAEdit*>()->findChild<VqQtComponents::DoubleSpinBox*>(); },
              [](QWidget* box) { QTest::keyClick(box, Qt::Key_Up); } },
            { "slider row step", [](ColorPicker& p) { return p.findChild<VqQtComponents::RGBSliders*>()->findChild<VqQtComponents::SpinBox*>(); },
              [](QWidget* box) { QTest::keyClick(box, Qt::Key_Up); } },
            { "hue slider key", [](ColorPicker& p) { return sliders(p)[1]; }, [](QWidget* slider) { QTest::keyClick(slider, Qt::Key_Up); } },
        };
        VqTest::ScopedFreedMemoryPoison poison;
        // Both loops share the one body below, so four fields and two ways of deleting give eight
        // rounds, each with a picker of its own.
        for (const Field& field : fields)
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(field.name);
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            auto* picker = new ColorPicker(ColorPicker::ConfigurationRGBA);
            const QPointer<ColorPicker> watched(picker);
            picker->setCurrentColor(VQ::Color(0.1f, 0.2f, 0.3f, 1.0f));
            // A widget receives focus only in an active window, so the picker has to be active
            // before setFocus is called.
            ASSERT_TRUE(VqTest::ShowActive(*picker));
            QWidget* target = field.find(*picker);
            ASSERT_NE(target, nullptr);
            target->setFocus();
            int heard = 0;
            QObject listener;
            QObject::connect(picker, &ColorPicker::currentColorChanged, &listener, [&] {
                ++heard;
                if (deferred)
                {
                    watched->deleteLater();
                    // Asking for DeferredDelete by type has the pending delete delivered right
                    // here, inside the signal, rather than after control is back in an event loop.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete watched.data();
                }
            });
            field.type(target);
            // Delivers what the key press left posted, so that a picker kept alive until the key
            // was handled has the chance to go before it is checked.
            QCoreApplication::sendPostedEvents();
            if (deferred)
            {
                // Held until the key is handled, the picker still tells the rest of the same colour (the hex field
                // gives its channels one by one).
                EXPECT_GE(heard, 1);
            }
            else
            {
                // Once deleted, the picker can send no further signal, so exactly one is heard
                // even from a field that changes the colour in several parts.
                EXPECT_EQ(heard, 1);
            }
            EXPECT_TRUE(watched.isNull());
            // Does nothing when the expectation above held, as deleting null has no effect. EXPECT
            // does not stop the test, so a picker that survived is removed here before the next
            // round.
            delete watched.data();
        }
    }
} // namespace
