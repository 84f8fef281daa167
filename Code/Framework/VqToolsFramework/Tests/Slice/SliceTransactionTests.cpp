/*
 * Checks how a slice transaction is begun, filled and refused, through the results, maps and
 * working asset it exposes, without ever committing one. The fixture supplies a door slice holding
 * a frame and a panel; tests instantiate it and hand live entities or whole instances to a
 * transaction. Three records must stay in step after every add: the live-to-asset id map, the
 * added-entity remaps and the list of instances to push. The working asset's own entities are
 * compared with them, so a copy that no id maps to shows up. Refusals are compared by their full
 * message text, so rewording an error in the transaction breaks tests here.
 */
#include "Slice/SliceWorld.h"

#include <VqToolsFramework/Slice/SliceTransaction.h>

#include <algorithm>
#include <string>
#include <utility>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::SliceUtilities::SliceTransaction;
    using Kind = SliceTransaction::TransactionKind;

    // GoogleTest builds a new object of this class for each test, so a test has to make its own
    // instances and transactions and cannot lean on what another one left.
    class SliceTransactionTest : public SliceWorld
    {
    protected:
        // Begins a push onto the door with the default serialize context; tests that need another
        // context or another kind call the static functions directly.
        SliceTransaction::TransactionPtr Push() { return SliceTransaction::BeginSlicePush(m_door); }

        // Folds outcome and message into one string, so a single comparison checks both and a
        // failing test prints the actual error. GetError() is reached only when the result is not
        // a success.
        static std::string Error(const SliceTransaction::Result& result) { return result.IsSuccess() ? "success" : result.GetError().c_str(); }
    };

    TEST_F(SliceTransactionTest, ANewSliceHasItsNameFlagsAndAFreshAsset)
    {
        struct Case
        {
            const char* name;
            VQ::u32 flags;
            const char* expectedName;
            bool dynamic;
        };
        // The first row covers a null name, which must fall back to "Slice" instead of being read;
        // with flags 0 the result is not dynamic. The second keeps the given name, and its flag
        // must turn the dynamic state on.
        const Case cases[] = {
            { nullptr, 0, "Slice", false },
            { "Crate", SliceTransaction::CreateAsDynamicSlice, "Crate", true },
        };
        for (const Case& c : cases)
        {
            auto transaction = SliceTransaction::BeginNewSlice(c.name, nullptr, c.flags);
            ASSERT_TRUE(transaction);
            EXPECT_EQ(transaction->GetKind(), Kind::NewSlice);
            const VQ::SliceAsset* working = transaction->GetWorkingAsset().Get();
            ASSERT_NE(working, nullptr);
            // The working asset needs a valid id from the start even though this kind of
            // transaction has no target asset to take one from, as the last check of the loop
            // confirms.
            EXPECT_TRUE(transaction->GetWorkingAsset().GetId().IsValid());
            EXPECT_EQ(working->GetEntity()->GetName(), c.expectedName);
            EXPECT_EQ(working->GetComponent()->IsDynamic(), c.dynamic);
            EXPECT_FALSE(transaction->GetTargetAsset());
        }
    }

    TEST_F(SliceTransactionTest, APushNeedsALoadedTargetAndAnnouncesItsStart)
    {
        // The log has to exist before the first attempt, so that an announcement made by a refused
        // push would be caught too.
        PushLog log;
        // The handle carries an id and a type but no loaded data, which separates "not loaded"
        // from an empty handle.
        const SliceData notLoaded(VQ::Data::AssetId(VQ::Uuid::CreateName("absent"), 0), VQ::SliceAsset::RTTI_Type());
        EXPECT_FALSE(SliceTransaction::BeginSlicePush(notLoaded));
        EXPECT_FALSE(SliceTransaction::BeginSliceOverwrite(notLoaded, *m_door.Get()->GetComponent()));
        // One error from the push and one from the overwrite, in a list of exactly two: an
        // additional error from either call would fail the comparison.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>(2,
            "SliceTransaction: Target asset is not loaded. Ensure the asset is loaded before attempting a push transaction.")));
        // A start announced for a refused push would leave listeners waiting on a transaction that
        // does not exist.
        EXPECT_TRUE(log.m_started.empty());

        auto transaction = Push();
        ASSERT_TRUE(transaction);
        // Exactly one announcement, carrying the id of the target.
        EXPECT_EQ(log.m_started, std::vector<VQ::Data::AssetId>{ m_door.GetId() });
        EXPECT_EQ(transaction->GetKind(), Kind::SlicePush);
        const VQ::SliceAsset* working = transaction->GetWorkingAsset().Get();
        // The pointers must differ while the asset id and the entity id below stay equal: changes
        // made through the transaction then land in the copy, yet it can still be matched with the
        // target by id.
        EXPECT_NE(working, m_door.Get()) << "a private copy";
        EXPECT_EQ(working->GetId(), m_door.GetId());
        EXPECT_EQ(working->GetEntity()->GetId(), m_door.Get()->GetEntity()->GetId());
        EXPECT_NE(working->GetComponent()->FindEntity(FrameId), nullptr);
    }

    TEST_F(SliceTransactionTest, AnOverwriteCopiesTheReplacementComponent)
    {
        VQ::SliceComponent replacement;
        replacement.SetSerializeContext(&m_app.Serialize());
        replacement.AddEntity(new VQ::Entity(VQ::EntityId(42), "only"));
        auto transaction = SliceTransaction::BeginSliceOverwrite(m_door, replacement);
        ASSERT_TRUE(transaction);
        EXPECT_EQ(transaction->GetKind(), Kind::SliceOverwrite);
        VQ::SliceComponent* working = transaction->GetWorkingAsset().Get()->GetComponent();
        // Entity 42 is present and the door's frame is gone, so the replacement takes the place of
        // the target's content and is not merged into it.
        EXPECT_NE(working->FindEntity(VQ::EntityId(42)), nullptr);
        EXPECT_EQ(working->FindEntity(FrameId), nullptr);
    }

    //! A context that knows entities but not slices cannot copy the target: no transaction without a working slice,
    //! which its entities would otherwise be added to through a null pointer.
    TEST_F(SliceTransactionTest, ATargetThatCannotBeCopiedGivesNoTransaction)
    {
        // Reflecting VQ::Entity alone leaves the slice types unknown to this context, so the copy
        // fails although the door itself is loaded.
        VQ::SerializeContext entitiesOnly;
        VQ::Entity::Reflect(&entitiesOnly);
        EXPECT_FALSE(SliceTransaction::BeginSlicePush(m_door, &entitiesOnly));
        EXPECT_FALSE(SliceTransaction::BeginSliceOverwrite(m_door, *m_door.Get()->GetComponent(), &entitiesOnly));
        // The message is counted, once for each of the two calls, instead of comparing the whole
        // list, so other errors reported during the failed copy do not matter.
        const std::vector<std::string> errors = m_trace.Errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "SliceTransaction: Unable to copy the target slice for the transaction."), 2);
    }

    TEST_F(SliceTransactionTest, OperationsRefuseTransactionsOfTheWrongKind)
    {
        const Address door = Instantiate(m_door);
        VQ::Entity* frame = Live(door, FrameId);
        auto created = SliceTransaction::BeginNewSlice("New");
        // An empty replacement is enough here: the overwrite transaction must exist, but its
        // content plays no part in the refusals.
        VQ::SliceComponent replacement;
        auto overwrite = SliceTransaction::BeginSliceOverwrite(m_door, replacement);
        // Both kinds must answer alike: the checks ask whether the transaction is a push, so an
        // overwrite gets the same text as a creation although it has a target.
        for (const auto& transaction : { created, overwrite })
        {
            EXPECT_EQ(Error(transaction->UpdateEntity(frame)), "UpdateEntity() is only valid during push transactions, not creation transactions.");
            EXPECT_EQ(Error(transaction->UpdateEntityField(frame, { 1 })),
                "UpdateEntityField() is only valid during push transactions, not creation transactions.");
            EXPECT_EQ(Error(transaction->RemoveEntity(frame)), "RemoveEntity() is only valid during during a push transaction.");
        }
        // The same creation transaction now reports the bad argument and not its kind. This fixes
        // the order inside RemoveEntity() and UpdateEntity(): the argument is validated first,
        // then the kind.
        EXPECT_EQ(Error(created->RemoveEntity(VQ::EntityId())), "Invalid entity Id passed to RemoveEntity().");
        // The cast picks the pointer overload, since these operations also accept an entity id.
        EXPECT_EQ(Error(created->RemoveEntity(static_cast<VQ::Entity*>(nullptr))), "Invalid entity passed to RemoveEntity().");
        EXPECT_EQ(Error(created->UpdateEntity(static_cast<VQ::Entity*>(nullptr))), "Null source entity for push.");
        EXPECT_EQ(Error(created->AddEntity(static_cast<const VQ::Entity*>(nullptr))), "Invalid entity passed to AddEntity().");
        EXPECT_EQ(Error(created->AddSliceInstance(Address())), "Invalid slice instance address passed to AddSliceInstance().");
    }

    TEST_F(SliceTransactionTest, UpdatingALiveEntityMapsItsInstanceToTheTargetsIds)
    {
        const Address door = Instantiate(m_door);
        auto transaction = Push();
        // The panel alone is updated, but the map must then hold both entities of its instance:
        // finding the ancestor in the target maps the whole instance at once.
        EXPECT_EQ(Error(transaction->UpdateEntity(LiveId(door, PanelId))), "success");
        const auto& map = transaction->GetLiveToAssetEntityIdMap();
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.at(LiveId(door, FrameId)), FrameId);
        EXPECT_EQ(map.at(LiveId(door, PanelId)), PanelId);
        EXPECT_TRUE(m_trace.Errors().empty());

        // An entity of the target itself is its own counterpart.
        EXPECT_EQ(transaction->FindTargetAncestorAndUpdateInstanceIdMap(FrameId, const_cast<SliceTransaction::EntityIdToEntityIdMap&>(map)),
            FrameId);

        // However long the name, the message keeps the id and its end.
        for (const std::string& name : { std::string("stranger"), std::string(2000, 'n') })
        {
            // This entity belongs to no slice instance, so the search for an ancestor fails. With
            // 2000 letters in the name, a fixed-size message buffer would cut off the "[555]" that
            // identifies the entity.
            VQ::Entity stranger(VQ::EntityId(555), name.c_str());
            EXPECT_EQ(Error(transaction->UpdateEntity(&stranger)), "Unable to locate entity " + name + " [555] in target slice.");
        }
    }

    TEST_F(SliceTransactionTest, AnInstanceIsAddedOnceAndItsEntitiesThenChangeNothing)
    {
        const Address door = Instantiate(m_door);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        EXPECT_EQ(Error(transaction->AddSliceInstance(door)), "success");
        // Adding a whole instance twice is an error, whereas adding one of its entities below is a
        // success that changes nothing: the entity is already covered.
        EXPECT_EQ(Error(transaction->AddSliceInstance(door)), "Slice instance has already been added to the transaction.");
        // Taken by value: a reference would follow the transaction and the comparison after
        // AddEntity() would compare the map with itself.
        const auto mapBefore = transaction->GetLiveToAssetEntityIdMap();
        EXPECT_EQ(Error(transaction->AddEntity(Live(door, FrameId))), "success");
        EXPECT_EQ(transaction->GetLiveToAssetEntityIdMap(), mapBefore);
        // A whole instance keeps its live ids, whatever the kind.
        for (VQ::EntityId assetId : { FrameId, PanelId })
        {
            EXPECT_EQ(mapBefore.at(LiveId(door, assetId)), LiveId(door, assetId));
            EXPECT_EQ(transaction->GetAddedEntityIdRemaps().at(LiveId(door, assetId)), LiveId(door, assetId));
        }
        ASSERT_EQ(transaction->GetInstancesToPush().size(), 1u);
        EXPECT_TRUE(transaction->GetInstancesToPush().begin()->second.m_includeEntireInstance);
    }

    TEST_F(SliceTransactionTest, EntitiesOfANewSliceGetFreshIdsUnlessTheirWholeInstanceIsAdded)
    {
        const Address door = Instantiate(m_door);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        EXPECT_EQ(Error(transaction->AddEntity(Live(door, PanelId))), "success");
        // A reference on purpose, so the last check of this test sees the mapping after the whole
        // instance has been added.
        const auto& map = transaction->GetLiveToAssetEntityIdMap();
        // Only the panel was added, yet the frame is mapped as well. While the instance is
        // included in part, both live ids lead to new asset ids, never to themselves.
        for (VQ::EntityId assetId : { FrameId, PanelId })
        {
            ASSERT_EQ(map.count(LiveId(door, assetId)), 1u);
            EXPECT_NE(map.at(LiveId(door, assetId)), LiveId(door, assetId));
        }
        // The two maps differ here: the live-to-asset map gives the panel a fresh id, while the
        // added remap keeps its live id.
        EXPECT_EQ(transaction->GetAddedEntityIdRemaps().at(LiveId(door, PanelId)), LiveId(door, PanelId));
        const auto& toPush = transaction->GetInstancesToPush().at(door);
        EXPECT_FALSE(toPush.m_includeEntireInstance);
        EXPECT_EQ(toPush.m_includedEntityIds, (VQStd::unordered_set<VQ::EntityId>{ LiveId(door, PanelId) }));

        // Adding the whole instance afterwards keeps the included ids and maps them to themselves.
        EXPECT_EQ(Error(transaction->AddSliceInstance(door)), "success");
        EXPECT_TRUE(transaction->GetInstancesToPush().at(door).m_includeEntireInstance);
        // The fresh id given to the frame earlier is replaced by its live id. Adding a whole
        // instance therefore has to overwrite mappings, unlike AddLiveToAssetEntityIdMapping(),
        // which keeps the first one.
        EXPECT_EQ(map.at(LiveId(door, FrameId)), LiveId(door, FrameId));
    }

    TEST_F(SliceTransactionTest, APlainCopyGetsANewIdInBothMaps)
    {
        const Address door = Instantiate(m_door);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        const VQ::EntityId liveFrame = LiveId(door, FrameId);
        // With this flag the entity is copied by itself and loses its tie to the door instance,
        // which is why no instance is waiting to be pushed at the end of the test.
        EXPECT_EQ(Error(transaction->AddEntity(liveFrame, SliceTransaction::AddAsPlainEntity)), "success");
        const VQ::EntityId copy = transaction->GetLiveToAssetEntityIdMap().at(liveFrame);
        EXPECT_NE(copy, liveFrame);
        // Both maps must name the same new id, unlike an entity added with its instance, where
        // they may differ.
        EXPECT_EQ(transaction->GetAddedEntityIdRemaps().at(liveFrame), copy);
        VQ::Entity* added = transaction->GetWorkingAsset().Get()->GetComponent()->FindEntity(copy);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetName(), "frame");
        EXPECT_TRUE(transaction->GetInstancesToPush().empty());
    }

    TEST_F(SliceTransactionTest, AnEntityAddedAgainKeepsItsOnePlaceInTheSlice)
    {
        // A second add, whatever the way, must not put the entity in the slice twice: the saved slice would
        // carry a stray copy that nothing maps to.
        struct Case
        {
            const char* ways;
            bool firstPlain;
            bool firstWholeInstance;
        };
        // The three rows are the ways an entity can already be in the transaction: as a copy of
        // its own, as an included id of an instance, or through an instance taken whole. In each,
        // the later plain add must find it.
        const Case cases[] = {
            { "plain copy, then plain copy again", true, false },
            { "with its instance, then as a plain copy", false, false },
            { "its whole instance, then as a plain copy", false, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.ways);
            const Address door = Instantiate(m_door);
            auto transaction = SliceTransaction::BeginNewSlice("Room");
            const VQ::EntityId liveFrame = LiveId(door, FrameId);
            if (c.firstWholeInstance)
            {
                ASSERT_EQ(Error(transaction->AddSliceInstance(door)), "success");
            }
            else
            {
                ASSERT_EQ(Error(transaction->AddEntity(liveFrame, c.firstPlain ? SliceTransaction::AddAsPlainEntity : 0u)), "success");
            }
            // These are values, not references, taken after the first add. The second add reports
            // success, so comparing state before and after is what reveals a duplicate.
            const auto liveToAsset = transaction->GetLiveToAssetEntityIdMap();
            const auto added = transaction->GetAddedEntityIdRemaps();
            const auto instances = transaction->GetInstancesToPush().size();
            const size_t copies = transaction->GetWorkingAsset().Get()->GetComponent()->GetNewEntities().size();

            EXPECT_EQ(Error(transaction->AddEntity(liveFrame, SliceTransaction::AddAsPlainEntity)), "success");
            EXPECT_EQ(transaction->GetWorkingAsset().Get()->GetComponent()->GetNewEntities().size(), copies) << "no second copy";
            EXPECT_EQ(transaction->GetLiveToAssetEntityIdMap(), liveToAsset);
            EXPECT_EQ(transaction->GetAddedEntityIdRemaps(), added);
            EXPECT_EQ(transaction->GetInstancesToPush().size(), instances);
        }
    }

    // The whole instance brings the entity with it: a plain copy made before would stay beside it in the saved slice,
    // with its live id now mapped to the instance's entity and nothing mapped to the copy.
    TEST_F(SliceTransactionTest, AnInstanceAddedWholeAfterAPlainCopyOfOneOfItsEntitiesHoldsItOnce)
    {
        const Address door = Instantiate(m_door);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        const VQ::EntityId liveFrame = LiveId(door, FrameId);
        ASSERT_EQ(Error(transaction->AddEntity(liveFrame, SliceTransaction::AddAsPlainEntity)), "success");
        const VQ::EntityId copy = transaction->GetAddedEntityIdRemaps().at(liveFrame);
        // If the copy had kept the live id, the checks below could not tell the copy from the
        // instance's own entity.
        ASSERT_NE(copy, liveFrame);

        EXPECT_EQ(Error(transaction->AddSliceInstance(door)), "success");
        VQ::SliceComponent* working = transaction->GetWorkingAsset().Get()->GetComponent();
        EXPECT_TRUE(working->GetNewEntities().empty()) << "the plain copy stays beside the instance";
        EXPECT_EQ(working->FindEntity(copy), nullptr);
        // Both maps have to move from the copy's id to the live id. Leaving either behind would
        // make it name an entity that was just removed from the working slice.
        EXPECT_EQ(transaction->GetLiveToAssetEntityIdMap().at(liveFrame), liveFrame);
        EXPECT_EQ(transaction->GetAddedEntityIdRemaps().at(liveFrame), liveFrame);
        ASSERT_EQ(transaction->GetInstancesToPush().size(), 1u);
        EXPECT_TRUE(transaction->GetInstancesToPush().begin()->second.m_includeEntireInstance);
    }

    // The plain copy of the frame stays in the slice when the panel later comes in with its instance: the frame's
    // live id must keep naming that copy, or references to the frame would be saved pointing at nothing.
    TEST_F(SliceTransactionTest, AnotherEntityAddedWithItsInstanceLeavesAPlainCopyMapped)
    {
        const Address door = Instantiate(m_door);
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        const VQ::EntityId liveFrame = LiveId(door, FrameId);
        ASSERT_EQ(Error(transaction->AddEntity(liveFrame, SliceTransaction::AddAsPlainEntity)), "success");
        const VQ::EntityId copy = transaction->GetAddedEntityIdRemaps().at(liveFrame);

        // Without the plain flag the panel brings its instance in, and that step maps the
        // instance's ids. It must skip the frame, which already has a copy; a whole instance added
        // after a plain copy replaces the mapping instead.
        ASSERT_EQ(Error(transaction->AddEntity(LiveId(door, PanelId))), "success");
        EXPECT_NE(transaction->GetWorkingAsset().Get()->GetComponent()->FindEntity(copy), nullptr);
        EXPECT_EQ(transaction->GetLiveToAssetEntityIdMap().at(liveFrame), copy);
        EXPECT_EQ(transaction->GetAddedEntityIdRemaps().at(liveFrame), copy);
        // The instance is pushed for the panel alone. Listing the frame as included would save it
        // a second time beside its plain copy.
        EXPECT_FALSE(transaction->GetInstancesToPush().at(door).m_includedEntityIds.count(liveFrame));
    }

    // Editor code reached by an ownership or hierarchy query adds the same entity first: the outer add must then find it there.
    TEST_F(SliceTransactionTest, AnEntityAddedFromInsideAQueryAboutItIsCopiedOnce)
    {
        const SliceData lamp = MakeSlice("{1A3B0000-0000-4000-8000-000000000006}", "Lamp");
        const Address door = Instantiate(m_door);
        const Address lampInstance = Instantiate(lamp);
        const VQ::EntityId lampFrame = LiveId(lampInstance, FrameId);
        // Hanging the lamp below the door's panel gives it a place in the target; a push would
        // otherwise refuse it before anything is copied.
        m_ownership->m_parents[lampFrame] = LiveId(door, PanelId);
        auto transaction = Push();
        // The copied door already counts its own two entities as new, so the check is relative:
        // one add takes the count from 2 to 3.
        const size_t before = transaction->GetWorkingAsset().Get()->GetComponent()->GetNewEntities().size();
        bool nested = false;
        m_ownership->m_onAsked = [&](VQ::EntityId asked)
        {
            // The nested add asks about the same entity again. std::exchange returns false the
            // first time and true from then on, so the callback adds once and does not call itself
            // without end. Testing the id first keeps questions about other entities from using up
            // that one chance.
            if (asked == lampFrame && !std::exchange(nested, true))
            {
                EXPECT_EQ(Error(transaction->AddEntity(lampFrame, SliceTransaction::AddAsPlainEntity)), "success");
            }
        };
        EXPECT_EQ(Error(transaction->AddEntity(lampFrame, SliceTransaction::AddAsPlainEntity)), "success");
        // The callback captures locals of this test by reference, so it is removed before they go
        // out of scope.
        m_ownership->m_onAsked = nullptr;
        // Guards the test itself: if no query reached the callback, the count below would be right
        // without proving anything.
        EXPECT_TRUE(nested);
        EXPECT_EQ(transaction->GetWorkingAsset().Get()->GetComponent()->GetNewEntities().size(), before + 1) << "one copy";
        // Of the two adds, the id left in the map must belong to the copy that is really in the
        // slice.
        EXPECT_NE(transaction->GetWorkingAsset().Get()->GetComponent()->FindEntity(transaction->GetLiveToAssetEntityIdMap().at(lampFrame)),
            nullptr);
    }

    TEST_F(SliceTransactionTest, APushAddsOnlyEntitiesBelowTheTarget)
    {
        const SliceData lamp = MakeSlice("{1A3B0000-0000-4000-8000-000000000002}", "Lamp");
        const Address door = Instantiate(m_door);
        const Address lampInstance = Instantiate(lamp);
        auto transaction = Push();

        // The lamp's frame has no parent in the door: it has no place in the door slice.
        EXPECT_EQ(Error(transaction->AddEntity(Live(lampInstance, PanelId))),
            "Attempting to add an entity to an existing slice, but the entity could not be found in a hierarchy belonging to the target "
            "slice.");
        // A refused add must leave no trace: ids mapped while climbing the parents would otherwise
        // stay behind in a transaction that can still be used, as the second half of this test
        // does.
        EXPECT_TRUE(transaction->GetLiveToAssetEntityIdMap().empty());
        EXPECT_TRUE(transaction->GetInstancesToPush().empty());

        // Hung below the door's panel, the lamp goes in with its instance and the door's ids are mapped.
        m_ownership->m_parents[LiveId(lampInstance, FrameId)] = LiveId(door, PanelId);
        EXPECT_EQ(Error(transaction->AddEntity(Live(lampInstance, FrameId))), "success");
        const auto& map = transaction->GetLiveToAssetEntityIdMap();
        EXPECT_EQ(map.at(LiveId(door, PanelId)), PanelId);
        // The door's panel maps to its asset id because it exists in the target, while the lamp's
        // frame is new there and keeps its live id.
        EXPECT_EQ(map.at(LiveId(lampInstance, FrameId)), LiveId(lampInstance, FrameId));
        EXPECT_EQ(transaction->GetInstancesToPush().count(lampInstance), 1u);
    }

    //! Below an instance of another slice an entity still has no place in the target, although that instance
    //! yields ids of its own slice on the way.
    TEST_F(SliceTransactionTest, APushRefusesAnEntityBelowAnInstanceOfAnotherSlice)
    {
        const SliceData lamp = MakeSlice("{1A3B0000-0000-4000-8000-000000000004}", "Lamp");
        const SliceData vase = MakeSlice("{1A3B0000-0000-4000-8000-000000000005}", "Vase");
        // A door instance exists in the world but nothing links the vase or the lamp to it, so the
        // refusal comes from the hierarchy and not from a lack of door instances.
        Instantiate(m_door);
        const Address lampInstance = Instantiate(lamp);
        const Address vaseInstance = Instantiate(vase);
        m_ownership->m_parents[LiveId(vaseInstance, FrameId)] = LiveId(lampInstance, PanelId);
        auto transaction = Push();
        // Both ways of adding run the same hierarchy check: copying the vase's frame as a plain
        // entity must not get round it.
        for (VQ::u32 flags : { 0u, static_cast<VQ::u32>(SliceTransaction::AddAsPlainEntity) })
        {
            EXPECT_EQ(Error(transaction->AddEntity(Live(vaseInstance, FrameId), flags)),
                "Attempting to add an entity to an existing slice, but the entity could not be found in a hierarchy belonging to the target "
                "slice.");
        }
        EXPECT_TRUE(transaction->GetLiveToAssetEntityIdMap().empty());
        EXPECT_TRUE(transaction->GetAddedEntityIdRemaps().empty());
        EXPECT_TRUE(transaction->GetInstancesToPush().empty());
        // The two are the door's own frame and panel, present since the push began.
        EXPECT_EQ(transaction->GetWorkingAsset().Get()->GetComponent()->GetNewEntities().size(), 2u) << "nothing copied in";
        // The refusal travels in the returned result alone; climbing through the lamp's instance
        // must not report errors on the way.
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SliceTransactionTest, APushRefusesAnEntityWhoseParentsLoop)
    {
        const SliceData lamp = MakeSlice("{1A3B0000-0000-4000-8000-000000000003}", "Lamp");
        Instantiate(m_door);
        const Address lampInstance = Instantiate(lamp);
        const VQ::EntityId frame = LiveId(lampInstance, FrameId);
        const VQ::EntityId panel = LiveId(lampInstance, PanelId);
        auto transaction = Push();
        // In "two" the climb goes panel, frame, panel; in "two, from the frame" it goes frame,
        // panel, frame. In "self" it goes panel, frame, frame and never returns to the entity it
        // started from, so comparing each parent with the added entity alone would climb forever.
        struct Case
        {
            const char* m_name;
            VQ::EntityId m_frameParent;
            VQ::EntityId m_added;
        };
        // Neither chain reaches the door: the frame names the panel, or itself, as its parent.
        const Case cases[] = { { "two", panel, panel }, { "two, from the frame", panel, frame }, { "self", frame, panel } };
        for (const Case& c : cases)
        {
            // Each round replaces the frame's parent and reuses the same transaction, so a refused
            // add must also leave it fit for the next one.
            m_ownership->m_parents[frame] = c.m_frameParent;
            EXPECT_EQ(Error(transaction->AddEntity(c.m_added)),
                "Attempting to add an entity to an existing slice, but the parents above the entity form a loop.")
                << c.m_name;
        }
        EXPECT_TRUE(transaction->GetLiveToAssetEntityIdMap().empty());
        EXPECT_TRUE(transaction->GetInstancesToPush().empty());
    }

    TEST_F(SliceTransactionTest, AddingAnExistingMappingKeepsTheFirst)
    {
        auto transaction = SliceTransaction::BeginNewSlice("Room");
        transaction->AddLiveToAssetEntityIdMapping({ VQ::EntityId(1), VQ::EntityId(2) });
        transaction->AddLiveToAssetEntityIdMapping({ VQ::EntityId(1), VQ::EntityId(3) });
        // The second pair for id 1 is dropped without an error: 1 still leads to 2, not 3. Callers
        // that want to change a mapping cannot do it through this method.
        EXPECT_EQ(transaction->GetLiveToAssetEntityIdMap().at(VQ::EntityId(1)), VQ::EntityId(2));
    }
} // namespace
