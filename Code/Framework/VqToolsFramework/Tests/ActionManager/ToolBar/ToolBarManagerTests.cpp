/*
 * Checks tool bar descriptions and the live Qt tool bars generated from them, using a fake action
 * manager and a real menu manager. The usual path is to register a description, add entries by
 * sort key, generate a bar, change the description, broadcast a system tick and compare the labels
 * read back from the bar. A bar that already exists catches up on a refresh, so the order of
 * change, tick and listing matters. Many tests re-enter the manager from event filters or widget
 * generators in the middle of a rebuild, then check what each bar or window ends up holding.
 */
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManager.h>

#include <ActionManager/ActionListing.h>
#include <ActionManager/FakeActionManager.h>
#include <Common/RecordingTrace.h>
#include <Common/PoisonFreedMemory.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/EventWatch.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ActionVisibility;
    using VqToolsFramework::ToolBarManager;

    using VqTest::Listing;

    //! Narrows the window until only the tool bar's first entry fits, presses the extension button as a person
    //! would and answers what its menu listed (nothing, with a failure, if the button never shows).
    std::vector<std::string> NarrowAndListTheExtensionMenu(QWidget& window, QToolBar* toolBar)
    {
        // Needs a bar that has at least one entry, whose button exists: the first action and its
        // widget are used straight away to measure the width.
        const int firstWidth = toolBar->widgetForAction(toolBar->actions()[0])->sizeHint().width();
        // The bar gets 30 pixels beyond its first button and the window 10 more than the bar. With
        // a first button 50 wide, the window becomes 90 wide and the bar 80.
        window.resize(firstWidth + 40, 200);
        toolBar->setFixedWidth(firstWidth + 30);
        // Lets the event loop run, so that the layout takes in the new width and shows the
        // extension button before it is looked up.
        QTest::qWait(20);
        // This is the object name Qt itself gives the button; QToolBar has no accessor for it, so
        // the lookup goes by name.
        auto* button = toolBar->findChild<QToolButton*>("qt_toolbar_ext_button");
        if (button == nullptr || !button->isVisible())
        {
            ADD_FAILURE() << "the extension button is not shown";
            return {};
        }
        std::vector<std::string> listed;
        // The result is returned as soon as the press below is over, so the handler has to be in
        // place beforehand and do its work during the press. That is also why it can hold the
        // local vector by reference.
        VqTest::AnswerNextPopup([&listed](QWidget* popup)
        {
            if (auto* menu = qobject_cast<QMenu*>(popup))
            {
                // Read before closing, while the menu still holds its entries.
                listed = Listing(menu);
                menu->close();
            }
        });
        // Only a press is sent, with no release: the press alone has to open the menu.
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        return listed;
    }

    // Gives each test its own application stub, fake action manager, parent widget, menu manager
    // and tool bar manager. GoogleTest makes a new fixture object for every test, so identifiers
    // such as "tb" can be used again from one test to the next.
    class ToolBarManagerTest : public VqTest::EditorTest
    {
    protected:
        // The fake action manager is a member and thus already exists here, before the two
        // managers that look it up. MissingInterfacesAreAsserted shows what a tool bar manager
        // reports when it is made without one. The menu manager is made ahead of the tool bar
        // manager for the same reason.
        void SetUp() override
        {
            m_parent = std::make_unique<QWidget>();
            m_menus = std::make_unique<VqToolsFramework::MenuManager>(m_parent.get());
            m_manager = std::make_unique<ToolBarManager>(m_parent.get());
            ToolBarManager::Reflect(&m_application.Serialize());
        }
        void TearDown() override
        {
            // The parent widget goes first, so both managers have to cope with the loss of the
            // widget they were made with. A test may have reset one of these pointers already;
            // resetting an empty one does nothing.
            m_parent.reset();
            m_manager.reset();
            m_menus.reset();
        }

        // A failed ASSERT leaves only the function it stands in, so the failure is recorded here
        // but the calling test runs on. Registering an identifier that is already taken counts as
        // such a failure, hence the Reset before it in tests that loop over cases.
        void Register(const std::string& identifier, const std::string& name = "Tools")
        {
            VqToolsFramework::ToolBarProperties properties;
            properties.m_name = name.c_str();
            ASSERT_TRUE(m_manager->RegisterToolBar(identifier.c_str(), properties).IsSuccess());
        }
        // Queued refreshes are carried out within this broadcast, so a test can compare listings
        // as soon as it returns.
        void Tick() { VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick); }
        // A success is turned into a marker text, so that comparing it with an expected error
        // fails with something readable instead of asking a successful result for its error.
        static std::string Error(const VqToolsFramework::ToolBarManagerOperationResult& result)
        {
            return result.IsSuccess() ? "<success>" : result.GetError().c_str();
        }

        // Members are destroyed in reverse order, so the application stub and the fake action
        // manager outlive the managers that use them.
        VqTest::ReflectionApplicationStub m_application;
        VqTest::FakeActionManager m_actions;
        std::unique_ptr<QWidget> m_parent;
        std::unique_ptr<VqToolsFramework::MenuManager> m_menus;
        std::unique_ptr<ToolBarManager> m_manager;
    };

    // The action manager may go and another take its place while the menu, tool bar and hot key managers live. Entries
    // added then are checked against the manager published then, and the menus, tool bars and the tool bar's extension
    // menu list the actions of the manager published at each rebuild or press, never those of the one that went.
    class ReplacedActionManagerTest : public VqTest::EditorTest
    {
    };

    // Sets everything up by hand instead of using the fixture, because the first action manager
    // has to die in mid-test while the menu, tool bar and hot key managers live on.
    TEST_F(ReplacedActionManagerTest, MenusAndToolBarsListTheActionsOfTheManagerPublishedWhenTheyAreFilled)
    {
        VqTest::ReflectionApplicationStub application;
        auto first = std::make_unique<VqTest::FakeActionManager>();
        for (const char* action : { "a", "b" })
        {
            first->Add(action)->setIcon(QIcon());
        }
        QWidget parent;
        VqToolsFramework::MenuManager menus(&parent);
        ToolBarManager toolBars(&parent);
        VqToolsFramework::HotKeyManager hotKeys;
        VqToolsFramework::MenuProperties menu;
        menu.m_name = "Menu";
        ASSERT_TRUE(menus.RegisterMenu("m", menu).IsSuccess());
        VqToolsFramework::ToolBarProperties toolBar;
        toolBar.m_name = "Tools";
        ASSERT_TRUE(toolBars.RegisterToolBar("tb", toolBar).IsSuccess());
        for (const auto& [action, key] : { std::pair{ "a", 0 }, std::pair{ "b", 1 } })
        {
            ASSERT_TRUE(menus.AddActionToMenu("m", action, key).IsSuccess());
            ASSERT_TRUE(toolBars.AddActionToToolBar("tb", action, key).IsSuccess());
        }
        QMainWindow window;
        QToolBar* bar = toolBars.GenerateToolBar("tb");
        // The window becomes the parent of the bar here and deletes it with itself, so the test
        // does not delete the bar.
        window.addToolBar(bar);
        window.resize(400, 200);
        ASSERT_TRUE(VqTest::ShowExposed(window));

        // The first manager is gone before the second is made. The two never exist side by side,
        // and the second can take the published place.
        first.reset();
        VqTest::FakeActionManager second;
        for (const char* action : { "a", "b", "c" })
        {
            // The prefix tells the managers apart in the listings: "second a" can only be the text
            // of this manager's action, while a plain "a" would point to the one that went.
            second.Add(action)->setText(QString("second ") + action);
        }
        const VqTest::ScopedFreedMemoryPoison poison;
        // Entries added now are checked against the manager there is now.
        ASSERT_TRUE(menus.AddActionToMenu("m", "c", 2).IsSuccess());
        ASSERT_TRUE(toolBars.AddActionToToolBar("tb", "c", 2).IsSuccess());
        ASSERT_TRUE(hotKeys.SetActionHotKey("c", "Ctrl+K").IsSuccess());
        // The shortcut has landed on the second manager's action, although the hot key manager was
        // made while the first was published.
        EXPECT_EQ(second.GetAction("c")->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        ASSERT_TRUE(menus.QueueRefreshForMenu("m").IsSuccess());
        // Success alone says little here, since RequestsThatFailTheirChecksSayWhy gets the same
        // answer for an action that no tool bar holds. The listings after the tick are the real
        // check.
        ASSERT_TRUE(toolBars.QueueRefreshForToolBarsContainingAction("a").IsSuccess());
        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_EQ(Listing(menus.GetMenu("m")), (std::vector<std::string>{ "second a", "second b", "second c" }));
        EXPECT_EQ(Listing(bar), (std::vector<std::string>{ "second a", "second b", "second c" }));
        // Once narrowed, the bar has room for "second a" alone, so the extension menu is left with
        // the other two.
        EXPECT_EQ(NarrowAndListTheExtensionMenu(window, bar), (std::vector<std::string>{ "second b", "second c" }));
    }

    // A manager made while another still holds the registry's place stays unregistered and found the first when it
    // was set up. Once the first is gone, the second's tool bars still show their entries, and its areas ask the
    // manager published when they are rebuilt (none), never the first.
    TEST_F(ToolBarManagerTest, ToolBarsAndAreasOfASecondManagerNeverAskTheFirstOnceItIsGone)
    {
        // The order of this line and the next makes the case: with the first manager reset
        // beforehand, the new one would find the registry's place free and take it.
        auto second = std::make_unique<ToolBarManager>(m_parent.get());
        m_manager.reset();
        m_actions.Add("a");
        m_actions.AddWidgetAction("zoom", "Zoom");
        VqToolsFramework::ToolBarProperties properties;
        properties.m_name = "Tools";
        ASSERT_TRUE(second->RegisterToolBar("tb", properties).IsSuccess());
        ASSERT_TRUE(second->AddActionToToolBar("tb", "a", 0).IsSuccess());
        ASSERT_TRUE(second->AddWidgetToToolBar("tb", "zoom", 1).IsSuccess());
        QMainWindow window;
        ASSERT_TRUE(second->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
        ASSERT_TRUE(second->AddToolBarToToolBarArea("top", "tb", 0).IsSuccess());
        const VqTest::ScopedFreedMemoryPoison poison;
        Tick();
        // The area "top" has an entry for "tb", yet no tool bar manager is published to generate
        // the bar, so the tick leaves the window without one. The search is limited to direct
        // children because that is where a window's tool bars sit.
        EXPECT_TRUE(window.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        // The generated bar is not put in any window, so the test has to own and delete it. Unlike
        // filling an area, this call goes straight to the second manager and needs no published
        // one.
        const std::unique_ptr<QToolBar> toolBar(second->GenerateToolBar("tb"));
        ASSERT_NE(toolBar, nullptr);
        EXPECT_EQ(Listing(toolBar.get()), (std::vector<std::string>{ "a", "widget:zoom" }));
        // A tick rebuilds the second's tool bar from the entries it holds.
        m_actions.Add("b");
        // The bar was generated before "b" was added, so the entry can reach it only through a
        // refresh.
        ASSERT_TRUE(second->AddActionToToolBar("tb", "b", 2).IsSuccess());
        Tick();
        EXPECT_EQ(Listing(toolBar.get()), (std::vector<std::string>{ "a", "widget:zoom", "b" }));
        // As a local declared ahead of the bar, the manager would be destroyed after it. Resetting
        // it here turns that round, so the bar is also destroyed at a time when its manager is
        // gone.
        second.reset();
    }

    // Entries are listed by ascending key, and those with the same key in the order they were
    // added. With "b" at -3, "a" and two separators at 10 and "zoom" at 30, the listing is b, a,
    // ---, ---, widget:zoom. Separators have no identifier to clash over, so two at one key both
    // stay.
    TEST_F(ToolBarManagerTest, EveryGeneratedToolBarShowsTheItemsBySortKey)
    {
        Register("tb", "Tools");
        for (const char* action : { "a", "b", "c" })
        {
            m_actions.Add(action);
        }
        m_actions.AddWidgetAction("zoom", "Zoom");
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "a", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddSeparatorToToolBar("tb", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddSeparatorToToolBar("tb", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "b", -3).IsSuccess());
        ASSERT_TRUE(m_manager->AddWidgetToToolBar("tb", "zoom", 30).IsSuccess());
        // Adding a widget that is already there succeeds but changes nothing: its key is still 30
        // afterwards, not 1, and the listing shows it once. Actions differ, as a repeated one is
        // refused with an error.
        ASSERT_TRUE(m_manager->AddWidgetToToolBar("tb", "zoom", 1).IsSuccess());
        EXPECT_EQ(m_manager->GetSortKeyOfWidgetInToolBar("tb", "zoom").GetValue(), 30);
        // "a" is on the tool bar as an action, which the question about widgets does not count.
        EXPECT_EQ(m_manager->GetSortKeyOfWidgetInToolBar("tb", "a").GetError(),
                  "ToolBar Manager - Could not get sort key of widget \"a\" in toolbar \"tb\" - widget was not found in toolbar.");

        QToolBar* first = m_manager->GenerateToolBar("tb");
        QToolBar* second = m_manager->GenerateToolBar("tb");
        // An unknown identifier gives a null pointer, not an empty bar, so callers have to check
        // before use.
        EXPECT_EQ(m_manager->GenerateToolBar("none"), nullptr);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->windowTitle(), "Tools");
        EXPECT_FALSE(first->isMovable());
        const std::vector<std::string> expected{ "b", "a", "---", "---", "widget:zoom" };
        EXPECT_EQ(Listing(first), expected);
        EXPECT_EQ(Listing(second), expected);

        // One tick rebuilds both.
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "c", 20).IsSuccess());
        // With "b" gone, "a" leads; "c" at 20 lands between the separators at 10 and the widget at
        // 30.
        ASSERT_TRUE(m_manager->RemoveActionFromToolBar("tb", "b").IsSuccess());
        Tick();
        const std::vector<std::string> changed{ "a", "---", "---", "c", "widget:zoom" };
        EXPECT_EQ(Listing(first), changed);
        EXPECT_EQ(Listing(second), changed);

        // A destroyed tool bar is no longer rebuilt.
        delete second;
        // The removal queues a rebuild of every bar generated from "tb", which would reach the
        // deleted one if it were still on record.
        ASSERT_TRUE(m_manager->RemoveActionFromToolBar("tb", "c").IsSuccess());
        Tick();
        EXPECT_EQ(Listing(first), (std::vector<std::string>{ "a", "---", "---", "widget:zoom" }));
        // A generated bar that was never put in a window belongs to the caller, who deletes it.
        delete first;
    }

    // A widget action's generator is outside code and runs while its widget is added: it may add to the same
    // tool bar, ask the manager or reset it. What it added goes in first; a request whose tool bar went
    // meanwhile fails and leaves nothing behind.
    TEST_F(ToolBarManagerTest, AWidgetGeneratorMayAddAskOrResetWhileItsWidgetIsAdded)
    {
        struct Case
        {
            const char* name;
            // Runs once, from within the generator of "zoom", while the outer request to add
            // "zoom" at key 5 is still under way.
            std::function<void(ToolBarManager&)> inside;
            // The result expected of that outer request, not of the one made inside.
            bool succeeds;
            std::vector<std::string> listing;
        };
        // Read the listings against the outer add of "zoom" at 5. "pan" and "a", added inside at
        // the same key, are in place before it and so come first. "zoom" added inside at 9 gives
        // one entry, not two, and the outer request still succeeds. While the question is asked,
        // "zoom" has no key yet. The reset drops "tb" itself, so the outer request fails and there
        // is no bar to list.
        const Case cases[] = {
            { "another widget at the same key", [](ToolBarManager& m) { m.AddWidgetToToolBar("tb", "pan", 5); }, true,
              { "widget:pan", "widget:zoom" } },
            { "the same widget at another key", [](ToolBarManager& m) { m.AddWidgetToToolBar("tb", "zoom", 9); }, true, { "widget:zoom" } },
            { "an action at the same key", [](ToolBarManager& m) { m.AddActionToToolBar("tb", "a", 5); }, true, { "a", "widget:zoom" } },
            { "a question", [](ToolBarManager& m) { EXPECT_FALSE(m.GetSortKeyOfWidgetInToolBar("tb", "zoom").IsSuccess()); }, true,
              { "widget:zoom" } },
            { "a reset", [](ToolBarManager& m) { m.Reset(); }, false, {} },
        };
        m_actions.AddWidgetAction("zoom", "Zoom");
        m_actions.AddWidgetAction("pan", "Pan");
        m_actions.Add("a");
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_manager->Reset();
            Register("tb");
            bool once = false;
            m_actions.m_onGenerateWidget = [&](const std::string& identifier)
            {
                // One case adds "zoom" again from inside, which may call this handler again;
                // without the flag it could call itself without end.
                if (identifier == "zoom" && !once)
                {
                    once = true;
                    c.inside(*m_manager);
                }
            };
            EXPECT_EQ(m_manager->AddWidgetToToolBar("tb", "zoom", 5).IsSuccess(), c.succeeds);
            // The handler refers to the flag and the case of this round, so it must be taken off
            // before they go out of scope. It also keeps the checks below free of outside code.
            m_actions.m_onGenerateWidget = nullptr;
            std::unique_ptr<QToolBar> toolBar(m_manager->GenerateToolBar("tb"));
            // After the reset "tb" is not registered, so no bar is generated; an empty list stands
            // for that outcome.
            EXPECT_EQ(toolBar ? Listing(toolBar.get()) : std::vector<std::string>(), c.listing);
            // The manager still works afterwards.
            m_manager->Reset();
            Register("tb");
            EXPECT_TRUE(m_manager->AddWidgetToToolBar("tb", "pan", 1).IsSuccess());
            // The listing has "pan" alone, so nothing from the case before has come through the
            // Reset.
            std::unique_ptr<QToolBar> after(m_manager->GenerateToolBar("tb"));
            EXPECT_EQ(Listing(after.get()), (std::vector<std::string>{ "widget:pan" }));
        }
    }

    // The handler of EnumerateToolBars may delete the tool bar it is given or one not reached yet, or generate
    // another: each tool bar alive when it is reached is visited once, a deleted one is not, a new one waits
    // for the next walk.
    TEST_F(ToolBarManagerTest, AnEnumerationHandlerMayDeleteOrGenerateToolBars)
    {
        enum class Inside { DeleteGiven, DeleteAnother, Generate, Stop };
        struct Case
        {
            const char* name;
            Inside inside;
            // How often the handler is called in the first walk.
            size_t visits;
            // How many bars a second walk finds, which shows what the description still has on
            // record.
            size_t left;
        };
        // Each case starts with three bars. Deleting the one given still reaches all three and
        // leaves none. Deleting another on the first call leaves two to be visited and two on
        // record. Generating one on each call gives three visits, as new bars are not reached in
        // the same walk, and 3 + 3 = 6 afterwards. Stopping ends at one visit with all three left.
        const Case cases[] = {
            { "delete the one given", Inside::DeleteGiven, 3, 0 },
            { "delete one not reached yet", Inside::DeleteAnother, 2, 2 },
            { "generate another", Inside::Generate, 3, 6 },
            { "stop at the first", Inside::Stop, 1, 3 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Works on the description type itself, with no tool bar manager in between, since the
            // walk is under test and not the registration.
            VqToolsFramework::EditorToolBar editorToolBar("T");
            // A QPointer turns null when its bar is deleted elsewhere, so the loop at the end can
            // delete every element without deleting a bar twice; deleting null does nothing.
            std::vector<QPointer<QToolBar>> toolBars;
            for (int i = 0; i < 3; ++i)
            {
                toolBars.emplace_back(editorToolBar.GenerateToolBar());
            }
            size_t visits = 0;
            QToolBar* doomed = nullptr;
            editorToolBar.EnumerateToolBars(
                [&](QToolBar* toolBar)
                {
                    ++visits;
                    switch (c.inside)
                    {
                    case Inside::DeleteGiven:
                        delete toolBar;
                        break;
                    case Inside::DeleteAnother:
                        // Limits the deletion to the first call. Afterwards the pointer serves
                        // only as this flag: the bar it named is gone and must not be touched
                        // through it.
                        if (doomed == nullptr)
                        {
                            for (const QPointer<QToolBar>& other : toolBars)
                            {
                                if (other && other != toolBar)
                                {
                                    // The search goes on after a match, so the last live bar other
                                    // than the given one is chosen. If the walk stands at the
                                    // first of the three, that is the third, which has not been
                                    // reached yet.
                                    doomed = other;
                                }
                            }
                            delete doomed;
                        }
                        break;
                    case Inside::Generate:
                        toolBars.emplace_back(editorToolBar.GenerateToolBar());
                        break;
                    case Inside::Stop:
                        // True ends the walk, false lets it go on to the next bar.
                        return true;
                    }
                    return false;
                });
            EXPECT_EQ(visits, c.visits);
            size_t left = 0;
            editorToolBar.EnumerateToolBars([&](QToolBar*) { ++left; return false; });
            EXPECT_EQ(left, c.left);
            for (const QPointer<QToolBar>& toolBar : toolBars)
            {
                delete toolBar.data();
            }
        }
    }

    // Outside code that runs while a tick rebuilds a tool bar may change another one: that change is shown by the
    // next tick, not dropped with the queue the tick was working through.
    TEST_F(ToolBarManagerTest, AChangeMadeWhileATickRebuildsIsShownByTheNextTick)
    {
        Register("tb");
        Register("other", "Other");
        m_actions.Add("a");
        m_actions.Add("b");
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "a", 0).IsSuccess());
        std::unique_ptr<QToolBar> toolBar(m_manager->GenerateToolBar("tb"));
        std::unique_ptr<QToolBar> other(m_manager->GenerateToolBar("other"));
        // Works off whatever the setup has queued, so that the tick under test starts with nothing
        // but the refresh of "tb" queued below.
        Tick();

        bool changed = false;
        // Qt sends ActionAdded to a widget whenever an action is put in its list. A filter on the
        // generated bar therefore runs inside the rebuild, between two steps of the manager.
        VqTest::OnEvent filter(QEvent::ActionAdded, [&]
        {
            if (!changed)
            {
                changed = true;
                EXPECT_TRUE(m_manager->AddActionToToolBar("other", "b", 0).IsSuccess());
            }
        });
        toolBar->installEventFilter(&filter);
        ASSERT_TRUE(m_manager->QueueToolBarRefresh("tb").IsSuccess());
        Tick();
        toolBar->removeEventFilter(&filter);
        // Makes sure the change really was made during the tick; otherwise the listings would say
        // nothing about the queue.
        ASSERT_TRUE(changed);
        Tick();
        EXPECT_EQ(Listing(other.get()), std::vector<std::string>{ "b" });
        // The bar whose rebuild was interrupted has its single entry once.
        EXPECT_EQ(Listing(toolBar.get()), std::vector<std::string>{ "a" });

        // Likewise for an area, changed while the tick fills another area of the same window.
        QMainWindow window;
        ASSERT_TRUE(m_manager->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
        ASSERT_TRUE(m_manager->RegisterToolBarArea("left", &window, Qt::LeftToolBarArea).IsSuccess());
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "tb", 0).IsSuccess());
        bool added = false;
        // The window gets ChildAdded when the bar for "top" becomes its child, so the request for
        // "left" is made while the tick is busy filling "top".
        VqTest::OnEvent windowFilter(QEvent::ChildAdded, [&]
        {
            if (!added)
            {
                added = true;
                EXPECT_TRUE(m_manager->AddToolBarToToolBarArea("left", "other", 0).IsSuccess());
            }
        });
        window.installEventFilter(&windowFilter);
        Tick();
        window.removeEventFilter(&windowFilter);
        ASSERT_TRUE(added);
        Tick();
        QStringList left;
        for (QToolBar* shown : window.findChildren<QToolBar*>())
        {
            // findChildren searches all levels, so the parent is compared as well, to count just
            // the bars that sit directly in the window.
            if (shown->parent() == &window && window.toolBarArea(shown) == Qt::LeftToolBarArea)
            {
                left << shown->windowTitle();
            }
        }
        EXPECT_EQ(left, QStringList{ "Other" });
    }

    // A tool bar's filter told of the entries a rebuild adds may add another entry to that same tool bar: the
    // rebuild goes on over the entries it started with, and the new one is shown by the next tick.
    TEST_F(ToolBarManagerTest, AnEntryAddedWhileItsToolBarIsRebuiltComesWithTheNextTick)
    {
        Register("tb");
        for (const char* action : { "a", "b", "c" })
        {
            m_actions.Add(action);
        }
        // "a", "b" and later "c" share key 0, so the final listing also shows that entries of
        // equal key keep the order in which they were added.
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "a", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "b", 0).IsSuccess());
        std::unique_ptr<QToolBar> toolBar(m_manager->GenerateToolBar("tb"));
        bool added = false;
        // The filter first runs when "a" goes in, with "b" still to come, so the entries at key 0
        // grow while the rebuild is still walking over them.
        VqTest::OnEvent filter(QEvent::ActionAdded, [&]
        {
            if (!added)
            {
                added = true;
                EXPECT_TRUE(m_manager->AddActionToToolBar("tb", "c", 0).IsSuccess());
            }
        });
        toolBar->installEventFilter(&filter);
        ASSERT_TRUE(m_manager->QueueToolBarRefresh("tb").IsSuccess());
        Tick();
        toolBar->removeEventFilter(&filter);
        ASSERT_TRUE(added);
        // What the bar shows between the two ticks is not checked; the rule is just that this
        // second tick brings "c" in.
        Tick();
        EXPECT_EQ(Listing(toolBar.get()), (std::vector<std::string>{ "a", "b", "c" }));
    }

    // A generated tool bar's filter told of an entry the rebuild puts in is outside code: it may reset the manager,
    // which drops the description being rebuilt, or generate another tool bar of the same description. The
    // rebuild stops without touching what went, and every tool bar left shows each entry once.
    TEST_F(ToolBarManagerTest, AFilterMayResetOrGenerateWhileItsToolBarIsRebuilt)
    {
        const std::vector<std::string> all{ "a", "b", "c" };
        VqTest::ScopedFreedMemoryPoison poison;
        for (const char* action : { "a", "b", "c" })
        {
            m_actions.Add(action);
        }
        for (const bool reset : { false, true })
        {
            SCOPED_TRACE(reset ? "a reset" : "another tool bar generated");
            // Each round starts from an empty manager, as "tb" could not be registered a second
            // time otherwise. The bars of the round before were deleted when their pointers went
            // out of scope.
            m_manager->Reset();
            Register("tb");
            for (const char* action : { "a", "b", "c" })
            {
                ASSERT_TRUE(m_manager->AddActionToToolBar("tb", action, 0).IsSuccess());
            }
            std::unique_ptr<QToolBar> first(m_manager->GenerateToolBar("tb"));
            // A second bar of the same description has no filter of its own, yet it is caught up
            // in whatever the filter on the first one does.
            std::unique_ptr<QToolBar> second(m_manager->GenerateToolBar("tb"));
            std::unique_ptr<QToolBar> generated;
            bool once = false;
            VqTest::OnEvent filter(QEvent::ActionAdded, [&]
            {
                if (!once)
                {
                    once = true;
                    if (reset)
                    {
                        m_manager->Reset();
                    }
                    else
                    {
                        // Adds to the bars of this description while the rebuild is working on
                        // them.
                        generated.reset(m_manager->GenerateToolBar("tb"));
                    }
                }
            });
            first->installEventFilter(&filter);
            ASSERT_TRUE(m_manager->QueueToolBarRefresh("tb").IsSuccess());
            Tick();
            first->removeEventFilter(&filter);
            ASSERT_TRUE(once);
            if (reset)
            {
                // What the rebuild had put in before the reset stays; nothing comes after it.
                EXPECT_LE(Listing(first.get()).size(), 1u);
                // The second bar has the same limit because the filter strikes at the first entry
                // put into the first bar: at most that one entry can have reached the second. A
                // rebuild that filled one whole bar before the next could leave three entries
                // here.
                EXPECT_LE(Listing(second.get()).size(), 1u);
                EXPECT_TRUE(m_manager->GenerateToolBar("tb") == nullptr);
            }
            else
            {
                // Generating from inside a rebuild has to give a usable bar, not a null pointer.
                ASSERT_TRUE(generated != nullptr);
                EXPECT_EQ(Listing(first.get()), all);
                EXPECT_EQ(Listing(second.get()), all);
                EXPECT_EQ(Listing(generated.get()), all);
            }
        }
    }

    // The same filter may have the tool bar rebuilt at once, once or at every entry it is told of. Each entry then
    // has one button on the tool bar: the rebuild under way leaves no button of its own behind for the entry it was
    // putting in, and a filter that always asks does not keep the rebuild going without end.
    TEST_F(ToolBarManagerTest, AFilterMayRebuildItsToolBarAtOnceWhileItIsRebuilt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        Register("tb");
        for (const char* action : { "a", "b", "c" })
        {
            m_actions.Add(action);
            ASSERT_TRUE(m_manager->AddActionToToolBar("tb", action, 0).IsSuccess());
        }
        // Both rounds use the one description registered above and take a new bar each; the bar of
        // the first round is deleted at the end of that round.
        for (const bool always : { false, true })
        {
            SCOPED_TRACE(always ? "asked at every entry" : "asked once");
            std::unique_ptr<QToolBar> toolBar(m_manager->GenerateToolBar("tb"));
            int asked = 0;
            VqTest::OnEvent filter(QEvent::ActionAdded, [&]
            {
                if (always || asked == 0)
                {
                    ++asked;
                    // The request marks the tool bar as due and RefreshToolBars then works off the
                    // queue at once, instead of waiting for a tick. Both calls are needed to get a
                    // rebuild within the rebuild. A failed ASSERT here leaves the lambda only.
                    ASSERT_TRUE(m_manager->QueueToolBarRefresh("tb").IsSuccess());
                    m_manager->RefreshToolBars();
                }
            });
            toolBar->installEventFilter(&filter);
            ASSERT_TRUE(m_manager->QueueToolBarRefresh("tb").IsSuccess());
            Tick();
            toolBar->removeEventFilter(&filter);
            // The number is deliberately open. How many nested rebuilds take place is up to the
            // manager, as long as they come to an end and leave the right entries.
            ASSERT_GE(asked, 1);
            EXPECT_EQ(Listing(toolBar.get()), (std::vector<std::string>{ "a", "b", "c" }));
            // The buttons of entries taken out are deleted later.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            std::vector<std::string> buttons;
            // Looks at the buttons as well as the action list, because the list alone would not
            // show a second button left over for the same entry.
            for (QToolButton* button : toolBar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            {
                // Qt's own extension button is a direct child too, but has no default action,
                // which is how it is told from the buttons of entries.
                if (button->defaultAction() != nullptr)
                {
                    buttons.push_back(button->defaultAction()->objectName().toStdString());
                }
            }
            // Nested rebuilds can change the order in which buttons are created. The count for
            // each entry matters here, and the order is already checked through the listing.
            std::sort(buttons.begin(), buttons.end());
            EXPECT_EQ(buttons, (std::vector<std::string>{ "a", "b", "c" }));
        }
    }

    // Removing an action takes along a widget of the same name at its key; the widget can then be added again.
    TEST_F(ToolBarManagerTest, AWidgetRemovedWithAnActionOfTheSameNameCanBeAddedAgain)
    {
        Register("tb");
        m_actions.Add("zoom");
        m_actions.AddWidgetAction("zoom", "Zoom");
        // Both the action and the widget are called "zoom" and sit at key 10, so removing by name
        // at that key meets the two of them.
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "zoom", 10).IsSuccess());
        ASSERT_TRUE(m_manager->AddWidgetToToolBar("tb", "zoom", 10).IsSuccess());
        ASSERT_TRUE(m_manager->RemoveActionFromToolBar("tb", "zoom").IsSuccess());
        // The record of the widget's key has to go together with the entry, not just the entry
        // itself.
        EXPECT_FALSE(m_manager->GetSortKeyOfWidgetInToolBar("tb", "zoom").IsSuccess());

        // Had a record of the old key been left, this would count as a repeated add, which
        // succeeds without doing anything. The widget would then be missing from the listing, and
        // its key would not be 20.
        ASSERT_TRUE(m_manager->AddWidgetToToolBar("tb", "zoom", 20).IsSuccess());
        std::unique_ptr<QToolBar> toolBar(m_manager->GenerateToolBar("tb"));
        EXPECT_EQ(Listing(toolBar.get()), std::vector<std::string>{ "widget:zoom" });
        EXPECT_EQ(m_manager->GetSortKeyOfWidgetInToolBar("tb", "zoom").GetValue(), 20);
    }

    TEST_F(ToolBarManagerTest, PlainActionsAreShownAsTheirToolBarVisibilityAsks)
    {
        struct Case
        {
            ActionVisibility visibility;
            bool enabled;
            bool active;
            bool shown;
        };
        // ShowAlways gives a button even to a disabled, inactive action. ShowInActiveMode goes by
        // the mode: the third row is enabled but not active and stays hidden. ShowWhenEnabled goes
        // by the enabled state: the fourth row is shown though inactive, the fifth is hidden
        // though active.
        const Case cases[] = {
            { ActionVisibility::ShowAlways, false, false, true },
            { ActionVisibility::ShowInActiveMode, true, true, true },
            { ActionVisibility::ShowInActiveMode, true, false, false },
            { ActionVisibility::ShowWhenEnabled, true, false, true },
            { ActionVisibility::ShowWhenEnabled, false, true, false },
        };
        Register("tb");
        std::vector<std::string> expected;
        int index = 0;
        for (const Case& c : cases)
        {
            // The index goes up while the name is made, so "action0" is added at key 1 and
            // "action4" at key 5. The drop-downs at 90 and 100 come after all of them.
            const std::string name = "action" + std::to_string(index++);
            // The first visibility stays at ShowAlways in every row and the last one varies, so a
            // change in the listing comes from the last.
            m_actions.Add(name, ActionVisibility::ShowAlways, c.active, c.visibility)->setEnabled(c.enabled);
            ASSERT_TRUE(m_manager->AddActionToToolBar("tb", name.c_str(), index).IsSuccess());
            if (c.shown)
            {
                expected.push_back(name);
            }
        }
        // A drop-down is shown whatever its action's visibility; one added before its menu existed never is.
        VqToolsFramework::MenuProperties menu;
        menu.m_name = "Snap";
        m_actions.Add("early", ActionVisibility::ShowAlways, false, ActionVisibility::ShowInActiveMode);
        // The request succeeds although no menu "snap" exists yet. The entry is accepted but never
        // shown, not even once the menu is registered on the next line, so "early" is missing from
        // the expected list.
        ASSERT_TRUE(m_manager->AddActionWithSubMenuToToolBar("tb", "early", "snap", 90).IsSuccess());
        ASSERT_TRUE(m_menus->RegisterMenu("snap", menu).IsSuccess());
        m_actions.Add("snapping", ActionVisibility::ShowAlways, false, ActionVisibility::ShowInActiveMode);
        ASSERT_TRUE(m_manager->AddActionWithSubMenuToToolBar("tb", "snapping", "snap", 100).IsSuccess());
        expected.push_back("menu:snapping");

        QToolBar* toolBar = m_manager->GenerateToolBar("tb");
        EXPECT_EQ(Listing(toolBar), expected);
        // The last action is the drop-down at key 100. It is a widget action that brings its own
        // button, so the button is read from the action and not made by the bar.
        auto* dropDown = qobject_cast<QToolButton*>(qobject_cast<QWidgetAction*>(toolBar->actions().back())->defaultWidget());
        EXPECT_EQ(dropDown->menu(), m_menus->GetMenu("snap"));
        // In this mode a click on the button triggers the action, and a separate arrow opens the
        // menu.
        EXPECT_EQ(dropDown->popupMode(), QToolButton::MenuButtonPopup);
        delete toolBar;
    }

    TEST_F(ToolBarManagerTest, StateChangesRebuildOnlyToolBarsWhoseListingCanChange)
    {
        Register("tb");
        m_actions.Add("always", ActionVisibility::ShowAlways, true, ActionVisibility::ShowAlways);
        QAction* whenEnabled = m_actions.Add("whenEnabled", ActionVisibility::ShowAlways, true, ActionVisibility::ShowWhenEnabled);
        whenEnabled->setEnabled(false);
        // Several actions can be added in one request, each with its own key.
        ASSERT_TRUE(m_manager->AddActionsToToolBar("tb", { { "always", 0 }, { "whenEnabled", 1 } }).IsSuccess());
        QToolBar* toolBar = m_manager->GenerateToolBar("tb");
        Tick();
        EXPECT_EQ(Listing(toolBar), (std::vector<std::string>{ "always" }));

        whenEnabled->setEnabled(true);
        // "always" has a visibility that no state can change, so telling of it queues no rebuild.
        // The other action has just been enabled, so a rebuild would give it away by showing it;
        // the unchanged listing proves that none took place.
        m_actions.NotifyStateChanged("always");
        Tick();
        EXPECT_EQ(Listing(toolBar), (std::vector<std::string>{ "always" }));
        // This action's visibility depends on its state, so the same call now does queue a rebuild
        // and the new button appears.
        m_actions.NotifyStateChanged("whenEnabled");
        Tick();
        EXPECT_EQ(Listing(toolBar), (std::vector<std::string>{ "always", "whenEnabled" }));

        // Once removed from its only tool bar, the action queues nothing.
        ASSERT_TRUE(m_manager->RemoveActionFromToolBar("tb", "whenEnabled").IsSuccess());
        Tick();
        // Adding a separator queues a rebuild of its own, so the final listing reflects the
        // description as it now stands: "always" at 0 and the separator at 5.
        ASSERT_TRUE(m_manager->AddSeparatorToToolBar("tb", 5).IsSuccess());
        Tick();
        EXPECT_EQ(Listing(toolBar), (std::vector<std::string>{ "always", "---" }));
        delete toolBar;
    }

    TEST_F(ToolBarManagerTest, RequestsThatFailTheirChecksSayWhy)
    {
        Register("tb", "First");
        m_actions.Add("a");
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "a", 0).IsSuccess());
        VqToolsFramework::ToolBarProperties again;
        again.m_name = "Second";
        struct Case
        {
            VqToolsFramework::ToolBarManagerOperationResult result;
            const char* error;
        };
        // The requests run while the array is filled, from top to bottom, so their order counts.
        // The tool bar is checked before the action: with both unknown, the message is about
        // "none". An action already there is refused even with a sub-menu. A list request tries
        // every element and names those that failed: "a" is already there and "missing" unknown,
        // so both are named. Removing "a" twice works the first time, so "a" is named once.
        const Case cases[] = {
            { m_manager->RegisterToolBar("tb", again), "ToolBar Manager - Could not register toolbar \"tb\" twice." },
            { m_manager->AddActionToToolBar("none", "missing", 0),
              "ToolBar Manager - Could not add action \"missing\" to toolbar \"none\" - toolbar has not been registered." },
            { m_manager->AddActionToToolBar("tb", "missing", 0),
              "ToolBar Manager - Could not add action \"missing\" to toolbar \"tb\" - action could not be found." },
            { m_manager->AddActionWithSubMenuToToolBar("tb", "a", "m", 0),
              "ToolBar Manager - Could not add action \"a\" to toolbar \"tb\" - toolbar already contains action." },
            { m_manager->RemoveActionFromToolBar("tb", "missing"),
              "ToolBar Manager - Could not remove action \"missing\" from toolbar \"tb\" - action could not be found." },
            { m_manager->AddSeparatorToToolBar("none", 0), "ToolBar Manager - Could not add separator - toolbar \"none\" has not been registered." },
            { m_manager->AddWidgetToToolBar("none", "w", 0), "ToolBar Manager - Could not add widget - toolbar \"none\" has not been registered." },
            { m_manager->AddWidgetToToolBar("tb", "w", 0),
              "ToolBar Manager - Could not add widget \"w\" to toolbar \"tb\" - widget action was not registered." },
            { m_manager->AddToolBarToToolBarArea("area", "tb", 0),
              "ToolBar Manager - Could not add toolbar \"tb\" to toolbar area \"area\" - toolbar area has not been registered." },
            { m_manager->QueueToolBarRefresh("none"), "ToolBar Manager - Could not refresh toolBar \"none\" as it is not registered." },
            { m_manager->AddActionsToToolBar("tb", { { "a", 1 }, { "missing", 2 } }),
              "ToolBar Manager - Errors on AddActionsToToolBar for toolbar \"tb\" - some actions were not added: a missing" },
            { m_manager->RemoveActionsFromToolBar("tb", { "a", "a" }),
              "ToolBar Manager - Errors on RemoveActionsFromToolBar for toolbar \"tb\" - some actions were not removed: a" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Error(c.result), c.error);
        }
        // An empty list is no error, and neither is asking about an action that no tool bar holds:
        // there is simply nothing to do.
        EXPECT_TRUE(m_manager->AddActionsToToolBar("tb", {}).IsSuccess());
        EXPECT_TRUE(m_manager->QueueRefreshForToolBarsContainingAction("never").IsSuccess());
        QToolBar* toolBar = m_manager->GenerateToolBar("tb");
        // The refused registration has not replaced the name given by the first one.
        EXPECT_EQ(toolBar->windowTitle(), "First");
        delete toolBar;
    }

    TEST_F(ToolBarManagerTest, AreasReplaceTheirToolBarsOnEveryRefresh)
    {
        QMainWindow window;
        Register("edit", "Edit");
        Register("view", "View");
        ASSERT_TRUE(m_manager->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
        // The taken identifier is reported although the window is null, so no part of the refused
        // request has taken effect.
        EXPECT_EQ(Error(m_manager->RegisterToolBarArea("top", nullptr, Qt::LeftToolBarArea)),
                  "ToolBar Manager - Could not register toolbar area \"top\" twice.");
        // The bar with the higher key is added first, so that the order seen later can only come
        // from the keys.
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "view", 20).IsSuccess());
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "edit", 10).IsSuccess());
        EXPECT_EQ(Error(m_manager->AddToolBarToToolBarArea("top", "edit", 30)),
                  "ToolBar Manager - Could not add toolbar \"edit\" to toolbar area \"top\" - toolbar area already contains this toolbar.");
        Tick();
        const auto toolBarsOf = [&window]
        {
            // Weak pointers let the caller see after a later tick whether these very bars were
            // deleted.
            std::vector<QPointer<QToolBar>> found;
            for (QToolBar* toolBar : window.findChildren<QToolBar*>())
            {
                if (window.toolBarArea(toolBar) == Qt::TopToolBarArea && toolBar->parent() == &window)
                {
                    found.push_back(toolBar);
                }
            }
            return found;
        };
        auto first = toolBarsOf();
        ASSERT_EQ(first.size(), 2u);

        Register("extra", "Extra");
        // One added bar makes the area due, and the refresh then replaces all of its bars, not
        // just the new one.
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "extra", 15).IsSuccess());
        Tick();
        for (const auto& old : first)
        {
            EXPECT_TRUE(old.isNull()) << "the first set is deleted";
        }
        auto second = toolBarsOf();
        ASSERT_EQ(second.size(), 3u);
        // Left to right in ascending key order.
        ASSERT_TRUE(VqTest::ShowExposed(window));
        // Sorting by x needs a window that has been shown and laid out. The order in which
        // children are found does not have to match the order on screen.
        std::sort(second.begin(), second.end(), [](const auto& l, const auto& r) { return l->x() < r->x(); });
        QStringList titles;
        for (const auto& toolBar : second)
        {
            titles << toolBar->windowTitle();
        }
        // Keys 10, 15 and 20 give Edit, Extra, View, although they were added as view, edit,
        // extra.
        EXPECT_EQ(titles, (QStringList{ "Edit", "Extra", "View" }));

        // After Reset the tool bars stay in the window and identifiers can be registered again.
        m_manager->Reset();
        EXPECT_EQ(toolBarsOf().size(), 3u);
        // Register asserts success, so this call is itself the check that "edit" is free again.
        Register("edit", "Edit");
    }

    // A window's filter told of a tool bar that an area puts in may add another tool bar to that same area: the
    // walk goes on over the tool bars it started with, and the new one is put in by the next tick.
    TEST_F(ToolBarManagerTest, AToolBarAddedToAnAreaWhileItIsFilledComesWithTheNextTick)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        QMainWindow window;
        Register("a", "A");
        Register("b", "B");
        Register("c", "C");
        ASSERT_TRUE(m_manager->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "a", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "b", 0).IsSuccess());
        bool added = false;
        // The first ChildAdded arrives when a bar is put in the window, while the refresh is still
        // walking over the area's two entries.
        VqTest::OnEvent filter(QEvent::ChildAdded, [&]
        {
            if (!added)
            {
                added = true;
                EXPECT_TRUE(m_manager->AddToolBarToToolBarArea("top", "c", 0).IsSuccess());
            }
        });
        window.installEventFilter(&filter);
        Tick();
        window.removeEventFilter(&filter);
        ASSERT_TRUE(added);
        // The first tick must have kept the request made during its own walk, or there would be
        // nothing here to bring "C" in.
        Tick();
        QStringList titles;
        for (QToolBar* shown : window.findChildren<QToolBar*>())
        {
            if (shown->parent() == &window && window.toolBarArea(shown) == Qt::TopToolBarArea)
            {
                titles << shown->windowTitle();
            }
        }
        // The test asks which bars are there, not where they sit. A bar put in twice would still
        // show as a repeated title.
        titles.sort();
        EXPECT_EQ(titles, (QStringList{ "A", "B", "C" }));
    }

    // The same filters may also ask for the areas to be refreshed at once. The area being filled is not refreshed
    // from inside its own refresh, which would delete the tool bar the window is still putting in and leave a
    // second set behind: it waits for the next tick. The window never holds a tool bar twice.
    TEST_F(ToolBarManagerTest, AWindowFilterMayRefreshTheAreaWhileItIsFilled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_when;
            QEvent::Type m_event;
            // Titles expected right after the refresh from which the filter made its request.
            QStringList m_shownAtOnce;
            // Titles expected once a tick has followed.
            QStringList m_shownAfterTick;
        };
        // Added before the walk over the area's tool bars began, the tool bar asked for from the filter comes at once.
        const Case cases[] = {
            { "while tool bars are put in", QEvent::ChildAdded, { "A", "B" }, { "A", "B", "D" } },
            { "while the old ones are taken out", QEvent::ChildRemoved, { "A", "B", "C", "D" }, { "A", "B", "C", "D" } },
        };
        // In the first case the walk begins with "a" and "b"; "d" arrives during it and waits for
        // the tick, and "c" is never added to the area. In the second, a tick has already put A
        // and B in. The filter strikes while they are taken out, before the new walk begins, so
        // "c" and "d" both come in at once and the tick changes nothing.
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_when);
            m_manager->Reset();
            QMainWindow window;
            for (const char* name : { "A", "B", "C", "D" })
            {
                // Identifiers are the titles in lower case, so "A" is registered as "a".
                Register(QString(name).toLower().toStdString(), name);
            }
            ASSERT_TRUE(m_manager->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
            ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "a", 0).IsSuccess());
            ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "b", 0).IsSuccess());
            if (test.m_event == QEvent::ChildRemoved)
            {
                // Tool bars are taken out only by a refresh that follows one that put some in.
                Tick();
                // This makes the area due again, so that the refresh below has old bars to take
                // out before it fills the area.
                ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "c", 0).IsSuccess());
            }
            bool refreshed = false;
            VqTest::OnEvent filter(test.m_event, [&]
            {
                if (!refreshed)
                {
                    refreshed = true;
                    EXPECT_TRUE(m_manager->AddToolBarToToolBarArea("top", "d", 0).IsSuccess());
                    // Called while the outer refresh of the same area is still running, which is
                    // the re-entry under test.
                    m_manager->RefreshToolBarAreas();
                }
            });
            window.installEventFilter(&filter);
            // Titles are collected without dropping repeats, so a second set left behind would
            // show as A, A, B, B and fail the comparison.
            const auto shown = [&window]
            {
                QStringList titles;
                for (QToolBar* toolBar : window.findChildren<QToolBar*>())
                {
                    if (toolBar->parent() == &window && window.toolBarArea(toolBar) == Qt::TopToolBarArea)
                    {
                        titles << toolBar->windowTitle();
                    }
                }
                titles.sort();
                return titles;
            };
            // Called directly and not through Tick, so that the outcome of this one refresh can be
            // told from that of the tick that follows.
            m_manager->RefreshToolBarAreas();
            window.removeEventFilter(&filter);
            ASSERT_TRUE(refreshed);
            EXPECT_EQ(shown(), test.m_shownAtOnce);
            Tick();
            EXPECT_EQ(shown(), test.m_shownAfterTick);
        }
    }

    // The window's filters told of the tool bars an area takes out and puts in are outside code that may reset the
    // manager, which drops the area being filled: the refresh ends there, and the manager goes on working.
    TEST_F(ToolBarManagerTest, AWindowFilterMayResetTheManagerWhileAnAreaIsFilled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const QEvent::Type type : { QEvent::ChildAdded, QEvent::ChildRemoved })
        {
            SCOPED_TRACE(type == QEvent::ChildAdded ? "while tool bars are put in" : "while the old ones are taken out");
            m_manager->Reset();
            QMainWindow window;
            Register("a", "A");
            Register("b", "B");
            Register("c", "C");
            ASSERT_TRUE(m_manager->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
            ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "a", 0).IsSuccess());
            ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "b", 0).IsSuccess());
            if (type == QEvent::ChildRemoved)
            {
                // An area that has not been filled has no bars to take out, so this round needs a
                // first refresh before the one that is interrupted.
                Tick();
                ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "c", 0).IsSuccess());
            }
            bool reset = false;
            VqTest::OnEvent filter(type, [&]
            {
                if (!reset)
                {
                    reset = true;
                    // Drops the descriptions and the area while the refresh above it on the call
                    // stack is still using them, so the refresh must not go back to them
                    // afterwards.
                    m_manager->Reset();
                }
            });
            window.installEventFilter(&filter);
            Tick();
            window.removeEventFilter(&filter);
            ASSERT_TRUE(reset);

            // Every identifier can be registered again, and the area is filled anew.
            Register("a", "A");
            // The same window may be given to an area again, even if it still holds bars from
            // before the reset.
            ASSERT_TRUE(m_manager->RegisterToolBarArea("top", &window, Qt::TopToolBarArea).IsSuccess());
            ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "a", 0).IsSuccess());
            Tick();
            int shownA = 0;
            for (QToolBar* shown : window.findChildren<QToolBar*>())
            {
                shownA += shown->parent() == &window && shown->windowTitle() == "A" ? 1 : 0;
            }
            // At least one and not exactly one: bars that were put in before the reset stay in the
            // window, so an older "A" can stand beside the new one.
            EXPECT_GE(shownA, 1);
        }
    }

    TEST_F(ToolBarManagerTest, AnAreaWhoseWindowWentIsNoLongerFilled)
    {
        Register("edit", "Edit");
        auto window = std::make_unique<QMainWindow>();
        ASSERT_TRUE(m_manager->RegisterToolBarArea("top", window.get(), Qt::TopToolBarArea).IsSuccess());
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "edit", 10).IsSuccess());
        Tick();
        // The window takes its tool bars along, while the area that was registered with it stays
        // known to the manager.
        window.reset();
        Register("view", "View");
        // The request is still accepted and makes the area due, so the next tick has to deal with
        // an area that has no window left to fill.
        ASSERT_TRUE(m_manager->AddToolBarToToolBarArea("top", "view", 20).IsSuccess());
        Tick();
        EXPECT_EQ(Error(m_manager->AddToolBarToToolBarArea("top", "view", 30)),
                  "ToolBar Manager - Could not add toolbar \"view\" to toolbar area \"top\" - toolbar area already contains this toolbar.")
            << "the description stays";
    }

    TEST_F(ToolBarManagerTest, ToolBarsAreWrittenAsJson)
    {
        Register("empty");
        Register("tb");
        m_actions.Add("a");
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "a", 4).IsSuccess());
        // Added after "a" but with a lower key, to show that the text follows the keys.
        ASSERT_TRUE(m_manager->AddSeparatorToToolBar("tb", -2).IsSuccess());
        const auto empty = m_manager->SerializeToolBar("empty");
        ASSERT_TRUE(empty.IsSuccess()) << empty.GetError().c_str();
        // The tool bar has the name "Tools", yet nothing is written for it: the text covers the
        // items, and here there are none.
        EXPECT_EQ(std::string(empty.GetValue().c_str()), "{}");
        // The items are written by ascending key, each key with a list, since several entries may
        // share one. The separator at -2 comes out as an empty object, while the action carries
        // its type and identifier. The whole text is compared, including the indentation.
        EXPECT_EQ(std::string(m_manager->SerializeToolBar("tb").GetValue().c_str()), R"({
    "Items": [
        {
            "Key": -2,
            "Value": [
                {}
            ]
        },
        {
            "Key": 4,
            "Value": [
                {
                    "Type": 0,
                    "Identifier": "a"
                }
            ]
        }
    ]
})");
        EXPECT_EQ(m_manager->SerializeToolBar("none").GetError(),
                  "ToolBar Manager - Could not serialize toolBar \"none\" as it is not registered.");
    }

    TEST_F(ToolBarManagerTest, TheExtensionButtonListsExactlyTheHiddenEntries)
    {
        Register("tb");
        for (const char* action : { "first", "second", "third" })
        {
            // With no icon a button shows its text and is as wide as its label needs, so the
            // entries take up real room when the bar is narrowed.
            m_actions.Add(action)->setIcon(QIcon());
        }
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "first", 0).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "second", 1).IsSuccess());
        ASSERT_TRUE(m_manager->AddSeparatorToToolBar("tb", 2).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "third", 3).IsSuccess());

        QMainWindow window;
        QToolBar* toolBar = m_manager->GenerateToolBar("tb");
        window.addToolBar(toolBar);
        window.resize(400, 200);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        const std::vector<std::string> listed = NarrowAndListTheExtensionMenu(window, toolBar);
        // The expected list is worked out from the bar itself, because fonts and style decide how
        // many entries still fit. It has to be built after the narrowing, when the visibility of
        // the buttons is settled.
        std::vector<std::string> expected;
        for (QAction* action : toolBar->actions())
        {
            QWidget* shown = toolBar->widgetForAction(action);
            // An entry with no widget on the bar counts as hidden too.
            if (shown == nullptr || !shown->isVisible())
            {
                expected.push_back(action->isSeparator() ? "---" : action->text().toStdString());
            }
        }
        // Guards against two empty lists passing as equal.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(listed, expected);
        // Whatever the style, the two ends are certain: the last entry must have been moved to the
        // menu and the first must have stayed on the bar.
        EXPECT_NE(std::find(listed.begin(), listed.end(), "third"), listed.end());
        EXPECT_EQ(std::find(listed.begin(), listed.end(), "first"), listed.end());
    }

    TEST_F(ToolBarManagerTest, AToolBarDestroyedWhileItsExtensionMenuIsOpenTakesTheMenuAlong)
    {
        Register("tb");
        for (const char* action : { "first", "second", "third" })
        {
            m_actions.Add(action)->setIcon(QIcon());
            ASSERT_TRUE(m_manager->AddActionToToolBar("tb", action, 0).IsSuccess());
        }
        QMainWindow window;
        // A weak pointer, so that the test can see the deletion done from the popup handler. Until
        // then the window owns the bar.
        QPointer<QToolBar> toolBar = m_manager->GenerateToolBar("tb");
        window.addToolBar(toolBar);
        window.resize(400, 200);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        // Narrowed here step by step, as in NarrowAndListTheExtensionMenu, because the popup
        // handler has to delete the bar instead of listing its menu.
        const int firstWidth = toolBar->widgetForAction(toolBar->actions()[0])->sizeHint().width();
        window.resize(firstWidth + 40, 200);
        toolBar->setFixedWidth(firstWidth + 30);
        QTest::qWait(20);
        auto* button = toolBar->findChild<QToolButton*>("qt_toolbar_ext_button");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());

        // While the menu is open the tool bar is rebuilt, as an area refresh on a tick does: the old one goes.
        bool answered = false;
        VqTest::AnswerNextPopup([&](QWidget* popup)
        {
            if (qobject_cast<QMenu*>(popup))
            {
                answered = true;
                // This runs while the press on the button is still being handled. The bar takes
                // its child button along, so the code that opened the menu comes back to find both
                // gone.
                delete toolBar.data();
            }
        });
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // The flag shows that the menu really opened and the deletion took place during the press.
        // The button pointer is not used after the press, as the button went with the bar.
        EXPECT_TRUE(answered);
        EXPECT_TRUE(toolBar.isNull());
    }

    // The extension menu is built by asking for new widgets of the hidden widget entries: outside code that may
    // delete the tool bar, and with it the button and the menu being built. The press then shows no menu.
    TEST_F(ToolBarManagerTest, AToolBarDeletedWhileItsExtensionMenuIsBuiltShowsNoMenu)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        Register("tb");
        for (const char* action : { "first", "second" })
        {
            m_actions.Add(action)->setIcon(QIcon());
            ASSERT_TRUE(m_manager->AddActionToToolBar("tb", action, 0).IsSuccess());
        }
        m_actions.AddWidgetAction("gauge", "Gauge");
        // At key 1 the widget comes after both actions at 0. It is therefore among the entries
        // that no longer fit, and the extension menu has to ask for a new widget for it.
        ASSERT_TRUE(m_manager->AddWidgetToToolBar("tb", "gauge", 1).IsSuccess());
        QMainWindow window;
        QPointer<QToolBar> toolBar = m_manager->GenerateToolBar("tb");
        window.addToolBar(toolBar);
        window.resize(400, 200);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        const int firstWidth = toolBar->widgetForAction(toolBar->actions()[0])->sizeHint().width();
        window.resize(firstWidth + 40, 200);
        toolBar->setFixedWidth(firstWidth + 30);
        QTest::qWait(20);
        auto* button = toolBar->findChild<QToolButton*>("qt_toolbar_ext_button");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());

        // Set only now, since generating the bar asks for a widget as well and the handler would
        // strike too early. From here on, the next request for a widget is the one made for the
        // extension menu. If it is called again, the weak pointer is null and the delete does
        // nothing.
        m_actions.m_onGenerateWidget = [&toolBar](const std::string&) { delete toolBar.data(); };
        bool shown = false;
        VqTest::AnswerNextPopup([&shown](QWidget* popup)
        {
            shown = true;
            popup->close();
        }, 20);
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        // Taken off before the wait below, so that no later request for a widget runs it.
        m_actions.m_onGenerateWidget = nullptr;
        // Gives a menu that opens late the time to be noticed before the flag is read.
        QTest::qWait(50);
        EXPECT_TRUE(toolBar.isNull());
        EXPECT_FALSE(shown);
    }

    TEST_F(ToolBarManagerTest, ToolBarsOutliveTheMenuManagerAndTakeTheSubMenusOfTheOneThatFollows)
    {
        // The editor's menus may be torn down and set up again while its tool bars stay.
        Register("tb");
        for (const char* action : { "plain", "early", "late", "later" })
        {
            m_actions.Add(action)->setIcon(QIcon());
        }
        ASSERT_TRUE(m_manager->AddActionToToolBar("tb", "plain", 0).IsSuccess());
        // TearDown resets this pointer again later, which does nothing on an empty one.
        m_menus.reset();
        // With no menu manager there is no sub-menu to show: the entry stays out of the bar.
        ASSERT_TRUE(m_manager->AddActionWithSubMenuToToolBar("tb", "early", "sub", 1).IsSuccess());

        // The next manager lives elsewhere than the last one did, as a rebuilt editor's would.
        std::optional<VqToolsFramework::MenuManager> menus;
        menus.emplace(m_parent.get());
        VqToolsFramework::MenuProperties properties;
        properties.m_name = "Sub";
        ASSERT_TRUE(menus->RegisterMenu("sub", properties).IsSuccess());
        ASSERT_TRUE(m_manager->AddActionWithSubMenuToToolBar("tb", "late", "sub", 2).IsSuccess());

        QMainWindow window;
        QToolBar* toolBar = m_manager->GenerateToolBar("tb");
        window.addToolBar(toolBar);
        window.resize(400, 200);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        // "early" was added while no menu manager was there and stays out, although a menu "sub"
        // exists by now. "late" was added after that menu was registered and is shown.
        EXPECT_EQ(Listing(toolBar), (std::vector<std::string>{ "plain", "menu:late" }));
        // Index 1 is the drop-down of "late", since "early" has no place in the bar's action list.
        auto* lateButton = qobject_cast<QToolButton*>(toolBar->widgetForAction(toolBar->actions()[1]));
        ASSERT_NE(lateButton, nullptr);
        EXPECT_EQ(lateButton->menu(), menus->GetMenu("sub"));

        // Narrowed until only the first entry fits, the extension button lists the sub-menu of the live manager.
        EXPECT_EQ(NarrowAndListTheExtensionMenu(window, toolBar), (std::vector<std::string>{ "[Sub]" }));

        // The menu manager going again leaves the bar and its extension button usable.
        menus.reset();
        // The button itself stays on the bar. Its menu went with the manager, and it must not keep
        // a pointer to it.
        EXPECT_EQ(lateButton->menu(), nullptr);
        // Accepted without a menu manager, just as "early" was: such an entry is no error, it
        // merely has no sub-menu to show.
        ASSERT_TRUE(m_manager->AddActionWithSubMenuToToolBar("tb", "later", "sub", 3).IsSuccess());
        // The bar still has the entry for "late", whose sub-menu no longer exists. The check
        // leaves open what else the extension menu lists and rules out just that dead sub-menu.
        const std::vector<std::string> listed = NarrowAndListTheExtensionMenu(window, toolBar);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), "[Sub]"), listed.end());
    }

    // A plain test without the fixture, because the fixture's fake action manager and menu manager
    // would provide the very interfaces that have to be missing here.
    TEST(ToolBarManagerStartTest, MissingInterfacesAreAsserted)
    {
        // Called for its effect: Qt needs an application object before the first widget is made.
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        {
            // The inner block ends the manager's life before the messages are read, so one
            // reported on destruction would be on the list as well.
            QWidget parent;
            ToolBarManager manager(&parent);
        }
        // The whole list is compared, so order and repeats count: two messages from the manager,
        // then the same four from EditorToolBar twice over.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
                                       "ToolBarManager - Could not retrieve instance of ActionManagerInterface",
                                       "ToolBarManager - Could not retrieve instance of ActionManagerInternalInterface",
                                       "EditorToolBar - Could not retrieve instance of ActionManagerInterface",
                                       "EditorToolBar - Could not retrieve instance of ActionManagerInternalInterface",
                                       "EditorToolBar - Could not retrieve instance of MenuManagerInterface",
                                       "EditorToolBar - Could not retrieve instance of MenuManagerInternalInterface",
                                       "EditorToolBar - Could not retrieve instance of ActionManagerInterface",
                                       "EditorToolBar - Could not retrieve instance of ActionManagerInternalInterface",
                                       "EditorToolBar - Could not retrieve instance of MenuManagerInterface",
                                       "EditorToolBar - Could not retrieve instance of MenuManagerInternalInterface",
                                   }));
    }
} // namespace
