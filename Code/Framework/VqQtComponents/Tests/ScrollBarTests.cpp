/*
 * Drives the scroll bar watcher behind Style with real scroll areas and checks when their bars and
 * corner widget react. Where the platform must deliver the hover, a test moves the real cursor and
 * waits for events; elsewhere it sends hover events straight to the widget and checks the result
 * on the next line. Most tests share one Style owned by the fixture, which outlives the areas they
 * build. The lifetime tests create and destroy their own Style, because the watcher exists only
 * while a style does.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using VqQtComponents::ScrollBar;
    using VqQtComponents::Style;

    // A scroll area with more content than room, under the library's style, shown.
    class ScrollBarTest : public VqTest::EditorTest
    {
    protected:
        // The display mode is set before the style is, so the first polish already sees it. The
        // 600 pixel content in a 200 pixel area, with both policies at always on, rules out Qt
        // hiding a bar for lack of overflow; a hidden bar is then the watcher's work.
        std::unique_ptr<QScrollArea> makeArea(bool showOnHover)
        {
            auto area = std::make_unique<QScrollArea>();
            if (showOnHover)
            {
                ScrollBar::setDisplayMode(area.get(), ScrollBar::ShowOnHover);
            }
            auto* content = new QLabel(QStringLiteral("content"));
            content->setFixedSize(600, 600);
            area->setWidget(content);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            area->resize(200, 200);
            // QWidget::setStyle takes no ownership. The returned area must therefore go before the
            // fixture does, as it does when it is a local of the test body.
            area->setStyle(&style);
            EXPECT_TRUE(VqTest::ShowExposed(*area));
            return area;
        }
        // sendEvent delivers synchronously, so a caller may check the outcome without waiting, and
        // the real cursor position plays no part.
        static void hover(QWidget* widget, bool enter)
        {
            QHoverEvent event(enter ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(5, 5), QPointF(-1, -1));
            QCoreApplication::sendEvent(widget, &event);
        }

        // Shared by the areas of one test and destroyed with the fixture, after the test body's
        // locals are gone.
        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
    };

    TEST_F(ScrollBarTest, ShowOnHoverScrollBarsFollowThePointer)
    {
        const auto area = makeArea(true);
        QScrollBar* vertical = area->verticalScrollBar();
        EXPECT_FALSE(vertical->isVisible());
        // The window system reports a cursor move asynchronously, hence the wait that follows. The
        // point (50, 50) lies inside the 200 by 200 area; (-80, -80) below lies outside it.
        QCursor::setPos(area->mapToGlobal(QPoint(50, 50)));
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return vertical->isVisible(); }));
        // One entry into the area shows both bars, so no second wait is needed for the horizontal
        // one.
        EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
        QCursor::setPos(area->mapToGlobal(QPoint(-80, -80)));
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return !vertical->isVisible(); }));
    }

    TEST_F(ScrollBarTest, StandardScrollBarsStayAndTheModeIsReadAtEachHover)
    {
        const auto area = makeArea(false);
        // The test set no mode on this area, so this reads the default.
        EXPECT_EQ(area->property("ScrollBarMode").value<ScrollBar::ScrollBarMode>(), ScrollBar::Standard);
        QScrollBar* vertical = area->verticalScrollBar();
        EXPECT_TRUE(vertical->isVisible());
        // Changing the mode of a shown area only records it. The next hover event reads it: the
        // leave hides the bars, the enter shows them.
        ScrollBar::setDisplayMode(area.get(), ScrollBar::ShowOnHover);
        EXPECT_TRUE(vertical->isVisible()) << "not hidden at once";
        hover(area.get(), false);
        EXPECT_FALSE(vertical->isVisible());
        hover(area.get(), true);
        EXPECT_TRUE(vertical->isVisible());
        // A null area must be accepted; returning at all is the check.
        ScrollBar::setDisplayMode(nullptr, ScrollBar::ShowOnHover);
    }

    TEST_F(ScrollBarTest, WatchingBeginsOnceAndTheCornerShowsScrollBarHover)
    {
        const auto area = makeArea(false);
        QWidget* corner = area->cornerWidget();
        // The area had no corner widget of its own, so the one found here was put in by the
        // polish.
        ASSERT_NE(corner, nullptr);
        // A second polish without an unpolish between them. Had it started watching again, the
        // corner could have been replaced, so the pointer is compared with the first one.
        style.polish(area.get());
        EXPECT_EQ(area->cornerWidget(), corner) << "a watched area is not processed again";
        EXPECT_EQ(corner->property("ShowBackground"), QVariant(false));
        // The hover goes to the scroll bar and not to the area: the corner's background follows
        // the bars alone.
        hover(area->verticalScrollBar(), true);
        EXPECT_EQ(corner->property("ShowBackground"), QVariant(true));
        hover(area->verticalScrollBar(), false);
        EXPECT_EQ(corner->property("ShowBackground"), QVariant(false));
    }

    TEST_F(ScrollBarTest, AnAreasOwnCornerWidgetStaysInPlace)
    {
        QScrollArea area;
        auto* content = new QLabel(QStringLiteral("content"));
        content->setFixedSize(600, 600);
        area.setWidget(content);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.resize(200, 200);
        auto* own = new QLabel(QStringLiteral("+"));
        // Set before the style, so the polish already finds the corner taken and has to leave it.
        area.setCornerWidget(own);
        area.setStyle(&style);
        ASSERT_TRUE(VqTest::ShowExposed(area));
        // Sends the area through another restyle while its own corner widget is in place, so the
        // checks below cover more than the first polish.
        ScrollBar::applyDarkStyle(&area);

        EXPECT_EQ(area.cornerWidget(), own);
        EXPECT_TRUE(own->isVisible());
        hover(area.verticalScrollBar(), true);
        // An invalid QVariant means the property was never set, which is stricter than checking
        // that it is false.
        EXPECT_FALSE(own->property("ShowBackground").isValid()) << "the watcher's hover marks are for its own corner";
        hover(area.verticalScrollBar(), false);
        EXPECT_FALSE(own->property("ShowBackground").isValid());
    }

    TEST_F(ScrollBarTest, RestylingAnAreaKeepsOneCornerWidget)
    {
        // Every change of a style class repolishes the area, which is watched anew each time.
        const auto area = makeArea(false);
        // Ten restyles in all. If each left its corner behind, the count below would grow with
        // them instead of staying at one.
        for (int i = 0; i < 5; ++i)
        {
            ScrollBar::applyDarkStyle(area.get());
            ScrollBar::applyLightStyle(area.get());
        }
        int corners = 0;
        // Looks through the area's direct children and not only at cornerWidget(), since a
        // leftover corner would still be a child but no longer the current one. The ShowBackground
        // property tells the watcher's corners from the other children.
        for (QWidget* child : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        {
            corners += child->property("ShowBackground").isValid() ? 1 : 0;
        }
        EXPECT_EQ(corners, 1);
        ASSERT_NE(area->cornerWidget(), nullptr);
        hover(area->verticalScrollBar(), true);
        EXPECT_EQ(area->cornerWidget()->property("ShowBackground"), QVariant(true));
    }

    TEST_F(ScrollBarTest, ADeletedScrollBarIsSkippedAndUnpolishRestoresHover)
    {
        const auto area = makeArea(true);
        area->setAttribute(Qt::WA_Hover, true);
        area->setHorizontalScrollBar(new QScrollBar(Qt::Horizontal)); // deletes the watched one
        // The watcher must pass over the deleted horizontal bar and still reach the vertical one.
        hover(area.get(), true);
        EXPECT_TRUE(area->verticalScrollBar()->isVisible());

        QScrollArea plain;
        plain.setAttribute(Qt::WA_Hover, false);
        plain.setStyle(&style);
        // The area is not shown, and setStyle on a widget that was not yet polished does not
        // polish it, so this forces it.
        plain.ensurePolished();
        EXPECT_TRUE(plain.testAttribute(Qt::WA_Hover));
        style.unpolish(&plain);
        // The attribute was false before the polish, so unpolish has to bring back that value and
        // not leave the one the style needed.
        EXPECT_FALSE(plain.testAttribute(Qt::WA_Hover));
        // Qt unpolishes the area through the old style once more here, so an unpolish of an area
        // already released has to do nothing.
        plain.setStyle(nullptr);
    }

    TEST_F(ScrollBarTest, AnAreaLeavingTheStyleGetsItsScrollBarsBackAndMayComeBack)
    {
        // Hidden until hovered while the style watches; once the area leaves the style (another style, a
        // style change) nothing would ever show them again.
        const auto area = makeArea(true);
        QScrollBar* vertical = area->verticalScrollBar();
        ASSERT_FALSE(vertical->isVisible());
        // The test owns this style, since setStyle does not take it, and deletes it at the end
        // when the area no longer uses it.
        QStyle* plainStyle = QStyleFactory::create(QStringLiteral("Fusion"));
        area->setStyle(plainStyle);
        EXPECT_TRUE(vertical->isVisible()) << "the scroll bars stayed hidden after the style let go";
        // A leave event would hide the bars of a watched area; here they must stay, which proves
        // that the watching ended.
        hover(area.get(), false);
        EXPECT_TRUE(vertical->isVisible()) << "the style no longer watches the area";

        // Back under the style, the area is watched again as a new one.
        area->setStyle(&style);
        area->ensurePolished();
        // The mode outlived the time away from the style, so the new watching hides the bars again
        // with no call to setDisplayMode.
        EXPECT_FALSE(vertical->isVisible());
        hover(area.get(), true);
        EXPECT_TRUE(vertical->isVisible());
        area->setStyle(nullptr);
        delete plainStyle;
    }

    // A style-sheet repolish (a style class or a property a rule keys on changed) unpolishes and polishes the
    // area, which is then watched anew: with the pointer still over it, its scroll bars stay shown until it
    // leaves, and the corner keeps its background while a scroll bar is hovered.
    TEST_F(ScrollBarTest, AnAreaRestyledUnderThePointerKeepsItsScrollBarsShown)
    {
        const auto area = makeArea(true);
        QScrollBar* vertical = area->verticalScrollBar();
        QCursor::setPos(area->mapToGlobal(QPoint(50, 50)));
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return vertical->isVisible(); }));
        // Unpolish gives the bars back and polish decides anew whether to hide them, with no enter
        // event coming, as the pointer did not move. The decision has to come from where the
        // pointer is.
        style.unpolish(area.get());
        style.polish(area.get());
        EXPECT_TRUE(vertical->isVisible()) << "hidden under the pointer, shown again only at the next entry";
        // The middle of the bar is only meaningful once the bar is shown and laid out, which the
        // wait above made sure of.
        QCursor::setPos(vertical->mapToGlobal(QPoint(vertical->width() / 2, vertical->height() / 2)));
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return area->cornerWidget()->property("ShowBackground").toBool(); }));
        style.unpolish(area.get());
        style.polish(area.get());
        EXPECT_TRUE(area->cornerWidget()->property("ShowBackground").toBool()) << "the hovered scroll bar's corner went blank";
        QCursor::setPos(area->mapToGlobal(QPoint(-80, -80)));
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return !vertical->isVisible(); }));
    }

    // An owner may give a watched area a scroll bar of its own (another look, say): the new one follows the
    // pointer as the one it replaced did, whether the pointer was over the area at the swap or away from it.
    TEST_F(ScrollBarTest, AScrollBarSwappedOntoAWatchedAreaFollowsThePointer)
    {
        for (const bool overAtSwap : { false, true })
        {
            SCOPED_TRACE(overAtSwap ? "swapped under the pointer" : "swapped with the pointer away");
            const auto area = makeArea(true);
            const QPoint inside = area->mapToGlobal(QPoint(50, 50));
            const QPoint away = area->mapToGlobal(QPoint(-80, -80));
            QCursor::setPos(overAtSwap ? inside : away);
            // The bar is fetched anew inside the condition. With the pointer away the bars start
            // hidden, so that case holds at once.
            ASSERT_TRUE(VqTest::WaitForEvents([&] { return area->verticalScrollBar()->isVisible() == overAtSwap; }));

            auto* replacement = new QScrollBar(Qt::Vertical);
            // The area deletes the bar it had, so no pointer to the old one may be kept across
            // this call.
            area->setVerticalScrollBar(replacement);
            ASSERT_EQ(area->verticalScrollBar(), replacement);
            // With the pointer away the new bar must be hidden although the policy is always on;
            // with the pointer inside it must be shown without waiting for another entry.
            EXPECT_EQ(replacement->isVisible(), overAtSwap) << "as the replaced one stood";

            // Moves to the opposite side and back, so both changes are seen from either start.
            // Swapped away: inside shows the bar, away hides it.
            QCursor::setPos(overAtSwap ? away : inside);
            EXPECT_TRUE(VqTest::WaitForEvents([&] { return replacement->isVisible() != overAtSwap; }));
            QCursor::setPos(overAtSwap ? inside : away);
            EXPECT_TRUE(VqTest::WaitForEvents([&] { return replacement->isVisible() == overAtSwap; }));

            // Its hover marks the corner as the replaced one's did; the pointer reaches it through the area.
            QCursor::setPos(inside);
            ASSERT_TRUE(VqTest::WaitForEvents([&] { return replacement->isVisible(); }));
            QCursor::setPos(replacement->mapToGlobal(QPoint(replacement->width() / 2, replacement->height() / 2)));
            EXPECT_TRUE(VqTest::WaitForEvents([&] { return area->cornerWidget()->property("ShowBackground").toBool(); }));
            QCursor::setPos(away);
            EXPECT_TRUE(VqTest::WaitForEvents([&] { return !replacement->isVisible(); }));
        }
    }

    // Holds no Style, unlike the fixture above: these tests need to start with no style alive.
    class ScrollBarWatcherLifetime : public VqTest::EditorTest
    {
    };

    TEST_F(ScrollBarWatcherLifetime, AReleaseWithoutAnAcquireChangesNothing)
    {
        const ScrollBar::Config config = ScrollBar::defaultConfig();
        QScrollArea before;
        // With no style passed, the result of polish tells whether a watcher exists at the moment.
        ASSERT_FALSE(ScrollBar::polish(nullptr, &before, config)) << "no style lives, so no watcher";
        // The count of users has to stop at zero. If it fell to -1, the next style would raise it
        // to 0 and its release would bring it back to -1, missing zero on the way down.
        ScrollBar::uninitializeWatcher(); // one too many

        {
            Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
            // Declared after the style, so it is destroyed first, while the watcher still lives.
            QScrollArea watched;
            EXPECT_TRUE(ScrollBar::polish(&style, &watched, config)) << "a live style has its watcher";
        }
        // The style that made the watcher is gone: so must the watcher be, or it lives on for good with a count
        // that never again reaches zero.
        QScrollArea after;
        EXPECT_FALSE(ScrollBar::polish(nullptr, &after, config));
    }

    TEST_F(ScrollBarWatcherLifetime, TheLastStyleGoingGivesWatchedAreasTheirScrollBarsBack)
    {
        QScrollArea area;
        ScrollBar::setDisplayMode(&area, ScrollBar::ShowOnHover);
        auto* content = new QLabel(QStringLiteral("content"));
        content->setFixedSize(600, 600);
        area.setWidget(content);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.resize(200, 200);
        // Held by pointer so that the test can destroy the style while the area lives on.
        auto style = std::make_unique<Style>(QStyleFactory::create(QStringLiteral("Fusion")));
        area.setStyle(style.get());
        ASSERT_TRUE(VqTest::ShowExposed(area));
        ASSERT_FALSE(area.verticalScrollBar()->isVisible()) << "hidden until hovered";
        ASSERT_TRUE(area.testAttribute(Qt::WA_Hover));

        // With the watcher gone nothing would ever show them again.
        style.reset();
        EXPECT_TRUE(area.verticalScrollBar()->isVisible());
        EXPECT_FALSE(area.testAttribute(Qt::WA_Hover)) << "the hover attribute the area had before";
    }

    TEST_F(ScrollBarTest, TheDefaultModeComesFromTheConfiguration)
    {
        struct Case
        {
            QByteArray file;
            ScrollBar::ScrollBarMode mode;
        };
        // Besides the two valid values, a value that is no number and a file without the key both
        // fall back to Standard.
        const Case cases[] = { { "DefaultMode=1\n", ScrollBar::ShowOnHover }, { "DefaultMode=0\n", ScrollBar::Standard },
                               { "DefaultMode=odd\n", ScrollBar::Standard }, { "", ScrollBar::Standard } };
        for (const Case& c : cases)
        {
            QTemporaryFile file;
            ASSERT_TRUE(file.open());
            file.write(c.file);
            // Closing flushes the text to disk before QSettings opens the file by name. The file
            // itself stays until the QTemporaryFile is destroyed.
            file.close();
            QSettings settings(file.fileName(), QSettings::IniFormat);
            EXPECT_EQ(ScrollBar::loadConfig(settings).defaultMode, c.mode) << c.file.toStdString();
        }
    }
} // namespace
