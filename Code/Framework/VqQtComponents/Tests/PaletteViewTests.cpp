/*
 * Checks how a palette view lays out its swatches, answers mouse and keyboard, paints and takes
 * its configuration. A test calls makeView, acts on the view, the controller or the undo stack,
 * and reads the outcome back from item geometry, the palette's colours or the add button. With the
 * default sizes a cell is 16 pixels square with gaps of 4, so the usual 100-pixel viewport holds
 * (100 + 4) / 20 = 5 columns; most expected positions follow from that. Layout can lag behind a
 * change, so a position that depends on an insertion is read after processEvents.
 */
#include "PaletteViewFixture.h"

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleData.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/AddSwatch.h>

#include <Common/TempFolder.h>

#include <QSettings>
#include <QStyleFactory>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace
{
    using VqQtComponents::PaletteView;
    using VqTest::NumberedColor;

    class PaletteViewLayoutTest : public VqTest::PaletteViewTest
    {
    protected:
        // Looked up by object name at every call, because makeView replaces the view and with it
        // the button; a pointer kept across two makeView calls would dangle.
        QWidget* addButton() const { return view->findChild<QWidget*>("addColorButton"); }
    };

    TEST_F(PaletteViewLayoutTest, CellsWrapAndTheAddButtonTakesTheNextCell)
    {
        struct Case
        {
            int colors;
            int width;
            // The button occupies the cell after the last swatch. With 9 colours that is cell 9,
            // row 1 and column 4, hence (4 * 20, 1 * 20) = (80, 20).
            QPoint addCell; // top-left of the add button's cell
            // Rows of 16 with gaps of 4 between them, the button's row included: three rows need 3
            // * 16 + 2 * 4 = 56, and the four rows of the narrow case need 76.
            int height;
        };
        const Case cases[] = {
            { 9, 100, QPoint(80, 20), 36 }, // five columns: the add button ends the second row
            { 10, 100, QPoint(0, 40), 56 }, // alone in a third row
            { 0, 100, QPoint(0, 0), 16 },
            { 3, 10, QPoint(0, 60), 76 }, // narrower than one cell: one column
        };
        for (const Case& c : cases)
        {
            makeView(c.colors, c.width);
            // Stops here if a frame or scroll bar took some of the width, since the expected
            // columns would then no longer apply.
            ASSERT_EQ(view->viewport()->contentsRect().width(), c.width);
            EXPECT_EQ(addButton()->geometry(), QRect(c.addCell, QSize(16, 16))) << c.colors << " colours";
            EXPECT_EQ(view->sizeHint().height(), c.height) << c.colors << " colours";
            // The middle of the button's cell gives no index: the button takes up a cell but is
            // not a row of the model.
            EXPECT_EQ(view->indexAt(c.addCell + QPoint(8, 8)), QModelIndex());
        }
        makeView(9);
        // Five cells and the four gaps between them, 5 * 16 + 4 * 4 = 96, not the 100 pixels
        // available.
        EXPECT_EQ(view->sizeHint().width(), 96);
        // x = 30 lies in column 1 (20 to 35) and y = 25 in row 1 (20 to 35), so the row is 1 * 5 +
        // 1 = 6.
        EXPECT_EQ(view->indexAt(QPoint(30, 25)).row(), 6);
        EXPECT_FALSE(view->indexAt(QPoint(18, 5)).isValid()); // in the gap
    }

    TEST_F(PaletteViewLayoutTest, MarginsAndSpacingMoveTheCells)
    {
        makeView(9);
        view->setMarginSize(QSize(3, 2));
        view->setItemHorizontalSpacing(2);
        EXPECT_EQ(view->viewport()->contentsMargins(), QMargins(3, 2, 3, 2));
        // (94 + 2) / 18 = 5 columns, cells 18 pixels apart, starting at the margin.
        EXPECT_EQ(view->itemGeometry(6), QRect(QPoint(3 + 18, 2 + 20), QSize(16, 16)));
        // The button has to follow the item size, or it would no longer fit the cell that the
        // layout reserves for it.
        view->setItemSize(QSize(10, 10));
        EXPECT_EQ(addButton()->size(), QSize(10, 10));
    }

    // Left and Right stop at the ends of a grid row, Up and Down stay put when there is no swatch
    // in that direction, and Tab and Backtab wrap around the whole palette. Down from 2 would
    // reach 7, one past the last swatch, so it stays at 2.
    TEST_F(PaletteViewLayoutTest, KeyboardMovesWithinTheGrid)
    {
        makeView(7); // five columns: 0-4 and 5-6
        // Without this an item view leaves Tab and Backtab to move the keyboard focus, and the two
        // Tab cases would not move the current swatch.
        view->setTabKeyNavigation(true);
        view->setFocus();
        struct Case
        {
            int from;
            Qt::Key key;
            int to; // the same row: no move
        };
        const Case cases[] = {
            { 4, Qt::Key_Right, 4 }, { 3, Qt::Key_Right, 4 }, { 5, Qt::Key_Left, 5 },    { 6, Qt::Key_Up, 1 },
            { 1, Qt::Key_Down, 6 },  { 2, Qt::Key_Down, 2 },  { 6, Qt::Key_Tab, 0 },     { 0, Qt::Key_Backtab, 6 },
            { 3, Qt::Key_Home, 0 },  { 3, Qt::Key_End, 6 },   { 3, Qt::Key_PageDown, 3 }, { 0, Qt::Key_Up, 0 },
        };
        for (const Case& c : cases)
        {
            // Each case sets its own start, so no case depends on where the previous key led.
            view->setCurrentIndex(index(c.from));
            QTest::keyClick(view, c.key);
            EXPECT_EQ(view->currentIndex().row(), c.to) << c.from << " by key " << c.key;
        }
    }

    TEST_F(PaletteViewLayoutTest, AddButtonAppendsTheCurrentColourOnce)
    {
        makeView(3);
        controller.setColor(NumberedColor(1));
        // Colour 1 is already among the three swatches, so there is nothing to add.
        EXPECT_FALSE(addButton()->isEnabled());
        controller.setColor(VQ::Color(1, 0, 0, 1));
        ASSERT_TRUE(addButton()->isEnabled());

        QTest::mouseClick(addButton(), Qt::LeftButton, {}, QPoint(8, 8));
        ASSERT_EQ(count(), 4);
        EXPECT_TRUE(same(colorAt(3), VQ::Color(1, 0, 0, 1)));
        EXPECT_FALSE(addButton()->isEnabled());
        // The new swatch takes the button's old cell at (60, 0). The button moves one cell on when
        // the pending layout runs, which needs the event loop.
        QApplication::processEvents();
        EXPECT_EQ(addButton()->pos(), QPoint(80, 0)); // moved on by the delayed layout

        // Removing the swatch gives the button back: the palette lacks the colour again.
        stack.undo();
        EXPECT_EQ(count(), 3);
        EXPECT_TRUE(addButton()->isEnabled());
        controller.setColor(VQ::Color(0, 1, 0, 1));
        EXPECT_TRUE(addButton()->isEnabled());

        // The keyboard route must add the colour just as a click does; green is new to the
        // palette, so the count goes from 3 to 4.
        QTest::keyClick(addButton(), Qt::Key_Space);
        EXPECT_EQ(count(), 4);
    }

    // The add button is enabled exactly while the palette lacks the current colour, however the
    // palette came to hold it or lose it.
    TEST_F(PaletteViewLayoutTest, TheAddButtonFollowsWhetherThePaletteHoldsTheCurrentColour)
    {
        makeView(3);
        const VQ::Color red(1, 0, 0, 1);
        controller.setColor(red);
        const struct
        {
            // Printed when a step fails, as the steps share the same two checks.
            const char* name;
            // Runs when its step is reached, not when the table is built, so each change acts on
            // the state left by the steps before it. The order of the rows therefore matters: the
            // undo and redo rows need the addition above them.
            std::function<void()> change;
            bool enabled;
            int count;
        } steps[] = {
            { "added by another route", [&] { view->tryAddColor(red); }, false, 4 },
            { "then the button clicked", [&] { QTest::mouseClick(addButton(), Qt::LeftButton, {}, QPoint(8, 8)); }, false, 4 },
            { "the addition undone", [&] { stack.undo(); }, true, 3 },
            { "and redone", [&] { stack.redo(); }, false, 4 },
            { "undone again", [&] { stack.undo(); }, true, 3 },
            { "added by the button", [&] { QTest::mouseClick(addButton(), Qt::LeftButton, {}, QPoint(8, 8)); }, false, 4 },
            { "a click on the disabled button", [&] { QTest::mouseClick(addButton(), Qt::LeftButton, {}, QPoint(8, 8)); }, false, 4 },
        };
        // Red differs from every numbered colour, whose blue is 0.9, so the button has to start
        // enabled.
        ASSERT_TRUE(addButton()->isEnabled());
        for (const auto& step : steps)
        {
            step.change();
            EXPECT_EQ(addButton()->isEnabled(), step.enabled) << step.name;
            EXPECT_EQ(count(), step.count) << step.name;
        }
    }

    TEST_F(PaletteViewLayoutTest, SelectionIsAnnouncedAsColoursExceptForRightClicks)
    {
        makeView(6);
        QSignalSpy selected(view, &PaletteView::selectedColorsChanged);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(2));
        ASSERT_EQ(selected.count(), 1);
        auto colors = selected.at(0).at(0).value<QVector<VQ::Color>>();
        ASSERT_EQ(colors.size(), 1);
        EXPECT_TRUE(same(colors[0], NumberedColor(2)));

        // Shift extends the selection from swatch 2 to swatch 4, and the signal carries all three
        // colours, not just the newly added ones.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(4));
        ASSERT_EQ(selected.count(), 2);
        EXPECT_EQ(selected.at(1).at(0).value<QVector<VQ::Color>>().size(), 3);

        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centreOf(0));
        EXPECT_TRUE(view->selectionModel()->isSelected(index(0)));
        // The right click does change the selection, as the check above shows, yet the signal
        // count stays at 2.
        EXPECT_EQ(selected.count(), 2);
        QApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(5));
        // The next left click is announced again, so the silence does not outlast the right click.
        EXPECT_EQ(selected.count(), 3);
    }

    TEST_F(PaletteViewLayoutTest, SwatchesArePaintedInTheirCellsGammaAdjustedWhenAsked)
    {
        makeView(2);
        const QImage plain = view->viewport()->grab().toImage();
        const QColor first = VqQtComponents::toQColor(NumberedColor(0));
        // (8, 8) is the middle of the first cell, and (28, 8) below that of the second, which
        // starts at x = 20.
        EXPECT_EQ(QColor(plain.pixel(8, 8)).rgb(), first.rgb());
        EXPECT_EQ(QColor(plain.pixel(28, 8)).rgb(), VqQtComponents::toQColor(NumberedColor(1)).rgb());

        view->setGammaEnabled(true);
        view->setGamma(2.2);
        const QImage adjusted = view->viewport()->grab().toImage();
        const QColor expected = VqQtComponents::toQColor(VqQtComponents::AdjustGamma(NumberedColor(1), 2.2f));
        // A difference of 1 per channel allows for rounding between the two ways of reaching the
        // 8-bit colour.
        EXPECT_NEAR(qRed(adjusted.pixel(28, 8)), expected.red(), 1);
        EXPECT_NEAR(qGreen(adjusted.pixel(28, 8)), expected.green(), 1);
        EXPECT_NE(adjusted.pixel(28, 8), plain.pixel(28, 8));
    }

    TEST_F(PaletteViewLayoutTest, DefaultColoursAreElevenAndNotUndoable)
    {
        makeView(0);
        view->addDefaultRGBColors();
        ASSERT_EQ(count(), 11);
        // Nothing reaches the undo stack, so an undo cannot take the default colours away.
        EXPECT_EQ(stack.count(), 0);
        EXPECT_EQ(VqQtComponents::toQColor(colorAt(0)), QColor(191, 40, 40));
        EXPECT_EQ(VqQtComponents::toQColor(colorAt(10)), QColor(77, 116, 33));
    }

    TEST_F(PaletteViewLayoutTest, ConfigurationFileAndItsFallbacks)
    {
        VqTest::TempFolder folder("vqpaletteview-");
        const QString path = QString::fromStdString((folder.Path() / "PaletteViewConfig.ini").string());
        {
            // Lives in a block of its own because the destructor of QSettings writes pending
            // changes, so the file is complete before it is opened for reading.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("DropIndicator/width", 3);
            settings.setValue("DropIndicator/color", "#ff8000");
            settings.setValue("HorizontalSpacing", 6);
            settings.setValue("MarginSize", "not a size");
        }
        QSettings settings(path, QSettings::IniFormat);
        const PaletteView::Config config = PaletteView::loadConfig(settings);
        EXPECT_EQ(config.dropIndicatorWidth, 3);
        EXPECT_EQ(config.dropIndicatorColor, QColor(255, 128, 0));
        EXPECT_EQ(config.horizontalSpacing, 6);
        // VerticalSpacing was not written, so its default of 4 stands in.
        EXPECT_EQ(config.verticalSpacing, 4);
        // A key that is present but cannot be converted yields an invalid QSize of -1 by -1,
        // unlike an absent key, which gives the default 0 by 0 checked below.
        EXPECT_EQ(config.marginSize, QSize(-1, -1));

        QSettings empty(QString::fromStdString((folder.Path() / "missing.ini").string()), QSettings::IniFormat);
        const PaletteView::Config defaults = PaletteView::loadConfig(empty);
        EXPECT_EQ(defaults.marginSize, QSize(0, 0));
        EXPECT_EQ(defaults.dropIndicatorColor, QColor(Qt::white));

        makeView(9);
        // Qt keeps contents margins at 0 or more, so the unreadable size leaves none.
        EXPECT_TRUE(PaletteView::polish(view->style(), view, config));
        EXPECT_EQ(view->viewport()->contentsMargins(), QMargins(0, 0, 0, 0));
        // One cell of 16 plus the configured spacing of 6, with no margin before it.
        EXPECT_EQ(view->itemGeometry(1).left(), 22);
        PaletteView::Config margins = config;
        margins.marginSize = QSize(2, 3);
        margins.verticalSpacing = 1;
        EXPECT_TRUE(PaletteView::polish(view->style(), view, margins));
        EXPECT_EQ(view->viewport()->contentsMargins(), QMargins(2, 3, 2, 3));
        // Swatch 6 falls in row 1, column 2. Rows are 16 + 1 = 17 apart, which puts it at (46,
        // 20).
        EXPECT_EQ(view->itemGeometry(6).topLeft(), QPoint(2 + 2 * 22, 3 + 17)); // (96 + 6) / 22 = 4 columns
        // A plain widget is refused, and the return value tells the caller that the view's
        // configuration was not applied.
        EXPECT_FALSE(PaletteView::polish(view->style(), window.get(), config));
    }

    TEST_F(PaletteViewLayoutTest, APolishedViewFollowsEveryReloadOfTheStyleFiles)
    {
        makeView(3);
        VqQtComponents::Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        EXPECT_TRUE(PaletteView::polish(&style, view, PaletteView::defaultConfig()));
        // Membership of this set is what is checked here; no style file is reloaded.
        EXPECT_TRUE(style.data().repolishSet.contains(view));
    }
} // namespace
