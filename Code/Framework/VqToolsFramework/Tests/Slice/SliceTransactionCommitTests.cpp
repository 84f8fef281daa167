/*
 * Takes slice transactions from their beginning through added, updated or removed entities to the
 * commit, and judges them by the file on disk, the undo stack and the transaction's own state. The
 * fixture supplies the door, a slice with a frame and a panel; LiveId turns an id in the asset
 * into the id of its copy in an instance, and Load reads a written slice back. A commit that
 * succeeds ends the transaction, while one that fails must leave both the target and the
 * transaction as they were. Tests that undo a commit pass flags of 0 and close their undo batch
 * first. The last tests call the temporary path and file replacement steps directly.
 */
#include "Slice/SliceCommitWorld.h"
#include "Slice/SliceToolingStandIns.h"

#include <VqToolsFramework/Slice/SliceSaving.h>
#include <VqToolsFramework/Slice/SliceTransaction.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <Common/PoisonFreedMemory.h>
#include <Component/ComponentTestTypes.h>
#include <Settings/SettingsTempFolder.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::SliceUtilities::SliceTransaction;
    namespace Internal = VqToolsFramework::SliceUtilities::Internal;

    TEST_F(SliceCommitTest, ANewSliceIsWrittenAndTheTransactionEnds)
    {
        // Has to exist before the commit, as it collects the notification that is checked
        // afterwards.
        PushLog log;
        const Address door = Instantiate(m_door);
        // The commit moves the instance out and back: its address changes, its entities stay.
        const VQ::EntityId liveFrame = LiveId(door, FrameId);
        const VQ::EntityId livePanel = LiveId(door, PanelId);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        // Added without flags, so the panel goes in as part of its door instance and not as a
        // loose copy. That is why the saved slice is expected to hold one nested slice.
        ASSERT_TRUE(transaction->AddEntity(Live(door, PanelId)));
        bool sawMaps = false;
        const auto postSave = [&sawMaps](SliceTransaction::TransactionPtr t, const char*, const SliceTransaction::SliceAssetPtr& asset)
        {
            // Noted in a flag and checked after the commit, so that a callback that is never
            // called fails the test too.
            sawMaps = !t->GetLiveToAssetEntityIdMap().empty() && asset.Get() != nullptr;
        };
        const std::string path = m_temp.Path("project/room.slice");
        EXPECT_EQ(Error(transaction->Commit(path.c_str(), nullptr, postSave, SliceTransaction::CommitWithoutUndo)), "success");

        EXPECT_TRUE(sawMaps) << "the callback sees the maps before they are emptied";
        EXPECT_EQ(m_host.m_checkouts, std::vector<std::string>{ path + " | Checking out for edit..." });
        ASSERT_EQ(log.m_finished.size(), 1u);
        EXPECT_FALSE(log.m_finished[0].first.IsValid()) << "a new slice has no target";
        EXPECT_EQ(transaction->GetKind(), SliceTransaction::TransactionKind::Idle);
        EXPECT_TRUE(transaction->GetLiveToAssetEntityIdMap().empty());
        EXPECT_EQ(m_host.m_stack.GetTop(), nullptr) << "no undo step without undo";

        auto saved = Load(path);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->GetName(), "Room");
        auto* component = saved->FindComponent<VQ::SliceComponent>();
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(component->GetSlices().size(), 1u) << "the panel went in with its instance";
        // The live instance is back in the editor's root slice, still whole.
        EXPECT_NE(m_root.FindEntity(liveFrame), nullptr);
        EXPECT_NE(m_root.FindEntity(livePanel), nullptr);
        // Finding the entity alone would not be enough: a valid address shows that the panel still
        // belongs to a slice instance and was not left behind as a loose entity.
        EXPECT_TRUE(m_root.FindSlice(livePanel).IsValid());

        EXPECT_EQ(Error(transaction->Commit(path.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)),
            "Transaction cannot be committed because it was never started.");
        // Looked up by id and not through door, whose address went out of date when the commit
        // moved the instance.
        EXPECT_EQ(Error(transaction->AddEntity(m_root.FindEntity(liveFrame))),
            "AddEntity() is only valid during during a transaction. This transaction may've already been committed.");
    }

    // Editor code reached by an ownership or hierarchy query commits the transaction: the add it interrupted then
    // finds no transaction any more and must refuse, not copy into a working slice that is gone.
    TEST_F(SliceCommitTest, AnAddWhoseTransactionIsCommittedWhileItAsksAboutTheEntityFails)
    {
        const SliceData lamp = MakeSlice("{1A3B0000-0000-4000-8000-000000000007}", "Lamp");
        const Address door = Instantiate(m_door);
        const Address lampInstance = Instantiate(lamp);
        const VQ::EntityId lampFrame = LiveId(lampInstance, FrameId);
        // Ties the lamp's frame to an entity in an instance of another slice, which gives the add
        // a parent to ask about.
        m_ownership->m_parents[lampFrame] = LiveId(door, PanelId);
        struct Case
        {
            const char* what;
            bool push;
            VQ::u32 flags;
        };
        // Flags of 0 take the entity's instance along, AddAsPlainEntity copies the entity by
        // itself. Both are crossed with both kinds of transaction, so that each combination has to
        // notice the commit.
        const Case cases[] = {
            { "new slice, plain copy", false, SliceTransaction::AddAsPlainEntity },
            { "new slice, with its instance", false, 0u },
            { "push, plain copy", true, SliceTransaction::AddAsPlainEntity },
            { "push, with its instance", true, 0u },
        };
        // Declared outside the loop because the hook captures it by reference and commits
        // whichever transaction the current case has begun.
        SliceTransaction::TransactionPtr transaction;
        bool committed = false;
        m_ownership->m_onAsked = [&](VQ::EntityId)
        {
            // The flag is set before the commit starts. Should the commit ask about ownership
            // itself, the nested call finds the flag already set and does not commit a second
            // time.
            if (!std::exchange(committed, true))
            {
                const std::string path = m_temp.Path("project/committed.slice");
                EXPECT_EQ(Error(transaction->Commit(path.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");
            }
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            transaction = c.push ? SliceTransaction::BeginSlicePush(m_door) : SliceTransaction::BeginNewSlice("Room");
            ASSERT_TRUE(transaction);
            // Cleared only after the new transaction is in place. Until then the flag left from
            // the previous case keeps the hook quiet, so it cannot act on the transaction being
            // replaced.
            committed = false;
            EXPECT_EQ(Error(transaction->AddEntity(lampFrame, c.flags)),
                "AddEntity() is only valid during during a transaction. This transaction may've already been committed.");
            EXPECT_TRUE(committed);
            // An add that was refused must leave no trace: ids or instances noted before the
            // interruption would describe a working slice that no longer exists.
            EXPECT_TRUE(transaction->GetLiveToAssetEntityIdMap().empty());
            EXPECT_TRUE(transaction->GetAddedEntityIdRemaps().empty());
            EXPECT_TRUE(transaction->GetInstancesToPush().empty());
        }
        // The hook refers to local variables of this test, so it is taken off before they go out
        // of scope.
        m_ownership->m_onAsked = nullptr;
    }

    // The same for a field pushed: the search for the entity in the target asks who owns it, and a transaction committed
    // meanwhile takes no record, reports no success and keeps no ids from that search.
    TEST_F(SliceCommitTest, AnUpdateWhoseTransactionIsCommittedWhileItAsksAboutTheEntityFails)
    {
        const Address door = Instantiate(m_door);
        SliceTransaction::TransactionPtr transaction;
        bool committed = false;
        m_ownership->m_onAsked = [&](VQ::EntityId)
        {
            // Set before committing, so that the hook acts on the first question alone and not on
            // any the commit itself may raise.
            if (!std::exchange(committed, true))
            {
                const std::string path = m_temp.Path("project/committed.slice");
                EXPECT_EQ(Error(transaction->Commit(path.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");
            }
        };
        // Both entry points search the target for the entity, so each has to check again after
        // that search that the push is still open.
        for (bool wholeEntity : { true, false })
        {
            SCOPED_TRACE(wholeEntity ? "UpdateEntity" : "UpdateEntityField");
            transaction = SliceTransaction::BeginSlicePush(m_door);
            ASSERT_TRUE(transaction);
            committed = false;
            const SliceTransaction::Result result = wholeEntity
                ? transaction->UpdateEntity(Live(door, FrameId))
                : transaction->UpdateEntityField(Live(door, FrameId), SliceTransaction::FieldAddress{ 1, 2 });
            // The text speaks of creation transactions because the check is for a push being open:
            // a committed transaction is idle and fails it just as a creation would.
            EXPECT_EQ(Error(result),
                wholeEntity ? "UpdateEntity() is only valid during push transactions, not creation transactions."
                            : "UpdateEntityField() is only valid during push transactions, not creation transactions.");
            EXPECT_TRUE(committed);
            EXPECT_TRUE(transaction->GetLiveToAssetEntityIdMap().empty());
        }
        m_ownership->m_onAsked = nullptr;
    }

    TEST_F(SliceCommitTest, ACommitTriedAgainAfterAFailureTakesTheInstanceAlong)
    {
        // A refused checkout leaves the transaction open for another try: the instances it takes along have been moved
        // out of the editor's root slice and back in the meantime.
        const VqTest::ScopedFreedMemoryPoison poison;
        const Address door = Instantiate(m_door);
        const VQ::EntityId livePanel = LiveId(door, PanelId);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        // The transaction takes note of the panel's instance here. Each commit try moves that
        // instance out and back, so an address remembered from this moment no longer holds at the
        // second try.
        ASSERT_TRUE(transaction->AddEntity(Live(door, PanelId)));
        const std::string path = m_temp.Path("project/room.slice");
        // Only the checkout is refused, so the transaction keeps its contents and the same object
        // can be committed again once the refusal is lifted.
        m_host.m_allowCheckout = false;
        EXPECT_NE(Error(transaction->Commit(path.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");
        m_host.m_allowCheckout = true;
        EXPECT_EQ(Error(transaction->Commit(path.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());

        auto saved = Load(path);
        ASSERT_TRUE(saved);
        auto* component = saved->FindComponent<VQ::SliceComponent>();
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(component->GetSlices().size(), 1u);
        // A retry that took the instance along twice would show two here, and one that lost track
        // of it would show none.
        EXPECT_EQ(component->GetSlices().front().GetInstances().size(), 1u) << "the panel went in with its instance";
        EXPECT_NE(m_root.FindEntity(livePanel), nullptr);
        EXPECT_TRUE(m_root.FindSlice(livePanel).IsValid());
    }

    TEST_F(SliceCommitTest, APushWritesTheLiveFieldsAndRemovals)
    {
        const Address door = Instantiate(m_door);
        Live(door, PanelId)->SetName("glass panel");
        auto transaction = SliceTransaction::BeginSlicePush(m_door);
        // The update names the live copy, whose values are to be written, while the removal names
        // the entity by its id in the asset. An entity can therefore be removed without a live
        // copy of it being at hand.
        ASSERT_EQ(Error(transaction->UpdateEntity(LiveId(door, PanelId))), "success");
        ASSERT_EQ(Error(transaction->RemoveEntity(FrameId)), "success");
        EXPECT_EQ(Error(transaction->Commit(m_target.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");

        auto saved = Load(m_target);
        ASSERT_TRUE(saved);
        auto* component = saved->FindComponent<VQ::SliceComponent>();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->FindEntity(FrameId), nullptr);
        ASSERT_NE(component->FindEntity(PanelId), nullptr);
        EXPECT_EQ(component->FindEntity(PanelId)->GetName(), "glass panel");
        EXPECT_EQ(m_door.Get()->GetComponent()->FindEntity(PanelId)->GetName(), "panel") << "the loaded asset is not touched";
    }

    TEST_F(SliceCommitTest, AnEntityMarkedForRemovalTwiceIsRemovedOnce)
    {
        // The address is not kept, because removals go by ids in the asset; the instance is just
        // there in the world during the push.
        Instantiate(m_door);
        auto transaction = SliceTransaction::BeginSlicePush(m_door);
        ASSERT_EQ(Error(transaction->RemoveEntity(FrameId)), "success");
        // The second mark is answered with success as well, so the commit has to cope with an
        // entity that is already on its list.
        ASSERT_EQ(Error(transaction->RemoveEntity(FrameId)), "success");
        EXPECT_EQ(Error(transaction->Commit(m_target.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");

        auto saved = Load(m_target);
        ASSERT_TRUE(saved);
        auto* component = saved->FindComponent<VQ::SliceComponent>();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->FindEntity(FrameId), nullptr);
        EXPECT_NE(component->FindEntity(PanelId), nullptr);
    }

    VQTEST_PLAIN_COMPONENT(HingeComponent, "{3E5C2B71-9A0D-4C8E-B1F4-6D2A7C9E0B15}");

    TEST_F(SliceCommitTest, APushOfAnEntityWithoutOneOfItsComponentsTakesTheComponentOutOfTheSlice)
    {
        // The type is registered and the hinge added to the loaded door before it is instantiated,
        // so the live copy starts out with a hinge. The size check below makes sure of that, since
        // otherwise the test would pass without anything having been taken out.
        m_app.Serialize().Class<HingeComponent, VQ::Component>();
        m_door.Get()->GetComponent()->FindEntity(PanelId)->AddComponent(new HingeComponent());
        const Address door = Instantiate(m_door);
        VQ::Entity* live = Live(door, PanelId);
        ASSERT_EQ(live->GetComponents().size(), 1u);
        VQ::Component* hinge = live->GetComponents().front();
        // Removing a component hands it back to the caller, who then has to delete it.
        ASSERT_TRUE(live->RemoveComponent(hinge));
        delete hinge;

        auto transaction = SliceTransaction::BeginSlicePush(m_door);
        ASSERT_EQ(Error(transaction->UpdateEntity(LiveId(door, PanelId))), "success");
        EXPECT_EQ(Error(transaction->Commit(m_target.c_str(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");

        auto saved = Load(m_target);
        ASSERT_TRUE(saved);
        const VQ::Entity* panel = saved->FindComponent<VQ::SliceComponent>()->FindEntity(PanelId);
        ASSERT_NE(panel, nullptr);
        // The push has to treat a component missing from the live entity as a change of its own;
        // writing only the components that are present would leave the hinge in the file.
        EXPECT_TRUE(panel->GetComponents().empty());
    }

    TEST_F(SliceCommitTest, FailuresBeforeTheSaveLeaveTheTargetAlone)
    {
        // The old contents are plain text and no slice, so any write to the target shows up as a
        // difference.
        WriteOldTarget();
        const Address door = Instantiate(m_door);
        struct Case
        {
            const char* label;
            bool allowCheckout;
            bool failPreSave;
            std::string error;
        };
        // Each row lets one step fail while the other would succeed, so the error text can be
        // pinned to its cause.
        const Case cases[] = {
            { "checkout refused", false, false, "Unable to checkout target file \"" + m_target + "\"." },
            { "pre-save refused", true, true, "Pre-save callback reported failure:\nnot today" },
        };
        for (const Case& c : cases)
        {
            m_host.m_allowCheckout = c.allowCheckout;
            // Begun anew for each case, because the failed transaction of the previous one stays
            // open and still holds its update.
            auto transaction = SliceTransaction::BeginSlicePush(m_door);
            ASSERT_TRUE(transaction->UpdateEntity(LiveId(door, PanelId)));
            const auto preSave = [&c](SliceTransaction::TransactionPtr, const char*, SliceTransaction::SliceAssetPtr&)
            {
                return c.failPreSave ? SliceTransaction::Result::Failure(VQStd::string("not today")) : SliceTransaction::Result::Success();
            };
            EXPECT_EQ(Error(transaction->Commit(m_target.c_str(), preSave, nullptr, 0)), c.error) << c.label;
            // Still a push and not idle: after a failure the caller can put the cause right and
            // commit the same transaction again.
            EXPECT_EQ(transaction->GetKind(), SliceTransaction::TransactionKind::SlicePush) << c.label;
            EXPECT_EQ(Contents(m_target), "old") << c.label;
        }
    }

    VQTEST_PLAIN_COMPONENT(UnwritableComponent, "{8B0D5E27-41C6-4F3A-9E82-D7A1C5F06B34}");

    TEST_F(SliceCommitTest, ASliceThatCannotBeWrittenWholeLeavesTheTargetAlone)
    {
        // The object stream leaves out what it cannot write and answers false: saved anyway, the rest of the
        // slice would replace the target as a success, and everything left out would be lost with it.
        m_app.Serialize()
            .Class<UnwritableComponent, VQ::Component>()
            ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), VQ::ObjectStreamWriteOverrideResponse::Aborted);
        const Address door = Instantiate(m_door);
        // Run without and with undo, because the refusal to write an incomplete slice must hold in
        // both modes.
        for (const VQ::u32 flags : { VQ::u32(SliceTransaction::CommitWithoutUndo), VQ::u32(0) })
        {
            WriteOldTarget();
            auto transaction = SliceTransaction::BeginSlicePush(m_door);
            ASSERT_TRUE(transaction->UpdateEntity(LiveId(door, PanelId)));
            // The component goes into the transaction's working copy at the last moment. The
            // loaded door stays writable, so it is the save of the new slice that fails here.
            const auto preSave = [](SliceTransaction::TransactionPtr, const char*, SliceTransaction::SliceAssetPtr& asset)
            {
                asset.Get()->GetComponent()->FindEntity(PanelId)->AddComponent(new UnwritableComponent());
                return SliceTransaction::Result::Success();
            };
            const std::string error = Error(transaction->Commit(m_target.c_str(), preSave, nullptr, flags));
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test. The details that follow the sentence are left open and printed on
            // failure.
            EXPECT_EQ(error.rfind("Slice asset could not be saved to disk.", 0), 0u) << flags << ": " << error;
            EXPECT_EQ(Contents(m_target), "old") << flags;
            EXPECT_EQ(transaction->GetKind(), SliceTransaction::TransactionKind::SlicePush) << flags;
            EXPECT_FALSE(std::filesystem::exists(m_temp.Path("user/door.slice.slicetemp"))) << flags;
        }

        // The slice as loaded cannot be written whole: undoing a save of the slice without that component would put
        // back a copy that leaves it out, and the saved slice would be replaced by a corrupt one.
        m_door.Get()->GetComponent()->FindEntity(PanelId)->AddComponent(new UnwritableComponent());
        auto transaction = SliceTransaction::BeginSlicePush(m_door);
        ASSERT_TRUE(transaction);
        // The working copy was made from the door that now carries the component, so the callback
        // finds it there and takes it out. What is saved can then be written whole, while the
        // slice as loaded cannot.
        const auto dropUnwritable = [](SliceTransaction::TransactionPtr, const char*, SliceTransaction::SliceAssetPtr& asset)
        {
            VQ::Entity* panel = asset.Get()->GetComponent()->FindEntity(PanelId);
            VQ::Component* unwritable = panel->FindComponent<UnwritableComponent>();
            panel->RemoveComponent(unwritable);
            delete unwritable;
            panel->SetName("sliding panel");
            return SliceTransaction::Result::Success();
        };
        {
            // The inner braces close the batch before the stack is looked at and undone.
            VqToolsFramework::ScopedUndoBatch outer("push");
            ASSERT_EQ(Error(transaction->Commit(m_target.c_str(), dropUnwritable, nullptr, 0)), "success");
        }
        // Kept for comparison: the undo below must leave exactly these bytes in the file, even
        // though a step is on the stack.
        const std::string saved = Contents(m_target);
        ASSERT_NE(saved, "old");
        ASSERT_NE(m_host.m_stack.GetTop(), nullptr);
        m_host.Undo();
        EXPECT_EQ(Contents(m_target), saved) << "undo wrote a slice that leaves the component out";
        EXPECT_FALSE(m_trace.Errors().empty());
    }

    TEST_F(SliceCommitTest, ASaveThatFailedLeavesNoUndoStepBehind)
    {
        // Nothing was written, so there is nothing to undo: a step left in the batch would, when undone, write the
        // slice as it was loaded over a target file the failed save never touched.
        m_app.Serialize()
            .Class<UnwritableComponent, VQ::Component>()
            ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), VQ::ObjectStreamWriteOverrideResponse::Aborted);
        const Address door = Instantiate(m_door);
        const auto addUnwritable = [](SliceTransaction::TransactionPtr, const char*, SliceTransaction::SliceAssetPtr& asset)
        {
            asset.Get()->GetComponent()->FindEntity(PanelId)->AddComponent(new UnwritableComponent());
            return SliceTransaction::Result::Success();
        };
        // The two rows fail at different points: the first because the slice cannot be turned into
        // a complete stream, the second because the finished slice cannot replace a read-only
        // target. Neither may leave a step in the batch.
        const struct
        {
            const char* m_cause;
            SliceTransaction::PreSaveCallback m_preSave;
            bool m_readOnly;
        } cases[] = {
            { "a slice that cannot be written whole", addUnwritable, false },
            { "a read-only target, made writeable before the undo", nullptr, true },
        };
        for (const auto& failing : cases)
        {
            WriteOldTarget();
            if (failing.m_readOnly)
            {
                m_fileIO.m_readOnly.insert(m_target);
            }
            auto transaction = SliceTransaction::BeginSlicePush(m_door);
            ASSERT_TRUE(transaction->UpdateEntity(LiveId(door, PanelId)));
            {
                VqToolsFramework::ScopedUndoBatch outer("push");
                const std::string error = Error(transaction->Commit(m_target.c_str(), failing.m_preSave, nullptr, 0));
                EXPECT_EQ(error.rfind("Slice asset could not be saved to disk.", 0), 0u) << failing.m_cause << ": " << error;
            }
            // The target is made writeable before the undo. Otherwise a step left behind by
            // mistake would be stopped by the read-only mark, and the check would pass for the
            // wrong reason.
            m_fileIO.m_readOnly.clear();
            m_host.Undo();
            EXPECT_EQ(Contents(m_target), "old") << failing.m_cause;
        }
    }

    TEST_F(SliceCommitTest, CommittingByAssetIdFindsTheSourceFile)
    {
        // Both tables start empty. The first commit therefore fails to turn the id into a path,
        // and the asset processor stays without an answer for the whole test.
        CatalogStandIn catalog;
        AssetProcessorStandIn assets;
        auto transaction = SliceTransaction::BeginSlicePush(m_door);
        const VQ::Data::AssetId unknown(VQ::Uuid::CreateString("{00000000-0000-4000-8000-0000000000AB}"), 2);
        // The id is printed as its uuid, a colon and the sub id, so the 2 given above appears as
        // ":2".
        EXPECT_EQ(Error(transaction->Commit(unknown, nullptr, nullptr, 0)),
            "Failed to resolve path for slice asset {00000000-0000-4000-8000-0000000000AB}:2. Aborting slice push. No assets have been "
            "affected.");
        // The path is resolved before source control is asked, so no file is checked out for a
        // commit that cannot find its target.
        EXPECT_TRUE(m_host.m_checkouts.empty());

        // Unknown to the asset processor, the file goes below the project root.
        catalog.m_ids["door.slice"] = m_door.GetId();
        // The same transaction is used again: the failed lookup left it open, and only the catalog
        // entry was wanting.
        EXPECT_EQ(Error(transaction->Commit(m_door.GetId(), nullptr, nullptr, SliceTransaction::CommitWithoutUndo)), "success");
        EXPECT_EQ(m_host.m_checkouts, std::vector<std::string>{ "@projectroot@/door.slice | Checking out for edit..." });
        // The checkout was asked for with the alias still in the path, yet the file is found at
        // m_target: the alias leads to the project folder on disk.
        EXPECT_TRUE(Load(m_target));
    }

    TEST_F(SliceCommitTest, AnUndoneSaveRestoresTheFileOrRemovesANewOne)
    {
        // An existing slice: undo writes the slice as it was loaded.
        auto push = SliceTransaction::BeginSlicePush(m_door);
        // The rename touches only the live copy, so the loaded door still says "frame", and that
        // is the name undo has to bring back.
        const Address door = Instantiate(m_door);
        Live(door, FrameId)->SetName("oak frame");
        ASSERT_TRUE(push->UpdateEntity(LiveId(door, FrameId)));
        {
            // The commit adds its record to this batch. The batch has to end before Undo is
            // called, so that the record lies on the stack as a finished step.
            VqToolsFramework::ScopedUndoBatch outer("push");
            ASSERT_EQ(Error(push->Commit(m_target.c_str(), nullptr, nullptr, 0)), "success");
        }
        EXPECT_EQ(Load(m_target)->FindComponent<VQ::SliceComponent>()->FindEntity(FrameId)->GetName(), "oak frame");
        ASSERT_NE(m_host.m_stack.GetTop(), nullptr);
        m_host.Undo();
        // The name in the file goes from "oak frame" to "frame" on undo and back to "oak frame" on
        // redo, so the step has to hold both states.
        EXPECT_EQ(Load(m_target)->FindComponent<VQ::SliceComponent>()->FindEntity(FrameId)->GetName(), "frame");
        m_host.Redo();
        EXPECT_EQ(Load(m_target)->FindComponent<VQ::SliceComponent>()->FindEntity(FrameId)->GetName(), "oak frame");

        // A new slice: undo deletes its file.
        const std::string path = m_temp.Path("project/new.slice");
        // Nothing is added to it: a slice without entities can still be committed and gets a file.
        auto created = SliceTransaction::BeginNewSlice("New");
        {
            VqToolsFramework::ScopedUndoBatch outer("create");
            ASSERT_EQ(Error(created->Commit(path.c_str(), nullptr, nullptr, 0)), "success");
        }
        EXPECT_TRUE(std::filesystem::exists(path));
        m_host.Undo();
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    TEST_F(SliceCommitTest, UndoingANewSliceSavedOverAFileGivesThatFileBack)
    {
        // A new slice saved where a file already was (the save dialog's "replace"): undo puts the file back as it was,
        // and redo saves the new slice again.
        const std::string path = m_temp.Path("project/room.slice");
        // The stream is a temporary, so it is closed at the end of this statement and the text is
        // on disk before the commit looks at the path.
        std::ofstream(path, std::ios::binary) << "the room the user had";
        auto created = SliceTransaction::BeginNewSlice("Room");
        {
            VqToolsFramework::ScopedUndoBatch outer("create");
            ASSERT_EQ(Error(created->Commit(path.c_str(), nullptr, nullptr, 0)), "success");
        }
        ASSERT_TRUE(Load(path));
        m_host.Undo();
        // The old file is no slice and could not be loaded and written again, so undo has to keep
        // its bytes and put them back as they were.
        EXPECT_EQ(Contents(path), "the room the user had");
        m_host.Redo();
        const auto saved = Load(path);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->GetName(), "Room");
    }

    TEST_F(SliceCommitTest, ASaveWithoutAnUndoBatchIsStillWrittenAndHandsNoRecordToIt)
    {
        // The commit below asks for undo through its flags of 0, but the host has no batch to
        // offer. The save must go ahead without one.
        m_host.m_opensNoBatch = true;
        auto push = SliceTransaction::BeginSlicePush(m_door);
        const Address door = Instantiate(m_door);
        Live(door, FrameId)->SetName("oak frame");
        ASSERT_TRUE(push->UpdateEntity(LiveId(door, FrameId)));
        ASSERT_EQ(Error(push->Commit(m_target.c_str(), nullptr, nullptr, 0)), "success");
        EXPECT_EQ(Load(m_target)->FindComponent<VQ::SliceComponent>()->FindEntity(FrameId)->GetName(), "oak frame");
        // The file was written, but no step exists for it, so the missing batch costs the undo and
        // not the save.
        EXPECT_EQ(m_host.m_stack.GetTop(), nullptr);
        EXPECT_FALSE(m_trace.HasAssert("A sequence point cannot be given a null parent.")) << "no record is handed to a batch that is not there";
    }

    TEST_F(SliceCommitTest, TemporaryFilesLieBelowTheUserFolder)
    {
        struct Case
        {
            std::string target;
            std::string expected;
        };
        // A target below the project root keeps its folders and moves to the user folder:
        // project/Levels/a.slice becomes user/Levels/a.slice.slicetemp. The @projectroot@ alias
        // counts as that root. Any other target gets the suffix in its own folder, so the root has
        // to match as a whole leading folder and not just as text: project2/d.slice stays in
        // project2.
        const Case cases[] = {
            { m_temp.Path("project/Levels/a.slice"), m_temp.Path("user/Levels/a.slice.slicetemp") },
            { "@projectroot@/b.slice", m_temp.Path("user/b.slice.slicetemp") },
            { "/elsewhere/c.slice", "/elsewhere/c.slice.slicetemp" },
            // Outside the project although the path starts with, or holds, the project root's text.
            { m_temp.Path("project2/d.slice"), m_temp.Path("project2/d.slice.slicetemp") },
            { "/elsewhere" + m_temp.Path("project/e.slice"), "/elsewhere" + m_temp.Path("project/e.slice.slicetemp") },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Internal::MakeTemporaryFilePathForSave(c.target.c_str()).c_str(), c.expected);
        }
    }

    TEST_F(SliceCommitTest, AReadOnlyTargetIsRefusedAndLeavesNoTemporaryFile)
    {
        // Source control refused the edit: the target stays read-only and the save fails with nothing left behind.
        WriteOldTarget();
        // Only the file IO's read-only mark is set and the contents stay, so a write that ignored
        // the mark would show below.
        m_fileIO.m_readOnly.insert(m_target);
        VQStd::vector<char> bytes = { 'n', 'e', 'w' };
        EXPECT_EQ(Error(Internal::SaveSliceToDisk(m_target.c_str(), bytes, &m_app.Serialize())),
            "Unable to modify existing target slice file. Please make the slice writeable and try again.");
        EXPECT_EQ(Contents(m_target), "old");
        // This is the temporary path that belongs to m_target, following the rule for files below
        // the project root.
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("user/door.slice.slicetemp")));
    }

    TEST_F(SliceCommitTest, ASavedFileReplacesTheTargetWhole)
    {
        WriteOldTarget();
        // Three arbitrary bytes are enough, as the save writes the buffer as given and does not
        // need it to be a valid slice.
        VQStd::vector<char> bytes = { 'n', 'e', 'w' };
        EXPECT_EQ(Error(Internal::SaveSliceToDisk(m_target.c_str(), bytes, &m_app.Serialize())), "success");
        EXPECT_EQ(Contents(m_target), "new");
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("user/door.slice.slicetemp")));

        // An empty buffer counts as a failed write of the temporary file. Let through, it would
        // replace a good target with an empty file.
        VQStd::vector<char> nothing;
        EXPECT_EQ(Error(Internal::SaveSliceToDisk(m_target.c_str(), nothing, &m_app.Serialize())),
            "Unable to save slice to a temporary file at location: \"" + m_temp.Path("user/door.slice.slicetemp") + "\".");
        // The target still holds what the first save wrote, which shows that the failure came
        // before the replacement.
        EXPECT_EQ(Contents(m_target), "new");
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("user/door.slice.slicetemp"))) << "a failed save leaves nothing behind";
    }
} // namespace
