#include "Slice/SliceWorld.h"

#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <Editor/EditorTestHost.h>

#include <QTreeWidget>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::FieldTreeItem;
    using VqToolsFramework::SlicePushType;
    using VqToolsFramework::SlicePushWidget;

    //! The push dialog with its population steps reachable from the tests.
    class PushWidgetProbe : public SlicePushWidget
    {
    public:
        using SlicePushWidget::SlicePushWidget;
        using SlicePushWidget::m_fieldTree;
        using SlicePushWidget::m_newChildEntityIds;
        using SlicePushWidget::m_sliceInstances;
        using SlicePushWidget::PopulateFieldTreeAddedEntities;
        using SlicePushWidget::PopulateFieldTreeRemovedEntities;
    };

    class SlicePushWidgetRowsTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            VqTest::EditorApplication();
            SliceWorld::SetUp();
            m_config = std::make_shared<VqToolsFramework::SlicePushWidgetConfig>();
        }
        void TearDown() override
        {
            m_widget.reset();
            SliceWorld::TearDown();
        }

        PushWidgetProbe& Widget()
        {
            if (!m_widget)
            {
                m_widget = std::make_unique<PushWidgetProbe>(SlicePushWidget::EntityIdList(), m_config, &m_app.Serialize());
            }
            return *m_widget;
        }

        //! A new editor entity outside slices whose slice-hierarchy parent is the given one.
        VQ::EntityId AddNew(VQ::u64 id, const char* name, VQ::EntityId parent)
        {
            m_root.AddEntity(new VQ::Entity(VQ::EntityId(id), name));
            m_ownership->Place(VQ::EntityId(id), Address(), parent);
            m_context->Place(VQ::EntityId(id));
            return VQ::EntityId(id);
        }

        FieldTreeItem* Top(int index) { return static_cast<FieldTreeItem*>(Widget().m_fieldTree->topLevelItem(index)); }

        VqToolsFramework::SlicePushWidgetConfigPtr m_config;
        std::unique_ptr<PushWidgetProbe> m_widget;
    };

    TEST_F(SlicePushWidgetRowsTest, ANewChildUnderAnInstanceIsOneAddedRowAndItsNewChildNestsUnderIt)
    {
        for (const bool checked : { true, false })
        {
            SCOPED_TRACE(checked);
            m_config->m_defaultAddedEntitiesCheckState = checked;
            m_widget.reset();
            m_root.RemoveAllEntities();
            const Address door = Instantiate(m_door);
            const VQ::EntityId lamp = AddNew(50, "lamp", LiveId(door, PanelId));
            const VQ::EntityId bulb = AddNew(51, "bulb", lamp);

            SlicePushWidget::EntityIdSet unpushable, pushable;
            Widget().PopulateFieldTreeAddedEntities({ LiveId(door, FrameId), LiveId(door, PanelId), lamp, bulb }, unpushable, pushable);
            EXPECT_TRUE(unpushable.empty());
            EXPECT_TRUE(pushable.empty());
            EXPECT_EQ(Widget().m_newChildEntityIds, (SlicePushWidget::EntityIdSet{ lamp, bulb }));

            ASSERT_EQ(Widget().m_fieldTree->topLevelItemCount(), 1) << "one row per entity, the child under its parent";
            FieldTreeItem* lampRow = Top(0);
            EXPECT_EQ(lampRow->text(0), "lamp (added)");
            EXPECT_EQ(lampRow->m_slicePushType, SlicePushType::Added);
            EXPECT_EQ(lampRow->m_entity, m_root.FindEntity(lamp));
            EXPECT_EQ(lampRow->checkState(0), checked ? Qt::Checked : Qt::Unchecked);
            EXPECT_TRUE(lampRow->flags() & Qt::ItemIsEnabled);
            ASSERT_FALSE(lampRow->m_ancestors.empty());
            EXPECT_EQ(lampRow->m_ancestors.front().m_sliceAddress, door);
            ASSERT_EQ(lampRow->childCount(), 1);
            EXPECT_EQ(lampRow->child(0)->text(0), "bulb (added)");
            EXPECT_TRUE(Widget().GetStatusMessages().empty());
        }
    }

    TEST_F(SlicePushWidgetRowsTest, DeletedInstanceEntitiesBecomeRemovedRowsTargetingTheirSlice)
    {
        m_config->m_defaultRemovedEntitiesCheckState = true;
        const Address door = Instantiate(m_door);
        const Address untouched = Instantiate(m_door);
        ASSERT_TRUE(m_root.RemoveEntity(LiveId(door, PanelId)));
        Widget().m_sliceInstances = { door, untouched };
        Widget().PopulateFieldTreeRemovedEntities();

        ASSERT_EQ(Widget().m_fieldTree->topLevelItemCount(), 1);
        FieldTreeItem* row = Top(0);
        EXPECT_EQ(row->text(0), "panel (deleted)");
        EXPECT_EQ(row->m_slicePushType, SlicePushType::Removed);
        EXPECT_EQ(row->m_node, nullptr);
        EXPECT_TRUE(row->m_address.empty());
        EXPECT_EQ(row->m_entityItem, row);
        EXPECT_EQ(row->m_entity, m_door.Get()->GetComponent()->FindEntity(PanelId));
        EXPECT_EQ(row->m_sliceAddress, door);
        EXPECT_EQ(row->m_selectedAsset, m_door.GetId());
        EXPECT_EQ(row->checkState(0), Qt::Checked);
        ASSERT_FALSE(row->m_ancestors.empty());
        EXPECT_EQ(row->m_ancestors.front().m_sliceAddress, door);
        // The stored panel carries no slice-hierarchy component, so it cannot name its parent.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>({ "Slice Push: Attempting to get SliceEntityHierarchy parent id from entity that has "
                                                                 "no SliceEntityHierarchyInterface." }));
    }

    TEST_F(SlicePushWidgetRowsTest, RemovedRowsStandAboveAddedRows)
    {
        const Address door = Instantiate(m_door);
        const VQ::EntityId lamp = AddNew(50, "lamp", LiveId(door, FrameId));
        ASSERT_TRUE(m_root.RemoveEntity(LiveId(door, PanelId)));
        SlicePushWidget::EntityIdSet unpushable, pushable;
        Widget().PopulateFieldTreeAddedEntities({ LiveId(door, FrameId), lamp }, unpushable, pushable);
        Widget().m_sliceInstances = { door };
        Widget().PopulateFieldTreeRemovedEntities();
        ASSERT_EQ(Widget().m_fieldTree->topLevelItemCount(), 2);
        EXPECT_EQ(Top(0)->text(0), "panel (deleted)");
        EXPECT_EQ(Top(1)->text(0), "lamp (added)");
        EXPECT_EQ(Top(1)->checkState(0), Qt::Unchecked) << "added rows start unchecked by default";
    }
    TEST_F(SlicePushWidgetRowsTest, AnInstanceOfASliceInsideItselfIsUnsaveableAndSoAreItsNewChildren)
    {
        const Address outer = Instantiate(m_door);
        const Address inner = Instantiate(m_door);
        // The inner door hangs under the outer door's panel: pushing it would put the slice inside itself.
        m_ownership->Place(LiveId(inner, FrameId), inner, LiveId(outer, PanelId));
        const VQ::EntityId handle = AddNew(60, "handle", LiveId(inner, FrameId));
        m_config->m_defaultAddedEntitiesCheckState = true;

        SlicePushWidget::EntityIdSet unpushable, pushable;
        Widget().PopulateFieldTreeAddedEntities(
            { LiveId(outer, FrameId), LiveId(outer, PanelId), LiveId(inner, FrameId), LiveId(inner, PanelId), handle }, unpushable, pushable);
        EXPECT_EQ(unpushable.count(LiveId(inner, FrameId)), 1u);
        EXPECT_EQ(unpushable.count(handle), 0u) << "the handle itself could be added; its parent cannot";

        FieldTreeItem* handleRow = nullptr;
        for (int i = 0; i < Widget().m_fieldTree->topLevelItemCount(); ++i)
        {
            if (Top(i)->m_entity == m_root.FindEntity(handle))
            {
                handleRow = Top(i);
            }
        }
        ASSERT_NE(handleRow, nullptr);
        EXPECT_EQ(handleRow->text(0), "handle (added, unsaveable [see (B) below])");
        EXPECT_EQ(handleRow->checkState(0), Qt::Unchecked);
        EXPECT_FALSE(handleRow->flags() & Qt::ItemIsEnabled);

        const auto& messages = Widget().GetStatusMessages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(messages[0].second.startsWith("(A) Invalid additions detected."));
        EXPECT_TRUE(messages[1].second.startsWith("(B) Invalid additions detected."));
        EXPECT_EQ(messages[1].first, SlicePushWidget::StatusMessageType::Warning);
    }

    TEST_F(SlicePushWidgetRowsTest, ParentsThatLoopAboveANewChildEndItsClimb)
    {
        const Address door = Instantiate(m_door);
        const VQ::EntityId frame = LiveId(door, FrameId);
        const VQ::EntityId panel = LiveId(door, PanelId);
        const VQ::EntityId lamp = AddNew(50, "lamp", panel);
        for (const VQ::EntityId frameParent : { panel, frame })
        {
            m_widget.reset();
            m_ownership->m_parents[frame] = frameParent;
            SlicePushWidget::EntityIdSet unpushable, pushable;
            Widget().PopulateFieldTreeAddedEntities({ frame, panel, lamp }, unpushable, pushable);
            ASSERT_EQ(Widget().m_fieldTree->topLevelItemCount(), 1);
            EXPECT_EQ(Top(0)->text(0), "lamp (added)");
        }
    }

    //! A stored entity's slice-hierarchy parent, as its transform would name it.
    class StoredParentComponent
        : public VQ::Component
        , public VQ::SliceEntityHierarchyInterface
    {
    public:
        VQ_COMPONENT(StoredParentComponent, "{5C1E0F3A-7B2D-4E89-9A61-3D4C5B6A7E01}", VQ::Component, VQ::SliceEntityHierarchyInterface);
        explicit StoredParentComponent(VQ::EntityId parent = VQ::EntityId())
            : m_parent(parent)
        {
        }
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        VQ::EntityId GetSliceEntityParentId() override { return m_parent; }

    private:
        VQ::EntityId m_parent;
    };

    TEST_F(SlicePushWidgetRowsTest, DeletedEntitiesWhoseStoredParentsLoopNestOnlyOneWay)
    {
        const Address door = Instantiate(m_door);
        // In the stored door the frame and the panel name each other as parent.
        VQ::SliceComponent* stored = m_door.Get()->GetComponent();
        stored->FindEntity(FrameId)->AddComponent(new StoredParentComponent(PanelId));
        stored->FindEntity(PanelId)->AddComponent(new StoredParentComponent(FrameId));
        ASSERT_TRUE(m_root.RemoveEntity(LiveId(door, FrameId), true, false));
        ASSERT_TRUE(m_root.RemoveEntity(LiveId(door, PanelId), true, false));
        Widget().m_sliceInstances = { door };
        Widget().PopulateFieldTreeRemovedEntities();

        ASSERT_EQ(Widget().m_fieldTree->topLevelItemCount(), 1) << "one row holds the other";
        FieldTreeItem* top = Top(0);
        ASSERT_EQ(top->childCount(), 1);
        EXPECT_EQ(top->child(0)->childCount(), 0);
        const std::set<VQ::Entity*> shown{ top->m_entity, static_cast<FieldTreeItem*>(top->child(0))->m_entity };
        EXPECT_EQ(shown, (std::set<VQ::Entity*>{ stored->FindEntity(FrameId), stored->FindEntity(PanelId) }));
    }
} // namespace
