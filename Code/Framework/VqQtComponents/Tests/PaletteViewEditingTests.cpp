/*
 * Drives the palette view as a user would, through clipboard commands, shortcuts, drag and drop
 * and context menus, and checks the resulting swatches, selection and undo stack. The editing
 * fixture adds helpers that speak in row numbers and colours; the drop fixture builds on it with a
 * style that paints the drop indicator, so feedback can be read from grabbed pixels. The tests
 * share an undo stack, a colour controller and a window that come from the base fixture, and
 * makeView has to run before the view is used. Events are sent straight to the viewport, so no
 * real drag from another program is needed.
 */
#include "PaletteViewFixture.h"

#include <Editor/AnswerModal.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

namespace
{
    using VqQtComponents::Palette;
    using VqQtComponents::PaletteView;
    using VqTest::NumberedColor;

    // The tests count on these three being absent from the numbered swatches: a colour the palette
    // already holds would be selected or refused instead of added.
    const VQ::Color NewA(1, 0, 0, 1);
    const VQ::Color NewB(0, 1, 0, 1);
    const VQ::Color NewC(1, 1, 0, 1);

    // Stands in for the editor's style: hands the drop indicator to the palette view.
    class DropIndicatorStyle : public QProxyStyle
    {
    public:
        // Building on a named style keeps the pixel checks from depending on the desktop's own
        // style.
        DropIndicatorStyle()
            : QProxyStyle("Fusion")
        {
            // Black stands out from what is around it, which is what the darkness test on the
            // grabbed images relies on.
            config.dropIndicatorColor = Qt::black;
            config.dropIndicatorWidth = 2;
        }
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override
        {
            // The view's static function gets the first say. When it returns false, or for another
            // primitive, drawing falls through to the base style.
            if (element == PE_IndicatorItemViewItemDrop && PaletteView::drawDropIndicator(this, option, painter, widget, config))
            {
                return;
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
        PaletteView::Config config = PaletteView::defaultConfig();
    };

    class PaletteViewEditingTest : public VqTest::PaletteViewTest
    {
    protected:
        // The list must not be empty, as its first row becomes the current one. Rows are selected
        // one at a time in the order given, which the cut test depends on.
        void select(std::initializer_list<int> rows)
        {
            view->selectionModel()->clearSelection();
            for (int row : rows)
            {
                view->selectionModel()->select(index(row), QItemSelectionModel::Select);
            }
            // NoUpdate moves the current index without touching the selection just built.
            view->selectionModel()->setCurrentIndex(index(*rows.begin()), QItemSelectionModel::NoUpdate);
        }
        // A set drops the order of selection, so tests can compare rows whatever order they were
        // selected in.
        std::set<int> selectedRows() const
        {
            std::set<int> rows;
            for (const QModelIndex& selected : view->selectionModel()->selectedIndexes())
            {
                rows.insert(selected.row());
            }
            return rows;
        }
        static void putOnClipboard(const QVector<VQ::Color>& colors)
        {
            // The clipboard takes ownership of the data, so it is not deleted here.
            auto* data = new QMimeData;
            Palette(colors).save(data);
            QApplication::clipboard()->setMimeData(data);
        }
        static QVector<VQ::Color> clipboardColors()
        {
            // Starts empty, so a clipboard without a palette gives an empty list.
            Palette palette;
            palette.load(QApplication::clipboard()->mimeData());
            return palette.colors();
        }
        // Finds an action by its visible text, so renaming a menu entry breaks the tests that look
        // for it. Returns null when nothing matches.
        QAction* action(const char* text) const
        {
            for (QAction* action : view->actions())
            {
                if (action->text() == text)
                {
                    return action;
                }
            }
            return nullptr;
        }
    };

    TEST_F(PaletteViewEditingTest, PastedColoursFillTheSelectionThenFollowIt)
    {
        makeView(8);
        select({ 2, 5 });
        // Three colours meet two selected swatches: the first two replace rows 2 and 5, the third
        // is inserted after the last selected row, at 6. The old swatch 6 moves to 7 and the count
        // grows from 8 to 9.
        putOnClipboard({ NewA, NewB, NewC });
        view->paste();
        ASSERT_EQ(count(), 9);
        EXPECT_TRUE(same(colorAt(2), NewA));
        EXPECT_TRUE(same(colorAt(5), NewB));
        EXPECT_TRUE(same(colorAt(6), NewC));
        EXPECT_TRUE(same(colorAt(7), NumberedColor(6)));
        EXPECT_EQ(selectedRows(), (std::set<int>{ 2, 5, 6, 7, 8 }));
        // Replacing and inserting are one step, so a single undo brings back both the old colours
        // and the old count.
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Paste swatches");
        stack.undo();
        EXPECT_EQ(count(), 8);
        EXPECT_TRUE(same(colorAt(2), NumberedColor(2)));
        EXPECT_TRUE(same(colorAt(5), NumberedColor(5)));
    }

    TEST_F(PaletteViewEditingTest, AColourTwiceOnTheClipboardIsPastedOnce)
    {
        // The clipboard may hold any palette, also one naming a colour twice; the palette keeps its
        // colours distinct.
        makeView(4);
        // Nothing is selected, so the colours go to the end. The second NewA is dropped, which
        // makes 4 + 2 = 6 swatches and not 7.
        putOnClipboard({ NewA, NewB, NewA });
        view->paste();
        ASSERT_EQ(count(), 6);
        EXPECT_TRUE(same(colorAt(4), NewA));
        EXPECT_TRUE(same(colorAt(5), NewB));
        EXPECT_EQ(selectedRows(), (std::set<int>{ 4, 5 }));

        stack.undo();
        // After the undo there are four swatches again. Three are selected but the clipboard has
        // two distinct colours, so rows 1 and 2 are replaced and row 3 is removed, leaving three.
        select({ 1, 2, 3 });
        view->paste();
        ASSERT_EQ(count(), 3);
        EXPECT_TRUE(same(colorAt(1), NewA));
        EXPECT_TRUE(same(colorAt(2), NewB));
    }

    TEST_F(PaletteViewEditingTest, SelectedSwatchesLeftOverArePasteRemovedInOneStep)
    {
        makeView(6);
        select({ 1, 3, 4 });
        // One colour for three selected swatches: row 1 is replaced, rows 3 and 4 go. What remains
        // is 0, NewA, 2, 5, so the old swatch 5 is now at row 3.
        putOnClipboard({ NewA });
        view->paste();
        ASSERT_EQ(count(), 4);
        EXPECT_TRUE(same(colorAt(1), NewA));
        EXPECT_TRUE(same(colorAt(3), NumberedColor(5)));
        EXPECT_EQ(selectedRows(), (std::set<int>{ 1 }));
        stack.undo();
        ASSERT_EQ(count(), 6);
        // Checks every row, since an undo that put the removed swatches back in the wrong places
        // would still restore the count.
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_TRUE(same(colorAt(i), NumberedColor(i))) << i;
        }
    }

