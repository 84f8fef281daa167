/*
 * Saves a docking layout to bytes, changes the docks or the bytes, restores them and checks what
 * stands afterwards. The saved bytes are a big-endian QDataStream that holds, in this order, a
 * marker, the main window's state, the floating windows, a map of names to names, the floating
 * windows' states and rectangles, and the tab containers; tests read the front of it or write it
 * by hand. Results are looked up through object names and parent widgets, because a restore may
 * build floating windows and tab groups anew. Layout changes post events and deferred deletions,
 * so settle() runs between a change and the checks that depend on it.
 */
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabWidget.h>
#include <VqQtComponents/Components/Docking/FancyDocking.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{
    using namespace VqQtComponents;
    using FloatingMap = QMap<QString, QPair<QStringList, QByteArray>>;

    class DockLayoutStateTest : public VqTest::EditorTest
    {
    protected:
        // The docks are added to the left area in the order of the list, so Inspector is placed
        // after the other three. The test that damages a dock's stored name part way through the
        // main window's state relies on that order.
        void SetUp() override
        {
            mainWindow = new DockMainWindow(nullptr, Qt::FramelessWindowHint);
            mainWindow->setCentralWidget(new QLabel("centre"));
            mainWindow->setGeometry(0, 0, 700, 500);
            docking = new FancyDocking(mainWindow, "test");
            for (const char* name : { "Scene", "Assets", "Console", "Inspector" })
            {
                docks[name] = addDock(name);
            }
            mainWindow->show();
            settle();
        }
        void TearDown() override
        {
            // The docks were created as children of the main window and go with it, wherever a
            // test has moved them inside its widget tree. A test that destroys a dock itself has
            // to take it out of the map first.
            delete mainWindow;
            settle();
            // The last processEvents() inside settle() may itself post deferred deletions; they
            // are delivered here so that none is left over for the next test.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        StyledDockWidget* addDock(const QString& name)
        {
            auto* dock = new StyledDockWidget(name, mainWindow);
            // Saved layouts name docks by object name, so a dock created later under the same name
            // can take the place of one that was destroyed.
            dock->setObjectName(name);
            dock->setWidget(new QLabel(name));
            mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
            return dock;
        }
        static void settle()
        {
            // Without a running event loop, processEvents() leaves deferred deletions in the
            // queue. They are therefore sent by hand, and a second round of events handles what
            // the deletions caused.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        // A floating window with Console and a tab group of Scene and Assets in the main window.
        void buildLayout()
        {
            // After this, Console sits alone in a floating window, Scene is tab 0 and Assets is
            // tab 1 and current, while Inspector stays docked on its own. Index 1 is chosen
            // because a restore that lost the current tab would most likely show index 0.
            docking->makeDockWidgetFloating(docks["Console"], QRect(200, 150, 260, 180));
            DockTabWidget* tabs = docking->createTabWidget(mainWindow, docks["Scene"], "_testtabcontainer_main");
            tabs->addTab(docks["Assets"]);
            tabs->setCurrentIndex(1);
            settle();
        }
        // A dock in a floating window has an inner QMainWindow as parent, and that window's parent
        // is the floating dock widget. The result is null for a dock placed directly in the main
        // window, and for a tab page, whose parent is the tab widget's page stack and not a
        // QMainWindow.
        QDockWidget* floatingOf(QDockWidget* dock) const
        {
            auto* inner = qobject_cast<QMainWindow*>(dock->parentWidget());
            return inner && inner != mainWindow ? qobject_cast<QDockWidget*>(inner->parentWidget()) : nullptr;
        }
        // Reads only as far as the third field, since a QDataStream has no index and the fields
        // before it must be read to reach it. If the data ends early the map comes back empty, so
        // a caller that expects an empty map should be sure the state itself is sound.
        static FloatingMap floatingField(const QByteArray& state)
        {
            QDataStream in(state);
            qint32 marker = 0;
            QByteArray mainState;
            FloatingMap floating;
            in >> marker >> mainState >> floating;
            return floating;
        }

        DockMainWindow* mainWindow = nullptr;
        FancyDocking* docking = nullptr;
        // Keyed by object name. Tests that delete a dock use take(), which removes the entry, so
        // no pointer to a destroyed dock stays behind.
        QMap<QString, StyledDockWidget*> docks;
    };

    TEST_F(DockLayoutStateTest, ALayoutComesBackAsItWasSaved)
    {
        buildLayout();
        QDockWidget* floating = floatingOf(docks["Console"]);
        ASSERT_NE(floating, nullptr);
        // Name and geometry are copied now because the window is closed further down, after which
        // the pointer must not be used.
        const QString floatingName = floating->objectName();
        const QRect floatingGeometry = floating->geometry();
        const QByteArray state = docking->saveState();
        // The marker is a 32-bit number written high byte first, so 0x138D appears as the bytes 00
        // 00 13 8D.
        EXPECT_EQ(state.left(4), QByteArray::fromHex("0000138D"));
        // Only Console's window is listed. The tab group is docked in the main window and belongs
        // to the tab container field instead.
        EXPECT_EQ(floatingField(state).keys(), QStringList({ floatingName }));

        // Rearranged: the tab group broken up and the floating window closed.
        DockTabWidget::ParentTabWidget(docks["Scene"])->removeTab(docks["Scene"]);
        docks["Console"]->close();
        settle();
        // Makes sure the layout really differs from the saved one; otherwise a restore that did
        // nothing would pass the checks below.
        ASSERT_EQ(floatingOf(docks["Console"]), nullptr);

        EXPECT_TRUE(docking->restoreState(state));
        settle();
        QDockWidget* rebuilt = floatingOf(docks["Console"]);
        ASSERT_NE(rebuilt, nullptr);
        // The window is compared by name and rectangle and not by pointer, since the old one was
        // closed and this one was built by the restore.
        EXPECT_EQ(rebuilt->objectName(), floatingName);
        EXPECT_EQ(rebuilt->geometry(), floatingGeometry);
        EXPECT_TRUE(docks["Console"]->isVisible());

        DockTabWidget* tabs = DockTabWidget::ParentTabWidget(docks["Scene"]);
        ASSERT_NE(tabs, nullptr);
        // The tab widget itself is not what carries the saved name: the dock widget around it, its
        // parent, does.
        EXPECT_EQ(tabs->parentWidget()->objectName(), "_testtabcontainer_main");
        // An assertion and not an expectation, because the lines below ask for pages 0 and 1 and
        // mean nothing with fewer tabs.
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->widget(0), docks["Scene"]);
        EXPECT_EQ(tabs->widget(1), docks["Assets"]);
        EXPECT_EQ(tabs->currentIndex(), 1);
    }

    // A damaged settings file once restored a floating window of 16 million pixels square,
    // whose backing store then asked for a terabyte.
    TEST_F(DockLayoutStateTest, AFloatingWindowLargerThanTheScreensComesBackWithinThem)
    {
        buildLayout();
        const QString floatingName = floatingOf(docks["Console"])->objectName();
        // Built from a const byte array, the stream reads its own copy of it, so the temporary
        // that saveState() returns may go away at the end of this line.
        QDataStream in(docking->saveState());
        qint32 marker = 0;
        QByteArray mainState;
        FloatingMap floating;
        QMap<QString, QString> floatingByDock;
        QMap<QString, QPair<QByteArray, QRect>> floatingStates;
        in >> marker >> mainState >> floating >> floatingByDock >> floatingStates;
        // QDataStream reads no further than the values asked of it, so the device now stands
        // exactly after the fifth field. The remaining bytes are the tab containers, carried over
        // raw without being decoded.
        const QByteArray tabContainers = in.device()->readAll();
        // Subscripting a QMap with a missing key would insert a new entry, and the oversized
        // rectangle would then belong to a window that the layout does not have.
        ASSERT_TRUE(floatingStates.contains(floatingName));
        // Only the rectangle is replaced; the byte array stored beside it stays as saved.
        floatingStates[floatingName].second = QRect(10, 20, 16'000'000, 16'000'000);
        // The main window's own part is gone as well, as it was in the damaged file, so
        // the floating window's saved rectangle is all its placement has to go by.
        QByteArray damaged;
        QDataStream out(&damaged, QIODevice::WriteOnly);
        out << marker << QByteArray("") << floating << floatingByDock << floatingStates;
        // The stream writes straight into the byte array, so its fields are already complete here.
        // Nothing may be written through it after this append.
        damaged += tabContainers;

        // With the window closed first, the one checked below must have been built from the
        // damaged data and cannot be the old one left standing.
        docks["Console"]->close();
        settle();
        // The result is left unchecked because the main window's part is missing on purpose; what
        // counts is the size of the window that comes back.
        docking->restoreState(damaged);
        settle();
        QDockWidget* rebuilt = floatingOf(docks["Console"]);
        ASSERT_NE(rebuilt, nullptr);
        // The limit is the joined area of the screens, and only width and height are held to it,
        // not the position.
        const QSize screens = GetTotalScreenGeometry().size();
        ASSERT_FALSE(screens.isEmpty());
        EXPECT_LE(rebuilt->width(), screens.width());
        EXPECT_LE(rebuilt->height(), screens.height());
    }

    TEST_F(DockLayoutStateTest, AnEmptyLayoutEndsInEmptyMaps)
    {
        // The fixture's docks are all docked singly at this point, so there is no floating window
        // or tab group to write.
        const QByteArray state = docking->saveState();
        QDataStream in(state);
        qint32 marker = 0;
        QByteArray mainState;
        in >> marker >> mainState;
        EXPECT_EQ(marker, FancyDocking::LayoutStateMarker);
        // Four bytes of marker, four of length before the main window's state, the state itself,
        // then four maps that are each just a 32-bit count. A main state of 100 bytes would give 4
        // + 4 + 100 + 16 = 124.
        EXPECT_EQ(state.size(), 4 + 4 + mainState.size() + 16);
        // Four counts of zero, four bytes each.
        EXPECT_EQ(state.right(16), QByteArray(16, '\0'));
    }

    TEST_F(DockLayoutStateTest, WindowsWhoseDocksAllOptOutAreNotSaved)
    {
        docking->makeDockWidgetFloating(docks["Console"], QRect(200, 150, 260, 180));
        settle();
        // Console is the only dock in its window, so this one call makes the whole window opt out.
        FancyDocking::disableAutoSaveLayout(docks["Console"]);
        EXPECT_TRUE(floatingField(docking->saveState()).isEmpty());
        // Nothing but the setting changes between the two saves, and the window stays open
        // throughout. That shows the setting is looked at when the layout is saved, not when the
        // window is made.
        FancyDocking::enableAutoSaveLayout(docks["Console"]);
        EXPECT_EQ(floatingField(docking->saveState()).size(), 1);
    }

    TEST_F(DockLayoutStateTest, BadDataIsRefusedWithoutChangingTheLayout)
    {
        buildLayout();
        const QByteArray good = docking->saveState();
        QByteArray wrongMarker = good;
        // Changes the marker's last byte from 8D to 8E and leaves the rest sound, so nothing but
        // the check of the marker can refuse this case.
        wrongMarker[3] = char(0x8E);
        // The cuts fall in different fields: 3 bytes end inside the marker, 10 bytes end two bytes
        // into the main window's state, and the last case is a valid marker with nothing after it.
        const QByteArray cases[] = { QByteArray(), wrongMarker, good.left(3), good.left(10), QByteArray::fromHex("0000138D") };
        QDockWidget* floating = floatingOf(docks["Console"]);
        for (const QByteArray& data : cases)
        {
            EXPECT_FALSE(docking->restoreState(data)) << data.size();
            settle();
            // Compares the pointer, not the name: a refused restore must leave the same window
            // standing and not close it and build a like one.
            EXPECT_EQ(floatingOf(docks["Console"]), floating);
            EXPECT_TRUE(DockTabWidget::IsTabbed(docks["Assets"]));
        }
        // Damage after the floating windows: the rest reads as empty and the layout still rebuilds.
        const QByteArray damaged = good.left(good.size() - 6);
        docking->restoreState(damaged);
        settle();
        EXPECT_NE(floatingOf(docks["Console"]), nullptr);
        // Assets was tabbed before this restore, so the group was really taken apart and, with its
        // data unreadable, not made again.
        EXPECT_FALSE(DockTabWidget::IsTabbed(docks["Assets"]));
    }

    // A main-window state damaged part way through once left the window holding layout items of
    // docks it had placed before it gave up; the next restore touched them after they were freed.
    TEST_F(DockLayoutStateTest, AMainWindowStateThatBreaksOffPartWayLeavesTheLayoutWhole)
    {
        buildLayout();
        const QByteArray good = docking->saveState();
        QDataStream in(good);
        qint32 marker = 0;
        QByteArray mainState;
        in >> marker >> mainState;
        // The stored name of a dock placed after others, given a length far beyond the data.
        QByteArray name;
        // Spells the name as QDataStream stores a QString, two bytes per character with the high
        // byte first. Nine letters make 18 bytes, which is the 0x12 in the length searched for
        // below.
        for (const char c : QByteArray("Inspector"))
        {
            name += '\0';
            name += c;
        }
        const int at = good.indexOf(QByteArray::fromHex("00000012") + name);
        // The first 8 bytes are the marker and the length of the main window's state, so a match
        // inside that state must start after them. indexOf() returns -1 when nothing is found,
        // which fails here too.
        ASSERT_GT(at, 8);
        ASSERT_LT(at, 8 + mainState.size()) << "the name lies in the main window's own state";
        QByteArray damaged = good;
        // The third byte of the length turns 0x00000012 into 0x0000E612, so the name claims 58898
        // bytes instead of 18. The length of the state around it is untouched, so the damage shows
        // only once that state is being read.
        damaged[at + 2] = char(0xE6);

        // The second round starts from a layout that has already been through a failed and a good
        // restore, so anything wrong left behind by the first round has a chance to show.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            EXPECT_FALSE(docking->restoreState(damaged));
            settle();
            EXPECT_TRUE(docking->restoreState(good));
            settle();
            EXPECT_NE(floatingOf(docks["Console"]), nullptr);
            EXPECT_TRUE(DockTabWidget::IsTabbed(docks["Assets"]));
        }
    }

    TEST_F(DockLayoutStateTest, ListCountsLargerThanTheDataAreRefusedWithoutAllocatingThem)
    {
        buildLayout();
        QDockWidget* floating = floatingOf(docks["Console"]);
        // Writes a floating window field with one entry whose list claims the given number of
        // docks but holds a single name, and then stops. The count goes through the stream as a
        // plain quint32, which is how a list's length is stored.
        const auto withDockCount = [](quint32 count)
        {
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            out << FancyDocking::LayoutStateMarker << QByteArray("main") << quint32(1) << QString("_testfloating_1") << count
                << QString("Console");
            return data;
        };
        // 0x7fffffff is the largest signed 32-bit number, 0xfffffffe is -2 when read as signed,
        // and 2 is just one more than the single name present. The last one passes a check for
        // absurd sizes and has to be noticed because the data runs out.
        for (const quint32 count : { quint32(0x7fffffff), quint32(0xfffffffe), quint32(2) })
        {
            EXPECT_FALSE(docking->restoreState(withDockCount(count))) << count;
            settle();
            // The same window still stands, so the count was refused before the present layout was
            // taken apart.
            EXPECT_EQ(floatingOf(docks["Console"]), floating) << count;
        }
    }

    TEST_F(DockLayoutStateTest, MissingDocksAreSkippedAndFindTheirWindowLater)
    {
        docking->makeDockWidgetFloating(docks["Inspector"], QRect(220, 160, 240, 170));
        DockTabWidget* tabs = docking->createTabWidget(mainWindow, docks["Scene"], "_testtabcontainer_main");
        tabs->addTab(docks["Assets"]);
        settle();
        const QString floatingName = floatingOf(docks["Inspector"])->objectName();
        const QByteArray state = docking->saveState();

        // The host has not made Inspector and Assets this time.
        delete docks.take("Inspector");
        delete docks.take("Assets");
        settle();
        // A dock that does not exist is not a failure: the restore still reports success.
        EXPECT_TRUE(docking->restoreState(state));
        settle();
        DockTabWidget* rebuilt = DockTabWidget::ParentTabWidget(docks["Scene"]);
        ASSERT_NE(rebuilt, nullptr);
        // Of the saved tabs Scene and Assets only Scene exists, so the group comes back with one
        // tab.
        EXPECT_EQ(rebuilt->count(), 1);
        // Inspector was the only dock of its window, so no window is built for it yet. Its place
        // is remembered and used by restoreDockWidget() below.
        EXPECT_EQ(mainWindow->findChild<QDockWidget*>(floatingName), nullptr);

        StyledDockWidget* inspector = addDock("Inspector");
        // The new dock starts out docked in the main window, so finding it in the floating window
        // afterwards can only come from restoreDockWidget().
        inspector->hide();
        EXPECT_TRUE(docking->restoreDockWidget(inspector));
        settle();
        QDockWidget* window = floatingOf(inspector);
        ASSERT_NE(window, nullptr);
        // The window is made under its saved name, although it did not exist between the restore
        // and this call.
        EXPECT_EQ(window->objectName(), floatingName);
    }

    TEST_F(DockLayoutStateTest, HandWrittenBytesInTheFixedLayoutAreRead)
    {
        // Encodes a string as QDataStream does: a 32-bit byte count, then two bytes per character.
        // The count is written as eight hex digits, so 4 bytes become 00000004. It works for plain
        // ASCII only, because the high byte is fixed at zero.
        auto name = [](const char* text) {
            QByteArray bytes;
            for (const char* c = text; *c; ++c)
            {
                bytes += '\0';
                bytes += *c;
            }
            return QByteArray::fromHex(QByteArray::number(bytes.size(), 16).rightJustified(8, '0')) + bytes;
        };
        // A map with no entries is stored as its count alone, a 32-bit zero.
        const QByteArray noEntries = QByteArray::fromHex("00000000");
        // In order: the marker, the length FFFFFFFF that stands for a null byte array, three empty
        // maps, and one tab container. The container is its name, a string, a list of two tab
        // names and the current index 1. Spelling out the bytes catches a change of format that a
        // save followed by a restore would hide, since both sides would change together.
        const QByteArray state = QByteArray::fromHex("0000138D") + QByteArray::fromHex("FFFFFFFF") + noEntries + noEntries + noEntries +
            QByteArray::fromHex("00000001") + name("_testtabcontainer_x") + name("") + QByteArray::fromHex("00000002") + name("Scene") +
            name("Assets") + QByteArray::fromHex("00000001");
        // Checks the helper itself: two letters are 4 bytes, 0061 and 0062, so a failure further
        // down is not a mistake in the bytes.
        EXPECT_EQ(name("ab"), QByteArray::fromHex("0000000400610062"));

        EXPECT_FALSE(docking->restoreState(state)) << "a null main-window state does not restore";
        settle();
        // The false result does not mean that nothing was done: the tab group from the same data
        // is built all the same.
        DockTabWidget* tabs = DockTabWidget::ParentTabWidget(docks["Scene"]);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->parentWidget()->objectName(), "_testtabcontainer_x");
        EXPECT_EQ(tabs->widget(1), docks["Assets"]);
        EXPECT_EQ(tabs->currentIndex(), 1);
    }

    // One qualifying name in the list is enough. A name that starts like a tab container counts
    // even if no such container exists, and the comparison is case-sensitive, as the upper-case
    // name shows.
    TEST_F(DockLayoutStateTest, NamesQualifyWhenTheyAreTabContainersOrExistingDocks)
    {
        EXPECT_FALSE(docking->AnyDockWidgetsExist({}));
        EXPECT_FALSE(docking->AnyDockWidgetsExist({ "Missing" }));
        EXPECT_TRUE(docking->AnyDockWidgetsExist({ "Missing", "Scene" }));
        EXPECT_TRUE(docking->AnyDockWidgetsExist({ "_testtabcontainer_later" }));
        EXPECT_FALSE(docking->AnyDockWidgetsExist({ "_TESTtabcontainer_later" }));
    }
    // A damaged or hand-edited layout may name a container where a dock belongs, or a name
    // twice: one such layout made a tab container its own tab and ended the program.
    TEST_F(DockLayoutStateTest, ContainersNamedAsDocksAndRepeatedNamesAreSkipped)
    {
        using Tabs = FancyDocking::TabContainerType;
        const auto tabs = [](const QStringList& names) { return Tabs{ QString(), names, 0 }; };
        const auto state = [](const FloatingMap& floating, const QList<QPair<QString, Tabs>>& tabContainers)
        {
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            // The tab containers are written entry by entry, so that a name may repeat.
            out << FancyDocking::LayoutStateMarker << QByteArray() << floating << QMap<QString, QString>()
                << QMap<QString, QPair<QByteArray, QRect>>() << quint32(tabContainers.size());
            for (const auto& entry : tabContainers)
            {
                out << entry.first << entry.second;
            }
            return data;
        };
        const auto floatingWith = [](const QStringList& names) { return qMakePair(names, QByteArray()); };
        struct Case
        {
            const char* what;
            QByteArray data;
            // With "its own tab" the container's name is dropped and Scene is left, which makes 1;
            // with "a tab twice" the second Scene is dropped and Assets stays, which makes 2.
            int tabsOfScene; // 0: Scene is not tabbed
        };
        const Case cases[] = {
            { "its own tab", state({}, { { "_testtabcontainer_a", tabs({ "_testtabcontainer_a", "Scene" }) } }), 1 },
            { "a tab container as a tab",
              state({}, { { "_testtabcontainer_a", tabs({ "Scene", "Assets" }) }, { "_testtabcontainer_b", tabs({ "_testtabcontainer_a", "Console" }) } }),
              2 },
            { "a floating window as a tab",
              state({ { "_test_1", floatingWith({ "Console" }) } }, { { "_testtabcontainer_a", tabs({ "_test_1", "Scene" }) } }), 1 },
            { "a floating window in another",
              state({ { "_test_1", floatingWith({ "Console" }) }, { "_test_2", floatingWith({ "_test_1", "Inspector" }) } }, {}), 0 },
            { "a floating window named as a dock", state({ { "Scene", floatingWith({ "Console" }) } }, {}), 0 },
            { "a tab container named as a dock", state({}, { { "Console", tabs({ "Scene", "Assets" }) } }), 0 },
            { "a tab twice", state({}, { { "_testtabcontainer_a", tabs({ "Scene", "Scene", "Assets" }) } }), 2 },
            { "a tab container twice",
              state({}, { { "_testtabcontainer_a", tabs({ "Scene", "Assets" }) }, { "_testtabcontainer_a", tabs({ "Scene", "Console" }) } }), 2 },
        };
        // The cases share one fixture, so each restore begins with the layout that the case before
        // it left.
        for (const Case& c : cases)
        {
            docking->restoreState(c.data);
            settle();
            QMap<QString, int> names;
            // findChildren() searches the whole tree, so docks inside floating windows and tab
            // groups are counted as well. A dock that was duplicated or nested in the wrong place
            // is therefore found too.
            for (QDockWidget* dock : mainWindow->findChildren<QDockWidget*>())
            {
                ++names[dock->objectName()];
                // A dock's role is told by what it holds: an inner main window makes it a floating
                // window, a tab widget makes it a tab container. Names would not do, as these
                // cases misuse names on purpose.
                const bool floatingWindow = qobject_cast<QMainWindow*>(dock->widget()) != nullptr;
                const bool tabContainer = qobject_cast<DockTabWidget*>(dock->widget()) != nullptr;
                if (floatingWindow)
                {
                    // Each floating window must hang directly below the main window; one listed as
                    // a dock of another must not end up inside it.
                    EXPECT_EQ(dock->parentWidget(), mainWindow) << c.what;
                    EXPECT_TRUE(dock->isFloating()) << c.what;
                }
                if (floatingWindow || tabContainer)
                {
                    EXPECT_FALSE(DockTabWidget::IsTabbed(dock)) << c.what;
                }
            }
            for (auto name = names.cbegin(); name != names.cend(); ++name)
            {
                // A name found twice would leave later lookups by object name unable to tell the
                // two docks apart.
                EXPECT_EQ(name.value(), 1) << c.what << ": " << name.key().toStdString();
            }
            DockTabWidget* sceneTabs = DockTabWidget::ParentTabWidget(docks["Scene"]);
            EXPECT_EQ(sceneTabs ? sceneTabs->count() : 0, c.tabsOfScene) << c.what;
            // The layout saves and comes back again.
            EXPECT_TRUE(docking->restoreState(docking->saveState())) << c.what;
            settle();
        }
    }
} // namespace

