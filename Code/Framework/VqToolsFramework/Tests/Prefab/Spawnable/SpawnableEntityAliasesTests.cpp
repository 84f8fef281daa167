/*
 * Checks how an entity of one prefab document becomes an alias for an entity of another, from the
 * creation call to the alias list stored in the finished spawnable. SetUp fills the source
 * document, Alias creates an entity in the target and registers the link in the shared processor
 * context, and ConvertBoth turns both documents into spawnables before it resolves the links.
 * Committed and InTarget then read the outcome. Ownership of the entities passes from document to
 * spawnable, so the raw entity pointers stay usable after conversion, while ids may be rewritten
 * when links are resolved.
 */
#include "../PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/Prefab/Spawnable/SpawnableEntityAliases.h>

#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Component/TransformBus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using VqFramework::Spawnable;
    using VqTest::ReferenceComponent;
    using VQ::Data::AssetId;
    using VQ::Data::AssetLoadBehavior;

    //! Two documents, "Source" and "Target", and the spawnables they become.
    class SpawnableEntityAliasesTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            VQ::SerializeContext& serialize = m_app.Serialize();
            VqFramework::TransformComponent::Reflect(&serialize);
            Spawnable::Reflect(&serialize);

            // Source: P, Lamp (a child of P with a reference component) and Bulb (a child of Lamp).
            m_parent = Add(m_source, "P", VQ::EntityId(), 0);
            // Each parent is added before its child because the child's transform stores the
            // parent's id.
            m_lamp = Add(m_source, "Lamp", m_parent->GetId(), 5);
            m_bulb = Add(m_source, "Bulb", m_lamp->GetId(), 0);
            // Kept as a separate copy because a move gives m_lamp another id, and later checks
            // need the id the lamp started with.
            m_lampId = m_lamp->GetId();
        }

        // Adds an entity under the alias "Entity_" plus its name, so "Lamp" is found as
        // "Entity_Lamp". A value of 0 means no reference component, which leaves the transform as
        // the sole component; a null instance means the root instance of the document. The
        // returned pointer does not own the entity.
        static VQ::Entity* Add(PrefabDocument& document, const char* name, VQ::EntityId parent, int value, Instance* instance = nullptr)
        {
            auto entity = std::make_unique<VQ::Entity>(name);
            auto* transform = new VqFramework::TransformComponent();
            transform->SetParentRelative(parent);
            entity->AddComponent(transform);
            if (value != 0)
            {
                auto* reference = new ReferenceComponent();
                reference->m_value = value;
                entity->AddComponent(reference);
            }
            // Taken before the move below, which leaves the unique pointer empty.
            VQ::Entity* added = entity.get();
            EXPECT_TRUE((instance ? *instance : document.GetInstance()).AddEntity(std::move(entity), std::string("Entity_") + name));
            return added;
        }
        // Looks in the root instance of the document and gives null for an unknown alias, so tests
        // can compare the result with an entity pointer or with nullptr directly.
        static const VQ::Entity* Find(const PrefabDocument& document, const char* alias)
        {
            auto found = document.GetInstance().GetEntity(alias);
            return found ? &found->get() : nullptr;
        }
        static VQ::EntityId ParentOf(const VQ::Entity& entity)
        {
            const auto* transform = entity.FindComponent<VqFramework::TransformComponent>();
            // A missing transform gives the same invalid id as an entity without a parent, so a
            // test that must tell them apart also checks the components.
            return transform ? const_cast<VqFramework::TransformComponent*>(transform)->GetParentId() : VQ::EntityId();
        }

        // Aliases run from m_source to m_target, and the path is relative to the root instance of
        // the source. The default tag 7 is what the replace test looks for in the committed alias.
        VQ::Entity* Alias(const char* path, EntityAliasType type,
            EntityAliasSpawnableLoadBehavior load = EntityAliasSpawnableLoadBehavior::LoadNone, VQ::u32 tag = 7)
        {
            return m_target.CreateEntityAlias(m_source, VQ::IO::PathView(path), type, load, VQ::Crc32(tag), *m_context);
        }

        //! What the catchment step does with a document: resolve its alias ends, then take its entities.
        std::unique_ptr<Spawnable> Convert(PrefabDocument& document, VQ::u32 subId)
        {
            // Both spawnables share the source uuid and differ in the sub id, which is what lets
            // alias targets and dependencies be told apart by asset id.
            auto spawnable = std::make_unique<Spawnable>(AssetId(m_sourceUuid, subId), VQ::Data::AssetStatus::Ready);
            // Must come before the entities are detached: alias ends are looked up in the instance
            // by entity alias, and after the detach it has no entities left to find.
            m_context->ResolveSpawnableEntityAliases(document.GetName(), *spawnable, document.GetInstance());
            document.GetInstance().DetachAllEntitiesInHierarchy(
                [&spawnable](std::unique_ptr<VQ::Entity> entity)
                {
                    // Empty pointers are skipped because the lookups over the spawnable, such as
                    // InTarget, dereference each entry without a check.
                    if (entity)
                    {
                        spawnable->GetEntities().push_back(std::move(entity));
                    }
                });
            return spawnable;
        }
        void ConvertBoth()
        {
            m_sourceSpawnable = Convert(m_source, 1);
            m_targetSpawnable = Convert(m_target, 2);
            // Resolving comes last because it turns entity ids into indices, and for that both
            // spawnables must already hold their entities. It is also the step that rewrites the
            // ids of replacing and merging entities.
            m_context->ResolveLinks();
        }
        // Copies the aliases out of the source spawnable, so the visitor over its list is gone
        // when the caller goes on. Call it after the conversion, since it dereferences
        // m_sourceSpawnable.
        std::vector<Spawnable::EntityAlias> Committed() const
        {
            std::vector<Spawnable::EntityAlias> aliases;
            auto visitor = m_sourceSpawnable->TryGetAliasesConst();
            EXPECT_TRUE(visitor.IsValid());
            for (const Spawnable::EntityAlias& alias : visitor)
            {
                aliases.push_back(alias);
            }
            return aliases;
        }
        // Returns the first entity with the given name, or null. Names need not be unique in a
        // spawnable, so tests keep them distinct in the target.
        const VQ::Entity* InTarget(const char* name) const
        {
            for (const auto& entity : m_targetSpawnable->GetEntities())
            {
                if (entity->GetName() == name)
                {
                    return entity.get();
                }
            }
            return nullptr;
        }

        VQ::Uuid m_sourceUuid = VQ::Uuid::CreateName("alias source");
        // Built from m_sourceUuid, so it has to stay declared after it: members are initialized in
        // declaration order.
        std::unique_ptr<PrefabProcessorContext> m_context = std::make_unique<PrefabProcessorContext>(m_sourceUuid);
        PrefabDocument m_source{ "Source" };
        PrefabDocument m_target{ "Target" };
        // These three point at entities owned by the source document at first, and by a document
        // or spawnable later. A test that replaces the documents must set the ones it uses again.
        VQ::Entity* m_parent = nullptr;
        VQ::Entity* m_lamp = nullptr;
        VQ::Entity* m_bulb = nullptr;
        VQ::EntityId m_lampId;
        std::unique_ptr<Spawnable> m_sourceSpawnable;
        std::unique_ptr<Spawnable> m_targetSpawnable;
    };

    TEST_F(SpawnableEntityAliasesTest, MoveReplaceLeavesAPlaceholderThatKeepsTheHierarchyOfTheSource)
    {
        VQ::Entity* moved = Alias("Entity_Lamp", EntityAliasType::MoveReplace);
        ASSERT_EQ(moved, m_lamp);
        // Comparing addresses shows that the entity itself was moved and not copied.
        EXPECT_EQ(Find(m_target, "Entity_Lamp"), m_lamp);
        EXPECT_EQ(m_lamp->GetComponents().size(), 2u) << "the entity moves with all of its components";

        const VQ::Entity* placeholder = Find(m_source, "Entity_Lamp");
        ASSERT_NE(placeholder, nullptr);
        ASSERT_NE(placeholder, m_lamp);
        EXPECT_EQ(placeholder->GetName(), "Lamp");
        // The placeholder keeps just the transform, which is enough to hold the lamp's place
        // between P and Bulb; the reference component went with the moved entity.
        ASSERT_EQ(placeholder->GetComponents().size(), 1u);
        EXPECT_EQ(ParentOf(*placeholder), m_parent->GetId());
        // The instance swaps the ids, so the bulb still finds its parent in the source.
        EXPECT_EQ(placeholder->GetId(), m_lampId);
        EXPECT_EQ(ParentOf(*m_bulb), placeholder->GetId());
        // Until the links are resolved the moved entity carries another id, since the placeholder
        // now has the original one.
        EXPECT_NE(m_lamp->GetId(), m_lampId);

        ConvertBoth();
        const std::vector<Spawnable::EntityAlias> aliases = Committed();
        ASSERT_EQ(aliases.size(), 1u);
        EXPECT_EQ(aliases[0].m_aliasType, Spawnable::EntityAliasType::Replace);
        EXPECT_EQ(aliases[0].m_tag, VQ::Crc32(7u));
        // The index is looked up by m_lampId, which in the source now belongs to the placeholder.
        // The same id finds the moved entity in the target, because resolving has given it back by
        // then.
        EXPECT_EQ(aliases[0].m_sourceIndex, SpawnableUtils::FindEntityIndex(m_lampId, *m_sourceSpawnable));
        EXPECT_EQ(aliases[0].m_targetIndex, SpawnableUtils::FindEntityIndex(m_lampId, *m_targetSpawnable));
        // Without this check the comparison above could pass with both sides being the invalid
        // index, if the id had not been rewritten in the target.
        EXPECT_NE(aliases[0].m_targetIndex, SpawnableUtils::InvalidEntityIndex);
        EXPECT_EQ(aliases[0].m_spawnable.GetId(), m_targetSpawnable->GetId());
        EXPECT_FALSE(aliases[0].m_queueLoad);
        EXPECT_EQ(InTarget("Lamp")->GetId(), m_lampId) << "at run time the moved entity carries the id it replaces";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableEntityAliasesTest, CloneReplaceCopiesTheEntityAndReferencesInTheTargetFollowTheIdRewrite)
    {
        VQ::Entity* clone = Alias("Entity_Lamp", EntityAliasType::CloneReplace, EntityAliasSpawnableLoadBehavior::LoadAsDependency);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(Find(m_source, "Entity_Lamp"), m_lamp);
        EXPECT_EQ(m_lamp->GetId(), m_lampId);
        EXPECT_EQ(m_lamp->GetComponents().size(), 2u);
        EXPECT_NE(clone, m_lamp);
        // Source and clone exist side by side until conversion, so the clone needs an id of its
        // own and takes the lamp's id only when the links are resolved.
        EXPECT_NE(clone->GetId(), m_lampId);
        EXPECT_EQ(clone->GetName(), "Lamp");
        const ReferenceComponent* copied = ReferenceOf(*clone);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->m_value, 5);

        // An entity of the target that points at the clone.
        Add(m_target, "Holder", VQ::EntityId(), 1);
        // Stores the clone's temporary id on purpose. Resolving must rewrite this reference
        // together with the clone's id, or Holder would point at an id that no entity has any
        // more.
        const_cast<ReferenceComponent*>(ReferenceOf(*Find(m_target, "Entity_Holder")))->m_target = clone->GetId();

        ConvertBoth();
        EXPECT_EQ(InTarget("Lamp")->GetId(), m_lampId);
        EXPECT_EQ(ReferenceOf(*InTarget("Holder"))->m_target, m_lampId);
        const auto& dependencies = m_context->GetRegisteredProductAssetDependencies();
        // Stops the test when there is no entry, because the lines below dereference the result of
        // find. The key is the spawnable that holds the alias list, and the value names the
        // spawnable to load for it.
        ASSERT_EQ(dependencies.count(m_sourceSpawnable->GetId()), 1u);
        EXPECT_EQ(dependencies.find(m_sourceSpawnable->GetId())->second.m_assetId, m_targetSpawnable->GetId());
        // LoadAsDependency becomes a PreLoad dependency; LoadQueued, in the next test, becomes
        // NoLoad together with a set queue flag.
        EXPECT_EQ(dependencies.find(m_sourceSpawnable->GetId())->second.m_loadBehavior, AssetLoadBehavior::PreLoad);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableEntityAliasesTest, EmptyAliasesAreNewEntitiesAndOnlyAMergeTakesTheSourceId)
    {
        // Pairs the type asked for in the editor with the type expected in the run-time list, and
        // says whether the new entity ends up with the lamp's id.
        struct Case
        {
            EntityAliasType m_type;
            Spawnable::EntityAliasType m_runtimeType;
            bool m_takesSourceId;
        };
        const Case cases[] = {
            { EntityAliasType::AddEmpty, Spawnable::EntityAliasType::Additional, false },
            { EntityAliasType::MergeEmpty, Spawnable::EntityAliasType::Merge, true },
        };
        for (const Case& testCase : cases)
        {
            // One living context at a time records the entity id paths.
            m_context.reset();
            // The explicit reset before this line matters: make_unique runs before the assignment
            // destroys the old context, so without it two contexts would be alive for a moment.
            m_context = std::make_unique<PrefabProcessorContext>(m_sourceUuid);
            m_target = PrefabDocument("Target");
            // Fresh documents contain none of the entities from SetUp, so m_parent and m_bulb must
            // not be used from here on; m_lamp and m_lampId are set again below.
            m_source = PrefabDocument("Source");
            m_lamp = Add(m_source, "Lamp", VQ::EntityId(), 5);
            m_lampId = m_lamp->GetId();

            VQ::Entity* empty = Alias("Entity_Lamp", testCase.m_type, EntityAliasSpawnableLoadBehavior::LoadQueued);
            ASSERT_NE(empty, nullptr);
            EXPECT_TRUE(empty->GetName().empty());
            EXPECT_TRUE(empty->GetComponents().empty());
            EXPECT_NE(empty->GetId(), m_lampId);
            // Saved before the conversion, since a merge overwrites the id and the check after it
            // needs both candidates.
            const VQ::EntityId ownId = empty->GetId();
            EXPECT_EQ(Find(m_target, "Entity_Lamp"), empty) << "the alias entity carries the source entity's alias";

            ConvertBoth();
            // The run-time list puts a Keep of the source entity in front of what is added to it.
            const std::vector<Spawnable::EntityAlias> aliases = Committed();
            ASSERT_EQ(aliases.size(), 2u);
            EXPECT_EQ(aliases[0].m_aliasType, Spawnable::EntityAliasType::Keep);
            EXPECT_EQ(aliases[1].m_aliasType, testCase.m_runtimeType);
            EXPECT_TRUE(aliases[1].m_queueLoad);
            const VQ::Entity* inTarget = InTarget("");
            ASSERT_NE(inTarget, nullptr);
            // AddEmpty lives beside the source entity and keeps its own id, while MergeEmpty
            // becomes part of that entity and therefore takes its id.
            EXPECT_EQ(inTarget->GetId(), testCase.m_takesSourceId ? m_lampId : ownId);
            const auto& dependencies = m_context->GetRegisteredProductAssetDependencies();
            ASSERT_EQ(dependencies.count(m_sourceSpawnable->GetId()), 1u);
            // A queued load is requested through the flag on the alias, so the dependency is
            // registered but does not load the target by itself.
            EXPECT_EQ(dependencies.find(m_sourceSpawnable->GetId())->second.m_loadBehavior, AssetLoadBehavior::NoLoad);
        }
    }

    TEST_F(SpawnableEntityAliasesTest, AliasesThatCannotBeMadeRegisterNothing)
    {
        EXPECT_EQ(Alias("Entity_Missing", EntityAliasType::CloneReplace), nullptr);
        // Here the entity name exists in the root, but the instance in front of it does not. The
        // lookup must fail as a whole and not fall back to the root's Entity_Lamp.
        EXPECT_EQ(Alias("Instance_X/Entity_Lamp", EntityAliasType::CloneReplace), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << "an unknown path is no error";

        const std::string id = m_lampId.ToString().c_str();
        // Suppress yields no entity for the target, so the call reports the missing replacement
        // and returns null, unlike an unknown path, which stays silent.
        EXPECT_EQ(Alias("Entity_Lamp", EntityAliasType::Suppress), nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "A replacement for entity with id " + id + " could not be created." }));
        m_trace.Clear();
        // A value outside the enumeration gives two messages in this order: first the invalid
        // type, then the replacement that could not be created because of it.
        EXPECT_EQ(Alias("Entity_Lamp", static_cast<EntityAliasType>(9)), nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Invalid PrefabProcessorContext::EntityAliasType type (9) provided.",
                                         "A replacement for entity with id " + id + " could not be created." }));
        // The refused calls leave both documents as they were: the lamp is still in the source and
        // nothing took its alias in the target.
        EXPECT_EQ(Find(m_source, "Entity_Lamp"), m_lamp);
        EXPECT_EQ(Find(m_target, "Entity_Lamp"), nullptr);

        m_trace.Clear();
        // Converting anyway shows that no half-registered alias is left in the context: it would
        // appear as a list entry, a dependency or a message.
        ConvertBoth();
        EXPECT_TRUE(Committed().empty());
        EXPECT_TRUE(m_context->GetRegisteredProductAssetDependencies().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableEntityAliasesTest, AMoveIntoATakenAliasPutsTheEntityBackInTheSource)
    {
        // Takes the alias Entity_Lamp in the target beforehand. The moved entity would need the
        // same alias there, so the insertion is refused after the lamp has already left the
        // source.
        VQ::Entity* occupant = Add(m_target, "Lamp", VQ::EntityId(), 0);
        EXPECT_EQ(Alias("Entity_Lamp", EntityAliasType::MoveReplace), nullptr);
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
        // Address, id and component count together show that the move was undone completely and no
        // placeholder was left in the lamp's place.
        EXPECT_EQ(Find(m_source, "Entity_Lamp"), m_lamp);
        EXPECT_EQ(m_lamp->GetId(), m_lampId);
        EXPECT_EQ(m_lamp->GetComponents().size(), 2u);
        EXPECT_EQ(Find(m_target, "Entity_Lamp"), occupant);

        m_trace.Clear();
        ConvertBoth();
        EXPECT_TRUE(Committed().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableEntityAliasesTest, AnEntityOfANestedInstanceIsAliasedByItsPathFromTheDocument)
    {
        Instance& nested = m_source.GetInstance().AddInstance(
            std::make_unique<Instance>(InstanceOptionalReference(m_source.GetInstance()), "Instance_N", EntityIdInstanceRelationship::Shared));
        // The instance argument places Deep in the nested instance, so the alias Entity_Deep is
        // unknown to the root and the path below has to name Instance_N first. The id is copied
        // because the entity is not needed again.
        const VQ::EntityId deepId = Add(m_source, "Deep", VQ::EntityId(), 3, &nested)->GetId();

        VQ::Entity* clone = Alias("Instance_N/Entity_Deep", EntityAliasType::CloneReplace);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(ReferenceOf(*clone)->m_value, 3);
        // The clone lands in the root instance of the target under the last part of the path; the
        // nesting of the source is not repeated there.
        EXPECT_EQ(Find(m_target, "Entity_Deep"), clone);

        ConvertBoth();
        const std::vector<Spawnable::EntityAlias> aliases = Committed();
        ASSERT_EQ(aliases.size(), 1u);
        // Conversion detaches the entities of the whole hierarchy into one flat list, so an entity
        // of a nested instance has an index like any other.
        EXPECT_EQ(aliases[0].m_sourceIndex, SpawnableUtils::FindEntityIndex(deepId, *m_sourceSpawnable));
        EXPECT_NE(aliases[0].m_sourceIndex, SpawnableUtils::InvalidEntityIndex);
        EXPECT_EQ(InTarget("Deep")->GetId(), deepId);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableEntityAliasesTest, AliasesOfOneSourceShareItsListAndKeepTheirRegistrationOrder)
    {
        using Load = EntityAliasSpawnableLoadBehavior;
        // A second target document gives the one source two different spawnables to depend on.
        PrefabDocument second("Second");
        // Tags 1, 2 and 3 number the registrations, which alternate between the targets: 1 to
        // Target, 2 to Second, 3 to Target. Grouping by target instead of keeping the order would
        // show up in the tags read back.
        ASSERT_NE(m_target.CreateEntityAlias(m_source, "Entity_Lamp", EntityAliasType::AddEmpty, Load::LoadNone, VQ::Crc32(1u), *m_context), nullptr);
        ASSERT_NE(second.CreateEntityAlias(m_source, "Entity_Lamp", EntityAliasType::AddEmpty, Load::LoadNone, VQ::Crc32(2u), *m_context), nullptr);
        ASSERT_NE(m_target.CreateEntityAlias(m_source, "Entity_Bulb", EntityAliasType::CloneReplace, Load::LoadNone, VQ::Crc32(3u), *m_context),
            nullptr);
        // Written out because ConvertBoth handles just two documents; the three conversions still
        // have to finish before ResolveLinks.
        m_sourceSpawnable = Convert(m_source, 1);
        m_targetSpawnable = Convert(m_target, 2);
        const std::unique_ptr<Spawnable> secondSpawnable = Convert(second, 3);
        m_context->ResolveLinks();

        // The run-time list is ordered by source entity; aliases of one entity and type keep their order.
        std::vector<VQ::u32> added;
        std::vector<VQ::u32> replaced;
        for (const Spawnable::EntityAlias& alias : Committed())
        {
            // Sorts the tags by alias type. The Keep entry that precedes the additions to the lamp
            // matches neither branch and is left out.
            if (alias.m_aliasType == Spawnable::EntityAliasType::Additional)
            {
                added.push_back(static_cast<VQ::u32>(alias.m_tag));
                EXPECT_EQ(alias.m_sourceIndex, SpawnableUtils::FindEntityIndex(m_lampId, *m_sourceSpawnable));
            }
            else if (alias.m_aliasType == Spawnable::EntityAliasType::Replace)
            {
                replaced.push_back(static_cast<VQ::u32>(alias.m_tag));
            }
        }
        EXPECT_EQ(added, (std::vector<VQ::u32>{ 1, 2 }));
        EXPECT_EQ(replaced, (std::vector<VQ::u32>{ 3 }));
        // Three aliases give two dependencies: tags 1 and 3 share the pair of source and target,
        // and tag 2 adds the pair of source and second.
        EXPECT_EQ(m_context->GetRegisteredProductAssetDependencies().count(m_sourceSpawnable->GetId()), 2u) << "one dependency per pair";
        EXPECT_TRUE(m_trace.Asserts().empty()) << "a second lock of the source list would have been refused";
    }

    TEST_F(SpawnableEntityAliasesTest, AnAliasWhoseEntityIsGoneIsRefusedAndTheOthersAreCommitted)
    {
        // The lamp's alias loses one of its entities: from a document before it becomes a spawnable,
        // or from a spawnable before the links are resolved (as a processor that strips entities
        // does). That alias alone is reported and left out; the bulb's alias is committed as usual.
        enum class Loses
        {
            SourceDocument,
            TargetDocument,
            SourceSpawnable,
            TargetSpawnable
        };
        // The name is just for SCOPED_TRACE, so a failure in the loop tells which case it belongs
        // to.
        struct Case
        {
            Loses m_loses;
            const char* m_name;
        };
        const Case cases[] = {
            { Loses::SourceDocument, "source document" },
            { Loses::TargetDocument, "target document" },
            { Loses::SourceSpawnable, "source spawnable" },
            { Loses::TargetSpawnable, "target spawnable" },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            m_context.reset();
            m_context = std::make_unique<PrefabProcessorContext>(m_sourceUuid);
            m_source = PrefabDocument("Source");
            m_target = PrefabDocument("Target");
            m_lamp = Add(m_source, "Lamp", VQ::EntityId(), 5);
            // Unlike in SetUp, Bulb has no parent here, so losing the lamp takes nothing away from
            // the bulb or its alias.
            m_bulb = Add(m_source, "Bulb", VQ::EntityId(), 0);
            m_lampId = m_lamp->GetId();
            const VQ::EntityId bulbId = m_bulb->GetId();
            // The clone's own id is kept because the target knows the entity by it until the links
            // are resolved; m_lampId would not find it there.
            const VQ::EntityId lampCloneId = Alias("Entity_Lamp", EntityAliasType::CloneReplace, EntityAliasSpawnableLoadBehavior::LoadNone, 7)->GetId();
            ASSERT_NE(Alias("Entity_Bulb", EntityAliasType::CloneReplace, EntityAliasSpawnableLoadBehavior::LoadNone, 8), nullptr);
            m_trace.Clear();

            std::vector<std::string> expected;
            if (testCase.m_loses == Loses::SourceDocument)
            {
                // Detaching hands back the owning pointer, and reset destroys the entity at once.
                // The alias stays registered in the context, so it now names an entity that the
                // conversion cannot find.
                m_source.GetInstance().DetachEntity(m_lampId).reset();
                expected.push_back("Entity 'Entity_Lamp' was not found in Prefab Instance created from 'Source' even though it was previously found.");
            }
            if (testCase.m_loses == Loses::TargetDocument)
            {
                // The two document cases are noticed while Convert resolves the alias ends, so the
                // loss has to happen before the conversions below.
                m_target.GetInstance().DetachEntity(lampCloneId).reset();
                expected.push_back("Entity 'Entity_Lamp' was not found in Prefab Instance created from 'Target' even though it was previously found.");
            }
            m_sourceSpawnable = Convert(m_source, 1);
            m_targetSpawnable = Convert(m_target, 2);
            const auto drop = [](Spawnable& spawnable, VQ::EntityId id)
            {
                // Erasing destroys the entity and shifts those behind it: with Lamp at 0 and Bulb
                // at 1, Bulb moves to 0. An index taken before this point would be stale, so
                // indices must be worked out in ResolveLinks.
                std::erase_if(spawnable.GetEntities(), [id](const std::unique_ptr<VQ::Entity>& entity) { return entity->GetId() == id; });
            };
            if (testCase.m_loses == Loses::SourceSpawnable)
            {
                // The two spawnable cases come after both conversions, when the alias ends were
                // already found in the documents, so the message comes from turning the ids into
                // indices.
                drop(*m_sourceSpawnable, m_lampId);
                expected.push_back("Entity " + std::to_string(VQ::u64(m_lampId)) + " not found in source spawnable while resolving to index.");
            }
            if (testCase.m_loses == Loses::TargetSpawnable)
            {
                drop(*m_targetSpawnable, lampCloneId);
                expected.push_back("Entity " + std::to_string(VQ::u64(lampCloneId)) + " not found in target spawnable while resolving to index.");
            }
            m_context->ResolveLinks();

            // Comparing the whole list also rules out further messages, such as a second report
            // for the same alias or one for the bulb.
            EXPECT_EQ(m_trace.Asserts(), expected);
            const std::vector<Spawnable::EntityAlias> aliases = Committed();
            EXPECT_EQ(aliases.size(), 1u);
            // Found by tag 8 and not by position, so the checks below cannot pick up the lamp's
            // alias, which has tag 7.
            const auto bulbAlias =
                std::find_if(aliases.begin(), aliases.end(), [](const Spawnable::EntityAlias& alias) { return alias.m_tag == VQ::Crc32(8u); });
            ASSERT_NE(bulbAlias, aliases.end());
            EXPECT_EQ(bulbAlias->m_sourceIndex, SpawnableUtils::FindEntityIndex(bulbId, *m_sourceSpawnable));
            EXPECT_EQ(InTarget("Bulb")->GetId(), bulbId);
            // The clone is still in the target when the source lost its entity, and gone when the
            // target did, hence the condition. Where it exists, it must keep its own id, because
            // taking the lamp's id belongs to a link that was refused.
            if (const VQ::Entity* lampClone = InTarget("Lamp"))
            {
                EXPECT_EQ(lampClone->GetId(), lampCloneId) << "a refused alias rewrites no id";
            }
            // The bulb's alias alone is enough to register the pair of source and target, so the
            // refused alias does not cost the source its dependency.
            EXPECT_EQ(m_context->GetRegisteredProductAssetDependencies().count(m_sourceSpawnable->GetId()), 1u);
        }
    }

    TEST_F(SpawnableEntityAliasesTest, EntityIndicesAreFirstPositionsOrTheInvalidIndex)
    {
        Spawnable spawnable;
        spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(4), "a"));
        spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(9), "b"));
        // Repeats id 9 so that the ids 4, 9, 9 sit at positions 0, 1, 2. The search for 9 must
        // then give 1, the first match, and 5 matches none.
        spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(9), "c"));
        EXPECT_EQ(SpawnableUtils::FindEntityIndex(VQ::EntityId(4), spawnable), 0u);
        EXPECT_EQ(SpawnableUtils::FindEntityIndex(VQ::EntityId(9), spawnable), 1u);
        EXPECT_EQ(SpawnableUtils::FindEntityIndex(VQ::EntityId(5), spawnable), SpawnableUtils::InvalidEntityIndex);
    }
} // namespace
