/*
 * Checks how the advanced push dialog picks target slices for a row, detects rows that overwrite
 * each other, chooses row icons and decides whether a new entity goes into a slice. The fixture
 * opens the dialog with no entities, and the tests fill its field tree by hand with rows whose
 * ancestors point into slice assets. Conflict data is computed per target slice from those
 * ancestors; the icon and the conflict count are then read from the check states on top of it.
 * Rows placed in the tree belong to it, while the few created without a parent are held by the
 * test.
 */
#include "Slice/SliceWorld.h"

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <Editor/EditorTestHost.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QPixmap>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::FieldTreeItem;
    using VqToolsFramework::InstanceDataHierarchy;
    using VqToolsFramework::SlicePushType;
    using VqToolsFramework::SlicePushWidget;

    // A solid 4 by 4 icon, so that reading a single pixel is enough to tell which icon a row
    // shows.
    QIcon Swatch(Qt::GlobalColor color)
    {
        QPixmap pixmap(4, 4);
        pixmap.fill(color);
        return QIcon(pixmap);
    }

    //! The push dialog with its row state and icons reachable from the tests.
    class TargetsProbe : public SlicePushWidget
    {
    public:
        using SlicePushWidget::SlicePushWidget;
        using SlicePushWidget::m_fieldTree;
        using SlicePushWidget::m_newChildEntityIds;
        using SlicePushWidget::m_unpushableNewChildEntityIdsPerAsset;
        // Replaces the two "cannot save" icons with known colours. Together with the green normal
        // icon set in ChangedRow, each state that SetFieldIcon can choose gets a colour of its
        // own: red for a conflict, gray for an unchecked row, green for a row that can be saved.
        void UseSwatches()
        {
            m_iconCantSave = Swatch(Qt::red);
            m_iconCantSaveDisabled = Swatch(Qt::gray);
        }
    };

    class SlicePushWidgetTargetsTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            // Qt needs its application object before the first widget or pixmap is created, so
            // this comes ahead of the dialog and its swatches.
            VqTest::EditorApplication();
            SliceWorld::SetUp();
            // The entity list is empty, so the rows under test are the ones each test adds itself.
            m_widget = std::make_unique<TargetsProbe>(
                SlicePushWidget::EntityIdList(), std::make_shared<VqToolsFramework::SlicePushWidgetConfig>(), &m_app.Serialize());
            m_widget->UseSwatches();
            m_window = MakeSlice("{D0070000-0000-4000-8000-000000000002}", "Window");
        }
        void TearDown() override
        {
            // The dialog goes first: it was given a pointer to the application's serialize
            // context, and its rows hold addresses and entities of the slices. The window slice is
            // let go next, before the base class takes down the world it was made in.
            m_widget.reset();
            m_window = {};
            SliceWorld::TearDown();
        }

        //! A changed entity row without field rows (a pushable leaf) whose ancestry is the given asset entities.
        FieldTreeItem* ChangedRow(std::vector<VQ::SliceComponent::Ancestor> ancestors, Qt::CheckState state = Qt::Checked)
        {
            // No data node is passed, and the tree as parent makes this a top-level row that the
            // tree deletes.
            FieldTreeItem* row = FieldTreeItem::CreateEntityItem(nullptr, m_widget->m_fieldTree);
            row->m_ancestors.assign(ancestors.begin(), ancestors.end());
            row->setCheckState(0, state);
            // The normal icon is kept under Qt::UserRole, apart from the icon on display, so
            // SetFieldIcon can bring it back after a row has shown red or gray.
            row->setData(0, Qt::UserRole, Swatch(Qt::green));
            return row;
        }
        // Finds the entity in the door asset itself, not in an instance of it. Rows from two
        // instances of the door therefore get the same pointer for the same id, which is how they
        // can name one place in the slice.
        VQ::Entity* DoorEntity(VQ::EntityId id) { return m_door.Get()->GetComponent()->FindEntity(id); }

        std::unique_ptr<TargetsProbe> m_widget;
        SliceData m_window;
    };

    using Services = VQ::ComponentDescriptor::DependencyArrayType;
    constexpr VQ::Crc32 LeverService(0x1E7E0001u);
    constexpr VQ::Crc32 LatchService(0x1A7C0002u);

    //! Provides a service and declares nothing incompatible.
    class Lever : public VQ::Component
    {
    public:
        VQ_COMPONENT(Lever, "{D0070000-0000-4000-8000-0000000000A1}", VQ::Component)
        static void GetProvidedServices(Services& services) { services.push_back(LeverService); }
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Lever>()->Field("pull", &Lever::m_pull);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        int m_pull = 0;
    };

    //! Cannot share an entity with a lever: it declares the lever's service incompatible.
    class Latch : public VQ::Component
    {
    public:
        VQ_COMPONENT(Latch, "{D0070000-0000-4000-8000-0000000000A2}", VQ::Component)
        static void GetProvidedServices(Services& services) { services.push_back(LatchService); }
        // Only this side declares the incompatibility; Lever has no such method. A check that asks
        // just one component of a pair would thus miss it in one of the two row orders.
        static void GetIncompatibleServices(Services& services) { services.push_back(LeverService); }
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Latch>()->Field("locked", &Latch::m_locked);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        bool m_locked = false;
    };

    // Keeps the order of the assets, since callers compare the whole list and the order of targets
    // is part of what they expect.
    std::vector<std::string> Ids(const VQStd::vector<VQ::Data::Asset<VQ::SliceAsset>>& assets)
    {
        std::vector<std::string> ids;
        for (const auto& asset : assets)
        {
            ids.emplace_back(asset.GetId().ToString().c_str());
        }
        return ids;
    }

    TEST_F(SlicePushWidgetTargetsTest, TargetsFollowTheAncestryOrFallBackToEveryTopLevelSlice)
    {
        const Address door = Instantiate(m_door);
        const Address window = m_root.AddSlice(m_window);
        const std::string doorId = m_door.GetId().ToString().c_str();
        const std::string windowId = m_window.GetId().ToString().c_str();

        auto* removed = new FieldTreeItem(m_widget->m_fieldTree);
        removed->m_slicePushType = SlicePushType::Removed;
        removed->m_entityItem = removed;
        // The targets come from the instance addresses: the second ancestor pairs an entity of the
        // door asset with the window's address, and the window is still the second target.
        removed->m_ancestors = { { DoorEntity(PanelId), door }, { DoorEntity(FrameId), window } };
        EXPECT_EQ(Ids(m_widget->GetValidTargetAssetsForField(*removed)), std::vector<std::string>({ doorId, windowId })) << "nearest first";

        // This second top-level row names the door again. The fallback must merge it with the
        // first row's door and window, giving two targets and not three.
        auto* other = new FieldTreeItem(m_widget->m_fieldTree);
        other->m_entityItem = other;
        other->m_slicePushType = SlicePushType::Removed;
        other->m_ancestors = { { DoorEntity(FrameId), door } };
        // An added entity has no ancestors to take targets from, which forces the fallback. The
        // row has no parent, so the unique_ptr owns it.
        std::unique_ptr<FieldTreeItem> added(FieldTreeItem::CreateAddedEntityItem(nullptr));
        EXPECT_EQ(Ids(m_widget->GetValidTargetAssetsForField(*added)), std::vector<std::string>({ doorId, windowId }))
            << "without ancestry: each distinct slice of the top-level rows";
    }

    // Two instances of the door both change the panel, so pushing both to the door would write one
    // entity twice; the third row changes the frame and stays free. Conflicts are mutual: each row
    // lists the other.
    TEST_F(SlicePushWidgetTargetsTest, RowsWritingTheSamePlaceOfTheSameSliceEntityConflict)
    {
        const Address first = Instantiate(m_door);
        const Address second = Instantiate(m_door);
        FieldTreeItem* a = ChangedRow({ { DoorEntity(PanelId), first } });
        FieldTreeItem* b = ChangedRow({ { DoorEntity(PanelId), second } });
        FieldTreeItem* c = ChangedRow({ { DoorEntity(FrameId), second } });
        m_widget->SetupConflictData(m_door.GetId());
        EXPECT_EQ(a->m_conflicts, std::vector<FieldTreeItem*>({ b }));
        EXPECT_EQ(b->m_conflicts, std::vector<FieldTreeItem*>({ a }));
        EXPECT_TRUE(c->m_conflicts.empty()) << "another entity of the slice";
        EXPECT_TRUE(m_widget->GetConflictCount());

        // Computing again for another target replaces the earlier result. The window has no
        // instance among these ancestors, so the partners found for the door must be gone and the
        // count must drop with them.
        m_widget->SetupConflictData(m_window.GetId());
        EXPECT_TRUE(a->m_conflicts.empty()) << "a slice that holds neither";
        EXPECT_FALSE(m_widget->GetConflictCount());
    }

    // Two components that cannot share an entity write the same place of the slice entity they both map to, whichever
    // of them declares the other incompatible and whichever row comes first.
    TEST_F(SlicePushWidgetTargetsTest, ComponentsThatCannotShareTheSliceEntityConflictInEitherOrder)
    {
        // Locals are destroyed in reverse order, so the hierarchies go before the components they
        // were built on, and this context, which they were built with, goes last.
        VQ::SerializeContext serialize;
        Lever::Reflect(&serialize);
        Latch::Reflect(&serialize);
        // Descriptors are given back through ReleaseDescriptor, so the unique_ptr needs this
        // deleter in place of a plain delete.
        const auto release = [](VQ::ComponentDescriptor* descriptor) { descriptor->ReleaseDescriptor(); };
        const std::unique_ptr<VQ::ComponentDescriptor, decltype(release)> leverDescriptor(Lever::CreateDescriptor(), release);
        const std::unique_ptr<VQ::ComponentDescriptor, decltype(release)> latchDescriptor(Latch::CreateDescriptor(), release);
        Lever lever;
        Latch latch;
        InstanceDataHierarchy leverNode;
        leverNode.AddRootInstance(&lever, VQ::VqTypeInfo<Lever>::Uuid());
        leverNode.Build(&serialize, 0);
        InstanceDataHierarchy latchNode;
        latchNode.AddRootInstance(&latch, VQ::VqTypeInfo<Latch>::Uuid());
        latchNode.Build(&serialize, 0);
        // Precondition for the test: rows with equal addresses would conflict for that reason
        // alone, and the service check would not be exercised.
        ASSERT_NE(leverNode.ComputeAddress(), latchNode.ComputeAddress()) << "only the services can tie the two together";

        const Address first = Instantiate(m_door);
        const Address second = Instantiate(m_door);
        for (const bool leverFirst : { true, false })
        {
            SCOPED_TRACE(leverFirst ? "the lever's row first" : "the latch's row first");
            // Deletes the rows of the previous pass, which would otherwise join in as further
            // conflict partners. The data nodes live outside the tree and are used again.
            m_widget->m_fieldTree->clear();
            FieldTreeItem* firstEntity = ChangedRow({ { DoorEntity(PanelId), first } });
            FieldTreeItem* secondEntity = ChangedRow({ { DoorEntity(PanelId), second } });
            // Each field row hangs under an entity row of a different door instance, and both
            // entity rows map to the same panel. Swapping the nodes puts the component that
            // declares the incompatibility second in the first pass and first in the second.
            FieldTreeItem* a = FieldTreeItem::CreateFieldItem(leverFirst ? &leverNode : &latchNode, firstEntity, firstEntity);
            FieldTreeItem* b = FieldTreeItem::CreateFieldItem(leverFirst ? &latchNode : &leverNode, secondEntity, secondEntity);
            a->setCheckState(0, Qt::Checked);
            b->setCheckState(0, Qt::Checked);
            m_widget->SetupConflictData(m_door.GetId());
            EXPECT_EQ(a->m_conflicts, std::vector<FieldTreeItem*>({ b }));
            EXPECT_EQ(b->m_conflicts, std::vector<FieldTreeItem*>({ a }));
            EXPECT_TRUE(m_widget->GetConflictCount());
        }
    }

    TEST_F(SlicePushWidgetTargetsTest, AConflictPartnerOutsideTheTargetIsReportedAndIgnored)
    {
        const Address door = Instantiate(m_door);
        const Address window = m_root.AddSlice(m_window);
        FieldTreeItem* a = ChangedRow({ { DoorEntity(PanelId), door } });
        // Same entity id, but looked up in the window asset and reached through a window instance,
        // so this row has no counterpart in the door. The tree owns the row, and the returned
        // pointer is not needed.
        ChangedRow({ { m_window.Get()->GetComponent()->FindEntity(PanelId), window } });
        m_widget->SetupConflictData(m_door.GetId());
        EXPECT_TRUE(a->m_conflicts.empty());
        // The whole list is compared, so the message must appear exactly once: for the window's
        // row and not for the door's.
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>({ "Cannot find corresponding entity in the target slice while setting up override items in Advanced Push Window." }));
    }

    TEST_F(SlicePushWidgetTargetsTest, TheIconAndTheConflictCountFollowTheCheckStates)
    {
        const Address first = Instantiate(m_door);
        const Address second = Instantiate(m_door);
        // Both rows start unchecked and must still be recorded as partners. The conflict data is
        // computed once here, while the cases below change only the check states.
        FieldTreeItem* a = ChangedRow({ { DoorEntity(PanelId), first } }, Qt::Unchecked);
        FieldTreeItem* b = ChangedRow({ { DoorEntity(PanelId), second } }, Qt::Unchecked);
        m_widget->SetupConflictData(m_door.GetId());

        // Reads the pixel at (1, 1) of the displayed icon, which equals the swatch colour because
        // swatches are solid.
        const auto shown = [](FieldTreeItem* row) { return row->icon(0).pixmap(4, 4).toImage().pixelColor(1, 1); };
        struct Case
        {
            Qt::CheckState m_a;
            Qt::CheckState m_b;
            QColor m_aIcon;
            bool m_conflicts;
        };
        // An unchecked row is gray whatever its partner does. A checked row is green while its
        // partner is unchecked and turns red once both are checked, which is also the one
        // combination that counts as a conflict.
        const Case cases[] = {
            { Qt::Unchecked, Qt::Unchecked, Qt::gray, false },
            { Qt::Checked, Qt::Unchecked, Qt::green, false },
            { Qt::Checked, Qt::Checked, Qt::red, true },
            { Qt::Unchecked, Qt::Checked, Qt::gray, false },
        };
        for (const Case& c : cases)
        {
            a->setCheckState(0, c.m_a);
            b->setCheckState(0, c.m_b);
            m_widget->SetFieldIcon(a);
            EXPECT_EQ(shown(a), c.m_aIcon) << c.m_a << c.m_b;
            EXPECT_EQ(m_widget->GetConflictCount(), c.m_conflicts) << c.m_a << c.m_b;
        }

        std::unique_ptr<FieldTreeItem> unsaveable(FieldTreeItem::CreateAddedEntityItem(nullptr));
        // The blue icon is there to be removed: nothing is stored under Qt::UserRole for this row,
        // so SetFieldIcon has to clear the display and not leave the old icon standing.
        unsaveable->setIcon(0, Swatch(Qt::blue));
        m_widget->SetFieldIcon(unsaveable.get());
        EXPECT_TRUE(unsaveable->icon(0).isNull()) << "a row without a normal icon shows none";
    }

    TEST_F(SlicePushWidgetTargetsTest, OnlyCheckedAddedRowsKeepNewEntitiesInAPushedChildOrder)
    {
        // The frame is deliberately left out of the new child ids below. That makes it an entity
        // the slice already holds, which needs no row to stay in the child order.
        const VQ::EntityId lamp(50), bulb(51), frame(52), blocked(53);
        m_widget->m_newChildEntityIds = { lamp, bulb, blocked };
        // The ban is per asset: it covers the door only, so the same entity may still be pushed to
        // the window.
        m_widget->m_unpushableNewChildEntityIdsPerAsset[m_door.GetId()] = { blocked };
        VQ::Entity lampEntity(lamp, "lamp"), bulbEntity(bulb, "bulb"), blockedEntity(blocked, "blocked");
        for (auto [entity, state] : { std::pair{ &lampEntity, Qt::Checked }, std::pair{ &bulbEntity, Qt::Unchecked },
                                      std::pair{ &blockedEntity, Qt::Checked } })
        {
            FieldTreeItem* row = FieldTreeItem::CreateAddedEntityItem(entity);
            // A row pushes its entity only to the slice selected on it, so a checked lamp row
            // counts for the door and not for the window.
            row->m_selectedAsset = m_door.GetId();
            row->setCheckState(0, state);
            m_widget->m_fieldTree->addTopLevelItem(row);
        }
        EXPECT_TRUE(m_widget->WillPushEntityToAsset(lamp, m_door.GetId()));
        EXPECT_FALSE(m_widget->WillPushEntityToAsset(lamp, m_window.GetId())) << "its row targets another slice";
        EXPECT_FALSE(m_widget->WillPushEntityToAsset(bulb, m_door.GetId())) << "unchecked";
        EXPECT_FALSE(m_widget->WillPushEntityToAsset(blocked, m_door.GetId())) << "the asset may not hold it, whatever the row says";
        // CanPushEntityToAsset follows the ban list alone, while WillPushEntityToAsset also wants
        // a checked row that targets the asset. The blocked row is checked and targets the door,
        // so its refusal can only come from the ban.
        EXPECT_FALSE(m_widget->CanPushEntityToAsset(blocked, m_door.GetId()));
        EXPECT_TRUE(m_widget->CanPushEntityToAsset(blocked, m_window.GetId()));
        EXPECT_TRUE(m_widget->WillPushEntityToAsset(frame, m_door.GetId())) << "an entity already in the slice stays";
    }
} // namespace
