/*
 * Checks two parts of the slice component: the chain of asset ids that detects slices which
 * instantiate themselves, and the removal of metadata entities from slice instances. The cycle
 * tests push, check and pop ids, then compare the complete error and assert texts that the base
 * fixture collects in m_trace. The removal tests assemble a reference, an instance and its
 * container by hand, call RemoveMetaDataEntity, and look at the container, the id map, the trace
 * and the notification bus. Each test runs between the creation and the destruction of an asset
 * manager, and asset references have to be dropped before that manager goes.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceBus.h>

#include <memory>

namespace SliceMetadataEntityTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using VQ::Data::AssetId;

    // Stays connected for its whole lifetime and without naming an address. It stores the ids
    // instead of counting calls, so a test can check both which entities were announced and how
    // often.
    struct InstanceEventsRecorder : VQ::SliceInstanceNotificationBus::Handler
    {
        InstanceEventsRecorder() { BusConnect(); }
        ~InstanceEventsRecorder() override { BusDisconnect(); }
        void OnMetadataEntityDestroyed(EntityId entityId) override { m_destroyed.push_back(entityId); }
        std::vector<EntityId> m_destroyed;
    };

    class SliceMetadataEntityTest : public VqSliceTest::SliceTest
    {
    protected:
        void SetUp() override
        {
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // The handler has to be in place before KnownSlice asks the manager to create an asset
            // of the slice type.
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());
        }
        void TearDown() override
        {
            // The held assets are references into the manager, so they must be released while it
            // still exists.
            m_assets.clear();
            VQ::Data::AssetManager::Destroy();
        }

        //! A slice asset the manager knows, so that reports can name it.
        AssetId KnownSlice(const char* guid)
        {
            const AssetId id(VQ::Uuid::CreateString(guid), 0);
            // NoLoad is enough because the cycle check needs just the id and the type, not any
            // slice data. Storing the reference keeps the asset known to the manager until
            // TearDown.
            m_assets.push_back(VQ::Data::AssetManager::Instance().FindOrCreateAsset(id, VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::NoLoad));
            return id;
        }

        std::vector<VQ::Data::Asset<VQ::Data::AssetData>> m_assets;
    };

    TEST_F(SliceMetadataEntityTest, ACycleIsReportedWithTheChainAndArrowsWhereItReentersAndAtTheEnd)
    {
        const AssetId a = KnownSlice("{AAAAAAAA-0000-4000-8000-000000000000}");
        const AssetId b = KnownSlice("{BBBBBBBB-0000-4000-8000-000000000000}");
        SliceComponent component;
        component.PushInstantiateCycle(a);
        // The check looks for an id without adding it: b becomes part of the chain with the push
        // that follows, not here.
        EXPECT_FALSE(component.CheckContainsInstantiateCycle(b));
        component.PushInstantiateCycle(b);
        EXPECT_FALSE(component.CheckContainsInstantiateCycle(AssetId(b.m_guid, 1))) << "the sub id counts";
        EXPECT_TRUE(m_trace.Errors().empty());

        ASSERT_TRUE(component.CheckContainsInstantiateCycle(a));
        // The type is printed because the manager holds an asset for this id. For an id it does
        // not hold, the next test expects an all-zero type.
        const std::string aText = "[AssetId=" + std::string(a.ToString().c_str()) + " Type={C62C7A87-9C09-4148-A985-12F2C99C0A45}]";
        const std::string bText = "[AssetId=" + std::string(b.ToString().c_str()) + " Type={C62C7A87-9C09-4148-A985-12F2C99C0A45}]";
        // The chain is listed in push order and the id being checked comes last. With a and b
        // pushed and a checked, the first a gets an arrow as the point of re-entry, b is just
        // indented, and the closing a gets an arrow again.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Slice: Cyclic Slice references detected!  Please see the hierarchy below:\n --> " +
                                        aText + "\n     " + bText + "\n --> " + aText });

        // Pops run in the reverse order of the pushes, since a pop takes the last element and
        // asserts when that element is not the id it was given.
        component.PopInstantiateCycle(b);
        component.PopInstantiateCycle(a);
        EXPECT_FALSE(component.CheckContainsInstantiateCycle(a)) << "the chain is empty again";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Slices the asset manager does not hold (made in memory by a tool, or with no manager at all) are named by
    // their ids: the report of the asset the manager finds for them named the null id on every line.
    TEST_F(SliceMetadataEntityTest, ACycleOfSlicesTheManagerDoesNotHoldNamesTheirIds)
    {
        const AssetId a(VQ::Uuid::CreateString("{AAAAAAAA-0000-4000-8000-000000000001}"), 0);
        const AssetId b(VQ::Uuid::CreateString("{BBBBBBBB-0000-4000-8000-000000000001}"), 3);
        const auto text = [](const AssetId& id) { return "[AssetId=" + std::string(id.ToString().c_str()) + " Type={00000000-0000-0000-0000-000000000000}]"; };
        // The pass with a manager has to come first, because the second pass destroys the manager
        // and nothing in the loop creates it again.
        for (const bool withManager : { true, false })
        {
            if (!withManager)
            {
                VQ::Data::AssetManager::Destroy();
            }
            // Without this the second pass would also see the report of the first, and the
            // comparison with a single message would fail.
            m_trace.Clear();
            SliceComponent component;
            component.PushInstantiateCycle(a);
            component.PushInstantiateCycle(b);
            EXPECT_TRUE(component.CheckContainsInstantiateCycle(a));
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Slice: Cyclic Slice references detected!  Please see the hierarchy below:\n --> " +
                                            text(a) + "\n     " + text(b) + "\n --> " + text(a) })
                << (withManager ? "with a manager" : "without one");
            component.PopInstantiateCycle(b);
            component.PopInstantiateCycle(a);
        }
        // The last pass left no manager, and TearDown destroys one, so a new one is created here.
        // No asset references are affected by the swap because this test never calls KnownSlice.
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
    }

    // Follows the chain through two bad pops. Popping b while a is last asserts but removes a,
    // which leaves the chain empty; popping a then asserts because nothing is left. That gives the
    // same message twice.
    TEST_F(SliceMetadataEntityTest, UnpairedPopsAreAssertedAndStillPop)
    {
        const AssetId a = KnownSlice("{AAAAAAAA-0000-4000-8000-000000000000}");
        const AssetId b = KnownSlice("{BBBBBBBB-0000-4000-8000-000000000000}");
        SliceComponent component;
        component.PushInstantiateCycle(a);
        component.PopInstantiateCycle(b);
        EXPECT_FALSE(component.CheckContainsInstantiateCycle(a)) << "the last element went anyway";
        component.PopInstantiateCycle(a);
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>(2, "Programmer error - Cycle-Checking vector should be symmetrically pushing and popping elements."));
    }

    // Entity 43 is active and is also the instance's own metadata entity, while 44 is never
    // initialized. Removing one after the other shows which cleanup happens for both and which
    // depends on the state of the entity.
    TEST_F(SliceMetadataEntityTest, RemovingAnInstanceMetadataEntityDeletesItAndItsBaseId)
    {
        InstanceEventsRecorder recorder;
        auto component = std::make_unique<SliceComponent>();
        SliceComponent::SliceReference& reference = component->GetSlices().emplace_back();
        // The reference is added straight to the list, so the test sets the link back to the
        // component itself.
        reference.m_owner = component.get();
        SliceComponent::SliceInstance* instance = reference.CreateEmptyInstance();
        instance->m_container = new SliceComponent::InstantiatedContainer();
        auto* metadata = new VQ::Entity(EntityId(43), "metadata");
        metadata->Init();
        metadata->Activate();
        auto* nested = new VQ::Entity(EntityId(44), "nested metadata");
        instance->m_container->m_metadataEntities = { metadata, nested };
        instance->m_metadataEntity = metadata;
        // The map leads from base ids to instance ids, while the removal is given an instance id.
        // Removing 43 therefore has to find the pair by its value and drop the key 900, leaving
        // 901 to 44 untouched.
        instance->m_baseToNewIdMap = { { EntityId(900), EntityId(43) }, { EntityId(901), EntityId(44) } };

        // An id that belongs to no instance gives a warning and false, and no notification.
        EXPECT_FALSE(component->RemoveMetaDataEntity(EntityId(5)));
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings()[0].find("SliceComponent::RemoveMetaDataEntity: Attempted to remove a MetaData Entity with Id: [5] but could "
                                             "not find it"),
            std::string::npos);

        // From here on the metadata pointer is dangling, so the checks below use ids, the nested
        // entity and the instance.
        ASSERT_TRUE(component->RemoveMetaDataEntity(EntityId(43)));
        EXPECT_EQ(recorder.m_destroyed, std::vector<EntityId>{ EntityId(43) });
        EXPECT_EQ(instance->m_container->m_metadataEntities, SliceComponent::EntityList{ nested });
        EXPECT_EQ(instance->GetEntityIdMap(), (SliceComponent::EntityIdToEntityIdMap{ { EntityId(901), EntityId(44) } }));
        EXPECT_EQ(instance->GetMetadataEntity(), nullptr) << "the instance lets go of the deleted entity";
        EXPECT_FALSE(component->RemoveMetaDataEntity(EntityId(43))) << "it is gone from the metadata map";

        ASSERT_TRUE(component->RemoveMetaDataEntity(EntityId(44)));
        EXPECT_EQ(recorder.m_destroyed.size(), 1u) << "an inactive metadata entity goes silently";
    }

    // A listener of the destruction may drop the instance that owned the entity (its tool closes the
    // instance with its metadata): the removal must not touch the instance after telling it.
    TEST_F(SliceMetadataEntityTest, AListenerThatRemovesTheInstanceOfTheDestroyedMetadataEntityLeavesNothingDangling)
    {
        struct RemovingListener : VQ::SliceInstanceNotificationBus::Handler
        {
            RemovingListener() { BusConnect(); }
            ~RemovingListener() override { BusDisconnect(); }
            void OnMetadataEntityDestroyed(EntityId) override
            {
                // Runs inside RemoveMetaDataEntity, which is still on the stack when the instance
                // disappears.
                m_removed = m_component->RemoveSliceInstance(m_instance);
            }
            SliceComponent* m_component = nullptr;
            SliceComponent::SliceInstance* m_instance = nullptr;
            bool m_removed = false;
        };
        auto component = std::make_unique<SliceComponent>();
        SliceComponent::SliceReference& reference = component->GetSlices().emplace_back();
        reference.m_owner = component.get();
        SliceComponent::SliceInstance* instance = reference.CreateEmptyInstance();
        instance->m_container = new SliceComponent::InstantiatedContainer();
        auto* metadata = new VQ::Entity(EntityId(43), "metadata");
        metadata->Init();
        metadata->Activate();
        instance->m_container->m_metadataEntities = { metadata };
        instance->m_metadataEntity = metadata;
        instance->m_baseToNewIdMap = { { EntityId(900), EntityId(43) } };

        RemovingListener listener;
        // Both pointers have to be set before the removal below, because the callback uses them
        // without checking.
        listener.m_component = component.get();
        listener.m_instance = instance;
        // The removal still reports success although the instance is gone when it returns. The
        // local instance pointer must not be used after this call.
        EXPECT_TRUE(component->RemoveMetaDataEntity(EntityId(43)));
        EXPECT_TRUE(listener.m_removed);
        // Either result is accepted: the reference may vanish with its last instance or stay
        // behind with none.
        EXPECT_TRUE(component->GetSlices().empty() || component->GetSlices().front().GetInstances().empty());
        EXPECT_FALSE(component->RemoveMetaDataEntity(EntityId(43))) << "it is gone from the metadata map";
    }

    // Breaks the instance in two ways while the component's metadata map still leads to it: first
    // the container holds a null instead of the entity, then the container itself is missing. Both
    // removals must fail with a report instead of following a null pointer.
    TEST_F(SliceMetadataEntityTest, RemovingAMetadataEntityFromABrokenInstanceIsReported)
    {
        auto component = std::make_unique<SliceComponent>();
        SliceComponent::SliceReference& reference = component->GetSlices().emplace_back();
        reference.m_owner = component.get();
        SliceComponent::SliceInstance* instance = reference.CreateEmptyInstance();
        instance->m_container = new SliceComponent::InstantiatedContainer();
        // An instance entity keeps the maps built, so that they are not rebuilt from the broken container below.
        instance->m_container->m_entities = { new VQ::Entity(EntityId(42), "instanced") };
        instance->m_container->m_metadataEntities = { new VQ::Entity(EntityId(43), "metadata") };
        // This lookup also comes while the container is still whole, so the maps are built with
        // entity 43 in them.
        EXPECT_EQ(component->FindEntity(EntityId(43)), nullptr) << "metadata entities are not among the exposed entities";

        // The container loses the entity behind the map's back, then the container itself.
        VQ::Entity* kept = instance->m_container->m_metadataEntities[0];
        // The search through the container asserts on the null entry, carries on, and ends with an
        // error because no entity 43 turns up.
        instance->m_container->m_metadataEntities = { nullptr };
        EXPECT_FALSE(component->RemoveMetaDataEntity(EntityId(43)));
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("came across a nullptr MetaData Entity"), std::string::npos);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("but it could not be found in the associated slice instance"), std::string::npos);

        instance->m_container->m_metadataEntities.clear();
        SliceComponent::InstantiatedContainer* container = instance->m_container;
        instance->m_container = nullptr;
        EXPECT_FALSE(component->RemoveMetaDataEntity(EntityId(43)));
        // The container is put back before the component is destroyed, so that it is not lost from
        // its instance.
        instance->m_container = container;
        // The trace is not cleared between the two cases, so the second error is added to the
        // first.
        ASSERT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_NE(m_trace.Errors()[1].find("contains an invalid InstantiatedContainer"), std::string::npos);
        // The container gave up this entity when its list was replaced, which leaves the test to
        // delete it.
        delete kept;
    }
} // namespace SliceMetadataEntityTests
