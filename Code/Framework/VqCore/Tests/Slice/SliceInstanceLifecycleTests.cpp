/*
 * These tests work directly on a slice reference and follow one instance through its life: created
 * empty, given a container of copied entities, finalized with new ids, cloned, and then removed or
 * restored. The fixture wires the reference to its owner and asset by hand, so a test can set one
 * condition at a time. Finalizing remaps the ids in the container, fills the instance's id map and
 * announces metadata entities on a bus, where listeners may remove the instance again. Lookups
 * through the owner depend on an entity index that must stay in step with each of these changes.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceBus.h>

#include <memory>

namespace
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using Instance = SliceComponent::SliceInstance;
    using Container = SliceComponent::InstantiatedContainer;
    using IdMap = SliceComponent::EntityIdToEntityIdMap;
    using IdMapper = SliceComponent::SliceReference::IdMapper;
    using IdGenerator = VQ::IdUtils::Remapper<EntityId>::IdGenerator;

    //! Points at another entity: a reference the remapper must follow.
    class LinkComponent : public VQ::Component
    {
    public:
        // The tests use this component to see whether links between entities are rewritten
        // together with the ids.
        VQ_COMPONENT(LinkComponent, "{5E11CE00-0000-4000-8000-000000000010}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Reflecting the field is what makes the target visible to code that walks an
                // object through the serialize context. An unreflected id would keep its old value
                // after remapping.
                serialize->Class<LinkComponent, VQ::Component>()->Field("target", &LinkComponent::m_target);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        EntityId m_target;
    };

    // Notes each announcement made while it exists, with the address and the entity's id at that
    // moment.
    struct MetadataRecorder : VQ::SliceInstanceNotificationBus::Handler
    {
        MetadataRecorder() { BusConnect(); }
        ~MetadataRecorder() override { BusDisconnect(); }
        void OnMetadataEntityCreated(const SliceComponent::SliceInstanceAddress& address, VQ::Entity& entity) override
        {
            m_created.emplace_back(address, entity.GetId());
        }
        std::vector<std::pair<SliceComponent::SliceInstanceAddress, EntityId>> m_created;
    };

    // The first two ids belong to the base slice and get new values in an instance. No entity here
    // has id 555, so a link to it must come through remapping unchanged.
    const EntityId BaseEntity(7);
    const EntityId BaseMetadata(900);
    const EntityId Outside(555);

    //! An owner slice with one reference to a loaded base slice whose metadata entity has id 900.
    class SliceInstanceLifecycleTest : public VqSliceTest::SliceTest
    {
    protected:
        // The reference is put together field by field instead of being added through the
        // component. It therefore starts out not instantiated, and a test that needs the other
        // state sets the flag itself.
        void SetUp() override
        {
            // Finalizing is given this context, so the link component must be known to it before a
            // container is remapped.
            LinkComponent::Reflect(&m_context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());

            auto* base = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{BA5E0000-0000-4000-8000-000000000000}"), 0));
            auto* root = new VQ::Entity("base root");
            m_baseComponent = new SliceComponent();
            root->AddComponent(m_baseComponent);
            // The id must equal that of the metadata copy in BaseCopy, because finalizing finds
            // the instance's metadata entity by the base slice's metadata id: base 900 leads
            // through the map to the live one.
            m_baseComponent->GetMetadataEntity()->SetId(BaseMetadata);
            m_baseComponent->SetSerializeContext(&m_context);
            base->SetData(root, m_baseComponent);

            m_owner = std::make_unique<SliceComponent>();
            // The entry is made inside the owner's own list, so the owner's lookups see it. The
            // saved pointer is good as long as that entry exists.
            m_reference = &m_owner->GetSlices().emplace_back();
            m_reference->m_owner = m_owner.get();
            m_reference->m_asset = VQ::Data::Asset<VQ::SliceAsset>(base, VQ::Data::AssetLoadBehavior::Default);
        }

        void TearDown() override
        {
            // The owner goes first because its reference holds the asset, which must be let go
            // before the manager is destroyed.
            m_owner.reset();
            VQ::Data::AssetManager::Destroy();
        }

        //! A copy of the base slice's entities as an instance holds them before its ids are given: an entity
        //! linked to itself and to an entity outside the slice, and the metadata entity.
        Container* BaseCopy()
        {
            // The container is handed to an instance by the callers. Its ids are still those of
            // the base slice, as they are just before finalizing.
            auto* container = new Container();
            auto* entity = new VQ::Entity(BaseEntity, "copied");
            auto* selfLink = new LinkComponent();
            selfLink->m_target = BaseEntity;
            entity->AddComponent(selfLink);
            auto* outsideLink = new LinkComponent();
            outsideLink->m_target = Outside;
            entity->AddComponent(outsideLink);
            container->m_entities.push_back(entity);
            container->m_metadataEntities.push_back(new VQ::Entity(BaseMetadata, "metadata copy"));
            return container;
        }

        // Makes an instance in the three steps the tests rely on: an empty one, a container put
        // into it, then finalizing. Without a mapper the entities get generated ids; a mapper may
        // choose them instead.
        Instance* FinalizedInstance(const IdMapper& mapper = nullptr)
        {
            Instance* instance = m_reference->CreateEmptyInstance();
            instance->m_container = BaseCopy();
            return m_reference->FinalizeCreateInstance(
                *instance, instance->m_container, VQ::VqTypeInfo<Container>::Uuid(), &m_context, mapper);
        }

        static std::vector<EntityId> Targets(const VQ::Entity& entity)
        {
            std::vector<EntityId> targets;
            for (VQ::Component* component : entity.GetComponents())
            {
                // The cast is unchecked, so this fits just entities whose components are all
                // links, such as those from BaseCopy. The targets come back in component order:
                // first the link to itself, then the outside one.
                targets.push_back(static_cast<LinkComponent*>(component)->m_target);
            }
            return targets;
        }

        // The component belongs to the root entity given to the asset, so the fixture doesn't
        // delete it.
        SliceComponent* m_baseComponent = nullptr;
        std::unique_ptr<SliceComponent> m_owner;
        SliceComponent::SliceReference* m_reference = nullptr;
    };

    // Instances are kept under a key that doesn't cover the whole id, so two different ids can
    // collide. Creation refuses the second and leaves the first in place, while finding still
    // tells the two apart.
    TEST_F(SliceInstanceLifecycleTest, AnEmptyInstanceIsRefusedForATakenKey)
    {
        const VQ::Uuid id = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        VQ::Uuid sameKey = id;
        // Byte 12 is 0x55 in this id, and flipping its lowest bit gives 0x54. The ids now differ,
        // yet their keys are equal.
        sameKey.m_data[12] ^= 1;
        ASSERT_NE(m_reference->CreateEmptyInstance(id), nullptr);
        EXPECT_EQ(m_reference->CreateEmptyInstance(sameKey), nullptr);
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("already registered SliceInstanceId"), std::string::npos);
        EXPECT_NE(m_reference->FindInstance(id), nullptr);
        EXPECT_EQ(m_reference->FindInstance(sameKey), nullptr) << "finding compares all sixteen bytes";
    }

    // Each row sets up the reference and either expects an empty instance or names the one error
    // it must cause. An uninstantiated reference passes when the caller allows it, and an
    // instantiated one needs no such permission.
    TEST_F(SliceInstanceLifecycleTest, PreparingAnInstanceChecksTheReferenceAndLeavesNothingOnFailure)
    {
        struct Case
        {
            bool m_instantiated;
            bool m_allowUninstantiated;
            bool m_withOwner;
            VQ::Data::AssetStatus m_status;
            const char* m_error; //!< null: an empty instance is made
        };
        // The row with the unloaded asset has to stay last: the loop takes the data out of the
        // shared asset for it, and nothing puts it back.
        const Case cases[] = {
            { false, true, true, VQ::Data::AssetStatus::Ready, nullptr },
            { false, false, true, VQ::Data::AssetStatus::Ready,
                "requiring owning slice reference to be instantiated" },
            { true, true, false, VQ::Data::AssetStatus::Ready, "SliceComponent is invalid. Unable to complete Slice Instance Creation" },
            { true, false, true, VQ::Data::AssetStatus::Ready, nullptr },
            { true, true, true, VQ::Data::AssetStatus::NotLoaded,
                "If we are in an instantiated state, dependent asset should be ready. Unable to complete Slice Instance Creation" },
        };
        for (const Case& c : cases)
        {
            // Each row has its own trace, so errors from earlier rows don't count towards the
            // expected one.
            VqTest::RecordingTrace trace;
            // Instances left by an earlier row are dropped, so that an empty set afterwards shows
            // that the failed call added nothing.
            m_reference->m_instances.clear();
            m_reference->m_instantiated = c.m_instantiated;
            m_reference->m_owner = c.m_withOwner ? m_owner.get() : nullptr;
            if (c.m_status != VQ::Data::AssetStatus::Ready)
            {
                m_reference->m_asset.Get()->SetData(nullptr, nullptr, true);
            }
            Instance* instance = m_reference->PrepareCreateInstance(VQ::Uuid::CreateRandom(), c.m_allowUninstantiated);
            if (c.m_error)
            {
                EXPECT_EQ(instance, nullptr);
                EXPECT_TRUE(m_reference->m_instances.empty()) << c.m_error;
                ASSERT_EQ(trace.Errors().size(), 1u) << c.m_error;
                EXPECT_NE(trace.Errors()[0].find("SliceComponent::SliceReference::PrepareCreateInstance: "), std::string::npos);
                EXPECT_NE(trace.Errors()[0].find(c.m_error), std::string::npos) << trace.Errors()[0];
            }
            else
            {
                ASSERT_NE(instance, nullptr);
                // Preparing stops before the entities are copied, so there is no container yet and
                // the id map is empty.
                EXPECT_EQ(instance->GetInstantiated(), nullptr);
                EXPECT_TRUE(instance->GetEntityIdMap().empty());
                EXPECT_TRUE(trace.Errors().empty());
            }
        }
    }

    // Follows the two entities of the copy, 7 and 900, through finalizing: both get new ids, the
    // links are adjusted, and the metadata entity is found and announced.
    TEST_F(SliceInstanceLifecycleTest, FinalizingGivesFreshIdsFollowsReferencesAndFindsTheMetadataEntity)
    {
        // The recorder must be connected before the instance is finalized, because the
        // announcement is made during that call.
        MetadataRecorder recorder;
        Instance* instance = FinalizedInstance();
        ASSERT_NE(instance, nullptr);
        const IdMap& map = instance->GetEntityIdMap();
        // Entity 555 is a link target but not part of the container, so it gets no entry.
        ASSERT_EQ(map.size(), 2u) << "one entry per copied entity and metadata entity";
        const EntityId newEntity = map.at(BaseEntity);
        EXPECT_NE(newEntity, BaseEntity);
        EXPECT_NE(map.at(BaseMetadata), BaseMetadata);
        const VQ::Entity& copied = *instance->GetInstantiated()->m_entities.at(0);
        EXPECT_EQ(copied.GetId(), newEntity);
        // The entity's own link changes from 7 to the new id, and the link to 555 stays, which
        // gives the list {new id, 555}.
        EXPECT_EQ(Targets(copied), (std::vector<EntityId>{ newEntity, Outside })) << "references to copies follow, others stay";
        ASSERT_NE(instance->GetMetadataEntity(), nullptr);
        EXPECT_EQ(instance->GetMetadataEntity()->GetId(), map.at(BaseMetadata));
        ASSERT_EQ(recorder.m_created.size(), 1u);
        EXPECT_EQ(recorder.m_created[0].first, SliceComponent::SliceInstanceAddress(m_reference, instance));
        // The streamed text is evaluated on failure alone, so front() isn't called on an empty
        // list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();

        // The first lookup builds the owner's index. The second instance is made after that, so
        // finding it shows that finalizing also adds to an index that already exists.
        EXPECT_EQ(m_owner->FindSlice(newEntity).GetInstance(), instance) << "the instance is indexed on the next lookup";
        Instance* second = FinalizedInstance();
        EXPECT_EQ(m_owner->FindSlice(second->GetEntityIdMap().at(BaseEntity)).GetInstance(), second)
            << "a built map takes new instances at once";
    }

    // A listener of the announcement may drop the instance at once (a tool that refuses it), or the whole
    // reference with it: creation must then end without touching either again, and report no instance.
    TEST_F(SliceInstanceLifecycleTest, AListenerThatRemovesTheNewInstanceEndsItsCreationWithNoInstance)
    {
        struct RemovingListener : VQ::SliceInstanceNotificationBus::Handler
        {
            RemovingListener() { BusConnect(); }
            ~RemovingListener() override { BusDisconnect(); }
            void OnMetadataEntityCreated(const SliceComponent::SliceInstanceAddress& address, VQ::Entity&) override
            {
                ++m_calls;
                if (m_calls == 1)
                {
                    // The address is copied first, because the parameter refers to something held
                    // by the announcing code, and the removal happens while that code is still
                    // running.
                    SliceComponent::SliceInstanceAddress target = address;
                    m_removed = m_owner ? m_owner->RemoveSlice(target.GetReference())
                                        : target.GetReference()->RemoveInstance(target.GetInstance());
                }
            }
            SliceComponent* m_owner = nullptr; //!< set: the whole reference goes
            int m_calls = 0;
            bool m_removed = false;
        };
        // The case that removes the whole reference comes second, because m_reference points at
        // nothing valid afterwards and the loop uses it at the start of each pass.
        for (const bool wholeReference : { false, true })
        {
            RemovingListener listener;
            listener.m_owner = wholeReference ? m_owner.get() : nullptr;
            Instance* instance = m_reference->CreateEmptyInstance();
            instance->m_container = BaseCopy();
            // A nested instance's metadata entity follows: the walk must not go on over the removed container.
            instance->m_container->m_metadataEntities.push_back(new VQ::Entity(EntityId(901), "nested metadata copy"));
            // Both instance and its container may be gone when this returns, so the checks below
            // look at the listener, the result and the lists.
            Instance* finalized = m_reference->FinalizeCreateInstance(
                *instance, instance->m_container, VQ::VqTypeInfo<Container>::Uuid(), &m_context, nullptr);
            EXPECT_TRUE(listener.m_removed) << wholeReference;
            // The container has two metadata entities, 900 and 901. A count of two would mean that
            // the walk continued after the first announcement had removed the instance.
            EXPECT_EQ(listener.m_calls, 1) << "nothing is announced of an instance that is gone; " << wholeReference;
            EXPECT_EQ(finalized, nullptr) << wholeReference;
            if (wholeReference)
            {
                // The reference itself has been destroyed, so the owner's list is examined here
                // instead of the reference's instances.
                EXPECT_TRUE(m_owner->GetSlices().empty());
            }
            else
            {
                EXPECT_TRUE(m_reference->GetInstances().empty());
            }
        }
    }

    // The mapper returns the id it is given and doesn't use the generator. The entry 7 to 7 must
    // still be recorded, or looking up the live id of base entity 7 would find nothing.
    TEST_F(SliceInstanceLifecycleTest, AMapperThatKeepsAnIdRecordsItUnchanged)
    {
        Instance* instance = FinalizedInstance(
            [](const EntityId& id, bool, const IdGenerator&) { return id; });
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetEntityIdMap().at(BaseEntity), BaseEntity);
        EXPECT_EQ(instance->GetInstantiated()->m_entities.at(0)->GetId(), BaseEntity);
    }

    // Finalizing needs an object to remap, a serialize context and metadata entities. Each row
    // leaves out one of them and expects a single error, a null result and the instance removed
    // from the reference.
    TEST_F(SliceInstanceLifecycleTest, FinalizingWithoutWhatItNeedsReportsAndRemovesTheInstance)
    {
        struct Case
        {
            bool m_object;
            bool m_context;
            bool m_metadata;
            const char* m_error;
        };
        const Case cases[] = {
            { false, true, true, "Invalid Remap Container provided. Unable to proceed with finalizing the new Slice Instance" },
            { true, false, true, "Invalid SerializeContext provided. Unable to proceed with finalizing the new Slice Instance" },
            { true, true, false, "Metadata Entities must exist at slice instantiation time. Unable to proceed with finalizing the new Slice Instance" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            Instance* instance = m_reference->CreateEmptyInstance();
            instance->m_container = BaseCopy();
            if (!c.m_metadata)
            {
                // This empties the container but keeps the object, so the first two conditions are
                // met and the lack of metadata entities is what fails.
                instance->m_container->DeleteEntities();
            }
            EXPECT_EQ(m_reference->FinalizeCreateInstance(*instance, c.m_object ? instance->m_container : nullptr,
                          VQ::VqTypeInfo<Container>::Uuid(), c.m_context ? &m_context : nullptr, nullptr),
                nullptr);
            // The failed call destroys the instance, so the local pointer must not be used from
            // here on.
            EXPECT_TRUE(m_reference->m_instances.empty());
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ std::string("SliceComponent::SliceReference::FinalizeCreateInstance: ") + c.m_error });
        }
    }

    // A clone has a new instance id and new entity ids, but keeps the base ids and the data flags
    // of its source. The caller's map receives the pairs of source and clone ids.
    TEST_F(SliceInstanceLifecycleTest, ClonesTakeFreshIdsKeepTheBaseIdsAndFlagsAndReuseTheCallersMap)
    {
        // The fixture leaves the reference uninstantiated. With the flag set, cloning copies the
        // entities as well and not merely the patch.
        m_reference->m_instantiated = true;
        Instance* source = FinalizedInstance();
        const EntityId sourceEntity = source->GetEntityIdMap().at(BaseEntity);
        VQ::DataPatch::AddressType address;
        address.emplace_back(VQ::u64(3), nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy);
        // The flags are stored under the source's live id, so the clone can keep them only if they
        // are moved to its own entity id.
        source->GetDataFlags().SetEntityDataFlagsAtAddress(sourceEntity, address, VQ::DataPatch::LockSet);

        IdMap sourceToClone;
        Instance* clone = m_reference->CloneInstance(source, sourceToClone);
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone->GetId(), source->GetId());
        const EntityId cloneEntity = sourceToClone.at(sourceEntity);
        EXPECT_NE(cloneEntity, sourceEntity);
        // Write s for the source's live id and c for the clone's. The source maps 7 to s and the
        // caller's map s to c, so the clone must map 7 to c, and c back to 7.
        EXPECT_EQ(clone->GetEntityIdMap().at(BaseEntity), cloneEntity);
        EXPECT_EQ(clone->GetEntityIdToBaseMap().at(cloneEntity), BaseEntity);
        EXPECT_EQ(clone->GetDataFlags().GetEntityDataFlagsAtAddress(cloneEntity, address), VQ::DataPatch::LockSet);
        // The copied self link pointed at the source's live id and now points at the clone's. The
        // link to 555 is unchanged.
        EXPECT_EQ(Targets(*clone->GetInstantiated()->m_entities.at(0)), (std::vector<EntityId>{ cloneEntity, Outside }));
        EXPECT_EQ(clone->GetMetadataEntity(), nullptr) << "a clone's metadata entity is left to its owner";

        // The map already pairs the source entity with the first clone's id. Using that pair again
        // would give two live entities one id, so a new id is expected.
        Instance* again = m_reference->CloneInstance(source, sourceToClone);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again->GetInstantiated()->m_entities.at(0)->GetId(), cloneEntity)
            << "an id of the caller's map that another instance holds is not given out again";
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // One map is used for two clones in a row. The first clone must keep its id and its index
    // entry even when the second is removed.
    TEST_F(SliceInstanceLifecycleTest, TwoClonesThroughOneMapKeepTheirEntitiesApart)
    {
        m_reference->m_instantiated = true;
        Instance* source = FinalizedInstance();
        const EntityId sourceEntity = source->GetEntityIdMap().at(BaseEntity);
        IdMap sourceToClone;
        Instance* clone = m_reference->CloneInstance(source, sourceToClone);
        ASSERT_NE(clone, nullptr);
        const EntityId cloneEntity = clone->GetInstantiated()->m_entities.at(0)->GetId();
        // This lookup builds the index before the second clone exists, so that the clone and its
        // removal act on a filled index.
        ASSERT_EQ(m_owner->FindSlice(cloneEntity).GetInstance(), clone);

        Instance* again = m_reference->CloneInstance(source, sourceToClone);
        ASSERT_NE(again, nullptr);
        const EntityId againEntity = again->GetInstantiated()->m_entities.at(0)->GetId();
        EXPECT_EQ(m_owner->FindSlice(againEntity).GetInstance(), again);
        EXPECT_TRUE(m_reference->RemoveInstance(again));
        // Had both clones shared an id, removing the second would also have taken the first one's
        // entry from the index.
        EXPECT_EQ(m_owner->FindSlice(cloneEntity).GetInstance(), clone) << "removing the second clone keeps the first one's entity";
        EXPECT_NE(againEntity, cloneEntity);
        // The second clone replaced the value in the map, so a caller who needs the first clone's
        // id must save it between the calls.
        EXPECT_EQ(sourceToClone.at(sourceEntity), againEntity) << "the map names the latest clone's entity";

        // An id the caller chose that no instance holds is still used.
        const EntityId chosen(0x777u);
        // A pair filled in beforehand is a request for that id. No instance holds 0x777, so the
        // third clone gets exactly that value.
        IdMap chosenIds{ { sourceEntity, chosen } };
        Instance* third = m_reference->CloneInstance(source, chosenIds);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->GetInstantiated()->m_entities.at(0)->GetId(), chosen);
    }

    // An instance from outside the reference is refused with an error. One without entities, in a
    // reference that isn't instantiated, is cloned by copying its patch.
    TEST_F(SliceInstanceLifecycleTest, CloningAStrangerOrAnUninstantiatedInstance)
    {
        Instance stranger;
        IdMap map;
        EXPECT_EQ(m_reference->CloneInstance(&stranger, map), nullptr);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("doesn't belong to this SliceReference"), std::string::npos);

        Instance* source = m_reference->CreateEmptyInstance();
        // Comparing two plain ids, 7 and 555, is a cheap way to get a patch whose target class is
        // set, so that a copy can be told from a default patch.
        source->m_dataPatch.Create(&BaseEntity, &Outside, {}, {}, &m_context);
        Instance* clone = m_reference->CloneInstance(source, map);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "todo regenerate the entity map id and copy data flags" });
        EXPECT_EQ(clone->GetDataPatch().GetTargetClassId(), source->GetDataPatch().GetTargetClassId());
        // The equality above would also hold if both patches were empty, and this check rules that
        // out.
        EXPECT_NE(clone->GetDataPatch().GetTargetClassId(), VQ::Uuid()) << "the patch is copied";
        EXPECT_EQ(clone->GetInstantiated(), nullptr);
    }

    // Removing an entity has to clear its list entry, its flags and both directions of the id map.
    // A trace left behind would still name an entity that is no longer there.
    TEST_F(SliceInstanceLifecycleTest, RemovingAnEntityTakesItsFlagsAndBaseIdWithIt)
    {
        Instance* instance = FinalizedInstance();
        const EntityId entityId = instance->GetEntityIdMap().at(BaseEntity);
        VQ::DataPatch::AddressType address;
        address.emplace_back(VQ::u64(3), nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy);
        instance->GetDataFlags().SetEntityDataFlagsAtAddress(entityId, address, 1);

        // The unknown id is tried twice: once with the instance named, and once without it, when
        // the reference has to ask its owner. Neither attempt may change the two entries of the
        // map.
        EXPECT_FALSE(m_reference->RemoveEntity(EntityId(12345), true, instance));
        EXPECT_FALSE(m_reference->RemoveEntity(EntityId(12345), true)) << "the owner knows no instance for it";
        EXPECT_EQ(instance->GetEntityIdMap().size(), 2u);

        // The pointer is saved before the removal. The call is told not to delete the entity, so
        // the test deletes it at the end.
        VQ::Entity* entity = instance->GetInstantiated()->m_entities.at(0);
        ASSERT_TRUE(m_reference->RemoveEntity(entityId, false));
        EXPECT_TRUE(instance->GetInstantiated()->m_entities.empty());
        EXPECT_TRUE(instance->GetDataFlags().GetEntityDataFlags(entityId).empty());
        EXPECT_EQ(instance->GetEntityIdMap().count(BaseEntity), 0u);
        EXPECT_EQ(instance->GetEntityIdToBaseMap().count(entityId), 0u);
        delete entity;
    }

    // An instance is removed by what it is, not by its id: another object under the same id (the outside copy a
    // restore leaves behind, an instance of another reference) takes none of this reference's instances with it.
    TEST_F(SliceInstanceLifecycleTest, AnotherInstanceUnderTheSameIdRemovesNothing)
    {
        Instance* kept = FinalizedInstance();
        const EntityId entityId = kept->GetEntityIdMap().at(BaseEntity);
        // This object carries the kept instance's id but is not held by the reference, so the
        // removal must compare identity and not just find a match by id.
        Instance sameId(kept->GetId());
        EXPECT_FALSE(m_reference->RemoveInstance(&sameId));
        EXPECT_EQ(m_reference->FindInstance(kept->GetId()), kept);
        // The entity is still found after the refused removal and no longer after the real one, so
        // the owner's index follows the instance that was really removed.
        EXPECT_EQ(m_owner->FindEntity(entityId), kept->GetInstantiated()->m_entities.at(0));
        EXPECT_TRUE(m_reference->RemoveInstance(kept));
        EXPECT_EQ(m_owner->FindEntity(entityId), nullptr);
    }

    // Covers the remaining ways to remove: null, which also asserts, a stranger, which gives
    // false, and a real instance. Then an instance kept outside the reference is put back into it.
    TEST_F(SliceInstanceLifecycleTest, InstancesAreRemovedByPointerAndRestoredFromOutside)
    {
        EXPECT_FALSE(m_reference->RemoveInstance(static_cast<Instance*>(nullptr)));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Invalid instance provided to SliceReference::RemoveInstance" });
        Instance stranger;
        EXPECT_FALSE(m_reference->RemoveInstance(&stranger));

        Instance* instance = FinalizedInstance();
        const EntityId entityId = instance->GetEntityIdMap().at(BaseEntity);
        // The lookup before the removal fills the owner's index. The null result further down then
        // shows that the entry was taken out, rather than not made yet.
        EXPECT_EQ(m_owner->FindEntity(entityId), instance->GetInstantiated()->m_entities.at(0));
        ASSERT_TRUE(m_reference->RemoveInstance(instance));
        EXPECT_TRUE(m_reference->m_instances.empty());
        EXPECT_EQ(m_owner->FindEntity(entityId), nullptr);

        Instance cached;
        cached.m_container = BaseCopy();
        // The outside copy gets the map from base to live ids alone, here 7 to 7. The map in the
        // other direction is not filled by the test.
        cached.m_baseToNewIdMap = { { BaseEntity, BaseEntity } };
        // The pointer is kept to show that the restored instance takes over this same container
        // and not a copy of it.
        Container* container = cached.GetInstantiated();
        m_reference->RestoreAndClearCachedInstance(cached);
        EXPECT_EQ(cached.GetInstantiated(), nullptr) << "the outside copy gives up its container";
        // The copy gave up its container but still has its id, which finds the new instance in the
        // reference.
        Instance* restored = m_reference->FindInstance(cached.GetId());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->GetInstantiated(), container);
        // The reverse entry is there although just the forward map was given, so it is derived
        // from that one.
        EXPECT_EQ(restored->GetEntityIdToBaseMap().at(BaseEntity), BaseEntity);
        EXPECT_EQ(m_owner->FindSlice(BaseEntity).GetInstance(), restored) << "the restored instance is indexed again";
    }
} // namespace