namespace
{
    // A floating window that held only a tab group names the group, which always qualifies; when none of the
    // group's pages exist at restore time the group is not rebuilt, and the window must not come back empty.
    TEST_F(DockLayoutStateTest, AFloatingTabGroupWhosePagesAreAllMissingLeavesNoEmptyWindow)
    {
        docking->makeDockWidgetFloating(docks["Console"], QRect(200, 150, 260, 180));
        settle();
        QDockWidget* floating = floatingOf(docks["Console"]);
        ASSERT_NE(floating, nullptr);
        // The tab group is created inside the floating window's inner main window, so the window's
        // own list holds the group and not its pages.
        auto* inner = qobject_cast<QMainWindow*>(floating->widget());
        DockTabWidget* tabs = docking->createTabWidget(inner, docks["Console"], "_testtabcontainer_floating");
        tabs->addTab(docks["Inspector"]);
        settle();
        const QString floatingName = floating->objectName();
        const QByteArray state = docking->saveState();
        // Confirms the starting point: the window names just the group and neither Console nor
        // Inspector, so the restore cannot tell from this list alone that the pages are missing.
        ASSERT_EQ(floatingField(state).value(floatingName).first, QStringList{ "_testtabcontainer_floating" });

        delete docks.take("Console");
        delete docks.take("Inspector");
        settle();
        EXPECT_TRUE(docking->restoreState(state));
        settle();
        QDockWidget* rebuilt = mainWindow->findChild<QDockWidget*>(floatingName);
        // Two outcomes are accepted: no window under that name, or one that exists but is hidden.
        EXPECT_TRUE(rebuilt == nullptr || !rebuilt->isVisible()) << "an empty floating window is shown";
        // Its remembered place stays, for the pages made later.
        QDataStream in(docking->saveState());
        qint32 marker = 0;
        QByteArray mainState;
        FloatingMap floatingWindows;
        QMap<QString, QString> byDock;
        QMap<QString, QPair<QByteArray, QRect>> states;
        in >> marker >> mainState >> floatingWindows >> byDock >> states;
        EXPECT_TRUE(floatingWindows.isEmpty());
        // The window is gone from the list of floating windows, but its entry with state and
        // rectangle is still written.
        EXPECT_TRUE(states.contains(floatingName));
    }
} // namespace

