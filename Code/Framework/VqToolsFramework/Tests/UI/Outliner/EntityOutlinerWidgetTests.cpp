#include "OutlinerTestWorld.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerQuickCreateTools.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/API/EditorRequestBus.h>

#include <Editor/AnswerModal.h>

#include <QMenu>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EntityOutlinerWidget;
    using VqToolsFramework::EntityOutliner::DisplayOption;
    using VqToolsFramework::EntityOutliner::DisplaySortMode;

    //! 1 Lights (2 sun, 3 Lamp (5 Bulb)), 4 Props
    class OutlinerWidgetTest : public VqTest::OutlinerWorld
    {
    protected:
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            Add(1, 0, "Lights");
            Add(2, 1, "sun");
            Add(3, 1, "Lamp");
            Add(5, 3, "Bulb");
            Add(4, 0, "Props");
            m_widget = std::make_unique<EntityOutlinerWidget>();
            m_widget->resize(400, 500);
            m_widget->show();
            Turn();
        }
        void TearDown() override
        {
            m_widget.reset();
            OutlinerWorld::TearDown();
        }
        VqToolsFramework::EntityOutlinerTreeView& Tree() { return *m_widget->findChild<VqToolsFramework::EntityOutlinerTreeView*>(); }
        VqToolsFramework::EntityOutlinerSearchWidget& Search() { return *m_widget->findChild<VqToolsFramework::EntityOutlinerSearchWidget*>(); }
        //! The names the tree shows under the row, in order.
        QStringList Shown(const QModelIndex& parent = QModelIndex())
        {
            QStringList names;
            for (int row = 0; row < Tree().model()->rowCount(parent); ++row)
            {
                names << Tree().model()->index(row, 0, parent).data().toString();
            }
            return names;
        }
        QModelIndex TopRow(int row) { return Tree().model()->index(row, 0); }
        static void Wait(int milliseconds)
        {
            QTest::qWait(milliseconds);
        }

        std::unique_ptr<EntityOutlinerWidget> m_widget;
    };

    TEST_F(OutlinerWidgetTest, ThePanelIsAssembledFromItsWidgets)
    {
        auto* searchRow = m_widget->findChild<QHBoxLayout*>("m_horizontalLayout_search");
        ASSERT_TRUE(searchRow);
        ASSERT_EQ(searchRow->count(), 2);
        EXPECT_TRUE(qobject_cast<VqToolsFramework::EntityOutlinerQuickCreateTools*>(searchRow->itemAt(0)->widget())) << "tools left of the search";
        EXPECT_EQ(searchRow->itemAt(1)->widget(), &Search());
        auto* status = m_widget->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->text(), "Selected Entities: 0");
        auto* options = m_widget->findChild<QToolButton*>("m_display_options");
        ASSERT_TRUE(options);
        EXPECT_TRUE(options->menu());
        EXPECT_TRUE(Tree().isColumnHidden(VqToolsFramework::EntityOutlinerListModel::SortIndexColumn));
        EXPECT_EQ(Tree().header()->sectionSize(1), 20);
        EXPECT_EQ(Tree().header()->sectionSize(2), 24);
        EXPECT_EQ(Tree().header()->sectionSize(3), 16);
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" }));
        EXPECT_TRUE(Tree().isExpanded(TopRow(0))) << "top-level rows start expanded";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OutlinerWidgetTest, TypingASearchFiltersTheTreeAndExpandsIt)
    {
        Tree().collapseAll();
        QTest::keyClicks(Search().filterLineEdit(), "bul");
        Turn();
        EXPECT_EQ(Shown(), QStringList{ "Lights" });
        EXPECT_EQ(Shown(TopRow(0)), QStringList{ "Lamp" });
        EXPECT_TRUE(Tree().isExpanded(TopRow(0)));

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
        m_widget->OnDisplayOptionChanged(static_cast<DisplayOption>(2), true);
        EXPECT_FALSE(m_widget->IsAutoScrollEnabled());
        EXPECT_FALSE(m_widget->IsAutoExpandEnabled());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unknown display option event received (2)" });
    }

    TEST_F(OutlinerWidgetTest, ComponentModeAndPlayInEditorDisableThePanel)
    {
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

    TEST_F(OutlinerWidgetTest, PrefabPropagationFreezesTheTreeAndReopensTheTopLevel)
    {
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationBegin);
        EXPECT_FALSE(Tree().updatesEnabled());
        Tree().collapseAll();
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        EXPECT_FALSE(Tree().updatesEnabled()) << "not before the delay";
        Wait(20);
        EXPECT_TRUE(Tree().updatesEnabled());
        EXPECT_TRUE(Tree().isExpanded(TopRow(0)));
        EXPECT_TRUE(Tree().isExpanded(TopRow(1)));
    }

    TEST_F(OutlinerWidgetTest, SortModesOrderChildrenByNameAndManuallyKeepsTheLastOrder)
    {
        m_widget->OnSortModeChanged(DisplaySortMode::AtoZ);
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 })) << "Lamp before sun, whatever the case";
        EXPECT_EQ(Fake(0).m_children, Ids({ 1, 4 }));
        m_widget->OnSortModeChanged(DisplaySortMode::ZtoA);
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 }));
        EXPECT_EQ(Fake(0).m_children, Ids({ 4, 1 }));
        m_widget->OnSortModeChanged(DisplaySortMode::Manually);
        EXPECT_EQ(Fake(0).m_children, Ids({ 4, 1 }));
        EXPECT_EQ(m_widget->GetSortMode(), DisplaySortMode::Manually);
        EXPECT_TRUE(m_host.m_dirty.empty()) << "no undo step";
    }

    TEST_F(OutlinerWidgetTest, ARenameIsSortedOnceAfterTheBurst)
    {
        m_widget->OnSortModeChanged(DisplaySortMode::AtoZ);
        Object(2).SetName("Aurora");
        Object(3).SetName("Zenith");
        for (VQ::u64 id : { 2, 3 })
        {
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(id), Object(id).GetName());
        }
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 })) << "not at once";
        Wait(40);
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 }));

        m_widget->OnSortModeChanged(DisplaySortMode::Manually);
        Object(2).SetName("Zulu");
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(2), Object(2).GetName());
        Wait(40);
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 })) << "Manually queues nothing";
    }
    class OutlinerWidgetSelectionTest : public OutlinerWidgetTest
    {
    protected:
        QPoint At(VQ::u64 id) { return Tree().visualRect(IndexOf(id)).center(); }
        QModelIndex IndexOf(VQ::u64 id) { return m_widget->GetIndexFromEntityId(VQ::EntityId(id)); }
        void Click(VQ::u64 id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            QTest::mouseClick(Tree().viewport(), Qt::LeftButton, modifiers, At(id));
        }
        QString Status() { return m_widget->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->text(); }
        //! What the editor reports, as the entity model would announce it.
        static void EditorSelects(VQ::u64 id, bool selected)
        {
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, VQ::EntityId(id), selected);
        }
    };

    TEST_F(OutlinerWidgetSelectionTest, AClickSelectsInTheEditorAsOneUndoStep)
    {
        Click(3);
        EXPECT_EQ(m_host.m_selection, Ids({ 3 }));
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 0);
        EXPECT_STREQ(m_host.m_stack.GetUndoName(), "Select Entity");
        EXPECT_EQ(Status(), "Selected Entities: 1");

        Click(4, Qt::ControlModifier);
        EXPECT_EQ(m_host.m_selection, Ids({ 3, 4 }));
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 1);
        EXPECT_EQ(Status(), "Selected Entities: 2");
        Turn();
        EXPECT_TRUE(Tree().selectionModel()->isRowSelected(IndexOf(3).row(), IndexOf(3).parent()));

        VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::BeforeUndoRedo);
        Click(2);
        VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::AfterUndoRedo);
        EXPECT_EQ(m_host.m_selection, Ids({ 2 }));
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 1) << "no undo step while an undo or redo runs";
    }

    TEST_F(OutlinerWidgetSelectionTest, EditorChangesReachTheTreeInOneUpdate)
    {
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
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), -1);
    }

    TEST_F(OutlinerWidgetSelectionTest, AStrongHighlightSelectsTheRowUnlessItIsFilteredOut)
    {
        ASSERT_TRUE(IndexOf(5).isValid());
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityStrongHighlightRequested, VQ::EntityId(5));
        Turn();
        EXPECT_TRUE(Tree().selectionModel()->isSelected(IndexOf(5)));
        EXPECT_EQ(m_host.m_selection, Ids({ 5 })) << "flows on like a click";

        QTest::keyClicks(Search().filterLineEdit(), "props");
        Turn();
        const auto before = m_host.m_selection;
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityStrongHighlightRequested, VQ::EntityId(2));
        Turn();
        EXPECT_FALSE(IndexOf(2).isValid());
        EXPECT_EQ(m_host.m_selection, before) << "a filtered-out entity is not selected";
        EXPECT_TRUE(Tree().selectionModel()->selectedIndexes().isEmpty());
    }

    TEST_F(OutlinerWidgetSelectionTest, APulseHighlightSitsOnTheRowAndGoesAway)
    {
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityHighlightRequested, VQ::EntityId(3));
        QWidget* pulse = Tree().indexWidget(IndexOf(3));
        ASSERT_TRUE(pulse);
        EXPECT_TRUE(pulse->property("PulseHighlight").toBool());
        Wait(700);
        EXPECT_EQ(Tree().indexWidget(IndexOf(3)), nullptr);
        VqToolsFramework::EntityHighlightMessageBus::Broadcast(&VqToolsFramework::EntityHighlightMessages::EntityHighlightRequested, VQ::EntityId(99));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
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
        PickingTool tool(m_context.m_contextId);
        VqToolsFramework::EditorPickModeNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStarted);
        EXPECT_TRUE(m_widget->IsInPickMode());
        Click(3);
        EXPECT_EQ(tool.m_log, (std::vector<std::string>{ "pick 3", "stop" }));
        EXPECT_TRUE(m_host.m_selection.empty());
        VqToolsFramework::EditorPickModeNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::EditorPickModeNotifications::OnEntityPickModeStopped);
        EXPECT_FALSE(m_widget->IsInPickMode());
        Click(3);
        EXPECT_EQ(m_host.m_selection, Ids({ 3 }));
    }

    TEST_F(OutlinerWidgetSelectionTest, AClickOnAToggleSwitchesIt)
    {
        Tree().setColumnWidth(0, 200);
        const QModelIndex visibility = IndexOf(3).sibling(IndexOf(3).row(), 1);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(visibility).center());
        EXPECT_FALSE(Fake(3).m_visible);
        EXPECT_FALSE(Fake(5).m_visible) << "the descendants follow";
        const QModelIndex lock = IndexOf(4).sibling(IndexOf(4).row(), 2);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(lock).center());
        EXPECT_TRUE(Fake(4).m_locked);
    }

    TEST_F(OutlinerWidgetSelectionTest, RenameOpensTheNameEditorUnlessRefused)
    {
        m_services.m_readOnly = { 4 };
        VqToolsFramework::EntityOutlinerRequestBus::Broadcast(&VqToolsFramework::EntityOutlinerRequests::TriggerRenameEntityUi, VQ::EntityId(4));
        const auto editing = [this]() { return Tree().viewport()->findChildren<QLineEdit*>().size(); };
        EXPECT_EQ(editing(), 0);
        Select({ 3 });
        m_widget->DoRenameSelection();
        EXPECT_EQ(editing(), 1) << "the name editor is open";
        EXPECT_EQ(Tree().currentIndex(), IndexOf(3));
    }

    TEST_F(OutlinerWidgetSelectionTest, MovingUpAndDownSwapsSiblingsAsOneUndoStep)
    {
        Select({ 3 });
        m_widget->DoMoveEntityUp();
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 }));
        EXPECT_STREQ(m_host.m_stack.GetUndoName(), "Move Entity Up");
        m_widget->DoMoveEntityUp();
        EXPECT_EQ(Fake(1).m_children, Ids({ 3, 2 })) << "the first child stays";
        EXPECT_EQ(m_host.m_stack.GetTopIndex(), 0) << "and makes no undo step";
        m_widget->DoMoveEntityDown();
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 }));
        Select({ 2, 3 });
        m_widget->DoMoveEntityDown();
        EXPECT_EQ(Fake(1).m_children, Ids({ 2, 3 })) << "only a single selection moves";
    }

    TEST_F(OutlinerWidgetSelectionTest, ExpandingAndCollapsingIsStoredInTheModel)
    {
        Tree().collapse(IndexOf(1));
        EXPECT_EQ(IndexOf(1).data(VqToolsFramework::EntityOutlinerListModel::ExpandedRole).toBool(), false);
        Tree().expand(IndexOf(1));
        EXPECT_EQ(IndexOf(1).data(VqToolsFramework::EntityOutlinerListModel::ExpandedRole).toBool(), true);
    }
    //! Plays the editor host's entity commands and records them.
    class CommandHost : public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        CommandHost() { BusConnect(); }
        ~CommandHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }

        VQ::EntityId CreateNewEntity(VQ::EntityId parent) override { return Record("entity", "", parent); }
        VQ::EntityId CreateNewEntityWithGeometry(const VQStd::string& preset, VQ::EntityId parent) override { return Record("geometry", preset, parent); }
        VQ::EntityId CreateNewEntityWithLighting(const VQStd::string& preset, VQ::EntityId parent) override { return Record("lighting", preset, parent); }
        VQ::EntityId CreateNewPostProcessingEntity(VQ::EntityId parent) override { return Record("post", "", parent); }
        void DeleteSelectedEntities(bool descendants) override { m_log.push_back(descendants ? "delete all" : "delete"); }
        void CloneSelection(bool& handled) override
        {
            handled = true;
            m_log.push_back("clone");
        }
        void GoToSelectedEntitiesInViewports() override { m_log.push_back("frame"); }
        bool CanShowEntityOutlinerContextMenu() override { return m_allowMenu; }

        VQ::EntityId Record(const std::string& what, const VQStd::string& preset, VQ::EntityId parent)
        {
            m_log.push_back(what + (preset.empty() ? "" : " " + std::string(preset.c_str())) + " under " +
                (parent.IsValid() ? std::to_string(VQ::u64(parent)) : std::string("-")));
            return VQ::EntityId(77);
        }
        std::vector<std::string> m_log;
        bool m_allowMenu = false;
    };

    TEST_F(OutlinerWidgetSelectionTest, CreationCommandsGoToTheHostWithTheRightParent)
    {
        CommandHost host;
        EXPECT_EQ(m_widget->DoCreateEntity(), VQ::EntityId(77));
        Select({ 3 });
        m_widget->DoCreateEntity();
        Select({ 3, 4 });
        EXPECT_EQ(m_widget->DoCreateEntity(), VQ::EntityId()) << "no parent to choose among several";
        m_widget->DoCreateEntityWithLighting("Spot Light(Disk)");
        Select({});
        m_widget->DoCreatePostProcessingEntity();
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "entity under -", "entity under 3", "lighting Spot Light(Disk) under 3", "post under -" }));

        // The quick-create button's choice arrives the same way.
        auto* tools = m_widget->findChild<VqToolsFramework::EntityOutlinerQuickCreateTools*>();
        ASSERT_TRUE(tools);
        host.m_log.clear();
        Select({ 4 });
        emit tools->createGeometryObject("Cube");
        EXPECT_EQ(host.m_log, std::vector<std::string>{ "geometry Cube under 4" });
    }

    TEST_F(OutlinerWidgetSelectionTest, DuplicateAndDeleteActOnTheSelection)
    {
        CommandHost host;
        m_widget->DoDuplicateSelection();
        EXPECT_TRUE(host.m_log.empty()) << "nothing selected, nothing cloned";
        Select({ 2 });
        m_widget->DoDuplicateSelection();
        EXPECT_STREQ(m_host.m_stack.GetUndoName(), "Duplicate Entity(s)");
        m_widget->DoDeleteSelection();
        m_widget->DoDeleteSelectionAndDescendants();
        // A double click as the mouse sends it: a click, then the second press as a double click.
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, At(2));
        QMouseEvent twice(QEvent::MouseButtonDblClick, At(2), Tree().viewport()->mapToGlobal(At(2)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree().viewport(), &twice);
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "clone", "delete", "delete all", "frame" }));
    }
    TEST_F(OutlinerWidgetTest, PickedTypeFiltersReachTheModel)
    {
        Fake(4).m_locked = true;
        Search().SetFilterState("Global Settings", "Locked", true);
        Turn();
        EXPECT_EQ(Shown(), QStringList{ "Props" }) << "the fixed entry's value is the locked state filter";
        Search().ClearTypeFilter();
        Turn();
        EXPECT_EQ(Shown(), (QStringList{ "Lights", "Props" }));

        // A type entry whose metadata is no type id filters on the null type, which no entity has.
        m_widget->OnFilterChanged({ VqQtComponents::SearchTypeFilter("Components", "Broken", QVariant(QString("not an id")), -1) });
        EXPECT_TRUE(Shown().isEmpty());
    }
} // namespace
