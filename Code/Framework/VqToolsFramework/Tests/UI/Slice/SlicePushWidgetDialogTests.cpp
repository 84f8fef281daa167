#include "Slice/SliceCommitWorld.h"
#include "Slice/SliceToolingStandIns.h"

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/Slice/NoChangesOverlay.h>
#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqCore/Serialization/EditContext.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::FieldTreeItem;
    using VqToolsFramework::SlicePushWidget;

    //! Two shown numbers of a slice entity.
    class PushComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(PushComponent, "{5B0E7C1D-2F44-4E8A-9C61-3D7A0B9E1F26}", VQ::Component);
        // The edit part is skipped when the context has no edit context, so that must be created
        // before this runs, or the fields are not described for editing.
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<PushComponent, VQ::Component>()
                    ->Field("Level", &PushComponent::m_level)
                    ->Field("Width", &PushComponent::m_width)
                    ->Field("Mark", &PushComponent::m_mark);
                if (VQ::EditContext* edit = serialize->GetEditContext())
                {
                    edit->Class<PushComponent>("Push", "")
                        ->DataElement(0, &PushComponent::m_level, "Level", "")
                        ->DataElement(0, &PushComponent::m_width, "Width", "")
                        // Never a row of its own: it goes along whenever another field of the entity is pushed and it differs.
                        ->DataElement(0, &PushComponent::m_mark, "Mark", "")
                        ->Attribute(VQ::AttributeId(VqToolsFramework::Visibility::AttributeId), VqToolsFramework::Visibility::Hide)
                        ->Attribute(VQ::AttributeId(SliceFlagsAttributeId),
                            VQ::u32(VqToolsFramework::SliceUtilities::PushWithEntity | VqToolsFramework::SliceUtilities::PushWithEntityIfDifferent));
                }
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // These defaults are what the door asset holds. A live value of 5 for the level therefore
        // differs from the 1 in the slice and becomes a change, while an untouched width stays at
        // 2.
        int m_level = 1;
        int m_width = 2;
        int m_mark = 0;
        static constexpr VQ::u32 SliceFlagsAttributeId = 0xA447E1FB;
    };

    //! The dialog with its parts reachable from the tests.
    class DialogProbe : public SlicePushWidget
    {
    public:
        using SlicePushWidget::SlicePushWidget;
        using SlicePushWidget::m_changedCheckBox;
        using SlicePushWidget::m_fieldTree;
        using SlicePushWidget::m_pushButton;
        using SlicePushWidget::m_sliceInstances;
        using SlicePushWidget::m_sliceTargetTitle;
        using SlicePushWidget::m_sliceTargetTree;
        using SlicePushWidget::m_warningTitle;
        using SlicePushWidget::m_warningTree;
        using SlicePushWidget::m_warningWidget;
        using SlicePushWidget::OnAssetReloaded;
        using SlicePushWidget::ProcessInvalidReferences;
        using SlicePushWidget::m_entityToInvalidReferenceSlice;
        // Tells whether the dialog is still connected for this asset and would hear of its reload.
        // The tests use it to see when the dialog lets go of a slice and when it takes it up
        // again.
        bool Watches(const VQ::Data::AssetId& id) const { return VQ::Data::AssetBus::MultiHandler::BusIsConnectedId(id); }
    };

    // Holds one door slice with a frame and a panel, one live instance of it, and at most one open
    // dialog. Derived fixtures alter the door through PrepareDoor, which runs before the instance
    // is made.
    class SlicePushDialogTest : public SliceCommitTest
    {
    protected:
        void SetUp() override
        {
            VqTest::EditorApplication();
            SliceCommitTest::SetUp();
            // Must come before Reflect, which looks for the edit context and describes the fields
            // only if there is one.
            m_app.Serialize().CreateEditContext();
            PushComponent::Reflect(&m_app.Serialize());
            m_descriptor = PushComponent::CreateDescriptor();
            // This entry gives the door's id its path. Tests that clear the map get a target whose
            // path cannot be resolved.
            m_catalog.m_ids["slices/door.slice"] = m_door.GetId();
            m_assets.m_relativePaths[m_target] = "slices/door.slice";
            // Only the frame gets the component; the panel stays without, which is why it has no
            // change of its own in most tests. The entity owns the new component.
            m_door.Get()->GetComponent()->FindEntity(FrameId)->AddComponent(new PushComponent());
            VQ::Data::AssetManager::Instance().AssignAssetData(m_door); // the editor's slices are the manager's loaded assets
            // The dialog asserts without this callback, so each test starts with one that calls no
            // entity a root.
            m_config->m_isRootEntityCallback = [](const VQ::Entity*) { return false; };
            // The order matters: the live instance is made from what the door holds at this
            // moment, so a component added to the door afterwards would be lacking in the live
            // entities.
            PrepareDoor();
            m_instance = Instantiate(m_door);
        }
        //! Changes the door asset before its first instance is made.
        virtual void PrepareDoor() {}
        // The dialog and the loaded slice go before the world they were made in. The descriptor
        // goes last, when the entities holding the component are gone.
        void TearDown() override
        {
            m_dialog.reset();
            m_saved.reset();
            SliceCommitTest::TearDown();
            m_descriptor->ReleaseDescriptor();
        }

        PushComponent* LivePush() { return Live(m_instance, FrameId)->FindComponent<PushComponent>(); }

        // The new dialog is built before the assignment destroys the previous one, so for a moment
        // both exist when a test opens dialogs in a loop. The returned reference dies with
        // m_dialog.
        DialogProbe& Open(const VqToolsFramework::EntityIdList& entities)
        {
            m_dialog = std::make_unique<DialogProbe>(entities, m_config, &m_app.Serialize());
            m_dialog->resize(800, 600);
            m_dialog->show();
            return *m_dialog;
        }
        DialogProbe& OpenOnDoor() { return Open({ LiveId(m_instance, FrameId), LiveId(m_instance, PanelId) }); }

        // An index past the end gives null, so tests check the row count first. The cast relies on
        // the tree holding nothing but field rows.
        FieldTreeItem* Top(int index) { return static_cast<FieldTreeItem*>(m_dialog->m_fieldTree->topLevelItem(index)); }

        //! The frame's push component as the slice file on disk holds it; null when there is none.
        PushComponent* SavedPush()
        {
            // Keeps the loaded slice alive for the caller. The returned pointer lasts until the
            // next call, which reads the file again, or until the fixture is torn down.
            m_saved = Load(m_target);
            auto* slice = m_saved ? m_saved->FindComponent<VQ::SliceComponent>() : nullptr;
            VQ::Entity* frame = slice ? slice->FindEntity(FrameId) : nullptr;
            return frame ? frame->FindComponent<PushComponent>() : nullptr;
        }

        //! Clicks the push button and answers the message box it may raise with OK; the box's text, empty when none came up.
        QString PushAndAnswer()
        {
            // Shared and captured by value because the registered answer can outlive this function
            // when no box comes up; references to locals would then dangle.
            auto text = std::make_shared<QString>();
            auto answered = std::make_shared<bool>(false);
            VqTest::AnswerNextModal(
                [text, answered](QWidget* window)
                {
                    *answered = true;
                    // A modal window of another type also counts as answered but leaves the text
                    // empty.
                    if (auto* box = qobject_cast<QMessageBox*>(window))
                    {
                        *text = box->text();
                        box->button(QMessageBox::Ok)->click();
                    }
                },
                20);
            // The whole push runs inside this click, including the checkout wait and any message
            // box. The dialog may be destroyed by then, so nothing after the click touches
            // m_dialog.
            QTest::mouseClick(m_dialog->m_pushButton, Qt::LeftButton);
            if (!*answered)
            {
                QTest::qWait(300); // lets the unused answer give up before a later window could take it
            }
            return *text;
        }

        CatalogStandIn m_catalog;
        AssetProcessorStandIn m_assets;
        VQ::ComponentDescriptor* m_descriptor = nullptr;
        // Shared with the dialog, so a callback that a test sets after opening still takes effect.
        VqToolsFramework::SlicePushWidgetConfigPtr m_config = std::make_shared<VqToolsFramework::SlicePushWidgetConfig>();
        Address m_instance;
        std::unique_ptr<DialogProbe> m_dialog;
        // Owns the slice last read from disk, and with it the component that SavedPush returns.
        std::unique_ptr<VQ::Entity> m_saved;
    };

    TEST_F(SlicePushDialogTest, AChangedFieldIsARowUnderItsComponentTargetingItsSlice)
    {
        // The level goes from 1 to 5 while the width keeps its 2, so exactly one field of one
        // entity differs from the slice.
        LivePush()->m_level = 5;
        DialogProbe& dialog = OpenOnDoor();

        ASSERT_EQ(dialog.m_fieldTree->topLevelItemCount(), 1) << "the unchanged panel has no row";
        FieldTreeItem* frame = Top(0);
        EXPECT_EQ(frame->text(0), "frame (changed)");
        ASSERT_EQ(frame->childCount(), 1);
        auto* component = static_cast<FieldTreeItem*>(frame->child(0));
        EXPECT_EQ(component->text(0), "Push");
        ASSERT_EQ(component->childCount(), 1) << "the unchanged width has no row";
        auto* level = static_cast<FieldTreeItem*>(component->child(0));
        EXPECT_EQ(level->text(0), "Level");
        EXPECT_EQ(level->checkState(0), Qt::Checked);
        EXPECT_EQ(level->m_entityItem, frame);
        EXPECT_EQ(level->m_selectedAsset, m_door.GetId());
        EXPECT_EQ(level->text(1), "door.slice") << "the file name of the target";
        EXPECT_EQ(level->toolTip(0), "Field \"Level\" is assigned to asset \"slices/door.slice\".");
        // Both listed entities resolve to the same instance, which is kept once.
        EXPECT_EQ(dialog.m_sliceInstances.size(), 1u) << "two entities of one instance";
        EXPECT_TRUE(dialog.m_changedCheckBox->isChecked());
        EXPECT_TRUE(dialog.Watches(m_door.GetId()));

        // The first row is selected: its targets are offered with their reference counts.
        EXPECT_EQ(dialog.m_fieldTree->selectedItems(), QList<QTreeWidgetItem*>{ frame });
        EXPECT_EQ(dialog.m_sliceTargetTitle->text(), "Choose target slice for children of \"frame\":");
        ASSERT_EQ(dialog.m_sliceTargetTree->topLevelItemCount(), 1);
        QTreeWidgetItem* target = dialog.m_sliceTargetTree->topLevelItem(0);
        // The third column holds the reference count: the fixture made a single instance of the
        // door.
        EXPECT_EQ(target->text(2), "1");
        auto* button = qobject_cast<QRadioButton*>(dialog.m_sliceTargetTree->itemWidget(target, 0));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isChecked()) << "every leaf below targets it";

        // Making a row current also selects it, and the selection rebuilds the target pane: a leaf
        // is named itself, while a group is named through its children.
        dialog.m_fieldTree->setCurrentItem(level);
        EXPECT_EQ(dialog.m_sliceTargetTitle->text(), "Choose target slice for \"Level\":");
        dialog.m_fieldTree->clearSelection();
        EXPECT_EQ(dialog.m_sliceTargetTitle->text(), "Select a leaf field to assign target slice.");
        EXPECT_EQ(dialog.m_sliceTargetTree->topLevelItemCount(), 0);
    }

    TEST_F(SlicePushDialogTest, ToolTipsNameTheTargetSliceAsItIs)
    {
        LivePush()->m_level = 5;
        for (const char* hostile : VqTest::HostileNames)
        {
            const std::string path = "slices/" + std::string(hostile) + ".slice";
            // The fixture's own entry has to go, or the door's id would be listed under two paths.
            m_catalog.m_ids.clear();
            m_catalog.m_ids[path] = m_door.GetId();
            DialogProbe& dialog = OpenOnDoor();
            ASSERT_EQ(dialog.m_fieldTree->topLevelItemCount(), 1);
            // Guards the chained lookup below, which goes from the entity row to its component row
            // and on to the field row.
            ASSERT_EQ(Top(0)->childCount(), 1);
            QTreeWidgetItem* level = Top(0)->child(0)->child(0);
            ASSERT_NE(level, nullptr);
            // Qt renders tool tip text that looks like markup as rich text, so the comparison is
            // made with what a reader would see and not with the raw string.
            EXPECT_EQ(VqTest::ToolTipShows(level->toolTip(0)).toStdString(), "Field \"Level\" is assigned to asset \"" + path + "\".");
            dialog.m_fieldTree->setCurrentItem(level);
            ASSERT_EQ(dialog.m_sliceTargetTree->topLevelItemCount(), 1);
            EXPECT_EQ(VqTest::ToolTipShows(dialog.m_sliceTargetTree->topLevelItem(0)->toolTip(0)).toStdString(),
                "Check to save field \"Level\" to asset \"" + path + "\".");
        }
    }

    TEST_F(SlicePushDialogTest, TheTargetPaneShowsTheNamesOfEntitiesAndSlicesAsTheyAre)
    {
        LivePush()->m_level = 5;
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            const std::string file = std::string(hostile) + ".slice";
            m_catalog.m_ids.clear();
            m_catalog.m_ids["slices/" + file] = m_door.GetId();
            // The live frame now differs from the door's in its name as well as its level, so the
            // test asks for at least one top row instead of an exact number.
            Live(m_instance, FrameId)->SetName(hostile);
            DialogProbe& dialog = OpenOnDoor();
            ASSERT_GE(dialog.m_fieldTree->topLevelItemCount(), 1);
            // The frame's row is a group, hence the wording with "children of" in the title.
            dialog.m_fieldTree->setCurrentItem(Top(0));
            EXPECT_EQ(VqTest::LabelShows(*dialog.m_sliceTargetTitle).toStdString(),
                "Choose target slice for children of \"" + std::string(hostile) + "\":");
            ASSERT_EQ(dialog.m_sliceTargetTree->topLevelItemCount(), 1);
            QWidget* target = dialog.m_sliceTargetTree->itemWidget(dialog.m_sliceTargetTree->topLevelItem(0), 1);
            ASSERT_NE(target, nullptr);
            // The cell may spread the file name over several labels. Their visible texts joined
            // together must give the name, with nothing added or lost.
            std::string shown;
            for (const QLabel* label : target->findChildren<QLabel*>())
            {
                shown += VqTest::LabelShows(*label).toStdString();
            }
            EXPECT_EQ(shown, file);
        }
    }

    TEST_F(SlicePushDialogTest, WithNothingToPushTheOverlayCoversTheDialogAndItsCloseCancels)
    {
        // Three ids with nothing to push for different reasons: the frame is unchanged, 60 is an
        // entity that belongs to no slice instance, and 61 was never added.
        m_root.AddEntity(new VQ::Entity(VQ::EntityId(60), "loose"));
        DialogProbe& dialog = Open({ LiveId(m_instance, FrameId), VQ::EntityId(60), VQ::EntityId(61) });
        EXPECT_EQ(dialog.m_fieldTree->topLevelItemCount(), 0);
        auto* overlay = dialog.findChild<VqToolsFramework::NoChangesOverlay*>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->findChild<QLabel*>()->text(), "No saveable changes detected");
        // The overlay has to be resized by the dialog, as it lies over the dialog's whole area. At
        // its old size it would no longer match after this change.
        dialog.resize(500, 300);
        EXPECT_EQ(overlay->geometry(), dialog.rect()) << "the overlay follows the dialog's size";

        QSignalSpy canceled(&dialog, &SlicePushWidget::OnCanceled);
        QTest::mouseClick(overlay->findChild<QPushButton*>(), Qt::LeftButton);
        EXPECT_EQ(canceled.count(), 1);
    }

    // The host closes the window with the dialog from the dialog's own outcome signals.
    TEST_F(SlicePushDialogTest, TheDialogMayBeDestroyedFromItsOutcomeSignals)
    {
        WriteOldTarget();
        LivePush()->m_level = 5;
        OpenOnDoor();
        // Destroys the dialog from inside its own signal. This holds only if the dialog touches
        // none of its members once the signal is emitted.
        QObject::connect(m_dialog.get(), &SlicePushWidget::OnFinished, [this] { m_dialog.reset(); });
        EXPECT_EQ(PushAndAnswer(), "");
        EXPECT_EQ(m_dialog, nullptr) << "destroyed once it finished";
        ASSERT_NE(SavedPush(), nullptr);
        EXPECT_EQ(SavedPush()->m_level, 5);

        m_root.AddEntity(new VQ::Entity(VQ::EntityId(60), "loose"));
        // A lone entity outside any slice gives no rows, so the overlay and its close button come
        // up.
        DialogProbe& empty = Open({ VQ::EntityId(60) });
        QObject::connect(&empty, &SlicePushWidget::OnCanceled, [this] { m_dialog.reset(); });
        auto* overlay = empty.findChild<VqToolsFramework::NoChangesOverlay*>();
        ASSERT_NE(overlay, nullptr);
        QTest::mouseClick(overlay->findChild<QPushButton*>(), Qt::LeftButton);
        EXPECT_EQ(m_dialog, nullptr) << "destroyed from its cancel";
        // Lets whatever the destroyed dialog left in the event queue run within this test instead
        // of in a later one.
        QApplication::processEvents();
    }

    TEST_F(SlicePushDialogTest, SpaceTogglesTheSelectedRowAndTheChangedBoxFollows)
    {
        LivePush()->m_level = 5;
        DialogProbe& dialog = OpenOnDoor();
        FieldTreeItem* frame = Top(0);
        dialog.m_fieldTree->setCurrentItem(frame);
        // The frame starts checked, so the first press unchecks it together with the field two
        // levels below, and the second press checks both again.
        QTest::keyClick(dialog.m_fieldTree, Qt::Key_Space);
        EXPECT_EQ(frame->checkState(0), Qt::Unchecked);
        EXPECT_EQ(frame->child(0)->child(0)->checkState(0), Qt::Unchecked) << "a group carries its state down";
        EXPECT_FALSE(dialog.m_changedCheckBox->isChecked());
        QTest::keyClick(dialog.m_fieldTree, Qt::Key_Space);
        EXPECT_EQ(frame->child(0)->child(0)->checkState(0), Qt::Checked);
        EXPECT_TRUE(dialog.m_changedCheckBox->isChecked());
    }

    TEST_F(SlicePushDialogTest, AnEntityListedTwiceAmongIdsOfNoEntityGivesOneRowAndOneInstance)
    {
        // The root question is asked of the live entity and then of the clone it is compared with: the clone goes
        // with the population, and the answers asked for are remembered here by id only.
        LivePush()->m_level = 5;
        // Stores ids and not pointers, since the clone that is asked about second is gone by the
        // time the answers are examined.
        std::vector<VQ::EntityId> asked;
        m_config->m_isRootEntityCallback = [&asked](const VQ::Entity* entity)
        {
            asked.push_back(entity ? entity->GetId() : VQ::EntityId());
            return false;
        };
        const VQ::EntityId frame = LiveId(m_instance, FrameId);
        // The frame twice, an invalid id and an id no entity has. The two useless ids must be
        // dropped without a warning and the repeat must add neither a row nor an instance.
        DialogProbe& dialog = Open({ frame, VQ::EntityId(), VQ::EntityId(0xdead), frame });
        ASSERT_EQ(dialog.m_fieldTree->topLevelItemCount(), 1);
        EXPECT_EQ(Top(0)->text(0), "frame (changed)");
        EXPECT_EQ(dialog.m_sliceInstances.size(), 1u);
        EXPECT_EQ(dialog.m_warningTree->topLevelItemCount(), 0);
        // Handling the repeated frame again would give four questions instead of two.
        ASSERT_EQ(asked.size(), 2u) << "the live entity, then its comparison clone, once";
        EXPECT_EQ(asked[0], frame);
    }

    TEST_F(SlicePushDialogTest, AnEntityNeedsTheRootCallback)
    {
        LivePush()->m_level = 5;
        // Cleared before opening, as the question is asked while the dialog builds its rows. The
        // assert is recorded and the dialog is still constructed.
        m_config->m_isRootEntityCallback = nullptr;
        Open({ LiveId(m_instance, FrameId) });
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "No IsRootEntity callback configured!" });
    }

    TEST_F(SlicePushDialogTest, ReferenceCountsCoverEveryInstanceOfTheAsset)
    {
        // A second instance next to the fixture's own, so the door counts as 2 and an id with no
        // instance as 0.
        Instantiate(m_door);
        EXPECT_EQ(SlicePushWidget::CalculateReferenceCount(m_door.GetId(), &m_root), 2u);
        EXPECT_EQ(SlicePushWidget::CalculateReferenceCount(VQ::Data::AssetId(VQ::Uuid::CreateName("absent"), 0), &m_root), 0u);
        // Checked before the call without a root slice, so that the single warning expected
        // afterwards can come from that call alone.
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_EQ(SlicePushWidget::CalculateReferenceCount(m_door.GetId(), nullptr), 2u) << "the count does not depend on the root slice";
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "SlicePush: SlicePushWidget::CalculateReferenceCount could not find root slice, displayed counts will be inaccurate!" });
    }

    TEST_F(SlicePushDialogTest, SavingWritesTheCheckedFieldIntoItsSliceAndFinishes)
    {
        WriteOldTarget();
        LivePush()->m_level = 5;
        LivePush()->m_width = 9;
        DialogProbe& dialog = OpenOnDoor();
        QTreeWidgetItem* component = Top(0)->child(0);
        ASSERT_EQ(component->childCount(), 2);
        // Picks the row by its text because the order of the two fields is not something this test
        // relies on.
        QTreeWidgetItem* width = component->child(0)->text(0) == "Width" ? component->child(0) : component->child(1);
        // Level and width both differ from the slice, but only the level stays checked. The file
        // must then hold 5 for the level and the slice's own 2 for the width, not the live 9.
        width->setCheckState(0, Qt::Unchecked);
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        EXPECT_EQ(PushAndAnswer(), "");
        EXPECT_EQ(finished.count(), 1);
        ASSERT_NE(SavedPush(), nullptr);
        EXPECT_EQ(SavedPush()->m_level, 5);
        EXPECT_EQ(SavedPush()->m_width, 2) << "an unchecked field is not pushed";
        EXPECT_TRUE(m_host.m_asyncCheckouts.empty()) << "a writable file needs no checkout";
        EXPECT_FALSE(dialog.Watches(m_door.GetId())) << "the written slice is no longer watched";
    }

    TEST_F(SlicePushDialogTest, ACheckedNewChildIsAddedToTheSliceAndReportedToTheHost)
    {
        WriteOldTarget();
        m_root.AddEntity(new VQ::Entity(VQ::EntityId(50), "lamp"));
        // The empty address marks the lamp as part of no slice instance, and the panel's id makes
        // it the panel's child. Together they make it an added entity whose target is the panel's
        // slice.
        m_ownership->Place(VQ::EntityId(50), Address(), LiveId(m_instance, PanelId));
        m_context->Place(VQ::EntityId(50));
        // Makes the added row start checked. Otherwise the test would have to check it by hand
        // before pushing.
        m_config->m_defaultAddedEntitiesCheckState = true;
        std::vector<VqToolsFramework::EntityIdList> pushed;
        // One entry for each call, so the comparison below proves both the ids reported and that
        // the host was told once.
        m_config->m_postPushCallback = [&pushed](const VqToolsFramework::EntityIdList& ids) { pushed.push_back(ids); };
        DialogProbe& dialog = Open({ LiveId(m_instance, FrameId), LiveId(m_instance, PanelId), VQ::EntityId(50) });
        ASSERT_EQ(dialog.m_fieldTree->topLevelItemCount(), 1);
        // The frame and the panel are unchanged and get no row, so the lamp's row comes first
        // although the lamp is a child of the panel.
        EXPECT_EQ(Top(0)->text(0), "lamp (added)");
        EXPECT_EQ(Top(0)->m_selectedAsset, m_door.GetId());

        EXPECT_EQ(PushAndAnswer(), "");
        EXPECT_EQ(pushed, std::vector<VqToolsFramework::EntityIdList>{ { VQ::EntityId(50) } });
        m_saved = Load(m_target);
        ASSERT_TRUE(m_saved);
        EXPECT_EQ(m_saved->FindComponent<VQ::SliceComponent>()->GetNewEntities().size(), 3u) << "frame, panel and the lamp";
    }

    TEST_F(SlicePushDialogTest, AReadOnlyTargetIsCheckedOutFirstAndARefusalStopsThePush)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        for (const bool allow : { false, true })
        {
            SCOPED_TRACE(allow);
            m_host.m_allowCheckout = allow;
            // Empties the record so that each round sees its own request only.
            m_host.m_asyncCheckouts.clear();
            DialogProbe& dialog = OpenOnDoor();
            QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
            if (allow)
            {
                m_fileIO.m_readOnly.clear(); // the checkout made it writable
            }
            const QString box = PushAndAnswer();
            EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
            // The rounds are opposites. Refused: a message, no finish, no file, and the slice
            // still watched. Granted: no message, one finish, the file written, and the watch
            // given up.
            EXPECT_EQ(box, allow ? "" : "Failed to check out one or more target slice files.");
            EXPECT_EQ(finished.count(), allow ? 1 : 0);
            EXPECT_EQ(std::filesystem::exists(m_target), allow);
            EXPECT_EQ(dialog.Watches(m_door.GetId()), !allow);
            // Restores the read-only state for the next round, since the granted one cleared it.
            m_fileIO.m_readOnly.insert(m_target);
        }
    }

    TEST_F(SlicePushDialogTest, ACheckoutDroppedUnansweredFailsThePushInsteadOfWaitingForever)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        // The request is recorded but gets no answer, neither yes nor no. The push has to take
        // that as a refusal, or the click in PushAndAnswer would not return.
        m_host.m_dropCheckouts = true;
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        EXPECT_EQ(PushAndAnswer(), "Failed to check out one or more target slice files.");
        EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
        EXPECT_EQ(finished.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    TEST_F(SlicePushDialogTest, AReadOnlyTargetWithNobodyToCheckItOutFailsAtOnce)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        // Leaves just this one bus, so a checkout request finds no handler at all. That differs
        // from a refusal and from a dropped request, where the host at least received it.
        m_host.VqToolsFramework::ToolsApplicationRequestBus::Handler::BusDisconnect();
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        EXPECT_EQ(PushAndAnswer(), "Failed to check out one or more target slice files.") << "no endless wait for an answer";
        EXPECT_EQ(finished.count(), 0);
    }

    TEST_F(SlicePushDialogTest, AFailedCommitIsReportedAndTheSliceIsWatchedAgain)
    {
        WriteOldTarget();
        LivePush()->m_level = 5;
        // The old file exists and is writable, so no checkout comes first; the refusal strikes
        // within the commit. That is why the message speaks of committing and not of checking out.
        m_host.m_allowCheckout = false;
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        const QString box = PushAndAnswer();
        EXPECT_TRUE(box.startsWith("Unable to commit changes for slice asset slices/door.slice.\r\n\r\nDetails:\r\n")) << box.toStdString();
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(Contents(m_target), "old");
        // The dialog stops watching a slice it is about to write, and a failed write has to undo
        // that, or a later change on disk would go unnoticed.
        EXPECT_TRUE(dialog.Watches(m_door.GetId())) << "nothing was written, so the slice is watched again";
    }

    TEST_F(SlicePushDialogTest, ATargetWithoutPathIsRefusedBeforeAnythingIsWritten)
    {
        LivePush()->m_level = 5;
        // The door's id is left without a path, so the message can name the asset only by the id
        // itself. The refusal must come before any file is opened.
        m_catalog.m_ids.clear();
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        EXPECT_EQ(PushAndAnswer(), QString("Failed to resolve path for asset \"%1\".").arg(m_door.GetId().ToString().c_str()));
        EXPECT_EQ(finished.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    TEST_F(SlicePushDialogTest, ASliceReloadedOnDiskCancelsTheDialog)
    {
        LivePush()->m_level = 5;
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy canceled(&dialog, &SlicePushWidget::OnCanceled);
        auto text = std::make_shared<QString>();
        VqTest::AnswerNextModal(
            [text](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                *text = box->windowTitle() + " | " + box->text();
                box->button(QMessageBox::Ok)->click();
            });
        // Calls the handler as a reload would. The call returns once the warning is answered, so
        // the text can be read on the next line.
        dialog.OnAssetReloaded(m_door);
        EXPECT_EQ(*text, "Push to Slice Aborting | Slice asset changed on disk during push configuration, transaction canceled.\r\n\r\nAsset:\r\n"
                         "slices/door.slice");
        EXPECT_EQ(canceled.count(), 1);
    }

    //! The slice may be written again while its warning is open, or after it was answered and before the host closed
    //! the dialog: the dialog's work ended with the first reload, which says so once and cancels once. One test per
    //! case: an answer left waiting for a second warning that never comes stays with the test that asked for it.
    class SlicePushReloadedAgainTest : public SlicePushDialogTest
    {
    protected:
        // Reports the same reload twice, with the second report either nested in the first warning
        // or made after it was answered. Each possible warning has its own answer and count: the
        // first must come to 1 and the second must stay at 0, with one cancel in total.
        void ReloadTwice(bool whileTheWarningIsOpen)
        {
            LivePush()->m_level = 5;
            DialogProbe& dialog = OpenOnDoor();
            QSignalSpy canceled(&dialog, &SlicePushWidget::OnCanceled);
            const auto answerOk = [](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                box->button(QMessageBox::Ok)->click();
            };
            // Starts as a plain zero so that it can be read even if the first warning does not
            // appear and no second answer is registered.
            VqTest::AnswerCount second = std::make_shared<const int>(0);
            // Captures by reference, which works because the first reload below returns only after
            // this answer has run.
            const VqTest::AnswerCount first = VqTest::AnswerNextModal(
                [&](QWidget* window)
                {
                    if (whileTheWarningIsOpen)
                    {
                        // Registered before the nested reload: if a second warning did open, it
                        // would be clicked away and counted instead of blocking the test.
                        second = VqTest::AnswerNextModal(answerOk, 5);
                        dialog.OnAssetReloaded(m_door);
                    }
                    // The first warning is closed after the nested reload, so that reload really
                    // happens while the warning is open.
                    answerOk(window);
                });
            dialog.OnAssetReloaded(m_door);
            if (!whileTheWarningIsOpen)
            {
                second = VqTest::AnswerNextModal(answerOk, 5);
                dialog.OnAssetReloaded(m_door);
            }
            EXPECT_EQ(*first, 1);
            EXPECT_EQ(*second, 0) << "a second warning";
            EXPECT_EQ(canceled.count(), 1);
            EXPECT_FALSE(dialog.Watches(m_door.GetId())) << "the dialog's work ended with the first reload";
        }
    };

    TEST_F(SlicePushReloadedAgainTest, WhileTheWarningIsOpenNeitherWarnsNorCancelsAgain)
    {
        ReloadTwice(true);
    }

    TEST_F(SlicePushReloadedAgainTest, AfterTheWarningWasAnsweredNeitherWarnsNorCancelsAgain)
    {
        ReloadTwice(false);
    }

    //! The slice may change on disk while the push waits for its checkout: the dialog declares the push canceled,
    //! and then neither writes the slice nor reports the push finished.
    TEST_F(SlicePushDialogTest, ASliceReloadedWhileItsCheckoutRunsIsNotWritten)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        QSignalSpy canceled(&dialog, &SlicePushWidget::OnCanceled);
        // Queued before the checkout's answer, so it comes while the push waits for that answer.
        VQ::TickBus::QueueFunction(
            [this, &dialog]
            {
                m_fileIO.m_readOnly.clear(); // checked out
                // Runs inside the push's wait. The warning it raises is the box that PushAndAnswer
                // answers, and when the wait ends the push must notice that it was canceled.
                dialog.OnAssetReloaded(m_door);
            });
        const QString box = PushAndAnswer();
        EXPECT_TRUE(box.startsWith("Slice asset changed on disk during push configuration, transaction canceled.")) << box.toStdString();
        EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
        EXPECT_EQ(canceled.count(), 1);
        EXPECT_EQ(finished.count(), 0);
        // The file was made writable just before the reload, so its absence shows that the cancel
        // stopped the push and not the file's state.
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    //! The window may close while a warning of the dialog waits for its answer: the warning goes with it, and
    //! the dialog neither cancels, finishes nor writes anything afterwards.
    TEST_F(SlicePushDialogTest, TheDialogMayCloseWhileAWarningIsOpen)
    {
        struct Row
        {
            const char* name;
            // Run before the dialog opens, to bring about the situation that makes it warn.
            std::function<void()> arrange;
            bool pushes; // by its push button; otherwise the slice is reloaded on disk
        };
        const std::vector<Row> rows{
            { "a slice reloaded on disk", [] {}, false },
            { "a target without a path", [this] { m_catalog.m_ids.clear(); }, true },
            { "a refused checkout", [this] { m_fileIO.m_readOnly.insert(m_target); m_host.m_allowCheckout = false; }, true },
            { "a failed commit", [this] { WriteOldTarget(); m_host.m_allowCheckout = false; }, true },
        };
        LivePush()->m_level = 5;
        // A copy to restore from, as one of the rows empties the catalog.
        const auto catalog = m_catalog.m_ids;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            row.arrange();
            // Becomes null by itself when the dialog is destroyed, which lets the test check for
            // that without touching freed memory.
            const QPointer<DialogProbe> dialog = &OpenOnDoor();
            // Counts both cancel and finish, since either would be an outcome reported by a dialog
            // that has closed.
            int outcomes = 0;
            QObject::connect(dialog.data(), &SlicePushWidget::OnCanceled, [&outcomes] { ++outcomes; });
            QObject::connect(dialog.data(), &SlicePushWidget::OnFinished, [&outcomes] { ++outcomes; });
            auto warned = std::make_shared<bool>(false);
            // The function refers to itself so that it can register again. It holds itself through
            // a weak pointer, because a strong one would form a cycle and keep it from being
            // freed.
            auto answer = std::make_shared<std::function<void(QWidget*)>>();
            *answer = [this, warned, weakAnswer = std::weak_ptr<std::function<void(QWidget*)>>(answer)](QWidget* window)
            {
                if (qobject_cast<QMessageBox*>(window) == nullptr)
                {
                    // Another wait (the checkout's) came first: the warning is still to come.
                    if (auto again = weakAnswer.lock())
                    {
                        // One registration serves one modal window, so after a window that is not
                        // the warning a new one is needed.
                        VqTest::AnswerNextModal(*again, 200);
                    }
                    return;
                }
                *warned = true;
                // Destroys the dialog while the warning's own event loop is still running. The
                // code that opened the warning resumes afterwards and must see that its dialog is
                // gone.
                m_dialog.reset(); // the window closes under the warning
            };
            VqTest::AnswerNextModal(*answer, 200);
            if (row.pushes)
            {
                QTest::mouseClick(dialog->m_pushButton, Qt::LeftButton);
            }
            else
            {
                dialog->OnAssetReloaded(m_door);
            }
            EXPECT_TRUE(*warned);
            EXPECT_TRUE(dialog.isNull());
            EXPECT_EQ(outcomes, 0);
            // Rows that wrote an old file must find it unchanged; the others must find no file at
            // all.
            EXPECT_TRUE(!std::filesystem::exists(m_target) || Contents(m_target) == "old");
            // Already empty when the warning came. It matters when an expectation failed and the
            // dialog is still open, as the state restored below is meant for the next row.
            m_dialog.reset();
            m_fileIO.m_readOnly.clear();
            m_host.m_allowCheckout = true;
            m_catalog.m_ids = catalog;
            QApplication::processEvents();
        }
    }

    //! The push waits for the checkout of a read-only target while events run: the window may close meanwhile.
    TEST_F(SlicePushDialogTest, TheDialogMayCloseWhileItWaitsForACheckout)
    {
        LivePush()->m_level = 5;
        for (const bool allow : { false, true })
        {
            SCOPED_TRACE(allow ? "the checkout is granted" : "the checkout is refused");
            m_fileIO.m_readOnly.insert(m_target);
            m_host.m_allowCheckout = allow;
            m_host.m_asyncCheckouts.clear();
            const QPointer<DialogProbe> dialog = &OpenOnDoor();
            int outcomes = 0;
            QObject::connect(dialog.data(), &SlicePushWidget::OnCanceled, [&outcomes] { ++outcomes; });
            QObject::connect(dialog.data(), &SlicePushWidget::OnFinished, [&outcomes] { ++outcomes; });
            // Queued before the click, so it fires as soon as the push runs events, which is
            // during the checkout wait.
            QTimer::singleShot(0, [this] { m_dialog.reset(); }); // the window closes during the wait
            // Tells whether a modal window came up during the click. Even a refused checkout,
            // which otherwise raises a message, must stay silent once the dialog is gone.
            const bool warned = VqTest::OpensModal([&dialog] { QTest::mouseClick(dialog->m_pushButton, Qt::LeftButton); });
            EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
            EXPECT_TRUE(dialog.isNull());
            EXPECT_FALSE(warned) << "a warning came up for a dialog that is gone";
            EXPECT_EQ(outcomes, 0);
            EXPECT_FALSE(std::filesystem::exists(m_target));
            m_fileIO.m_readOnly.clear();
            QApplication::processEvents();
        }
    }

    // The checkout wait runs events, in which the user may give a row another target: the push then stops with a
    // report, for that target was neither checked out nor opened for writing.
    TEST_F(SlicePushDialogTest, ARowGivenAnotherTargetWhileTheCheckoutRunsStopsThePush)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        m_fileIO.m_readOnly.clear(); // the checkout makes it writable
        auto* level = static_cast<FieldTreeItem*>(Top(0)->child(0)->child(0));
        const VQ::Data::AssetId elsewhere(VQ::Uuid::CreateName("elsewhere.slice"), 0);
        // Changes the row's target while the push waits. The slice that was checked out is the
        // door, so writing to the new target would go to a file the push did not prepare.
        QTimer::singleShot(0, [level, elsewhere] { level->m_selectedAsset = elsewhere; });
        const QString box = PushAndAnswer();
        EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
        // The message promises that nothing was written, which the check of the file below
        // confirms.
        EXPECT_TRUE(box.startsWith("Internal during slice push. No assets have been affected.")) << box.toStdString();
        EXPECT_EQ(finished.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    // The push button keeps the focus while the push waits for its checkout: pressed again then, it starts no
    // second push, and the slice is checked out, written and finished once.
    TEST_F(SlicePushDialogTest, APressDuringTheCheckoutWaitStartsNoSecondPush)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        m_fileIO.m_readOnly.clear(); // the checkout makes it writable
        int commits = 0;
        // Counts completed pushes. It is set after the dialog opened and still reached through the
        // shared configuration.
        m_config->m_postPushCallback = [&commits](const VqToolsFramework::EntityIdList&) { ++commits; };
        // Presses the same button by keyboard during the wait. Without a guard in the dialog the
        // nested press would request a second checkout and commit twice.
        QTimer::singleShot(0, [&dialog] { QTest::keyClick(dialog.m_pushButton, Qt::Key_Space); });
        EXPECT_EQ(PushAndAnswer(), "");
        EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
        EXPECT_EQ(commits, 1);
        EXPECT_EQ(finished.count(), 1);
        ASSERT_NE(SavedPush(), nullptr);
        EXPECT_EQ(SavedPush()->m_level, 5);

        // Once the push is over, the button pushes again.
        QTest::keyClick(dialog.m_pushButton, Qt::Key_Space);
        // The guard must be lifted when the push ends: the count goes from 1 to 2 with the same
        // dialog still open.
        EXPECT_EQ(commits, 2);
    }

    // Cancel pressed while the push waits for its checkout (a host that closes the dialog later, not at once): the
    // push stops there, and the dialog ends canceled, not finished as well.
    TEST_F(SlicePushDialogTest, ACancelDuringTheCheckoutWaitWritesNothing)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        QSignalSpy canceled(&dialog, &SlicePushWidget::OnCanceled);
        m_fileIO.m_readOnly.clear(); // the checkout makes it writable
        QPushButton* cancel = nullptr;
        // The probe exposes no member for this button, so it is looked up by its text.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
        {
            if (button->text() == "Cancel")
            {
                cancel = button;
            }
        }
        ASSERT_NE(cancel, nullptr);
        QTimer::singleShot(0, [cancel] { QTest::keyClick(cancel, Qt::Key_Space); });
        // Empty because a cancel chosen by the user needs no message, unlike a refused checkout.
        EXPECT_EQ(PushAndAnswer(), "");
        EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
        EXPECT_EQ(canceled.count(), 1);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    // The checkout wait runs events, in which the user may uncheck every row: nothing is left to push then, and the
    // slice is neither rewritten nor the push reported finished, as when nothing was checked at the press.
    TEST_F(SlicePushDialogTest, RowsUncheckedWhileTheCheckoutRunsPushNothing)
    {
        LivePush()->m_level = 5;
        m_fileIO.m_readOnly.insert(m_target);
        DialogProbe& dialog = OpenOnDoor();
        QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
        m_fileIO.m_readOnly.clear(); // the checkout makes it writable
        int commits = 0;
        m_config->m_postPushCallback = [&commits](const VqToolsFramework::EntityIdList&) { ++commits; };
        auto* level = static_cast<FieldTreeItem*>(Top(0)->child(0)->child(0));
        // Goes through the item's data, the way a click on the check box in the view does, so the
        // dialog reacts as it would to the user.
        QTimer::singleShot(0, [level] { level->setData(0, Qt::CheckStateRole, Qt::Unchecked); });
        PushAndAnswer();
        EXPECT_EQ(m_host.m_asyncCheckouts, std::vector<std::string>{ m_target });
        // The rows are read again after the wait. A push that relied on what was checked at the
        // press would still commit the level here.
        EXPECT_EQ(commits, 0);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }

    TEST_F(SlicePushDialogTest, AFieldThatGoesAlongIsPushedAgainAfterAFailedPush)
    {
        using Transaction = VqToolsFramework::SliceUtilities::SliceTransaction;
        WriteOldTarget();
        LivePush()->m_level = 5;
        // The mark has no row, so the user cannot see or check it. It differs from the slice's 0
        // and should travel with the level.
        LivePush()->m_mark = 7;
        int saves = 0;
        // Fails the first save and lets later ones through, so one dialog goes through a failed
        // push and then a successful one.
        m_config->m_preSaveCallback = [&saves](Transaction::TransactionPtr, const char*, Transaction::SliceAssetPtr&)
        { return ++saves == 1 ? Transaction::Result::Failure("the disk is full") : Transaction::Result::Success(); };
        OpenOnDoor();
        EXPECT_TRUE(PushAndAnswer().startsWith("Unable to commit changes")) << "the first save fails";
        ASSERT_NE(m_dialog, nullptr) << "the dialog stays for another try";

        EXPECT_EQ(PushAndAnswer(), "");
        ASSERT_NE(SavedPush(), nullptr);
        EXPECT_EQ(SavedPush()->m_level, 5);
        // The first attempt already took the mark along. If the dialog remembered it as dealt
        // with, the retry would write the level 5 and leave the mark at 0.
        EXPECT_EQ(SavedPush()->m_mark, 7) << "the field that goes along with the entity was left out of the second push";
    }

    //! The door's panel keeps an order of its children; the live panel has a new child, the lamp, in it.
    class SlicePushChildOrderTest : public SlicePushDialogTest
    {
    protected:
        using Sort = VqToolsFramework::Components::EditorEntitySortComponent;
        // Runs before the instance is made, so the live panel gets a sort component too. The base
        // class is reflected first because Sort builds on it.
        void PrepareDoor() override
        {
            VqToolsFramework::Components::EditorComponentBase::Reflect(&m_app.Serialize());
            Sort::Reflect(&m_app.Serialize());
            m_sortDescriptor = Sort::CreateDescriptor();
            m_door.Get()->GetComponent()->FindEntity(PanelId)->AddComponent(new Sort());
        }
        // The base fixture destroys the entities that hold a sort component, and only then may its
        // descriptor go.
        void TearDown() override
        {
            SlicePushDialogTest::TearDown();
            m_sortDescriptor->ReleaseDescriptor();
        }
        Sort* LiveSort() { return Live(m_instance, PanelId)->FindComponent<Sort>(); }
        VQ::ComponentDescriptor* m_sortDescriptor = nullptr;
    };

    // What a push leaves out is pruned from the order it writes, never from the live parent's: an unchecked child
    // stays in the live order whether the push goes through, is canceled in its checkout wait, or leaves the order
    // itself unchecked.
    TEST_F(SlicePushChildOrderTest, APushLeavesTheLiveChildOrderWhole)
    {
        enum class Outcome { Pushed, Canceled };
        struct Case
        {
            const char* m_name;
            bool m_orderChecked;
            Outcome m_outcome;
        };
        int level = 5; // a new one for each case: the door may hold what the case before pushed
        for (const Case& c : { Case{ "canceled during the checkout", true, Outcome::Canceled }, Case{ "pushed", true, Outcome::Pushed },
                 Case{ "the order unchecked", false, Outcome::Pushed } })
        {
            SCOPED_TRACE(c.m_name);
            // Puts the old content back for each case, so a file written by the case before cannot
            // pass for the result of this one.
            WriteOldTarget();
            ++level;
            const VQ::EntityId lamp(50);
            // The world outlives the cases, so the lamp is added in the first one and reused in
            // the others.
            if (!m_root.FindEntity(lamp))
            {
                m_root.AddEntity(new VQ::Entity(lamp, "lamp"));
                m_ownership->Place(lamp, Address(), LiveId(m_instance, PanelId));
                m_context->Place(lamp);
            }
            LivePush()->m_level = level;
            // The door's panel has an empty order, so listing the lamp makes the live order differ
            // and gives the panel a row in each case.
            LiveSort()->SetChildEntityOrderArray({ lamp });
            m_config->m_defaultAddedEntitiesCheckState = true;
            DialogProbe& dialog = Open({ LiveId(m_instance, FrameId), LiveId(m_instance, PanelId), lamp });
            QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
            FieldTreeItem* order = nullptr;
            // Finds the rows by text, since their order in the tree is not fixed here. The lamp is
            // unchecked by hand because the configuration above makes it start checked.
            for (int i = 0; i < dialog.m_fieldTree->topLevelItemCount(); ++i)
            {
                if (Top(i)->text(0) == "lamp (added)")
                {
                    Top(i)->setCheckState(0, Qt::Unchecked);
                }
                else if (Top(i)->text(0) == "panel (changed)")
                {
                    order = static_cast<FieldTreeItem*>(Top(i)->child(0));
                }
            }
            ASSERT_NE(order, nullptr);
            ASSERT_EQ(order->text(0), "Child Entity Sort Order");
            order->setCheckState(0, c.m_orderChecked ? Qt::Checked : Qt::Unchecked);
            if (c.m_outcome == Outcome::Canceled)
            {
                // Creates the checkout wait in which the timer below can press Cancel; the other
                // cases push straight to the writable file.
                m_fileIO.m_readOnly.insert(m_target);
                QPushButton* cancel = nullptr;
                for (QPushButton* button : dialog.findChildren<QPushButton*>())
                {
                    cancel = button->text() == "Cancel" ? button : cancel;
                }
                ASSERT_NE(cancel, nullptr);
                QTimer::singleShot(0, [cancel] { QTest::keyClick(cancel, Qt::Key_Space); });
            }
            EXPECT_EQ(PushAndAnswer(), "");
            m_fileIO.m_readOnly.clear();
            EXPECT_EQ(finished.count(), c.m_outcome == Outcome::Pushed ? 1 : 0);
            if (c.m_outcome == Outcome::Pushed)
            {
                ASSERT_NE(SavedPush(), nullptr);
                EXPECT_EQ(SavedPush()->m_level, level);
                VQ::Entity* panel = m_saved->FindComponent<VQ::SliceComponent>()->FindEntity(PanelId);
                ASSERT_NE(panel, nullptr);
                ASSERT_NE(panel->FindComponent<Sort>(), nullptr);
                // Empty for two different reasons: with the order checked, the lamp is pruned from
                // the order being written; with it unchecked, the door's own empty order stays.
                EXPECT_TRUE(panel->FindComponent<Sort>()->GetChildEntityOrderArray().empty()) << "the unchecked lamp is not in the pushed order";
            }
            else
            {
                // The old content holds no slice with a frame, so the lookup gives null as long as
                // nothing was written.
                EXPECT_EQ(SavedPush(), nullptr) << "the canceled push left the old file";
            }
            // The check that all three cases share: pruning must work on a copy, so the live
            // parent still lists the lamp.
            EXPECT_EQ(LiveSort()->GetChildEntityOrderArray(), VqToolsFramework::EntityIdList{ lamp });
            m_dialog.reset();
        }
    }

    //! The host's save callbacks run inside the commit: one of them may close the window with the dialog.
    TEST_F(SlicePushDialogTest, TheDialogMayCloseFromTheHostsSaveCallbacks)
    {
        using Transaction = VqToolsFramework::SliceUtilities::SliceTransaction;
        for (const bool beforeSaving : { true, false })
        {
            SCOPED_TRACE(beforeSaving ? "the pre-save callback closes it" : "the post-save callback closes it");
            WriteOldTarget();
            // Gives 6 in the first round and 5 in the second, so the second round has a change to
            // push even if the door already holds the 6.
            LivePush()->m_level = 5 + int(beforeSaving);
            // Both are cleared because the configuration outlives the round; a callback left over
            // would close the dialog at the wrong moment.
            m_config->m_preSaveCallback = nullptr;
            m_config->m_postSaveCallback = nullptr;
            int pushes = 0;
            m_config->m_postPushCallback = [&pushes](const VqToolsFramework::EntityIdList&) { ++pushes; };
            if (beforeSaving)
            {
                m_config->m_preSaveCallback = [this](Transaction::TransactionPtr, const char*, Transaction::SliceAssetPtr&)
                {
                    // The commit was started by the dialog being destroyed here. Success is
                    // returned so that the commit goes on without it and needs its own hold on
                    // what it still uses.
                    m_dialog.reset();
                    return Transaction::Result::Success();
                };
            }
            else
            {
                m_config->m_postSaveCallback = [this](Transaction::TransactionPtr, const char*, const Transaction::SliceAssetPtr&)
                { m_dialog.reset(); };
            }
            const QPointer<DialogProbe> dialog = &OpenOnDoor();
            int finished = 0;
            QObject::connect(dialog.data(), &SlicePushWidget::OnFinished, [&finished] { ++finished; });
            {
                // Limited to the click, where the dialog dies in the middle of its own push: a
                // later read of its freed members would meet poisoned values instead of plausible
                // old ones.
                VqTest::ScopedFreedMemoryPoison poison;
                QTest::mouseClick(dialog->m_pushButton, Qt::LeftButton);
            }
            EXPECT_TRUE(dialog.isNull());
            EXPECT_EQ(finished, 0) << "no outcome is told of a dialog that is gone";
            // The callback belongs to the configuration and not to the dialog, so it must still be
            // called after the dialog is gone.
            EXPECT_EQ(pushes, 1) << "the host still hears of the push that was written";
            ASSERT_NE(SavedPush(), nullptr);
            EXPECT_EQ(SavedPush()->m_level, 5 + int(beforeSaving)) << "the commit under way still completes";
        }
    }

    //! The door refers to a slice that no longer exists: its instantiation keeps the reference as invalid.
    void ReferToAMissingSlice(const SliceData& door)
    {
        // Adds a reference by hand to an asset id that has no asset behind it, then instantiates
        // so that the component sorts it into its invalid slices. The final check proves the setup
        // worked before a test builds on it.
        VQ::SliceComponent* component = door.Get()->GetComponent();
        VQ::SliceComponent::SliceReference& missing = component->GetSlices().emplace_back();
        missing.m_asset = SliceData(VQ::Data::AssetId(VQ::Uuid::CreateString("{0155E000-0000-4000-8000-000000000001}"), 0),
            VQ::SliceAsset::RTTI_Type(), "slices/missing.slice");
        // Gives the reference one instance, so that it is not an empty entry with nothing to
        // instantiate.
        missing.CreateEmptyInstance();
        component->Instantiate();
        ASSERT_EQ(component->GetInvalidSlices().size(), 1u);
    }

    class SlicePushInvalidReferenceTest : public SlicePushDialogTest
    {
    protected:
        void PrepareDoor() override { ReferToAMissingSlice(m_door); }
    };

    //! The door's panel keeps a child order, and the door refers to a missing slice.
    class SlicePushChildOrderAndInvalidReferenceTest : public SlicePushChildOrderTest
    {
    protected:
        // The sort component is added first, as the second step instantiates the door's slice
        // component and should find the panel complete.
        void PrepareDoor() override
        {
            SlicePushChildOrderTest::PrepareDoor();
            ReferToAMissingSlice(m_door);
        }
    };

    TEST_F(SlicePushChildOrderAndInvalidReferenceTest, AnEntityWhoseOnlyChangeIsItsChildOrderSaysItsReferencesWillBeRemoved)
    {
        // Pruning the invalid references rewrites the child order, which then goes with the push and is no row of its
        // own: with nothing else changed the panel's row says what the push will do, and lists nothing.
        const VQ::EntityId lamp(50);
        m_root.AddEntity(new VQ::Entity(lamp, "lamp"));
        m_ownership->Place(lamp, Address(), LiveId(m_instance, PanelId));
        m_context->Place(lamp);
        // The only difference between the live panel and the door's. The lamp is not among the ids
        // the dialog is opened on, so it gets no row either.
        LiveSort()->SetChildEntityOrderArray({ lamp });
        DialogProbe& dialog = Open({ LiveId(m_instance, PanelId) });
        ASSERT_EQ(dialog.m_fieldTree->topLevelItemCount(), 1);
        EXPECT_EQ(Top(0)->text(0), "panel (invalid references will be removed)");
        EXPECT_EQ(Top(0)->childCount(), 0);
    }

    TEST_F(SlicePushInvalidReferenceTest, AnInvalidReferenceIsWarnedAboutAndItsRemovalNeedsConfirming)
    {
        WriteOldTarget();
        LivePush()->m_level = 5;
        DialogProbe& dialog = OpenOnDoor();

        // Each entity of the door warns; the unchanged panel stays to have its references removed.
        ASSERT_EQ(dialog.m_warningTree->topLevelItemCount(), 2);
        // Sets, so the comparison does not depend on the order in which the two entities are
        // processed.
        std::set<QString> warnings, rows;
        for (int i = 0; i < 2; ++i)
        {
            warnings.insert(dialog.m_warningTree->topLevelItem(i)->text(1));
            rows.insert(Top(i)->text(0));
        }
        EXPECT_EQ(warnings, (std::set<QString>{ "The frame entity references an invalid slice: slices/missing.slice.",
                                "The panel entity references an invalid slice: slices/missing.slice." }));
        EXPECT_EQ(rows, (std::set<QString>{ "frame (changed)", "panel (invalid references will be removed)" }));
        EXPECT_FALSE(dialog.m_warningWidget->isHidden());
        EXPECT_EQ(dialog.m_warningTitle->text(),
            "2 missing reference(s). To update your references, click Cancel. To remove the missing references, click Save.");

        // Both rounds use one dialog. The declined round comes first and must leave it usable, so
        // that confirming can still push from it.
        for (const bool confirm : { false, true })
        {
            SCOPED_TRACE(confirm);
            auto asked = std::make_shared<QString>();
            VqTest::AnswerNextModal(
                [asked, confirm](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    ASSERT_NE(box, nullptr);
                    *asked = box->text();
                    // The box's buttons are told apart by their text, since the answer has to
                    // press Cancel in one round and Confirm in the other.
                    for (QAbstractButton* button : box->buttons())
                    {
                        if (button->text() == (confirm ? "Confirm" : "Cancel"))
                        {
                            button->click();
                        }
                    }
                });
            // Made anew in each round, so the count covers that round's click alone.
            QSignalSpy finished(&dialog, &SlicePushWidget::OnFinished);
            QTest::mouseClick(dialog.m_pushButton, Qt::LeftButton);
            EXPECT_FALSE(asked->isEmpty()) << "the user was asked";
            EXPECT_EQ(finished.count(), confirm ? 1 : 0);
            // The file still holds the old content exactly when the removal was declined.
            EXPECT_EQ(Contents(m_target) == "old", !confirm);
        }
    }

    TEST_F(SlicePushInvalidReferenceTest, TheSliceNotedForAnEntityIsTheOneHoldingItsInvalidReferences)
    {
        // The door's frame as an instance inside a plain slice further up the ancestry: the push prunes the invalid
        // references of the slice noted for the entity, so that must be the door's, not the last ancestor's.
        DialogProbe& dialog = OpenOnDoor();
        // Has no invalid references, as checked below, so noting this slice for the frame would
        // leave the push with nothing to prune.
        const SliceData plain = MakeSlice("{0155E000-0000-4000-8000-000000000002}", "plain");
        const Address plainInstance = m_root.AddSlice(plain);
        ASSERT_TRUE(plainInstance.IsValid());
        ASSERT_TRUE(plain.Get()->GetComponent()->GetInvalidSlices().empty());
        VQ::SliceComponent* door = m_door.Get()->GetComponent();

        VQ::Entity* frame = Live(m_instance, FrameId);
        FieldTreeItem* row = FieldTreeItem::CreateEntityItem(frame, dialog.m_fieldTree);
        // The nearest ancestor comes first: the door, then the plain slice. A walk that simply
        // kept the last one would end with the plain slice.
        row->m_ancestors = { VQ::SliceComponent::Ancestor(door->FindEntity(FrameId), m_instance),
            VQ::SliceComponent::Ancestor(plain.Get()->GetComponent()->FindEntity(FrameId), plainInstance) };
        // Drops what opening the dialog noted for the same frame, so the entry checked below comes
        // from this call.
        dialog.m_entityToInvalidReferenceSlice.clear();
        EXPECT_TRUE(dialog.ProcessInvalidReferences(row));
        ASSERT_EQ(dialog.m_entityToInvalidReferenceSlice.count(frame->GetId()), 1u);
        EXPECT_EQ(dialog.m_entityToInvalidReferenceSlice[frame->GetId()], door) << "noted the slice without invalid references";
        // Deleting the row also takes it out of the tree. It goes before the plain instance is
        // removed, because its ancestors refer to that instance.
        delete row;
        m_root.RemoveSlice(plainInstance.GetReference());
    }

    TEST_F(SlicePushDialogTest, ACloneOfAnAssetHoldsACopyOfItsSlice)
    {
        // No entities are needed, as only the cloning is tried.
        DialogProbe& dialog = Open({});
        const SliceData clone = dialog.CloneAsset(m_door);
        ASSERT_TRUE(clone.Get());
        EXPECT_EQ(clone.GetId(), m_door.GetId());
        // Same asset id but separate data, so the push can change the clone without touching the
        // loaded door.
        EXPECT_NE(clone.Get(), m_door.Get());
        // The entity ids are kept and not generated anew; the lookup by FrameId below depends on
        // that.
        EXPECT_EQ(clone.Get()->GetEntity()->GetId(), m_door.Get()->GetEntity()->GetId());
        VQ::Entity* frame = clone.Get()->GetComponent()->FindEntity(FrameId);
        ASSERT_NE(frame, nullptr);
        // A different object under the same id shows that the entities themselves were copied, not
        // just the component that lists them.
        EXPECT_NE(frame, m_door.Get()->GetComponent()->FindEntity(FrameId));
        EXPECT_NE(frame->FindComponent<PushComponent>(), nullptr);
    }
} // namespace
