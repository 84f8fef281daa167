/*
 * Exercises the dock widget helpers: reading dock names out of a saved main-window state, finding
 * and deleting group windows, correcting visibility and dumping the layout as debug text. Saved
 * states come either from a real QMainWindow or, for sections that Qt will not write on request,
 * byte by byte from StateWriter. Much of the outcome is visible only as debug output, so
 * CapturedDebug swaps the process-wide Qt message handler and gathers the lines through
 * g_captured. Tests create it after their setup and directly before the call under test, so that
 * the lines they compare belong to that call.
 */
#include <VqToolsFramework/UI/Docking/DockWidgetUtils.h>

#include <Editor/EditorTestHost.h>

#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

// Qt makes its group windows only while a person drags floating docks onto each
// other; this stand-in carries the same class name so tests can build them directly.
class QDockWidgetGroupWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace
{
    namespace Utils = VqToolsFramework::DockWidgetUtils;

    // A Qt message handler is a plain function and cannot carry an object, so the list to fill is
    // passed through this global. It is null whenever no CapturedDebug is alive.
    QStringList* g_captured = nullptr;

    void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        g_captured->append(text);
    }

    // Collects what the debug stream receives while it lives.
    struct CapturedDebug
    {
        // The target is set before the handler is installed, and the destructor undoes both in the
        // opposite order, so the handler never runs with a null target. Only one instance may be
        // alive at a time, since the destructor clears the shared pointer.
        CapturedDebug()
        {
            g_captured = &lines;
            previous = qInstallMessageHandler(captureMessage);
        }
        ~CapturedDebug()
        {
            qInstallMessageHandler(previous);
            g_captured = nullptr;
        }
        QStringList lines;
        QtMessageHandler previous;
    };

    // Writes the saved-state grammar by hand, for sections a test cannot make Qt write.
    struct StateWriter
    {
        // The stream writes straight into bytes, which is declared before it and therefore already
        // exists here.
        StateWriter()
            : stream(&bytes, QIODevice::WriteOnly)
        {
        }
        // The defaults form the header that the reader accepts. Other values are passed to build
        // states that must be refused, such as marker 254 or version 1.
        StateWriter& header(qint32 marker = 255, qint32 version = 0)
        {
            stream << marker << version;
            return *this;
        }
        // Takes an int so that markers can be written as 0xF9 and the like. The cast keeps the low
        // eight bits, so exactly one byte, F9, reaches the stream.
        StateWriter& byte(int value)
        {
            stream << qint8(value);
            return *this;
        }
        // Writes four bytes per value, high byte first, as QDataStream does by default: 1 becomes
        // 00 00 00 01.
        StateWriter& ints(std::initializer_list<qint32> values)
        {
            for (qint32 v : values)
            {
                stream << v;
            }
            return *this;
        }
        // Writes one complete dock entry: the marker byte, the name, a byte of flags and four
        // integers. In the flags, 1 means visible and 2 means floating, as the dump expected for
        // "Floating" and "Shown" confirms.
        StateWriter& widget(const QString& name, int flags)
        {
            byte(0xFB);
            stream << name << qint8(flags);
            return ints({ 0, 0, 0, 0 });
        }
        QByteArray bytes;
        QDataStream stream;
    };

    class DockWidgetUtilsTest : public VqTest::EditorTest
    {
    protected:
        QDockWidget* AddDock(const QString& name, Qt::DockWidgetArea area = Qt::LeftDockWidgetArea)
        {
            auto* dock = new QDockWidget(name, &m_window);
            // saveState identifies docks by object name, not by title, so the name has to be set
            // for the dock to be found in a saved state.
            dock->setObjectName(name);
            dock->setWidget(new QLabel(name));
            m_window.addDockWidget(area, dock);
            return dock;
        }
        // Parent of the docks and groups that the tests create, which are deleted with it unless a
        // test removes them sooner.
        QMainWindow m_window;
    };

    TEST_F(DockWidgetUtilsTest, ASavedStateNamesEveryDockInOrderThroughTabsAndNestedSequences)
    {
        m_window.setCentralWidget(new QLabel("centre"));
        QDockWidget* a = AddDock("A");
        QDockWidget* b = AddDock("B");
        // Builds a nested layout: A stands above B, then C is placed beside B, which puts a
        // horizontal sequence inside the vertical one. D and E share a tab group on the right.
        m_window.splitDockWidget(a, b, Qt::Vertical);
        QDockWidget* c = AddDock("C");
        m_window.splitDockWidget(b, c, Qt::Horizontal);
        QDockWidget* d = AddDock("D", Qt::RightDockWidgetArea);
        QDockWidget* e = AddDock("E", Qt::RightDockWidgetArea);
        m_window.tabifyDockWidget(d, e);
        m_window.show();

        // The list starts with an "A" of its own. The doubled "A" in the result shows that names
        // are appended, with nothing cleared and no duplicate dropped.
        QStringList names{ "A" };
        CapturedDebug debug;
        EXPECT_TRUE(Utils::processSavedState(m_window.saveState(), names));
        EXPECT_EQ(names, (QStringList{ "A", "A", "B", "C", "D", "E" }));
        EXPECT_TRUE(debug.lines.contains("DockWidgetUtils::processSavedState SequenceMarker"));
        EXPECT_TRUE(debug.lines.contains("    DockWidgetUtils::processSavedState WidgetMarker name= \"C\" ; floating= false ; visible= true"));
        EXPECT_EQ(debug.lines.first(), "DockWidgetUtils::processSavedState");
        EXPECT_EQ(debug.lines.last(), "DockWidgetUtils::processSavedState END");
    }

    TEST_F(DockWidgetUtilsTest, AFloatingTabGroupNamesItsDocksWithTheirFlags)
    {
        StateWriter state;
        // 0xF9 opens the floating group and 0xFA the tabs within it. The last integer is the item
        // count, 2, and has to agree with the two widget entries written next.
        state.header().byte(0xF9).ints({ 10, 20, 300, 200 }).byte(0xFA).ints({ 1 }).byte(1).ints({ 2 });
        state.widget("Floating", 2).widget("Shown", 1);
        QStringList names;
        CapturedDebug debug;
        EXPECT_TRUE(Utils::processSavedState(state.bytes, names));
        EXPECT_EQ(names, (QStringList{ "Floating", "Shown" }));
        // The whole output is compared, so the tab section must not add a line of its own between
        // the group and its docks.
        EXPECT_EQ(debug.lines,
            (QStringList{ "DockWidgetUtils::processSavedState", "DockWidgetUtils::processSavedState FloatingDockWidgetTabMarker",
                "    DockWidgetUtils::processSavedState WidgetMarker name= \"Floating\" ; floating= true ; visible= false",
                "    DockWidgetUtils::processSavedState WidgetMarker name= \"Shown\" ; floating= false ; visible= true",
                "DockWidgetUtils::processSavedState END" }));
    }

    TEST_F(DockWidgetUtilsTest, BadSavedStatesAreRefusedAndSayHowFarTheyGot)
    {
        struct Case
        {
            const char* what;
            QByteArray state;
            // The number of debug lines shows how far the reader came: 0 means refused before the
            // opening line, 1 refused in the header, 2 refused in the first section.
            int lines;
            QString lastLine;
        };
        // Runs a case's build steps on a fresh writer and returns a copy of the bytes, so that a
        // state can be written inline in the table.
        const auto make = [](auto build)
        {
            StateWriter writer;
            build(writer);
            return writer.bytes;
        };
        // The header cut short holds 00 00 00 ff, which is the marker 255, and then one of the
        // four bytes of the version. The two cases with the count 0x7FFFFFFF end right after it,
        // so the reader has to notice the end of the data instead of trusting the count.
        const Case cases[] = {
            { "empty", QByteArray(), 0, QString() },
            { "wrong header marker", make([](StateWriter& w) { w.header(254); }), 1, "DockWidgetUtils::processSavedState" },
            { "wrong version", make([](StateWriter& w) { w.header(255, 1); }), 1, "DockWidgetUtils::processSavedState" },
            { "header cut short", QByteArray::fromHex("000000ff00"), 1, "DockWidgetUtils::processSavedState" },
            { "tool-bar line at position 4", make([](StateWriter& w) { w.header().byte(0xFE).ints({ 1, 4, 0 }); }), 2,
                "DockWidgetUtils::processSavedState ToolbarMarker" },
            { "unknown section", make([](StateWriter& w) { w.header().byte(7); }), 2, "Error 7" },
            { "dock area of unknown kind", make([](StateWriter& w) { w.header().byte(0xF9).ints({ 0, 0, 0, 0 }).byte(0xFB); }), 2,
                "DockWidgetUtils::processSavedState FloatingDockWidgetTabMarker" },
            // A count from a damaged state must not drive billions of reads past the end.
            { "huge tool-bar count, truncated", make([](StateWriter& w) { w.header().byte(0xFE).ints({ 0x7FFFFFFF }); }), 2,
                "DockWidgetUtils::processSavedState ToolbarMarker" },
            { "huge item count, truncated", make([](StateWriter& w) { w.header().byte(0xF9).ints({ 0, 0, 0, 0 }).byte(0xFC).byte(1).ints({ 0x7FFFFFFF }); }),
                2, "DockWidgetUtils::processSavedState FloatingDockWidgetTabMarker" },
            { "dock areas cut short", make([](StateWriter& w) { w.header().byte(0xFD).ints({ 0 }).ints({ 1, 2 }); }), 2,
                "DockWidgetUtils::processSavedState DockWidgetStateMarker" },
        };
        for (const Case& c : cases)
        {
            QStringList names;
            CapturedDebug debug;
            EXPECT_FALSE(Utils::processSavedState(c.state, names)) << c.what;
            EXPECT_EQ(debug.lines.size(), c.lines) << c.what;
            // Calling last on an empty list is not allowed, so the check is skipped where no line
            // is expected and also where none arrived.
            if (c.lines > 0 && !debug.lines.isEmpty())
            {
                EXPECT_EQ(debug.lines.last(), c.lastLine) << c.what;
            }
            // None of these states contains a complete dock entry, so no name may turn up.
            EXPECT_TRUE(names.isEmpty()) << c.what;
        }
    }

    TEST_F(DockWidgetUtilsTest, SequencesNestedDeeperThanAnyLayoutAreRefusedWithoutExhaustingTheStack)
    {
        // A damaged or crafted state may nest sequences without end; each level is a few bytes.
        StateWriter writer;
        // Opens a floating group holding a sequence with a single item; the loop then makes that
        // item another sequence, again and again.
        writer.header().byte(0xF9).ints({ 0, 0, 0, 0 }).byte(0xFC).byte(1).ints({ 1 });
        for (int level = 0; level < 400000; ++level)
        {
            // One level takes 1 + 16 + 1 + 1 + 4 = 23 bytes, so 400000 levels come to about 9 MB
            // of input. A reader that called itself once per level without a limit would run out
            // of stack.
            writer.byte(0xFC).ints({ 0, 0, 0, 0 }).byte(0xFC).byte(1).ints({ 1 });
        }
        QStringList names;
        CapturedDebug debug;
        EXPECT_FALSE(Utils::processSavedState(writer.bytes, names));
        // Two lines are the opening line and the one for the floating group; the other 64 leave
        // room for one line per accepted level.
        EXPECT_LE(debug.lines.size(), 2 + 64) << "the walk stops at a depth no layout reaches";
        EXPECT_TRUE(names.isEmpty());
    }

    TEST_F(DockWidgetUtilsTest, GhostGroupsAloneAreDeletedUnlessAllAreAskedFor)
    {
        // A ghost is a group without a dock in it; this one has just a tab bar.
        auto* ghost = new QDockWidgetGroupWindow(&m_window);
        new QTabBar(ghost);
        auto* holding = new QDockWidgetGroupWindow(&m_window);
        auto* dock = new QDockWidget("held", holding);
        auto* tabs = new QTabBar(holding);
        auto* other = new QLabel("other", holding);
        // A direct child of the window that is not a group, so it must not appear in the list
        // below.
        new QLabel("not a group", &m_window);
        EXPECT_EQ(Utils::getDockWindowGroups(&m_window), (QList<QWidget*>{ ghost, holding }));
        EXPECT_TRUE(Utils::isInDockWidgetWindowGroup(dock));

        // QPointer turns null when its widget is destroyed, whereas a raw pointer would dangle. No
        // event loop runs before the check, so the deletion has to be immediate.
        QPointer<QWidget> ghostAlive(ghost);
        // True restricts the deletion to ghosts, so the group that holds a dock stays, with the
        // dock still inside.
        Utils::deleteWindowGroups(&m_window, true);
        EXPECT_TRUE(ghostAlive.isNull());
        EXPECT_EQ(Utils::getDockWindowGroups(&m_window), (QList<QWidget*>{ holding }));
        EXPECT_EQ(dock->parent(), holding);

        QPointer<QWidget> otherAlive(other);
        // False deletes the remaining group too. Its dock and tab bar are first handed to the main
        // window, while the plain label has no such rescue and dies with the group.
        Utils::deleteWindowGroups(&m_window, false);
        EXPECT_TRUE(Utils::getDockWindowGroups(&m_window).isEmpty());
        EXPECT_EQ(dock->parent(), &m_window);
        EXPECT_EQ(tabs->parent(), &m_window);
        EXPECT_TRUE(otherAlive.isNull());
        // A null window has to be accepted without effect.
        Utils::deleteWindowGroups(nullptr, false);
    }

    TEST_F(DockWidgetUtilsTest, DeletingAGroupRescuesEveryDockAndTabBarWhereverTheyStandAmongItsChildren)
    {
        // Each rescued child leaves the group's child list while the group is being walked;
        // docks and tab bars late in a long list are where a walk over that live list slips.
        auto* group = new QDockWidgetGroupWindow(&m_window);
        // The fillers take positions 0 to 3, so the docks and tab bars start at position 4.
        for (int i = 0; i < 4; ++i)
        {
            new QLabel("filler", group);
        }
        QList<QPointer<QWidget>> rescued;
        // When the dock at position 4 leaves a list that is being walked live, the tab bar behind
        // it moves up to 4 while the walk goes on to 5 and skips it. Alternating the two kinds
        // makes such a skip hit widgets that should have been rescued.
        for (int i = 0; i < 3; ++i)
        {
            rescued.append(new QDockWidget(QString("dock %1").arg(i), group));
            rescued.append(new QTabBar(group));
        }
        Utils::deleteWindowGroups(&m_window, false);
        EXPECT_TRUE(Utils::getDockWindowGroups(&m_window).isEmpty());
        for (const QPointer<QWidget>& widget : rescued)
        {
            // An ASSERT, because the next line dereferences the pointer.
            ASSERT_FALSE(widget.isNull());
            EXPECT_EQ(widget->parent(), &m_window);
        }
    }

    TEST_F(DockWidgetUtilsTest, DockWidgetsAreFoundAtAnyDepthAndGroupsByClassNameOnly)
    {
        QWidget outer;
        auto* inner = new QWidget(&outer);
        EXPECT_FALSE(Utils::containsDockWidget(&outer));
        // The dock is a grandchild of outer, so a look at direct children alone would miss it.
        new QDockWidget("deep", inner);
        EXPECT_TRUE(Utils::containsDockWidget(&outer));
        EXPECT_FALSE(Utils::containsDockWidget(nullptr));
        // Outer has a dock somewhere inside, but its class is plain QWidget, and that decides.
        EXPECT_FALSE(Utils::isDockWidgetWindowGroup(&outer));
        EXPECT_FALSE(Utils::isDockWidgetWindowGroup(nullptr));
        EXPECT_FALSE(Utils::isInDockWidgetWindowGroup(nullptr));
        EXPECT_TRUE(Utils::getDockWindowGroups(nullptr).isEmpty());
    }

    TEST_F(DockWidgetUtilsTest, AHiddenGroupIsShownForItsDockAndAMainWindowIsLeftAsItIs)
    {
        // A child widget counts as visible only while its parents are, so the window has to be
        // shown before the group can be seen to appear.
        m_window.show();
        auto* group = new QDockWidgetGroupWindow(&m_window);
        auto* grouped = new QDockWidget("grouped", group);
        group->hide();
        Utils::correctVisibility(grouped);
        EXPECT_TRUE(group->isVisible());

        // Here the dock's parent is the main window itself. It is hidden on purpose and must stay
        // hidden, unlike the group above.
        m_window.hide();
        QDockWidget* docked = AddDock("docked");
        Utils::correctVisibility(docked);
        EXPECT_FALSE(m_window.isVisible());
        Utils::correctVisibility(nullptr);
    }

    TEST_F(DockWidgetUtilsTest, OnlyADockedDockWithoutAnAreaIsInvalid)
    {
        AddDock("docked");
        EXPECT_FALSE(Utils::hasInvalidDockWidgets(&m_window));
        auto* floating = new QDockWidget("floating", &m_window);
        // A floating dock was never placed in an area either, but it does not need one, so it does
        // not count as invalid.
        floating->setFloating(true);
        EXPECT_FALSE(Utils::hasInvalidDockWidgets(&m_window));
        // Neither added to an area nor floating, this dock is the invalid case.
        new QDockWidget("stray", &m_window);
        EXPECT_TRUE(Utils::hasInvalidDockWidgets(&m_window));
        EXPECT_FALSE(Utils::hasInvalidDockWidgets(nullptr));
    }

    TEST_F(DockWidgetUtilsTest, TheDumpListsGroupsTheirChildrenAndTheDocks)
    {
        auto* group = new QDockWidgetGroupWindow(&m_window);
        auto* grouped = new QDockWidget("grouped", group);
        auto* ghost = new QDockWidgetGroupWindow(&m_window);
        QDockWidget* docked = AddDock("docked");
        // Disabling this dock makes its enabled value differ from that of the grouped one, so a
        // fixed or mixed-up value would show.
        docked->setEnabled(false);
        m_window.show();
        // Hidden after the window is shown, so that the two groups report different visibility.
        ghost->hide();

        CapturedDebug debug;
        Utils::dumpDockWidgets(&m_window);
        // The seven lines are the start, the first group, two for the dock inside it, the ghost,
        // the docked dock and the end. An ASSERT is needed because the lines are indexed below.
        ASSERT_EQ(debug.lines.size(), 7) << debug.lines.join('\n').toStdString();
        EXPECT_EQ(debug.lines[0], "dumpDockWidgets START");
        EXPECT_EQ(debug.lines[1], "    Got one QDockWidgetGroupWindow. visible= true ; enabled = true");
        // The address and the geometry vary from run to run, so the lines holding them are
        // compared at their beginning and end only.
        EXPECT_TRUE(debug.lines[2].startsWith("        *  QDockWidget(0x")) << debug.lines[2].toStdString();
        EXPECT_TRUE(debug.lines[2].endsWith("visible= true enabled= true")) << debug.lines[2].toStdString();
        EXPECT_TRUE(debug.lines[3].startsWith("         geometry= QRect(")) << debug.lines[3].toStdString();
        EXPECT_TRUE(debug.lines[3].endsWith("title= \"grouped\" isFloating= false area= Qt::NoDockWidgetArea"))
            << debug.lines[3].toStdString();
        EXPECT_EQ(debug.lines[4], "    Got one QDockWidgetGroupWindow. visible= false ; enabled = true ; ghost");
        EXPECT_TRUE(debug.lines[5].startsWith("    Got one QDockWidget. Visible= true geometry= QRect(")) << debug.lines[5].toStdString();
        EXPECT_TRUE(debug.lines[5].endsWith("title= \"docked\" isFloating= false enabled= false area= Qt::LeftDockWidgetArea"))
            << debug.lines[5].toStdString();
        EXPECT_EQ(debug.lines[6], "dumpDockWidgets END");
        (void)grouped;
    }

    TEST_F(DockWidgetUtilsTest, ThePeriodicDumpIsATimerOfTheMainWindow)
    {
        Utils::startPeriodicDebugDump(&m_window);
        // The timer is looked for among the window's direct children; being one, it is deleted
        // with the window and cannot fire after it.
        auto* timer = m_window.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 5000);
        CapturedDebug debug;
        // Fires the timer's signal by name, so the test need not wait out the five seconds.
        QMetaObject::invokeMethod(timer, "timeout");
        EXPECT_EQ(debug.lines.first(), "dumpDockWidgets START");
    }
} // namespace

#include "DockWidgetUtilsTests.moc"
