/*
 * Drives a MenuManager over a fake action manager and compares what its Qt menus and menu bars
 * list with what was asked for. Requests are checked and recorded at once, while the QMenu is
 * filled by the next system tick or when the menu is popped up, so a test usually registers menus,
 * adds items under sort keys, ticks and then reads the listing. Many tests let outside code run in
 * the middle of this, through an event filter or a widget generator that adds items or resets the
 * manager. The rest cover refusals, cycles, context menus, managers that are gone, and the JSON
 * form.
 */
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>

#include <ActionManager/ActionListing.h>
#include <ActionManager/FakeActionManager.h>
#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/EventWatch.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ActionVisibility;
    using VqToolsFramework::MenuManager;

    using VqTest::Listing;

    // Each test gets a fresh manager. It is held by pointer, so that a test can destroy it early
    // and carry on with a second one.
    class MenuManagerTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_parent = std::make_unique<QWidget>();
            // The parent has to exist first, because the manager makes it the parent of the widget
            // actions it creates.
            m_manager = std::make_unique<MenuManager>(m_parent.get());
            // Writing a menu as JSON needs its types in the application's serialize context; the
            // last test shows the error that results without one.
            MenuManager::Reflect(&m_application.Serialize());
        }
        void TearDown() override
        {
            // The manager goes before the widget it was given. Tests that have already released
            // the manager are fine here, since resetting an empty pointer does nothing.
            m_manager.reset();
            m_parent.reset();
        }

        void Register(const std::string& identifier, const std::string& title)
        {
            VqToolsFramework::MenuProperties properties;
            properties.m_name = title.c_str();
            // A failed ASSERT in a helper returns from the helper alone, so the calling test would
            // go on without the menu.
            ASSERT_TRUE(m_manager->RegisterMenu(identifier.c_str(), properties).IsSuccess());
        }
        // Stands for one frame. The rebuilds have run by the time this returns, so the tests read
        // the menus on the next line.
        void Tick() { VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick); }
        // Reads the QMenu itself, not the manager's records, so changes show up here after a
        // rebuild. Separators appear as "---", sub-menus as their title in brackets and widget
        // actions as "widget".
        std::vector<std::string> Shown(const std::string& identifier) { return Listing(m_manager->GetMenu(identifier.c_str())); }
        static std::string Error(const VqToolsFramework::MenuManagerOperationResult& result)
        {
            return result.IsSuccess() ? "<success>" : result.GetError().c_str();
        }

        // This and the fake action manager are built before SetUp and destroyed after TearDown, so
        // they are in place for the whole life of the fixture's manager.
        VqTest::ReflectionApplicationStub m_application;
        VqTest::FakeActionManager m_actions;
        std::unique_ptr<QWidget> m_parent;
        std::unique_ptr<MenuManager> m_manager;
    };

    TEST_F(MenuManagerTest, ItemsAreListedBySortKeyAndInOrderOfAdditionWithinAKey)
    {
        Register("m", "Menu");
        Register("sub", "Sub");
        for (const char* action : { "a", "b", "c", "d" })
        {
            m_actions.Add(action);
        }
        // Key 10 receives "a", two separators and the sub-menu in this order, with "b" at -5
        // coming in between. The listing therefore starts with "b", keeps the four in order of
        // addition and ends with "d" at 20. Neighbouring separators are not merged.
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "a", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddSeparatorToMenu("m", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddSeparatorToMenu("m", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "b", -5).IsSuccess());
        ASSERT_TRUE(m_manager->AddSubMenuToMenu("m", "sub", 10).IsSuccess());
        // The sub-menu needs an entry of its own, or it would be left out of the parent's listing.
        ASSERT_TRUE(m_manager->AddActionToMenu("sub", "c", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "d", 20).IsSuccess());
        // A second addition at another key keeps the first key.
        EXPECT_EQ(Error(m_manager->AddActionToMenu("m", "b", 30)),
                  "Menu Manager - Could not add action \"b\" to menu \"m\" - menu already contains action.");
        EXPECT_EQ(m_manager->GetSortKeyOfActionInMenu("m", "b").GetValue(), -5);

        Tick();
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "b", "a", "---", "---", "[Sub]", "d" }));
        EXPECT_EQ(Shown("sub"), (std::vector<std::string>{ "c" }));
    }

    TEST_F(MenuManagerTest, ActionsAreListedAsTheirMenuVisibilityAsks)
    {
        // One action's settings, and whether a rebuilt menu should list it.
        struct Case
        {
            ActionVisibility visibility;
            bool enabled;
            bool active;
            bool listed;
        };
        // ShowAlways ignores both flags, ShowInActiveMode follows the active flag, and
        // ShowWhenEnabled follows the enabled flag even when the other one says the opposite. The
        // last row casts a bare number to the type: such an action stays off the list although
        // both flags are set.
        const Case cases[] = {
            { ActionVisibility::ShowAlways, false, false, true },
            { ActionVisibility::ShowInActiveMode, true, true, true },
            { ActionVisibility::ShowInActiveMode, true, false, false },
            { ActionVisibility::ShowWhenEnabled, true, false, true },
            { ActionVisibility::ShowWhenEnabled, false, true, false },
            { static_cast<ActionVisibility>(7), true, true, false },
        };
        Register("m", "Menu");
        int index = 0;
        std::vector<std::string> expected;
        for (const Case& c : cases)
        {
            const std::string name = "action" + std::to_string(index++);
            m_actions.Add(name, c.visibility, c.active)->setEnabled(c.enabled);
            // The index was already raised when the name was made, so "action0" sits at key 1,
            // "action1" at key 2 and so on. The listing thus follows the order of the table:
            // action0, action1, action3.
            ASSERT_TRUE(m_manager->AddActionToMenu("m", name.c_str(), index).IsSuccess());
            if (c.listed)
            {
                expected.push_back(name);
            }
        }
        // An action the action manager no longer knows is skipped.
        m_actions.Add("gone");
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "gone", 0).IsSuccess());
        // Forgotten after it was accepted but before the rebuild. At key 0 it would lead the
        // listing, so its absence is easy to see.
        m_actions.Forget("gone");
        Tick();
        EXPECT_EQ(Shown("m"), expected);
    }

    TEST_F(MenuManagerTest, StateChangesRebuildOnlyMenusWhoseListingCanChange)
    {
        Register("m", "Menu");
        m_actions.Add("always", ActionVisibility::ShowAlways);
        QAction* whenEnabled = m_actions.Add("whenEnabled", ActionVisibility::ShowWhenEnabled);
        whenEnabled->setEnabled(false);
        ASSERT_TRUE(m_manager->AddActionsToMenu("m", { { "always", 0 }, { "whenEnabled", 1 } }).IsSuccess());
        Tick();
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "always" }));

        // Enabling the QAction does not reach the menu by itself. The notification that follows
        // names the action shown in every state, whose listing cannot change, so no rebuild
        // happens and the menu keeps its old entries.
        whenEnabled->setEnabled(true);
        m_actions.NotifyStateChanged("always");
        Tick();
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "always" }));

        // This time the notification names an action whose listing depends on its state, so the
        // menu is rebuilt and picks up the change made earlier.
        m_actions.NotifyStateChanged("whenEnabled");
        Tick();
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "always", "whenEnabled" }));
    }

    TEST_F(MenuManagerTest, AnEmptySubMenuIsHiddenUntilItGainsAnEntry)
    {
        Register("parent", "Parent");
        Register("child", "Child");
        Register("grandchild", "Grandchild");
        m_actions.Add("a");
        ASSERT_TRUE(m_manager->AddSubMenuToMenu("parent", "child", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddSubMenuToMenu("child", "grandchild", 0).IsSuccess());
        // The child does hold an item, but that item is an empty sub-menu. Emptiness is judged by
        // what would be listed, so the child is hidden as well.
        Tick();
        EXPECT_TRUE(Shown("parent").empty());

        // One tick carries the new entry up through every level.
        ASSERT_TRUE(m_manager->AddActionToMenu("grandchild", "a", 0).IsSuccess());
        Tick();
        EXPECT_EQ(Shown("child"), (std::vector<std::string>{ "[Grandchild]" }));
        EXPECT_EQ(Shown("parent"), (std::vector<std::string>{ "[Child]" }));

        // Losing the last entry travels upwards in the same way, and one tick again empties all
        // the levels.
        ASSERT_TRUE(m_manager->RemoveActionFromMenu("grandchild", "a").IsSuccess());
        Tick();
        EXPECT_TRUE(Shown("parent").empty());
    }

    // Outside code told of a menu's rebuild may ask for that menu to be rebuilt again, every time: one tick still
    // ends, after as many passes as the menus can need, and leaves the request for the next tick.
    TEST_F(MenuManagerTest, AMenuThatAsksForItsOwnRebuildOnEveryRebuildDoesNotHoldTheTick)
    {
        Register("menu", "Menu");
        m_actions.Add("a");
        ASSERT_TRUE(m_manager->AddActionToMenu("menu", "a", 0).IsSuccess());
        Tick();
        int rebuilds = 0;
        // Qt sends ActionAdded to a widget when an action is added to it, so the filter runs in
        // the middle of the rebuild. The menu has one entry, which makes one event equal one
        // rebuild.
        VqTest::OnEvent filter(QEvent::ActionAdded, [&]
        {
            // Bounded, so that a tick that never ends shows as a count instead of a hang.
            if (++rebuilds < 1000)
            {
                EXPECT_TRUE(m_manager->QueueRefreshForMenu("menu").IsSuccess());
            }
        });
        // Installed after the first tick, so that filling the menu initially is not counted.
        m_manager->GetMenu("menu")->installEventFilter(&filter);
        ASSERT_TRUE(m_manager->QueueRefreshForMenu("menu").IsSuccess());
        Tick();
        EXPECT_LE(rebuilds, 2);
        const int afterFirst = rebuilds;
        Tick();
        EXPECT_GT(rebuilds, afterFirst) << "the request made during the first tick is served by the next";
        m_manager->GetMenu("menu")->removeEventFilter(&filter);
        EXPECT_EQ(Shown("menu"), std::vector<std::string>{ "a" });
    }

    TEST_F(MenuManagerTest, RequestsThatFailTheirChecksSayWhyAndChangeNothing)
    {
        Register("m", "Menu");
        m_actions.Add("a");
        // Holds the finished result of a request beside the message it should carry.
        struct Case
        {
            VqToolsFramework::MenuManagerOperationResult result;
            const char* error;
        };
        // The requests run while the array is initialised, from top to bottom, and the loop below
        // just compares. The first row names both an unknown menu and an unknown action and
        // expects the complaint about the menu, which fixes the order of the checks.
        const Case cases[] = {
            { m_manager->AddActionToMenu("none", "missing", 0),
              "Menu Manager - Could not add action \"missing\" to menu \"none\" - menu has not been registered." },
            { m_manager->AddActionToMenu("m", "missing", 0),
              "Menu Manager - Could not add action \"missing\" to menu \"m\" - action could not be found." },
            { m_manager->RemoveActionFromMenu("m", "a"),
              "Menu Manager - Could not remove action \"a\" from menu \"m\" - menu does not contain action." },
            { m_manager->AddSeparatorToMenu("none", 0), "Menu Manager - Could not add separator - menu \"none\" has not been registered." },
            { m_manager->AddWidgetToMenu("none", "w", 0), "Menu Manager - Could not add widget to menu \"none\" - menu has not been registered." },
            { m_manager->AddWidgetToMenu("m", "w", 0),
              "Menu Manager - Could not add widget \"w\" to menu \"m\" - widget has not been registered." },
            { m_manager->AddSubMenuToMenu("m", "none", 0),
              "Menu Manager - Could not add sub-menu \"none\" to menu \"m\" - sub-menu has not been registered." },
            { m_manager->AddSubMenuToMenu("m", "m", 0),
              "Menu Manager - Could not add sub-menu \"m\" to menu \"m\" - the two menus are the same." },
            { m_manager->AddMenuToMenuBar("bar", "m", 0),
              "Menu Manager - Could not add menu \"m\" to menu bar \"bar\" - menu bar has not been registered." },
            { m_manager->DisplayMenuUnderCursor("none"), "Menu Manager - Could not display menu \"none\" - menu has not been registered." },
            { m_manager->QueueRefreshForMenu("none"), "Menu Manager - Could not refresh menu \"none\" as it is not registered." },
            { m_manager->QueueRefreshForMenuBar("none"), "Menu Manager - Could not refresh menuBar \"none\" as it is not registered." },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Error(c.result), c.error);
        }
        EXPECT_EQ(m_manager->GetSortKeyOfActionInMenu("m", "a").GetError(),
                  "Menu Manager - Could not get sort key of action \"a\" in menu \"m\" - action was not found in menu.");
        // Asking by action succeeds even though no menu contains it; there is simply nothing to
        // queue. Asking by the name of an unknown menu is an error, as in the table.
        EXPECT_TRUE(m_manager->QueueRefreshForMenusContainingAction("a").IsSuccess());

        VqToolsFramework::MenuProperties other;
        other.m_name = "Other";
        EXPECT_EQ(Error(m_manager->RegisterMenu("m", other)), "Menu Manager - Could not register menu \"m\" twice.");
        // The refused second registration must not have renamed the existing menu.
        EXPECT_EQ(m_manager->GetMenu("m")->title(), "Menu");
        Tick();
        // None of the refused requests may have left an item behind, which the rebuild would show.
        EXPECT_TRUE(Shown("m").empty());
    }

    TEST_F(MenuManagerTest, RemovingAnActionAlsoForgetsTheSubMenuOfTheSameNameItTookAlong)
    {
        // The removal takes every item of the name at its key, the sub-menu's too; the sub-menu
        // must then count as gone, or it could never be added back.
        Register("m", "Menu");
        Register("x", "X");
        m_actions.Add("x");
        m_actions.Add("a");
        // Gives the sub-menu an entry so that it is listed, since the test needs to see it beside
        // the action of the same name.
        ASSERT_TRUE(m_manager->AddActionToMenu("x", "a", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "x", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddSubMenuToMenu("m", "x", 10).IsSuccess());
        Tick();
        ASSERT_EQ(Shown("m"), (std::vector<std::string>{ "x", "[X]" }));

        ASSERT_TRUE(m_manager->RemoveActionFromMenu("m", "x").IsSuccess());
        Tick();
        EXPECT_TRUE(Shown("m").empty());
        // Key 20 differs from the earlier 10, so the sort key read at the end shows that this is a
        // new entry and not a leftover of the first.
        EXPECT_EQ(Error(m_manager->AddSubMenuToMenu("m", "x", 20)), "<success>");
        Tick();
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "[X]" }));
        EXPECT_EQ(m_manager->GetSortKeyOfSubMenuInMenu("m", "x").GetValue(), 20);
    }

    TEST_F(MenuManagerTest, SubMenusThatWouldMakeACycleAreRefused)
    {
        Register("a", "A");
        Register("b", "B");
        Register("c", "C");
        ASSERT_TRUE(m_manager->AddSubMenuToMenu("a", "b", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddSubMenuToMenu("b", "c", 0).IsSuccess());
        // With a holding b and b holding c, putting a into c would close the ring a, b, c, a. The
        // check has to follow the chain through b, as a and c are not directly linked.
        EXPECT_EQ(Error(m_manager->AddSubMenuToMenu("c", "a", 0)),
                  "Menu Manager - Could not add sub-menu \"a\" to menu \"c\" as this would generate a circular dependency.");
        EXPECT_EQ(Error(m_manager->AddSubMenuToMenu("b", "a", 0)),
                  "Menu Manager - Could not add sub-menu \"a\" to menu \"b\" as this would generate a circular dependency.");
        // The pair is refused as a duplicate although the sort key differs, because a menu holds a
        // given sub-menu once.
        EXPECT_EQ(Error(m_manager->AddSubMenuToMenu("a", "b", 1)),
                  "Menu Manager - Could not add sub-menu \"b\" to menu \"a\" - menu already contains this sub-menu.");

        // Cutting the link from a to b makes the opposite link legal, so the check works on the
        // present links and not on those that once existed.
        ASSERT_TRUE(m_manager->RemoveSubMenuFromMenu("a", "b").IsSuccess());
        EXPECT_TRUE(m_manager->AddSubMenuToMenu("b", "a", 0).IsSuccess());
        EXPECT_EQ(Error(m_manager->RemoveSubMenuFromMenu("a", "b")),
                  "Menu Manager - Could not remove sub-menu \"b\" from menu \"a\" - menu does not contain sub-menu.");
    }

    TEST_F(MenuManagerTest, TheCycleCheckLooksAtAMenuSharedByManyParentsOnce)
    {
        // A ladder of diamonds: each rung is held by two menus that the rung above holds, so the
        // bottom rung has two to the power of the depth paths up to the top.
        constexpr int Depth = 22;
        Register("rung0", "Rung");
        for (int i = 0; i < Depth; ++i)
        {
            const std::string rung = "rung" + std::to_string(i);
            const std::string next = "rung" + std::to_string(i + 1);
            Register("left" + std::to_string(i), "Left");
            Register("right" + std::to_string(i), "Right");
            Register(next, "Rung");
            // Each side menu hangs under the current rung and holds the next one, which closes one
            // diamond per round.
            for (const std::string& side : { "left" + std::to_string(i), "right" + std::to_string(i) })
            {
                ASSERT_TRUE(m_manager->AddSubMenuToMenu(rung.c_str(), side.c_str(), 0).IsSuccess());
                ASSERT_TRUE(m_manager->AddSubMenuToMenu(side.c_str(), next.c_str(), 0).IsSuccess());
            }
        }
        Register("leaf", "Leaf");
        const std::string bottom = "rung" + std::to_string(Depth);
        // The clock covers a single addition, not the building of the ladder. The leaf makes no
        // cycle, so the walk cannot stop early at a match and has to look at all it can reach.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_manager->AddSubMenuToMenu(bottom.c_str(), "leaf", 0).IsSuccess());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the walk visits every path";
        EXPECT_EQ(Error(m_manager->AddSubMenuToMenu(bottom.c_str(), "rung0", 0)),
                  "Menu Manager - Could not add sub-menu \"rung0\" to menu \"" + bottom + "\" as this would generate a circular dependency.");
        // Starts partway down: left3 leads through rung4 and the rungs below to rung22, which now
        // holds the leaf, so the ring would close across most of the ladder.
        EXPECT_EQ(Error(m_manager->AddSubMenuToMenu("leaf", "left3", 0)),
                  "Menu Manager - Could not add sub-menu \"left3\" to menu \"leaf\" as this would generate a circular dependency.");
    }

    TEST_F(MenuManagerTest, BatchesApplyWhatPassesAndListTheRest)
    {
        Register("m", "Menu");
        m_actions.Add("a");
        // The entries are tried in order and independently. "a" goes in at key 1, "x" is unknown,
        // and the second "a" is refused because the menu now contains it. The message lists the
        // failures in that order, and the key stays 1 instead of becoming 3.
        const auto added = m_manager->AddActionsToMenu("m", { { "a", 1 }, { "x", 2 }, { "a", 3 } });
        EXPECT_EQ(Error(added), "Menu Manager - Errors on AddActionsToMenu for menu \"m\" - some actions were not added: x a");
        EXPECT_EQ(m_manager->GetSortKeyOfActionInMenu("m", "a").GetValue(), 1);
        Tick();
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "a" }));

        // The first "a" is removed and the second finds nothing left, so the batch reports an
        // error although it changed the menu.
        EXPECT_EQ(Error(m_manager->RemoveActionsFromMenu("m", { "a", "a" })),
                  "Menu Manager - Errors on RemoveActionsFromMenu for menu \"m\" - some actions were not removed: a");
        // The menu is checked before the list, so an empty batch for an unknown menu fails too.
        EXPECT_EQ(Error(m_manager->AddSubMenusToMenu("none", {})),
                  "Menu Manager - Could not add sub-menus to menu \"none\" - menu has not been registered.");
        EXPECT_EQ(Error(m_manager->AddSubMenusToMenu("m", { { "m", 0 }, { "none", 1 } })),
                  "Menu Manager - Errors on AddSubMenusToMenu for menu \"m\" - some sub-menus were not added: m none");
        // The batch queued the menu even though nothing was left to list.
        Tick();
        EXPECT_TRUE(Shown("m").empty());
    }

    TEST_F(MenuManagerTest, AWidgetIsAddedOnceAndShownThroughItsWidgetAction)
    {
        Register("m", "Menu");
        m_actions.AddWidgetAction("w", "Zoom");
        // With no text there is no widget to show. Adding it still succeeds, but the rebuilt menu
        // leaves it out.
        m_actions.AddWidgetAction("blank", nullptr);
        EXPECT_TRUE(m_manager->AddWidgetToMenu("m", "w", 5).IsSuccess());
        // Unlike an action or a sub-menu, a widget that is added again reports success. The
        // request has no effect, and the widget keeps key 5.
        EXPECT_TRUE(m_manager->AddWidgetToMenu("m", "w", 9).IsSuccess());
        EXPECT_TRUE(m_manager->AddWidgetToMenu("m", "blank", 6).IsSuccess());
        EXPECT_EQ(m_manager->GetSortKeyOfWidgetInMenu("m", "w").GetValue(), 5);
        Tick();
        // A single entry covers both points: the repeated addition did not make a second one, and
        // the blank widget is not listed.
        ASSERT_EQ(Shown("m"), (std::vector<std::string>{ "widget" }));
        auto* widgetAction = qobject_cast<QWidgetAction*>(m_manager->GetMenu("m")->actions()[0]);
        ASSERT_NE(qobject_cast<QLabel*>(widgetAction->defaultWidget()), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(widgetAction->defaultWidget())->text(), "Zoom");
        // The parent is the widget handed to the manager's constructor, so by Qt's ownership rules
        // the widget action lives no longer than that widget.
        EXPECT_EQ(widgetAction->parent(), m_parent.get());
    }

    // A widget action's generator is outside code and runs while the widget is being added: it may add to
    // the same menu, ask the manager or reset it. What it added goes in first (an item goes in once its
    // widget is made); a request whose menu went meanwhile fails and leaves nothing behind.
    TEST_F(MenuManagerTest, AWidgetGeneratorMayAddAskOrResetWhileItsWidgetIsAdded)
    {
        // Describes what the generator does while "zoom" is being added at key 5, whether that
        // outer addition succeeds, and the labels the menu lists in the end.
        struct Case
        {
            const char* name;
            std::function<void(MenuManager&)> inside;
            bool succeeds;
            std::vector<std::string> labels;
        };
        // In the first row "pan" is stored while "zoom" is still being made, so at equal keys it
        // comes first. In the second the inner request puts "zoom" in at key 9, and the outer one
        // then finds it present, succeeds and adds nothing, leaving one entry. The question in the
        // fourth row gets no key, because the item is not stored until its widget exists.
        const Case cases[] = {
            { "another widget at the same key", [](MenuManager& m) { m.AddWidgetToMenu("m", "pan", 5); }, true, { "Pan", "Zoom" } },
            { "the same widget at another key", [](MenuManager& m) { m.AddWidgetToMenu("m", "zoom", 9); }, true, { "Zoom" } },
            { "an action at the same key", [](MenuManager& m) { m.AddActionToMenu("m", "a", 5); }, true, { "a", "Zoom" } },
            { "a question", [](MenuManager& m) { EXPECT_FALSE(m.GetSortKeyOfWidgetInMenu("m", "zoom").IsSuccess()); }, true, { "Zoom" } },
            { "a reset", [](MenuManager& m) { m.Reset(); }, false, {} },
        };
        // The actions live in the fake action manager, so they outlast the manager's resets
        // between the rows.
        m_actions.AddWidgetAction("zoom", "Zoom");
        m_actions.AddWidgetAction("pan", "Pan");
        m_actions.Add("a");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_manager->Reset();
            Register("m", "Menu");
            bool once = false;
            m_actions.m_onGenerateWidget = [&](const std::string& identifier)
            {
                // Acts on the first "zoom" alone. In the second row the inner request generates
                // "zoom" again, and without the flag it would call itself without end.
                if (identifier == "zoom" && !once)
                {
                    once = true;
                    c.inside(*m_manager);
                }
            };
            EXPECT_EQ(m_manager->AddWidgetToMenu("m", "zoom", 5).IsSuccess(), c.succeeds);
            // The callback refers to variables of this round of the loop, so it must be gone
            // before they are.
            m_actions.m_onGenerateWidget = nullptr;
            Tick();
            std::vector<std::string> labels;
            // After the reset row the menu is no longer registered and the manager returns null,
            // which leaves the labels empty, as that row expects.
            if (QMenu* menu = m_manager->GetMenu("m"))
            {
                for (QAction* action : menu->actions())
                {
                    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
                    // The usual listing shows each widget merely as "widget". Reading the label
                    // text is what tells "Pan" from "Zoom" and makes their order visible.
                    auto* label = widgetAction ? qobject_cast<QLabel*>(widgetAction->defaultWidget()) : nullptr;
                    labels.push_back(label ? label->text().toStdString() : action->text().toStdString());
                }
            }
            EXPECT_EQ(labels, c.labels);
            // The manager still works afterwards.
            m_manager->Reset();
            Register("m", "Menu");
            EXPECT_TRUE(m_manager->AddWidgetToMenu("m", "pan", 1).IsSuccess());
            Tick();
            EXPECT_EQ(Shown("m").size(), 1u);
        }
    }

    TEST_F(MenuManagerTest, AContextMenuIsRememberedUntilTheTickAfterItCloses)
    {
        Register("m", "Menu");
        QAction* action = m_actions.Add("a");
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "a", 0).IsSuccess());
        Tick();
        EXPECT_EQ(m_manager->GetLastContextMenuPosition().GetError(),
                  "Menu Manager - Could not return last context menu position. No menu was displayed yet.");

        QSignalSpy triggered(action, &QAction::triggered);
        ASSERT_TRUE(m_manager->DisplayMenuAtScreenPosition("m", QPoint(40, 30)).IsSuccess());
        QMenu* menu = m_manager->GetMenu("m");
        // The click below is sent to the menu's own window, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_EQ(m_manager->GetLastContextMenuPosition().GetValue(), QPoint(40, 30));
        // A tick while the menu is open must not forget the position.
        Tick();
        EXPECT_TRUE(m_manager->GetLastContextMenuPosition().IsSuccess());

        // The user picks the entry; the menu closes and the next tick forgets it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_EQ(triggered.count(), 1);
        EXPECT_FALSE(menu->isVisible());
        // Closing the menu forgets nothing by itself, so code run by the chosen action can still
        // ask where the menu was opened.
        EXPECT_TRUE(m_manager->GetLastContextMenuPosition().IsSuccess());
        Tick();
        EXPECT_FALSE(m_manager->GetLastContextMenuPosition().IsSuccess());

        ASSERT_TRUE(m_manager->DisplayMenuUnderCursor("m").IsSuccess());
        // Reset while a context menu is remembered. The error differs from the one at the start of
        // the test: a menu was displayed, but it is no longer registered.
        m_manager->Reset();
        EXPECT_EQ(m_manager->GetLastContextMenuPosition().GetError(),
                  "Menu Manager - Could not return last context menu position. Menu could not be found.");
        menu->hide();
    }

    // Context menus are often filled, or their actions' states changed, in the very frame they are popped up: the
    // menu shown lists what it holds then, not what it held at the last tick.
    TEST_F(MenuManagerTest, AContextMenuShowsWhatItHoldsWhenItIsPoppedUpBeforeTheTick)
    {
        Register("m", "Menu");
        m_actions.Add("a");
        QAction* whenEnabled = m_actions.Add("whenEnabled", ActionVisibility::ShowWhenEnabled);
        whenEnabled->setEnabled(false);
        ASSERT_TRUE(m_manager->AddActionsToMenu("m", { { "a", 0 }, { "whenEnabled", 1 } }).IsSuccess());
        // No tick has run since the menu was filled, so the display call itself has to bring the
        // listing up to date before showing it.
        ASSERT_TRUE(m_manager->DisplayMenuAtScreenPosition("m", QPoint(40, 30)).IsSuccess());
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "a" })) << "filled in the frame it is shown";
        m_manager->GetMenu("m")->hide();
        Tick();

        whenEnabled->setEnabled(true);
        m_actions.NotifyStateChanged("whenEnabled");
        // The menu was already built once, and the change of state has merely queued it. Popping
        // it up under the cursor must serve that request just as displaying it at a position does.
        ASSERT_TRUE(m_manager->DisplayMenuUnderCursor("m").IsSuccess());
        EXPECT_EQ(Shown("m"), (std::vector<std::string>{ "a", "whenEnabled" })) << "an action enabled in the frame it is shown";
        m_manager->GetMenu("m")->hide();
    }

    TEST_F(MenuManagerTest, MenuBarsShowTheirMenusBySortKeyEvenWhenEmpty)
    {
        QMainWindow window;
        Register("file", "File");
        // This menu gets no entries. A bar lists it all the same, while a parent menu would hide
        // an empty sub-menu.
        Register("edit", "Edit");
        m_actions.Add("open");
        ASSERT_TRUE(m_manager->AddActionToMenu("file", "open", 0).IsSuccess());
        ASSERT_TRUE(m_manager->RegisterMenuBar("bar", &window).IsSuccess());
        // A bar without a window is accepted and takes menus. It has nowhere to be shown, and the
        // tick has to cope with that.
        ASSERT_TRUE(m_manager->RegisterMenuBar("windowless", nullptr).IsSuccess());
        EXPECT_EQ(Error(m_manager->RegisterMenuBar("bar", nullptr)), "Menu Manager - Could not register menu bar \"bar\" twice.");
        // Added first but at the higher key, so "File" at 10 comes before "Edit" at 20 because of
        // the sort key and not the order of the calls.
        ASSERT_TRUE(m_manager->AddMenuToMenuBar("bar", "edit", 20).IsSuccess());
        ASSERT_TRUE(m_manager->AddMenuToMenuBar("bar", "file", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddMenuToMenuBar("windowless", "file", 10).IsSuccess());
        EXPECT_EQ(Error(m_manager->AddMenuToMenuBar("bar", "file", 30)),
                  "Menu Manager - Could not add menu \"file\" to menu bar \"bar\" - menu bar already contains this menu.");
        EXPECT_EQ(m_manager->GetSortKeyOfMenuInMenuBar("bar", "file").GetValue(), 10);
        Tick();

        QStringList titles;
        for (QAction* entry : window.menuBar()->actions())
        {
            titles << entry->text();
        }
        EXPECT_EQ(titles, (QStringList{ "File", "Edit" }));
    }

    // Outside code that runs while a tick rebuilds a menu bar (a host's filter on the bar, here) may change
    // another bar: that change is shown by the next tick, not dropped with the queue the tick was working through.
    TEST_F(MenuManagerTest, AMenuBarChangedWhileATickRebuildsIsShownByTheNextTick)
    {
        Register("file", "File");
        Register("edit", "Edit");
        QMainWindow first;
        QMainWindow second;
        ASSERT_TRUE(m_manager->RegisterMenuBar("first", &first).IsSuccess());
        ASSERT_TRUE(m_manager->RegisterMenuBar("second", &second).IsSuccess());
        ASSERT_TRUE(m_manager->AddMenuToMenuBar("first", "file", 0).IsSuccess());
        bool changed = false;
        VqTest::OnEvent filter(QEvent::ActionAdded, [&]
        {
            // Makes the change once, at the first entry that the rebuild puts into the first bar.
            if (!changed)
            {
                changed = true;
                EXPECT_TRUE(m_manager->AddMenuToMenuBar("second", "edit", 0).IsSuccess());
            }
        });
        first.menuBar()->installEventFilter(&filter);
        Tick();
        first.menuBar()->removeEventFilter(&filter);
        ASSERT_TRUE(changed);
        // The second bar was changed while the first tick was working, so the test grants it one
        // more tick before reading its titles.
        Tick();
        QStringList titles;
        for (QAction* entry : second.menuBar()->actions())
        {
            titles << entry->text();
        }
        EXPECT_EQ(titles, QStringList{ "Edit" });
    }

    // A menu's filter told of the entries a rebuild adds may add another entry to that same menu: the rebuild goes
    // on over the entries it started with, and the new one is shown as well.
    TEST_F(MenuManagerTest, AnEntryAddedWhileItsMenuIsRebuiltIsShownToo)
    {
        Register("menu", "Menu");
        for (const char* name : { "a", "b", "c" })
        {
            m_actions.Add(name);
        }
        ASSERT_TRUE(m_manager->AddActionToMenu("menu", "a", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToMenu("menu", "b", 0).IsSuccess());
        bool added = false;
        VqTest::OnEvent filter(QEvent::ActionAdded, [&]
        {
            // Fires at the first entry, while the rebuild still has "b" to add. The new item
            // shares key 0 with the others, so it belongs after "b".
            if (!added)
            {
                added = true;
                EXPECT_TRUE(m_manager->AddActionToMenu("menu", "c", 0).IsSuccess());
            }
        });
        m_manager->GetMenu("menu")->installEventFilter(&filter);
        Tick();
        m_manager->GetMenu("menu")->removeEventFilter(&filter);
        ASSERT_TRUE(added);
        // The new entry may be shown by the same tick or by this one. What counts is that "a", "b"
        // and "c" are each listed once and in order.
        Tick();
        EXPECT_EQ(Shown("menu"), (std::vector<std::string>{ "a", "b", "c" }));
    }

    TEST_F(MenuManagerTest, AResetWhileAMenuIsRebuiltEndsThatRebuild)
    {
        // A host's filter on a menu hears every entry the rebuild adds; one that empties the manager and registers
        // anew must find the new menus as it made them, with nothing of the old rebuild poured into them.
        Register("menu", "Menu");
        for (const char* name : { "a", "b", "c" })
        {
            m_actions.Add(name);
            ASSERT_TRUE(m_manager->AddActionToMenu("menu", name, 0).IsSuccess());
        }
        // A QPointer turns null when its menu is destroyed, so the check below can tell whether
        // the old QMenu is still there to be read.
        QPointer<QMenu> oldMenu = m_manager->GetMenu("menu");
        bool reset = false;
        VqTest::OnEvent filter(QEvent::ActionAdded, [&]
        {
            // Runs when "a" has just been added and "b" and "c" are still to come. The inner
            // registration reuses the name "menu", so a rebuild that looked its menu up again by
            // name would fill the new one.
            if (!reset)
            {
                reset = true;
                m_manager->Reset();
                Register("other", "Other");
                Register("menu", "Menu");
            }
        });
        oldMenu->installEventFilter(&filter);
        Tick();
        ASSERT_TRUE(reset);
        EXPECT_EQ(Shown("other"), std::vector<std::string>{});
        EXPECT_EQ(Shown("menu"), std::vector<std::string>{}) << "the new menu holds nothing yet";
        // The reset drops the menu from the manager but must not destroy the QMenu at once,
        // because its own rebuild and this event filter are still running on it.
        ASSERT_TRUE(oldMenu);
        oldMenu->removeEventFilter(&filter);
        EXPECT_EQ(Listing(oldMenu.data()), std::vector<std::string>{ "a" }) << "the old rebuild stopped at the reset";
        // Shows that ending the old rebuild halfway has not kept the manager from serving later
        // requests.
        ASSERT_TRUE(m_manager->AddActionToMenu("other", "c", 0).IsSuccess());
        Tick();
        EXPECT_EQ(Shown("other"), std::vector<std::string>{ "c" });
    }

    // A window's filter told of the menus a rebuild puts in its bar may add a menu to that very bar, or empty the
    // manager (which destroys the bar) and register anew: the rebuild neither walks a changed list nor a gone bar.
    TEST_F(MenuManagerTest, ABarChangedOrDestroyedWhileItIsRebuiltIsLeftSound)
    {
        const auto titlesOf = [](QMainWindow& window) {
            QStringList titles;
            for (QAction* entry : window.menuBar()->actions())
            {
                titles << entry->text();
            }
            return titles;
        };
        // One way to disturb a rebuild: what the filter does, the titles right after that tick,
        // the titles after the next one, and the event that sets it off. The event defaults to an
        // entry being added, so just the last row names one.
        struct Case
        {
            const char* m_what;
            std::function<void()> m_inside;
            QStringList m_afterRebuild;
            QStringList m_afterNextTick;
            QEvent::Type m_heard = QEvent::ActionAdded;
        };
        QMainWindow window;
        // Registers the same names on the same window, so the new bar shares its identifier with
        // the one being rebuilt. It holds "View" alone, which tells its content from the old.
        const auto resetAndRegisterAnew = [&] {
            m_manager->Reset();
            Register("file", "File");
            Register("edit", "Edit");
            Register("view", "View");
            EXPECT_TRUE(m_manager->RegisterMenuBar("bar", &window).IsSuccess());
            EXPECT_TRUE(m_manager->AddMenuToMenuBar("bar", "view", 0).IsSuccess());
        };
        // In the first row the running rebuild finishes with the entries it began with, and "View"
        // follows a tick later. In the second the filter fires when "File" has been added, so the
        // old rebuild stops there. In the third it fires while old entries are being taken out, so
        // nothing is put back until the next tick.
        const Case cases[] = {
            { "a menu added to the same bar",
                [&] { EXPECT_TRUE(m_manager->AddMenuToMenuBar("bar", "view", 0).IsSuccess()); },
                { "File", "Edit" }, { "File", "Edit", "View" } },
            { "the manager reset",
                [&] {
                    m_manager->Reset();
                    Register("file", "File");
                    Register("edit", "Edit");
                    Register("view", "View");
                    EXPECT_TRUE(m_manager->RegisterMenuBar("bar", &window).IsSuccess());
                    EXPECT_TRUE(m_manager->AddMenuToMenuBar("bar", "view", 0).IsSuccess());
                },
                { "File" }, { "View" } },
            { "the manager reset while the bar is emptied", resetAndRegisterAnew, {}, { "View" }, QEvent::ActionRemoved },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_manager->Reset();
            // The rows share one window, so entries left by the row before have to go. QMainWindow
            // creates an empty bar when it has none, so the call works in the first round too.
            window.menuBar()->clear();
            Register("file", "File");
            Register("edit", "Edit");
            Register("view", "View");
            ASSERT_TRUE(m_manager->RegisterMenuBar("bar", &window).IsSuccess());
            ASSERT_TRUE(m_manager->AddMenuToMenuBar("bar", "file", 0).IsSuccess());
            ASSERT_TRUE(m_manager->AddMenuToMenuBar("bar", "edit", 0).IsSuccess());
            // Entries can be removed just from a bar that has some, so this row needs one finished
            // build and a second one queued before its filter is installed.
            if (c.m_heard == QEvent::ActionRemoved)
            {
                Tick(); // the bar shows its menus, which the next rebuild takes out first
                ASSERT_TRUE(m_manager->QueueRefreshForMenuBar("bar").IsSuccess());
            }
            bool changed = false;
            VqTest::OnEvent filter(c.m_heard, [&]
            {
                // A rebuild sends one event for each entry, and the disturbance must happen once,
                // at the first of them.
                if (!changed)
                {
                    changed = true;
                    c.m_inside();
                }
            });
            window.menuBar()->installEventFilter(&filter);
            Tick();
            window.menuBar()->removeEventFilter(&filter);
            ASSERT_TRUE(changed);
            // Read before the second tick, to pin down where the interrupted rebuild stopped.
            EXPECT_EQ(titlesOf(window), c.m_afterRebuild);
            Tick();
            EXPECT_EQ(titlesOf(window), c.m_afterNextTick);
        }
    }

    TEST_F(MenuManagerTest, AMenuBarWhoseWindowWentIsNoLongerBuilt)
    {
        Register("file", "File");
        auto window = std::make_unique<QMainWindow>();
        ASSERT_TRUE(m_manager->RegisterMenuBar("bar", window.get()).IsSuccess());
        ASSERT_TRUE(m_manager->AddMenuToMenuBar("bar", "file", 0).IsSuccess());
        Tick();
        // Destroys the window and the bar in it without telling the manager.
        window.reset();
        // The request succeeds because the bar is still registered. The tick then has to notice
        // that the widget is gone and build nothing.
        ASSERT_TRUE(m_manager->QueueRefreshForMenuBar("bar").IsSuccess());
        Tick();
        EXPECT_EQ(m_manager->GetSortKeyOfMenuInMenuBar("bar", "file").GetValue(), 0) << "the description stays";
    }

    // A manager made while another still holds the registry's place stays unregistered and found the first when it
    // set its bars up. Once the first is gone, the second's bars ask the manager published then (none), never it.
    TEST_F(MenuManagerTest, AMenuBarOfASecondManagerNeverAsksTheFirstOnceItIsGone)
    {
        auto second = std::make_unique<MenuManager>(m_parent.get());
        // Leaves the registry without a manager, since the second did not take the place when it
        // was made. TearDown later finds the pointer empty.
        m_manager.reset();
        VqToolsFramework::MenuProperties properties;
        properties.m_name = "File";
        ASSERT_TRUE(second->RegisterMenu("file", properties).IsSuccess());
        QMainWindow window;
        ASSERT_TRUE(second->RegisterMenuBar("bar", &window).IsSuccess());
        ASSERT_TRUE(second->AddMenuToMenuBar("bar", "file", 0).IsSuccess());
        const VqTest::ScopedFreedMemoryPoison poison;
        Tick();
        // The menu "file" is known to the second manager, but the bar looks its menus up through
        // the published one. There is none, so the bar stays empty.
        EXPECT_TRUE(window.menuBar()->actions().isEmpty());
        // Released by hand while the window and the poison are still in place. As the first local
        // of the test it would otherwise be destroyed after both of them.
        second.reset();
    }

    // Likewise for a menu's sub-menu: the menu asks the manager published when it is rebuilt for its sub-menus.
    TEST_F(MenuManagerTest, ASubMenuOfASecondManagerNeverAsksTheFirstOnceItIsGone)
    {
        auto second = std::make_unique<MenuManager>(m_parent.get());
        m_manager.reset();
        m_actions.Add("a");
        // Both menus belong to the second manager, and each uses its identifier as its title as
        // well.
        for (const char* menu : { "file", "recent" })
        {
            VqToolsFramework::MenuProperties properties;
            properties.m_name = menu;
            ASSERT_TRUE(second->RegisterMenu(menu, properties).IsSuccess());
        }
        ASSERT_TRUE(second->AddActionToMenu("file", "a", 0).IsSuccess());
        ASSERT_TRUE(second->AddSubMenuToMenu("file", "recent", 1).IsSuccess());
        const VqTest::ScopedFreedMemoryPoison poison;
        Tick();
        // The action is found because the fake action manager is still published. The sub-menu,
        // which would need a published menu manager, is not listed.
        EXPECT_EQ(Listing(second->GetMenu("file")), std::vector<std::string>{ "a" });
        second.reset();
    }

    TEST_F(MenuManagerTest, WritingAMenuAsJsonLeavesNoQtMenuBehind)
    {
        Register("m", "Menu");
        // Counts the menus among all widgets of the application, including any without a parent,
        // which a search below the fixture's widget would miss.
        const auto countMenus = []
        {
            int menus = 0;
            for (QWidget* widget : QApplication::allWidgets())
            {
                menus += qobject_cast<QMenu*>(widget) != nullptr ? 1 : 0;
            }
            return menus;
        };
        // Taken after the registration, so the registered menu's own QMenu is part of the baseline
        // and an equal count later means that writing added none.
        const int before = countMenus();
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(m_manager->SerializeMenu("m").IsSuccess());
        }
        EXPECT_EQ(countMenus(), before);
    }

    TEST_F(MenuManagerTest, MenusAndMenuBarsAreWrittenAsJson)
    {
        Register("empty", "Empty");
        // Values equal to their defaults are left out, so a menu without items is written as an
        // empty object, even though it has a title.
        EXPECT_EQ(std::string(m_manager->SerializeMenu("empty").GetValue().c_str()), "{}");
        Register("m", "Menu");
        m_actions.Add("a");
        ASSERT_TRUE(m_manager->AddActionToMenu("m", "a", 3).IsSuccess());
        // Added second but at a lower key: the text below lists key -1 before key 3, so the order
        // of writing follows the sort keys.
        ASSERT_TRUE(m_manager->AddSeparatorToMenu("m", -1).IsSuccess());
        ASSERT_TRUE(m_manager->RegisterMenuBar("bar", nullptr).IsSuccess());
        ASSERT_TRUE(m_manager->AddMenuToMenuBar("bar", "m", 7).IsSuccess());

        // The whole text is compared, including indentation and the order of the fields, so a
        // change to the reflected fields or their defaults shows up here.
        const auto menu = m_manager->SerializeMenu("m");
        ASSERT_TRUE(menu.IsSuccess()) << menu.GetError().c_str();
        // The separator equals a default item, so it is written as an empty object: a
        // default item is a separator. Neither the identifier nor the title is written.
        EXPECT_EQ(std::string(menu.GetValue().c_str()), R"({
    "Items": [
        {
            "Key": -1,
            "Value": [
                {}
            ]
        },
        {
            "Key": 3,
            "Value": [
                {
                    "Type": 0,
                    "Identifier": "a"
                }
            ]
        }
    ]
})");

        const auto bar = m_manager->SerializeMenuBar("bar");
        ASSERT_TRUE(bar.IsSuccess());
        // The bar is checked more loosely: it is enough that the list of menus and the identifier
        // of the added menu appear in the text.
        EXPECT_NE(std::string(bar.GetValue().c_str()).find("\"Menus\""), std::string::npos);
        EXPECT_NE(std::string(bar.GetValue().c_str()).find("\"m\""), std::string::npos);

        EXPECT_EQ(m_manager->SerializeMenu("none").GetError(), "Menu Manager - Could not serialize menu \"none\" as it is not registered.");
        EXPECT_EQ(m_manager->SerializeMenuBar("none").GetError(),
                  "Menu Manager - Could not serialize menu bar \"none\" as it is not registered.");

        // An item read back without stored fields is a separator.
        VqToolsFramework::EditorMenu::MenuItem item;
        rapidjson::Document empty;
        empty.Parse("{}");
        // Loading an empty object touches no field, so the item keeps its constructed defaults.
        // This is what lets the separator above be written as an empty object and still come back
        // as a separator.
        VQ::JsonSerialization::Load(&item, VQ::VqTypeInfo<VqToolsFramework::EditorMenu::MenuItem>::Uuid(), empty, VQ::JsonDeserializerSettings());
        EXPECT_EQ(item.m_type, VqToolsFramework::EditorMenu::MenuItemType::Separator);
        EXPECT_TRUE(item.m_identifier.empty());
    }

    TEST(MenuManagerStartTest, MissingInterfacesAreAssertedAndTheManagerGoesOn)
    {
        // There is no fixture here to set up the application, and Qt needs one before the first
        // QWidget is constructed.
        VqTest::EditorApplication();
        // Outlives the inner scope, so it also hears what the manager raises while it is being
        // destroyed.
        VqTest::RecordingTrace trace;
        {
            QWidget parent;
            MenuManager manager(&parent);
            VqToolsFramework::MenuProperties properties;
            // Registering needs no action manager, and properties left at their defaults are
            // accepted.
            EXPECT_TRUE(manager.RegisterMenu("m", properties).IsSuccess());
            // With no action manager to ask, an action counts as not found, and the request fails
            // with the same message as for an unknown action.
            EXPECT_EQ(manager.AddActionToMenu("m", "a", 0).GetError(),
                      "Menu Manager - Could not add action \"a\" to menu \"m\" - action could not be found.");
            // Without the application's serialize context nothing can be written.
            EXPECT_EQ(manager.SerializeMenu("m").GetError(), "Menu Manager - Could not serialize menu \"m\" - serialization error.");
        }
        // Each pair of asserts appears once, the manager's before the menu's. The refused requests
        // above add none, since the list is compared as a whole.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
                                       "MenuManager - Could not retrieve instance of ActionManagerInterface",
                                       "MenuManager - Could not retrieve instance of ActionManagerInternalInterface",
                                       "EditorMenu - Could not retrieve instance of ActionManagerInterface",
                                       "EditorMenu - Could not retrieve instance of ActionManagerInternalInterface",
                                   }));
        // Once destroyed, the manager must have withdrawn from the interface, or later tests would
        // find a pointer to a dead object.
        EXPECT_EQ(VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get(), nullptr);
    }
} // namespace
