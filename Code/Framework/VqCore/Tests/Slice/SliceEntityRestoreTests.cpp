/*
 * These tests drive a slice component that holds instances of other slices through three
 * operations: reading a restore record for an entity, putting a removed entity back with that
 * record, and flattening a reference so that its entities become the component's own. The fixture
 * builds real assets through the asset manager, nests C in B, and adds B and D to the component
 * under test. Each test then works on the two saved addresses and compares the component's lists,
 * lookups and id maps, plus the text of the reports caught by the trace. Several tests destroy
 * instances, so ids and pointers needed afterwards are read before the call that removes them.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include "Common/ReflectionApplicationStub.h"

#include <memory>
#include <utility>

namespace
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using SliceData = VQ::Data::Asset<VQ::SliceAsset>;
    using Address = SliceComponent::SliceInstanceAddress;

    // These are the ids inside the source slices. An instance gives its entities other ids, so
    // tests reach a live entity through the instance's id map, with these values as keys.
    const EntityId Inner(7);
    const EntityId OwnOfB(8);
    const EntityId Plain(9);

    //! C owns entity 7; B owns entity 8 and one instance of C; D owns entity 9. The component under test, A, holds
    //! one instance of B and one of D. Every slice asset is in the asset manager and ready.
    class SliceEntityRestoreTest : public VqSliceTest::SliceTest
    {
    protected:
        // The order matters: types are reflected before components use them, the manager and its
        // handler exist before the first asset is made, C exists before B takes an instance of it,
        // and A comes last because it instantiates both B and D.
        void SetUp() override
        {
            // Slice components in this fixture are given m_context, while the application stub has
            // a serialize context of its own. The metadata component is reflected into both, and
            // the three types after the loop go into the application's context here.
            for (VQ::SerializeContext* context : { &m_context, &m_application.Serialize() })
            {
                VQ::SliceMetadataInfoComponent::Reflect(context);
            }
            VQ::Entity::Reflect(&m_application.Serialize());
            VQ::DataPatch::Reflect(&m_application.Serialize());
            SliceComponent::Reflect(&m_application.Serialize());
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // The handler has to be registered before MakeSlice runs, because that helper asks the
            // manager to create assets of this type.
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());

            m_c = MakeSlice("{C0000000-0000-4000-8000-000000000040}", { Inner });
            m_b = MakeSlice("{B0000000-0000-4000-8000-000000000040}", { OwnOfB });
            // B is instantiated before C is added, so B holds live entities of C. A's instance of
            // B later copies them, which is where the nested entity named "e7" comes from.
            ASSERT_EQ(m_b.Get()->GetComponent()->Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            ASSERT_TRUE(m_b.Get()->GetComponent()->AddSlice(m_c).IsValid());
            m_d = MakeSlice("{D0000000-0000-4000-8000-000000000040}", { Plain });

            m_a.SetSerializeContext(&m_context);
            m_a.InitMetadata();
            ASSERT_EQ(m_a.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            // Both addresses are kept for the tests. They refer to a reference and an instance
            // inside A, so they stop being usable once a test flattens or removes what they name.
            m_bInA = m_a.AddSlice(m_b);
            m_dInA = m_a.AddSlice(m_d);
            ASSERT_TRUE(m_bInA.IsValid() && m_dInA.IsValid());
        }

        // A is a fixture member and outlives this function, so its references are removed here by
        // hand. They and the three handles hold assets, which have to be let go before the manager
        // is destroyed.
        void TearDown() override
        {
            while (!m_a.GetSlices().empty())
            {
                // The first reference is fetched again on each pass, since the removal changes the
                // list and an iterator kept from before could be stale.
                m_a.RemoveSliceReference(m_a.GetSlices().begin());
            }
            m_b = {};
            m_c = {};
            m_d = {};
            VQ::Data::AssetManager::Destroy();
        }

        // Builds a root entity with a slice component, fills it with one new entity for each id,
        // and hands both to an asset created under the given guid. An empty id list would give a
        // slice without entities of its own.
        SliceData MakeSlice(const char* guid, std::initializer_list<EntityId> ids)
        {
            SliceData asset = VQ::Data::AssetManager::Instance().CreateAsset(
                VQ::Data::AssetId(VQ::Uuid::CreateString(guid), 0), VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            auto* root = new VQ::Entity("root");
            auto* component = new SliceComponent();
            root->AddComponent(component);
            component->SetSerializeContext(&m_context);
            component->SetOwnerAsset(asset.Get());
            for (EntityId id : ids)
            {
                // The name is derived from the id, so id 7 becomes "e7". Instantiation changes the
                // id but keeps the name, which lets a test recognise a nested entity whose live id
                // it can't compute.
                component->AddEntity(new VQ::Entity(id, "e" + std::to_string(static_cast<VQ::u64>(id))));
            }
            // The data is set last, when the component already has its context, its owner asset
            // and its entities.
            asset.Get()->SetData(root, component);
            return asset;
        }

        //! The live id in A of a base id of D.
        EntityId LiveOfPlain() const { return m_dInA.GetInstance()->GetEntityIdMap().at(Plain); }

        // Members are destroyed in reverse order, so the stub declared first outlives the asset
        // handles and the component below.
        VqTest::ReflectionApplicationStub m_application;
        SliceData m_c;
        SliceData m_b;
        SliceData m_d;
        SliceComponent m_a;
        Address m_bInA;
        Address m_dInA;
    };

    // Checks all four parts of a record for a live entity of D, then the two ways to get none: an
    // entity that A owns itself and an id that A doesn't know.
    TEST_F(SliceEntityRestoreTest, TheRecordNamesTheSliceTheInstanceTheCounterpartAndTheFlags)
    {
        const EntityId live = LiveOfPlain();
        // One flag is set first, so the later comparison of flags isn't between two empty maps.
        ASSERT_TRUE(m_a.SetEntityDataFlagsAtAddress(live, VQ::DataPatch::AddressType{ 3 }, 1));
        SliceComponent::EntityRestoreInfo record;
        ASSERT_TRUE(m_a.GetEntityRestoreInfo(live, record));
        EXPECT_EQ(record.m_assetId, m_d.GetId());
        EXPECT_EQ(record.m_instanceId, m_dInA.GetInstance()->GetId());
        EXPECT_EQ(record.m_ancestorId, Plain);
        EXPECT_EQ(record.m_dataFlags, m_dInA.GetInstance()->GetDataFlags().GetEntityDataFlags(live));
        EXPECT_FALSE(record.m_dataFlags.empty());

        // The record still holds the data of the successful call. That makes the next check
        // meaningful: a failed query must clear the output rather than leave the old values in it.
        m_a.AddEntity(new VQ::Entity(EntityId(500), "own"));
        EXPECT_FALSE(m_a.GetEntityRestoreInfo(EntityId(500), record));
        EXPECT_FALSE(record.IsValid()) << "reset to the default";
        EXPECT_FALSE(m_a.GetEntityRestoreInfo(EntityId(501), record));
    }

    // Runs remove and restore twice on the same entity. The first pass leaves the emptied instance
    // in place, the second lets it go with its last entity, so the restore has to build it again
    // under the recorded id.
    TEST_F(SliceEntityRestoreTest, ARemovedEntityGoesBackIntoItsInstanceOrARecreatedOne)
    {
        for (bool wholeInstanceGone : { false, true })
        {
            SCOPED_TRACE(wholeInstanceGone);
            // The live id, the instance id and the metadata id are read before the removal,
            // because in the second pass the instance they come from is destroyed.
            const EntityId live = LiveOfPlain();
            const SliceComponent::SliceInstanceId instanceId = m_dInA.GetInstance()->GetId();
            const EntityId oldMetadata = m_dInA.GetInstance()->GetMetadataEntity()->GetId();
            SliceComponent::EntityRestoreInfo record;
            ASSERT_TRUE(m_a.GetEntityRestoreInfo(live, record));
            VQ::Entity* entity = m_a.FindEntity(live);
            ASSERT_NE(entity, nullptr);
            // The second argument keeps the entity object alive for the restore. The third decides
            // whether an instance left without entities goes too: false keeps it, true removes it.
            ASSERT_TRUE(m_a.RemoveEntity(live, false, !wholeInstanceGone ? false : true));
            if (!wholeInstanceGone)
            {
                ASSERT_NE(m_dInA.GetReference()->FindInstance(instanceId), nullptr) << "the instance stays, empty";
            }
            else
            {
                // The reference to D may have gone together with its last instance, so it is
                // looked up again by asset id. A missing reference and a missing instance both
                // count as gone.
                ASSERT_EQ(m_a.GetSlice(m_d.GetId()) ? m_a.GetSlice(m_d.GetId())->FindInstance(instanceId) : nullptr, nullptr);
            }

            const Address restored = m_a.RestoreEntity(entity, record);
            ASSERT_TRUE(restored.IsValid());
            EXPECT_EQ(restored.GetInstance()->GetId(), instanceId);
            // The list is compared by pointer: the very object that was removed is back, not a
            // copy, and it is the only entity there.
            EXPECT_EQ(restored.GetInstance()->GetInstantiated()->m_entities, SliceComponent::EntityList{ entity });
            // The base id maps to the same live id as before the removal, so links that other
            // entities hold to it keep their meaning.
            EXPECT_EQ(restored.GetInstance()->GetEntityIdMap().at(Plain), live);
            EXPECT_EQ(m_a.FindSlice(live), restored);
            if (wholeInstanceGone)
            {
                ASSERT_NE(restored.GetInstance()->GetMetadataEntity(), nullptr);
                EXPECT_NE(restored.GetInstance()->GetMetadataEntity()->GetId(), oldMetadata) << "fresh metadata ids";
            }
            // A second record taken after the restore must name the same asset, instance and base
            // id, which shows that remove and restore can be repeated without drift.
            SliceComponent::EntityRestoreInfo again;
            ASSERT_TRUE(m_a.GetEntityRestoreInfo(live, again));
            EXPECT_EQ(again.m_assetId, record.m_assetId);
            EXPECT_EQ(again.m_instanceId, record.m_instanceId);
            EXPECT_EQ(again.m_ancestorId, record.m_ancestorId);

            EXPECT_EQ(m_a.RestoreEntity(entity, record), restored) << "already back: nothing changes";
            EXPECT_EQ(restored.GetInstance()->GetInstantiated()->m_entities.size(), 1u);
            // A recreated instance is a new object, so the saved address is replaced before the
            // next pass and before teardown.
            m_dInA = restored;
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // A record is tested with a base id that D lacks and then with an asset that was not loaded.
    // The flag for a new entity lifts the first refusal.
    TEST_F(SliceEntityRestoreTest, AnUnknownAncestorIsRefusedUnlessTheEntityIsNew)
    {
        // Asset and instance are real, but D has just entity 9, so 404 matches nothing in it.
        SliceComponent::EntityRestoreInfo record(m_d.GetId(), m_dInA.GetInstance()->GetId(), EntityId(404), {});
        auto* stranger = new VQ::Entity(EntityId(600), "new");
        EXPECT_FALSE(m_a.RestoreEntity(stranger, record).IsValid());
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors().front().rfind("Slice: Ancestor Id of 404 is invalid. It must match an entity in source asset ", 0), 0u)
            << m_trace.Errors().front();

        // The same entity and record are used again, which works because the refusal neither took
        // nor deleted the entity. With the last argument true the unknown base id is accepted and
        // the entity joins the existing instance.
        const Address added = m_a.RestoreEntity(stranger, record, true);
        ASSERT_TRUE(added.IsValid());
        EXPECT_EQ(added.GetInstance(), m_dInA.GetInstance());
        EXPECT_EQ(m_a.FindEntity(EntityId(600)), stranger);

        // The asset id is random and names nothing in the manager. The base id is a valid one for
        // D, so the failure comes from the asset alone.
        SliceComponent::EntityRestoreInfo unloaded(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Uuid::CreateRandom(), Plain, {});
        auto* lost = new VQ::Entity(EntityId(601), "lost");
        EXPECT_FALSE(m_a.RestoreEntity(lost, unloaded).IsValid());
        EXPECT_TRUE(m_trace.Errors().back().ends_with("is not ready. Caller needs to ensure the asset is loaded.")) << m_trace.Errors().back();
        // The refused restore left the entity with the caller, which has to delete it.
        delete lost;
    }

    // The record is valid for D's instance, but entity 500 already belongs to A itself. Taking it
    // would put one entity in two places, so both modes must refuse and leave the instance's list
    // and id map as they were.
    TEST_F(SliceEntityRestoreTest, AnOwnEntityIsNotRestoredIntoAnInstance)
    {
        const EntityId live = LiveOfPlain();
        auto* own = new VQ::Entity(EntityId(500), "own");
        m_a.AddEntity(own);
        const SliceComponent::EntityRestoreInfo record(m_d.GetId(), m_dInA.GetInstance()->GetId(), Plain, {});
        for (bool isEntityAdd : { false, true })
        {
            SCOPED_TRACE(isEntityAdd);
            EXPECT_FALSE(m_a.RestoreEntity(own, record, isEntityAdd).IsValid());
            EXPECT_EQ(m_dInA.GetInstance()->GetInstantiated()->m_entities.size(), 1u) << "the instance does not take it too";
            EXPECT_EQ(m_dInA.GetInstance()->GetEntityIdMap().at(Plain), live);
            EXPECT_TRUE(m_a.IsNewEntity(EntityId(500)));
        }
        // Each of the two passes reports one error, for two in total, and the new-entity flag
        // doesn't lift this refusal.
        ASSERT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_EQ(m_trace.Errors().front(), "Slice: Entity 500 is an entity of the slice itself and is not restored into an instance.");
    }

    // D holds no deeper slices, so flattening moves its one entity to A under the same live id,
    // and the reference disappears.
    TEST_F(SliceEntityRestoreTest, FlatteningAPlainSliceMakesItsEntitiesOwnAndDropsTheReference)
    {
        const EntityId live = LiveOfPlain();
        ASSERT_TRUE(m_a.FlattenSlice(m_dInA.GetReference(), live));
        EXPECT_EQ(m_a.GetSlice(m_d.GetId()), nullptr);
        ASSERT_EQ(m_a.GetNewEntities().size(), 1u);
        EXPECT_EQ(m_a.GetNewEntities().front()->GetId(), live);
        EXPECT_FALSE(m_a.FindSlice(live).IsValid()) << "an own entity now";
        // Moving the entity is not enough: A's metadata component must list it as associated, as
        // it does for entities that are A's own.
        auto* metadata = m_a.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(metadata, nullptr);
        VQ::SliceMetadataEntityIdSet associated;
        metadata->GetAssociatedEntities(associated);
        EXPECT_TRUE(associated.count(live));
    }

    // B brings two kinds of entity into A. Its own entity 8 becomes A's, while the one that came
    // from C stays in an instance, now held by a direct reference from A to C.
    TEST_F(SliceEntityRestoreTest, FlatteningKeepsEntitiesOfADeeperSliceInAnInstanceOfTheirOwn)
    {
        const EntityId ownOfB = m_bInA.GetInstance()->GetEntityIdMap().at(OwnOfB);
        EntityId innerLive;
        // The key of the nested entity is the id that B gave it when B instantiated C, not 7, so
        // it can't be looked up by constant. The loop skips B's own entity and finds the nested
        // one by its name.
        for (const auto& [base, id] : m_bInA.GetInstance()->GetEntityIdMap())
        {
            if (base != OwnOfB && m_a.FindEntity(id) && m_a.FindEntity(id)->GetName() == "e7")
            {
                innerLive = id;
            }
        }
        ASSERT_TRUE(innerLive.IsValid());

        ASSERT_TRUE(m_a.FlattenSlice(m_bInA.GetReference(), ownOfB));
        EXPECT_EQ(m_a.GetSlice(m_b.GetId()), nullptr);
        ASSERT_EQ(m_a.GetNewEntities().size(), 1u);
        EXPECT_EQ(m_a.GetNewEntities().front()->GetId(), ownOfB);
        // A had references to B and D before the call, so this reference to C is created by the
        // flattening.
        SliceComponent::SliceReference* c = m_a.GetSlice(m_c.GetId());
        ASSERT_NE(c, nullptr) << "C is referenced directly now";
        ASSERT_EQ(c->GetInstances().size(), 1u);
        const Address inner = m_a.FindSlice(innerLive);
        EXPECT_EQ(inner.GetReference(), c) << "the entity keeps its id inside the instance of C";
        EXPECT_EQ(m_a.FindEntity(innerLive)->GetName(), "e7");
    }

    // Dropping the flattened reference destroys what is left of its instances (their metadata entities, the entities
    // of deeper slices that were copied out), and game code told of that may destroy the component or empty it: the
    // flattening then touches nothing of a destroyed component (valgrind: invalid reads after the reference went).
    TEST_F(SliceEntityRestoreTest, AListenerChangingTheComponentWhileTheFlattenedInstancesGoLeavesNothingDangling)
    {
        // The four rows pair both kinds of slice with both kinds of change, since the nested case
        // has extra instances to copy out and drop.
        const struct
        {
            bool m_deeper; // flatten B, whose instance of C is copied out, else the plain D
            bool m_destroy; // the listener destroys the component, else removes everything in it
            const char* m_name;
        } cases[] = {
            { false, true, "plain slice, the component destroyed" },
            { false, false, "plain slice, everything removed" },
            { true, true, "nested slice, the component destroyed" },
            { true, false, "nested slice, everything removed" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The component is allocated separately from the fixture's A, because in two of the
            // cases the listener deletes it during the call.
            auto* world = new SliceComponent();
            world->SetSerializeContext(&m_context);
            world->InitMetadata();
            ASSERT_EQ(world->Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            Address flattened = world->AddSlice(c.m_deeper ? m_b : m_d);
            ASSERT_TRUE(flattened.IsValid());
            const EntityId root = flattened.GetInstance()->GetEntityIdMap().at(c.m_deeper ? OwnOfB : Plain);
            // Only initialised entities announce their destruction.
            SliceComponent::EntityList all;
            // The entities come from the component, and the instance's metadata entity is appended
            // by hand, so its destruction is announced as well.
            world->GetEntities(all);
            all.push_back(flattened.GetInstance()->GetMetadataEntity());
            for (VQ::Entity* entity : all)
            {
                entity->Init();
            }

            // The listener works through this second pointer and sets it to null when it destroys
            // the component. Afterwards it is the one to test, because world may then point to
            // freed memory.
            SliceComponent* live = world;
            VqSliceTest::ChangeOnDestruction game(
                [&]
                {
                    if (c.m_destroy)
                    {
                        // The exchange clears the pointer before the destructor starts, so nothing
                        // that runs during the destruction finds it still set.
                        delete std::exchange(live, nullptr);
                    }
                    else
                    {
                        live->RemoveAllEntities(true, true);
                    }
                });
            // The call reports success even when the component has been destroyed inside it.
            EXPECT_TRUE(world->FlattenSlice(flattened.GetReference(), root));
            EXPECT_EQ(game.m_change, nullptr) << "the listener was heard";
            if (live != nullptr)
            {
                EXPECT_TRUE(live->GetSlices().empty());
                SliceComponent::EntityList left;
                live->GetEntities(left);
                EXPECT_TRUE(left.empty());
                delete live;
            }
            EXPECT_TRUE(m_trace.Errors().empty());
        }
    }

    // Flattening needs A's metadata component to record the entities it takes over. Without it the
    // call must fail before it moves the first one, so that the instance, its entity and the
    // lookup all stay as they were.
    TEST_F(SliceEntityRestoreTest, AFlatteningThatCannotRecordItsEntitiesChangesNothing)
    {
        const EntityId live = LiveOfPlain();
        auto* metadata = m_a.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(metadata, nullptr);
        ASSERT_TRUE(m_a.GetMetadataEntity()->RemoveComponent(metadata));
        // Removing a component from its entity hands it back to the caller, so it is deleted here.
        delete metadata;

        EXPECT_FALSE(m_a.FlattenSlice(m_dInA.GetReference(), live));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Slice: Attempted to add entity to Slice Component with no Metadata component" }));
        EXPECT_TRUE(m_a.GetNewEntities().empty()) << "no entity was taken out of its instance";
        ASSERT_EQ(m_dInA.GetInstance()->GetInstantiated()->m_entities.size(), 1u);
        EXPECT_EQ(m_dInA.GetInstance()->GetInstantiated()->m_entities.front()->GetId(), live);
        EXPECT_EQ(m_a.FindSlice(live), m_dInA);
    }

    // A reference moved in beside one of the same asset is its own: flattening it drops it, not the first reference
    // of the asset, whose instance and entities stay as they were.
    TEST_F(SliceEntityRestoreTest, FlatteningAReferenceBesideAnotherOfItsAssetDropsThatOne)
    {
        SliceComponent::SliceReference loose;
        loose.m_asset = m_d;
        // The id is saved rather than the pointer, because the instance is moved into A and is
        // looked up there by id.
        const SliceComponent::SliceInstanceId looseId = loose.CreateEmptyInstance()->GetId();
        SliceComponent::SliceReference* second = m_a.AddSlice(loose); // reported: the asset has a reference already
        // The three references are B, the first one of D, and the one just added.
        ASSERT_EQ(m_a.GetSlices().size(), 3u);
        const Address moved(second, second->FindInstance(looseId));
        ASSERT_TRUE(moved.IsValid());
        // The instance was created empty, and adding the reference to the instantiated A gave it
        // entities of its own.
        ASSERT_NE(moved.GetInstance()->GetInstantiated(), nullptr);
        const EntityId root = moved.GetInstance()->GetEntityIdMap().at(Plain);
        const EntityId firstLive = LiveOfPlain();
        ASSERT_NE(root, firstLive);

        ASSERT_TRUE(m_a.FlattenSlice(second, root));
        EXPECT_EQ(m_a.GetSlices().size(), 2u);
        EXPECT_EQ(m_a.GetSlice(m_d.GetId()), m_dInA.GetReference()) << "the first reference of the asset stays";
        EXPECT_EQ(m_a.FindSlice(firstLive), m_dInA) << "and keeps its entity in its instance";
        ASSERT_NE(m_a.FindEntity(firstLive), nullptr);
        ASSERT_EQ(m_a.GetNewEntities().size(), 1u);
        EXPECT_EQ(m_a.GetNewEntities().front()->GetId(), root);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Three calls are refused in turn: a reference that A doesn't hold, no reference, and A's own
    // reference to B with a root that lives in D's instance. Each gives one warning, in that
    // order, and both references remain.
    TEST_F(SliceEntityRestoreTest, FlatteningRefusesReferencesAndRootsItDoesNotOwn)
    {
        SliceComponent::SliceReference stranger;
        EXPECT_FALSE(m_a.FlattenSlice(&stranger, LiveOfPlain()));
        EXPECT_FALSE(m_a.FlattenSlice(nullptr, LiveOfPlain()));
        EXPECT_FALSE(m_a.FlattenSlice(m_bInA.GetReference(), LiveOfPlain()));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "Slice: Slice Component attempted to flatten a Slice Reference it doesn't own",
                                          "Slice: Slice Component attempted to flatten a Slice Reference it doesn't own",
                                          "Slice: Attempted to flatten Slice Reference using a root entity it doesn't own" }));
        EXPECT_NE(m_a.GetSlice(m_b.GetId()), nullptr) << "nothing changed";
        EXPECT_NE(m_a.GetSlice(m_d.GetId()), nullptr);
    }
} // namespace
