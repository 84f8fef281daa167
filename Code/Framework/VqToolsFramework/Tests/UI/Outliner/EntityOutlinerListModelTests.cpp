/*
 * Exercises the outliner's Qt item model directly, with no view attached, against a small entity
 * tree in a fake editor world. A test alters the fake entities or services, then calls the model
 * or broadcasts an editor notification, and reads the result back through indexes, roles and Qt
 * signals. The model defers part of its work to the event loop, so many checks come in pairs: what
 * has happened before Turn() and what has happened after it. Asserts raised by the model are
 * collected as text in m_trace and compared exactly, and undo marks are read from m_host.
 */
#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/ContainerEntity/ContainerEntityNotificationBus.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <Support/CallbackMatrix.h>

#include <QSignalSpy>

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <unistd.h>

namespace
{
    using VqToolsFramework::EntityOutlinerListModel;
    using Model = EntityOutlinerListModel;

    // Has no behaviour of its own; what counts is the type id. Adding it to an entity is enough
    // for the model to report that entity's icon type and icon path as those of a probe.
    class ProbeStandIn : public VQ::Component
    {
    public:
        // The reflection probe's component type.
        VQ_COMPONENT(ProbeStandIn, "{6EBF2E41-2918-48B8-ACC3-FB115ED09E64}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
    };

    // Refuses renames and the lock and visibility toggles whatever entity is asked about. It
    // affects only entities registered under its handler id in m_uiRegistry, so a test can compare
    // such an entity with an unregistered one.
    class NoTogglesHandler : public VqToolsFramework::EditorEntityUiHandlerBase
    {
    public:
        bool CanRename(VQ::EntityId) const override { return false; }
        bool CanToggleLockVisibility(VQ::EntityId) const override { return false; }
    };

    //! 1 (a, b (c)), 4
    class OutlinerModelTest : public VqTest::OutlinerWorld
    {
    protected:
        // The order matters: the base world must exist before the tree is added to it, and the
        // model is initialised last so that it starts on a filled tree.
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            AddSampleTree();
            m_model = std::make_unique<Model>();
            m_model->Initialize();
        }
        // The model goes first, while the world it listens to is still up. Left to the member's
        // destructor, it would outlive the world, because the fixture is destroyed only after
        // TearDown.
        void TearDown() override
        {
            m_model.reset();
            OutlinerWorld::TearDown();
        }
        // Looks the index up by entity id, not by position. It also yields a valid index for an id
        // that has no entity, which the test of deleted entities relies on.
        QModelIndex Row(VQ::u64 id, int column = 0) { return m_model->GetIndexFromEntity(VQ::EntityId(id), column); }
        QVariant Data(VQ::u64 id, int column, int role) { return m_model->data(Row(id, column), role); }

        std::unique_ptr<Model> m_model;
    };