namespace
{
    // A host may answer a dock's visibility by restoring a layout: the restore that shows the dock is then
    // entered again while it holds the windows it has just built.
    TEST_F(DockLayoutStateTest, ARestoreStartedFromInsideARestoreLeavesAWholeLayout)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        buildLayout();
        const QString floatingName = floatingOf(docks["Console"])->objectName();
        const QByteArray state = docking->saveState();
        // Both docks are moved out of their saved places, so the restore has to rebuild the window
        // and show Console again, which is what sets off the listener.
        DockTabWidget::ParentTabWidget(docks["Scene"])->removeTab(docks["Scene"]);
        docks["Console"]->close();
        settle();

        int nested = 0;
        // Starts as true so that the last check fails if the restore inside never ran.
        bool nestedResult = true;
        QObject::connect(docks["Console"], &QDockWidget::visibilityChanged, mainWindow, [&](bool visible) {
            // Only the first time Console is shown starts a restore. The counter is raised before
            // that call, so a further signal during it cannot start another and recurse without
            // end.
            if (visible && nested++ == 0)
            {
                nestedResult = docking->restoreState(state);
            }
        });
        docking->restoreState(state);
        settle();
        // Without this the test could pass with no restore started from inside at all.
        EXPECT_GE(nested, 1);
        QDockWidget* rebuilt = floatingOf(docks["Console"]);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->objectName(), floatingName);
        EXPECT_EQ(DockTabWidget::ParentTabWidget(docks["Scene"])->count(), 2);
        EXPECT_FALSE(nestedResult) << "the restore inside is refused";
    }
} // namespace

