/*
 * Checks the context that processors share during a conversion: the prefabs in it, the
 * dependencies between products, entity aliases and the success flag. Names and alias load
 * behaviours are turned into asset ids and asset load behaviours as they are registered, while
 * aliases wait until ResolveLinks writes them into their source spawnable. The context also serves
 * as the global entity id path mapper, a role that belongs to the first one alive. The tests
 * therefore watch lifetimes and the order of calls as well as results.
 */
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using VQ::Data::AssetId;
    using VQ::Data::AssetLoadBehavior;

    class PrefabProcessorContextTest : public ::testing::Test
    {
    protected:
        // Records from before the test body starts, so a test can check for an expected assert or
        // for the absence of any.
        VqTest::RecordingTrace m_trace;
        VQ::Uuid m_source = VQ::Uuid::CreateName("level source");
    };

    TEST_F(PrefabProcessorContextTest, ARepeatedDependencyKeepsTheStrongerLoadBehaviourInOneEntry)
    {
        // Both orders are tried, so neither "the last one wins" nor "the first one wins" would
        // pass: PreLoad has to remain whether it comes before or after NoLoad.
        const std::pair<AssetLoadBehavior, AssetLoadBehavior> orders[] = {
            { AssetLoadBehavior::PreLoad, AssetLoadBehavior::NoLoad },
            { AssetLoadBehavior::NoLoad, AssetLoadBehavior::PreLoad },
        };
        for (const auto& [first, second] : orders)
        {
            PrefabProcessorContext context(m_source);
            const AssetId depending(m_source, 1);
            const AssetId dependency(m_source, 2);
            EXPECT_TRUE(context.RegisterProductAssetDependency(depending, dependency, first));
            EXPECT_TRUE(context.RegisterProductAssetDependency(depending, dependency, second));
            // A second dependency registered without a load behaviour, which counts as NoLoad. It
            // shows that only equal pairs are merged: three registrations leave two entries, for
            // sub ids 2 and 3.
            context.RegisterProductAssetDependency(depending, AssetId(m_source, 3));
            const auto& dependencies = context.GetRegisteredProductAssetDependencies();
            ASSERT_EQ(dependencies.count(depending), 2u);
            // Walks the entries of one key and tells them apart by asset id, so their order does
            // not matter.
            for (auto [entry, end] = dependencies.equal_range(depending); entry != end; ++entry)
            {
                EXPECT_EQ(entry->second.m_loadBehavior,
                    entry->second.m_assetId == dependency ? AssetLoadBehavior::PreLoad : AssetLoadBehavior::NoLoad);
            }
        }
    }

    TEST_F(PrefabProcessorContextTest, SpawnableDependenciesAreBetweenTheProductsNamedAfterThePrefabs)
    {
        PrefabProcessorContext context(m_source);
        // Both sides are given as prefab names. "A" stands for the product "A.spawnable" under the
        // uuid of the context's source, which is how the ids a and b are computed below.
        context.RegisterSpawnableProductAssetDependency("A", "B", EntityAliasSpawnableLoadBehavior::LoadAsDependency);
        // Here the target is a complete asset id and is taken as it is, so its sub id stays 77.
        // Only the depending side is built from a name.
        context.RegisterSpawnableProductAssetDependency("A", AssetId(m_source, 77), EntityAliasSpawnableLoadBehavior::LoadQueued);
        const AssetId a(m_source, ProcessedObjectStore::BuildSubId("A.spawnable"));
        const AssetId b(m_source, ProcessedObjectStore::BuildSubId("B.spawnable"));
        const auto& dependencies = context.GetRegisteredProductAssetDependencies();
        ASSERT_EQ(dependencies.count(a), 2u);
        std::vector<std::pair<VQ::u32, AssetLoadBehavior>> found;
        for (auto [entry, end] = dependencies.equal_range(a); entry != end; ++entry)
        {
            EXPECT_EQ(entry->second.m_assetId.m_guid, m_source);
            found.emplace_back(entry->second.m_assetId.m_subId, entry->second.m_loadBehavior);
        }
        // The sub id of B is computed from text, so whether it is above or below 77 is not known
        // here. Sorting both lists the same way removes the question.
        std::sort(found.begin(), found.end());
        std::vector<std::pair<VQ::u32, AssetLoadBehavior>> expected{ { b.m_subId, AssetLoadBehavior::PreLoad }, { 77, AssetLoadBehavior::NoLoad } };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }

    TEST_F(PrefabProcessorContextTest, AliasLoadBehavioursMapToAssetLoadBehaviours)
    {
        EXPECT_EQ(PrefabProcessorContext::ToAssetLoadBehavior(EntityAliasSpawnableLoadBehavior::LoadNone), AssetLoadBehavior::NoLoad);
        // LoadQueued gives the same result as LoadNone: neither makes the target load together
        // with the product that depends on it.
        EXPECT_EQ(PrefabProcessorContext::ToAssetLoadBehavior(EntityAliasSpawnableLoadBehavior::LoadQueued), AssetLoadBehavior::NoLoad);
        EXPECT_EQ(PrefabProcessorContext::ToAssetLoadBehavior(EntityAliasSpawnableLoadBehavior::LoadAsDependency), AssetLoadBehavior::PreLoad);
    }

    TEST_F(PrefabProcessorContextTest, OnlyTheFirstLivingContextIsThePathMapper)
    {
        // Held by pointer so that the test can choose when this context is destroyed, which is
        // what the last check needs.
        auto first = std::make_unique<PrefabProcessorContext>(m_source);
        EXPECT_EQ(VQ::Interface<EntityIdPathMapperInterface>::Get(), first.get());
        {
            // A second context must leave the registration alone both when it is created and when
            // it is destroyed. If its destructor cleared the interface regardless, the check after
            // this scope would find null while the first is still alive.
            PrefabProcessorContext second(m_source);
            EXPECT_EQ(VQ::Interface<EntityIdPathMapperInterface>::Get(), first.get());
        }
        EXPECT_EQ(VQ::Interface<EntityIdPathMapperInterface>::Get(), first.get());

        EntityIdPathMapperInterface* mapper = VQ::Interface<EntityIdPathMapperInterface>::Get();
        // An id with no path yields an empty path and not an error.
        EXPECT_TRUE(mapper->GetHashedPathUsedForEntityIdGeneration(VQ::EntityId(5)).empty());
        mapper->SetHashedPathUsedForEntityIdGeneration(VQ::EntityId(5), "Instance_[1]/Entity_[2]");
        // Setting the same id again replaces the path: Entity_[2] is gone and Entity_[3] is what
        // the mapper returns.
        mapper->SetHashedPathUsedForEntityIdGeneration(VQ::EntityId(5), "Instance_[1]/Entity_[3]");
        EXPECT_EQ(mapper->GetHashedPathUsedForEntityIdGeneration(VQ::EntityId(5)).Native(), "Instance_[1]/Entity_[3]");
        // Destroying the registered context must clear the interface, or later users would reach a
        // dead object.
        first.reset();
        EXPECT_EQ(VQ::Interface<EntityIdPathMapperInterface>::Get(), nullptr);
    }

    // A processor that reads the documents may still hold the context for change and add one from inside the
    // read-only listing: the listing gives the documents that were there when it began, each once.
    TEST_F(PrefabProcessorContextTest, AReadOnlyListingCallbackMayAddAPrefab)
    {
        PrefabProcessorContext context(m_source);
        for (const char* name : { "A", "B", "C", "D" })
        {
            ASSERT_TRUE(context.AddPrefab(PrefabDocument(name)));
        }
        // The const reference selects the read-only listing, while the callback changes the same
        // object through context.
        const PrefabProcessorContext& reader = context;
        std::vector<std::string> listed;
        int added = 0;
        reader.ListPrefabs(
            [&](const PrefabDocument& document)
            {
                // Each visit adds one prefab, so visiting A, B, C and D creates Added0 to Added3.
                // If the listing also picked up the new ones, each would add another and the loop
                // would not end.
                const std::string name = "Added" + std::to_string(added++);
                EXPECT_TRUE(context.AddPrefab(PrefabDocument(name.c_str())));
                // The document handed over stays where it is while the callback runs, also after an addition.
                listed.emplace_back(document.GetName().c_str());
            });
        EXPECT_EQ(listed, (std::vector<std::string>{ "A", "B", "C", "D" }));
        listed.clear();
        reader.ListPrefabs([&](const PrefabDocument& document) { listed.emplace_back(document.GetName().c_str()); });
        // The second pass sees all eight, with the additions behind the originals in the order in
        // which they were made.
        EXPECT_EQ(listed, (std::vector<std::string>{ "A", "B", "C", "D", "Added0", "Added1", "Added2", "Added3" }));
    }

    TEST_F(PrefabProcessorContextTest, TheSuccessFlagOnlyFallsAndPostProcessHandlersHearEverySpawnable)
    {
        PrefabProcessorContext context(m_source);
        EXPECT_TRUE(context.HasCompletedSuccessfully());
        context.ErrorEncountered();
        EXPECT_FALSE(context.HasCompletedSuccessfully());

        // Declared before the handler, which captures it by reference, so it also outlives the
        // handler.
        std::vector<std::string> heard;
        PrefabProcessorContext::PrefabSpawnablePostProcessEvent::Handler handler(
            [&heard](const VQStd::string& name, VqFramework::Spawnable&) { heard.emplace_back(name.c_str()); });
        context.AddPrefabSpawnablePostProcessEventHandler(handler);
        // An empty spawnable is enough here, because the handler looks only at the name sent along
        // with it.
        VqFramework::Spawnable spawnable;
        context.SendSpawnablePostProcessEvent("Level", spawnable);
        EXPECT_EQ(heard, (std::vector<std::string>{ "Level" }));

        // A default-constructed handler has no callback to run. Adding it has to be reported by an
        // assert when it is added, before any event is sent.
        PrefabProcessorContext::PrefabSpawnablePostProcessEvent::Handler empty;
        context.AddPrefabSpawnablePostProcessEventHandler(empty);
        EXPECT_TRUE(m_trace.HasAssert("Handler callback is null"));
    }

    TEST_F(PrefabProcessorContextTest, ResolvedAliasesAreCommittedToTheSourceSpawnableWithTheirDependency)
    {
        PrefabProcessorContext context(m_source);
        VqFramework::Spawnable source(AssetId(m_source, 1), VQ::Data::AssetStatus::Ready);
        VqFramework::Spawnable target(AssetId(m_source, 2), VQ::Data::AssetStatus::Ready);
        // The entities have different ids, 10 and 20, but each is the first in its own spawnable.
        // Both ids therefore resolve to index 0.
        source.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(10), "s"));
        target.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(20), "t"));
        EntityAliasStore alias;
        // Emplace selects the form of link that names a spawnable and an entity id directly, so no
        // prefab document is needed for this alias.
        alias.m_source.emplace<EntityAliasSpawnableLink>(source, VQ::EntityId(10));
        alias.m_target.emplace<EntityAliasSpawnableLink>(target, VQ::EntityId(20));
        alias.m_tag = 9;
        alias.m_aliasType = VqFramework::Spawnable::EntityAliasType::Disable;
        alias.m_loadBehavior = EntityAliasSpawnableLoadBehavior::LoadAsDependency;
        // Registering only queues the alias. The source spawnable is given its alias in
        // ResolveLinks, which has to run before the aliases are read.
        context.RegisterSpawnableEntityAlias(std::move(alias));
        context.ResolveLinks();

        auto aliases = source.TryGetAliasesConst();
        ASSERT_TRUE(aliases.IsValid());
        ASSERT_EQ(std::distance(aliases.begin(), aliases.end()), 1);
        const VqFramework::Spawnable::EntityAlias& committed = *aliases.begin();
        EXPECT_EQ(committed.m_spawnable.GetId(), target.GetId());
        EXPECT_EQ(committed.m_tag, VQ::Crc32(9u));
        EXPECT_EQ(committed.m_sourceIndex, 0u);
        EXPECT_EQ(committed.m_targetIndex, 0u);
        // The target is to be loaded as a dependency, so the alias does not ask for a queued load
        // as well. The PreLoad entry checked below carries the request.
        EXPECT_FALSE(committed.m_queueLoad);
        EXPECT_EQ(committed.m_aliasType, VqFramework::Spawnable::EntityAliasType::Disable);
        const auto& dependencies = context.GetRegisteredProductAssetDependencies();
        ASSERT_EQ(dependencies.count(source.GetId()), 1u);
        EXPECT_EQ(dependencies.find(source.GetId())->second.m_assetId, target.GetId());
        EXPECT_EQ(dependencies.find(source.GetId())->second.m_loadBehavior, AssetLoadBehavior::PreLoad);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
    TEST_F(PrefabProcessorContextTest, AnAliasThatNeedsItsTargetLoadedKeepsTheTargetAPreloadBesideOthers)
    {
        // Two aliases between the same spawnables: the one that needs its target loaded with the source must
        // keep the target a preloaded dependency whichever alias comes first.
        using Behaviour = EntityAliasSpawnableLoadBehavior;
        // The first two pairs are the same behaviours in opposite order. The third sets the
        // dependency against LoadQueued, which also maps to NoLoad and so could weaken the entry
        // in the same way.
        const std::pair<Behaviour, Behaviour> orders[] = {
            { Behaviour::LoadAsDependency, Behaviour::LoadNone },
            { Behaviour::LoadNone, Behaviour::LoadAsDependency },
            { Behaviour::LoadAsDependency, Behaviour::LoadQueued },
        };
        for (const auto& [first, second] : orders)
        {
            // A new context and new spawnables for each pair, so that a PreLoad left by one pair
            // cannot hide a failure in the next.
            PrefabProcessorContext context(m_source);
            VqFramework::Spawnable source(AssetId(m_source, 1), VQ::Data::AssetStatus::Ready);
            VqFramework::Spawnable target(AssetId(m_source, 2), VQ::Data::AssetStatus::Ready);
            source.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(10), "s"));
            target.GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(20), "t"));
            for (const Behaviour behaviour : { first, second })
            {
                EntityAliasStore alias;
                alias.m_source.emplace<EntityAliasSpawnableLink>(source, VQ::EntityId(10));
                alias.m_target.emplace<EntityAliasSpawnableLink>(target, VQ::EntityId(20));
                alias.m_aliasType = VqFramework::Spawnable::EntityAliasType::Disable;
                alias.m_loadBehavior = behaviour;
                context.RegisterSpawnableEntityAlias(std::move(alias));
            }
            context.ResolveLinks();
            const auto& dependencies = context.GetRegisteredProductAssetDependencies();
            // Two aliases between the same two spawnables share one dependency entry. With the
            // pair LoadAsDependency and LoadNone, that entry has to end as PreLoad although one
            // alias alone would give NoLoad.
            ASSERT_EQ(dependencies.count(source.GetId()), 1u);
            EXPECT_EQ(dependencies.find(source.GetId())->second.m_loadBehavior, AssetLoadBehavior::PreLoad)
                << static_cast<int>(first) << "," << static_cast<int>(second);
        }
    }
} // namespace