    TEST_F(PaletteViewEditingTest, PastingKnownColoursOnlySelectsThem)
    {
        makeView(5);
        putOnClipboard({ NumberedColor(3), NumberedColor(1) });
        // The action is disabled because the clipboard offers nothing new, yet calling paste
        // directly still works and selects the swatches that hold those colours.
        EXPECT_FALSE(action("Paste")->isEnabled());
        view->paste();
        EXPECT_EQ(count(), 5);
        EXPECT_EQ(selectedRows(), (std::set<int>{ 1, 3 }));
        EXPECT_TRUE(same(colorAt(3), NumberedColor(3)));

        putOnClipboard({ NumberedColor(3), NewA });
        // One new colour among known ones is enough to enable the action.
        EXPECT_TRUE(action("Paste")->isEnabled());
    }

    TEST_F(PaletteViewEditingTest, CutIsOneUndoStepAndTheClipboardKeepsTheColours)
    {
        makeView(6);
        // Out of row order on purpose, for the clipboard check at the end. Removing 1, 2 and 4
        // from six leaves 0, 3 and 5, so row 1 then holds the old swatch 3.
        select({ 1, 4, 2 });
        EXPECT_TRUE(action("Cut")->isEnabled());
        view->cut();
        ASSERT_EQ(count(), 3);
        EXPECT_TRUE(same(colorAt(1), NumberedColor(3)));
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Cut swatches");
        stack.undo();
        ASSERT_EQ(count(), 6);
        EXPECT_TRUE(same(colorAt(4), NumberedColor(4)));
        // Read after the undo: undoing brings the swatches back but leaves the clipboard alone.
        // The colours come in the order they were selected, 1 then 4, where row order would give 1
        // then 2.
        const QVector<VQ::Color> cut = clipboardColors();
        ASSERT_EQ(cut.size(), 3);
        EXPECT_TRUE(same(cut[0], NumberedColor(1)));
        EXPECT_TRUE(same(cut[1], NumberedColor(4)));
    }

