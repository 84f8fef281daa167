/*
 * Asks a slice component about its entities, instances and referenced assets, before instantiation
 * and while it is being destroyed. The fixture loads a component with one own entity from text,
 * then attaches a reference and an instance by hand, with one entity id deliberately present
 * twice. Lookups go through maps built on demand, so several tests depend on whether a lookup has
 * already happened. The later tests follow asset references around a cycle and watch what the
 * component announces and still finds as it goes away.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceBus.h>

#include <memory>

namespace
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using Address = SliceComponent::SliceInstanceAddress;
    using VQ::Data::AssetId;

    const VQ::Uuid SliceGuid = VQ::Uuid::CreateString("{A0A0A0A0-B1B1-C2C2-D3D3-E4E4E4E4E4E4}");

    // Hears only what is announced between its construction and its destruction, so it is created
    // before the component under test goes.
    struct InstanceEventsRecorder : VQ::SliceInstanceNotificationBus::Handler
    {
        InstanceEventsRecorder() { BusConnect(); }
        ~InstanceEventsRecorder() override { BusDisconnect(); }
        void OnMetadataEntityDestroyed(EntityId entityId) override { m_destroyed.push_back(entityId); }
        std::vector<EntityId> m_destroyed;
    };

    //! A slice with one own entity (100) and a reference whose one instance holds entities 42 and 100 and the
    //! metadata entity 43, loaded from a slice file and owned by the component.
    class SliceEntityQueryTest : public VqSliceTest::SliceTest
    {
    protected:
        void SetUp() override
        {
            // The text describes only the own entity with id 100. The reference and its instance
            // are added in code below, so no slice asset has to be loaded.
            const std::string xml = "<ObjectStream version=\"3\">"
                "<Class name=\"SliceComponent\" version=\"3\" type=\"{AFD304E4-1773-47C8-855A-8B622398934F}\">"
                "<Class name=\"Entities\" field=\"Entities\" type=\"{21786AF0-2606-5B9A-86EB-0892E2820E6C}\">"
                "<Class name=\"Entity\" field=\"element\" version=\"2\" type=\"{75651658-8663-478D-9090-2432DFCAFA44}\">"
                "<Class name=\"EntityId\" field=\"Id\" version=\"1\" type=\"{6383F1D3-BB27-4E6B-A49A-6409B2059EAA}\">"
                "<Class name=\"unsigned long\" field=\"id\" value=\"100\" type=\"{5EC2D6F7-6859-400F-9215-C106F5B10E53}\"/></Class>"
                "</Class></Class></Class></ObjectStream>";
            m_component.reset(Load<SliceComponent>(FromText(xml)));
            // A fatal failure here ends the setup, and the test body is then not run with a null
            // component.
            ASSERT_NE(m_component, nullptr);
            m_own = m_component->GetNewEntities().at(0);

            m_reference = &m_component->GetSlices().emplace_back();
            // The owner is set by hand, because a reference without one asserts when asked to
            // index its instances.
            m_reference->m_owner = m_component.get();
            // Made from an id and a type only, so the asset has an identity but no loaded data
            // behind it.
            m_reference->m_asset = VQ::Data::Asset<VQ::SliceAsset>(AssetId(SliceGuid, 2), VQ::SliceAsset::RTTI_Type());
            // Elements of the set are handed out as const because their id decides where they sit.
            // The cast is used to fill in the container; changing the id through it would break
            // the set's lookup.
            m_instance = const_cast<SliceComponent::SliceInstance*>(&*m_reference->m_instances.emplace().first);
            // A default container owns its entities, so the ones listed below are deleted with it
            // and a test must not delete them while they are still listed.
            m_instance->m_container = new SliceComponent::InstantiatedContainer();
            m_instanced = new VQ::Entity(EntityId(42), "instanced");
            m_shadow = new VQ::Entity(EntityId(100), "same id as an own entity");
            m_metadata = new VQ::Entity(EntityId(43), "metadata");
            m_instance->m_container->m_entities = { m_instanced, m_shadow };
            m_instance->m_container->m_metadataEntities = { m_metadata };
        }

        std::unique_ptr<SliceComponent> m_component;
        // The raw pointers from here on look into what m_component holds. They dangle once it is
        // reset.
        SliceComponent::SliceReference* m_reference = nullptr;
        SliceComponent::SliceInstance* m_instance = nullptr;
        VQ::Entity* m_own = nullptr;
        VQ::Entity* m_instanced = nullptr;
        VQ::Entity* m_shadow = nullptr;
        VQ::Entity* m_metadata = nullptr;
    };

    TEST_F(SliceEntityQueryTest, AnEmptyComponentFindsNothing)
    {
        // A fresh component is used instead of the fixture's, so each answer comes from one
        // without references or loaded entities.
        SliceComponent empty;
        EXPECT_EQ(empty.FindEntity(EntityId(1)), nullptr);
        EXPECT_EQ(empty.GetInstantiatedEntityCount(), 0u);
        EXPECT_FALSE(empty.IsNewEntity(EntityId(1)));
        EXPECT_FALSE(empty.FindSlice(EntityId()).IsValid());
        EXPECT_FALSE(empty.IsInstantiated());
        EXPECT_TRUE(empty.GetEntityInfoMap().empty());
        EXPECT_TRUE(m_trace.Asserts().empty()) << "a component may be asked before it is instantiated";
    }

    TEST_F(SliceEntityQueryTest, LookupsBuildTheMapsFromOwnEntitiesThenInstancesAndTheFirstEntryOfAnIdStays)
    {
        // Three ordinary entities make two entries, because two of them share id 100. Metadata
        // entity 43 is not counted.
        EXPECT_TRUE(m_component->GetEntityInfoMap().size() == 2u);
        EXPECT_EQ(m_component->FindEntity(EntityId(100)), m_own) << "an own entity wins over an instance entity of the same id";
        EXPECT_EQ(m_component->FindEntity(EntityId(42)), m_instanced);
        EXPECT_EQ(m_component->FindEntity(EntityId(43)), nullptr) << "metadata entities are indexed apart";
        EXPECT_EQ(m_component->FindSlice(EntityId(42)), Address(m_reference, m_instance));
        // The entry that stays for id 100 is the own entity's, and an own entity belongs to no
        // instance, so the address is invalid although an instance holds an entity with that id
        // too.
        EXPECT_FALSE(m_component->FindSlice(EntityId(100)).IsValid());
        EXPECT_FALSE(m_component->FindSlice(EntityId(7)).IsValid());
        // Asking by id finds this same entity's address two checks earlier, so the two overloads
        // cannot replace one another before instantiation.
        EXPECT_FALSE(m_component->FindSlice(m_instanced).IsValid()) << "the entity overload answers only once instantiated";
        // The cast states that the overload taking an entity pointer is meant. A null entity gives
        // an invalid address.
        EXPECT_FALSE(m_component->FindSlice(static_cast<VQ::Entity*>(nullptr)).IsValid());
    }

    TEST_F(SliceEntityQueryTest, BeforeInstantiationOnlyOwnEntitiesAreNew)
    {
        EXPECT_TRUE(m_component->IsNewEntity(EntityId(100)));
        // Being found by a lookup is not enough: 42 is in the maps but comes from an instance, so
        // it does not count as new.
        EXPECT_FALSE(m_component->IsNewEntity(EntityId(42)));
        // Stays zero although the maps would list two entities, since nothing has been
        // instantiated yet.
        EXPECT_EQ(m_component->GetInstantiatedEntityCount(), 0u);
    }

    TEST_F(SliceEntityQueryTest, RemovingAnInstanceFromTheMapsErasesItsEntitiesUntilTheMapsAreRebuilt)
    {
        // Takes the entity with the shared id out of the container, leaving 42 as the instance's
        // only one. It has to leave the list before it is deleted, or the container would delete
        // it a second time.
        m_instance->m_container->m_entities = { m_instanced };
        delete m_shadow;
        // This lookup also builds the maps. Without it there would be no entry yet for the removal
        // to erase.
        EXPECT_EQ(m_component->FindEntity(EntityId(42)), m_instanced);
        m_reference->RemoveInstanceFromEntityInfoMap(*m_instance);
        EXPECT_EQ(m_component->FindEntity(EntityId(42)), nullptr);
        EXPECT_EQ(m_component->FindEntity(EntityId(100)), m_own);
        // The removal touched only the maps. The container still holds 42, so rebuilding brings it
        // back.
        m_component->RebuildEntityInfoMapIfNecessary();
        EXPECT_EQ(m_component->FindEntity(EntityId(42)), m_instanced);
        // The instance is already indexed at this point, and adding it again must not create
        // further entries: 100 and 42 remain.
        m_reference->AddInstanceToEntityInfoMap(*m_instance);
        EXPECT_EQ(m_component->GetEntityInfoMap().size(), 2u);
    }

    TEST_F(SliceEntityQueryTest, AReferenceWithoutItsComponentCannotIndexItsInstances)
    {
        m_reference->m_owner = nullptr;
        m_reference->AddInstanceToEntityInfoMap(*m_instance);
        m_reference->RemoveInstanceFromEntityInfoMap(*m_instance);
        // One message for each of the two calls, so adding and removing both report the absent
        // owner.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(2, "You need to have a valid component set to update the global entityInfoMap!"));
    }

    TEST_F(SliceEntityQueryTest, ReferencesAreFoundByTheWholeAssetId)
    {
        EXPECT_EQ(m_component->GetSlice(AssetId(SliceGuid, 2)), m_reference);
        EXPECT_EQ(m_component->GetSlice(m_reference->m_asset), m_reference);
        EXPECT_EQ(m_component->GetSlice(AssetId(SliceGuid, 3)), nullptr) << "the sub id counts";
        VQ::Uuid otherGuid = SliceGuid;
        // Changes only the last byte of the guid, which a comparison of its beginning would miss.
        otherGuid.m_data[15] ^= 1;
        EXPECT_EQ(m_component->GetSlice(AssetId(otherGuid, 2)), nullptr) << "all sixteen bytes of the guid count";
    }

    TEST_F(SliceEntityQueryTest, ReferencedSlicesAreWalkedOnceThroughCycles)
    {
        // Slice A references B, B references A back; both are loaded. The manager takes the data back once
        // the last reference goes.
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());
        {
        auto* a = new VQ::SliceAsset(AssetId(VQ::Uuid::CreateString("{AAAAAAAA-0000-4000-8000-000000000000}"), 0));
        auto* b = new VQ::SliceAsset(AssetId(VQ::Uuid::CreateString("{BBBBBBBB-0000-4000-8000-000000000000}"), 0));
        // These two hold counted references to the assets and end with the inner block, before the
        // manager is destroyed.
        const VQ::Data::Asset<VQ::SliceAsset> aRef(a, VQ::Data::AssetLoadBehavior::Default);
        const VQ::Data::Asset<VQ::SliceAsset> bRef(b, VQ::Data::AssetLoadBehavior::Default);
        // Gives each asset a component whose single reference points at the other one, which
        // closes the cycle.
        for (auto [asset, target] : { std::pair{ a, bRef }, std::pair{ b, aRef } })
        {
            auto* root = new VQ::Entity("root");
            auto* component = new SliceComponent();
            root->AddComponent(component);
            component->GetSlices().emplace_back().m_asset = target;
            asset->SetData(root, component);
        }

        VQStd::unordered_set<AssetId> ids;
        // The walk goes from A to B and from there back to A. An id that is already in the set
        // must not be followed again, or the walk would not end. A is itself in the result because
        // B refers to it.
        a->GetComponent()->GetReferencedSliceAssets(ids, true);
        EXPECT_EQ(ids, (VQStd::unordered_set<AssetId>{ a->GetId(), b->GetId() }));

        VQStd::unordered_set<AssetId> direct;
        m_component->GetReferencedSliceAssets(direct, true);
        // The fixture's asset has no data, so its id is all the walk can add, even with recursion
        // asked for.
        EXPECT_EQ(direct, VQStd::unordered_set<AssetId>{ AssetId(SliceGuid, 2) }) << "a slice that is not loaded is listed, not walked";
        // Break the cycle of counted references so that both assets go.
        a->GetComponent()->GetSlices().clear();
        }
        // The fixture's component holds an asset reference of its own, so it goes before the
        // manager does.
        m_component.reset();
        VQ::Data::AssetManager::Destroy();
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(SliceEntityQueryTest, TheComponentProvidesPrefabAndFollowsTheAssetDatabase)
    {
        VQ::ComponentDescriptor::DependencyArrayType provided;
        VQ::ComponentDescriptor::DependencyArrayType dependent;
        SliceComponent::GetProvidedServices(provided);
        SliceComponent::GetDependentServices(dependent);
        // Compared with fixed numbers, so a change to the name of either service shows up here.
        EXPECT_EQ(provided, VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xA60AF5FCu) });
        EXPECT_EQ(dependent, VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x3ABF5601u) });
    }

    TEST_F(SliceEntityQueryTest, DestroyingAComponentAnnouncesItsMetadataEntityOnlyWhileActive)
    {
        InstanceEventsRecorder recorder;
        auto active = std::make_unique<SliceComponent>();
        active->GetMetadataEntity()->Init();
        active->GetMetadataEntity()->Activate();
        // Read before the reset, which destroys the metadata entity along with the component.
        const EntityId activeId = active->GetMetadataEntity()->GetId();
        active.reset();
        EXPECT_EQ(recorder.m_destroyed, std::vector<EntityId>{ activeId });

        // This one's metadata entity is initialized but never activated. The count below stays at
        // 1, so its end was not announced.
        auto initialized = std::make_unique<SliceComponent>();
        initialized->GetMetadataEntity()->Init();
        initialized.reset();
        EXPECT_EQ(recorder.m_destroyed.size(), 1u);
    }
} // namespace

namespace
{
    //! Asks the component being destroyed for its entities from inside its own announcement.
    struct AskingWhileDestroyed : VQ::SliceInstanceNotificationBus::Handler
    {
        // Keeps a plain pointer to a component that is about to be destroyed. It may be used only
        // inside the announcement, which comes while the destructor is still running.
        explicit AskingWhileDestroyed(SliceComponent* component)
            : m_component(component)
        {
            BusConnect();
        }
        ~AskingWhileDestroyed() override { BusDisconnect(); }
        void OnMetadataEntityDestroyed(EntityId) override
        {
            // Id 100 is held by both an own entity and an instance entity, 42 by the instance
            // alone, so the answers show which of them can still be found.
            for (const EntityId id : { EntityId(100), EntityId(42) })
            {
                VQ::Entity* found = m_component->FindEntity(id);
                // Copies the name at once, because the entity found may be deleted before the test
                // compares the results.
                m_found.push_back(found ? std::string(found->GetName().c_str()) : std::string("none"));
            }
        }
        SliceComponent* m_component;
        std::vector<std::string> m_found;
    };

    TEST_F(SliceEntityQueryTest, AComponentAskedWhileItIsDestroyedFindsNoEntityItAlreadyDeleted)
    {
        // Builds the maps with the own entity as the entry for 100. This matters: maps first built
        // during the destruction could not hold an outdated entry.
        ASSERT_EQ(m_component->FindEntity(EntityId(100)), m_own) << "the maps are built";
        // Only an active metadata entity is announced, so without these two calls the listener
        // would never be asked.
        m_component->GetMetadataEntity()->Init();
        m_component->GetMetadataEntity()->Activate();
        AskingWhileDestroyed asking(m_component.get());
        m_component.reset();
        // The own entity 100 is gone; the instance still holds its own entity 100 and entity 42.
        EXPECT_EQ(asking.m_found, (std::vector<std::string>{ "same id as an own entity", "instanced" }));
    }
} // namespace
