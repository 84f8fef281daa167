/*
 * Drives four small widgets with events and calls, and reads the outcome from grabbed pixels,
 * signals, action states and the mouse grabber. Pictures are tested by filling a pixmap with one
 * flat colour and finding that colour again in a grab of the widget. Several tests change or
 * destroy a widget in the middle of an interaction: a label hidden while pressed or deleted by its
 * own click, a console deleted under its open menu, a button disabled while hovered. Guarded
 * pointers then tell whether a widget has gone without touching it.
 */
#include <VqToolsFramework/UI/UICore/AspectRatioAwarePixmapWidget.h>
#include <VqToolsFramework/UI/UICore/ClickableLabel.h>
#include <VqToolsFramework/UI/UICore/ConsoleTextEdit.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QContextMenuEvent>
#include <QTimer>
#include <QPointer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VqTest::EditorTest;

    QPixmap Filled(int width, int height, const QColor& colour)
    {
        QPixmap pixmap(width, height);
        pixmap.fill(colour);
        return pixmap;
    }

    //! The rectangle of pixels of one colour in a picture.
    QRect Extent(const QImage& image, const QColor& colour)
    {
        // Starts as a null rectangle, which is also the result when the colour is nowhere in the
        // image.
        QRect extent;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                if (image.pixelColor(x, y) == colour)
                {
                    // Uniting with the null rectangle gives the pixel itself; after that the
                    // rectangle grows just enough to hold each further pixel.
                    extent |= QRect(x, y, 1, 1);
                }
            }
        }
        return extent;
    }

    class SmallEditorWidgetsTest : public EditorTest
    {
    };

    TEST_F(SmallEditorWidgetsTest, APixmapIsDrawnCentredWithItsProportions)
    {
        VqToolsFramework::AspectRatioAwarePixmapWidget widget;
        EXPECT_TRUE(widget.hasHeightForWidth());
        // With no pixmap there are no proportions to follow, and -1 is Qt's answer for having no
        // preferred height.
        EXPECT_EQ(widget.heightForWidth(200), -1);
        widget.setPixmap(Filled(400, 100, Qt::red));
        // 200 wide is half of the picture's 400, so the height is half of its 100.
        EXPECT_EQ(widget.heightForWidth(200), 50);

        // At 300 wide the picture is 150 high. The 150 left over is split evenly, which puts its
        // top at 75.
        widget.setPixmap(Filled(100, 50, Qt::red));
        widget.resize(300, 300);
        EXPECT_EQ(Extent(widget.grab().toImage(), Qt::red), QRect(0, 75, 300, 150));
        // The odd pixel of height goes below the picture: 151 spare pixels halve to 75, so nothing
        // moves.
        widget.resize(300, 301);
        EXPECT_EQ(Extent(widget.grab().toImage(), Qt::red), QRect(0, 75, 300, 150));
        // Here the width is the limit. The picture stays 100 by 50 and its top lies at (300 - 50)
        // / 2 = 125.
        widget.resize(100, 300);
        EXPECT_EQ(Extent(widget.grab().toImage(), Qt::red), QRect(0, 125, 100, 50));
    }

    // A layout may ask for any width it can hold; a tall picture must not turn the answer negative.
    TEST_F(SmallEditorWidgetsTest, HeightForWidthStaysWithinWhatAWidgetCanBe)
    {
        struct Case
        {
            QSize pixmap;
            int width;
            int height;
        };
        // For the first case 1,500,000,000 * 20 / 10 is 3,000,000,000, more than an int can hold.
        // In the second, doubling the largest int and cutting it to 32 bits would give -2. The
        // product therefore needs a wider type and a cap at the largest widget size before it is
        // returned. The last case shows that ordinary sizes pass unchanged.
        const Case cases[] = {
            { QSize(10, 20), 1'500'000'000, QWIDGETSIZE_MAX },
            { QSize(1, 2), std::numeric_limits<int>::max(), QWIDGETSIZE_MAX },
            { QSize(400, 100), 200, 50 },
        };
        for (const Case& c : cases)
        {
            VqToolsFramework::AspectRatioAwarePixmapWidget widget;
            widget.setPixmap(Filled(c.pixmap.width(), c.pixmap.height(), Qt::red));
            EXPECT_EQ(widget.heightForWidth(c.width), c.height) << c.pixmap.width() << "x" << c.pixmap.height() << " at " << c.width;
        }
    }

    TEST_F(SmallEditorWidgetsTest, ALabelIsClickedOnlyByAPressAndAReleaseOverIt)
    {
        VqTest::RecordingTrace trace;
        VqToolsFramework::ClickableLabel label;
        label.setText("Open");
        label.resize(80, 20);
        label.show();
        QSignalSpy clicked(&label, &VqToolsFramework::ClickableLabel::clicked);

        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(10, 10));
        // x = 200 is beyond the label's width of 80. This release is no click and also uses up the
        // press, so the one that follows over the label has no press to pair with.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(200, 10));
        EXPECT_EQ(clicked.count(), 0);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(clicked.count(), 0) << "a release without a press";
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_FALSE(trace.Printfs().empty());
    }

    // The panel a label sits in may be hidden or disabled while the button is still down on it (a refresh, a busy
    // state): that label gets no release, and the mouse must not stay its own.
    TEST_F(SmallEditorWidgetsTest, ALabelHiddenOrDisabledWhilePressedGivesTheMouseBack)
    {
        for (const bool hide : { false, true })
        {
            SCOPED_TRACE(hide ? "hidden" : "disabled");
            QWidget window;
            // A child of the window, so it is freed with the window at the end of each pass.
            auto* label = new VqToolsFramework::ClickableLabel(&window);
            label->setText("Open");
            label->resize(80, 20);
            window.resize(200, 100);
            window.show();
            QSignalSpy clicked(label, &VqToolsFramework::ClickableLabel::clicked);
            QTest::mousePress(label, Qt::LeftButton, {}, QPoint(10, 10));
            // Unless the press made the label the mouse grabber, the later check that nobody holds
            // the mouse would prove nothing.
            ASSERT_EQ(QWidget::mouseGrabber(), label);
            if (hide)
            {
                // The window is back before the release arrives, so the label has to let go when
                // it is hidden. Looking at its visibility on the release would be too late.
                window.hide();
                window.show();
            }
            else
            {
                // The same in the other case: the label must react to the change of state itself,
                // since it is enabled again by the time the button comes up.
                window.setEnabled(false);
                window.setEnabled(true);
            }
            // Sent to the window at a point outside the label, so the label isn't told that the
            // button came up.
            QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(150, 80));
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
            EXPECT_EQ(clicked.count(), 0);
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
            EXPECT_EQ(clicked.count(), 1) << "the label clicks again once it is back";
        }
    }

    // A click may close what the label sits in (a warning row, a details panel): the release ends
    // without touching the label it was delivered to.
    TEST_F(SmallEditorWidgetsTest, AClickMayDeleteTheLabelOrItsParent)
    {
        for (const bool deleteParent : { false, true })
        {
            SCOPED_TRACE(deleteParent ? "parent" : "label");
            // Guarded pointers turn null when their widget is destroyed, whichever way that
            // happens.
            QPointer<QWidget> parent = new QWidget;
            QPointer<VqToolsFramework::ClickableLabel> label = new VqToolsFramework::ClickableLabel(parent);
            label->setText("Details");
            label->resize(80, 20);
            parent->show();
            int clicks = 0;
            QObject::connect(label, &VqToolsFramework::ClickableLabel::clicked,
                             [&]
                             {
                                 ++clicks;
                                 // Runs inside the signal, while the label is still handling its
                                 // release. Deleting the parent takes the label with it as its
                                 // child.
                                 delete (deleteParent ? static_cast<QWidget*>(parent) : label.data());
                             });
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
            EXPECT_EQ(clicks, 1);
            EXPECT_TRUE(label.isNull());
            EXPECT_EQ(parent.isNull(), deleteParent);
            // Frees the parent when just the label was deleted. In the other pass the pointer is
            // already null, and deleting null does nothing.
            delete parent;
        }
    }

    TEST_F(SmallEditorWidgetsTest, TheConsoleMenuFollowsTheTextAndItsSelection)
    {
        VqToolsFramework::ConsoleTextEdit console;
        // The console adds its menu entries to itself as actions, so they can be found without
        // opening the menu. The text must match exactly, including the ampersand that marks the
        // shortcut letter. A missing entry gives null, which the assertion below catches before
        // any entry is used.
        const auto entry = [&console](const char* text)
        {
            for (QAction* action : console.actions())
            {
                if (action->text() == text)
                {
                    return action;
                }
            }
            // The cast gives both returns the same type, which a lambda without a declared return
            // type requires.
            return static_cast<QAction*>(nullptr);
        };
        QAction* copy = entry("&Copy");
        QAction* selectAll = entry("Select &All");
        QAction* remove = entry("Delete");
        QAction* clear = entry("Clear");
        QAction* find = entry("Find");
        ASSERT_TRUE(copy && selectAll && remove && clear && find);
        EXPECT_EQ(clear->shortcut(), QKeySequence("Ctrl+Shift+C"));
        // With no text there is nothing to copy, select, delete or clear, whereas Find stays
        // available.
        for (QAction* action : { copy, selectAll, remove, clear })
        {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
        EXPECT_TRUE(find->isEnabled());

        // Key shortcuts reach the console only while its window is active and it has the focus.
        ASSERT_TRUE(VqTest::ShowActive(console));
        console.setFocus();
        console.appendPlainText("first line");
        EXPECT_TRUE(clear->isEnabled());
        EXPECT_TRUE(selectAll->isEnabled());
        // Copy and Delete need a selection, which this shortcut makes; text alone is enough for
        // Clear and Select All.
        QTest::keyClick(&console, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(copy->isEnabled());
        EXPECT_TRUE(remove->isEnabled());
        // All the text is selected, so deleting the selection empties the console, and the entries
        // that need text or a selection must switch off again.
        remove->trigger();
        EXPECT_TRUE(console.toPlainText().isEmpty());
        EXPECT_FALSE(copy->isEnabled());
        EXPECT_FALSE(clear->isEnabled());

        // The hidden Find entry does not fire.
        QSignalSpy searches(&console, &VqToolsFramework::ConsoleTextEdit::searchBarRequested);
        QTest::keyClick(&console, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(searches.count(), 1);
        // Switching search off must silence the shortcut too: the count stays at 1 after the
        // second Ctrl+F.
        console.setSearchEnabled(false);
        EXPECT_FALSE(console.searchEnabled());
        QTest::keyClick(&console, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(searches.count(), 1);
    }

    TEST_F(SmallEditorWidgetsTest, TheConsoleMayGoWhileItsMenuIsOpenOrFromAnEntryOfIt)
    {
        // An entry that destroys the console freed the menu still handling its key (valgrind: invalid write).
        const VqTest::ScopedFreedMemoryPoison poison;
        // In the first case the console is deleted from outside while its menu waits for input. In
        // the second the deletion comes from the menu's own Find entry, so the menu is still busy
        // with the key when its console goes.
        enum class Row
        {
            DestroyedUnderTheOpenMenu,
            DestroyedByTheChosenEntry,
        };
        for (const Row row : { Row::DestroyedUnderTheOpenMenu, Row::DestroyedByTheChosenEntry })
        {
            SCOPED_TRACE(static_cast<int>(row));
            auto* console = new VqToolsFramework::ConsoleTextEdit;
            QPointer<VqToolsFramework::ConsoleTextEdit> alive(console);
            ASSERT_TRUE(VqTest::ShowActive(*console));
            QObject::connect(console, &VqToolsFramework::ConsoleTextEdit::searchBarRequested, [console] { delete console; });
            bool menuSeen = false;
            // Opening the menu doesn't return until the menu closes, so the step that acts on it
            // is queued beforehand and runs from the menu's own event loop.
            QTimer::singleShot(0, [&menuSeen, console, row] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                menuSeen = menu != nullptr;
                // If no menu came up, the console is deleted here as well, and menuSeen stays
                // false for the check below to report.
                if (!menu || row == Row::DestroyedUnderTheOpenMenu)
                {
                    delete console;
                    return;
                }
                for (QAction* action : menu->actions())
                {
                    if (action->text() == "Find")
                    {
                        // Makes Find the current entry, so that the Return key sent to the menu
                        // chooses it.
                        menu->setActiveAction(action);
                    }
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(10, 10), console->viewport()->mapToGlobal(QPoint(10, 10)));
            // By the time this returns the console has been deleted, so from here on the test uses
            // only the guarded pointer and not the raw one.
            QApplication::sendEvent(console->viewport(), &open);
            EXPECT_TRUE(menuSeen);
            EXPECT_TRUE(alive.isNull());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            // Does nothing when the console is gone, as expected. If it survived, this frees it
            // before the next case.
            delete alive.data();
        }
    }

    TEST_F(SmallEditorWidgetsTest, BackspaceInTheConsoleIsNoShortcut)
    {
        QWidget window;
        QAction backspaceShortcut(QString("Back"), &window);
        backspaceShortcut.setShortcut(QKeySequence(Qt::Key_Backspace));
        // The window's shortcut competes for the key. Qt first asks the focused widget whether it
        // wants a key that is also a shortcut, and the console has to claim Backspace. Otherwise
        // the action would trigger and the text would stay "ab".
        window.addAction(&backspaceShortcut);
        auto* console = new VqToolsFramework::ConsoleTextEdit(&window);
        ASSERT_TRUE(VqTest::ShowActive(window));
        console->setFocus();
        console->setPlainText("ab");
        // Backspace removes the character before the cursor, so from the end "ab" becomes "a". At
        // the start it would remove nothing.
        console->moveCursor(QTextCursor::End);
        QSignalSpy triggered(&backspaceShortcut, &QAction::triggered);
        QTest::keyClick(console, Qt::Key_Backspace);
        EXPECT_EQ(triggered.count(), 0);
        EXPECT_EQ(console->toPlainText(), "a");
    }

    TEST_F(SmallEditorWidgetsTest, AnIconButtonShowsOnlyItsIconAndLightensItWhileHovered)
    {
        VqToolsFramework::IconButton button;
        button.setText("never drawn");
        // Centred in a 32 by 32 button, the 16 by 16 icon covers pixels 8 to 23 both ways, so (16,
        // 16) lies inside it.
        button.setIcon(QIcon(Filled(16, 16, QColor(0, 0, 200))));
        button.resize(32, 32);
        ASSERT_TRUE(VqTest::ShowExposed(button));
        const QImage normal = button.grab().toImage();
        EXPECT_EQ(normal.pixelColor(16, 16), QColor(0, 0, 200));

        // Hovering is simulated by sending the event by hand. The icon has no red at all, so a red
        // value above 100 can come only from lightening.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&button, &enter);
        const QImage hovered = button.grab().toImage();
        EXPECT_GT(hovered.pixelColor(16, 16).red(), 100) << "lightened";

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(0, 0, 200));

        // Here the button is disabled before the pointer enters it; the next test does it the
        // other way round.
        button.setEnabled(false);
        QCoreApplication::sendEvent(&button, &enter);
        EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(0, 0, 200)) << "a disabled button is not highlighted";

        // Smaller than its icon: scaled down with its proportions.
        VqToolsFramework::IconButton small;
        // The icon is twice as wide as high, so at the button's full width it would be 16 by 8.
        // The checks below ask for that proportion and for no more than the button's width.
        small.setIcon(QIcon(Filled(64, 32, QColor(0, 200, 0))));
        small.resize(16, 16);
        small.show();
        const QRect drawn = Extent(small.grab().toImage(), QColor(0, 200, 0));
        EXPECT_EQ(drawn.width(), 2 * drawn.height()) << drawn.width() << "x" << drawn.height();
        EXPECT_LE(drawn.width(), 16);
    }
    // A button that its own click disables (a save done, a step taken) still has the pointer over it:
    // it must not look as if it could be pressed again.
    TEST_F(SmallEditorWidgetsTest, AnIconButtonDisabledUnderThePointerIsNotHighlighted)
    {
        VqToolsFramework::IconButton button;
        button.setIcon(QIcon(Filled(16, 16, QColor(0, 0, 200))));
        button.resize(32, 32);
        ASSERT_TRUE(VqTest::ShowExposed(button));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&button, &enter);
        ASSERT_GT(button.grab().toImage().pixelColor(16, 16).red(), 100) << "lightened while hovered";

        // No leave event is sent, so the button still counts as hovered. Whether to lighten must
        // depend on its being enabled as well.
        button.setEnabled(false);
        EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(0, 0, 200));
        // No new enter event comes either: the hover has to be remembered while the button is
        // disabled.
        button.setEnabled(true);
        EXPECT_GT(button.grab().toImage().pixelColor(16, 16).red(), 100) << "enabled again with the pointer still over it";
    }

    TEST_F(SmallEditorWidgetsTest, AnIconButtonShowsItsIconAfterTheTwoIconsSwap)
    {
        // A toggle may swap the icon and the highlighted icon: the pictures must follow each icon,
        // not only some total of the two.
        const QIcon blue(Filled(16, 16, QColor(0, 0, 200)));
        const QIcon green(Filled(16, 16, QColor(0, 200, 0)));
        VqToolsFramework::IconButton button;
        button.setIcon(blue);
        button.setHighlightedIcon(green);
        button.resize(32, 32);
        ASSERT_TRUE(VqTest::ShowExposed(button));
        // This grab draws the blue icon before the swap. Without it there would be no earlier
        // picture that could be shown by mistake afterwards.
        EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(0, 0, 200));

        // After both calls the button holds the same two icons with their roles exchanged. A check
        // that merely added up the two icons' keys would see no change and keep showing blue.
        button.setIcon(green);
        button.setHighlightedIcon(blue);
        EXPECT_EQ(button.grab().toImage().pixelColor(16, 16), QColor(0, 200, 0));
    }
} // namespace