namespace
{
    // A tab group lists only names that qualify without being pages: other tab groups, docks not made yet. None of
    // them becomes a tab, and the group must not come back as an empty strip, nor keep an otherwise empty window.
    TEST_F(DockLayoutStateTest, ATabGroupThatGetsNoPagesIsNotLeftEmpty)
    {
        using Tabs = FancyDocking::TabContainerType;
        const auto state = [](const FloatingMap& floating, const QString& floatingDock)
        {
            QMap<QString, Tabs> tabContainers;
            // The first name starts like a tab container and the second belongs to no dock, so the
            // list looks usable until the pages are looked for.
            tabContainers.insert("_testtabcontainer_a", Tabs{ floatingDock, { "_testtabcontainer_z", "Missing" }, 0 });
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            out << FancyDocking::LayoutStateMarker << QByteArray() << floating << QMap<QString, QString>()
                << QMap<QString, QPair<QByteArray, QRect>>() << tabContainers;
            return data;
        };
        struct Case
        {
            const char* what;
            QByteArray data;
        };
        const Case cases[] = {
            { "in the main window", state({}, QString()) },
            { "in a floating window", state({ { "_test_1", qMakePair(QStringList{ "_testtabcontainer_a" }, QByteArray()) } }, "_test_1") },
        };
        for (const Case& c : cases)
        {
            docking->restoreState(c.data);
            settle();
            for (QDockWidget* dock : mainWindow->findChildren<QDockWidget*>())
            {
                auto* tabs = qobject_cast<DockTabWidget*>(dock->widget());
                // A tab container is recognised by the tab widget it holds; one with no tabs is
                // the empty strip that must not remain.
                EXPECT_FALSE(tabs && tabs->count() == 0) << c.what << ": an empty tab group " << dock->objectName().toStdString();
                auto* inner = qobject_cast<QMainWindow*>(dock->widget());
                EXPECT_FALSE(inner && dock->isVisible() && inner->findChildren<QDockWidget*>().isEmpty())
                    << c.what << ": an empty floating window " << dock->objectName().toStdString();
            }
            // The layout names none of the real docks, and they must stay visible all the same.
            for (const char* name : { "Scene", "Assets", "Console", "Inspector" })
            {
                EXPECT_TRUE(docks[name]->isVisible()) << c.what << ": " << name;
            }
            // Nor is such a group saved again.
            QDataStream in(docking->saveState());
            qint32 marker = 0;
            QByteArray mainState;
            FloatingMap floatingWindows;
            QMap<QString, QString> byDock;
            QMap<QString, QPair<QByteArray, QRect>> states;
            QMap<QString, Tabs> tabContainers;
            in >> marker >> mainState >> floatingWindows >> byDock >> states >> tabContainers;
            // A failed read would also leave the maps empty, and the two checks below would then
            // pass without showing anything.
            ASSERT_EQ(in.status(), QDataStream::Ok) << c.what;
            EXPECT_TRUE(floatingWindows.isEmpty()) << c.what;
            EXPECT_TRUE(tabContainers.isEmpty()) << c.what;
        }
    }
} // namespace

