/*
 * Edits a live slice component through its public calls and checks what it then holds: references,
 * instances, own entities, id lookups and the bus connection that comes and goes with a reference.
 * Some tests add, remove, move or adopt content and check how bad input is reported. Others hook a
 * listener into the destruction of entities and let it change or delete the component halfway
 * through a removal, then count the destructions and look for leftovers. The shared owner is
 * instantiated while empty; tests whose component is changed from within a listener make their
 * own.
 */
#include "Slice/SliceTestFixture.h"

#include "Common/PoisonFreedMemory.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <string>

namespace SliceContentEditingTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using SliceData = VQ::Data::Asset<VQ::SliceAsset>;
    using Address = SliceComponent::SliceInstanceAddress;
    using VqSliceTest::ChangeOnDestruction;

    const EntityId BaseEntity(7);
    const EntityId SecondBaseEntity(8);

    //! A base slice with two entities (7 and 8) and an empty, instantiated owner component to edit.
    class SliceContentEditingTest : public VqSliceTest::SliceTest
    {
    protected:
        void SetUp() override
        {
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());
            m_base = MakeSlice("{BA5E0000-0000-4000-8000-000000000020}", { new VQ::Entity(BaseEntity, "first"), new VQ::Entity(SecondBaseEntity, "second") });
            m_owner.SetSerializeContext(&m_context);
            // Instantiated before it holds anything, so every slice a test adds later has to be
            // given its entities on the spot.
            ASSERT_EQ(m_owner.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
        }

        void TearDown() override
        {
            m_owner.RemoveAllEntities();
            // Takes off whatever references are left. begin() is asked for again each round, since
            // the removal erases the element it was given.
            while (!m_owner.GetSlices().empty())
            {
                m_owner.RemoveSliceReference(m_owner.GetSlices().begin());
            }
            m_base = {};
            VQ::Data::AssetManager::Destroy();
        }

        // Wraps the entities in a component, the component in a root entity and that in an asset,
        // and returns the handle. The entities are handed over: callers pass them straight from
        // new and do not delete them. Each slice needs a guid of its own, since the asset id made
        // from it is what tells slices apart.
        SliceData MakeSlice(const char* guid, std::vector<VQ::Entity*> entities)
        {
            auto* asset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString(guid), 0));
            auto* root = new VQ::Entity("root");
            auto* component = new SliceComponent();
            for (VQ::Entity* entity : entities)
            {
                component->AddEntity(entity);
            }
            root->AddComponent(component);
            component->SetSerializeContext(&m_context);
            component->SetOwnerAsset(asset);
            asset->SetData(root, component);
            return SliceData(asset, VQ::Data::AssetLoadBehavior::Default);
        }

        // Translates an id of the base slice into the id its copy has in this instance. The
        // address must be valid and baseId one of the slice's own ids, because at() expects the
        // key to be there.
        static EntityId CopyOf(const Address& address, EntityId baseId) { return address.GetInstance()->GetEntityIdMap().at(baseId); }

        SliceData m_base;
        SliceComponent m_owner;
    };

    // Asking twice for the same asset gives the same reference, so callers need not look for one
    // first. The reference has no instance yet; that alone already connects the component, and
    // removing it disconnects it again.
    TEST_F(SliceContentEditingTest, AReferenceIsMadeOnceConnectedAndAsInstantiatedAsTheComponent)
    {
        SliceComponent::SliceReference* first = m_owner.AddOrGetSliceReference(m_base);
        SliceComponent::SliceReference* second = m_owner.AddOrGetSliceReference(m_base);
        EXPECT_EQ(first, second);
        EXPECT_EQ(m_owner.GetSlices().size(), 1u);
        EXPECT_TRUE(first->IsInstantiated());
        EXPECT_EQ(first->GetSliceAsset().Get(), m_base.Get());
        EXPECT_TRUE(m_owner.BusIsConnected());
        EXPECT_TRUE(m_owner.RemoveSlice(m_base));
        EXPECT_FALSE(m_owner.BusIsConnected()) << "the connection goes with the reference";
        EXPECT_FALSE(m_owner.RemoveSlice(m_base));
        // The cast picks the overload taking a reference pointer. A null one is refused with
        // false, as an asset without a reference is.
        EXPECT_FALSE(m_owner.RemoveSlice(static_cast<const SliceComponent::SliceReference*>(nullptr)));
    }

    TEST_F(SliceContentEditingTest, AddedSlicesAreFilledAtOnceAndRemovingTheLastInstanceDropsTheReference)
    {
        Address one = m_owner.AddSlice(m_base);
        Address two = m_owner.AddSlice(m_base);
        ASSERT_TRUE(one.IsValid());
        ASSERT_TRUE(two.IsValid());
        EXPECT_EQ(one.GetReference(), two.GetReference());
        // Noted while the instance exists; once it is removed its id map cannot be asked.
        const EntityId copy = CopyOf(one, BaseEntity);
        ASSERT_NE(m_owner.FindEntity(copy), nullptr);
        EXPECT_EQ(m_owner.FindSlice(copy), one);

        EXPECT_TRUE(m_owner.RemoveSliceInstance(one));
        EXPECT_EQ(m_owner.FindEntity(copy), nullptr);
        EXPECT_EQ(m_owner.GetSlices().size(), 1u) << "one of two removed: the reference stays";
        EXPECT_TRUE(m_owner.RemoveSliceInstance(two.GetInstance()));
        EXPECT_TRUE(m_owner.GetSlices().empty()) << "the last one removed: the reference goes";
        EXPECT_FALSE(m_owner.BusIsConnected());
    }

    TEST_F(SliceContentEditingTest, RemovingAnInstanceThroughABadAddressIsReported)
    {
        Address added = m_owner.AddSlice(m_base);
        SliceComponent other;
        struct Case
        {
            const char* m_name;
            Address m_address;
            const char* m_error;
        };
        // An address needs both halves. Each case leaves one out, and the message is the same for
        // both, so it does not tell which was missing.
        const Case cases[] = {
            { "no instance", Address(added.GetReference(), nullptr), "Slices: Slice address is invalid." },
            { "no reference", Address(nullptr, added.GetInstance()), "Slices: Slice address is invalid." },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(m_owner.RemoveSliceInstance(c.m_address)) << c.m_name;
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error }) << c.m_name;
        }
        VqTest::RecordingTrace trace;
        // This address is complete, only held by m_owner. The other component has to turn it down
        // with a different error and without touching the instance, which is why m_owner's slices
        // are counted afterwards.
        EXPECT_FALSE(other.RemoveSliceInstance(added));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Slices: SliceComponent does not own this slice" });
        EXPECT_EQ(m_owner.GetSlices().size(), 1u);
    }

    TEST_F(SliceContentEditingTest, RemovingTheLastEntityOfAnInstanceRemovesTheInstanceAndItsReference)
    {
        Address added = m_owner.AddSlice(m_base);
        const EntityId first = CopyOf(added, BaseEntity);
        const EntityId second = CopyOf(added, SecondBaseEntity);
        // The instance still holds the copy of 8, so it and its reference stay. With the next
        // removal it holds nothing, and both go without being asked for by name.
        EXPECT_TRUE(m_owner.RemoveEntity(first));
        EXPECT_EQ(m_owner.GetSlices().size(), 1u);
        EXPECT_EQ(m_owner.FindEntity(first), nullptr);
        EXPECT_TRUE(m_owner.RemoveEntity(second));
        EXPECT_TRUE(m_owner.GetSlices().empty());
        EXPECT_FALSE(m_owner.RemoveEntity(second)) << "already gone";
        EXPECT_FALSE(m_owner.RemoveEntity(static_cast<VQ::Entity*>(nullptr)));
    }

    TEST_F(SliceContentEditingTest, AnOwnEntityTakenOutWithoutDeletionStaysAliveAndLosesItsFlags)
    {
        // The test owns the entity and the component only borrows it. It has to be taken out
        // without deletion before the test ends, or it would be deleted twice.
        auto entity = std::make_unique<VQ::Entity>(EntityId(300), "own");
        m_owner.AddEntity(entity.get());
        ASSERT_EQ(m_owner.FindEntity(EntityId(300)), entity.get()) << "found once added";
        // Gives the entity a flag to lose. One left behind would stay filed under 300 with no
        // entity to go with it.
        ASSERT_TRUE(m_owner.SetEntityDataFlagsAtAddress(EntityId(300), VQ::DataPatch::AddressType{ 1 }, 1));
        EXPECT_TRUE(m_owner.IsNewEntity(EntityId(300)));

        EXPECT_TRUE(m_owner.RemoveEntity(EntityId(300), false));
        EXPECT_TRUE(m_owner.GetNewEntities().empty());
        EXPECT_EQ(m_owner.FindEntity(EntityId(300)), nullptr);
        EXPECT_TRUE(m_owner.GetDataFlagsForNewEntities().GetAllEntityDataFlags().empty());
        EXPECT_EQ(entity->GetName(), "own") << "still alive";

        VqTest::RecordingTrace trace;
        m_owner.AddEntity(nullptr);
        EXPECT_TRUE(trace.HasAssert("You passed an invalid entity!"));
        EXPECT_TRUE(m_owner.GetNewEntities().empty());
    }

    TEST_F(SliceContentEditingTest, TheOwnEntityListChangesWithoutDeletingOrTouchingTheMaps)
    {
        // These live on the stack, so none of the calls may delete them. They also have to be out
        // of the component when the test ends: TearDown removes all that is left, and by then they
        // no longer exist.
        VQ::Entity a(EntityId(401)), b(EntityId(402)), c(EntityId(403));
        m_owner.AddEntities({ &a, &b, &c });
        EXPECT_EQ(m_owner.GetNewEntities(), (SliceComponent::EntityList{ &a, &b, &c }));
        m_owner.EraseEntities({ &b });
        EXPECT_EQ(m_owner.GetNewEntities(), (SliceComponent::EntityList{ &a, &c }));
        m_owner.ReplaceEntities({ &c });
        EXPECT_EQ(m_owner.GetNewEntities(), (SliceComponent::EntityList{ &c }));
        // This lookup fills the id map while the entity is still listed. The null after the
        // removal thus shows that the map does not go on answering from that state.
        EXPECT_EQ(m_owner.FindEntity(EntityId(403)), &c);
        m_owner.RemoveLooseEntity(EntityId(403));
        EXPECT_TRUE(m_owner.GetNewEntities().empty());
        EXPECT_EQ(m_owner.FindEntity(EntityId(403)), nullptr) << "the map is rebuilt on the next lookup";
    }

    TEST_F(SliceContentEditingTest, RemovingAllEntitiesWithoutDeletionEmptiesEverythingAndDropsEmptiedInstances)
    {
        Address added = m_owner.AddSlice(m_base);
        // Both copies are fetched now because nothing deletes them later: the call below gives up
        // the entities and then drops the instance that listed them.
        VQ::Entity* copied = m_owner.FindEntity(CopyOf(added, BaseEntity));
        VQ::Entity* secondCopy = m_owner.FindEntity(CopyOf(added, SecondBaseEntity));
        auto own = std::make_unique<VQ::Entity>(EntityId(500));
        m_owner.AddEntity(own.get());

        // The first argument keeps the entities alive, the second lets instances go that end up
        // empty.
        m_owner.RemoveAllEntities(false, true);
        EXPECT_TRUE(m_owner.GetNewEntities().empty());
        EXPECT_TRUE(m_owner.GetSlices().empty()) << "the instance lost all its entities and went, and its reference with it";
        EXPECT_EQ(own->GetId(), EntityId(500)) << "not deleted";
        EXPECT_EQ(m_owner.FindEntity(EntityId(500)), nullptr);
        delete copied;
        delete secondCopy;
    }

    // Whether the component has looked an entity up yet must not decide what is removed: an instance added and never
    // looked into gives up its entities like any other.
    TEST_F(SliceContentEditingTest, RemovingAllEntitiesTakesThoseOfInstancesNeverLookedUp)
    {
        for (const bool deleteEntities : { false, true })
        {
            SCOPED_TRACE(deleteEntities ? "deleting" : "keeping");
            Address added = m_owner.AddSlice(m_base);
            ASSERT_TRUE(added.IsValid());
            // Read straight from the instance, because FindEntity on the component would be the
            // very lookup this test must not make yet. It is a copy, so it outlasts the instance.
            const SliceComponent::EntityList taken = added.GetInstance()->GetInstantiated()->m_entities;
            ASSERT_EQ(taken.size(), 2u);
            const EntityId first = taken[0]->GetId();

            m_owner.RemoveAllEntities(deleteEntities, true);
            const bool dropped = m_owner.GetSlices().empty();
            EXPECT_TRUE(dropped) << "the instance lost all its entities and went, and its reference with it";
            EXPECT_EQ(m_owner.FindEntity(first), nullptr);
            // Only if the instance went and nothing was to be deleted do these entities have no
            // owner. If it stayed, it still holds them, and the loop below gets rid of it.
            if (dropped && !deleteEntities)
            {
                for (VQ::Entity* entity : taken)
                {
                    delete entity;
                }
            }
            // Has nothing to do when the expectations hold. After a failure it empties the
            // component, so that the second round does not fail for the first one's sake.
            while (!m_owner.GetSlices().empty())
            {
                m_owner.RemoveSliceReference(m_owner.GetSlices().begin());
            }
        }
    }

    // Removing a slice, removing all entities and destroying the component delete entities while they walk the
    // component's own lists; a listener that then destroyed the component, removed the slice or removed everything
    // left the walk in freed instances, references or list nodes (valgrind: invalid reads).
    TEST_F(SliceContentEditingTest, AListenerChangingTheComponentWhileItsEntitiesGoLeavesNothingDangling)
    {
        enum class Removal
        {
            RemoveSlice,
            RemoveAllEntities,
            Destructor
        };
        enum class Change
        {
            DestroyComponent,
            RemoveSlice,
            RemoveAllEntities
        };
        // Three removals by three changes would be nine pairs. The one left out is destroying the
        // component from within its own destructor, which would delete one object twice.
        const struct
        {
            Removal m_removal;
            Change m_change;
            const char* m_name;
        } cases[] = {
            { Removal::RemoveSlice, Change::DestroyComponent, "removing the slice, the component destroyed" },
            { Removal::RemoveSlice, Change::RemoveSlice, "removing the slice, the slice removed again" },
            { Removal::RemoveSlice, Change::RemoveAllEntities, "removing the slice, everything removed" },
            { Removal::RemoveAllEntities, Change::DestroyComponent, "removing all entities, the component destroyed" },
            { Removal::RemoveAllEntities, Change::RemoveSlice, "removing all entities, the slice removed" },
            { Removal::RemoveAllEntities, Change::RemoveAllEntities, "removing all entities, removed again" },
            { Removal::Destructor, Change::RemoveSlice, "destroying the component, the slice removed" },
            { Removal::Destructor, Change::RemoveAllEntities, "destroying the component, everything removed" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            auto* world = new SliceComponent();
            world->SetSerializeContext(&m_context);
            ASSERT_EQ(world->Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            // Three instances of two entities plus two own ones give 8. With three instances the
            // walk still has more to visit after the first one has gone.
            std::vector<Address> instances = { world->AddSlice(m_base), world->AddSlice(m_base), world->AddSlice(m_base) };
            world->AddEntity(new VQ::Entity(EntityId(500), "loose"));
            world->AddEntity(new VQ::Entity(EntityId(501), "loose"));
            SliceComponent::EntityList all;
            world->GetEntities(all);
            ASSERT_EQ(all.size(), 8u);
            for (VQ::Entity* entity : all)
            {
                entity->Init();
            }

            // Says whether the component still exists. world keeps its address regardless, so
            // nothing after the removal may go through it.
            SliceComponent* live = world;
            ChangeOnDestruction game(
                [&]
                {
                    if (c.m_change == Change::DestroyComponent)
                    {
                        delete std::exchange(live, nullptr);
                    }
                    else if (c.m_change == Change::RemoveSlice)
                    {
                        live->RemoveSlice(m_base);
                    }
                    else
                    {
                        live->RemoveAllEntities(true, true);
                    }
                });
            if (c.m_removal == Removal::RemoveSlice)
            {
                // Must return true even when the listener has deleted the component in the middle
                // of the call, so after its entities go the method can rely only on what it kept
                // outside the object.
                EXPECT_TRUE(world->RemoveSlice(m_base));
            }
            else if (c.m_removal == Removal::RemoveAllEntities)
            {
                world->RemoveAllEntities(true, true);
            }
            else
            {
                delete live; // the listener asks the component while it is destroyed
                live = nullptr;
            }
            EXPECT_EQ(game.m_change, nullptr) << "the listener was heard";
            if (live != nullptr)
            {
                EXPECT_TRUE(live->GetSlices().empty()) << "every instance went";
                SliceComponent::EntityList left;
                live->GetEntities(left);
                // Two remain in just one pair: call and listener both remove the slice, so its 6
                // copies go and the 2 loose entities stay, 8 - 6 = 2. In the other pairs that
                // reach this line, one side removes everything.
                EXPECT_EQ(left.size(), c.m_removal == Removal::RemoveSlice && c.m_change == Change::RemoveSlice ? 2u : 0u);
                delete live;
            }
            // Checked after live is deleted, so the 2 loose entities of that pair are counted as
            // well: 6 + 2 = 8. More than 8 would mean an entity destroyed twice, fewer one that
            // was lost.
            EXPECT_EQ(game.m_heard, 8) << "every entity went, once";
        }
    }

    // Removing one instance destroys its entities too: a listener that then destroyed the component or removed
    // the slice left the removal reading the freed reference to see whether it was now empty.
    TEST_F(SliceContentEditingTest, AListenerChangingTheComponentWhileAnInstanceGoesLeavesNothingDangling)
    {
        const struct
        {
            bool m_byAddress;
            bool m_destroyComponent;
            const char* m_name;
        } cases[] = {
            { true, false, "by address, the slice removed" },
            { true, true, "by address, the component destroyed" },
            { false, false, "by instance, the slice removed" },
            { false, true, "by instance, the component destroyed" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            auto* world = new SliceComponent();
            world->SetSerializeContext(&m_context);
            ASSERT_EQ(world->Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            Address doomed = world->AddSlice(m_base);
            // A second instance the call does not name. It goes all the same when the listener
            // removes the slice or the component, which is why 4 destructions are expected and not
            // 2.
            world->AddSlice(m_base);
            SliceComponent::EntityList all;
            world->GetEntities(all);
            ASSERT_EQ(all.size(), 4u);
            for (VQ::Entity* entity : all)
            {
                entity->Init();
            }

            SliceComponent* live = world;
            ChangeOnDestruction game(
                [&]
                {
                    if (c.m_destroyComponent)
                    {
                        delete std::exchange(live, nullptr);
                    }
                    else
                    {
                        live->RemoveSlice(m_base);
                    }
                });
            // Both overloads are tried. The choice and the argument are worked out before the
            // removal starts; afterwards neither doomed nor world is used, as what they point to
            // may be gone.
            EXPECT_TRUE(c.m_byAddress ? world->RemoveSliceInstance(doomed) : world->RemoveSliceInstance(doomed.GetInstance()));
            EXPECT_EQ(game.m_change, nullptr) << "the listener was heard";
            EXPECT_EQ(game.m_heard, 4) << "every entity went, once";
            if (live != nullptr)
            {
                EXPECT_TRUE(live->GetSlices().empty());
                EXPECT_FALSE(live->BusIsConnected());
                delete live;
            }
        }
    }

    // Removing one entity of an instance deletes it, and a listener of its destruction may remove the slice, the
    // instance or its other entity: the removal then finds the instance gone and reads none of it (it read the
    // freed instance to see whether it was now empty).
    TEST_F(SliceContentEditingTest, AListenerChangingTheComponentWhileOneEntityGoesLeavesNothingDangling)
    {
        enum class Change
        {
            RemoveSlice,
            RemoveInstance,
            RemoveTheOtherEntity,
            RemoveAllEntities,
        };
        const struct
        {
            Change m_change;
            const char* m_name;
        } cases[] = {
            { Change::RemoveSlice, "the slice removed" },
            { Change::RemoveInstance, "the instance removed" },
            { Change::RemoveTheOtherEntity, "the instance's other entity removed" },
            { Change::RemoveAllEntities, "everything removed" },
        };
        // Set up outside the loop, so it is in force for every case and until after each world is
        // destroyed.
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            SliceComponent world;
            world.SetSerializeContext(&m_context);
            ASSERT_EQ(world.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            const Address doomed = world.AddSlice(m_base);
            const EntityId first = CopyOf(doomed, BaseEntity);
            const EntityId second = CopyOf(doomed, SecondBaseEntity);
            SliceComponent::EntityList all;
            world.GetEntities(all);
            ASSERT_EQ(all.size(), 2u);
            for (VQ::Entity* entity : all)
            {
                entity->Init();
            }
            ChangeOnDestruction game(
                [&]
                {
                    switch (c.m_change)
                    {
                    case Change::RemoveSlice:
                        world.RemoveSlice(m_base);
                        break;
                    case Change::RemoveInstance:
                        world.RemoveSliceInstance(doomed);
                        break;
                    case Change::RemoveTheOtherEntity:
                        // With the first entity already going, this takes the last one the
                        // instance has. The inner call may then drop the instance and its
                        // reference, and the outer one must not count on either.
                        world.RemoveEntity(second, true, true);
                        break;
                    case Change::RemoveAllEntities:
                        world.RemoveAllEntities(true, true);
                        break;
                    }
                });
            EXPECT_TRUE(world.RemoveEntity(first, true, true));
            EXPECT_EQ(game.m_change, nullptr) << "the listener was heard";
            EXPECT_EQ(game.m_heard, 2) << "both entities went, once";
            EXPECT_TRUE(world.GetSlices().empty());
            EXPECT_EQ(world.FindEntity(first), nullptr);
            EXPECT_EQ(world.FindEntity(second), nullptr);
        }
    }

    // A reference moved in beside one of the same asset is reported and kept: emptying either drops that one
    // alone, and the asset stays listened to while a reference to it is left.
    TEST_F(SliceContentEditingTest, TwoReferencesToOneAssetAreDroppedEachOnItsOwn)
    {
        // Runs with each of the two as the one emptied, because taking the first reference found
        // for the asset would be right by chance in one of the rounds.
        for (const bool emptySecond : { true, false })
        {
            SCOPED_TRACE(emptySecond ? "the moved-in reference emptied" : "the first reference emptied");
            Address first = m_owner.AddSlice(m_base);
            // Made outside any component and given its asset directly. Adding it hands over a
            // whole reference, which is how a second one for the same asset can come about.
            SliceComponent::SliceReference loose;
            loose.m_asset = m_base;
            SliceComponent::SliceInstance* looseInstance = loose.CreateEmptyInstance();
            VqTest::RecordingTrace trace;
            SliceComponent::SliceReference* second = m_owner.AddSlice(loose);
            EXPECT_EQ(trace.Asserts().size(), 1u);
            ASSERT_EQ(m_owner.GetSlices().size(), 2u);
            // Looks the instance up by id in the reference that now holds it, so that the address
            // names it where it is and not where it was made.
            Address moved(second, second->FindInstance(looseInstance->GetId()));
            ASSERT_TRUE(moved.IsValid());

            const Address emptied = emptySecond ? moved : first;
            const Address left = emptySecond ? first : moved;
            EXPECT_TRUE(m_owner.RemoveSliceInstance(emptied));
            ASSERT_EQ(m_owner.GetSlices().size(), 1u);
            EXPECT_EQ(&m_owner.GetSlices().front(), left.GetReference()) << "the emptied reference went, not the first of its asset";
            EXPECT_EQ(m_owner.GetSlices().front().GetInstances().size(), 1u);
            EXPECT_TRUE(m_owner.BusIsConnected()) << "a reference to the asset is left";

            // By pointer, so exactly this reference is meant. With it the last one for the asset
            // goes, and only now the connection; it also leaves m_owner empty for the second
            // round.
            EXPECT_TRUE(m_owner.RemoveSlice(left.GetReference()));
            EXPECT_TRUE(m_owner.GetSlices().empty());
            EXPECT_FALSE(m_owner.BusIsConnected());
        }
    }

    TEST_F(SliceContentEditingTest, AnInstanceMovesWithItsEntitiesFromAnotherComponent)
    {
        SliceComponent source;
        source.SetSerializeContext(&m_context);
        ASSERT_EQ(source.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
        Address original = source.AddSlice(m_base);
        const EntityId copy = CopyOf(original, BaseEntity);
        VQ::Entity* entity = source.FindEntity(copy);
        ASSERT_NE(entity, nullptr);

        // Moves the instance instead of copying it: the entity pointer noted before must be what
        // m_owner finds, and the source must no longer find it. original is not used again, since
        // the instance has left the place it names.
        Address moved = m_owner.AddSliceInstance(original.GetReference(), original.GetInstance());
        ASSERT_TRUE(moved.IsValid());
        EXPECT_EQ(moved.GetReference()->GetSliceAsset().Get(), m_base.Get());
        EXPECT_EQ(m_owner.FindEntity(copy), entity) << "the same entities, now found here";
        EXPECT_EQ(source.FindEntity(copy), nullptr);
        // A removal drops a reference with its last instance, a move does not: whoever walks the
        // source's slices has to expect one without instances.
        EXPECT_EQ(source.GetSlices().size(), 1u) << "the source reference stays";
        EXPECT_TRUE(source.GetSlices().front().GetInstances().empty());

        VqTest::RecordingTrace trace;
        // Was never part of any reference, so it does not match the one it is passed with. The
        // call reports that and returns an invalid address.
        SliceComponent::SliceInstance stranger;
        EXPECT_FALSE(m_owner.AddSliceInstance(moved.GetReference(), &stranger).IsValid());
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors().front().find("doesn't belong to SliceReference"), std::string::npos);
        EXPECT_FALSE(m_owner.AddSliceInstance(nullptr, moved.GetInstance()).IsValid());
    }

    TEST_F(SliceContentEditingTest, AddedInstancesReplaceThoseWithTheSameIdAndANewAssetGetsAReference)
    {
        const VQ::Uuid id = VQ::Uuid::CreateString("{1D000000-0000-4000-8000-000000000001}");
        Address existing = m_owner.AddSlice(m_base, nullptr, id);
        const EntityId oldCopy = CopyOf(existing, BaseEntity);
        ASSERT_NE(m_owner.FindEntity(oldCopy), nullptr);

        SliceComponent::SliceReference loose;
        loose.m_asset = m_base;
        // Same asset and same id as the existing instance, so it has to take that one's place. The
        // instance of the other slice meets no equal id and no reference to its asset, so a
        // reference is made for it.
        SliceComponent::SliceInstance* incoming = loose.CreateEmptyInstance(id);
        SliceData other = MakeSlice("{BA5E0000-0000-4000-8000-000000000021}", { new VQ::Entity(EntityId(9), "other") });
        SliceComponent::SliceReference looseOther;
        looseOther.m_asset = other;
        SliceComponent::SliceInstance* incomingOther = looseOther.CreateEmptyInstance();

        // Groups the arrivals by asset and names them by pointer. The call moves their content
        // into m_owner and empties the map, so no pointer is left in it to be added a second time.
        SliceComponent::SliceAssetToSliceInstancePtrs map{ { m_base, { incoming } }, { other, { incomingOther } } };
        VQStd::unordered_set<const SliceComponent::SliceInstance*> added;
        VqTest::RecordingTrace trace;
        m_owner.AddSliceInstances(map, added);
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(added.size(), 2u);
        EXPECT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings().front().rfind("Slice: Multiple slice instances with the same ID from slice", 0), 0u);
        EXPECT_EQ(m_owner.FindEntity(oldCopy), nullptr) << "the old instance is gone";
        ASSERT_EQ(m_owner.GetSlices().size(), 2u);
        for (const SliceComponent::SliceReference& reference : m_owner.GetSlices())
        {
            ASSERT_EQ(reference.GetInstances().size(), 1u);
            const SliceComponent::SliceInstance& instance = *reference.GetInstances().begin();
            // The set has to name the instances where the component stores them. Pointers to the
            // loose originals would lead to moved-from objects.
            EXPECT_TRUE(added.count(&instance));
            ASSERT_NE(instance.GetInstantiated(), nullptr) << "instantiated on arrival";
            EXPECT_FALSE(instance.GetInstantiated()->m_entities.empty());
            EXPECT_NE(m_owner.FindEntity(instance.GetInstantiated()->m_entities.front()->GetId()), nullptr);
        }
        EXPECT_EQ(m_owner.GetSlices().back().GetSliceAsset().GetId(), other.GetId());
        EXPECT_TRUE(loose.GetInstances().begin()->GetId() == id) << "the moved-from instance keeps its id";
    }

    TEST_F(SliceContentEditingTest, LiveEntitiesBecomeAnInstanceOfAnAsset)
    {
        auto* live = new VQ::Entity(EntityId(600), "live");
        m_owner.AddEntity(live);
        // The map runs from live id to base id, the opposite way of GetEntityIdMap, as the last
        // check shows. 601 belongs to no entity here; the call still succeeds on the strength of
        // 600 alone.
        Address adopted = m_owner.AddSliceUsingExistingEntities(m_base, { { EntityId(600), BaseEntity }, { EntityId(601), SecondBaseEntity } });
        ASSERT_TRUE(adopted.IsValid());
        EXPECT_TRUE(m_owner.GetNewEntities().empty()) << "the live entity left the own entities";
        EXPECT_EQ(m_owner.FindEntity(EntityId(600)), live);
        EXPECT_EQ(m_owner.FindSlice(EntityId(600)), adopted);
        EXPECT_EQ(adopted.GetInstance()->GetEntityIdMap().at(BaseEntity), EntityId(600));
    }

    // The adoption fails although the live entity was named for it, so the component has to end up
    // as before: 600 among its own entities, found by id and in no slice.
    TEST_F(SliceContentEditingTest, LiveEntitiesNoInstanceCouldTakeStayWithTheComponent)
    {
        auto* live = new VQ::Entity(EntityId(600), "live");
        m_owner.AddEntity(live);
        // Without a serialize context the referenced slice cannot give the new instance its ids.
        m_base.Get()->GetComponent()->SetSerializeContext(nullptr);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_owner.AddSliceUsingExistingEntities(m_base, { { EntityId(600), BaseEntity } }).IsValid());
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("Invalid SerializeContext provided"), std::string::npos) << trace.Errors()[0];
        EXPECT_EQ(m_owner.FindEntity(EntityId(600)), live) << "neither deleted nor lost";
        EXPECT_EQ(m_owner.GetNewEntities(), SliceComponent::EntityList{ live });
        EXPECT_FALSE(m_owner.FindSlice(EntityId(600)).IsValid());
    }

    TEST_F(SliceContentEditingTest, TheEntitiesOfTheOnlyInstanceOfAnAssetBecomeANewInstanceOfIt)
    {
        Address old = m_owner.AddSlice(m_base);
        const EntityId first = CopyOf(old, BaseEntity);
        const EntityId second = CopyOf(old, SecondBaseEntity);
        VQ::Entity* firstEntity = m_owner.FindEntity(first);
        VQ::Entity* secondEntity = m_owner.FindEntity(second);
        const SliceComponent::SliceInstanceId id = VQ::Uuid::CreateString("{1D000000-0000-4000-8000-000000000002}");

        // Taken through the handle of the very reference that the last removal drops.
        const SliceData& held = old.GetReference()->GetSliceAsset();
        // Taking both entities empties the only instance and drops its reference, and held lies in
        // that reference, so it ends while the call still needs the asset. The entities keep their
        // ids, which become the copy ids of a new instance with the id given here.
        Address adopted = m_owner.AddSliceUsingExistingEntities(held, { { first, BaseEntity }, { second, SecondBaseEntity } }, id);
        ASSERT_TRUE(adopted.IsValid());
        ASSERT_EQ(m_owner.GetSlices().size(), 1u);
        EXPECT_EQ(adopted.GetReference(), &m_owner.GetSlices().front());
        EXPECT_EQ(adopted.GetReference()->GetSliceAsset().Get(), m_base.Get());
        ASSERT_EQ(adopted.GetReference()->GetInstances().size(), 1u);
        EXPECT_EQ(adopted.GetInstance()->GetId(), id);
        EXPECT_EQ(m_owner.FindEntity(first), firstEntity);
        EXPECT_EQ(m_owner.FindEntity(second), secondEntity);
        EXPECT_EQ(m_owner.FindSlice(first), adopted);
        EXPECT_EQ(m_owner.FindSlice(second), adopted);
        EXPECT_EQ(CopyOf(adopted, SecondBaseEntity), second);
    }

    TEST_F(SliceContentEditingTest, AdoptingLiveEntitiesReportsWhatCannotWork)
    {
        SliceComponent::SliceReference empty;
        SliceData noData(VQ::Data::AssetId(VQ::Uuid::CreateString("{0155E000-0000-4000-8000-000000000020}"), 0), VQ::SliceAsset::RTTI_Type());
        struct Case
        {
            const char* m_name;
            SliceData m_asset;
            SliceComponent::EntityIdToEntityIdMap m_map;
            std::string m_report;
        };
        // None of these may add anything. In the last case m_owner holds neither 999 nor 600, so
        // there is no live entity to adopt, whatever the base side of the pair says.
        const Case cases[] = {
            { "no slice data", noData, { { EntityId(1), BaseEntity } }, "Unable to complete operation. Provided Slice Asset with Id: " },
            { "empty map", m_base, {}, "Attempted to Add Slice with Asset Id: " },
            { "no match", m_base, { { EntityId(999), BaseEntity }, { EntityId(600), EntityId(12345) } }, "No existing entities owned by this SliceComponent" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(m_owner.AddSliceUsingExistingEntities(c.m_asset, c.m_map).IsValid()) << c.m_name;
            // The table does not say which kind of report a case gives. Errors and warnings are
            // joined, and just one in all is allowed.
            std::vector<std::string> reports = trace.Errors();
            const std::vector<std::string> warnings = trace.Warnings();
            reports.insert(reports.end(), warnings.begin(), warnings.end());
            ASSERT_EQ(reports.size(), 1u) << c.m_name;
            EXPECT_NE(reports.front().find(c.m_report), std::string::npos) << c.m_name << ": " << reports.front();
        }
    }

    // Removing every entity deletes the component's own ones, last first, and game code told of one's destruction
    // may ask the component for another: one already deleted must not be handed out, nor one the removal dropped.
    TEST_F(SliceContentEditingTest, AListenerOfRemovingEveryEntityFindsNoneThatIsGone)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool deleting : { true, false })
        {
            SCOPED_TRACE(deleting ? "deleted" : "only removed");
            SliceComponent world;
            world.SetSerializeContext(&m_context);
            auto* first = new VQ::Entity("first");
            auto* second = new VQ::Entity("second");
            const EntityId firstId = first->GetId();
            const EntityId secondId = second->GetId();
            world.AddEntity(first);
            world.AddEntity(second);
            first->Init();
            second->Init();
            // Without this lookup the map might first be built when the listener asks, and would
            // then never have held the deleted entity.
            ASSERT_EQ(world.FindEntity(secondId), second) << "the map is built";
            std::vector<VQ::Entity*> found;
            // Connected for as long as it lives. It is declared after world and so destroyed
            // first, which keeps it from being called while world is destroyed. m_ask must be set
            // before any entity is destroyed, since calling an empty std::function throws.
            struct Asking : VQ::EntitySystemBus::Handler
            {
                std::function<void(const EntityId&)> m_ask;
                Asking() { BusConnect(); }
                ~Asking() override { BusDisconnect(); }
                void OnEntityDestruction(const EntityId& id) override { m_ask(id); }
            } asking;
            asking.m_ask = [&](const EntityId& id)
            {
                // Of the two, first is destroyed last. When its end is announced, second is
                // already freed, so a stale map entry would hand out a dead pointer. The answer is
                // only stored here and checked after the removal.
                if (id == firstId)
                {
                    found.push_back(world.FindEntity(secondId));
                }
            };
            world.RemoveAllEntities(deleting, true);
            if (deleting)
            {
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found.front(), nullptr) << "the second entity, deleted before the first, was handed out";
            }
            else
            {
                EXPECT_TRUE(found.empty());
                EXPECT_EQ(world.FindEntity(firstId), nullptr);
                // The test owns both now. These deletions may well call the listener, but found
                // has been checked and world no longer knows either entity.
                delete first;
                delete second;
            }
        }
    }

    // The list of own entities edited as a whole (entities erased, added, or the list replaced) leaves lookups
    // that answer for the list as it is now: an erased entity its caller then deletes is not handed out, and one
    // added is found.
    TEST_F(SliceContentEditingTest, LookupsFollowTheOwnEntitiesErasedAddedOrReplacedAsAWhole)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        enum class Edit
        {
            Erase,
            Add,
            Replace,
        };
        for (const Edit edit : { Edit::Erase, Edit::Add, Edit::Replace })
        {
            // A failure names the edit by number: 0 for Erase, 1 for Add, 2 for Replace.
            SCOPED_TRACE(static_cast<int>(edit));
            SliceComponent world;
            world.SetSerializeContext(&m_context);
            auto* kept = new VQ::Entity("kept");
            auto* leaving = new VQ::Entity("leaving");
            const EntityId leavingId = leaving->GetId();
            world.AddEntity(kept);
            world.AddEntity(leaving);
            ASSERT_EQ(world.FindEntity(leavingId), leaving) << "the map is built";
            auto* arriving = new VQ::Entity("arriving");
            switch (edit)
            {
            case Edit::Erase:
                world.EraseEntities({ leaving });
                break;
            case Edit::Add:
                world.AddEntities({ arriving });
                break;
            case Edit::Replace:
                world.ReplaceEntities({ kept, arriving });
                break;
            }
            // Erase and Replace both take leaving out of the list, Replace by not naming it. After
            // Add it is still the component's and must not be deleted here.
            if (edit != Edit::Add)
            {
                delete leaving; // no longer the component's: its caller's to delete
                EXPECT_EQ(world.FindEntity(leavingId), nullptr) << "an entity no longer in the list was handed out";
            }
            if (edit != Edit::Erase)
            {
                EXPECT_EQ(world.FindEntity(arriving->GetId()), arriving) << "an entity now in the list was not found";
            }
            else
            {
                delete arriving;
            }
            EXPECT_EQ(world.FindEntity(kept->GetId()), kept);
        }
    }

    // An added instance replaces the one with its id, whose entities go, and game code told of that may remove the
    // reference the instance arrives in, or the whole component's content: the addition goes on with what is left
    // and reads nothing that is gone.
    TEST_F(SliceContentEditingTest, AListenerOfAReplacedInstancesEntitiesMayRemoveTheReferenceItArrivesIn)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool everything : { false, true })
        {
            SCOPED_TRACE(everything ? "everything removed" : "the reference removed");
            SliceComponent world;
            world.SetSerializeContext(&m_context);
            ASSERT_EQ(world.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            const VQ::Uuid id = VQ::Uuid::CreateString("{1D000000-0000-4000-8000-000000000002}");
            // Shares its id with the arrival below, which forces the replacement and so the
            // destruction that wakes the listener.
            const Address existing = world.AddSlice(m_base, nullptr, id);
            ASSERT_TRUE(existing.IsValid());
            SliceComponent::EntityList entities;
            world.GetEntities(entities);
            for (VQ::Entity* entity : entities)
            {
                entity->Init();
            }
            SliceComponent::SliceReference loose;
            loose.m_asset = m_base;
            SliceComponent::SliceInstance* incoming = loose.CreateEmptyInstance(id);
            SliceComponent::SliceAssetToSliceInstancePtrs map{ { m_base, { incoming } } };
            VQStd::unordered_set<const SliceComponent::SliceInstance*> added;
            ChangeOnDestruction game(
                [&]
                {
                    // RemoveSlice gives a bool; the cast makes both arms void, as the conditional
                    // needs.
                    everything ? world.RemoveAllEntities(true, true) : static_cast<void>(world.RemoveSlice(m_base));
                });
            VqTest::RecordingTrace trace;
            // The entities of the old instance go inside this call, and the listener then removes
            // the reference the arrival was meant for. The arrival has to end up in a reference of
            // its asset all the same, so one reference with one instance is expected below.
            // existing is not read again.
            world.AddSliceInstances(map, added);
            EXPECT_EQ(game.m_change, nullptr) << "the listener was heard";
            EXPECT_TRUE(map.empty());
            ASSERT_EQ(added.size(), 1u);
            ASSERT_EQ(world.GetSlices().size(), 1u);
            const SliceComponent::SliceReference& reference = world.GetSlices().front();
            ASSERT_EQ(reference.GetInstances().size(), 1u);
            EXPECT_TRUE(added.count(&*reference.GetInstances().begin())) << "the instance that arrived is the one held";
        }
    }

    // Game code told of a replaced instance's entities going may remove what has already arrived: the output then
    // names only instances the component still holds.
    TEST_F(SliceContentEditingTest, AnInstanceThatArrivedAndWasRemovedAgainIsNotReportedAsAdded)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        SliceComponent world;
        world.SetSerializeContext(&m_context);
        ASSERT_EQ(world.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
        const VQ::Uuid ids[] = { VQ::Uuid::CreateString("{3A6F1C2E-5B7D-4E80-9F11-2C3D4E5F6A71}"),
                                 VQ::Uuid::CreateString("{8E2B9D40-1C3A-4F56-A7B8-9C0D1E2F3A42}") };
        SliceComponent::SliceReference loose;
        loose.m_asset = m_base;
        SliceComponent::SliceAssetToSliceInstancePtrs map;
        // A third instance that nothing replaces keeps the reference when the arrivals go.
        for (const VQ::Uuid& id : { ids[0], ids[1], VQ::Uuid::CreateString("{5C4B3A29-1807-4F6E-8D5C-4B3A29180761}") })
        {
            // Fresh entity ids for each instance: two instances of one asset may not share them.
            auto renamed = std::make_shared<std::map<EntityId, EntityId>>();
            // An id that is being defined gets a generated one and is noted. Any other mention is
            // looked up: once 7 has become some new id, a field referring to 7 gets that id too,
            // and an id not in the table passes through unchanged.
            const auto fresh = [renamed](const EntityId& id, bool defining, const VQ::IdUtils::Remapper<EntityId>::IdGenerator& generate)
            {
                if (defining && generate)
                {
                    return (*renamed)[id] = generate();
                }
                const auto found = renamed->find(id);
                return found != renamed->end() ? found->second : id;
            };
            ASSERT_TRUE(world.AddSlice(m_base, fresh, id).IsValid());
            if (id != ids[0] && id != ids[1])
            {
                continue;
            }
            // Each arrival bears the id of an instance already in world, so both are replacements
            // and both destroy entities.
            map[m_base].insert(loose.CreateEmptyInstance(id));
        }
        SliceComponent::EntityList entities;
        world.GetEntities(entities);
        for (VQ::Entity* entity : entities)
        {
            entity->Init();
        }
        VQStd::unordered_set<const SliceComponent::SliceInstance*> added;
        // Says whether the component holds this instance, by comparing addresses. It never reads
        // through the pointer it is given, so it can be asked about an instance that is gone. The
        // const_cast is there because the walk yields const instances and RemoveSliceInstance is
        // called with a non-const one.
        const auto held = [&world](const SliceComponent::SliceInstance* instance) -> SliceComponent::SliceInstance*
        {
            for (const SliceComponent::SliceReference& reference : world.GetSlices())
            {
                for (const SliceComponent::SliceInstance& candidate : reference.GetInstances())
                {
                    if (&candidate == instance)
                    {
                        return const_cast<SliceComponent::SliceInstance*>(&candidate);
                    }
                }
            }
            return nullptr;
        };
        // Removing an instance destroys entities, which can call the listener again. The flag
        // turns those inner calls away, so one pass is finished before another can begin.
        bool busy = false;
        int removed = 0;
        struct RemovingArrivals : VQ::EntitySystemBus::Handler
        {
            std::function<void()> m_remove;
            RemovingArrivals() { BusConnect(); }
            ~RemovingArrivals() override { BusDisconnect(); }
            void OnEntityDestruction(const EntityId&) override { m_remove(); }
        } removing;
        removing.m_remove = [&]
        {
            if (busy)
            {
                return;
            }
            busy = true;
            // Walks a copy, because a removal may change added and upset an iteration over the set
            // itself.
            const std::vector<const SliceComponent::SliceInstance*> arrived(added.begin(), added.end());
            for (const SliceComponent::SliceInstance* instance : arrived)
            {
                if (SliceComponent::SliceInstance* current = held(instance))
                {
                    removed += world.RemoveSliceInstance(current) ? 1 : 0;
                }
            }
            busy = false;
        };
        // On the first replacement added is still empty, so the listener finds nothing to remove.
        // On the second it holds the first arrival, which is removed: one removal in all. The
        // third instance is no arrival and stays, and the reference with it.
        world.AddSliceInstances(map, added);
        EXPECT_EQ(removed, 1) << "the first arrival was removed while the second replaced its instance";
        EXPECT_TRUE(map.empty());
        // A removed arrival must have been taken out of added, or it would be a dangling pointer
        // for the caller. The check goes through held, which does not read it.
        for (const SliceComponent::SliceInstance* instance : added)
        {
            EXPECT_NE(held(instance), nullptr) << "an instance reported as added is not held";
        }
        // An empty set would pass the loop above unseen; the second arrival is still there and has
        // to be named.
        EXPECT_FALSE(added.empty());
    }
} // namespace SliceContentEditingTests