    TEST_F(PaletteViewEditingTest, ACommandThatChangesNothingLeavesNoUndoStep)
    {
        // Undo must not offer a step that does nothing. The drag runs to its end at once here, with nothing
        // taking the drop.
        const struct
        {
            const char* name;
            std::function<void()> run;
        } rows[] = {
            { "a drag that drops nowhere",
              [this]
              {
                  const QPoint start = centreOf(1);
                  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
                  // The first move of 2 pixels is a small jitter; the next two lie beyond the
                  // distance at which Qt counts a press as a drag.
                  for (int dx : { 2, QApplication::startDragDistance() + 4, QApplication::startDragDistance() + 8 })
                  {
                      const QPoint at = start + QPoint(dx, 0);
                      // Built by hand so that the event carries the left button as held while no
                      // button changes, as in a real drag.
                      QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                       Qt::NoModifier);
                      QApplication::sendEvent(view->viewport(), &move);
                  }
                  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start);
              } },
            { "a cut of nothing", [this] { view->cut(); } },
            { "a paste of known colours",
              [this]
              {
                  putOnClipboard({ NumberedColor(3) });
                  view->paste();
              } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Each case gets a new view, but the undo stack belongs to the fixture and lives on,
            // so it is cleared as well.
            makeView(5);
            stack.clear();
            row.run();
            ASSERT_EQ(count(), 5);
            EXPECT_TRUE(same(colorAt(1), NumberedColor(1)));
            EXPECT_EQ(stack.count(), 0);
            EXPECT_FALSE(stack.canUndo());
        }

        // A command that does change the palette still leaves its one step.
        select({ 2 });
        view->cut();
        EXPECT_EQ(count(), 4);
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Cut swatches");
    }

    TEST_F(PaletteViewEditingTest, ShortcutsWorkWhileTheViewHasFocus)
    {
        makeView(5);
        view->setFocus();
        // The click selects swatch 1, which is what both the copy and the delete then act on.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(1));
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        ASSERT_EQ(clipboardColors().size(), 1);
        EXPECT_TRUE(same(clipboardColors()[0], NumberedColor(1)));
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_EQ(count(), 4);
        // The deleted swatch was the whole selection, so there is nothing left to remove.
        EXPECT_FALSE(action("Remove")->isEnabled());
    }

    TEST_F(PaletteViewEditingTest, UpdateToCurrentNeedsOneSwatchAndANewColour)
    {
        makeView(4);
        // The same action object is checked throughout, so its state has to follow changes of the
        // selection, of the controller's colour and of the palette itself.
        QAction* update = action("Update to current");
        ASSERT_NE(update, nullptr);
        EXPECT_FALSE(update->isEnabled());
        select({ 2 });
        EXPECT_TRUE(update->isEnabled()); // black is not in the palette
        // Swatch 0 already has this colour, and updating swatch 2 to it would make a repeat.
        controller.setColor(NumberedColor(0));
        EXPECT_FALSE(update->isEnabled());
        controller.setColor(NewB);
        ASSERT_TRUE(update->isEnabled());
        update->trigger();
        EXPECT_TRUE(same(colorAt(2), NewB));
        EXPECT_FALSE(update->isEnabled()); // the palette holds it now
        select({ 1, 3 });
        EXPECT_FALSE(update->isEnabled());
    }

