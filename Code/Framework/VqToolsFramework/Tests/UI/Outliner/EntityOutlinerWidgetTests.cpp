/*
 * Runs the outliner panel in a simulated editor and checks what passes between its tree, its
 * search box and tools, the entity model and the editor host. The base fixture adds five entities
 * and then makes the panel, with a hook in between where derived fixtures swap services, install
 * styles or register component types. Tests act through mouse and key events, direct calls and
 * notification buses, then compare the tree with what the fake host recorded. Much of the panel's
 * work is put off, so a turn of the event loop or a timed wait usually stands between the action
 * and the check. The panel must be destroyed before the world it shows.
 */
#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerQuickCreateTools.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/API/EditorRequestBus.h>

#include <Component/ComponentTestTypes.h>
#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QStyleFactory>

#include <QMenu>
#include <QPointer>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <memory>
#include <functional>

namespace
{
    using VqToolsFramework::EntityOutlinerWidget;
    using VqToolsFramework::EntityOutliner::DisplayOption;
    using VqToolsFramework::EntityOutliner::DisplaySortMode;

    //! 1 Lights (2 sun, 3 Lamp (5 Bulb)), 4 Props
    class OutlinerWidgetTest : public VqTest::OutlinerWorld
    {
    protected:
        // The entities are added first, so they are part of the panel's first fill. BeforeWidget()
        // runs just before construction, so whatever it changes is in place when the panel's
        // constructor looks for it. The closing Turn() gets the work put off during construction
        // out of the way.
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            Add(1, 0, "Lights");
            Add(2, 1, "sun");
            Add(3, 1, "Lamp");
            Add(5, 3, "Bulb");
            Add(4, 0, "Props");
            BeforeWidget();
            m_widget = std::make_unique<EntityOutlinerWidget>();
            m_widget->resize(400, 500);
            m_widget->show();
            Turn();
        }
        // The panel goes first, while the entities and services it uses still exist. A test may
        // have closed it already; resetting an empty pointer does nothing.
        void TearDown() override
        {
            m_widget.reset();
            OutlinerWorld::TearDown();
        }
        // Looked up at each call, so the result belongs to the present panel even after a test has
        // rebuilt it. m_widget must not be empty when this or Search() is called.
        VqToolsFramework::EntityOutlinerTreeView& Tree() { return *m_widget->findChild<VqToolsFramework::EntityOutlinerTreeView*>(); }
        VqToolsFramework::EntityOutlinerSearchWidget& Search() { return *m_widget->findChild<VqToolsFramework::EntityOutlinerSearchWidget*>(); }
        //! The names the tree shows under the row, in order.
        QStringList Shown(const QModelIndex& parent = QModelIndex())
        {
            QStringList names;
            // Reads one level of the model the tree really uses, so rows hidden by a search are
            // missing. Grandchildren need a call of their own with their parent's index.
            for (int row = 0; row < Tree().model()->rowCount(parent); ++row)
            {
                names << Tree().model()->index(row, 0, parent).data().toString();
            }
            return names;
        }
        // A row number, not an entity: what stands there changes with sorting and filtering. Row 0
        // is Lights at first, but Props once a filter leaves nothing else.
        QModelIndex TopRow(int row) { return Tree().model()->index(row, 0); }
        //! What a fixture sets up in the world before the panel exists.
        virtual void BeforeWidget() {}
        // Keeps the event loop running for the whole time, so timers fire meanwhile. It serves the
        // checks that something does not happen, where there is no condition to wait for.
        static void Wait(int milliseconds)
        {
            QTest::qWait(milliseconds);
        }

        //! Runs the event loop until the condition holds, as long as a loaded machine needs; whether it did.
        template<class Condition>
        static bool WaitUntil(Condition condition)
        {
            // Returns as soon as the condition holds and gives up with false after ten seconds.
            // Callers that ignore the result repeat the condition in an EXPECT, which then reports
            // the values.
            return QTest::qWaitFor(condition, 10000);
        }

