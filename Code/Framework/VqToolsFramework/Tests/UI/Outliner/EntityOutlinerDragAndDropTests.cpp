// Drops on the outliner model over the real editor entity model, so that a
// reparent goes through real transforms and sort components.

#include "../../Entity/EditorEntityModelTestWorld.h"
#include <Editor/CompositionRequestRecorder.h>
#include <Editor/OutlinerTestWorld.h>
#include "PrefabPublicStandIn.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDragAndDropContext.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqCore/Math/Crc.h>

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace
{
    using VqToolsFramework::EntityOutlinerListModel;
    using Model = EntityOutlinerListModel;

    //! 1 (2, 3 (5)), 4
    class OutlinerDragAndDropTest : public VqTest::EditorEntityModelTestWorld
    {
    protected:
        // The world is built bottom up: the application, the base world, the reflected types, the
        // entities, then the model over them. In each pair the first number is the entity and the
        // second its parent, with 0 for the root, and a parent is added before its children.
        void SetUp() override
        {
            VqTest::EditorApplication();
            EditorEntityModelTestWorld::SetUp();
            // Both types have to be known to the serializer before a test writes or reads an id
            // list, because the drag payload is a serialized container.
            VQ::EntityId::Reflect(&m_app.Serialize());
            VqToolsFramework::EditorEntityIdContainer::Reflect(&m_app.Serialize());
            AddAll({ { 1, 0 }, { 2, 1 }, { 3, 1 }, { 5, 3 }, { 4, 0 } });
            // The model is created last, so Initialize finds the whole tree in place.
            m_outliner = std::make_unique<Model>();
            m_outliner->Initialize();
        }
        void TearDown() override
        {
            // The model goes first: as a member it would otherwise live on until after the base
            // class has taken down the world it was built over.
            m_outliner.reset();
            EditorEntityModelTestWorld::TearDown();
        }
        // Asks the entity's transform for its parent, not the outliner, so a move that changed
        // just the model's own rows would be noticed. An entity at the top level gives the default
        // id.
        static VQ::EntityId TransformParentOf(VQ::u64 id)
        {
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, VQ::EntityId(id), &VQ::TransformInterface::GetParentId);
            return parent;
        }
        QModelIndex Row(VQ::u64 id, int column = 0) { return m_outliner->GetIndexFromEntity(VQ::EntityId(id), column); }
        // Packs the ids the way a drag does: serialized into a buffer and stored under the
        // container's own MIME type. QByteArray copies the bytes, so the local buffer may go away.
        static std::unique_ptr<QMimeData> Entities(std::initializer_list<VQ::u64> ids)
        {
            VqToolsFramework::EditorEntityIdContainer container;
            container.m_entityIds = Ids(ids);
            VQStd::vector<char> buffer;
            EXPECT_TRUE(container.ToBuffer(buffer));
            auto data = std::make_unique<QMimeData>();
            data->setData(VqToolsFramework::EditorEntityIdContainer::GetMimeType(), QByteArray(buffer.data(), int(buffer.size())));
            return data;
        }
        // Follows Qt's convention for drop positions: row -1 and column -1 mean onto the parent
        // itself, while a row of 0 or more means between its children, here with column 0. Parent
        // 0 becomes the invalid index, which is the root.
        bool Drop(std::initializer_list<VQ::u64> ids, int row, VQ::u64 parent)
        {
            auto data = Entities(ids);
            return m_outliner->dropMimeData(data.get(), Qt::CopyAction, row, row == -1 ? -1 : 0, parent ? Row(parent) : QModelIndex());
        }

        VqTest::OutlinerServices m_services;
        VqTest::PrefabPublicStandIn m_prefabs;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        std::unique_ptr<Model> m_outliner;
    };

    TEST_F(OutlinerDragAndDropTest, RowsDragAsTheirEntitiesOnceEach)
    {
        // Entity 2 is given by three of its cells and must come out once. Entity 3 is given by its
        // column 2 cell alone and must not come out, so the column 0 cell decides and the result
        // is 2, 4.
        std::unique_ptr<QMimeData> data(m_outliner->mimeData({ Row(2, 0), Row(2, 1), Row(2, 2), Row(3, 2), Row(4, 0) }));
        ASSERT_TRUE(data);
        VqToolsFramework::EditorEntityIdContainer decoded;
        const QByteArray bytes = data->data("editor/entityidlist");
        ASSERT_TRUE(decoded.FromBuffer(bytes.constData(), std::size_t(bytes.size())));
        EXPECT_EQ(decoded.m_entityIds, Ids({ 2, 4 }));
        // Without any column 0 cell there is no entity to drag, and the result is null instead of
        // an empty payload.
        EXPECT_EQ(m_outliner->mimeData({ Row(3, 1) }), nullptr);
        EXPECT_TRUE(m_outliner->mimeTypes().contains("editor/entityidlist"));
        EXPECT_EQ(m_outliner->supportedDragActions(), Qt::CopyAction);
        // The context id is a constant that has to stay equal to the checksum of this 14-character
        // name.
        EXPECT_EQ(VQ::u32(VQ::Crc32("EntityOutliner", 14, true)), VqToolsFramework::EntityOutlinerContextId);
    }

    //! Entities dropped under entity 1 at the row: the new child order, one undo step, the moved entities selected.
    struct DropPlace
    {
        std::vector<VQ::u64> m_dropped;
        // -1 drops onto entity 1 itself; 0 or more is the child row the drop lands in front of.
        int m_row;
        std::vector<VQ::u64> m_order;
        // The moved entities without duplicates, in the order they were dropped.
        std::vector<VQ::u64> m_selected;

        // GoogleTest finds this function by argument lookup and uses it to describe a failing
        // case; without it the parameter would be shown as raw bytes.
        friend void PrintTo(const DropPlace& place, std::ostream* out)
        {
            *out << place.m_dropped.size() << " entities at row " << place.m_row;
        }
    };

    // Adding the parameter interface to the existing fixture lets TEST_P run over the same entity
    // tree as the plain tests.
    class OutlinerDropPlaceTest
        : public OutlinerDragAndDropTest
        , public ::testing::WithParamInterface<DropPlace>
    {
    };

    TEST_P(OutlinerDropPlaceTest, WhereADropPutsTheEntities)
    {
        const DropPlace& place = GetParam();
        // The parameters hold vectors, which cannot be turned into the initializer lists that the
        // fixture's helpers take, so the list and the payload are built here.
        const auto ids = [](const std::vector<VQ::u64>& numbers)
        {
            VqToolsFramework::EntityIdList list;
            for (VQ::u64 number : numbers)
            {
                list.push_back(VQ::EntityId(number));
            }
            return list;
        };
        VqToolsFramework::EditorEntityIdContainer container;
        container.m_entityIds = ids(place.m_dropped);
        VQStd::vector<char> buffer;
        ASSERT_TRUE(container.ToBuffer(buffer));
        QMimeData data;
        data.setData(VqToolsFramework::EditorEntityIdContainer::GetMimeType(), QByteArray(buffer.data(), int(buffer.size())));
        // Column follows row as in the fixture's Drop: -1 with -1 for onto, 0 for between.
        EXPECT_TRUE(m_outliner->dropMimeData(&data, Qt::CopyAction, place.m_row, place.m_row == -1 ? -1 : 0, Row(1)));
        EXPECT_EQ(OrderOf(1), ids(place.m_order));
        // The order of children and the transform parent are kept in different places, so both are
        // checked for the moved entities.
        for (VQ::u64 id : place.m_selected)
        {
            EXPECT_EQ(TransformParentOf(id), VQ::EntityId(1));
        }
        // The comparison covers order as well: dropping 4, 4, 5 must leave exactly 4, 5 selected.
        EXPECT_EQ(m_host.m_selection, ids(place.m_selected));
        EXPECT_TRUE(m_host.m_stack.CanUndo());
    }

    // Entity 1 starts with children 2 and 3, so row 0 is 2, row 1 is 3 and row 2 lies past the
    // end. Dropping 4 and 5 at row 1 puts them before 3, giving 2, 4, 5, 3. In the fourth case row
    // 0 is the dragged entity 2, which cannot serve as the place to insert before, yet the result
    // still starts there: 2, 4, 3.
    INSTANTIATE_TEST_SUITE_P(Outliner, OutlinerDropPlaceTest,
        ::testing::Values(DropPlace{ { 4, 5 }, -1, { 4, 5, 2, 3 }, { 4, 5 } }, // onto the row: first children
            DropPlace{ { 4, 5 }, 2, { 2, 3, 4, 5 }, { 4, 5 } }, // below the last child: appended
            DropPlace{ { 4, 5 }, 1, { 2, 4, 5, 3 }, { 4, 5 } }, // between rows: before the row under the drop
            DropPlace{ { 2, 4 }, 0, { 2, 4, 3 }, { 2, 4 } }, // before a row that is itself dragged: in its place
            DropPlace{ { 4, 4, 5 }, -1, { 4, 5, 2, 3 }, { 4, 5 } })); // an entity named twice moves once

    TEST_F(OutlinerDragAndDropTest, RefusedDropsChangeNothing)
    {
        // Each block sits on a different entity, so that the cases below that need one run into
        // the block they are named after.
        m_services.m_closed = { 4 };
        m_prefabs.m_foreign = { 2 };
        m_context.m_notEditor = { 5 };
        struct Case
        {
            const char* m_what;
            VqToolsFramework::EntityIdList m_entities;
            VQ::u64 m_parent;
        };
        const Case cases[] = {
            { "a parent onto its own child", Ids({ 1 }), 3 },
            { "an entity onto itself", Ids({ 3 }), 3 },
            { "onto the root", Ids({ 3 }), 0 },
            { "into a closed container", Ids({ 3 }), 4 },
            { "out of another prefab", Ids({ 2 }), 3 },
            { "a non-editor entity", Ids({ 5 }), 1 },
            { "nothing", Ids({}), 1 },
        };
        for (const Case& c : cases)
        {
            // Parent 0 in the table is turned into the default id here, which stands for the root.
            EXPECT_FALSE(m_outliner->CanReparentEntities(c.m_parent ? VQ::EntityId(c.m_parent) : VQ::EntityId(), c.m_entities)) << c.m_what;
        }
        auto data = Entities({ 1 });
        EXPECT_FALSE(m_outliner->canDropMimeData(data.get(), Qt::CopyAction, -1, -1, Row(3)));
        // Entity 5 is a grandchild of 1, through 3, so this drop would close a loop two levels
        // down rather than one.
        EXPECT_FALSE(Drop({ 1 }, -1, 5));
        EXPECT_FALSE(m_outliner->ReparentEntities(VQ::EntityId(1), Ids({ 4 }))) << "the default before-entity is not a child: refused";
        // Parent, child order and undo stack are read together: a refusal that came after part of
        // the move was done would show in one of them.
        EXPECT_EQ(TransformParentOf(4), VQ::EntityId());
        EXPECT_EQ(OrderOf(1), Ids({ 2, 3 }));
        EXPECT_FALSE(m_host.m_stack.CanUndo());

        auto garbage = std::make_unique<QMimeData>();
        // The MIME type is right and the bytes are not, so the refusal has to come from decoding
        // the payload and not from looking at its type.
        garbage->setData("editor/entityidlist", "not an id list");
        EXPECT_FALSE(m_outliner->canDropMimeData(garbage.get(), Qt::CopyAction, -1, -1, Row(1)));
        EXPECT_FALSE(m_outliner->dropMimeData(garbage.get(), Qt::CopyAction, -1, -1, Row(1)));
    }

    TEST_F(OutlinerDragAndDropTest, ASortedViewRefusesMovesInsideOneParent)
    {
        m_outliner->SetSortMode(VqToolsFramework::EntityOutliner::DisplaySortMode::AtoZ);
        // Entity 3 already belongs to 1, so this drop could change nothing but the order, which a
        // sorted view decides by name.
        EXPECT_FALSE(Drop({ 3 }, 0, 1));
        EXPECT_EQ(OrderOf(1), Ids({ 2, 3 }));
        EXPECT_TRUE(m_outliner->CanReparentEntities(VQ::EntityId(1), Ids({ 4 }))) << "another parent's entity still moves";

        m_outliner->SetSortMode(VqToolsFramework::EntityOutliner::DisplaySortMode::Manually);
        // The same drop succeeds once the order is manual, which shows that the sort mode alone
        // refused it before.
        EXPECT_TRUE(Drop({ 3 }, 0, 1));
        EXPECT_EQ(OrderOf(1), Ids({ 3, 2 }));
    }

    struct Lamp
    {
        VQ_TYPE_INFO(Lamp, "{6A3E1F20-5B7C-4D8E-9F01-2A3B4C5D6E7F}");
    };

    // The view offers a drop to the model only where the model says it can take it: component types dropped from the
    // palette onto an entity's row are taken, as the drop adds them; anywhere else they are not.
    TEST_F(OutlinerDragAndDropTest, ComponentTypesDroppedOnARowAreTakenAndAddedToItsEntity)
    {
        VqTest::CompositionRequestRecorder composition;
        // Registering the type is what gives it class data; without this line the lookup below
        // returns null and there is nothing to build the payload from.
        m_app.Serialize().Class<Lamp>();
        const VQ::Serialize::ClassData* lamp = m_app.Serialize().FindClassData(VQ::VqTypeInfo<Lamp>::Uuid());
        ASSERT_NE(lamp, nullptr);
        const auto types = VqToolsFramework::ComponentTypeMimeData::Create({ lamp });

        EXPECT_TRUE(m_outliner->canDropMimeData(types.get(), Qt::CopyAction, -1, -1, Row(3)));
        EXPECT_FALSE(m_outliner->canDropMimeData(types.get(), Qt::CopyAction, 0, 0, Row(3))) << "between rows";
        EXPECT_FALSE(m_outliner->canDropMimeData(types.get(), Qt::CopyAction, -1, -1, QModelIndex())) << "at the root";
        m_services.m_readOnly = { 3 };
        EXPECT_FALSE(m_outliner->canDropMimeData(types.get(), Qt::CopyAction, -1, -1, Row(3))) << "onto a read-only entity";
        // Cleared again so that the next refusal can come from the closed container alone.
        m_services.m_readOnly = {};
        m_services.m_closed = { 4 };
        EXPECT_FALSE(m_outliner->canDropMimeData(types.get(), Qt::CopyAction, -1, -1, Row(4))) << "onto a closed container";

        // The result is false although the drop does its work. The recorder, not the return value,
        // shows that one request was made, for entity 3 and the one dropped type.
        EXPECT_FALSE(m_outliner->dropMimeData(types.get(), Qt::CopyAction, -1, -1, Row(3)));
        ASSERT_EQ(composition.m_additions.size(), 1u);
        EXPECT_EQ(composition.m_additions[0].m_entities, Ids({ 3 }));
        EXPECT_EQ(composition.m_additions[0].m_types, VQ::ComponentTypeList{ VQ::VqTypeInfo<Lamp>::Uuid() });
    }

    TEST_F(OutlinerDragAndDropTest, OtherDataGoesToTheRegisteredDropHandlers)
    {
        VqTest::OutlinerDropHandler handler;
        QMimeData asset;
        asset.setData(VqToolsFramework::AssetBrowser::AssetBrowserEntry::GetMimeType(), "entry");
        EXPECT_TRUE(m_outliner->canDropMimeData(&asset, Qt::CopyAction, -1, -1, QModelIndex())) << "at the root too";
        EXPECT_FALSE(m_outliner->canDropMimeData(&asset, Qt::MoveAction, -1, -1, QModelIndex()));
        EXPECT_TRUE(m_outliner->dropMimeData(&asset, Qt::CopyAction, -1, -1, Row(3)));
        EXPECT_EQ(handler.m_drops, 1);
        // The first entry comes from the question at the root, and both entries for 3 come from
        // the single drop on its row. The move action leaves no entry, so it is turned down before
        // the handler is asked.
        EXPECT_EQ(handler.m_asked, (std::vector<VQ::u64>{ VQ::u64(VQ::EntityId()), 3, 3 }));

        m_services.m_readOnly = { 3 };
        EXPECT_FALSE(m_outliner->canDropMimeData(&asset, Qt::CopyAction, -1, -1, Row(3))) << "no drops on read-only entities";
        // No handler or built-in format knows this type, so even an ordinary, open row refuses it.
        QMimeData other;
        other.setData("text/unknown", "x");
        EXPECT_FALSE(m_outliner->canDropMimeData(&other, Qt::CopyAction, -1, -1, Row(1)));
    }
} // namespace