namespace
{
    // Taking a floating window apart moves its docks back one by one, and each move tells the host that the dock
    // was hidden: a host that destroys another dock then (a panel that closes its companion) left the restore
    // moving a freed dock, and the editor crashed in QWidget::setParent.
    TEST_F(DockLayoutStateTest, AHostDestroyingADockWhileTheRestoreMovesAnotherLeavesAWholeLayout)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        docking->makeDockWidgetFloating(docks["Console"], QRect(200, 150, 260, 180));
        settle();
        QDockWidget* floating = floatingOf(docks["Console"]);
        ASSERT_NE(floating, nullptr);
        auto* inner = qobject_cast<QMainWindow*>(floating->widget());
        // Moved by plain Qt calls into Console's window, so that the window holds two docks and
        // the restore has both to move out.
        docks["Inspector"]->setParent(inner);
        inner->addDockWidget(Qt::LeftDockWidgetArea, docks["Inspector"]);
        settle();
        const QString floatingName = floating->objectName();
        const QByteArray state = docking->saveState();

        QObject host;
        // The QPointer becomes null when the dock is destroyed. It is taken from the map first, so
        // the fixture keeps no pointer to it.
        QPointer<QDockWidget> companion = docks.take("Inspector");
        // Runs on showing and on hiding alike. After the first time the QPointer is null, and
        // deleting null does nothing, so repeated signals do no harm.
        QObject::connect(docks["Console"], &QDockWidget::visibilityChanged, &host, [&companion](bool) { delete companion.data(); });
        EXPECT_TRUE(docking->restoreState(state));
        settle();
        // Proves that the listener ran and the dock was destroyed during the restore; otherwise
        // the test would have checked an ordinary restore.
        EXPECT_TRUE(companion.isNull());
        QDockWidget* rebuilt = floatingOf(docks["Console"]);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->objectName(), floatingName);
    }
} // namespace