        std::unique_ptr<EntityOutlinerWidget> m_widget;
    };

    TEST_F(OutlinerWidgetTest, ThePanelIsAssembledFromItsWidgets)
    {
        // Found by object name, so the names set in the panel are part of what this test holds
        // fixed.
        auto* searchRow = m_widget->findChild<QHBoxLayout*>("m_horizontalLayout_search");
        ASSERT_TRUE(searchRow);
        ASSERT_EQ(searchRow->count(), 2);
        EXPECT_TRUE(qobject_cast<VqToolsFramework::EntityOutlinerQuickCreateTools*>(searchRow->itemAt(0)->widget())) << "tools left of the search";
        EXPECT_EQ(searchRow->itemAt(1)->widget(), &Search());
        // Limited to direct children, so labels inside the search box or other nested widgets are
        // not picked up. The lookup relies on the status label being the panel's first direct
        // QLabel.
        auto* status = m_widget->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), "Selected Entities: 0");
        auto* options = m_widget->findChild<QToolButton*>("m_display_options");
        ASSERT_TRUE(options);
        EXPECT_TRUE(options->menu());
        EXPECT_TRUE(Tree().isColumnHidden(VqToolsFramework::EntityOutlinerListModel::ColumnSortIndex));
        EXPECT_EQ(Tree().header()->sectionSize(1), 20);
        EXPECT_EQ(Tree().header()->sectionSize(2), 24);
        EXPECT_EQ(Tree().header()->sectionSize(3), 16);
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" }));
        EXPECT_TRUE(Tree().isExpanded(TopRow(0))) << "top-level rows start expanded";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OutlinerWidgetTest, TypingASearchFiltersTheTreeAndExpandsIt)
    {
        // Everything is closed first, so the expanded row seen afterwards can only be the work of
        // the search.
        Tree().collapseAll();
        QTest::keyClicks(Search().filterLineEdit(), "bul");
        Turn();
        // "bul" matches Bulb alone. Its ancestors Lights and Lamp stay so that there is a path to
        // it, while sun and Props disappear.
        EXPECT_EQ(Shown(), QStringList{ "Lights" });
        EXPECT_EQ(Shown(TopRow(0)), QStringList{ "Lamp" });
        EXPECT_TRUE(Tree().isExpanded(TopRow(0)));

        // Closed again while the search text is still there, so any row found open after clearing
        // the text would have been opened by the empty search.
        Tree().collapseAll();
        Search().filterLineEdit()->clear();
        Turn();
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" }));
        EXPECT_FALSE(Tree().isExpanded(TopRow(1))) << "an empty search expands nothing";
    }

    TEST_F(OutlinerWidgetTest, DisplayOptionsAreStoredAndUnknownOnesRefused)
    {
        m_widget->OnDisplayOptionChanged(DisplayOption::AutoScroll, false);
        m_widget->OnDisplayOptionChanged(DisplayOption::AutoExpand, false);
        EXPECT_FALSE(m_widget->IsAutoScrollEnabled());
        EXPECT_FALSE(m_widget->IsAutoExpandEnabled());
        // 2 lies outside the known options. Both flags are off at this point and the call passes
        // true, so a value that fell through to either option would be seen.
        m_widget->OnDisplayOptionChanged(static_cast<DisplayOption>(2), true);
        EXPECT_FALSE(m_widget->IsAutoScrollEnabled());
        EXPECT_FALSE(m_widget->IsAutoExpandEnabled());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unknown display option event received (2)" });
    }

    TEST_F(OutlinerWidgetTest, ComponentModeAndPlayInEditorDisableThePanel)
    {
        // The notifications carry a reference to this interface. It answers that no mode is
        // active, so the panel has to go by the mode named in the notification itself.
        struct Modes : VqToolsFramework::ViewportEditorModesInterface
        {
            bool IsModeActive(VqToolsFramework::ViewportEditorMode) const override { return false; }
        } modes;
        const auto send = [&](bool activated, VqToolsFramework::ViewportEditorMode mode)
        {
            VqToolsFramework::ViewportEditorModeNotificationsBus::Event(m_context.m_contextId,
                activated ? &VqToolsFramework::ViewportEditorModeNotifications::OnEditorModeActivated
                          : &VqToolsFramework::ViewportEditorModeNotifications::OnEditorModeDeactivated,
                modes, mode);
        };
        // The same notification with another mode comes first: focus mode leaves the panel usable,
        // so the panel must tell modes apart and not react to just any activation.
        send(true, VqToolsFramework::ViewportEditorMode::Focus);
        EXPECT_TRUE(m_widget->isEnabled());
        send(true, VqToolsFramework::ViewportEditorMode::Component);
        EXPECT_FALSE(m_widget->isEnabled());
        EXPECT_FALSE(Tree().isEnabled());
        EXPECT_FALSE(Search().isEnabled());
        send(false, VqToolsFramework::ViewportEditorMode::Component);
        EXPECT_TRUE(Tree().isEnabled());
        EXPECT_TRUE(Search().isEnabled());
        EXPECT_TRUE(m_widget->isEnabled());

        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnStartPlayInEditor);
        EXPECT_FALSE(m_widget->isEnabled());
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnStopPlayInEditor);
        EXPECT_TRUE(m_widget->isEnabled());
    }

    TEST_F(OutlinerWidgetTest, EachLockOnThePanelHoldsUntilItsOwnEnd)
    {
        // The host's lock, component mode and a running game each take the panel from the user; the end of one
        // hands it back only when no other still holds it.
        struct Modes : VqToolsFramework::ViewportEditorModesInterface
        {
            bool IsModeActive(VqToolsFramework::ViewportEditorMode) const override { return false; }
        } modes;
        // A start and an end for each of the things that can take the panel, plus picking, which
        // can give it back for a while. The cases below are written as sequences of these.
        enum Step { HostLocks, HostUnlocks, ModeBegins, ModeEnds, GameStarts, GameStops, PickingStarts, PickingStops };
        const auto run = [&](Step step)
        {
            using VqToolsFramework::ViewportEditorModeNotifications;
            using VqToolsFramework::EditorEntityContextNotification;
            switch (step)
            {
            case HostLocks:
            case HostUnlocks:
                // The call takes the wanted enabled state, so HostLocks sends false and
                // HostUnlocks sends true.
                VqToolsFramework::EditorWindowUIRequestBus::Broadcast(
                    &VqToolsFramework::EditorWindowUIRequests::SetEditorUiEnabled, step == HostUnlocks);
                break;
            case ModeBegins:
            case ModeEnds:
                VqToolsFramework::ViewportEditorModeNotificationsBus::Event(m_context.m_contextId,
                    step == ModeBegins ? &ViewportEditorModeNotifications::OnEditorModeActivated
                                       : &ViewportEditorModeNotifications::OnEditorModeDeactivated,
                    modes, VqToolsFramework::ViewportEditorMode::Component);
                break;
            case GameStarts:
                VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStartPlayInEditor);
                break;
            case GameStops:
                VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStopPlayInEditor);
                break;
            case PickingStarts:
            case PickingStops:
                VqToolsFramework::EditorPickModeNotificationBus::Event(m_context.m_contextId,
                    step == PickingStarts ? &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStarted
                                          : &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStopped);
                break;
            }
        };
        // The panel's own state and the state of its tree and search box are expected separately,
        // because a running game disables the panel without touching the widgets inside it.
        struct Case
        {
            const char* m_name;
            std::vector<Step> m_steps;
            bool m_panelEnabled;
            bool m_treeEnabled;
        };
        // An example: after HostLocks, ModeBegins, ModeEnds the host's lock is still there, so
        // panel and tree both stay disabled. With ModeBegins, PickingStarts, HostLocks,
        // HostUnlocks both end up enabled, because the pick mode had already reopened the panel
        // that component mode disabled, and the host's unlock returns to that.
        const Case cases[] = {
            { "component mode ends under the host's lock", { HostLocks, ModeBegins, ModeEnds }, false, false },
            { "the host unlocks during component mode", { ModeBegins, HostLocks, HostUnlocks }, false, false },
            { "the host unlocks while the game runs", { GameStarts, HostLocks, HostUnlocks }, false, true },
            { "the game stops under the host's lock", { HostLocks, GameStarts, GameStops }, false, false },
            { "component mode ends while the game runs", { GameStarts, ModeBegins, ModeEnds }, false, true },
            { "the game stops during component mode", { ModeBegins, GameStarts, GameStops }, false, false },
            { "a pick mode ends under the host's lock", { HostLocks, PickingStarts, PickingStops }, false, false },
            { "the host unlocks during a pick mode in component mode", { ModeBegins, PickingStarts, HostLocks, HostUnlocks }, true, true },
            { "every lock ended", { HostLocks, ModeBegins, HostUnlocks, ModeEnds }, true, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace; // a pick mode that finds the panel disabled outside component mode is reported
            for (const Step step : c.m_steps)
            {
                run(step);
            }
            // A child of a disabled widget counts as disabled too. isEnabledTo() below therefore
            // looks at the child up to the panel but leaves the panel's own state out, which a
            // plain isEnabled() would mix in.
            EXPECT_EQ(m_widget->isEnabled(), c.m_panelEnabled);
            // Apart from the panel's own state, which a game alone takes.
            EXPECT_EQ(Tree().isEnabledTo(&*m_widget), c.m_treeEnabled);
            EXPECT_EQ(Search().isEnabledTo(&*m_widget), c.m_treeEnabled);
            // Sends the end of every lock, also of those this case did not begin, so the next case
            // starts from an enabled panel. If it is not enabled by then, later cases would mean
            // nothing, hence the ASSERT.
            for (const Step end : { HostUnlocks, ModeEnds, GameStops, PickingStops })
            {
                run(end);
            }
            ASSERT_TRUE(m_widget->isEnabled());
        }
    }

    TEST_F(OutlinerWidgetTest, PrefabPropagationFreezesTheTreeAndReopensTheTopLevel)
    {
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationBegin);
        EXPECT_FALSE(Tree().updatesEnabled());
        // Closes the rows during the propagation, so that finding them open at the end shows the
        // panel reopened them.
        Tree().collapseAll();
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        EXPECT_FALSE(Tree().updatesEnabled()) << "not before the delay";
        // Waits for the thaw itself and not for a fixed time. The two checks after it expect the
        // top-level rows to be open by the time updates are switched back on.
        EXPECT_TRUE(WaitUntil([this] { return Tree().updatesEnabled(); }));
        EXPECT_TRUE(Tree().isExpanded(TopRow(0)));
        EXPECT_TRUE(Tree().isExpanded(TopRow(1)));
    }

    TEST_F(OutlinerWidgetTest, APropagationThatBeginsBeforeTheLastOnesDelayIsOverKeepsTheTreeFrozenToItsEnd)
    {
        const auto propagation = [](void (VqToolsFramework::Prefab::PrefabPublicNotifications::*event)())
        {
            VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(event);
        };
        using Notes = VqToolsFramework::Prefab::PrefabPublicNotifications;
        // The first end starts a delay, and the second begin arrives before it is over. The step
        // left from the first end then comes due in the middle of the second propagation and must
        // not unfreeze the tree.
        propagation(&Notes::OnPrefabInstancePropagationBegin);
        propagation(&Notes::OnPrefabInstancePropagationEnd);
        propagation(&Notes::OnPrefabInstancePropagationBegin);
        // Gives the leftover step time to run. There is nothing to wait for by condition, since
        // the expected result is that the tree does not change.
        Wait(20);
        EXPECT_FALSE(Tree().updatesEnabled()) << "the second propagation is still running";
        // With the second propagation over as well, the tree must come back by itself; a begin
        // counted without its end would leave it frozen for good.
        propagation(&Notes::OnPrefabInstancePropagationEnd);
        EXPECT_TRUE(WaitUntil([this] { return Tree().updatesEnabled(); }));
    }

    TEST_F(OutlinerWidgetTest, APropagationEndWithoutItsBeginOrWithThePanelGoneMeanwhileIsSound)
    {
        using Notes = VqToolsFramework::Prefab::PrefabPublicNotifications;
        const auto propagation = [](void (Notes::*event)()) { VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(event); };
        // An end heard without its begin (the panel was made in the middle of a propagation) reopens the top level.
        Tree().collapseAll();
        // Sent twice, so the second end comes while the step of the first may still be waiting.
        propagation(&Notes::OnPrefabInstancePropagationEnd);
        propagation(&Notes::OnPrefabInstancePropagationEnd);
        EXPECT_TRUE(WaitUntil([this] { return Tree().isExpanded(TopRow(0)) && Tree().isExpanded(TopRow(1)); }));
        EXPECT_TRUE(Tree().updatesEnabled());

        // The panel closed between the end and its step: the step goes with it.
        propagation(&Notes::OnPrefabInstancePropagationBegin);
        propagation(&Notes::OnPrefabInstancePropagationEnd);
        // Destroys the panel while its delayed step is pending; the wait after it covers the
        // moment at which that step would have run.
        m_widget.reset();
        Wait(20);
        // A full propagation goes by while there is no panel. The panel made next has seen neither
        // its begin nor its end.
        propagation(&Notes::OnPrefabInstancePropagationBegin);
        propagation(&Notes::OnPrefabInstancePropagationEnd);
        Wait(5);
        m_widget = std::make_unique<EntityOutlinerWidget>();
        m_widget->show();
        Turn();
        EXPECT_TRUE(Tree().updatesEnabled()) << "a new panel starts unfrozen";
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" }));
    }

    TEST_F(OutlinerWidgetTest, ThePanelMayCloseWhileItsDisplayOptionsOrQuickCreateMenuIsOpen)
    {
        for (const char* button : { "m_display_options", "quick create" })
        {
            SCOPED_TRACE(button);
            // The previous round destroyed the panel, so a new one is made the same way as in
            // SetUp().
            if (!m_widget)
            {
                m_widget = std::make_unique<EntityOutlinerWidget>();
                m_widget->resize(400, 500);
                m_widget->show();
                Turn();
            }
            // The display options button is found by its object name, the quick-create tools by
            // their type. The string_view is there so that the characters are compared; two `const
            // char*` would compare as addresses.
            QAbstractButton* opener = std::string_view(button) == "quick create"
                ? static_cast<QAbstractButton*>(m_widget->findChild<VqToolsFramework::EntityOutlinerQuickCreateTools*>())
                : m_widget->findChild<QToolButton*>(button);
            ASSERT_NE(opener, nullptr);
            // m_widget is emptied by the reset itself, so it cannot show that the widget was
            // really destroyed. QPointer turns null when the object goes.
            QPointer<EntityOutlinerWidget> panel = m_widget.get();
            bool answered = false;
            // As the editor closing the panel from inside the menu's event loop: the menu is the panel's child.
            VqTest::AnswerNextPopup(
                [&](QWidget*)
                {
                    answered = true;
                    // Runs inside the event loop of the open menu, so the code that opened the
                    // menu is still on the call stack when its panel disappears.
                    m_widget.reset();
                });
            // The press opens the menu; the release finds no panel, as a person's would.
            QTest::mousePress(opener, Qt::LeftButton);
            Turn();
            EXPECT_TRUE(answered);
            EXPECT_TRUE(panel.isNull());
        }
    }

    TEST_F(OutlinerWidgetTest, SortModesOrderChildrenByNameAndManuallyKeepsTheLastOrder)
    {
        m_widget->OnSortModeChanged(DisplaySortMode::AtoZ);
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 })) << "Lamp before sun, whatever the case";
        EXPECT_EQ(Fake(0).m_children, Ids({ 1, 4 }));
        // The order is the reverse at both levels: sun before Lamp, and Props before Lights.
        m_widget->OnSortModeChanged(DisplaySortMode::ZtoA);
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 }));
        EXPECT_EQ(Fake(0).m_children, Ids({ 4, 1 }));
        // Manual sorting does not bring back the order in which the entities were added. The top
        // level stays 4, 1 as Z to A left it, not the 1, 4 it began with.
        m_widget->OnSortModeChanged(DisplaySortMode::Manually);
        EXPECT_EQ(Fake(0).m_children, Ids({ 4, 1 }));
        EXPECT_EQ(m_widget->GetSortMode(), DisplaySortMode::Manually);
        EXPECT_TRUE(m_host.m_dirty.empty()) << "no undo step";
    }

    TEST_F(OutlinerWidgetTest, ARenameIsSortedOnceAfterTheBurst)
    {
        m_widget->OnSortModeChanged(DisplaySortMode::AtoZ);
        // Both names are changed before either change is announced, so the two notifications stand
        // for one burst. Aurora and Zenith reverse the present order of 3 before 2.
        Object(2).SetName("Aurora");
        Object(3).SetName("Zenith");
        for (VQ::u64 id : { 2, 3 })
        {
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(id), Object(id).GetName());
        }
        // Right after the broadcasts the old order must still be there. A sort per notification
        // would already have moved the children.
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 })) << "not at once";
        WaitUntil([this] { return Fake(1).m_children == Ids({ 2, 3 }); });
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 }));

        m_widget->OnSortModeChanged(DisplaySortMode::Manually);
        Object(2).SetName("Zulu");
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(2), Object(2).GetName());
        // By name, Zenith (3) comes before Zulu (2), so a sort would give 3, 2. Finding 2, 3 after
        // the wait shows that none was queued.
        Wait(40);
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 })) << "Manually queues nothing";
    }
    // Adds what the selection tests share: clicks on a row by entity id, the status text, and the
    // editor's announcement of a selection. Positions and indexes go through the panel, so they
    // take its filter and order into account.
    class OutlinerWidgetSelectionTest : public OutlinerWidgetTest
    {
    protected:
        QPoint At(VQ::u64 id) { return Tree().visualRect(IndexOf(id)).center(); }
        // Invalid when the entity has no row in the tree, for instance because a search hides it.
        // At() and Click() need a row that exists and is in view.
        QModelIndex IndexOf(VQ::u64 id) { return m_widget->GetIndexFromEntityId(VQ::EntityId(id)); }
        void Click(VQ::u64 id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            // Sends press and release at the same spot. The click goes to the viewport, which is
            // where Qt's item views receive their mouse events.
            QTest::mouseClick(Tree().viewport(), Qt::LeftButton, modifiers, At(id));
        }
        QString Status() { return m_widget->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->text(); }
        //! What the editor reports, as the entity model would announce it.
        static void EditorSelects(VQ::u64 id, bool selected)
        {
            // Only announces a change; it leaves m_host.m_selection as it is. A test that wants
            // tree and editor to agree has to set the host's selection as well.
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, VQ::EntityId(id), selected);
        }
    };

    TEST_F(OutlinerWidgetSelectionTest, AClickSelectsInTheEditorAsOneUndoStep)
    {
        Click(3);
        EXPECT_EQ(m_host.m_selection, Ids({ 3 }));
        // The index counts from 0 and is -1 while the stack is empty, so 0 after the first click
        // means exactly one step.
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 0);
        EXPECT_STREQ(m_host.m_stack.GetUndoName(), "Select Entity");
        EXPECT_EQ(Status(), "Selected Entities: 1");

        Click(4, Qt::ControlModifier);
        EXPECT_EQ(m_host.m_selection, Ids({ 3, 4 }));
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 1);
        EXPECT_EQ(Status(), "Selected Entities: 2");
        Turn();
        // Checked after a turn, because the host's answer to the click may reach the tree late. It
        // must not take the first row out of the selection again.
        EXPECT_TRUE(Tree().selectionModel()->isRowSelected(IndexOf(3).row(), IndexOf(3).parent()));

        // The click between these two notifications comes while an undo or redo is being carried
        // out. The selection must still reach the editor, but recording a step now would alter the
        // stack being replayed.
        VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::BeforeUndoRedo);
        Click(2);
        VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::AfterUndoRedo);
        EXPECT_EQ(m_host.m_selection, Ids({ 2 }));
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 1) << "no undo step while an undo or redo runs";
    }

    TEST_F(OutlinerWidgetSelectionTest, EditorChangesReachTheTreeInOneUpdate)
    {
        // Four reports in a row: 5 is selected twice and then deselected, 2 is selected once. What
        // counts is the last state of an entity, so one row remains.
        EditorSelects(5, true);
        EditorSelects(5, true);
        EditorSelects(2, true);
        EditorSelects(5, false);
        EXPECT_TRUE(Tree().selectionModel()->selectedRows().isEmpty()) << "deferred to the next turn";
        Turn();
        const QModelIndexList rows = Tree().selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(m_widget->GetEntityIdFromIndex(rows[0]), VQ::EntityId(2));
        EXPECT_EQ(Status(), "Selected Entities: 0") << "only the tree's own changes count";
        EXPECT_TRUE(m_host.m_selectionsSet.empty()) << "nothing echoed back to the editor";
        // -1 is the empty stack: a selection that came from the editor is not recorded as a step
        // of the user.
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), -1);
    }

    TEST_F(OutlinerWidgetSelectionTest, ShiftAndControlClicksSelectSeveralEntitiesAndTheEditorsOwnSelectionShowsInTheTree)
    {
        // Compares as sets, since the order in which a range of rows is handed over is of no
        // interest here.
        const auto ids = [](const VqToolsFramework::EntityIdList& entities)
        {
            std::set<VQ::u64> set;
            for (const VQ::EntityId& entityId : entities)
            {
                set.insert(VQ::u64(entityId));
            }
            return set;
        };
        // The entities selected in the tree, in the same form as ids() gives for the host, so that
        // both sides can be compared directly.
        const auto treeSelection = [this]
        {
            std::set<VQ::u64> set;
            for (const QModelIndex& row : Tree().selectionModel()->selectedRows())
            {
                set.insert(VQ::u64(m_widget->GetEntityIdFromIndex(row)));
            }
            return set;
        };
        Tree().expandAll();
        Turn();

        // Rows: Lights, sun, Lamp, Bulb, Props.
        Click(2);
        // Shift extends from the clicked sun down to Props. With everything expanded that covers
        // sun, Lamp, Bulb and Props, which are 2, 3, 5 and 4.
        Click(4, Qt::ShiftModifier);
        EXPECT_EQ(ids(m_host.m_selection), (std::set<VQ::u64>{ 2, 3, 5, 4 }));
        // Two clicks, two requests: the first marked 2 alone, the second the rows that were added.
        ASSERT_EQ(m_host.m_markedTogether.size(), 2u);
        EXPECT_EQ(ids(m_host.m_markedTogether.back()), (std::set<VQ::u64>{ 3, 5, 4 })) << "the rows the Shift click added, in one request";
        EXPECT_EQ(Status(), "Selected Entities: 4");

        // Control switches single rows: 1 is added, and 3, which is inside the range, is taken
        // out. From { 2, 3, 5, 4 } that leaves { 1, 2, 5, 4 }, again four entities.
        Click(1, Qt::ControlModifier);
        Click(3, Qt::ControlModifier);
        EXPECT_EQ(ids(m_host.m_selection), (std::set<VQ::u64>{ 1, 2, 5, 4 }));
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 3) << "one undo step per click";
        EXPECT_EQ(Status(), "Selected Entities: 4");
        Turn();
        EXPECT_EQ(treeSelection(), ids(m_host.m_selection)) << "the tree keeps what was clicked";

        // The editor changes several entities at once (a box drawn in the viewport), as its entity model announces it.
        const std::size_t requests = m_host.m_markedTogether.size();
        // The host's selection is set first, and the differences are announced afterwards. Going
        // from { 1, 2, 4, 5 } to { 3, 4 } drops 1, 2 and 5 and adds 3; 4 stays selected and is not
        // announced.
        m_host.m_selection = Ids({ 3, 4 });
        for (const VQ::u64 id : { 1, 2, 5 })
        {
            EditorSelects(id, false);
        }
        EditorSelects(3, true);
        Turn();
        EXPECT_EQ(treeSelection(), (std::set<VQ::u64>{ 3, 4 }));
        EXPECT_EQ(ids(m_host.m_selection), (std::set<VQ::u64>{ 3, 4 })) << "nothing echoed back to the editor";
        // The number of mark requests has not grown, so the tree took the change over without
        // sending it back as if the user had clicked.
        EXPECT_EQ(m_host.m_markedTogether.size(), requests);
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 3);
    }

    TEST_F(OutlinerWidgetSelectionTest, WhatTheEditorDoesWhileAClickIsPushedLeavesTreeAndEditorAgreeing)
    {
        // Changes the host's selection and announces it, both at once. This is a real change on
        // the editor's side, unlike EditorSelects(), which does the second half alone.
        const auto editorSays = [this](VQ::u64 id, bool selected)
        {
            if (selected)
            {
                m_host.MarkEntitySelected(VQ::EntityId(id));
            }
            else
            {
                m_host.MarkEntitiesDeselected(Ids({ id }));
            }
            EditorSelects(id, selected);
        };
        // fromInside runs in the host while it is marking the clicked entity, so the panel is
        // still in the middle of pushing its selection. selectedAfter is what the editor, and the
        // tree if it is still there, must show once things have settled.
        struct Case
        {
            const char* name;
            std::function<void()> fromInside;
            std::vector<VQ::u64> selectedAfter;
        };
        // Case by case, the click on 3 ends in nothing, in 3 and 4, in 4 alone, or in 3. For the
        // closing case release() gives up ownership and deleteLater() destroys the panel
        // afterwards, since its own code is still running at that point.
        const Case cases[] = {
            { "the editor refuses the entity", [&] { editorSays(3, false); }, {} },
            { "the editor selects another as well", [&] { editorSays(4, true); }, { 3, 4 } },
            { "the tree's selection changes again",
                [this] { Tree().selectionModel()->select(IndexOf(4), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows); },
                { 4 } },
            { "a question to the panel", [this] { EXPECT_TRUE(IndexOf(3).isValid()); }, { 3 } },
            { "the panel closes", [this] { m_widget.release()->deleteLater(); }, { 3 } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            if (!m_widget)
            {
                m_widget = std::make_unique<EntityOutlinerWidget>();
                m_widget->resize(400, 500);
                m_widget->show();
                Turn();
            }
            // The tree is cleared and given a turn before the host's selection is wiped and the
            // action is installed. In this order the clearing cannot set off the action meant for
            // the click.
            Tree().clearSelection();
            Turn();
            m_host.m_selection.clear();
            m_host.m_whileMarkingSelected = test.fromInside;
            Click(3);
            Turn();
            // Deferred deletion is an event of its own, which an ordinary pass over the events may
            // leave waiting. Sending it here destroys a closed panel now, while the world it shows
            // is still there.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            std::vector<VQ::u64> editor;
            for (const VQ::EntityId& id : m_host.m_selection)
            {
                editor.push_back(VQ::u64(id));
            }
            std::sort(editor.begin(), editor.end());
            EXPECT_EQ(editor, test.selectedAfter);
            // When the panel closed itself there is no tree left to compare; the host's selection
            // has been checked already.
            if (!m_widget)
            {
                continue;
            }
            std::vector<VQ::u64> tree;
            for (const QModelIndex& row : Tree().selectionModel()->selectedRows())
            {
                tree.push_back(VQ::u64(m_widget->GetEntityIdFromIndex(row)));
            }
            std::sort(tree.begin(), tree.end());
            EXPECT_EQ(tree, editor) << "the tree shows the editor's selection";
            // The label must agree with the editor as well, including after a change that arrived
            // during the push.
            EXPECT_EQ(Status(), QString("Selected Entities: %1").arg(editor.size()));
        }
    }

    TEST_F(OutlinerWidgetSelectionTest, AnIndexMadeCurrentIsTheEditorsWholeSelection)
    {
        Click(4);
        Click(2, Qt::ControlModifier);
        ASSERT_EQ(m_host.m_selection, Ids({ 4, 2 }));

        // Replaces the two clicked entities by 5. The change has to arrive as a whole new
        // selection, which the host records in m_selectionsSet, and not as an addition to 4 and 2.
        m_widget->SetIndexAsCurrentAndSelected(IndexOf(5));
        EXPECT_EQ(Tree().currentIndex(), IndexOf(5));
        EXPECT_EQ(m_host.m_selection, Ids({ 5 }));
        ASSERT_FALSE(m_host.m_selectionsSet.empty());
        EXPECT_EQ(m_host.m_selectionsSet.back(), Ids({ 5 }));

        m_widget->SetIndexAsCurrentAndSelected(QModelIndex());
        EXPECT_FALSE(Tree().currentIndex().isValid());
        EXPECT_EQ(m_host.m_selectionsSet.back(), VqToolsFramework::EntityIdList{ VQ::EntityId() }) << "the invalid id, not an empty list";
    }

    TEST_F(OutlinerWidgetSelectionTest, AStrongHighlightSelectsTheRowUnlessItIsFilteredOut)
    {
        ASSERT_TRUE(IndexOf(5).isValid());
        // The test never clicks: the highlight request alone must select the row in the tree, and
        // from there the selection has to reach the host.
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityStrongHighlightRequested, VQ::EntityId(5));
        Turn();
        EXPECT_TRUE(Tree().selectionModel()->isSelected(IndexOf(5)));
        EXPECT_EQ(m_host.m_selection, Ids({ 5 })) << "flows on like a click";

        // "props" leaves Props alone in the tree, so sun (2) has no row when its highlight is
        // requested.
        QTest::keyClicks(Search().filterLineEdit(), "props");
        Turn();
        const auto before = m_host.m_selection;
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityStrongHighlightRequested, VQ::EntityId(2));
        Turn();
        EXPECT_FALSE(IndexOf(2).isValid());
        EXPECT_EQ(m_host.m_selection, before) << "a filtered-out entity is not selected";
        // No row at all may be selected, so the request must not fall back to a row that happens
        // to be visible.
        EXPECT_TRUE(Tree().selectionModel()->selectedIndexes().isEmpty());
    }

    TEST_F(OutlinerWidgetSelectionTest, APulseHighlightSitsOnTheRowAndGoesAway)
    {
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityHighlightRequested, VQ::EntityId(3));
        // The pulse is a widget laid over the row's cell as its index widget. It is there when the
        // broadcast returns, with no turn in between.
        QWidget* pulse = Tree().indexWidget(IndexOf(3));
        ASSERT_TRUE(pulse);
        EXPECT_TRUE(pulse->property("PulseHighlight").toBool());
        // The result is not looked at, since the next line checks the same condition and reports
        // it.
        WaitUntil([this] { return Tree().indexWidget(IndexOf(3)) == nullptr; });
        EXPECT_EQ(Tree().indexWidget(IndexOf(3)), nullptr);
        // No entity has the id 99, so there is no row to mark. The request has to pass without an
        // assert.
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityHighlightRequested, VQ::EntityId(99));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OutlinerWidgetSelectionTest, ThePanelCanCloseWhileAPulseFades)
    {
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityHighlightRequested, VQ::EntityId(3));
        ASSERT_TRUE(Tree().indexWidget(IndexOf(3)));
        // Lets the fade get under way, so that the panel is destroyed in the middle of it. The
        // second wait gives anything that was still timed for the pulse the chance to run without
        // its row.
        Wait(50);
        m_widget.reset();
        Wait(20);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
    // Stands for the tool that asked for an entity to be picked. Both calls write to one log, so a
    // test sees not only that they came but also in which order.
    class PickingTool : public VqToolsFramework::EditorPickModeRequestBus::Handler
    {
    public:
        explicit PickingTool(const VQ::Uuid& contextId) { BusConnect(contextId); }
        ~PickingTool() override { BusDisconnect(); }
        void StopEntityPickMode() override { m_log.push_back("stop"); }
        void PickModeSelectEntity(VQ::EntityId entityId) override { m_log.push_back("pick " + std::to_string(VQ::u64(entityId))); }
        std::vector<std::string> m_log;
    };

    TEST_F(OutlinerWidgetSelectionTest, InPickModeAClickPicksInsteadOfSelecting)
    {
        // The tool listens at the same context id at which the tests start and stop picking.
        PickingTool tool(m_context.m_contextId);
        VqToolsFramework::EditorPickModeNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStarted);
        EXPECT_TRUE(m_widget->IsInPickMode());
        Click(3);
        // The entity is handed over before the pick mode is told to stop, and both come from the
        // one click. The mode lasts, though, until the stop notification below arrives.
        EXPECT_EQ(tool.m_log, (std::vector<std::string>{ "pick 3", "stop" }));
        EXPECT_TRUE(m_host.m_selection.empty());
        VqToolsFramework::EditorPickModeNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStopped);
        EXPECT_FALSE(m_widget->IsInPickMode());
        Click(3);
        EXPECT_EQ(m_host.m_selection, Ids({ 3 }));
    }

    TEST_F(OutlinerWidgetSelectionTest, PickModeInAnyOrderLeavesThePanelAsItWasAndClicksSelectAgainOnlyWhereTheyMay)
    {
        // The steps come in orders that a well-behaved editor might not produce: a stop without a
        // start, two starts in a row, or a game that starts while picking.
        enum Step
        {
            StartPicking,
            StopPicking,
            StartPlaying,
            StopPlaying,
        };
        struct Case
        {
            const char* name;
            std::vector<Step> steps;
            bool enabledAfter;
        };
        // The panel must end up as the game alone would leave it. With StartPicking, StartPlaying,
        // StopPicking the game still runs, so the panel is disabled. With StopPlaying put before
        // StopPicking nothing holds it any more, so it is enabled.
        const Case cases[] = {
            { "start, stop", { StartPicking, StopPicking }, true },
            { "stop without a start", { StopPicking }, true },
            { "start twice, stop once", { StartPicking, StartPicking, StopPicking }, true },
            { "stop twice after a start", { StartPicking, StopPicking, StopPicking }, true },
            { "start, stop, start, stop", { StartPicking, StopPicking, StartPicking, StopPicking }, true },
            { "start and stop while playing", { StartPlaying, StartPicking, StopPicking }, false },
            { "start and stop while playing, then stop playing", { StartPlaying, StartPicking, StopPicking, StopPlaying }, true },
            { "playing starts while picking", { StartPicking, StartPlaying, StopPicking }, false },
            { "playing starts and stops while picking", { StartPicking, StartPlaying, StopPlaying, StopPicking }, true },
        };
        PickingTool tool(m_context.m_contextId);
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            VqTest::RecordingTrace trace; // a start while playing is reported: the panel was not disabled by component mode
            for (const Step step : test.steps)
            {
                switch (step)
                {
                case StartPicking:
                    VqToolsFramework::EditorPickModeNotificationBus::Event(
                        m_context.m_contextId, &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStarted);
                    break;
                case StopPicking:
                    VqToolsFramework::EditorPickModeNotificationBus::Event(
                        m_context.m_contextId, &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStopped);
                    break;
                case StartPlaying:
                    VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
                        &VqToolsFramework::EditorEntityContextNotification::OnStartPlayInEditor);
                    break;
                case StopPlaying:
                    VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
                        &VqToolsFramework::EditorEntityContextNotification::OnStopPlayInEditor);
                    break;
                }
            }
            EXPECT_FALSE(m_widget->IsInPickMode());
            EXPECT_EQ(m_widget->isEnabled(), test.enabledAfter);
            // Both sides are emptied before the click, so the selection compared below can only
            // come from that click.
            Tree().clearSelection();
            Turn();
            m_host.m_selection.clear();
            Click(3);
            Turn();
            // On a disabled panel the click must have no effect, so the host's selection stays
            // empty.
            EXPECT_EQ(m_host.m_selection, test.enabledAfter ? Ids({ 3 }) : Ids({}));
            EXPECT_TRUE(tool.m_log.empty()) << "a click after the pick mode ended picked";
            // Ends a game that the case may have left running, so the next case starts with an
            // enabled panel. For the others it is one stop too many, which must do no harm.
            VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnStopPlayInEditor);
            tool.m_log.clear();
        }
    }

    //! An entity's UI handler whose click runs what the row asks of it.
    class ActingHandler : public VqToolsFramework::EditorEntityUiHandlerBase
    {
    public:
        bool OnOutlinerItemClick(const QPoint&, const QStyleOptionViewItem&, const QModelIndex&) const override
        {
            // Counted before the action runs, since the handler may not exist any more afterwards.
            ++*m_clicks;
            // Taken out first: the action may destroy this handler.
            if (std::function<void()> action = std::exchange(m_action, nullptr))
            {
                action();
            }
            // The action may have destroyed this object, so nothing after it may touch a member;
            // returning a constant does not.
            return true;
        }
        // Mutable because the click arrives through a const method. It is good for one click: the
        // handler takes the action out before running it.
        mutable std::function<void()> m_action;
        // Shared with the test, which keeps a copy and can still read the count when the handler
        // is gone.
        std::shared_ptr<int> m_clicks = std::make_shared<int>(0);
    };

    TEST_F(OutlinerWidgetSelectionTest, AHandlersClickMayAskUnregisterDestroyItsHandlerOrCloseThePanel)
    {
        struct Case
        {
            const char* name;
            // Takes the owning pointer by reference, so that a case can destroy the handler whose
            // click is being carried out.
            std::function<void(std::unique_ptr<ActingHandler>&)> fromInside;
            bool panelAfter;
        };
        // All of these happen while the panel is still waiting for the handler's answer. They
        // cover a question to the registry, the loss of the entry, the loss of the handler itself
        // and the loss of the panel.
        const Case cases[] = {
            { "ask the registry", [this](auto& handler) { EXPECT_EQ(m_uiRegistry.GetHandler(VQ::EntityId(3)), handler.get()); }, true },
            { "unregister its entity", [this](auto&) { EXPECT_TRUE(m_uiRegistry.UnregisterEntity(VQ::EntityId(3))); }, true },
            { "destroy the handler", [](auto& handler) { handler.reset(); }, true },
            { "close the panel", [this](auto&) { m_widget.release()->deleteLater(); }, false },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            if (!m_widget)
            {
                m_widget = std::make_unique<EntityOutlinerWidget>();
                m_widget->resize(400, 500);
                m_widget->show();
                Turn();
            }
            auto handler = std::make_unique<ActingHandler>();
            // Copied before the click, because the handler that holds the other reference may be
            // destroyed by it.
            const std::shared_ptr<int> clicks = handler->m_clicks;
            (void)m_uiRegistry.UnregisterEntity(VQ::EntityId(3));
            // The entry of the previous round may still be there, so it is removed first; the
            // registration has to succeed, or the click would not reach the handler.
            ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(3), handler->GetHandlerId()));
            // Refers to locals of this round. They outlive the click, and the handler runs the
            // action at most once.
            handler->m_action = [&test, &handler] { test.fromInside(handler); };
            Click(3);
            Turn();
            // A panel closed from inside goes now, while the world it shows is still there.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Exactly one call: a handler that was lost or unregistered during its click must not
            // be asked again for the same click.
            EXPECT_EQ(*clicks, 1);
            EXPECT_EQ(m_widget != nullptr, test.panelAfter);
            if (m_widget)
            {
                // The panel still answers a person: a click on another row selects it.
                Tree().clearSelection();
                Turn();
                m_host.m_selection.clear();
                Click(4);
                Turn();
                EXPECT_EQ(m_host.m_selection, Ids({ 4 }));
            }
        }
    }

    TEST_F(OutlinerWidgetSelectionTest, AClickOnAToggleSwitchesIt)
    {
        // The panel is 400 pixels wide. A fixed width for the name column keeps columns 1 and 2 in
        // view, where the clicks have to land.
        Tree().setColumnWidth(0, 200);
        // Column 1 of the same row switches visibility; further down, column 2 switches the lock.
        const QModelIndex visibility = IndexOf(3).sibling(IndexOf(3).row(), 1);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(visibility).center());
        EXPECT_FALSE(Fake(3).m_visible);
        // Bulb (5) is a child of Lamp (3), so hiding 3 must hide it as well although its own
        // toggle was not clicked.
        EXPECT_FALSE(Fake(5).m_visible) << "the descendants follow";
        const QModelIndex lock = IndexOf(4).sibling(IndexOf(4).row(), 2);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(lock).center());
        EXPECT_TRUE(Fake(4).m_locked);
    }

    TEST_F(OutlinerWidgetSelectionTest, RenameOpensTheNameEditorUnlessRefused)
    {
        // A read-only entity must not get a name editor, also when the request comes over the bus
        // and not from a menu.
        m_services.m_readOnly = { 4 };
        VqToolsFramework::EntityOutlinerRequestBus::Broadcast(&VqToolsFramework::EntityOutlinerRequests::TriggerRenameEntityUi, VQ::EntityId(4));
        // Qt opens item editors as children of the viewport. Looking there leaves out the line
        // edit of the search box, which belongs to another widget.
        const auto editing = [this]() { return Tree().viewport()->findChildren<QLineEdit*>().size(); };
        EXPECT_EQ(editing(), 0);
        Select({ 3 });
        m_widget->DoRenameSelection();
        EXPECT_EQ(editing(), 1) << "the name editor is open";
        // The editor must belong to the selected entity, so the tree's current row is checked
        // along with the count.
        EXPECT_EQ(Tree().currentIndex(), IndexOf(3));
    }

    class RenameRefusingHandler : public VqToolsFramework::EditorEntityUiHandlerBase
    {
    public:
        // Says no for whichever entity it is asked about. The registry decides which entities that
        // concerns.
        bool CanRename(VQ::EntityId) const override { return false; }
    };

    //! The panel is built while other services stand in for the focus, read-only and container services, and
    //! another registry for the UI handlers.
    class OutlinerWidgetReplacedServicesTest : public OutlinerWidgetSelectionTest
    {
    protected:
        // The fixture's own services and registry step back first, then the substitutes are set
        // up, and the panel is built after that. A panel that kept what it found while being built
        // would go on asking the substitutes: they refuse a rename for 4 as read-only, and for 3
        // through its handler.
        void BeforeWidget() override
        {
            m_services.Withdraw();
            m_former = std::make_unique<VqTest::OutlinerServices>();
            m_former->m_readOnly = { 4 };
            VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Unregister(&m_uiRegistry);
            m_formerRegistry = std::make_unique<VqToolsFramework::Components::EditorEntityUiSystemComponent>();
            m_handler = std::make_unique<RenameRefusingHandler>();
            m_formerRegistry->RegisterEntity(VQ::EntityId(3), m_handler->GetHandlerId());
        }
        std::unique_ptr<VqTest::OutlinerServices> m_former;
        std::unique_ptr<VqToolsFramework::Components::EditorEntityUiSystemComponent> m_formerRegistry;
        std::unique_ptr<RenameRefusingHandler> m_handler; // goes first, from the registry it was registered with
    };

    TEST_F(OutlinerWidgetReplacedServicesTest, RenameAsksTheServicesAndTheUiHandlerRegistryPublishedNow)
    {
        // The entity is chosen so that just one substitute stands in its way: 4 is read-only for
        // the former services, 3 has the refusing handler in the former registry. Replacing that
        // one is then enough to allow the rename.
        struct Case
        {
            const char* name;
            VQ::u64 entity; // refused by the former services or registry, allowed by the current ones
            std::function<void()> replace;
        };
        const Case cases[] = {
            { "read-only service", 4, [this] { m_former.reset(); m_services.Publish(); } },
            { "UI handler registry", 3, [this]
                {
                    // The handler goes before the registry it was registered with. The fixture's
                    // registry takes over once the former one is gone.
                    m_handler.reset();
                    m_formerRegistry.reset();
                    VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Register(&m_uiRegistry);
                } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            // An open editor is not enough as proof, since the one of the previous case may still
            // be there. The current row must also be the entity of this case.
            const auto renaming = [&]
            {
                return !Tree().viewport()->findChildren<QLineEdit*>().isEmpty() && Tree().currentIndex() == IndexOf(test.entity);
            };
            const auto rename = [&]
            {
                VqToolsFramework::EntityOutlinerRequestBus::Broadcast(
                    &VqToolsFramework::EntityOutlinerRequests::TriggerRenameEntityUi, VQ::EntityId(test.entity));
            };
            rename();
            // Without this the test would prove little: the rename has to be refused first, so
            // that its success below is due to the replacement.
            ASSERT_FALSE(renaming()) << "the former one is asked while it is published";
            test.replace();
            const VqTest::ScopedFreedMemoryPoison poison;
            rename();
            EXPECT_TRUE(renaming()) << "the current one lets the entity be renamed";
        }
    }

    TEST_F(OutlinerWidgetSelectionTest, MovingUpAndDownSwapsSiblingsAsOneUndoStep)
    {
        Select({ 3 });
        // Lamp (3) is the second child of Lights, after sun (2). Moving it up gives 3, 2, and
        // moving it down later brings back 2, 3.
        m_widget->DoMoveEntityUp();
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 }));
        EXPECT_STREQ(m_host.m_stack.GetUndoName(), "Move Entity Up");
        m_widget->DoMoveEntityUp();
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 })) << "the first child stays";
        // The index is still that of the first move, so the move that changed nothing was not
        // recorded.
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 0) << "and makes no undo step";
        m_widget->DoMoveEntityDown();
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 }));
        // With both children selected it would be unclear what should move where, so the order
        // must stay as it is.
        Select({ 2, 3 });
        m_widget->DoMoveEntityDown();
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 })) << "only a single selection moves";
    }

    TEST_F(OutlinerWidgetSelectionTest, ExpandingAndCollapsingIsStoredInTheModel)
    {
        // Acts on the view and reads from the model: collapsing and expanding a row must be
        // written back to the ExpandedRole of its entity.
        Tree().collapse(IndexOf(1));
        EXPECT_EQ(IndexOf(1).data(VqToolsFramework::EntityOutlinerListModel::ExpandedRole).toBool(), false);
        Tree().expand(IndexOf(1));
        EXPECT_EQ(IndexOf(1).data(VqToolsFramework::EntityOutlinerListModel::ExpandedRole).toBool(), true);
    }
    //! Plays the editor host's entity commands and records them.
    class CommandHost : public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        // Connected for as long as it lives, so a test gets a command host by declaring one, and
        // the next test starts without it.
        CommandHost() { BusConnect(); }
        ~CommandHost() override { BusDisconnect(); }
        // The interface asks for these four as well. The tests do not use them, so they do nothing
        // or return an empty string.
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }

        VQ::EntityId CreateNewEntity(VQ::EntityId parent) override { return Record("entity", "", parent); }
        VQ::EntityId CreateNewEntityWithGeometry(const VQStd::string& preset, VQ::EntityId parent) override { return Record("geometry", preset, parent); }
        VQ::EntityId CreateNewEntityWithLighting(const VQStd::string& preset, VQ::EntityId parent) override { return Record("lighting", preset, parent); }
        VQ::EntityId CreateNewPostProcessingEntity(VQ::EntityId parent) override { return Record("post", "", parent); }
        void DeleteSelectedEntities(bool descendants) override { m_log.push_back(descendants ? "delete all" : "delete"); }
        // Setting `handled` tells the caller that the duplication has been taken care of.
        void CloneSelection(bool& handled) override
        {
            handled = true;
            m_log.push_back("clone");
        }
        void GoToSelectedEntitiesInViewports() override { m_log.push_back("frame"); }
        // Asked before the outliner opens its context menu; a test sets m_allowMenu to choose the
        // answer.
        bool CanShowEntityOutlinerContextMenu() override { return m_allowMenu; }

        // Writes a line such as "geometry Cube under 4". The preset is left out when it is empty,
        // and an invalid parent is written as "-". The fixed id 77 lets a test see that the host's
        // answer is passed back to the caller.
        VQ::EntityId Record(const std::string& what, const VQStd::string& preset, VQ::EntityId parent)
        {
            m_log.push_back(what + (preset.empty() ? "" : " " + std::string(preset.c_str())) + " under " +
                (parent.IsValid() ? std::to_string(VQ::u64(parent)) : std::string("-")));
            return VQ::EntityId(77);
        }
        std::vector<std::string> m_log;
        // Off by default, so a test that wants the context menu has to allow it first.
        bool m_allowMenu = false;
    };

    TEST_F(OutlinerWidgetSelectionTest, CreationCommandsGoToTheHostWithTheRightParent)
    {
        CommandHost host;
        // Nothing is selected, so the host gets an invalid parent, logged as "-", and the new
        // entity goes to the top level.
        EXPECT_EQ(m_widget->DoCreateEntity(), VQ::EntityId(77));
        Select({ 3 });
        m_widget->DoCreateEntity();
        Select({ 3, 4 });
        // The refusal happens in the panel: the host's log gets no line for this call, and the
        // caller gets an invalid id.
        EXPECT_EQ(m_widget->DoCreateEntity(), VQ::EntityId()) << "no parent to choose among several";
        // 3 and 4 are still selected. Unlike the plain entity above, a preset is created all the
        // same, under the first selected one.
        m_widget->DoCreateEntityWithLighting("Spot Light(Disk)");
        Select({});
        m_widget->DoCreatePostProcessingEntity();
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "entity under -", "entity under 3", "lighting Spot Light(Disk) under 3", "post under -" }));

        // The quick-create button's choice arrives the same way.
        auto* tools = m_widget->findChild<VqToolsFramework::EntityOutlinerQuickCreateTools*>();
        ASSERT_TRUE(tools);
        host.m_log.clear();
        Select({ 4 });
        // Emits the signal directly and so leaves out the button's menu; what is tested is that
        // the panel listens to it.
        emit tools->createGeometryObject("Cube");
        EXPECT_EQ(host.m_log, std::vector<std::string>{ "geometry Cube under 4" });
    }

    TEST_F(OutlinerWidgetSelectionTest, DuplicateAndDeleteActOnTheSelection)
    {
        CommandHost host;
        // Called with an empty selection first. The host would have logged "clone" had the panel
        // asked it.
        m_widget->DoDuplicateSelection();
        EXPECT_TRUE(host.m_log.empty()) << "nothing selected, nothing cloned";
        Select({ 2 });
        m_widget->DoDuplicateSelection();
        // The clone itself is the host's work; the undo step around it is made by the panel.
        EXPECT_STREQ(m_host.m_stack.GetUndoName(), "Duplicate Entity(s)");
        m_widget->DoDeleteSelection();
        m_widget->DoDeleteSelectionAndDescendants();
        // A double click as the mouse sends it: a click, then the second press as a double click.
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, At(2));
        // The click before it only selects the row and leaves no line in the host's log. The
        // double click must add "frame", the request to show the selection in the viewports.
        QMouseEvent twice(QEvent::MouseButtonDblClick, At(2), Tree().viewport()->mapToGlobal(At(2)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree().viewport(), &twice);
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "clone", "delete", "delete all", "frame" }));
    }
    TEST_F(OutlinerWidgetTest, PickedTypeFiltersReachTheModel)
    {
        // Props is the one locked entity, so it is the one row a filter on the locked state can
        // leave.
        Fake(4).m_locked = true;
        Search().SetFilterState("Global Settings", "Locked", true);
        Turn();
        EXPECT_EQ(Shown(), QStringList{ "Props" }) << "the fixed entry's value is the locked state filter";
        Search().ClearTypeFilter();
        Turn();
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" }));

        // A type entry whose metadata is no type id filters on the null type, which no entity has.
        m_widget->OnFilterChanged({ VqQtComponents::SearchTypeFilter("Components", "Broken", QVariant(QString("not an id")), -1) });
        // Called without the search box in between, and the rows are checked without a turn, so
        // the filter has to work at once.
        EXPECT_TRUE(Shown().isEmpty());
    }

    // One type for each way of appearing in the add-component menu, or of not appearing. Lantern
    // names the game menu, Torch names it after another one, Crate lists it among several, Relic
    // has the old flag true and Ghost has it false, Marker names another menu and Bare none. The
    // type filter compares the type ids.
    VQTEST_PLAIN_COMPONENT(Lantern, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B01}");
    VQTEST_PLAIN_COMPONENT(Torch, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B02}");
    VQTEST_PLAIN_COMPONENT(Crate, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B03}");
    VQTEST_PLAIN_COMPONENT(Relic, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B04}");
    VQTEST_PLAIN_COMPONENT(Ghost, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B05}");
    VQTEST_PLAIN_COMPONENT(Marker, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B06}");
    VQTEST_PLAIN_COMPONENT(Bare, "{6B0C7E21-5A3D-4F1E-9C2B-7D8E9F0A1B07}");

    //! Component types that the game's add-component menu lists, and some it does not; Props has a
    //! Lantern, Bulb a Torch.
    class OutlinerTypeFilterTest : public OutlinerWidgetTest
    {
    protected:
        // Done before the panel is built, so the types are known by the time it gathers the
        // filters for its search box.
        void BeforeWidget() override
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            // The base type is registered before the types that name it as their base.
            serialize.Class<VQ::Component>();
            serialize.Class<Lantern, VQ::Component>();
            serialize.Class<Torch, VQ::Component>();
            serialize.Class<Crate, VQ::Component>();
            serialize.Class<Relic, VQ::Component>();
            serialize.Class<Ghost, VQ::Component>();
            serialize.Class<Marker, VQ::Component>();
            serialize.Class<Bare, VQ::Component>();
            VQ::EditContext* edit = serialize.CreateEditContext();
            const VQ::Crc32 editorData("EditorData");
            const VQ::Crc32 menu("AppearsInAddComponentMenu");
            edit->Class<Lantern>("Lantern", "")->ClassElement(editorData, "")->Attribute("Category", "Lighting")->Attribute(menu, VQ::Crc32("Game"));
            // Attributes are walked in order: one naming another menu does not decide.
            edit->Class<Torch>("Torch", "")
                ->ClassElement(editorData, "")
                ->Attribute("Category", "Lighting")
                ->Attribute(menu, VQ::Crc32("UI"))
                ->Attribute(menu, VQ::Crc32("Game"));
            // Has no category, and so is expected under "Miscellaneous". Its attribute is a list,
            // where it is enough that one element names the game menu.
            edit->Class<Crate>("Crate", "")
                ->ClassElement(editorData, "")
                ->Attribute(menu, VQStd::vector<VQ::Crc32>{ VQ::Crc32("Level"), VQ::Crc32("Game") });
            // A plain true or false in place of a menu name also has to be understood: true lists
            // the type, false leaves it out.
            edit->Class<Relic>("Relic", "")->ClassElement(editorData, "")->Attribute("Category", "Old")->Attribute(menu, true);
            edit->Class<Ghost>("Ghost", "")->ClassElement(editorData, "")->Attribute(menu, false);
            edit->Class<Marker>("Marker", "")->ClassElement(editorData, "")->Attribute(menu, VQ::Crc32("Level"));
            edit->Class<Bare>("Bare", "")->ClassElement(editorData, "");
            for (VQ::ComponentDescriptor* descriptor : { Lantern::CreateDescriptor(), Torch::CreateDescriptor(), Crate::CreateDescriptor(),
                     Relic::CreateDescriptor(), Ghost::CreateDescriptor(), Marker::CreateDescriptor(), Bare::CreateDescriptor() })
            {
                // Kept by the fixture, so the descriptors stay alive while the test uses their
                // types.
                m_descriptors.emplace_back(descriptor);
            }
            // The two components sit at different depths: Props is a top-level row, while Bulb
            // lies two levels down and shows through its ancestors.
            Object(4).AddComponent(new Lantern());
            Object(5).AddComponent(new Torch());
        }
        std::vector<std::unique_ptr<VQ::ComponentDescriptor>> m_descriptors;
    };

    TEST_F(OutlinerTypeFilterTest, GameMenuComponentTypesCanBePickedAsTypeFilters)
    {
        std::vector<std::string> listed;
        for (const VqQtComponents::SearchTypeFilter& filter : Search().typeFilters())
        {
            // The fixed entries for states such as locked share the search box's list with the
            // component types, so they are skipped here.
            if (filter.category != "Global Settings")
            {
                listed.push_back((filter.category + "/" + filter.displayName).toStdString());
                // Type entries carry no value of their own; what they filter on is the type id in
                // their metadata.
                EXPECT_EQ(filter.filterValue, -1);
            }
        }
        EXPECT_EQ(listed, (std::vector<std::string>{ "Lighting/Lantern", "Lighting/Torch", "Miscellaneous/Crate", "Old/Relic" }))
            << "by category, then by name; other menus, a legacy false and no menu at all are left out";
        // Looked up by category and name, because the place in the list depends on how many fixed
        // entries come before it.
        const int lantern = Search().FindFilterIndex("Lighting", "Lantern");
        ASSERT_GE(lantern, 0);
        EXPECT_EQ(Search().typeFilters()[lantern].metadata.value<VQ::Uuid>(), VQ::VqTypeInfo<Lantern>::Uuid());

        Search().SetFilterState("Lighting", "Lantern", true);
        Turn();
        EXPECT_EQ(Shown(), QStringList{ "Props" });
        Search().SetFilterState("Lighting", "Torch", true);
        Turn();
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" })) << "either type passes; Bulb's ancestors show";
        // sun has no Torch and leads to nobody who has one, so of the children of Lights only Lamp
        // remains.
        EXPECT_EQ(Shown(TopRow(0)), QStringList{ "Lamp" });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OutlinerWidgetTest, WithoutAStyleManagerThePanelStaysUnstyled)
    {
        // The instance is shared by the whole process. This also relies on a test that installed a
        // style manager having removed it again.
        ASSERT_EQ(VqQtComponents::StyleManager::instance(), nullptr);
        EXPECT_TRUE(m_widget->styleSheet().isEmpty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! The editor's style manager is installed before the panel is made, and removed again after it.
    class OutlinerStyledTest : public OutlinerWidgetTest
    {
    protected:
        void BeforeWidget() override
        {
            // Saved before the style manager is set up, so that TearDown() can put back the font
            // the application had until then.
            m_font = QApplication::font();
            m_styles = std::make_unique<VqQtComponents::StyleManager>(nullptr);
            m_styles->initialize(qApp, VQ::IO::PathView(""));
        }
        // The panel goes first, then the style manager, then what is left on the application
        // itself. Style sheet, style, font and search paths outlive the fixture, so tests that run
        // later in the same process would otherwise start with them.
        void TearDown() override
        {
            OutlinerWidgetTest::TearDown();
            m_styles.reset();
            qApp->setStyleSheet(QString());
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setFont(m_font);
            QDir::setSearchPaths(QStringLiteral("outliner"), {});
        }
        QFont m_font;
        std::unique_ptr<VqQtComponents::StyleManager> m_styles;
    };

    TEST_F(OutlinerStyledTest, ThePanelTakesItsSheetAndAPulseShowsInItsColour)
    {
        EXPECT_TRUE(m_widget->styleSheet().contains("PulseHighlight")) << "the built-in sheet, as no source tree is at hand";
        Tree().setColumnWidth(0, 200);
        const QModelIndex lamp = m_widget->GetIndexFromEntityId(VQ::EntityId(3));
        const QRect cell = Tree().visualRect(lamp);
        // Four pixels from the right end of a 200 pixel wide cell, well past the short name, so
        // that the pixel shows background and not text.
        const QPoint spot(cell.right() - 4, cell.center().y());
        // Taken from the same spot before and during the pulse, so the two colours differ by the
        // pulse and not by the place.
        const QColor before = Tree().viewport()->grab().toImage().pixelColor(spot);
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityHighlightRequested, VQ::EntityId(3));
        QCoreApplication::processEvents();
        const QColor during = Tree().viewport()->grab().toImage().pixelColor(spot);
        EXPECT_LT(std::abs(before.blue() - before.red()), 10) << "an unmarked row is grey";
        // Compares blue with red instead of a fixed colour. Grey has about as much of either, so a
        // difference above 20 means a blue tint, however far the fade has got.
        EXPECT_GT(during.blue() - during.red(), 20) << "the sheet's pulse colour shows through, faded";
    }

    //! Forty fillers below Props make the tree scroll; 60 Deep (61 Deeper (62 Deepest)) sits among them.
    class OutlinerScrollTest : public OutlinerWidgetSelectionTest
    {
    protected:
        // Ids 100 to 110 come before Deep and 111 to 139 after it. The eleven rows above keep Deep
        // and its descendants away from the top at the start, and the 29 below leave enough to
        // scroll for each of them to get there.
        void BeforeWidget() override
        {
            for (VQ::u64 id = 100; id < 140; ++id)
            {
                Add(id, 0, ("Filler " + std::to_string(id)).c_str());
                if (id == 110)
                {
                    Add(60, 0, "Deep");
                    Add(61, 60, "Deeper");
                    Add(62, 61, "Deepest");
                }
            }
        }
        void SetUp() override
        {
            // The panel opens its top-level rows by itself. Deepest lies one level further down,
            // so everything is expanded here to give it a row in view.
            OutlinerWidgetSelectionTest::SetUp();
            Tree().expandAll();
            Turn();
        }
        //! The entity of the row at the top of the tree.
        VQ::u64 Top() { return VQ::u64(m_widget->GetEntityIdFromIndex(Tree().indexAt(QPoint(4, 2)))); }
        static void Request(VQ::u64 id)
        {
            // The request is queued; the scroll itself comes later from the event loop, so a test
            // has to wait before it asks Top().
            VqToolsFramework::EntityOutlinerModelNotificationBus::Broadcast(
                &VqToolsFramework::EntityOutlinerModelNotifications::QueueScrollToNewContent, VQ::EntityId(id));
        }
        //! A selected newcomer under 60: it opens its collapsed parent, except while the model is told a drop runs.
        void Arrives(VQ::u64 id)
        {
            // Selected before it is announced, so it already counts as selected when its row is
            // inserted. That is what makes the model open its parent.
            Select({ id });
            Add(id, 60, "Newcomer");
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildBegin, VQ::EntityId(60), VQ::EntityId(id));
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildEnd, VQ::EntityId(60), VQ::EntityId(id));
            Turn();
        }
    };

    TEST_F(OutlinerScrollTest, NewContentIsScrolledToTheTopOrItsTopLevelAncestorShows)
    {
        // `top` is the entity expected at the top after a request for 62: itself with Expand
        // Selected on, its top-level ancestor 60 with it off.
        struct Case
        {
            bool expandSelected;
            VQ::u64 top;
        };
        for (const Case& c : { Case{ true, 62 }, Case{ false, 60 } })
        {
            Tree().scrollToTop();
            m_widget->OnDisplayOptionChanged(DisplayOption::AutoExpand, c.expandSelected);
            // All rows are open in both cases, so the different results come from the option and
            // not from a row hidden under a collapsed parent.
            Tree().expandAll();
            Request(62);
            // 1 is Lights, the first row after scrollToTop(). The request has been sent, but
            // nothing may have moved yet.
            EXPECT_EQ(Top(), 1u) << "not at once";
            WaitUntil([&] { return Top() == c.top; });
            EXPECT_EQ(Top(), c.top) << "Expand Selected " << c.expandSelected;
        }
    }

    TEST_F(OutlinerScrollTest, AnEditorSelectionIsScrolledToOnlyWithScrollToSelected)
    {
        for (bool scrollToSelected : { false, true })
        {
            Tree().scrollToTop();
            m_widget->OnDisplayOptionChanged(DisplayOption::AutoScroll, scrollToSelected);
            EditorSelects(62, true);
            if (scrollToSelected)
            {
                WaitUntil([this] { return Top() == 62u; });
            }
            else
            {
                // Here nothing is expected to happen, so there is no condition to wait for and a
                // fixed time has to do.
                Wait(40);
            }
            EXPECT_EQ(Top(), scrollToSelected ? 62u : 1u) << "Scroll to Selected " << scrollToSelected;
            // Takes the selection back, so that the next round announces a change and not a state
            // the tree already has.
            EditorSelects(62, false);
            Turn();
        }
    }

    TEST_F(OutlinerScrollTest, TheRequestAfterADropIsConsumedAndTheNextOneScrolls)
    {
        // Closed on purpose: whether the newcomer opens 60 again shows if the model still believes
        // a drop is running.
        Tree().collapse(IndexOf(60));
        // Stands for a drop that the tree has just taken, without the drag events that lead to
        // one.
        emit Tree().ItemDropped();
        Arrives(63);
        EXPECT_FALSE(Tree().isExpanded(IndexOf(60))) << "the drop is still running";
        // The first request after a drop is taken to be for what the drop created. It is used up
        // without scrolling, and it also ends the drop.
        Request(62);
        Wait(40);
        EXPECT_EQ(Top(), 1u) << "what a drop made is not scrolled to";
        // A second newcomer under the same closed parent; this time the row is opened, since no
        // drop is running any more.
        Arrives(64);
        EXPECT_TRUE(Tree().isExpanded(IndexOf(60))) << "the model was told the drop is over";
        Request(62);
        WaitUntil([this] { return Top() == 62u; });
        EXPECT_EQ(Top(), 62u);
    }

    TEST_F(OutlinerScrollTest, ADropThatFailsIsOverAtOnceAndTheNextRequestScrolls)
    {
        VqTest::OutlinerDropHandler handler;
        // The handler still takes the drag when it enters but fails the drop itself, so the tree
        // is told of a drop that achieves nothing.
        handler.m_refuseDrops = true;
        Tree().collapse(IndexOf(60));
        QMimeData asset;
        // The format is what makes this an asset drag. The content is empty, since this handler
        // gets as far as the drop without it.
        asset.setData(VqToolsFramework::AssetBrowser::AssetBrowserEntry::GetMimeType(), QByteArray());
        QDragEnterEvent enter(At(4), Qt::CopyAction, &asset, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree().viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted()) << "over Props the handler takes the asset";
        QDropEvent drop(At(4), Qt::CopyAction, &asset, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree().viewport(), &drop);
        // The handler was really asked. Otherwise a drop that was turned away earlier would look
        // the same as one that failed.
        ASSERT_EQ(handler.m_drops, 1);
        ASSERT_FALSE(drop.isAccepted()) << "the handler failed the drop";

        // No request comes between the drop and the newcomer, unlike after a drop that worked, so
        // the failure alone must have ended it.
        Arrives(63);
        EXPECT_TRUE(Tree().isExpanded(IndexOf(60))) << "the model was told the drop is over";
        Request(62);
        WaitUntil([this] { return Top() == 62u; });
        EXPECT_EQ(Top(), 62u) << "the failed drop consumes no request";
    }

    TEST_F(OutlinerScrollTest, AScrollWaitsForItsRowToExist)
    {
        QTest::keyClicks(Search().filterLineEdit(), "Filler 139");
        Turn();
        ASSERT_FALSE(m_widget->GetIndexFromEntityId(VQ::EntityId(62)).isValid());
        Request(62);
        // Time for some tries while the row is missing; they must neither scroll nor end the
        // request.
        Wait(40);
        // Brings the rows back. The waiting request has to notice this by itself, as no second one
        // is sent.
        Search().ClearTextFilter();
        Turn();
        WaitUntil([this] { return Top() == 62u; });
        EXPECT_EQ(Top(), 62u) << "the request repeats until the row is back";
    }

    TEST_F(OutlinerScrollTest, AScrollWhoseRowNeverComesEndsWhenItsEntityGoesOrAfterItsLastTry)
    {
        // 62's row is hidden by the search while the request waits for it; it shows again only once the request
        // has ended: when the editor deleted the entity, or when the tries ran out (about a second; three are waited
        // for, since timers fire late on a loaded machine).
        struct Case
        {
            const char* name;
            bool deleted;
            int waitMs;
        };
        // 40 ms are enough after a deletion, which ends the request at once. Without one the tries
        // have to run out first.
        for (const Case& c : { Case{ "the entity was deleted", true, 40 }, Case{ "the row never came", false, 3000 } })
        {
            SCOPED_TRACE(c.name);
            Tree().scrollToTop();
            QTest::keyClicks(Search().filterLineEdit(), "Filler 139");
            Turn();
            ASSERT_FALSE(m_widget->GetIndexFromEntityId(VQ::EntityId(62)).isValid());
            Request(62);
            // Lets the request start looking for its row before the deletion is announced.
            Wait(20);
            if (c.deleted)
            {
                // Only the announcement is sent. 62 stays in the test's world, so its row comes
                // back when the search is cleared, and a request still alive would scroll to it.
                VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
                    &VqToolsFramework::EditorEntityContextNotification::OnEditorEntityDeleted, VQ::EntityId(62));
            }
            Wait(c.waitMs);
            Search().ClearTextFilter();
            Turn();
            // The row exists again by now. A request that had not ended would find it within this
            // time and scroll.
            Wait(100);
            EXPECT_EQ(Top(), 1u) << "the request had ended";

            // Shows that 62 can be scrolled to after all, so the unmoved view above was due to the
            // ended request.
            Request(62);
            WaitUntil([this] { return Top() == 62u; });
            EXPECT_EQ(Top(), 62u) << "the next request scrolls";
        }
    }

    TEST_F(OutlinerScrollTest, FocusScrollsToTheFirstRowOfTheListItself)
    {
        // With this option off, new content would show its top-level ancestor. Focus must show the
        // entity itself, so 3 is expected at the top and not its ancestor 1.
        m_widget->OnDisplayOptionChanged(DisplayOption::AutoExpand, false);
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityContextNotification::OnFocusInEntityOutliner, Ids({ 120, 3 }));
        WaitUntil([this] { return Top() == 3u; });
        EXPECT_EQ(Top(), 3u) << "Lamp, row 1, comes before the filler's row; not its ancestor Lights";
        // An empty list has no first row to go to, and exactly one assert is expected for it.
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityContextNotification::OnFocusInEntityOutliner, Ids({}));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "VQStd::vector<>::front - container is empty!" });
    }

    TEST_F(OutlinerScrollTest, AFocusOnEntitiesWithoutRowsScrollsToTheOthersAndLeavesLaterScrollsAsTheyWere)
    {
        // 999 has no row. Afterwards, with Expand Selected off, new content still shows its top-level ancestor.
        struct Case
        {
            const char* name;
            VqToolsFramework::EntityIdList focused;
            VQ::u64 top;
        };
        // 1 is Lights, the first row, and so means that nothing was scrolled. In the first case
        // 999 is passed over and 3 still found, although it comes second in the list.
        const Case cases[] = {
            { "a row and an entity without one", Ids({ 999, 3 }), 3 },
            { "only an entity without a row", Ids({ 999 }), 1 },
            { "nothing", Ids({}), 1 },
        };
        m_widget->OnDisplayOptionChanged(DisplayOption::AutoExpand, false);
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            Tree().scrollToTop();
            VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityContextNotification::OnFocusInEntityOutliner, test.focused);
            // The view already starts at 1, so waiting for that would end at once and prove
            // nothing. A fixed time is waited instead.
            if (test.top != 1)
            {
                WaitUntil([&] { return Top() == test.top; });
            }
            else
            {
                Wait(40);
            }
            EXPECT_EQ(Top(), test.top);
            Tree().scrollToTop();
            // Expand Selected is off, so new content must stop at 60. Getting 62 instead would
            // mean that the focus had left its own way of scrolling behind.
            Request(62);
            WaitUntil([this] { return Top() == 60u; });
            EXPECT_EQ(Top(), 60u) << "a later scroll goes to the top-level ancestor";
        }
    }

    TEST_F(OutlinerWidgetSelectionTest, AThousandDeselectionsRebuildTheTreeSelectionFromTheEditor)
    {
        struct Case
        {
            int deselections;
            QStringList selected;
        };
        // The two cases lie on either side of the limit. With 999 deselections they are applied
        // one by one, none concerns a row, and Lamp stays. With 1000 the selection is read anew
        // from the host, which has Props.
        for (const Case& c : { Case{ 999, { "Lamp" } }, Case{ 1000, { "Props" } } })
        {
            Tree().clearSelection();
            Click(3);
            Turn();
            Select({ 4 }); // the editor moved on without telling the tree
            for (int i = 0; i < c.deselections; ++i)
            {
                EditorSelects(1000 + i, false); // entities without a row
            }
            Turn();
            QStringList names;
            for (const QModelIndex& row : Tree().selectionModel()->selectedRows())
            {
                names << row.data().toString();
            }
            EXPECT_EQ(names, c.selected) << c.deselections << " deselections";
            // A selected row has one index per column, so the counts agree only if no row was
            // selected in part.
            EXPECT_EQ(Tree().selectionModel()->selectedIndexes().size(), names.size() * Tree().model()->columnCount()) << "whole rows";
        }
    }

    //! The least menu set-up of an editor: the outliner's context menu with one action in it.
    class OutlinerContextMenuTest : public OutlinerWidgetSelectionTest
    {
    protected:
        // The panel comes from the base fixture, and the menu manager is made with it as its
        // widget. The registrations build on one another: the action needs its context, and the
        // menu entry needs both the menu and the action.
        void SetUp() override
        {
            OutlinerWidgetSelectionTest::SetUp();
            m_menus = std::make_unique<VqToolsFramework::MenuManager>(m_widget.get());
            ASSERT_TRUE(m_actions.RegisterActionContext("zeno.context.test.outliner", { "Outliner" }).IsSuccess());
            VqToolsFramework::ActionProperties properties;
            properties.m_name = "Rename";
            ASSERT_TRUE(m_actions.RegisterAction("zeno.context.test.outliner", "zeno.action.test.rename", properties,
                [this]()
                {
                    ++m_renames;
                    m_widget->DoRenameSelection();
                }).IsSuccess());
            VqToolsFramework::MenuProperties menu;
            menu.m_name = "Entity";
            ASSERT_TRUE(m_menus->RegisterMenu(MenuId, menu).IsSuccess());
            ASSERT_TRUE(m_menus->AddActionToMenu(MenuId, "zeno.action.test.rename", 0).IsSuccess());
            // Comes after the last registration, so that whatever the managers put off until the
            // next tick covers the whole menu.
            VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        }
        // The menu manager was made with the panel, so it is destroyed first.
        void TearDown() override
        {
            m_menus.reset();
            OutlinerWidgetSelectionTest::TearDown();
        }
        //! A right click as the window system reports it: the cursor moves there, then the context-menu event.
        void RightClick(const QPoint& pos)
        {
            // Popup() compares the menu's position with the cursor, so the real cursor has to be
            // at the spot of the click.
            QCursor::setPos(Tree().viewport()->mapToGlobal(pos));
            QTest::mouseClick(Tree().viewport(), Qt::RightButton, Qt::NoModifier, pos);
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, Tree().viewport()->mapToGlobal(pos));
            QApplication::sendEvent(Tree().viewport(), &event);
        }
        //! The titles of what the popup lists, or nothing when no popup opened within a moment.
        QStringList Popup(const QPoint& pos, const QString& pick = QString())
        {
            QStringList shown;
            bool answered = false;
            // Arranged before the click, because an open menu runs an event loop of its own, and
            // RightClick() may not return until the menu has been answered.
            VqTest::AnswerNextPopup(
                [&](QWidget* popup)
                {
                    answered = true;
                    auto* menu = qobject_cast<QMenu*>(popup);
                    // Another kind of popup counts as answered but lists nothing, so the caller
                    // sees an empty list.
                    if (!menu)
                    {
                        return;
                    }
                    EXPECT_EQ(menu->pos(), QCursor::pos()) << "under the cursor";
                    QAction* chosen = nullptr;
                    for (QAction* action : menu->actions())
                    {
                        shown << action->text();
                        // With no `pick`, or one that is not in the menu, `chosen` stays null and
                        // the menu is closed without running anything.
                        chosen = action->text() == pick ? action : chosen;
                    }
                    if (chosen)
                    {
                        // Picks the entry with the mouse at its place in the menu, as a person
                        // would, instead of triggering the action directly.
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
                    }
                    else
                    {
                        menu->close();
                    }
                },
                20);
            RightClick(pos);
            // Waits up to 400 ms for a popup that opens after RightClick() has returned. When none
            // is expected, this is how long the test looks for one.
            for (int i = 0; i < 40 && !answered; ++i)
            {
                QTest::qWait(10);
            }
            return shown;
        }
        // Must be the id under which the panel asks for its menu; the warning tested at the end
        // quotes the same one.
        static constexpr const char* MenuId = "zeno.menu.editor.entityOutliner.context";
        VqToolsFramework::ActionManager m_actions;
        std::unique_ptr<VqToolsFramework::MenuManager> m_menus;
        int m_renames = 0;
    };

    TEST_F(OutlinerContextMenuTest, ARightClickOnARowOpensTheMenuAndRunsThePick)
    {
        CommandHost host;
        host.m_allowMenu = true;
        EXPECT_EQ(Popup(At(3), "Rename"), QStringList{ "Rename" });
        EXPECT_EQ(m_host.m_selection, Ids({ 3 })) << "the right click selected the row";
        EXPECT_EQ(m_renames, 1) << "the picked entry ran its action";
        EXPECT_EQ(Tree().currentIndex(), IndexOf(3)) << "on the row clicked";
    }

    TEST_F(OutlinerContextMenuTest, TheMenuOpensOverEmptySpaceButNotWhereItIsRefused)
    {
        CommandHost host;
        // Props is outside the focused part of the world, which makes its row one that cannot be
        // selected.
        m_services.m_outOfFocus = { 4 };
        struct Case
        {
            bool allowed;
            QPoint pos;
            bool opens;
            const char* what;
        };
        // Five pixels above the bottom of the viewport there is no row, as five short rows do not
        // fill a 500 pixel high panel. The ASSERT in the loop confirms it, since a row there would
        // make the first case meaningless.
        const Case cases[] = {
            { true, QPoint(40, Tree().viewport()->height() - 5), true, "empty space" },
            { true, At(4), false, "a row that cannot be selected" },
            { false, At(3), false, "the host says no" },
        };
        for (const Case& c : cases)
        {
            host.m_allowMenu = c.allowed;
            ASSERT_FALSE(Tree().indexAt(cases[0].pos).isValid());
            EXPECT_EQ(!Popup(c.pos).isEmpty(), c.opens) << c.what;
        }
        // A menu that is refused on purpose is not a mistake, so neither refusal may be reported.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(OutlinerContextMenuTest, AMenuTheHostNeverRegisteredIsReported)
    {
        CommandHost host;
        host.m_allowMenu = true;
        // Drops the registration made in SetUp(). The host still allows the menu and the row can
        // be selected, so the missing registration is the one thing that keeps it from opening.
        m_menus->Reset();
        EXPECT_TRUE(Popup(At(3)).isEmpty());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "EntityOutliner: Menu Manager - Could not display menu \"zeno.menu.editor.entityOutliner.context\" - menu has not been registered." });
    }
} // namespace