    TEST_F(PaletteViewEditingTest, DropZonesAndTheirIndicators)
    {
        // Swatches are 16 pixels wide with gaps of 4, so columns start at 0, 20, 40 and so on. The
        // second line starts at y = 20 and holds swatches 5 and 6.
        makeView(7); // five columns
        struct Case
        {
            QPoint point;
            // -1 means the point is on a swatch, which a drop would replace; another value is the
            // row to insert before, with 7 meaning the end.
            int row;
            QRect indicator;
        };
        // At (37, 18) the x lies in the gap after column 1, which ends at 35, so the row is 2. At
        // (90, 30) there is no swatch, and the indicator stands right of swatch 6, at x = 36 on
        // the second line.
        const Case cases[] = {
            { QPoint(8, 8), -1, QRect(0, 0, 16, 16) },
            { QPoint(18, 8), 1, QRect(QPoint(16, 0), QPoint(20, 15)) }, // the gap left of swatch 1
            { QPoint(37, 18), 2, QRect(QPoint(36, 0), QPoint(40, 15)) }, // the row gap counts too
            { QPoint(90, 30), 7, QRect(QPoint(36, 20), QPoint(40, 35)) }, // past the last swatch
        };
        for (const Case& c : cases)
        {
            const QModelIndex at = view->indexAt(c.point);
            const int row = view->getRootRow(c.point, at);
            EXPECT_EQ(row, c.row) << c.point.x() << "," << c.point.y();
            EXPECT_EQ(view->getDropIndicatorRect(at, row), c.indicator) << c.point.x() << "," << c.point.y();
        }
        // With neither a swatch nor a row there is no place to mark, so the rectangle is null.
        EXPECT_TRUE(view->getDropIndicatorRect(QModelIndex(), -1).isNull());
    }

    class PaletteViewDropTest : public PaletteViewEditingTest
    {
    protected:
        void SetUp() override
        {
            makeView(7);
            view->setStyle(&style);
        }
        // The window has to go first. The style is a member of this class and is destroyed before
        // the base fixture's members, so a view living in the base would otherwise outlast the
        // style it uses.
        void TearDown() override { window.reset(); }

