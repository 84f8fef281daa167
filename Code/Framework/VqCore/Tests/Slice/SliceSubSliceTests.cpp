/*
 * Exercises nested slices on live components: mapping ids across levels, cloning a sub-slice into
 * an instance of its own, and giving entities fresh ids. The fixture builds the chain from the
 * inside out, because each level instantiates the one below it, and the tests follow one entity
 * through the resulting id maps. A base-to-new map covers a single level, so reaching a live id
 * means chaining lookups. Teardown runs in the opposite direction and has to empty the component
 * under test before the asset manager goes away. The last test needs no fixture and checks the
 * overlaying of one id map on another.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include "Common/ReflectionApplicationStub.h"

#include <memory>

namespace
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using SliceData = VQ::Data::Asset<VQ::SliceAsset>;
    using Address = SliceComponent::SliceInstanceAddress;
    using IdMap = SliceComponent::EntityIdToEntityIdMap;

    const EntityId Inner(7);

    //! Three levels: C owns entity 7; B holds one instance of C; the component under test, A, holds one of B.
    class SliceSubSliceTest : public VqSliceTest::SliceTest
    {
    protected:
        // Order matters: the manager must exist before a handler is registered with it, C needs
        // its entity before B instantiates C, and B needs its instance before A instantiates B.
        void SetUp() override
        {
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());
            m_c = MakeSlice("{C0000000-0000-4000-8000-000000000030}");
            m_c.Get()->GetComponent()->AddEntity(new VQ::Entity(Inner, "inner"));
            m_b = MakeSlice("{B0000000-0000-4000-8000-000000000030}");
            // B and A are still empty when instantiated; the slices added afterwards are then live
            // at once, which gives the instance maps their ids.
            ASSERT_EQ(m_b.Get()->GetComponent()->Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            m_inB = m_b.Get()->GetComponent()->AddSlice(m_c);
            ASSERT_TRUE(m_inB.IsValid());
            m_a.SetSerializeContext(&m_context);
            ASSERT_EQ(m_a.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
            m_inA = m_a.AddSlice(m_b);
            ASSERT_TRUE(m_inA.IsValid());
            // Two lookups, one per level: the first takes 7 to the id it has inside B, the second
            // takes that id to the one it has in A.
            m_live = m_inA.GetInstance()->GetEntityIdMap().at(m_inB.GetInstance()->GetEntityIdMap().at(Inner));
        }

        // m_a is a member and outlives this method, so its references are removed by hand while
        // the asset manager still exists. The asset handles are then dropped, B before the C it
        // refers to, and the manager goes last.
        void TearDown() override
        {
            while (!m_a.GetSlices().empty())
            {
                // Takes the first reference afresh on each pass, so no iterator is used after a
                // removal.
                m_a.RemoveSliceReference(m_a.GetSlices().begin());
            }
            m_b = {};
            m_c = {};
            VQ::Data::AssetManager::Destroy();
        }

        // Wraps an empty slice component in a root entity and hands both to a new asset. The
        // serialize context and owner asset are set first, before the component is used for
        // anything. Callers add the content afterwards through GetComponent.
        SliceData MakeSlice(const char* guid)
        {
            auto* asset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString(guid), 0));
            auto* root = new VQ::Entity("root");
            auto* component = new SliceComponent();
            root->AddComponent(component);
            component->SetSerializeContext(&m_context);
            component->SetOwnerAsset(asset);
            asset->SetData(root, component);
            return SliceData(asset, VQ::Data::AssetLoadBehavior::Default);
        }

        SliceData m_c;
        SliceData m_b;
        SliceComponent m_a;
        Address m_inB;
        Address m_inA;
        EntityId m_live;
    };

    TEST_F(SliceSubSliceTest, TheNestedBaseIdsMapToTheLiveIdsAndFlipExchangesThem)
    {
        IdMap mapping;
        // The ancestry list is empty because B's instance of C lies directly beneath the source
        // instance, with no level in between.
        SliceComponent::GetMappingBetweenSubsliceAndSourceInstanceEntityIds(m_inA.GetInstance(), {}, m_inB, mapping);
        EXPECT_EQ(mapping.at(Inner), m_live);
        IdMap flipped;
        SliceComponent::GetMappingBetweenSubsliceAndSourceInstanceEntityIds(m_inA.GetInstance(), {}, m_inB, flipped, true);
        EXPECT_EQ(flipped.at(m_live), Inner);
        // Equal sizes show that flipping loses no pair, as would happen if two keys shared one
        // live id.
        EXPECT_EQ(flipped.size(), mapping.size());

        // An id the source instance does not know contributes nothing.
        SliceComponent::SliceInstance unrelated;
        IdMap none;
        SliceComponent::GetMappingBetweenSubsliceAndSourceInstanceEntityIds(&unrelated, {}, m_inB, none);
        EXPECT_TRUE(none.empty());
    }

    TEST_F(SliceSubSliceTest, AnAncestryLevelCarriesTheIdsUp)
    {
        // A level between the sub-slice and the source renames every id it knows.
        SliceComponent::SliceInstance level;
        IdMap sourceMap;
        for (const auto& [base, id] : m_inB.GetInstance()->GetEntityIdMap())
        {
            // Each id is traced through made-up steps: an id x in B becomes x + 1 at this level,
            // and x + 1 becomes 900 or above in the source. Skipping the level would look up x
            // instead of x + 1.
            level.m_baseToNewIdMap[id] = EntityId(static_cast<VQ::u64>(id) + 1);
            sourceMap[EntityId(static_cast<VQ::u64>(id) + 1)] = EntityId(900 + sourceMap.size());
        }
        SliceComponent::SliceInstance source;
        source.m_baseToNewIdMap = sourceMap;
        IdMap mapping;
        // The level's address has an instance but a null reference, so the mapping has to work
        // from the instance's id map alone.
        SliceComponent::GetMappingBetweenSubsliceAndSourceInstanceEntityIds(&source, { Address(nullptr, &level) }, m_inB, mapping);
        ASSERT_EQ(mapping.size(), m_inB.GetInstance()->GetEntityIdMap().size());
        const EntityId carried(static_cast<VQ::u64>(m_inB.GetInstance()->GetEntityIdMap().at(Inner)) + 1);
        EXPECT_EQ(mapping.at(Inner), sourceMap.at(carried));
    }

    TEST_F(SliceSubSliceTest, ASubSliceBecomesAnInstanceOfItsOwnWithFreshOrKeptIds)
    {
        // The copy goes through the application's serialize context.
        VqTest::ReflectionApplicationStub application;
        // The types are reflected a second time here because this context is separate from the
        // fixture's m_context.
        VQ::Entity::Reflect(&application.Serialize());
        VQ::DataPatch::Reflect(&application.Serialize());
        SliceComponent::Reflect(&application.Serialize());
        VQ::SliceMetadataInfoComponent::Reflect(&application.Serialize());
        for (bool preserve : { false, true })
        {
            SCOPED_TRACE(preserve);
            // Seeded with an unrelated pair, 1 to 2, so that the result shows what happens to
            // existing content: with preserved ids the map comes back empty, seed included.
            IdMap sourceToClone{ { EntityId(1), EntityId(2) } };
            Address added = m_a.CloneAndAddSubSliceInstance(m_inA.GetInstance(), {}, m_inB, &sourceToClone, preserve);
            ASSERT_TRUE(added.IsValid());
            // The new instance hangs under a reference to C itself, no longer under B.
            EXPECT_EQ(added.GetReference()->GetSliceAsset().GetId(), m_c.GetId());
            ASSERT_NE(added.GetInstance()->GetInstantiated(), nullptr);
            ASSERT_EQ(added.GetInstance()->GetInstantiated()->m_entities.size(), 1u);
            const VQ::Entity* copy = added.GetInstance()->GetInstantiated()->m_entities.front();
            EXPECT_EQ(copy->GetName(), "inner");
            EXPECT_NE(copy, m_a.FindEntity(m_live)) << "a copy, not the live entity";
            EXPECT_EQ(added.GetInstance()->GetEntityIdMap().at(Inner), copy->GetId());
            if (preserve)
            {
                // With preserved ids the copy and the live entity share one id, so only the
                // pointer comparison above tells them apart.
                EXPECT_EQ(copy->GetId(), m_live);
                EXPECT_TRUE(sourceToClone.empty());
            }
            else
            {
                EXPECT_NE(copy->GetId(), m_live);
                EXPECT_EQ(sourceToClone.at(m_live), copy->GetId());
                EXPECT_EQ(m_a.FindEntity(copy->GetId()), copy) << "entered in the entity-info map";
            }
            // Removes the copy so that the second pass starts from the fixture's single reference
            // again.
            m_a.RemoveSliceInstance(added);
        }
    }

    TEST_F(SliceSubSliceTest, WithoutTheApplicationsSerializeContextNoInstanceIsMade)
    {
        // Nothing answers for the application here: the copy cannot be made, so no instance may stand for it.
        for (bool preserve : { false, true })
        {
            SCOPED_TRACE(preserve);
            // Drops the errors of the previous pass, so that the count of one below applies to
            // this pass alone.
            m_trace.Clear();
            IdMap sourceToClone{ { EntityId(1), EntityId(2) } };
            EXPECT_FALSE(m_a.CloneAndAddSubSliceInstance(m_inA.GetInstance(), {}, m_inB, &sourceToClone, preserve).IsValid());
            ASSERT_EQ(m_a.GetSlices().size(), 1u) << "no reference is left for the sub-slice's asset";
            EXPECT_EQ(m_a.GetSlices().front().GetInstances().size(), 1u);
            // Matters most with preserved ids, where the copy would have had the same id: the
            // failed attempt must not disturb the lookup of the original.
            EXPECT_EQ(m_a.FindEntity(m_live), m_inA.GetInstance()->GetInstantiated()->m_entities.front()) << "the live entity stays its own";
            ASSERT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_NE(m_trace.Errors().front().find("No serialize context provided!"), std::string::npos);
        }
    }

    TEST_F(SliceSubSliceTest, ASourceInstanceOfAnotherComponentMakesNothing)
    {
        SliceComponent other;
        // The other component is instantiated too, so the refusal comes from the source instance
        // belonging to m_a and not from an unready component.
        ASSERT_EQ(other.Instantiate(), SliceComponent::InstantiateResult::Succeeded);
        EXPECT_FALSE(other.CloneAndAddSubSliceInstance(m_inA.GetInstance(), {}, m_inB).IsValid());
        EXPECT_TRUE(other.GetSlices().empty());
        // A default-constructed instance belongs to no reference, and is refused even by the
        // component that holds the real one.
        SliceComponent::SliceInstance empty;
        EXPECT_FALSE(m_a.CloneAndAddSubSliceInstance(&empty, {}, m_inB).IsValid());
    }

    TEST_F(SliceSubSliceTest, FreshIdsReachOwnAndInstanceEntitiesTheirMapsAndTheirFlags)
    {
        m_a.AddEntity(new VQ::Entity(EntityId(300), "own"));
        ASSERT_TRUE(m_a.SetEntityDataFlagsAtAddress(EntityId(300), VQ::DataPatch::AddressType{ 1 }, 1));
        // Flags are set on an entity that came from an instance as well as on an own one, since a
        // rename has to carry both over to the new ids.
        ASSERT_TRUE(m_a.SetEntityDataFlagsAtAddress(m_live, VQ::DataPatch::AddressType{ 2 }, 1));
        const EntityId innerInB = m_inB.GetInstance()->GetEntityIdMap().at(Inner);
        // Read before the rename, to be compared with the id afterwards.
        const EntityId metadata = m_inA.GetInstance()->GetMetadataEntity()->GetId();

        IdMap renamed;
        // Fills the map from old id to new id; the checks below use it to find the renamed
        // entities.
        m_a.GenerateNewEntityIds(&renamed);
        const EntityId newOwn = renamed.at(EntityId(300));
        const EntityId newLive = renamed.at(m_live);
        EXPECT_NE(newOwn, EntityId(300));
        EXPECT_NE(newLive, m_live);
        EXPECT_EQ(m_a.FindEntity(EntityId(300)), nullptr);
        ASSERT_NE(m_a.FindEntity(newOwn), nullptr);
        EXPECT_EQ(m_a.FindEntity(newOwn)->GetName(), "own");
        EXPECT_EQ(m_inA.GetInstance()->GetEntityIdMap().at(innerInB), newLive) << "same base id, new live id";
        // The reverse map has to follow the rename as well, or a lookup from the new live id would
        // no longer find its base id.
        EXPECT_EQ(m_inA.GetInstance()->GetEntityIdToBaseMap().at(newLive), innerInB);
        EXPECT_EQ(m_a.GetEntityDataFlagsAtAddress(newOwn, VQ::DataPatch::AddressType{ 1 }), 1);
        EXPECT_EQ(m_a.GetEntityDataFlagsAtAddress(newLive, VQ::DataPatch::AddressType{ 2 }), 1);
        EXPECT_EQ(m_inA.GetInstance()->GetMetadataEntity()->GetId(), metadata) << "metadata entities keep their ids";
    }

    TEST_F(SliceSubSliceTest, FreshIdsReachTheMetadataAssociations)
    {
        // The slice's own metadata entity lists the slice's own entities, and an instance's metadata entity the
        // instance's: a rename that leaves those lists on the old ids severs the entities from their metadata.
        m_a.AddEntity(new VQ::Entity(EntityId(300), "own"));
        auto* own = m_a.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        auto* instance = m_inA.GetInstance()->GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(own, nullptr);
        ASSERT_NE(instance, nullptr);
        // As a stored slice lists them.
        own->AddAssociatedEntity(EntityId(300));
        // The instance's metadata entity lists the live id, not the base id, so this entry has to
        // change with the rename too.
        instance->AddAssociatedEntity(m_live);

        IdMap renamed;
        m_a.GenerateNewEntityIds(&renamed);
        EXPECT_TRUE(own->IsAssociated(renamed.at(EntityId(300))));
        // The old id must be gone, so the entry is replaced and not merely joined by the new one.
        EXPECT_FALSE(own->IsAssociated(EntityId(300)));
        EXPECT_TRUE(instance->IsAssociated(renamed.at(m_live)));
        EXPECT_FALSE(instance->IsAssociated(m_live));
    }

    TEST(SliceEntityIdMaps, ApplyingAMapOverlaysItsKeys)
    {
        IdMap destination{ { EntityId(1), EntityId(2) }, { EntityId(3), EntityId(4) } };
        // Key 1 is in both maps and takes the new value 5, key 3 is only in the destination and
        // stays at 4, and key 6 is added with 7.
        SliceComponent::ApplyEntityMapId(destination, { { EntityId(1), EntityId(5) }, { EntityId(6), EntityId(7) } });
        EXPECT_EQ(destination, (IdMap{ { EntityId(1), EntityId(5) }, { EntityId(3), EntityId(4) }, { EntityId(6), EntityId(7) } }));
    }
} // namespace