    // Checks the two ways to an index, by position and by entity id, against each other on the
    // sample tree.
    TEST_F(OutlinerModelTest, RowsFollowTheEntityHierarchy)
    {
        EXPECT_EQ(m_model->rowCount(), 2);
        EXPECT_EQ(m_model->columnCount(), 5);
        const QModelIndex alpha = m_model->index(0, 0);
        EXPECT_EQ(m_model->GetEntityFromIndex(alpha), VQ::EntityId(1));
        EXPECT_EQ(m_model->rowCount(alpha), 2);
        // Column 2 of the same row as Alpha must report 0 children although Alpha has 2. This is
        // the usual Qt tree convention, where children hang from the first column.
        EXPECT_EQ(m_model->rowCount(m_model->index(0, 2)), 0) << "only the name column has children";

        const QModelIndex charlie = m_model->index(1, 0, alpha);
        EXPECT_EQ(m_model->GetEntityFromIndex(charlie), VQ::EntityId(3));
        EXPECT_EQ(m_model->parent(charlie), alpha);
        EXPECT_FALSE(m_model->parent(alpha).isValid());
        // Entity 5 is the first child of entity 3, so the lookup by id and the lookup by row 0
        // below Charlie must produce equal indexes, column included.
        EXPECT_EQ(Row(5, 2), m_model->index(0, 2, charlie));
        EXPECT_FALSE(m_model->GetIndexFromEntity(VQ::EntityId()).isValid());
        // Checked before the deliberate bad request below, so that the one assert expected
        // afterwards can only come from that request.
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Alpha has rows 0 and 1, so row 7 has no child behind it. The request is reported through
        // an assert and does not end the test.
        m_model->index(7, 0, alpha);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "No child found for parent" });
    }

    TEST_F(OutlinerModelTest, DisplayDataPerColumn)
    {
        // These four changes feed the cases below: hiding 2 makes its parent 1 partially visible,
        // while locking and selecting 5 must show on 1 through the level in between, entity 3.
        Fake(2).m_visible = false;
        Fake(5).m_locked = true;
        Fake(4).m_sortIndex = 12;
        Select({ 5 });

        EXPECT_EQ(Data(2, 0, Qt::DisplayRole).toString(), "Bravo");
        EXPECT_EQ(Data(2, 0, Qt::EditRole).toString(), "Bravo");
        EXPECT_EQ(Data(2, 1, Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(Data(3, 1, Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(Data(5, 2, Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(Data(3, 2, Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(Data(3, 1, Qt::ToolTipRole).toString(), "Show/Hide Entity");
        EXPECT_EQ(Data(3, 2, Qt::ToolTipRole).toString(), "Lock/Unlock Entity (Locked means the entity cannot be moved in the viewport)");
        EXPECT_EQ(Data(3, 1, Qt::SizeHintRole).toSize(), QSize(20, 20));
        // Column 4 shows the sort index, here the 12 set above.
        EXPECT_EQ(Data(4, 4, Qt::DisplayRole).toULongLong(), 12u);

        struct Case
        {
            VQ::u64 m_entity;
            int m_role;
            QVariant m_expected;
        };
        // The partial and child roles speak of descendants, not of the entity itself. Entity 5 is
        // locked yet not partially locked, as it has nothing below it; 3 is not partially visible,
        // because the hidden entity 2 is its sibling. The child count of 1 is 2, as grandchild 5
        // is not counted.
        const Case cases[] = {
            { 5, Model::EntityIdRole, QVariant::fromValue<qulonglong>(5) },
            { 5, Model::SelectedRole, true },
            { 3, Model::SelectedRole, false },
            { 1, Model::ChildSelectedRole, true },
            { 4, Model::ChildSelectedRole, false },
            { 1, Model::PartiallyVisibleRole, true },
            { 3, Model::PartiallyVisibleRole, false },
            { 1, Model::PartiallyLockedRole, true },
            { 5, Model::PartiallyLockedRole, false },
            { 1, Model::VisibilityOverriddenRole, false },
            { 1, Model::LockOverriddenRole, false },
            { 1, Model::ChildCountRole, 2 },
            { 1, Model::ExpandedRole, false },
            { 1, Model::PassesFilterRole, true },
        };
        for (const Case& c : cases)
        {
            // The custom roles describe the entity and not the cell, so the answer must be the
            // same in these columns. Column 3 is left out here and must give an invalid variant
            // instead.
            for (int column : { 0, 1, 2, 4 })
            {
                EXPECT_EQ(Data(c.m_entity, column, c.m_role), c.m_expected) << c.m_entity << " role " << c.m_role << " column " << column;
            }
            EXPECT_FALSE(Data(c.m_entity, 3, c.m_role).isValid()) << "the spacer column holds nothing";
        }
        // Probes both sides of the custom roles: the bare user role, which is not one of them, and
        // the value one past the last.
        EXPECT_FALSE(Data(1, 0, Qt::UserRole).isValid());
        EXPECT_FALSE(Data(1, 0, Model::LastRole + 1).isValid());
        EXPECT_FALSE(m_model->data(QModelIndex(), Model::EntityIdRole).isValid());
    }

    TEST_F(OutlinerModelTest, ItemDataCarriesTheCustomRolesWhereTheyExist)
    {
        const QMap<int, QVariant> name = m_model->itemData(Row(1, 0));
        EXPECT_FALSE(name.contains(Qt::UserRole));
        // Walks the enum by number, so it needs the custom roles to stay consecutive from
        // PassesFilterRole to LastRole. A role added in between is covered without a change here.
        for (int role = Model::PassesFilterRole; role <= Model::LastRole; ++role)
        {
            EXPECT_TRUE(name.contains(role)) << role;
        }
        EXPECT_EQ(name.value(Qt::DisplayRole).toString(), "Alpha");
        EXPECT_TRUE(m_model->itemData(Row(1, 3)).isEmpty());

        NoTogglesHandler handler;
        // From here entity 1 has the refusing handler. Its two toggle columns, 1 and 2, lose even
        // the custom roles, while column 4 keeps them.
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(1), handler.GetHandlerId()));
        EXPECT_TRUE(m_model->itemData(Row(1, 1)).isEmpty()) << "a handler that forbids toggles empties the toggle cells";
        EXPECT_FALSE(Data(1, 2, Qt::CheckStateRole).isValid());
        EXPECT_FALSE(Data(1, 2, Model::EntityIdRole).isValid());
        EXPECT_TRUE(m_model->itemData(Row(1, 4)).contains(Model::EntityIdRole));
    }

    TEST_F(OutlinerModelTest, NamesCarryTheSearchHighlightOnlyWhilePainting)
    {
        m_model->SearchStringChanged("rav");
        EXPECT_EQ(Data(2, 0, Qt::DisplayRole).toString(), "Bravo");
        // The flag is static and so outlives this test's model. The painted texts are gathered in
        // locals and the flag is cleared before any comparison, which keeps it from leaking into
        // later tests.
        Model::s_paintingName = true;
        const QString painted = Data(2, 0, Qt::DisplayRole).toString();
        m_model->SearchStringChanged("");
        const QString unfiltered = Data(2, 0, Qt::DisplayRole).toString();
        // The search is empty by now, so this shows that escaping does not depend on there being a
        // match to highlight.
        Object(4).SetName("R&D <old>");
        const QString escaped = Data(4, 0, Qt::DisplayRole).toString();
        Model::s_paintingName = false;
        EXPECT_EQ(escaped, "R&amp;D &lt;old&gt;") << "painted names are rich text, so their own characters are escaped";
        EXPECT_EQ(Data(4, 0, Qt::DisplayRole).toString(), "R&D <old>");
        // The match lies inside the name, so Bravo is cut into B, the highlighted rav and o.
        EXPECT_EQ(painted, "B<span style=\"background-color: #707070\">rav</span>o");
        EXPECT_EQ(unfiltered, "Bravo");
    }

    TEST_F(OutlinerModelTest, IconsAndTooltips)
    {
        Object(2).AddComponent(new ProbeStandIn());
        Object(3).SetRuntimeActiveByDefault(false);
        EXPECT_EQ(m_model->GetEntityIconType(VQ::EntityId(2)), 2);
        // Entity 4 exists but has no component that gives it an icon type, and 99 does not exist
        // at all; both get the same answer.
        EXPECT_EQ(m_model->GetEntityIconType(VQ::EntityId(4)), Model::NoIconType);
        EXPECT_EQ(m_model->GetEntityIconType(VQ::EntityId(99)), Model::NoIconType);
        EXPECT_EQ(m_model->GetEntityIconPath(VQ::EntityId(2)), ":/Entity/reflection_probe.svg");
        // An entity that starts inactive gets its own icon in place of the general one, which
        // entity 4 shows in the next check.
        EXPECT_EQ(m_model->GetEntityIconPath(VQ::EntityId(3)), ":/Entity/entity_notactive.svg");
        EXPECT_EQ(m_model->GetEntityIconPath(VQ::EntityId(4)), ":/Entity/entity.svg");
        // The comparison is exact, so the space after the closing bracket is part of what is
        // expected.
        EXPECT_EQ(Data(3, 0, Qt::ToolTipRole).toString(), "(Not Active on Start) ");
        EXPECT_EQ(Data(4, 0, Qt::ToolTipRole).toString(), "");
        EXPECT_FALSE(Data(4, 0, Qt::DecorationRole).value<QIcon>().isNull());
    }

    // A QIcon made from a bad path reports no error by itself, so each icon is rendered and its
    // pixels are inspected.
    TEST_F(OutlinerModelTest, EveryIconTheOutlinerNamesCanBeDrawn)
    {
        for (const char* path : { ":/Entity/post_processing.svg", ":/Entity/GI.svg", ":/Entity/reflection_probe.svg",
                                  ":/Entity/parallel_light.svg", ":/Entity/point_light.svg", ":/Entity/spot_light.svg",
                                  ":/Entity/polygon_light.svg", ":/Entity/area_light.svg", ":/Entity/camera.svg",
                                  ":/Entity/global_sky.svg", ":/Entity/entity.svg", ":/Entity/entity_editoronly.svg",
                                  ":/Entity/entity_notactive.svg", ":/Entity/entity_group_collapsed.svg",
                                  ":/Entity/entity_group_expansion.svg", ":/Entity/readonly.svg" })
        {
            const QImage image = QIcon(path).pixmap(16, 16).toImage();
            // Catches a path that yields no picture at all; the pixel scan that follows catches a
            // picture that loads but is blank.
            ASSERT_FALSE(image.isNull()) << path;
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
            {
                for (int x = 0; x < image.width() && !drawn; ++x)
                {
                    // One pixel that is not fully transparent is enough. Both loops test the flag,
                    // so the scan stops at the first one found.
                    drawn = qAlpha(image.pixel(x, y)) > 0;
                }
            }
            EXPECT_TRUE(drawn) << path;
        }
    }

    TEST_F(OutlinerModelTest, FlagsPerColumnFocusAndReadOnly)
    {
        const Qt::ItemFlags nameFlags =
            Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled | Qt::ItemIsEditable;
        // The invalid index stands for the root of the tree. It accepts drops, which is what lets
        // an entity be dropped at the top level, but nothing else.
        EXPECT_EQ(m_model->flags(QModelIndex()), Qt::ItemIsDropEnabled);
        EXPECT_EQ(m_model->flags(Row(2, 0)), nameFlags);
        // The toggles keep the base flags and are never dragged, dropped on or edited.
        EXPECT_EQ(m_model->flags(Row(2, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_EQ(m_model->flags(Row(2, 2)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The spacer column differs from the toggles in one flag: it accepts drops.
        EXPECT_EQ(m_model->flags(Row(2, 3)), Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);

        m_services.m_readOnly = { 2 };
        // Read-only takes away editing and dropping onto the row, but the entity can still be
        // selected and dragged.
        EXPECT_EQ(m_model->flags(Row(2, 0)), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);

        NoTogglesHandler handler;
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(3), handler.GetHandlerId()));
        // The handler's refusal to rename removes the editable flag alone; the rest of the name
        // cell's flags stay.
        EXPECT_EQ(m_model->flags(Row(3, 0)), nameFlags & ~Qt::ItemIsEditable);

        // Being out of focus overrides everything else: no column keeps even the enabled or
        // selectable flag.
        m_services.m_outOfFocus = { 4 };
        for (int column = 0; column < 5; ++column)
        {
            EXPECT_EQ(m_model->flags(Row(4, column)), Qt::NoItemFlags) << column;
        }
    }

    TEST_F(OutlinerModelTest, RenamingIsOneUndoStepAndOnlyWhenTheNameChanges)
    {
        // The current name and an empty name are both refused, and neither may leave an undo step
        // behind.
        EXPECT_FALSE(m_model->setData(Row(2, 0), QString("Bravo"), Qt::EditRole));
        EXPECT_FALSE(m_model->setData(Row(2, 0), QString(), Qt::EditRole));
        EXPECT_TRUE(m_host.m_dirty.empty()) << "no undo step without a change";
        EXPECT_EQ(Object(2).GetName(), "Bravo");

        // The call answers false for a successful rename as well, so success has to be read from
        // the entity's name and the dirty list, not from the return value.
        EXPECT_FALSE(m_model->setData(Row(2, 0), QString("Bravissimo"), Qt::EditRole));
        EXPECT_EQ(Object(2).GetName(), "Bravissimo");
        EXPECT_EQ(m_host.m_dirty, (VqToolsFramework::EntityIdList{ VQ::EntityId(2) }));
        EXPECT_TRUE(m_host.m_stack.CanUndo());

        // The entity object is removed while its id still gives an index, as when an edit is
        // committed late. The model must report this through an assert and not touch a missing
        // entity.
        m_objects.erase(4);
        m_model->setData(Row(4, 0), QString("Foxtrot"), Qt::EditRole);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Outliner entry cannot locate entity with name: " });
    }

    // A name field opened while the entity could be renamed is committed after it no longer can (it went read-only
    // with its prefab, its handler now refuses, or the focus moved away): the model, not the view, refuses then.
    TEST_F(OutlinerModelTest, ARenameOfAnEntityThatMayNoLongerBeRenamedChangesNothing)
    {
        NoTogglesHandler handler;
        // Each case withdraws the right to rename in a different way. The ASSERT_TRUE inside the
        // second lambda leaves only that lambda on failure, not the test.
        const std::pair<const char*, std::function<void()>> cases[] = {
            { "read-only", [this] { m_services.m_readOnly = { 2 }; } },
            { "handler refuses renames", [this, &handler] { ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(2), handler.GetHandlerId())); } },
            { "outside the focus", [this] { m_services.m_outOfFocus = { 2 }; } },
        };
        for (const auto& [what, take] : cases)
        {
            // Undoes what the previous case did, so that a refusal can only be due to the case at
            // hand.
            m_services.m_readOnly.clear();
            m_services.m_outOfFocus.clear();
            m_uiRegistry.UnregisterEntity(VQ::EntityId(2));
            // Without this check a case could pass merely because the name had not been editable
            // in the first place.
            ASSERT_TRUE(m_model->flags(Row(2, 0)) & Qt::ItemIsEditable) << what << ": the field could be opened";
            take();
            EXPECT_FALSE(m_model->setData(Row(2, 0), QString("Renamed"), Qt::EditRole)) << what;
            EXPECT_EQ(Object(2).GetName(), "Bravo") << what;
            EXPECT_TRUE(m_host.m_dirty.empty()) << what << ": no undo step";
        }
    }

    // Taking its new name announces it; a listener may delete the entity then, and the rename marks the entity it
    // renamed dirty by its id, without reading the deleted entity.
    TEST_F(OutlinerModelTest, ARenameWhoseListenerDeletesTheEntityMarksItDirtyByItsId)
    {
        // Runs a given action from inside the name notification, that is, while the model is still
        // in the middle of setData. It disconnects in its destructor because it is a local that
        // goes out of scope before the world is torn down.
        struct Deleter : VQ::EntityBus::Handler
        {
            ~Deleter() override { BusDisconnect(); }
            void OnEntityNameChanged(const VQStd::string&) override { m_delete(); }
            std::function<void()> m_delete;
        };
        Object(2).Init();
        Object(2).Activate(); // an entity tells of its new name only while active
        Deleter deleter;
        deleter.m_delete = [this]
        {
            // The entity is active at this point, so it is deactivated before it is destroyed.
            Object(2).Deactivate();
            m_objects.erase(2);
        };
        deleter.BusConnect(VQ::EntityId(2));

        // The path is setData, the entity's new name, the listener, the deletion, and then back
        // into setData, which still has to mark entity 2 dirty. Only the id is usable by then.
        m_model->setData(Row(2, 0), QString("Gone"), Qt::EditRole);
        EXPECT_EQ(m_objects.count(2), 0u);
        EXPECT_EQ(m_host.m_dirty, (VqToolsFramework::EntityIdList{ VQ::EntityId(2) }));
    }

    TEST_F(OutlinerModelTest, ACheckStateToggleFollowsTheColumnNotTheValue)
    {
        // Unchecked is passed twice on purpose. The first call hides entity 2 and the second shows
        // it again, so the value does not choose the state; the column chooses between visibility
        // and lock.
        m_model->setData(Row(2, 1), int(Qt::Unchecked), Qt::CheckStateRole);
        EXPECT_FALSE(Fake(2).m_visible);
        m_model->setData(Row(2, 1), int(Qt::Unchecked), Qt::CheckStateRole);
        EXPECT_TRUE(Fake(2).m_visible) << "the second call toggles back";
        m_model->setData(Row(2, 2), int(Qt::Checked), Qt::CheckStateRole);
        EXPECT_TRUE(Fake(2).m_locked);

        // Three toggles that must be ignored: entity 3 is read-only, entity 4 has the refusing
        // handler, and for entity 1 the value cannot be read as a check state.
        m_services.m_readOnly = { 3 };
        m_model->setData(Row(3, 1), int(Qt::Unchecked), Qt::CheckStateRole);
        NoTogglesHandler handler;
        ASSERT_TRUE(m_uiRegistry.RegisterEntity(VQ::EntityId(4), handler.GetHandlerId()));
        m_model->setData(Row(4, 2), int(Qt::Checked), Qt::CheckStateRole);
        m_model->setData(Row(1, 1), QString("not a state"), Qt::CheckStateRole);
        EXPECT_TRUE(Fake(3).m_visible);
        EXPECT_FALSE(Fake(4).m_locked);
        EXPECT_TRUE(Fake(1).m_visible);
    }

    TEST_F(OutlinerModelTest, ChangesOfOneTurnAreAnnouncedInOnePass)
    {
        Turn(); // the first pass filters the whole tree
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy selected(m_model.get(), &Model::SelectEntity);
        m_model->QueueEntityUpdate(VQ::EntityId(2));
        // A repeated request within one turn must merge with the first one.
        m_model->QueueEntityUpdate(VQ::EntityId(2));
        // Queues the ancestors of 5, which are 3 and 1, but not 5 itself. Together with entity 2
        // this makes the three signals expected below.
        m_model->QueueAncestorUpdate(VQ::EntityId(5));
        EXPECT_EQ(changed.count(), 0) << "nothing is sent before the event loop turns";
        Turn();
        ASSERT_EQ(changed.count(), 3) << "entities 2, 3 and 1, once each";
        for (const QList<QVariant>& signal : changed)
        {
            const QModelIndex from = signal[0].toModelIndex();
            const QModelIndex to = signal[1].toModelIndex();
            // Each signal covers a single row, from column 0 to column 3.
            EXPECT_EQ(from.column(), 0);
            EXPECT_EQ(to.column(), 3);
            EXPECT_EQ(from.row(), to.row());
            EXPECT_NE(m_model->GetEntityFromIndex(from), VQ::EntityId(5));
        }

        // A lock change swallows the next selection announcement.
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedLocked, VQ::EntityId(4), true);
        // This announcement for 4 is the one swallowed after its lock change. The next, for 5,
        // gets through, so exactly one signal arrives and it carries 5.
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, VQ::EntityId(4), true);
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, VQ::EntityId(5), true);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected[0][0].value<VQ::EntityId>(), VQ::EntityId(5));
        EXPECT_TRUE(m_model->IsExpanded(VQ::EntityId(3))) << "selecting expands the ancestors";
        EXPECT_TRUE(m_model->IsExpanded(VQ::EntityId(1)));
        // Turning automatic expansion off must not silence the selection signal, hence the count
        // goes from 1 to 2.
        m_model->EnableAutoExpand(false);
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, VQ::EntityId(4), true);
        EXPECT_EQ(selected.count(), 2);
    }

    TEST_F(OutlinerModelTest, AfterAnEntityInfoResetEveryTopLevelRowIsExpanded)
    {
        QSignalSpy enable(m_model.get(), &Model::EnableSelectionUpdates);
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoResetBegin);
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoResetEnd);
        m_model->QueueEntityUpdate(VQ::EntityId(2)); // ignored while the reset is pending
        // The end of the reset is itself deferred, so nothing is expanded until the event loop
        // turns.
        EXPECT_FALSE(m_model->IsExpanded(VQ::EntityId(1)));
        Turn();
        EXPECT_TRUE(m_model->IsExpanded(VQ::EntityId(1)));
        EXPECT_TRUE(m_model->IsExpanded(VQ::EntityId(4)));
        // Only the top-level rows 1 and 4 are opened; 3 is a child of 1 and stays closed.
        EXPECT_FALSE(m_model->IsExpanded(VQ::EntityId(3)));
        // Selection updates are switched off and then on again, in that order, one signal for
        // each.
        ASSERT_EQ(enable.count(), 2);
        EXPECT_FALSE(enable[0][0].toBool());
        EXPECT_TRUE(enable[1][0].toBool());
    }

    // Separates the two reactions to a container change: the rows are refreshed immediately, while
    // the filter is reapplied later and once for the whole turn.
    TEST_F(OutlinerModelTest, ContainerStatusChangesOfOneTurnReapplyTheFilterOnce)
    {
        QSignalSpy reapply(m_model.get(), &Model::ReapplyFilter);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        VqToolsFramework::ContainerEntityNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::ContainerEntityNotifications::OnContainerEntityStatusChanged, VQ::EntityId(1), true);
        VqToolsFramework::ContainerEntityNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::ContainerEntityNotifications::OnContainerEntityStatusChanged, VQ::EntityId(3), false);
        ASSERT_EQ(changed.count(), 2) << "the children of each container are refreshed at once";
        EXPECT_EQ(changed[0][0].toModelIndex(), m_model->index(0, 0, Row(1)));
        // Alpha has two children, so the refreshed block runs from row 0 to row 1 and spans all
        // five columns, 0 to 4.
        EXPECT_EQ(changed[0][1].toModelIndex(), m_model->index(1, 4, Row(1)));
        EXPECT_EQ(reapply.count(), 0);
        Turn();
        EXPECT_EQ(reapply.count(), 1);
    }

    TEST_F(OutlinerModelTest, RowsInsertedAndRemovedFollowTheNotifications)
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        // The selection names id 6 before that entity is added, so the entity is already selected
        // when its row appears.
        Select({ 6 });
        Add(6, 4, "Golf");
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildBegin, VQ::EntityId(4), VQ::EntityId(6));
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildEnd, VQ::EntityId(4), VQ::EntityId(6));
        ASSERT_EQ(inserted.count(), 1);
        EXPECT_EQ(inserted[0][0].toModelIndex(), Row(4));
        // Entity 6 is the first child of 4, so it is inserted at row 0.
        EXPECT_EQ(inserted[0][1].toInt(), 0);
        EXPECT_TRUE(m_model->IsExpanded(VQ::EntityId(4))) << "a selected newcomer opens its ancestors";

        // Created after the insertion, so it counts only what the deferred pass announces.
        QSignalSpy selected(m_model.get(), &Model::SelectEntity);
        Turn();
        ASSERT_EQ(selected.count(), 1) << "the newcomer's selection is announced again";
        EXPECT_TRUE(selected[0][1].toBool());

        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedRemoveChildBegin, VQ::EntityId(1), VQ::EntityId(3));
        // The child leaves the list between the begin and end notifications. The model has to find
        // the row at the beginning, while 3 is still listed: it is the second child of 1, hence
        // row 1 in the signal.
        Fake(1).m_children.pop_back();
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedRemoveChildEnd, VQ::EntityId(1), VQ::EntityId(3));
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed[0][1].toInt(), 1);
        EXPECT_EQ(m_model->rowCount(Row(1)), 1);
    }

    // Hands the model to a shared matrix that acts from inside a selection callback. The functions
    // below tell the matrix how to create a model, listen to it, provoke the signal, query it and
    // reset it.
    TEST_F(OutlinerModelTest, WhatASelectionListenerDoesDuringAPassLeavesTheModelWorking)
    {
        // The pass announces the selection of a restored entity (Echo, which has no children) to the model's listeners.
        VqTest::CallbackCalls<Model> calls;
        // The turn lets the first pass finish before a listener is attached, so that the callback
        // comes from the trigger and not from start-up.
        calls.make = []
        {
            auto model = std::make_unique<Model>();
            model->Initialize();
            Turn();
            return model;
        };
        calls.subscribe = [](Model& model, std::function<void()> callback) -> std::shared_ptr<void>
        {
            auto connection = std::make_shared<QMetaObject::Connection>(
                QObject::connect(&model, &Model::SelectEntity, [callback](VQ::EntityId, bool) { callback(); }));
            // The returned handle disconnects when its last owner lets go. Its deleter holds the
            // shared connection, which keeps the connection object alive until then.
            return std::shared_ptr<void>(connection.get(), [connection](void*) { QObject::disconnect(*connection); });
        };
        // Restoring the selection only queues work; the signal is sent during the turn.
        calls.trigger = [](Model& model)
        {
            model.RestoreDescendantSelection(VQ::EntityId(4));
            Turn();
        };
        calls.ask = [](Model& model)
        {
            (void)model.rowCount();
            (void)model.data(model.GetIndexFromEntity(VQ::EntityId(4)), Model::SelectedRole);
        };
        // Goes over the bus and not to the model passed in, so the fixture's own m_model hears the
        // reset too.
        calls.clear = [](Model&)
        {
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoResetBegin);
            VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoResetEnd);
        };
        // A Qt model goes with deleteLater from inside its own signals, as any item model.
        calls.destroyableFromInside = false;
        VqTest::RunCallbackMatrix(calls);
    }

    TEST_F(OutlinerModelTest, InitializedTwiceOrDestroyedWithItsPassesQueuedTheModelStaysSound)
    {
        // Initialised twice: each notification still reaches the model once.
        m_model->Initialize();
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        VqToolsFramework::ContainerEntityNotificationBus::Event(
            m_context.m_contextId, &VqToolsFramework::ContainerEntityNotifications::OnContainerEntityStatusChanged, VQ::EntityId(1), true);
        // A second connection to the bus would show up here as 2.
        EXPECT_EQ(changed.count(), 1);

        // Destroyed with an update pass, a reset's end and a filter reapply queued: none of them runs on it afterwards.
        m_model->QueueEntityUpdate(VQ::EntityId(2));
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoResetBegin);
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoResetEnd);
        m_model.reset();
        Turn();
        // Sent when no model is left in this test, to show that the destroyed one has also let go
        // of the notification bus.
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(&VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, VQ::EntityId(4), true);
        // A new model on the same world must start normally, with the two top-level rows, after
        // the old one was destroyed with work pending.
        m_model = std::make_unique<Model>();
        m_model->Initialize();
        EXPECT_EQ(m_model->rowCount(), 2);
    }

    // Parent links come from stored data and may loop; a loop out of the root's reach must not trap the walks up
    // and down the hierarchy that a selection, a focus change or an added child starts.
    TEST_F(OutlinerModelTest, AnIndexOfAnEntityNoOneKnowsOrOutsideTheRowsAnswersTheDefaults)
    {
        // A view may keep an index past its entity's deletion, and a caller may ask for a row the parent lacks.
        const QModelIndex gone = Row(99);
        ASSERT_TRUE(gone.isValid());
        const QMap<int, QVariant> roles = m_model->itemData(gone);
        EXPECT_EQ(roles.value(Qt::DisplayRole).toString(), "");
        EXPECT_EQ(roles.value(Model::EntityIdRole).toULongLong(), 99u);
        EXPECT_EQ(roles.value(Model::PassesFilterRole).toBool(), true);
        EXPECT_EQ(roles.value(Model::SelectedRole).toBool(), false);
        EXPECT_EQ(roles.value(Model::ChildSelectedRole).toBool(), false);
        EXPECT_EQ(roles.value(Model::PartiallyVisibleRole).toBool(), false);
        EXPECT_EQ(roles.value(Model::ChildCountRole).toInt(), 0);
        EXPECT_EQ(m_model->rowCount(gone), 0);
        EXPECT_EQ(Data(99, 4, Qt::DisplayRole).toULongLong(), 0u);
        EXPECT_FALSE(roles.contains(Qt::UserRole));

        // The top level has rows 0 and 1, so these are one below the first, one past the last and
        // one far outside.
        for (int row : { -1, 2, 1000000 })
        {
            SCOPED_TRACE(row);
            const QModelIndex outside = m_model->index(row, 0);
            EXPECT_FALSE(m_model->data(outside, Qt::DisplayRole).isValid());
            EXPECT_TRUE(m_model->itemData(outside).isEmpty());
        }
        // One assert for each of the three index calls. Reading data from the resulting indexes,
        // or from the index of 99 above, must add none.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(3, "No child found for parent"));
    }

    TEST_F(OutlinerModelTest, WalksAlongAParentLoopEnd)
    {
        using Notifications = VqToolsFramework::EditorEntityInfoNotifications;
        using NotificationBus = VqToolsFramework::EditorEntityInfoNotificationBus;
        // The name goes into the failure message; start sends the notification whose walk along
        // the hierarchy is under test.
        struct Case
        {
            const char* name;
            std::function<void(Model&)> start;
        };
        const Case cases[] = {
            { "selection", [](Model&) { NotificationBus::Broadcast(&Notifications::OnEntityInfoUpdatedSelection, VQ::EntityId(5), true); } },
            { "focus change",
                [this](Model&)
                {
                    VqToolsFramework::FocusModeNotificationBus::Event(m_context.m_contextId,
                        &VqToolsFramework::FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(), VQ::EntityId(5));
                } },
            { "added child",
                [](Model&)
                {
                    NotificationBus::Broadcast(&Notifications::OnEntityInfoUpdatedAddChildBegin, VQ::EntityId(3), VQ::EntityId(1));
                    NotificationBus::Broadcast(&Notifications::OnEntityInfoUpdatedAddChildEnd, VQ::EntityId(3), VQ::EntityId(1));
                } },
        };
        // 1 Alpha moves under its own grandchild 3 Charlie: 1 -> 3 -> 1, 5 Delta below 3.
        auto& rootChildren = Fake(0).m_children;
        // Alpha is taken out of the root's children, then given 3 as its parent, while 3 keeps 1
        // as its own. Both directions now loop: up by the parent links and down by the child
        // lists.
        rootChildren.erase(std::find(rootChildren.begin(), rootChildren.end(), VQ::EntityId(1)));
        Fake(1).m_parent = VQ::EntityId(3);
        Fake(3).m_children.push_back(VQ::EntityId(1));
        m_host.m_selection = { VQ::EntityId(5) };
        // Work queued so far runs here, in the parent process, so that it does not mix with the
        // cases.
        Turn();
        // What a case expands stays in its child process, so the cases do not affect each other.
        // The child leaves through _Exit, which skips destructors, with 0 only if both 3 and 1
        // were expanded. Merely ending is therefore not enough: the walk must also have done its
        // work.
        for (const Case& c : cases)
        {
            // In a child of its own: an endless walk is cut short by the alarm, a walk down too deep by the stack.
            EXPECT_EXIT(
                {
                    ::alarm(10);
                    c.start(*m_model);
                    Turn();
                    std::_Exit(m_model->IsExpanded(VQ::EntityId(3)) && m_model->IsExpanded(VQ::EntityId(1)) ? 0 : 3);
                },
                testing::ExitedWithCode(0), "")
                << c.name << ": exit code 3: the ancestors were not expanded; a signal: the walk never ended";
        }
    }
} // namespace
