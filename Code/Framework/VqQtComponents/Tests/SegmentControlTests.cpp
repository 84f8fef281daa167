/*
 * Exercises a bar of segment buttons on its own and inside a control that pairs each tab with a
 * page widget. The tests drive the public calls and real mouse clicks, then compare indices,
 * texts, button geometry and rendered colour, with signal spies counting the announcements. Two
 * rules run through them: bar and page stack must stay in step however a tab or page comes or
 * goes, and a page taken out by the control's own calls stays alive and passes to the caller.
 * Several tests therefore delete pages by hand once their tabs are gone.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/SegmentControl.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::SegmentBar;
    using VqQtComponents::SegmentControl;
    using VqQtComponents::Style;

    class SegmentControlTest : public VqTest::EditorTest
    {
    protected:
        // Walks the bar in tab order and notes which of the four style classes a button carries. A
        // button with none adds nothing and one with two adds two entries, so a class left over
        // from an earlier place shows up as an extra entry.
        static QStringList places(SegmentBar& bar)
        {
            QStringList result;
            for (int i = 0; i < bar.count(); ++i)
            {
                for (const char* name : { "TabOne", "TabFirst", "TabMiddle", "TabLast" })
                {
                    if (Style::hasClass(bar.button(i), name))
                    {
                        result << name;
                    }
                }
            }
            return result;
        }
    };

    TEST_F(SegmentControlTest, TheFirstPageBecomesCurrentBeforeItIsInTheStack)
    {
        SegmentControl control;
        // Neither null nor a page, so a null found here later can come only from the listener
        // having run. The value is compared and never dereferenced.
        QWidget* seen = reinterpret_cast<QWidget*>(1);
        QSignalSpy changed(&control, &SegmentControl::currentChanged);
        QObject::connect(&control, &SegmentControl::currentChanged, &control, [&]() { seen = control.currentWidget(); });
        auto* page = new QLabel("page");
        EXPECT_EQ(control.addTab(page, "One"), 0);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
        // While the signal goes out the tab exists but its page does not yet, so a listener must
        // expect a null currentWidget() for the first tab; once addTab() has returned, the page is
        // there.
        EXPECT_EQ(seen, nullptr);
        EXPECT_EQ(control.currentWidget(), page);
    }

    TEST_F(SegmentControlTest, CurrentTabFollowsInsertsAndRemovals)
    {
        SegmentBar bar;
        for (const char* text : { "a", "b", "c", "d", "e" })
        {
            bar.addTab(text);
        }
        bar.setCurrentIndex(3);
        QSignalSpy changed(&bar, &SegmentBar::currentChanged);
        // Current means the tab, not the number: with a tab put in front, d moves from 3 to 4, and
        // back to 3 when that one goes. The same tab stays current, so nothing is announced
        // although the index differs.
        bar.insertTab(0, "first");
        EXPECT_EQ(bar.currentIndex(), 4);
        EXPECT_EQ(changed.count(), 0);
        bar.removeTab(0);
        EXPECT_EQ(bar.currentIndex(), 3);
        bar.removeTab(4);
        EXPECT_EQ(changed.count(), 0);
        // Removes the current tab d while it is last of a b c d. There is no right-hand neighbour
        // to take its index, so c at 2 becomes current and that is announced once.
        bar.removeTab(3);
        EXPECT_EQ(bar.currentIndex(), 2);
        ASSERT_EQ(changed.count(), 1);
        bar.setCurrentIndex(0);
        bar.removeTab(0);
        EXPECT_EQ(bar.currentIndex(), 0);
        EXPECT_EQ(bar.tabText(0), "b");
        // Two tabs are left, so 2 is one past the end and -1 is below the start; both must leave b
        // current.
        bar.setCurrentIndex(bar.count());
        bar.setCurrentIndex(-1);
        // Counted afresh, since the number of signals sent by the steps above is not part of the
        // check. Removing c behind the current tab adds none, and removing b, the last tab, adds
        // one carrying -1.
        const int before = changed.count();
        EXPECT_EQ(bar.currentIndex(), 0);
        bar.removeTab(1);
        bar.removeTab(0);
        EXPECT_EQ(changed.count(), before + 1);
        EXPECT_EQ(changed.last().at(0).toInt(), -1);
        EXPECT_EQ(bar.count(), 0);
    }

    TEST_F(SegmentControlTest, ANegativeIndexOnTabsChangesAndTellsNothing)
    {
        // With a tab current, no index below zero may tell listeners that none is: the bar would then disagree with
        // its own currentIndex, and the control with the page it shows.
        SegmentControl control;
        auto* first = new QLabel("first");
        auto* second = new QLabel("second");
        control.addTab(first, "a");
        control.addTab(second, "b");
        control.setCurrentIndex(1);
        QSignalSpy barChanged(control.tabBar(), &SegmentBar::currentChanged);
        QSignalSpy changed(&control, &SegmentControl::currentChanged);
        for (const int index : { -1, -2, -100, 2, 3 })
        {
            control.setCurrentIndex(index);
            EXPECT_EQ(control.currentIndex(), 1) << index;
            EXPECT_EQ(control.currentWidget(), second) << index;
        }
        EXPECT_EQ(barChanged.count(), 0);
        EXPECT_EQ(changed.count(), 0);

        // Without tabs there is none current, and saying so is true.
        SegmentBar empty;
        QSignalSpy emptyChanged(&empty, &SegmentBar::currentChanged);
        // Both calls are announced, though nothing changed between them, and the argument is
        // brought to -1: the second call passes -2 but listeners hear -1.
        empty.setCurrentIndex(-1);
        empty.setCurrentIndex(-2);
        ASSERT_EQ(emptyChanged.count(), 2);
        EXPECT_EQ(emptyChanged.at(1).at(0).toInt(), -1);
    }

    TEST_F(SegmentControlTest, ARemovedTabNoLongerShowsEvenWhenItsOwnClickRemovedIt)
    {
        // Searches the bar's child widgets instead of asking for its tabs, so a button that has
        // lost its tab but still awaits deletion is found too and must be hidden. The texts are
        // sorted because the order of children need not be the order of tabs.
        const auto shownButtons = [](SegmentBar& bar)
        {
            QStringList shown;
            for (QAbstractButton* button : bar.findChildren<QAbstractButton*>())
            {
                if (button->isVisible())
                {
                    shown << button->text();
                }
            }
            shown.sort();
            return shown;
        };
        SegmentBar bar;
        for (const char* text : { "a", "b", "c" })
        {
            bar.addTab(text);
        }
        ASSERT_TRUE(VqTest::ShowExposed(bar));
        bar.removeTab(1);
        EXPECT_EQ(shownButtons(bar), QStringList({ "a", "c" }));

        // A click handler that removes the tab it was called for.
        QObject::connect(&bar, &SegmentBar::tabBarClicked, &bar, [&bar](int index) { bar.removeTab(index); });
        // The bar holds a and c. The click on a calls the handler with 0, which removes a while
        // its button is still handling the click; c then moves to index 0 and is current.
        QTest::mouseClick(bar.button(0), Qt::LeftButton);
        // Deferred deletes wait for an event loop to take them, so they are asked for by type
        // here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bar.count(), 1);
        EXPECT_EQ(bar.tabText(0), "c");
        EXPECT_EQ(shownButtons(bar), QStringList({ "c" }));
        EXPECT_EQ(bar.currentIndex(), 0);
    }

    TEST_F(SegmentControlTest, ATabWithoutAPageIsNotAdded)
    {
        // The stack takes no null page: a tab for it would shift every later tab onto the page before its own.
        SegmentControl control;
        EXPECT_EQ(control.addTab(nullptr, "none"), -1);
        EXPECT_EQ(control.insertTab(0, nullptr, "none"), -1);
        EXPECT_EQ(control.count(), 0);
        auto* first = new QLabel("first");
        auto* second = new QLabel("second");
        EXPECT_EQ(control.addTab(first, "a"), 0);
        EXPECT_EQ(control.addTab(second, "b"), 1);
        ASSERT_TRUE(VqTest::ShowExposed(control));
        QTest::mouseClick(control.tabBar()->button(1), Qt::LeftButton);
        EXPECT_EQ(control.currentWidget(), second);
        EXPECT_TRUE(second->isVisible());
        control.removeTab(1);
        EXPECT_EQ(control.count(), 1);
        EXPECT_EQ(control.currentWidget(), first);
        delete second;
    }

    TEST_F(SegmentControlTest, APageAlreadyInTheControlIsNotAddedAgain)
    {
        // The stack holds a page once: a second tab for it would have no page of its own, and could never be removed.
        SegmentControl control;
        auto* first = new QLabel("first");
        auto* second = new QLabel("second");
        EXPECT_EQ(control.addTab(first, "a"), 0);
        EXPECT_EQ(control.addTab(second, "b"), 1);
        // Tries below zero, in front, between and at the end: the refusal must not depend on the
        // place asked for, nor move the page to it.
        for (const int index : { -1, 0, 1, 2 })
        {
            EXPECT_EQ(control.insertTab(index, first, "again"), -1) << index;
        }
        EXPECT_EQ(control.count(), 2);
        EXPECT_EQ(control.widget(0), first);
        EXPECT_EQ(control.widget(1), second);
        EXPECT_EQ(control.tabText(1), "b");
        control.setCurrentIndex(1);
        EXPECT_EQ(control.currentWidget(), second);
        control.removeTab(1);
        control.removeTab(0);
        EXPECT_EQ(control.count(), 0);
        delete first;
        delete second;
    }

    TEST_F(SegmentControlTest, ButtonsCarryTheirPlaceAndShareTheWidestWidth)
    {
        SegmentBar bar;
        bar.addTab("a");
        EXPECT_EQ(places(bar), QStringList({ "TabOne" }));
        bar.addTab("b");
        bar.addTab("c");
        EXPECT_EQ(places(bar), QStringList({ "TabFirst", "TabMiddle", "TabLast" }));
        QAbstractButton* first = bar.button(0);
        bar.setCurrentIndex(0);
        QSignalSpy changed(&bar, &SegmentBar::currentChanged);
        // a b c becomes b c a. The button itself travels, so the pointer taken before is found at
        // 2 with its place restyled. The current tab keeps its identity, yet its new index is
        // announced, unlike when a tab is inserted in front of it.
        bar.moveTab(0, 2);
        EXPECT_EQ(bar.button(2), first);
        EXPECT_TRUE(Style::hasClass(first, "TabLast"));
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), 2);

        bar.setTabText(1, "a much longer text");
        const int widest = bar.button(1)->sizeHint().width();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(bar.button(i)->minimumWidth(), widest);
        }
        EXPECT_TRUE(bar.tabText(7).isEmpty());
        bar.setTabTextColor(0, Qt::red);
        EXPECT_EQ(bar.tabTextColor(0), QColor(Qt::red));
        EXPECT_FALSE(bar.tabTextColor(7).isValid());

        QSignalSpy clicked(&bar, &SegmentBar::tabBarClicked);
        bar.show();
        QTest::mouseClick(bar.button(1), Qt::LeftButton);
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
        EXPECT_EQ(bar.currentIndex(), 1);
    }

    TEST_F(SegmentControlTest, ARestyledBarKeepsItsButtonsAsWideAsTheWidest)
    {
        // One sheet enlarges the text from 14px and the other shrinks it. The second matters
        // because a minimum width that could grow but not fall would keep the buttons at the 14px
        // size.
        for (const char* sheet : { "QPushButton { font-size: 30px }", "QPushButton { font-size: 8px }" })
        {
            SCOPED_TRACE(sheet);
            SegmentBar bar;
            bar.setStyleSheet(QString::fromLatin1("QPushButton { font-size: 14px }"));
            bar.addTab("a");
            bar.addTab("a much longer text");
            bar.addTab("c");
            bar.show();
            bar.setStyleSheet(QString::fromLatin1(sheet));
            // Sizes the bar to its hint; with spare room or too little of it, width() could differ
            // from the minimum checked below.
            bar.adjustSize();
            const int widest = bar.button(1)->sizeHint().width();
            for (int i = 0; i < bar.count(); ++i)
            {
                EXPECT_EQ(bar.button(i)->minimumWidth(), widest) << i;
                EXPECT_EQ(bar.button(i)->width(), widest) << i;
            }
        }
    }

    TEST_F(SegmentControlTest, RightToLeftRowsStartAtTheRightAndColumnsAtTheBottom)
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        for (const Qt::Orientation orientation : { Qt::Horizontal, Qt::Vertical })
        {
            auto* bar = new SegmentBar(orientation, &window);
            bar->addTab("one");
            bar->addTab("two");
            // The window stays hidden, so the bar is sized here before button positions are read.
            bar->adjustSize();
            QAbstractButton* one = bar->button(0);
            QAbstractButton* two = bar->button(1);
            if (orientation == Qt::Horizontal)
            {
                EXPECT_GT(one->x(), two->x());
            }
            else
            {
                EXPECT_GT(one->y(), two->y());
            }
        }
    }

    TEST_F(SegmentControlTest, TabPositionsPlaceTheBarAndClearKeepsThePages)
    {
        SegmentControl control(SegmentControl::East);
        EXPECT_EQ(control.tabPosition(), SegmentControl::East);
        EXPECT_EQ(control.tabOrientation(), Qt::Vertical);
        QPointer<QLabel> first = new QLabel("1");
        QPointer<QLabel> second = new QLabel("2");
        control.addTab(first, "one");
        control.addTab(second, "two");
        control.resize(300, 200);
        control.show();
        QApplication::processEvents();
        EXPECT_GT(control.tabBar()->x(), first->x());
        control.setTabPosition(SegmentControl::North);
        EXPECT_EQ(control.tabPosition(), SegmentControl::North);
        // Moving the bar to another side leaves its orientation as it was: still vertical, though
        // North is now the position.
        EXPECT_EQ(control.tabOrientation(), Qt::Vertical);

        control.setCurrentWidget(second);
        EXPECT_EQ(control.currentIndex(), 1);
        control.moveTab(1, 0);
        EXPECT_EQ(control.widget(0), second.data());
        EXPECT_EQ(control.tabText(0), "two");
        control.clear();
        EXPECT_EQ(control.count(), 0);
        EXPECT_EQ(control.widget(0), nullptr);
        EXPECT_FALSE(first.isNull());
        EXPECT_FALSE(second.isNull());
        delete first;
        delete second;
    }
} // namespace

namespace
{
    // Renders the widget and counts clearly red pixels. Pure red (255, 0, 0) counts; white fails
    // on green and blue, and a blended edge such as (200, 120, 120) fails too, so the count stays
    // below the true area of the text.
    int RedPixels(QWidget& widget)
    {
        const QImage image = widget.grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        }
        return red;
    }

    TEST_F(SegmentControlTest, ClearRemovesTheTabsItFoundAndKeepsOnesAddedMeanwhile)
    {
        // A listener that keeps a placeholder in an emptied control adds one on each "none current": clear must end.
        SegmentControl control;
        std::vector<QPointer<QLabel>> pages;
        for (const char* text : { "a", "b", "c" })
        {
            pages.emplace_back(new QLabel(text));
            control.addTab(pages.back(), text);
        }
        int placeholders = 0;
        QObject::connect(&control, &SegmentControl::currentChanged, &control,
            [&](int index)
            {
                // The limit of 50 makes a clear() that also removed the placeholders end and fail
                // the count below, where it would otherwise loop for good. Adding a placeholder
                // makes 0 current, which does not match -1, so the listener does not feed itself.
                if (index == -1 && placeholders < 50)
                {
                    ++placeholders;
                    control.addTab(new QLabel("placeholder"), "placeholder");
                }
            });
        // a, b and c go; the last one out announces -1, and the placeholder added inside that
        // signal has to survive the rest of the call.
        control.clear();
        EXPECT_EQ(placeholders, 1);
        ASSERT_EQ(control.count(), 1);
        EXPECT_EQ(control.tabText(0), "placeholder");
        EXPECT_EQ(control.currentIndex(), 0);
        EXPECT_EQ(qobject_cast<QLabel*>(control.currentWidget())->text(), "placeholder");
        for (const QPointer<QLabel>& page : pages)
        {
            ASSERT_FALSE(page.isNull());
            EXPECT_EQ(control.indexOf(page), -1);
            delete page.data();
        }
    }

    TEST_F(SegmentControlTest, ATabsTextColourShowsCheckedOrNotAndInAnInactiveWindow)
    {
        SegmentBar bar;
        bar.addTab("WWWW");
        bar.addTab("WWWW");
        bar.setTabTextColor(0, Qt::red);
        EXPECT_EQ(bar.tabTextColor(0), QColor(Qt::red));
        ASSERT_TRUE(VqTest::ShowActive(bar));
        struct Case
        {
            const char* state;
            int current;
            bool otherWindowActive;
        };
        QWidget other;
        // Tab 0 is the coloured one: current 0 draws it checked, current 1 unchecked. The inactive
        // case comes last because the bar is not activated again afterwards.
        for (const Case& c : { Case{ "checked", 0, false }, Case{ "not checked", 1, false }, Case{ "inactive window", 0, true } })
        {
            bar.setCurrentIndex(c.current);
            if (c.otherWindowActive)
            {
                ASSERT_TRUE(VqTest::ShowActive(other));
            }
            EXPECT_GT(RedPixels(*bar.button(0)), 20) << c.state;
            EXPECT_EQ(RedPixels(*bar.button(1)), 0) << c.state;
        }
    }

    // A page chosen by a click may lead its owner to close the control (or a bar used alone): on the spot, or in a
    // question's event loop where the deferred delete is delivered, while the segment's button still handles the click.
    TEST_F(SegmentControlTest, WhoeverHearsAClickedSegmentMayCloseTheControl)
    {
        // Declared ahead of the loops, so it covers all eight rounds, two choices each of owner,
        // signal and way of deletion.
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool alone : { false, true })
        for (const bool current : { true, false })
        for (const bool deferred : { false, true })
        {
            SCOPED_TRACE(alone ? "a bar alone" : "a control");
            SCOPED_TRACE(current ? "currentChanged" : "tabBarClicked");
            SCOPED_TRACE(deferred ? "deferred delete delivered inside" : "deleted on the spot");
            QPointer<QWidget> doomed;
            SegmentBar* bar = nullptr;
            if (alone)
            {
                bar = new SegmentBar;
                bar->addTab("One");
                bar->addTab("Two");
                doomed = bar;
            }
            else
            {
                auto* control = new SegmentControl;
                control->addTab(new QLabel("one"), "One");
                control->addTab(new QLabel("two"), "Two");
                bar = control->tabBar();
                doomed = control;
            }
            ASSERT_TRUE(VqTest::ShowActive(*doomed));
            int heard = 0;
            // Takes no argument, so it fits both signals, and holds the round's locals by
            // reference; they must stay alive until the click below has been handled.
            const auto close = [&] {
                ++heard;
                if (deferred)
                {
                    // Posting and delivering in one go destroys the widget inside the signal, as a
                    // nested event loop would. Control then returns into the button's click
                    // handling, whose bar no longer exists.
                    doomed->deleteLater();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                else
                {
                    delete doomed.data();
                }
            };
            if (alone)
            {
                QObject::connect(bar, current ? &SegmentBar::currentChanged : &SegmentBar::tabBarClicked, close);
            }
            else
            {
                auto* control = static_cast<SegmentControl*>(doomed.data());
                QObject::connect(control, current ? &SegmentControl::currentChanged : &SegmentControl::tabBarClicked, close);
            }
            // Tab 0 became current when it was added, so clicking 1 sends currentChanged as well
            // as tabBarClicked.
            QTest::mouseClick(bar->button(1), Qt::LeftButton);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(doomed.isNull());
            delete doomed.data();
        }
    }

    TEST_F(SegmentControlTest, APageThatLeavesOnItsOwnTakesItsTab)
    {
        SegmentControl control;
        QSignalSpy changed(&control, &SegmentControl::currentChanged);
        QWidget elsewhere;
        auto* a = new QLabel("a");
        auto* b = new QLabel("b");
        auto* c = new QLabel("c");
        auto* d = new QLabel("d");
        for (auto [page, text] : { std::pair{ a, "A" }, { b, "B" }, { c, "C" }, { d, "D" } })
        {
            control.addTab(page, text);
        }
        control.setCurrentIndex(1);
        changed.clear();
        // Two ways for a page to go without the control being asked: b is destroyed and c gets
        // another parent. A B C D shrinks to A D, and since B was current, A ends up current in
        // its place.
        delete b;
        c->setParent(&elsewhere);
        ASSERT_EQ(control.count(), 2);
        EXPECT_EQ(control.tabText(0), "A");
        EXPECT_EQ(control.tabText(1), "D");
        EXPECT_EQ(control.widget(1), d);
        // The current page went: its neighbour is current and shown.
        EXPECT_EQ(control.currentIndex(), 0);
        EXPECT_EQ(control.currentWidget(), a);
        ASSERT_GE(changed.count(), 1);
        EXPECT_EQ(changed.last().at(0).toInt(), 0);
        // The control's own moves and removals keep the pages they take out.
        control.moveTab(0, 1);
        // D now stands before A. A move may take a page out of the stack for a moment, which must
        // not count as that page leaving on its own.
        EXPECT_EQ(control.count(), 2);
        EXPECT_EQ(control.tabText(1), "A");
        EXPECT_EQ(control.widget(1), a);
        control.removeTab(0);
        EXPECT_EQ(control.count(), 1);
        EXPECT_EQ(control.widget(0), a);
        delete d;
    }

    TEST_F(SegmentControlTest, AWidgetThatHoldsTheControlIsNoPage)
    {
        QWidget window;
        auto* holder = new QWidget(&window);
        auto* control = new SegmentControl(holder);
        // The control itself, its parent and its grandparent: taking one in as a page would make a
        // widget a child of its own descendant.
        for (QWidget* page : { static_cast<QWidget*>(control), holder, &window })
        {
            EXPECT_EQ(control->addTab(page, "loop"), -1);
        }
        EXPECT_EQ(control->count(), 0);
        // Unchanged parents show that a refused widget was not moved.
        EXPECT_EQ(control->parentWidget(), holder);
        EXPECT_EQ(holder->parentWidget(), &window);
    }

} // namespace
