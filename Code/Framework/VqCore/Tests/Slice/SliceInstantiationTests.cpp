/*
 * Drives SliceComponent instantiation over small slices built in memory and checks the entities,
 * ids, metadata and messages that come out. A fixture supplies one base slice and helpers that
 * wrap it in owner components. A test sets up an owner, often calls Instantiate on it, and then
 * looks at the instance it filled. Entities point at themselves through a small component, so a
 * wrongly remapped reference shows up as a target that differs from the entity's own id. Later
 * tests edit live instances, save and reload them, or call back into the owner while it is still
 * instantiating.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Slice/SliceBus.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>
#include <VqCore/Slice/SliceRootLoading.h>

#include <Common/SmallStack.h>
#include "Common/PoisonFreedMemory.h"

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <set>

namespace SliceInstantiationTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using Result = SliceComponent::InstantiateResult;
    using Container = SliceComponent::InstantiatedContainer;

    //! Points at another entity: a reference that instantiation must follow.
    class TargetComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(TargetComponent, "{5E11CE00-0000-4000-8000-000000000020}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Cloning, patching and id remapping all work from the serialize context, so the
                // field has to be reflected. Without this line a copy would not carry the target,
                // and an override of it could not be recorded.
                serialize->Class<TargetComponent, VQ::Component>()->Field("target", &TargetComponent::m_target);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        EntityId m_target;
    };

    // The id of the one entity in the fixture's base slice. It is the key under which an
    // instance's id map holds that entity's copy.
    const EntityId BaseEntity(7);
    // An id that no entity here carries and no id map here contains. A reference to it therefore
    // passes through remapping unchanged, which lets a test tell an applied override from a
    // remapped reference.
    const EntityId Outside(555);

    // The entity must have a TargetComponent, because the lookup result is dereferenced without a
    // check.
    EntityId TargetOf(const VQ::Entity& entity) { return entity.FindComponent<TargetComponent>()->m_target; }

    //! A loaded base slice whose one entity (7) points at itself, and helpers to make slices that use it.
    class SliceInstantiationTest : public VqSliceTest::SliceTest
    {
    protected:
        // Reflection comes first because the slices made later clone and compare their entities
        // through this context. The asset manager and its slice handler are in place before the
        // first slice asset is made.
        void SetUp() override
        {
            TargetComponent::Reflect(&m_context);
            VQ::SliceMetadataInfoComponent::Reflect(&m_context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(new VqSliceTest::ReleasingSliceHandler(), VQ::SliceAsset::RTTI_Type());

            auto* entity = new VQ::Entity(BaseEntity, "base entity");
            auto* target = new TargetComponent();
            // The self-reference is the probe for remapping. If the copy gets id N, its target has
            // to read N as well; a target that still reads 7 was not followed.
            target->m_target = BaseEntity;
            entity->AddComponent(target);
            m_base = MakeSlice("{BA5E0000-0000-4000-8000-000000000002}", { entity });
        }

        // The order matters. The owners hold handles to slice assets in their references, so they
        // go first, then the fixture's own handle, and the asset manager is destroyed last.
        void TearDown() override
        {
            m_owners.clear();
            m_base = {};
            VQ::Data::AssetManager::Destroy();
        }

        //! A slice asset whose component holds the given entities, as the slice asset handler fills it.
        VQ::Data::Asset<VQ::SliceAsset> MakeSlice(const char* guid, std::vector<VQ::Entity*> entities)
        {
            // The asset id is made from the guid text and sub id 0, so slices that exist side by
            // side in a test need different guids.
            auto* asset = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString(guid), 0));
            auto* root = new VQ::Entity("root");
            auto* component = new SliceComponent();
            for (VQ::Entity* entity : entities)
            {
                // The entities become the slice's own new entities, the ones GetNewEntities
                // returns, as opposed to entities that come from a referenced slice.
                VQ::SliceComponentTestAccess::AddOwnEntity(*component, entity);
            }
            root->AddComponent(component);
            component->SetSerializeContext(&m_context);
            // The owner asset is where the metadata entity's name comes from. A component without
            // one gets a fixed text as the name instead.
            component->SetOwnerAsset(asset);
            asset->SetData(root, component);
            return VQ::Data::Asset<VQ::SliceAsset>(asset, VQ::Data::AssetLoadBehavior::Default);
        }

        //! A slice that refers to `referenced` with one instance, fresh or carrying the given id map and patch.
        SliceComponent& Owner(const VQ::Data::Asset<VQ::SliceAsset>& referenced, const SliceComponent::EntityIdToEntityIdMap& idMap = {},
            const VQ::DataPatch* patch = nullptr)
        {
            // Each owner sits behind a unique_ptr, so the reference returned here stays valid when
            // a later call makes the vector grow. Tests that use two owners at once rely on this.
            auto& owner = m_owners.emplace_back(std::make_unique<SliceComponent>());
            owner->SetSerializeContext(&m_context);
            SliceComponent::SliceReference& reference = owner->GetSlices().emplace_back();
            reference.m_asset = referenced;
            // The new instance has no container yet. Its entities appear when the owner is
            // instantiated.
            SliceComponent::SliceInstance* instance = reference.CreateEmptyInstance();
            // An empty map leaves the instance without ids to keep, so instantiation generates
            // them. A filled map such as 7 to 1007 makes the copy of entity 7 come out as 1007.
            instance->m_baseToNewIdMap = idMap;
            if (patch)
            {
                instance->m_dataPatch = *patch;
            }
            return *owner;
        }

        //! The owner saved as XML, loaded and instantiated again over the test's base; null when any step fails.
        std::unique_ptr<SliceComponent> SavedAndInstantiatedAgain(SliceComponent& owner)
        {
            // What returns from the stream is what was serialized, not the live container. The
            // entities of the result are rebuilt from the base slice together with the saved id
            // map and patch.
            std::unique_ptr<SliceComponent> loaded(Load<SliceComponent>(Save(owner, VQ::DataStream::StreamXml)));
            if (!loaded)
            {
                return nullptr;
            }
            // The loaded reference names the base by id; the test's base is not in the manager's table.
            loaded->GetSlices().front().m_asset = m_base;
            loaded->SetSerializeContext(&m_context);
            // Anything but full success counts as a failure, so a caller that gets a component may
            // go straight to the instance's entities.
            if (loaded->Instantiate() != Result::Succeeded)
            {
                return nullptr;
            }
            return loaded;
        }

        // Gives the first instance of the first reference, so it needs an owner with at least one
        // of each and is meaningful when there is exactly one. The cast is there because the
        // instances are handed out as const while some tests edit the container and the flags.
        static SliceComponent::SliceInstance& OnlyInstance(SliceComponent& owner)
        {
            return const_cast<SliceComponent::SliceInstance&>(*owner.GetSlices().front().GetInstances().begin());
        }

        VQ::Data::Asset<VQ::SliceAsset> m_base;
        // Keeps the owners alive until TearDown, so references and instances taken from them can
        // be used for the whole test.
        std::vector<std::unique_ptr<SliceComponent>> m_owners;
    };

    // With no references to follow, what instantiation has left to do is the metadata: it names
    // the metadata entity and associates the slice's own entities with it.
    TEST_F(SliceInstantiationTest, ASliceWithoutReferencesInstantiatesAndRecordsItsEntitiesInItsMetadata)
    {
        SliceComponent* base = m_base.Get()->GetComponent();
        EXPECT_EQ(base->Instantiate(), Result::Succeeded);
        EXPECT_TRUE(base->IsInstantiated());
        EXPECT_EQ(base->Instantiate(), Result::Succeeded) << "a second call answers at once";
        EXPECT_EQ(base->GetMetadataEntity()->GetName(), "") << "the owner asset's path, and no catalog answers";
        auto* info = base->GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->IsAssociated(BaseEntity));

        // This component has neither an owner asset nor entities. It still instantiates, and its
        // metadata entity gets the fixed name.
        SliceComponent inMemory;
        EXPECT_EQ(inMemory.Instantiate(), Result::Succeeded);
        EXPECT_EQ(inMemory.GetMetadataEntity()->GetName(), "No Asset Association");
        // The streamed text is evaluated only when the expectation fails, so front() is not
        // reached while the list is empty. The same pattern is used in the tests below.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(SliceInstantiationTest, AFreshInstanceCopiesTheReferencedSliceUnderNewIds)
    {
        SliceComponent& owner = Owner(m_base);
        // Made after the setup and before the call, so it records what the instantiation itself
        // reports.
        VqTest::RecordingTrace trace;
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        ASSERT_NE(instance.GetInstantiated(), nullptr);
        ASSERT_EQ(instance.GetInstantiated()->m_entities.size(), 1u);
        const VQ::Entity& copy = *instance.GetInstantiated()->m_entities[0];
        // The map goes from base id to instance id, so looking up 7 yields the id that was
        // generated for the copy.
        const EntityId copyId = instance.GetEntityIdMap().at(BaseEntity);
        EXPECT_EQ(copy.GetId(), copyId);
        EXPECT_NE(copyId, BaseEntity);
        EXPECT_EQ(TargetOf(copy), copyId) << "the copy points at itself, not at the base entity";
        EXPECT_EQ(instance.GetEntityIdMap().size(), 2u) << "the entity and the base's metadata entity";
        ASSERT_NE(instance.GetMetadataEntity(), nullptr);
        // Nobody called Instantiate on the base here. Its metadata entity exists because
        // instantiating the owner also instantiates the slice it refers to.
        EXPECT_EQ(instance.GetMetadataEntity()->GetId(), instance.GetEntityIdMap().at(m_base.Get()->GetComponent()->GetMetadataEntity()->GetId()));

        SliceComponent::EntityList entities;
        EXPECT_TRUE(owner.GetEntities(entities));
        EXPECT_EQ(entities, SliceComponent::EntityList{ instance.GetInstantiated()->m_entities[0] });
        // The lookup takes the id of the live copy, not the base id, and leads back to the
        // instance that holds it.
        EXPECT_EQ(owner.FindSlice(copyId).GetInstance(), &instance);

        auto* ownerInfo = owner.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(ownerInfo, nullptr);
        VQStd::unordered_set<EntityId> children;
        ownerInfo->GetChildIDs(children);
        // The metadata entities form a tree whose links are kept at both ends: the owner's
        // metadata lists the instance's metadata entity as a child, and the child names the
        // owner's as its parent.
        EXPECT_EQ(children, VQStd::unordered_set<EntityId>{ instance.GetMetadataEntity()->GetId() });
        auto* instanceInfo = instance.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(instanceInfo, nullptr);
        EXPECT_EQ(instanceInfo->GetParentId(), owner.GetMetadataEntity()->GetId());
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }

    TEST_F(SliceInstantiationTest, AnExistingInstanceKeepsItsIdsAndGetsItsOverridesApplied)
    {
        SliceComponent* base = m_base.Get()->GetComponent();
        // The base is instantiated up front because its metadata entity's id is needed as a key in
        // the saved id map.
        ASSERT_EQ(base->Instantiate(), Result::Succeeded);
        const EntityId baseMetadata = base->GetMetadataEntity()->GetId();
        VQ::DataPatch patch;
        {
            // The container is filled from the base slice, so these are the base's own entities
            // and must not be edited. The override is made on a clone, and the patch is the
            // difference between the two.
            Container source(base, false);
            std::unique_ptr<Container> edited(static_cast<Container*>(m_context.CloneObject(&source, VQ::VqTypeInfo<Container>::Uuid())));
            edited->m_entities[0]->FindComponent<TargetComponent>()->m_target = Outside;
            ASSERT_TRUE(patch.Create(&source, edited.get(), {}, {}, &m_context));
            // The entities still belong to the base slice, so the container lets go of them before
            // its scope ends.
            source.ClearAndReleaseOwnership();
        }
        const EntityId kept(1007);
        const EntityId keptMetadata(1900);
        // The map has an entry for the entity, one for the metadata entity and one for id 66,
        // which the base does not contain. The first two must survive as 1007 and 1900, while the
        // entry for 66 has to be gone afterwards.
        SliceComponent& owner = Owner(m_base, { { BaseEntity, kept }, { baseMetadata, keptMetadata }, { EntityId(66), EntityId(1066) } }, &patch);
        VqTest::RecordingTrace trace;
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        ASSERT_NE(instance.GetInstantiated(), nullptr);
        const VQ::Entity& copy = *instance.GetInstantiated()->m_entities.at(0);
        EXPECT_EQ(copy.GetId(), kept);
        // Without the patch the target would have been remapped from 7 to 1007. It reads 555
        // because the override replaced it and 555 is in no map.
        EXPECT_EQ(TargetOf(copy), Outside) << "the override is applied";
        EXPECT_EQ(instance.GetMetadataEntity()->GetId(), keptMetadata);
        EXPECT_EQ(instance.GetEntityIdMap().count(EntityId(66)), 0u) << "an entity the base no longer has leaves the map";
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
    }

    TEST_F(SliceInstantiationTest, AnIdMapThatRepeatsAnIdGivesEveryEntityOneOfItsOwn)
    {
        // A base of two entities that point at themselves; the saved map sends both, and in the second row
        // the metadata entity too, to one id.
        std::vector<VQ::Entity*> entities;
        for (const EntityId id : { EntityId(7), EntityId(8) })
        {
            auto* entity = new VQ::Entity(id, "pointing at itself");
            auto* target = new TargetComponent();
            target->m_target = id;
            entity->AddComponent(target);
            entities.push_back(entity);
        }
        const VQ::Data::Asset<VQ::SliceAsset> pair = MakeSlice("{BA5E0000-0000-4000-8000-000000000022}", entities);
        SliceComponent* base = pair.Get()->GetComponent();
        ASSERT_EQ(base->Instantiate(), Result::Succeeded);
        const EntityId baseMetadata = base->GetMetadataEntity()->GetId();
        VQ::DataPatch patch;
        {
            Container source(base, false);
            // Comparing the container with itself gives a patch that carries no change but names
            // the container as its target class. It stands for an instance that was saved without
            // overrides.
            ASSERT_TRUE(patch.Create(&source, &source, {}, {}, &m_context));
            source.ClearAndReleaseOwnership();
        }
        const EntityId shared(1007);
        // In the first row entities 7 and 8 both ask for 1007. In the second row entity 7 and the
        // metadata entity do. In both cases one of the two claimants has to be given a new id.
        const SliceComponent::EntityIdToEntityIdMap maps[] = {
            { { EntityId(7), shared }, { EntityId(8), shared }, { baseMetadata, EntityId(1900) } },
            { { EntityId(7), shared }, { EntityId(8), EntityId(1008) }, { baseMetadata, shared } },
        };
        for (const SliceComponent::EntityIdToEntityIdMap& map : maps)
        {
            SliceComponent& owner = Owner(pair, map, &patch);
            ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
            SliceComponent::SliceInstance& instance = OnlyInstance(owner);
            ASSERT_NE(instance.GetInstantiated(), nullptr);
            const auto& copies = instance.GetInstantiated()->m_entities;
            ASSERT_EQ(copies.size(), 2u);
            ASSERT_NE(instance.GetMetadataEntity(), nullptr);
            // A set drops repeats, so three different ids give size 3, while an id that is still
            // shared would give 2.
            const std::set<EntityId> ids{ copies[0]->GetId(), copies[1]->GetId(), instance.GetMetadataEntity()->GetId() };
            EXPECT_EQ(ids.size(), 3u) << "the two entities and the metadata entity each have an id of their own";
            EXPECT_EQ(ids.count(shared), 1u) << "the first to get the repeated id keeps it";
            for (const VQ::Entity* copy : copies)
            {
                // The target has to follow the id the copy finally got. Had the reference been
                // remapped through the saved row instead, the entity that lost 1007 would now
                // point at the other claimant.
                EXPECT_EQ(TargetOf(*copy), copy->GetId()) << "each copy still points at itself";
                EXPECT_EQ(owner.FindEntity(copy->GetId()), copy);
            }
            // The map must be corrected along with the entities. If it still held the saved ids,
            // later lookups by base id would lead to the wrong entity. The copies come in the
            // base's order, so the first belongs to 7.
            EXPECT_EQ(instance.GetEntityIdMap().at(EntityId(7)), copies[0]->GetId());
            EXPECT_EQ(instance.GetEntityIdMap().at(EntityId(8)), copies[1]->GetId());
            EXPECT_EQ(instance.GetEntityIdMap().at(baseMetadata), instance.GetMetadataEntity()->GetId());
        }
    }

    TEST_F(SliceInstantiationTest, APatchOfAnotherClassGivesAnUnpatchedCopyAndAnError)
    {
        SliceComponent* base = m_base.Get()->GetComponent();
        ASSERT_EQ(base->Instantiate(), Result::Succeeded);
        VQ::DataPatch foreign;
        // The patch is made between two entity ids, so its target class is EntityId and it cannot
        // be applied to a container of entities.
        ASSERT_TRUE(foreign.Create(&BaseEntity, &Outside, {}, {}, &m_context));
        // The error names the slice by its asset hint. The getter returns a const reference, hence
        // the cast.
        const_cast<VQStd::string&>(m_base.GetHint()) = "base.slice";
        SliceComponent& owner = Owner(m_base, { { BaseEntity, EntityId(1007) } }, &foreign);
        VqTest::RecordingTrace trace;
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        ASSERT_NE(instance.GetInstantiated(), nullptr);
        // The failed patch costs the overrides but not the ids: the entity still becomes 1007 and
        // its self-reference follows, as for an instance without overrides.
        EXPECT_EQ(TargetOf(*instance.GetInstantiated()->m_entities.at(0)), EntityId(1007));
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("SliceComponent: Failed to Apply override(s) to instance of slice: "), std::string::npos);
        EXPECT_NE(trace.Errors()[0].find("base.slice"), std::string::npos) << trace.Errors()[0];
    }

    TEST_F(SliceInstantiationTest, ASliceThatReferencesItselfIsACycleAndLosesTheReference)
    {
        VQ::Data::Asset<VQ::SliceAsset> self = MakeSlice("{5E1F0000-0000-4000-8000-000000000000}", { new VQ::Entity(EntityId(8), "own") });
        SliceComponent* component = self.Get()->GetComponent();
        // The slice's own asset becomes the asset it refers to. Until instantiation drops this
        // reference, the asset holds a handle to itself.
        component->GetSlices().emplace_back().m_asset = self;
        // The single instance made here is the one the removal warning counts.
        component->GetSlices().front().CreateEmptyInstance();
        VqTest::RecordingTrace trace;
        EXPECT_EQ(component->Instantiate(), Result::DependencyCycle);
        EXPECT_TRUE(component->GetSlices().empty());
        EXPECT_TRUE(component->GetInvalidSlices().empty()) << "a cycle is not kept as an invalid slice";
        EXPECT_TRUE(component->IsInstantiated() == false);
        ASSERT_FALSE(trace.Errors().empty());
        EXPECT_NE(trace.Errors()[0].find("Cyclic Slice references detected!"), std::string::npos);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("Slice: Removing 1 instances of slice asset"), std::string::npos);
    }

    TEST_F(SliceInstantiationTest, AChainOfSlicesPastTheDepthLimitIsCutWithAnError)
    {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "ThreadSanitizer's deadlock detector follows at most 64 locks held by one thread, and a chain as deep as the "
                        "limit holds one per slice it instantiates";
#endif
        // Each slice of the chain instances the next; the last one instances the base slice.
        constexpr int Length = 300;
        std::vector<VQ::Data::Asset<VQ::SliceAsset>> chain(Length);
        // Built from the deepest level up, because each slice needs the handle of the next one
        // when its reference is made.
        for (int level = Length - 1; level >= 0; --level)
        {
            char guid[40];
            // The level fills the last twelve hex digits, so each slice gets its own guid: level
            // 299 ends in 00000000012B. With braces and dashes the text is 38 characters, which
            // fits the buffer with its terminator.
            std::snprintf(guid, sizeof(guid), "{5E1C0000-0000-4000-8000-%012X}", level);
            chain[level] = MakeSlice(guid, {});
            SliceComponent::SliceReference& reference = chain[level].Get()->GetComponent()->GetSlices().emplace_back();
            reference.m_asset = level + 1 < Length ? chain[level + 1] : m_base;
            reference.CreateEmptyInstance();
        }
        SliceComponent* top = chain.front().Get()->GetComponent();
        // The statement runs in a child process, so a stack overflow there fails this one check
        // rather than ending the test program. The chain in this process stays uninstantiated for
        // the checks that follow.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { top->Instantiate(); }), ::testing::ExitedWithCode(0), "")
            << "instantiation recursed once per slice of the chain until the stack ran out";

        VqTest::RecordingTrace trace;
        EXPECT_EQ(top->Instantiate(), Result::Succeeded) << "as with a cycle, only the level above the cut fails";
        // With the limit at 64 and the top slice at index 0, index 63 is the last one visited. It
        // loses its reference to index 64, which stays untouched.
        const SliceComponent* deepest = chain[SliceComponent::MaxNestedSliceDepth - 1].Get()->GetComponent();
        EXPECT_TRUE(deepest->GetSlices().empty()) << "the reference past the limit is dropped";
        EXPECT_FALSE(chain[SliceComponent::MaxNestedSliceDepth].Get()->GetComponent()->IsInstantiated()) << "nothing below it is visited";
        ASSERT_FALSE(trace.Errors().empty());
        EXPECT_NE(trace.Errors()[0].find("is nested deeper than 64 slices below"), std::string::npos) << trace.Errors()[0];
    }

    TEST_F(SliceInstantiationTest, AMissingSliceIsDroppedAndKeptAsInvalidUnlessPartialInstantiationIsOff)
    {
        // A handle with an id and a type but no data, which is how a reference to a slice that is
        // not loaded looks.
        const VQ::Data::Asset<VQ::SliceAsset> missing(VQ::Data::AssetId(VQ::Uuid::CreateString("{0155E000-0000-4000-8000-000000000000}"), 0),
            VQ::SliceAsset::RTTI_Type());
        {
            SliceComponent& owner = Owner(missing);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(owner.Instantiate(), Result::DependencyMissing);
            EXPECT_TRUE(owner.GetSlices().empty());
            // By default the reference moves from the normal list to the invalid list and takes
            // its instance along, so the instance is not lost.
            ASSERT_EQ(owner.GetInvalidSlices().size(), 1u);
            EXPECT_EQ(owner.GetInvalidSlices().front().GetInstances().size(), 1u);
            ASSERT_EQ(trace.Errors().size(), 1u);
            // The Owner helper sets no owner asset, so the message has this fixed text where it
            // would otherwise name the owning slice.
            EXPECT_NE(trace.Errors()[0].find("asset not ready or not found during instantiation of owning slice [Could not find owning slice]"),
                std::string::npos);
        }
        {
            SliceComponent& owner = Owner(missing);
            // Has to be set before Instantiate, which reads it to decide what happens to a
            // reference that fails.
            owner.AllowPartialInstantiation(false);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(owner.Instantiate(), Result::DependencyMissing);
            EXPECT_FALSE(owner.IsInstantiated());
            EXPECT_EQ(owner.GetSlices().size(), 1u) << "every reference stays with its persisted data";
            EXPECT_TRUE(owner.GetInvalidSlices().empty());
        }
    }

    // The referenced slice has no entities, so its instance has nothing to hold. This is not a
    // failure: the result is still Succeeded, and the reference simply goes.
    TEST_F(SliceInstantiationTest, AReferenceWhoseInstancesComeOutEmptyIsRemoved)
    {
        VQ::Data::Asset<VQ::SliceAsset> empty = MakeSlice("{E0000000-0000-4000-8000-000000000000}", {});
        SliceComponent& owner = Owner(empty);
        EXPECT_EQ(owner.Instantiate(), Result::Succeeded);
        EXPECT_TRUE(owner.GetSlices().empty());
    }

    TEST_F(SliceInstantiationTest, AnInstantiatedReferenceFillsANewInstanceAtOnce)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceReference& reference = owner.GetSlices().front();
        VqTest::RecordingTrace trace;
        // Unlike CreateEmptyInstance, this call returns an instance that already has its entities,
        // ids and metadata entity. It can do so because the reference was instantiated before.
        SliceComponent::SliceInstance* added = reference.CreateInstance();
        ASSERT_NE(added, nullptr);
        ASSERT_NE(added->GetInstantiated(), nullptr);
        const EntityId copyId = added->GetEntityIdMap().at(BaseEntity);
        EXPECT_EQ(TargetOf(*added->GetInstantiated()->m_entities.at(0)), copyId);
        EXPECT_NE(copyId, BaseEntity);
        EXPECT_EQ(reference.GetInstances().size(), 2u);
        EXPECT_NE(added->GetMetadataEntity(), nullptr);
        // The new copy can be found through the owner right away, without another call to
        // Instantiate.
        EXPECT_EQ(owner.FindSlice(copyId).GetInstance(), added);
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    // A reference or an instance is a value: a copy of one that holds instantiated entities (a list of references
    // taken by value, one instance assigned over another) must leave the original's entities to the original.
    TEST_F(SliceInstantiationTest, ACopyOfAnInstantiatedReferenceOrInstanceLeavesTheOriginalItsEntities)
    {
        // Stays active to the end of the test. If a copy freed the original's entities, the reads
        // at the end would meet poisoned memory instead of old contents that still look right.
        const VqTest::ScopedFreedMemoryPoison poison;
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        ASSERT_NE(instance.GetInstantiated(), nullptr);
        const EntityId copyId = instance.GetEntityIdMap().at(BaseEntity);
        {
            // The copied list is destroyed at the end of this block, and that is the moment when a
            // copy that shared the entities would delete them.
            const SliceComponent::SliceList copied = owner.GetSlices();
            ASSERT_EQ(copied.front().GetInstances().size(), 1u);
            EXPECT_EQ(copied.front().GetInstances().begin()->GetInstantiated(), nullptr) << "a copy holds no entities of its own";
            EXPECT_EQ(copied.front().GetInstances().begin()->GetEntityIdMap().at(BaseEntity), copyId) << "but keeps the ids";
        }
        {
            // Covers both copy construction and assignment, and then the destruction of the
            // result.
            SliceComponent::SliceInstance assigned(instance);
            assigned = instance;
        }
        // Checked after both copies are gone, since damage to the original would come from their
        // destructors.
        ASSERT_NE(instance.GetInstantiated(), nullptr);
        ASSERT_EQ(instance.GetInstantiated()->m_entities.size(), 1u);
        EXPECT_EQ(instance.GetInstantiated()->m_entities[0]->GetId(), copyId);
        EXPECT_EQ(owner.FindSlice(copyId).GetInstance(), &instance);
    }

    TEST_F(SliceInstantiationTest, LiveEntitiesAreAdoptedAsAnInstanceWithACopiedMetadataEntity)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceReference& reference = owner.GetSlices().front();
        const EntityId liveId(3000);
        auto* live = new VQ::Entity(liveId, "live");
        auto* target = new TargetComponent();
        // The map passed below sends 7 to 3000, so this target would change to 3000 if adoption
        // remapped the live entities.
        target->m_target = BaseEntity;
        live->AddComponent(target);
        VqTest::RecordingTrace trace;
        // The instance takes over the live entity itself rather than a copy. The map given here
        // has no entry for the base's metadata entity, so the call adds one along with the copied
        // metadata entity.
        SliceComponent::SliceInstance* adopted = reference.CreateInstanceFromExistingEntities({ live }, { { BaseEntity, liveId } });
        ASSERT_NE(adopted, nullptr);
        EXPECT_EQ(adopted->GetInstantiated()->m_entities, SliceComponent::EntityList{ live });
        EXPECT_EQ(live->GetId(), liveId) << "adopted entities keep their ids";
        EXPECT_EQ(target->m_target, BaseEntity) << "only the copied metadata entities are remapped";
        const EntityId baseMetadata = m_base.Get()->GetComponent()->GetMetadataEntity()->GetId();
        ASSERT_NE(adopted->GetMetadataEntity(), nullptr);
        EXPECT_EQ(adopted->GetMetadataEntity()->GetId(), adopted->GetEntityIdMap().at(baseMetadata));
        EXPECT_NE(adopted->GetEntityIdMap().at(baseMetadata), baseMetadata);
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();

        // This owner has not been instantiated, so its reference has no metadata entity to copy
        // and adoption must refuse. It returns null, reports one error and leaves no half-made
        // instance behind.
        SliceComponent& pending = Owner(m_base);
        EXPECT_EQ(pending.GetSlices().front().CreateInstanceFromExistingEntities({}, {}), nullptr);
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("requiring owning slice reference to be instantiated"), std::string::npos);
        EXPECT_EQ(pending.GetSlices().front().GetInstances().size(), 1u) << "only the instance the helper made is there";
    }

    TEST_F(SliceInstantiationTest, SavedOverridesComeBackOnTheNextInstantiationUnderTheSameIds)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        VQ::Entity& copy = *instance.GetInstantiated()->m_entities.at(0);
        const EntityId copyId = copy.GetId();

        // To compare with the base, the live entities are taken back to base ids for a moment and
        // then restored. The next checks make sure that neither the id nor the reference stays at
        // 7.
        owner.PrepareSave();
        EXPECT_EQ(copy.GetId(), copyId) << "the live entity gets its id back after the comparison";
        EXPECT_EQ(TargetOf(copy), copyId);
        // Even without any override the patch now names the container class, which marks it as
        // computed.
        EXPECT_EQ(instance.GetDataPatch().GetTargetClassId(), VQ::VqTypeInfo<Container>::Uuid());

        // The edit comes after PrepareSave, so it can reach the stream only if saving computes the
        // patch again.
        copy.FindComponent<TargetComponent>()->m_target = Outside;
        VqTest::RecordingTrace trace;
        const std::unique_ptr<SliceComponent> loaded = SavedAndInstantiatedAgain(owner);
        ASSERT_NE(loaded, nullptr);
        const VQ::Entity& again = *OnlyInstance(*loaded).GetInstantiated()->m_entities.at(0);
        EXPECT_EQ(again.GetId(), copyId);
        EXPECT_EQ(TargetOf(again), Outside) << "the override was saved as the instance's patch";
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST_F(SliceInstantiationTest, AnEntityTakenOutOfAnInstanceLosesItsFlagsWhenThePatchIsComputed)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceReference& reference = owner.GetSlices().front();
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        const EntityId copyId = instance.GetEntityIdMap().at(BaseEntity);
        VQ::Entity* added = new VQ::Entity(EntityId(4242), "added later");
        // Placed straight into the container, so the entity has no entry in the id map. It also
        // means the container still holds an entity after the copy is removed.
        instance.m_container->m_entities.push_back(added);
        VQ::DataPatch::AddressType address;
        // Which address is flagged does not matter here. The flags just have to be non-empty so
        // that their removal can be seen.
        address.emplace_back(VQ::u64(3), nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy);
        instance.m_dataFlags.SetEntityDataFlagsForUndo(copyId, VQ::DataPatch::FlagsMap{ { address, VQ::DataPatch::ForceStoreSet } });

        ASSERT_TRUE(reference.RemoveEntity(copyId, true, &instance));
        // Set once more after the removal, so that the check below rests on ComputeDataPatch
        // alone, whatever RemoveEntity did with the first set.
        instance.m_dataFlags.SetEntityDataFlagsForUndo(copyId, VQ::DataPatch::FlagsMap{ { address, VQ::DataPatch::ForceStoreSet } });
        reference.ComputeDataPatch(&instance);
        EXPECT_TRUE(instance.GetDataFlags().GetEntityDataFlags(copyId).empty()) << "flags of entities no longer in the instance go";
        EXPECT_EQ(added->GetId(), EntityId(4242)) << "an entity without a base id keeps its own";

        // An instance that no reference holds. The call must report it with exactly one error.
        SliceComponent::SliceInstance stranger;
        VqTest::RecordingTrace trace;
        reference.ComputeDataPatch(&stranger);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
                                      "SliceComponent: Cannot compute data patch for a slice instance that is not associated with this slice reference." });
    }

    TEST_F(SliceInstantiationTest, AnAddedEntityWhoseIdIsABaseIdKeepsItThroughThePatchAndIsSavedAsAnAddition)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceReference& reference = owner.GetSlices().front();
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        VQ::Entity& copy = *instance.GetInstantiated()->m_entities.at(0);
        const EntityId copyId = copy.GetId();
        ASSERT_NE(copyId, BaseEntity);
        // During the comparison the copy goes back to its base id 7, which this entity already
        // has. Unless the two are kept apart, the added entity would be taken for the base's or be
        // renamed together with the copy.
        auto* added = new VQ::Entity(BaseEntity, "added with the base's id");
        auto* target = new TargetComponent();
        target->m_target = BaseEntity;
        added->AddComponent(target);
        instance.m_container->m_entities.push_back(added);

        // Restoring the ids afterwards is the delicate step: turning every 7 back into the copy's
        // id would also hit the added entity and its reference.
        reference.ComputeDataPatch(&instance);
        EXPECT_EQ(added->GetId(), BaseEntity) << "an entity without a base id keeps its own";
        EXPECT_EQ(TargetOf(*added), BaseEntity) << "and so do references to it";
        EXPECT_EQ(copy.GetId(), copyId);
        EXPECT_EQ(TargetOf(copy), copyId);

        const std::unique_ptr<SliceComponent> loaded = SavedAndInstantiatedAgain(owner);
        ASSERT_NE(loaded, nullptr);
        const auto& entities = OnlyInstance(*loaded).GetInstantiated()->m_entities;
        ASSERT_EQ(entities.size(), 2u) << "the added entity was saved as an addition, not over the base's entity";
        EXPECT_NE(entities[0]->GetId(), entities[1]->GetId());
        for (const VQ::Entity* entity : entities)
        {
            // Both entities pointed at themselves before the save. If the two ids had been mixed
            // up on the way, at least one of them would now point at the other.
            EXPECT_EQ(TargetOf(*entity), entity->GetId()) << entity->GetName();
        }
    }

    TEST_F(SliceInstantiationTest, AnInstanceWithoutEntitiesKeepsItsPatchWhenAskedForItAlone)
    {
        // Not instantiated: the instance has no container, only the patch it was loaded with.
        SliceComponent& owner = Owner(m_base);
        SliceComponent::SliceReference& reference = owner.GetSlices().front();
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        ASSERT_EQ(instance.GetInstantiated(), nullptr);
        // Remembered beforehand, because a patch computed from a missing container would replace
        // the one the instance was loaded with.
        const VQ::Uuid targetClass = instance.GetDataPatch().GetTargetClassId();
        VqTest::RecordingTrace trace;
        // Both forms are tried, with one instance named and for the reference as a whole. Neither
        // may touch the patch or create a container.
        reference.ComputeDataPatch(&instance);
        reference.ComputeDataPatch();
        EXPECT_EQ(instance.GetDataPatch().GetTargetClassId(), targetClass);
        EXPECT_EQ(instance.GetInstantiated(), nullptr);
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST_F(SliceInstantiationTest, AncestryWalksThroughNestedSlicesUpToTheLimit)
    {
        // This slice has no entities of its own, so the chain is top, middle, base, with one
        // entity per level, each copied from the one below.
        VQ::Data::Asset<VQ::SliceAsset> middle = MakeSlice("{3ADD1E00-0000-4000-8000-000000000000}", {});
        SliceComponent* middleComponent = middle.Get()->GetComponent();
        middleComponent->GetSlices().emplace_back().m_asset = m_base;
        middleComponent->GetSlices().front().CreateEmptyInstance();
        SliceComponent& top = Owner(middle);
        ASSERT_EQ(top.Instantiate(), Result::Succeeded);
        SliceComponent::SliceReference& reference = top.GetSlices().front();
        const VQ::Entity* topEntity = OnlyInstance(top).GetInstantiated()->m_entities.at(0);
        // Exists because instantiating the top slice instantiated the middle one as well.
        const VQ::Entity* middleEntity = OnlyInstance(*middleComponent).GetInstantiated()->m_entities.at(0);
        const VQ::Entity* baseEntity = m_base.Get()->GetComponent()->GetNewEntities().at(0);

        // Each pair is a limit and the number of ancestors expected. The chain has two ancestors,
        // so a limit of 5 still gives 2, and a limit of 0 gives 1 because the direct ancestor is
        // listed in any case.
        for (const auto& [limit, expected] : { std::pair<VQ::u32, std::size_t>{ 0, 1 }, { 1, 1 }, { 2, 2 }, { 5, 2 } })
        {
            SliceComponent::EntityAncestorList ancestors;
            EXPECT_TRUE(reference.GetInstanceEntityAncestry(topEntity->GetId(), ancestors, limit));
            ASSERT_EQ(ancestors.size(), expected) << limit;
            EXPECT_EQ(ancestors[0].m_entity, middleEntity);
            // The nearest ancestor is reported together with the reference the question was put
            // to.
            EXPECT_EQ(ancestors[0].m_sliceAddress.GetReference(), &reference);
            if (expected == 2)
            {
                EXPECT_EQ(ancestors[1].m_entity, baseEntity);
            }
        }
        SliceComponent::EntityAncestorList none;
        // An id that belongs to no instance gives false and leaves the list as it was.
        EXPECT_FALSE(reference.GetInstanceEntityAncestry(EntityId(31337), none));
        EXPECT_TRUE(none.empty());
    }
} // namespace SliceInstantiationTests

namespace SliceInstantiationTests
{
    TEST_F(SliceInstantiationTest, MetadataAssociationsOfInstancesFollowTheEntitiesTheSliceStillHas)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        auto* instanceInfo = instance.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(instanceInfo, nullptr);
        const EntityId copyId = instance.GetEntityIdMap().at(BaseEntity);
        // Added explicitly, so the check that it survives does not depend on what instantiation
        // associated.
        instanceInfo->AddAssociatedEntity(copyId);
        // No entity of the slice has this id, so the association is stale from the start.
        instanceInfo->AddAssociatedEntity(EntityId(777));

        owner.CleanMetadataAssociations();
        EXPECT_TRUE(instanceInfo->IsAssociated(copyId)) << "a current entity stays associated";
        EXPECT_FALSE(instanceInfo->IsAssociated(EntityId(777))) << "an entity the slice no longer has is dropped";

        auto* ownerInfo = owner.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        const std::size_t components = owner.GetMetadataEntity()->GetComponents().size();
        instanceInfo->AddAssociatedEntity(EntityId(778));
        // Instantiate has already set the metadata up, so this is a repeated call. It must keep
        // the same info component and add none, but it does drop the stale id 778.
        owner.InitMetadata();
        EXPECT_EQ(owner.GetMetadataEntity()->GetComponents().size(), components) << "a second call creates nothing";
        EXPECT_EQ(owner.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>(), ownerInfo);
        EXPECT_FALSE(instanceInfo->IsAssociated(EntityId(778))) << "and only prunes";
    }

    // The metadata entities of an instance's container are stored with the slice: an element of a class the loader
    // does not know leaves an empty place in them. Pruning the associations then read through that null pointer.
    TEST_F(SliceInstantiationTest, PruningMetadataAssociationsPassesOverAnEmptyPlaceInAContainer)
    {
        SliceComponent& owner = Owner(m_base);
        ASSERT_EQ(owner.Instantiate(), Result::Succeeded);
        SliceComponent::SliceInstance& instance = OnlyInstance(owner);
        auto* instanceInfo = instance.GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        ASSERT_NE(instanceInfo, nullptr);
        instanceInfo->AddAssociatedEntity(EntityId(777));
        SliceComponent::EntityList& metadataEntities = instance.m_container->m_metadataEntities;
        // Put at the front, so the real metadata entity is reached only if pruning carries on
        // after the null.
        metadataEntities.insert(metadataEntities.begin(), nullptr);

        VqTest::RecordingTrace trace;
        owner.CleanMetadataAssociations();
        EXPECT_FALSE(instanceInfo->IsAssociated(EntityId(777))) << "the entities after the empty place are still pruned";
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("Instanced metadata entities MUST have metadata info components."), std::string::npos);
        // Taken out again before the owner is destroyed, so the container goes back to holding
        // just real entities.
        metadataEntities.erase(metadataEntities.begin());
    }

    TEST_F(SliceInstantiationTest, WithAPathMapAReferenceWithoutAPathFailsAndTheMapLearnsTheHint)
    {
        // The asset has an id but no root entity, so with a path map the slice has to come from
        // the file the map names for its hint.
        auto* emptyData = new VQ::SliceAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{F11E0000-0000-4000-8000-000000000000}"), 0));
        VQ::Data::Asset<VQ::SliceAsset> fromFile(emptyData, VQ::Data::AssetLoadBehavior::Default);
        fromFile.SetHint("elsewhere.slice");
        SliceComponent& owner = Owner(fromFile);
        SliceComponent::SliceAssetToSliceAssetPathMap paths;
        VqTest::RecordingTrace trace;
        // The map is empty, so the lookup by hint finds nothing and the reference fails before any
        // file is opened. The call also writes to the map, which is why it is passed by address.
        EXPECT_EQ(owner.Instantiate(&m_context, &paths), Result::DependencyMissing);
        EXPECT_EQ(paths.count("elsewhere.slice"), 1u) << "the missing hint is entered with an empty path";
        ASSERT_FALSE(trace.Errors().empty());
        EXPECT_EQ(trace.Errors().front(), "SliceReference::Instantiate: Failed to find Slice relative path from elsewhere.slice");

        // A file that cannot be read gives no root entity.
        SliceComponent& unreadable = Owner(fromFile);
        SliceComponent::SliceAssetToSliceAssetPathMap badPath{ { "elsewhere.slice", "/nonexistent/elsewhere.slice" } };
        EXPECT_EQ(unreadable.Instantiate(&m_context, &badPath), Result::DependencyMissing);
        // Searched as a whole rather than by position, since the same trace also holds what the
        // first owner reported and other messages may surround this one.
        const std::vector<std::string> warnings = trace.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "LoadRootEntityFromSlicePath: Failed to load '/nonexistent/elsewhere.slice'. File may not contain an object stream."),
            warnings.end());
        const std::vector<std::string> errors = trace.Errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), "SliceReference::Instantiate: Failed to get SliceComponent from elsewhere.slice"),
            errors.end());
        // A failed load must not leave the asset half filled.
        EXPECT_EQ(emptyData->GetEntity(), nullptr);
    }

    TEST_F(SliceInstantiationTest, APartlyInstantiatedSliceListsWhatItHasAndSaysItFailed)
    {
        SliceComponent& owner = Owner(m_base);
        // A second reference next to the good one, so the owner ends up with one that works and
        // one that does not.
        SliceComponent::SliceReference& missing = owner.GetSlices().emplace_back();
        missing.m_asset = VQ::Data::Asset<VQ::SliceAsset>(
            VQ::Data::AssetId(VQ::Uuid::CreateString("{0155E000-0000-4000-8000-000000000001}"), 0), VQ::SliceAsset::RTTI_Type());
        missing.CreateEmptyInstance();
        VqTest::RecordingTrace trace;
        SliceComponent::EntityList entities;
        // Instantiate was not called before: asking for the entities instantiates the slice on
        // demand. The list is still filled when the answer is false, so a caller must not take
        // false to mean empty.
        EXPECT_FALSE(owner.GetEntities(entities));
        ASSERT_EQ(entities.size(), 1u) << "the base's instance entity is there";
        EXPECT_EQ(entities[0], OnlyInstance(owner).GetInstantiated()->m_entities.at(0));
        EXPECT_TRUE(owner.IsInstantiated()) << "one reference stands";
        EXPECT_EQ(owner.GetInvalidSlices().size(), 1u);
    }
    //! Asks the slice being instantiated for something from inside its own entities-loaded notification.
    struct LoadedListener : VQ::SliceAssetSerializationNotificationBus::Handler
    {
        explicit LoadedListener(std::function<void()> onLoaded)
            : m_onLoaded(std::move(onLoaded))
        {
            // Connected for exactly the lifetime of the object, so the callback and what it
            // captures are not used after the scope that made them.
            BusConnect();
        }
        ~LoadedListener() override { BusDisconnect(); }
        void OnSliceEntitiesLoaded(const VQStd::vector<VQ::Entity*>&) override
        {
            // Counted before the callback runs, so a notification raised from within the callback
            // would be counted too.
            ++m_calls;
            m_onLoaded();
        }
        std::function<void()> m_onLoaded;
        int m_calls = 0;
    };

    TEST_F(SliceInstantiationTest, AQuestionFromInsideTheLoadedNotificationLosesNoInstance)
    {
        // Both calls can start an instantiation, one directly and the other because listing the
        // entities instantiates on demand. Here they arrive while one is already running on the
        // same owner.
        const struct
        {
            const char* name;
            std::function<void(SliceComponent&)> ask;
        } cases[] = {
            { "instantiate again", [](SliceComponent& owner) { owner.Instantiate(); } },
            { "list the entities",
              [](SliceComponent& owner)
              {
                  SliceComponent::EntityList entities;
                  owner.GetEntities(entities);
              } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            SliceComponent& owner = Owner(m_base);
            SliceComponent::SliceReference& reference = owner.GetSlices().front();
            // The helper made one instance and two more are added, so the notification arrives
            // while others are still waiting to be filled. An inner call that took those for empty
            // ones could remove them.
            reference.CreateEmptyInstance();
            reference.CreateEmptyInstance();
            ASSERT_EQ(reference.GetInstances().size(), 3u);
            // Made after the setup and destroyed at the end of each pass, so it hears just this
            // owner's instantiation and leaves the next case alone.
            LoadedListener listener([&] { c.ask(owner); });
            EXPECT_EQ(owner.Instantiate(), Result::Succeeded);
            ASSERT_EQ(owner.GetSlices().size(), 1u);
            EXPECT_EQ(owner.GetSlices().front().GetInstances().size(), 3u) << "every instance the slice held is still there";
            for (const SliceComponent::SliceInstance& instance : owner.GetSlices().front().GetInstances())
            {
                ASSERT_NE(instance.GetInstantiated(), nullptr);
                EXPECT_EQ(instance.GetInstantiated()->m_entities.size(), 1u);
            }
            // One notification for each of the three instances. A higher count would mean the call
            // from inside the callback had filled an instance a second time.
            EXPECT_EQ(listener.m_calls, 3);
        }
    }
} // namespace SliceInstantiationTests