        // Fills the shared MIME data, sends an enter and then a move, and returns whether the move
        // was accepted. Qt expects the enter first, as a real drag would deliver it.
        bool dragTo(const QPoint& point, const QVector<VQ::Color>& colors)
        {
            Palette(colors).save(&mime);
            QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &enter);
            QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            return move.isAccepted();
        }
        // Drops the data that the last dragTo stored, so it has to follow one.
        bool dropAt(const QPoint& point)
        {
            QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &drop);
            return drop.isAccepted();
        }
        // The three channels add up to at most 765. Black gives 0 and passes, while a pure primary
        // such as red gives 255 and does not.
        bool dark(const QImage& image, int x, int y) const
        {
            const QRgb pixel = image.pixel(x, y);
            return qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 150;
        }

        DropIndicatorStyle style;
        QMimeData mime;
    };

    TEST_F(PaletteViewDropTest, OneColourOntoASwatchShowsAFrameAndReplacesIt)
    {
        ASSERT_TRUE(dragTo(centreOf(1), { NewA }));
        const QImage feedback = view->viewport()->grab().toImage();
        // Swatch 1 covers x 20 to 35 and y 0 to 15, so (28, 17) is just below it and (18, 8) just
        // left of it: both belong to a frame. (8, 17) is below swatch 0 and must stay clear.
        EXPECT_TRUE(dark(feedback, 28, 17)); // frame under swatch 1
        EXPECT_TRUE(dark(feedback, 18, 8));
        EXPECT_FALSE(dark(feedback, 8, 17));
        ASSERT_TRUE(dropAt(centreOf(1)));
        EXPECT_TRUE(same(colorAt(1), NewA));
        EXPECT_EQ(count(), 7);
        stack.undo();
        EXPECT_TRUE(same(colorAt(1), NumberedColor(1)));
    }

    TEST_F(PaletteViewDropTest, BetweenSwatchesShowsALineAndInserts)
    {
        ASSERT_TRUE(dragTo(QPoint(18, 8), { NewA, NewB }));
        const QImage feedback = view->viewport()->grab().toImage();
        EXPECT_TRUE(dark(feedback, 18, 8));
        // The point below swatch 1 tells a line from a frame: the gap on its left is dark in both
        // cases, this one just for the frame.
        EXPECT_FALSE(dark(feedback, 28, 17));
        ASSERT_TRUE(dropAt(QPoint(18, 8)));
        ASSERT_EQ(count(), 9);
        EXPECT_TRUE(same(colorAt(1), NewA));
        EXPECT_TRUE(same(colorAt(2), NewB));
        EXPECT_TRUE(same(colorAt(3), NumberedColor(1)));
        const QImage after = view->viewport()->grab().toImage();
        EXPECT_FALSE(dark(after, 18, 8)); // feedback gone after the drop
    }

    TEST_F(PaletteViewDropTest, KnownColoursAreRefusedWithoutFeedback)
    {
        // A single known colour refuses the whole drag, although NewA on its own could be inserted
        // here.
        EXPECT_FALSE(dragTo(QPoint(18, 8), { NewA, NumberedColor(4) }));
        EXPECT_FALSE(dark(view->viewport()->grab().toImage(), 18, 8));
        // The drop is sent even after the refused move, so the view has to check again by itself.
        EXPECT_FALSE(dropAt(QPoint(18, 8)));
        EXPECT_EQ(count(), 7);
        EXPECT_FALSE(dragTo(centreOf(2), { NewA, NewB })); // two colours cannot replace one swatch
    }

    TEST_F(PaletteViewEditingTest, ContextMenuOnlyOverSwatches)
    {
        makeView(3);
        QSignalSpy elsewhere(view, &PaletteView::unselectedContextMenuRequested);
        bool menuShown = false;
        // A menu opened with exec runs its own event loop, so something has to close it from
        // inside or the test would hang. It records whether the popup really was a menu.
        const auto closeMenu = [&menuShown] {
            if (QWidget* popup = QApplication::activePopupWidget())
            {
                menuShown = qobject_cast<QMenu*>(popup) != nullptr;
                popup->close();
            }
        };

        // Queued before the event is sent: should a menu open after all, the timer fires in its
        // loop and closes it. Otherwise processEvents below runs the timer and it finds no popup.
        QTimer::singleShot(0, closeMenu);
        QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(90, 10), view->viewport()->mapToGlobal(QPoint(90, 10)));
        QApplication::sendEvent(view->viewport(), &empty);
        QApplication::processEvents();
        EXPECT_FALSE(menuShown);
        // Over empty space the view asks its owner instead, passing the global position so that
        // the owner can open a menu right there.
        ASSERT_EQ(elsewhere.count(), 1);
        EXPECT_EQ(elsewhere.at(0).at(0).toPoint(), view->viewport()->mapToGlobal(QPoint(90, 10)));

        VqTest::AnswerNextPopup([closeMenu](QWidget*) { closeMenu(); });
        QContextMenuEvent onSwatch(QContextMenuEvent::Mouse, centreOf(1), view->viewport()->mapToGlobal(centreOf(1)));
        QApplication::sendEvent(view->viewport(), &onSwatch);
        EXPECT_TRUE(menuShown);
        // Still 1 from before: over a swatch the view shows its own menu and does not emit the
        // signal as well.
        EXPECT_EQ(elsewhere.count(), 1);
    }

    TEST_F(PaletteViewEditingTest, TheWindowMayCloseWhileAContextMenuOfTheViewIsOpen)
    {
        // Over a swatch the view's own menu opens; elsewhere its owner opens one (the colour picker's
        // palette menu). The picker may close while either is up.
        for (const bool overASwatch : { true, false })
        {
            SCOPED_TRACE(overASwatch ? "over a swatch" : "over empty space");
            makeView(3);
            // Lives outside the window, so destroying the window leaves this menu intact while its
            // exec is still returning.
            QMenu ownersMenu;
            ownersMenu.addAction(QStringLiteral("Add"));
            // With the menu as context object the connection ends with it. The exec runs inside
            // the view's signal, so in this case the view is destroyed while it is still emitting.
            QObject::connect(view, &PaletteView::unselectedContextMenuRequested, &ownersMenu, [&ownersMenu](const QPoint& at) { ownersMenu.exec(at); });
            bool opened = false;
            VqTest::AnswerNextPopup(
                [&](QWidget* popup)
                {
                    opened = true;
                    popup->close();
                    // Destroys the view while its context menu handler is still on the call stack.
                    // Once the menu returns, that handler must not touch the view's members again.
                    window.reset();
                });
            const QPoint at = overASwatch ? centreOf(1) : QPoint(90, 10);
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &request);
            // Without this check a menu that never opened would leave the case untested.
            EXPECT_TRUE(opened);
            EXPECT_EQ(window, nullptr);
        }
    }
} // namespace
