#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/UI/Slice/FieldTreeItem.h>
#include <VqToolsFramework/UI/Slice/SliceTargetTreeItem.h>

#include <Editor/EditorTestHost.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;

    const VQ::Data::AssetId TreeSlice(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"), 0);
    const VQ::Data::AssetId TreeSliceOtherProduct(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"), 1);
    const VQ::Data::AssetId RockSlice(VQ::Uuid::CreateString("{66666666-7777-8888-9999-AAAAAAAAAAAA}"), 0);

    //! A component-like record with one field of each pushability.
    struct Lamp
    {
        VQ_TYPE_INFO(Lamp, "{3F0C9A12-5B7D-4E21-8C6A-1D2E3F4A5B60}")
        int m_brightness = 1;
        int m_serial = 2;
        int m_placement = 3;
    };

    class FieldTreeItemTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_serialize.Class<Lamp>()
                ->Field("brightness", &Lamp::m_brightness)
                ->Field("serial", &Lamp::m_serial)
                ->Field("placement", &Lamp::m_placement);
            m_serialize.CreateEditContext()
                ->Class<Lamp>("Lamp", "")
                ->DataElement(0, &Lamp::m_brightness, "Brightness", "")
                ->DataElement(0, &Lamp::m_serial, "Serial", "")
                ->Attribute(VQ::Crc32("SliceFlags"), static_cast<VQ::u32>(SliceUtilities::NeverPushable))
                ->DataElement(0, &Lamp::m_placement, "Placement", "")
                ->Attribute(VQ::Crc32("SliceFlags"), static_cast<VQ::u32>(SliceUtilities::NotPushableOnRoot));
            m_tree = std::make_unique<QTreeWidget>();
        }

        //! A changed entity row whose hierarchy holds the lamp, and one field row per field, in order.
        FieldTreeItem* EntityRowWithFields(std::vector<FieldTreeItem*>& fields)
        {
            FieldTreeItem* row = FieldTreeItem::CreateEntityItem(&m_entity, m_tree.get());
            row->m_hierarchy.AddRootInstance(&m_lamp, VQ::VqTypeInfo<Lamp>::Uuid());
            row->m_hierarchy.Build(&m_serialize, 0);
            for (InstanceDataNode& node : row->m_hierarchy.GetChildren())
            {
                fields.push_back(FieldTreeItem::CreateFieldItem(&node, row, row));
            }
            return row;
        }

        VQ::SerializeContext m_serialize;
        VQ::Entity m_entity{ "Lamp post" };
        Lamp m_lamp;
        std::unique_ptr<QTreeWidget> m_tree;
    };

    TEST_F(FieldTreeItemTest, EveryRowIsTwentyTwoPixelsHighWithEmptyDefaults)
    {
        auto* top = new FieldTreeItem(m_tree.get());
        auto* below = new FieldTreeItem(top);
        SliceTargetTreeItem target(VQ::Data::Asset<VQ::SliceAsset>(), m_tree.get());
        EXPECT_EQ(m_tree->topLevelItemCount(), 2);
        EXPECT_EQ(top->child(0), below);
        for (QTreeWidgetItem* row : { static_cast<QTreeWidgetItem*>(top), static_cast<QTreeWidgetItem*>(below),
                                      static_cast<QTreeWidgetItem*>(&target) })
        {
            EXPECT_EQ(row->data(0, Qt::SizeHintRole).toSize(), QSize(0, 22));
        }
        EXPECT_EQ(below->m_node, nullptr);
        EXPECT_EQ(below->m_entityItem, nullptr);
        EXPECT_EQ(below->m_slicePushType, SlicePushType::Changed);
        EXPECT_FALSE(below->m_selectedAsset.IsValid());
        EXPECT_FALSE(below->m_sliceAddress.IsValid());
        EXPECT_FALSE(below->m_implicitPushNodesPushed);
        EXPECT_EQ(below->m_hierarchy.GetClassMetadata(), nullptr);
    }

    TEST_F(FieldTreeItemTest, MakersSetTheRowKindNodeAndEntityRow)
    {
        FieldTreeItem* changed = FieldTreeItem::CreateEntityItem(&m_entity, m_tree.get());
        EXPECT_EQ(m_tree->topLevelItem(0), changed);
        EXPECT_EQ(changed->m_entity, &m_entity);
        EXPECT_EQ(changed->m_entityItem, changed);
        EXPECT_EQ(changed->m_node, &changed->m_hierarchy);
        EXPECT_EQ(changed->m_address, changed->m_hierarchy.ComputeAddress());
        EXPECT_FALSE(changed->m_address.empty());

        std::unique_ptr<FieldTreeItem> added(FieldTreeItem::CreateAddedEntityItem(&m_entity));
        EXPECT_EQ(added->treeWidget(), nullptr);
        EXPECT_EQ(added->parent(), nullptr);
        EXPECT_EQ(added->m_slicePushType, SlicePushType::Added);
        EXPECT_EQ(added->m_entityItem, added.get());
        EXPECT_EQ(added->m_node, &added->m_hierarchy);
        EXPECT_EQ(m_tree->topLevelItemCount(), 1);
    }

    TEST_F(FieldTreeItemTest, FieldRowsBelongToTheirEntityRowAndCopyItsTarget)
    {
        FieldTreeItem* row = FieldTreeItem::CreateEntityItem(&m_entity, m_tree.get());
        row->m_selectedAsset = TreeSlice;
        row->m_hierarchy.AddRootInstance(&m_lamp, VQ::VqTypeInfo<Lamp>::Uuid());
        row->m_hierarchy.Build(&m_serialize, 0);
        InstanceDataNode& brightness = row->m_hierarchy.GetChildren().front();
        FieldTreeItem* group = FieldTreeItem::CreateFieldItem(&brightness, row, row);
        FieldTreeItem* leaf = FieldTreeItem::CreateFieldItem(&brightness, row, group);
        EXPECT_EQ(row->child(0), group);
        EXPECT_EQ(group->child(0), leaf);
        EXPECT_EQ(leaf->m_entityItem, row);
        EXPECT_EQ(leaf->m_entity, &m_entity);
        EXPECT_EQ(leaf->m_node, &brightness);
        EXPECT_EQ(leaf->m_address, brightness.ComputeAddress());
        EXPECT_EQ(leaf->m_selectedAsset, TreeSlice);
        EXPECT_EQ(row->m_hierarchy.FindNodeByAddress(leaf->m_address), &brightness);
    }

    TEST_F(FieldTreeItemTest, OnlyLeavesAddedAndRemovedRowsCompareTheirOwnTarget)
    {
        std::vector<FieldTreeItem*> fields;
        FieldTreeItem* changed = EntityRowWithFields(fields);
        for (FieldTreeItem* field : fields)
        {
            field->m_selectedAsset = TreeSlice;
        }
        changed->m_selectedAsset = RockSlice; // a group's own target does not count
        EXPECT_TRUE(changed->AllLeavesTargetAsset(TreeSlice));
        EXPECT_FALSE(changed->AllLeavesTargetAsset(TreeSliceOtherProduct)) << "the sub id is compared too";
        fields[1]->m_selectedAsset = RockSlice;
        EXPECT_FALSE(changed->AllLeavesTargetAsset(TreeSlice));

        // An added row with nested added rows, and a changed entity row left without fields, are leaves.
        auto* added = new FieldTreeItem(m_tree.get());
        added->m_slicePushType = SlicePushType::Added;
        added->m_selectedAsset = TreeSlice;
        auto* nested = new FieldTreeItem(added);
        nested->m_slicePushType = SlicePushType::Added;
        nested->m_selectedAsset = RockSlice;
        EXPECT_TRUE(added->AllLeavesTargetAsset(TreeSlice));
        EXPECT_TRUE(nested->AllLeavesTargetAsset(RockSlice));

        FieldTreeItem* bare = FieldTreeItem::CreateEntityItem(&m_entity, m_tree.get());
        bare->m_selectedAsset = RockSlice;
        EXPECT_TRUE(bare->AllLeavesTargetAsset(RockSlice));
        EXPECT_FALSE(bare->AllLeavesTargetAsset(TreeSlice));
    }

    TEST_F(FieldTreeItemTest, PushabilityFollowsTheFieldsSliceFlagsAndTheAncestorsRootness)
    {
        std::vector<FieldTreeItem*> fields;
        FieldTreeItem* changed = EntityRowWithFields(fields);
        ASSERT_EQ(fields.size(), 3u);
        VQ::Entity child("child");
        VQ::Entity root("root");
        root.AddComponent(new Components::TransformComponent());
        ASSERT_TRUE(SliceUtilities::IsRootEntity(root));
        ASSERT_FALSE(SliceUtilities::IsRootEntity(child));

        struct Case
        {
            int m_field;
            bool m_toChild;
            bool m_toRoot;
        };
        const Case cases[] = { { 0, true, true }, { 1, false, false }, { 2, true, false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_field);
            EXPECT_EQ(fields[c.m_field]->AllLeavesPushableToAncestor(child), c.m_toChild);
            EXPECT_EQ(fields[c.m_field]->AllLeavesPushableToAncestor(root), c.m_toRoot);
        }
        EXPECT_FALSE(changed->AllLeavesPushableToAncestor(child)) << "one never-pushable field spoils the group";
        delete fields[1];
        EXPECT_TRUE(changed->AllLeavesPushableToAncestor(child));
        EXPECT_FALSE(changed->AllLeavesPushableToAncestor(root));

        std::unique_ptr<FieldTreeItem> added(FieldTreeItem::CreateAddedEntityItem(&m_entity));
        EXPECT_TRUE(added->AllLeavesPushableToAncestor(root)) << "an added row's node has no class data";
    }

    TEST_F(FieldTreeItemTest, RemovedRowsHaveNoNodeAndArePushableToAnyAncestor)
    {
        auto* removed = new FieldTreeItem(m_tree.get());
        removed->m_slicePushType = SlicePushType::Removed;
        removed->m_entityItem = removed;
        removed->m_selectedAsset = RockSlice;
        EXPECT_EQ(removed->m_node, nullptr);
        EXPECT_TRUE(removed->m_address.empty());
        EXPECT_TRUE(removed->AllLeavesPushableToAncestor(m_entity));
        EXPECT_TRUE(removed->AllLeavesTargetAsset(RockSlice));
        EXPECT_FALSE(removed->AllLeavesTargetAsset(TreeSlice));
        removed->setCheckState(0, Qt::Checked);
        removed->m_conflicts.push_back(removed);
        EXPECT_FALSE(removed->IsConflicting()) << "only changed rows conflict";
    }

    TEST_F(FieldTreeItemTest, ARowConflictsWhenItAndAConflictingRowAreChecked)
    {
        struct Case
        {
            Qt::CheckState m_self;
            Qt::CheckState m_first;
            Qt::CheckState m_second;
            bool m_conflicting;
        };
        const Case cases[] = {
            { Qt::Checked, Qt::Unchecked, Qt::Checked, true },
            { Qt::Checked, Qt::Unchecked, Qt::Unchecked, false },
            { Qt::Unchecked, Qt::Checked, Qt::Checked, false },
        };
        for (const Case& c : cases)
        {
            QTreeWidget tree;
            auto* self = new FieldTreeItem(&tree);
            auto* first = new FieldTreeItem(&tree);
            auto* second = new FieldTreeItem(&tree);
            self->setCheckState(0, c.m_self);
            first->setCheckState(0, c.m_first);
            second->setCheckState(0, c.m_second);
            self->m_conflicts = { first, second };
            EXPECT_EQ(self->IsConflicting(), c.m_conflicting);
        }
        QTreeWidget tree;
        auto* alone = new FieldTreeItem(&tree);
        alone->setCheckState(0, Qt::Checked);
        EXPECT_FALSE(alone->IsConflicting());
    }

    TEST_F(FieldTreeItemTest, ATargetRowHoldsItsAssetAndAnUnplacedButtonGoesWithIt)
    {
        QPointer<QRadioButton> button;
        {
            SliceTargetTreeItem target(VQ::Data::Asset<VQ::SliceAsset>(), nullptr);
            ASSERT_NE(target.m_selectButton, nullptr);
            EXPECT_EQ(target.m_selectButton->parent(), nullptr);
            button = target.m_selectButton;
        }
        EXPECT_TRUE(button.isNull());

        auto* placed = new SliceTargetTreeItem(VQ::Data::Asset<VQ::SliceAsset>(), m_tree.get());
        m_tree->setItemWidget(placed, 0, placed->m_selectButton);
        button = placed->m_selectButton;
        EXPECT_NE(button->parent(), nullptr);
        delete placed;
        m_tree.reset();
        EXPECT_TRUE(button.isNull());
    }
} // namespace
