/*
 * Tests the views over spawned entities and the container that wraps a spawn ticket. The views are
 * checked directly on small arrays. The container talks to a fake spawner, which writes each
 * request down as text with its ticket number and priority and holds barriers back until
 * ProcessBarriers is called. That lets a test look at the state between a request and its
 * completion, which matters for Clear, Reset and Alert.
 */
#include <VqFramework/Spawnable/SpawnableEntitiesContainer.h>
#include <VqFramework/Spawnable/SpawnableEntityContainerView.h>

#include <Spawnable/FakeSpawnableEntities.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace SpawnableEntitiesContainerTests
{
    using VqFramework::SpawnableEntitiesContainer;
    using VqFramework::Spawnable;

    TEST(SpawnableEntityViews, AnIndexViewWalksEntitiesAndIndicesTogether)
    {
        VQ::Entity a, b, c;
        VQ::Entity* entities[] = { &a, &b, &c };
        // The indices are neither sorted nor equal to the positions, so a view that returned the
        // position instead of the stored index would fail.
        VQ::u32 indices[] = { 4, 0, 7 };
        // The count of 3 applies to both arrays, which the view walks in parallel and does not
        // copy into one list beforehand.
        const VqFramework::SpawnableConstIndexEntityContainerView view(entities, indices, 3);
        std::vector<std::pair<const VQ::Entity*, VQ::u32>> seen;
        for (auto it = view.begin(); it != view.end(); ++it)
        {
            seen.emplace_back(it->GetEntity(), it->GetIndex());
        }
        EXPECT_EQ(seen, (std::vector<std::pair<const VQ::Entity*, VQ::u32>>{ { &a, 4 }, { &b, 0 }, { &c, 7 } }));
        auto last = view.end();
        // Stepping back from the end must move both pointers: entity c and index 7.
        EXPECT_EQ((*--last).GetIndex(), 7u);
        auto first = view.begin();
        // The postfix form returns the old position, index 4, while the iterator itself moves on
        // to index 0.
        EXPECT_EQ((first++)->GetIndex(), 4u);
        EXPECT_EQ(first->GetIndex(), 0u);
    }

    TEST(SpawnableEntityViews, OutOfBoundsIndexingAndReversedRangesAreReported)
    {
        VqTest::RecordingTrace trace;
        VQ::Entity a, b;
        VQ::Entity* entities[] = { &a, &b };
        // One view is built from a pair of pointers and the other from a pointer and a count; both
        // have a size of 2.
        VqFramework::SpawnableEntityContainerView view(entities, entities + 2);
        const VqFramework::SpawnableConstEntityContainerView constView(entities, size_t{ 2 });
        EXPECT_EQ(view[1], &b);
        // Index 2 equals the size, the first value out of bounds. It gives null and an assert and
        // does not read past the array.
        EXPECT_EQ(view[2], nullptr);
        EXPECT_EQ(constView[2], nullptr);
        // A begin past the end would give a negative length, so the view becomes empty and a loop
        // over it does nothing.
        EXPECT_TRUE(VqFramework::SpawnableEntityContainerView(entities + 2, entities).empty());
        EXPECT_TRUE(VqFramework::SpawnableConstEntityContainerView(entities + 2, entities).empty());
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Index 2 is out of bounds (size: 2) for Spawnable Entity Container View",
                                       "Index 2 is out of bounds (size: 2) for Spawnable Const Entity Container View",
                                       "SpawnableEntityContainerView created with a begin that's past the end.",
                                       "SpawnableConstEntityContainerView created with a begin that's past the end." }));
    }

    // Provides the fake spawner, the trace and an asset id shared by the references of a test. The
    // containers are locals of the tests, so they are destroyed before the spawner they send
    // requests to.
    class SpawnableEntitiesContainerTest : public ::testing::Test
    {
    protected:
        VQ::Data::Asset<Spawnable> Reference(const char* hint)
        {
            // The reference has an id, a type and a hint but no data behind it. That is enough for
            // the container to count as set.
            return VQ::Data::Asset<Spawnable>(m_id, VQ::VqTypeInfo<Spawnable>::Uuid(), hint);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::FakeSpawnableEntities m_spawner;
        // The id is fixed so that the asset events in the reload test can be addressed to the very
        // asset the container refers to.
        VQ::Data::AssetId m_id{ VQ::Uuid::CreateString("{6B4D2A10-0000-4000-8000-0000000000AA}"), 0 };
    };

    TEST_F(SpawnableEntitiesContainerTest, ForwardsRequestsWithItsTicketAndDefaultOptions)
    {
        SpawnableEntitiesContainer container(Reference("crate.spawnable"));
        ASSERT_TRUE(container.IsSet());
        VqFramework::SpawnAllEntitiesOptionalArgs urgent;
        // The expected text shows this as "@3". The calls without arguments show the default
        // priority, "@128".
        urgent.m_priority = 3;
        container.SpawnAllEntities(urgent);
        // The recorded text holds the number of indices, 2 in this case, and not the indices
        // themselves.
        container.SpawnEntities({ 0, 2 });
        container.DespawnAllEntities();
        EXPECT_EQ(m_spawner.m_requests, (std::vector<std::string>{ "SpawnAllEntities #1 @3", "SpawnEntities 2 referencing #1 @128",
                                            "DespawnAllEntities #1 @128" }));
    }

    TEST_F(SpawnableEntitiesContainerTest, ClearHandsTheTicketToABarrierAndAdvancesTheGenerationOnce)
    {
        SpawnableEntitiesContainer container(Reference("crate.spawnable"));
        EXPECT_EQ(container.GetCurrentGeneration(), 1u);
        // The first call hands ticket #1 to a barrier and raises the generation from 1 to 2. The
        // second finds nothing set, so it adds neither a request nor a generation.
        container.Clear();
        container.Clear();
        EXPECT_FALSE(container.IsSet());
        EXPECT_EQ(container.GetCurrentGeneration(), 2u);
        EXPECT_EQ(m_spawner.m_requests, (std::vector<std::string>{ "Barrier #1 @128" }));
        EXPECT_EQ(m_spawner.References(1), 1) << "the queued barrier keeps the ticket";
        m_spawner.ProcessBarriers();
        EXPECT_EQ(m_spawner.References(1), 0) << "released once the barrier has run";
    }

    TEST_F(SpawnableEntitiesContainerTest, AnUnsetContainerSubmitsNothing)
    {
        SpawnableEntitiesContainer container;
        // Clearing an unset container is silent and leaves the generation at 1, unlike the four
        // calls that follow, which each raise an assert.
        container.Clear();
        EXPECT_EQ(container.GetCurrentGeneration(), 1u);
        container.SpawnAllEntities();
        container.SpawnEntities({ 1 });
        container.DespawnAllEntities();
        bool alerted = false;
        container.Alert([&](VQ::u32) { alerted = true; }, SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Skip);
        EXPECT_TRUE(m_spawner.m_requests.empty());
        m_spawner.ProcessBarriers();
        EXPECT_FALSE(alerted);
        const std::vector<std::string> asserts = m_trace.Asserts();
        // Three spawn and despawn calls and the alert give four asserts. The text of the last one
        // is not compared.
        ASSERT_EQ(asserts.size(), 4u);
        EXPECT_EQ(asserts[0], "Calling SpawnAllEntities on a Spawnable container that's not set.");
        EXPECT_EQ(asserts[1], "Calling SpawnEntities on a Spawnable container that's not set.");
        EXPECT_EQ(asserts[2], "Calling DespawnEntities on a Spawnable container that's not set.");
    }

    TEST_F(SpawnableEntitiesContainerTest, AnAlertReportsTheGenerationOfItsTimeSoAResetShowsUp)
    {
        SpawnableEntitiesContainer container(Reference("crate.spawnable"));
        // The container starts at generation 1 with ticket #1. This reset sends #1 off with a
        // barrier and moves on to generation 2 with ticket #2.
        container.Reset(Reference("crate.spawnable"));
        std::vector<VQ::u32> generations;
        // Skip ends up as a plain barrier. Check, in the next call, becomes a load barrier that
        // also looks at the alias targets.
        container.Alert([&](VQ::u32 generation) { generations.push_back(generation); }, SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Skip);
        container.Alert([&](VQ::u32 generation) { generations.push_back(generation); }, SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Check);
        // The second reset comes before the barriers are processed. Both alerts still report 2,
        // the generation at the time they were requested, which the caller can compare with the
        // current 3.
        container.Reset(Reference("crate.spawnable"));
        m_spawner.ProcessBarriers();
        EXPECT_EQ(generations, (std::vector<VQ::u32>{ 2, 2 }));
        EXPECT_EQ(container.GetCurrentGeneration(), 3u) << "the caller sees the container moved on";
        EXPECT_EQ(m_spawner.m_requests, (std::vector<std::string>{ "Barrier #1 @128", "Barrier #2 @128", "LoadBarrier checking aliases #2 @128",
                                            "Barrier #2 @128" }));
    }

    TEST_F(SpawnableEntitiesContainerTest, AReloadOfTheSpawnableRespawnsThroughTheTicket)
    {
        SpawnableEntitiesContainer container(Reference("crate.spawnable"));
        // The data carries m_id, the same id the container was set to, so that the events below
        // concern its asset.
        auto spawnable = std::make_unique<Spawnable>(m_id, VQ::Data::AssetStatus::Ready);
        spawnable->Acquire(); // owned here, not by the references
        VQ::Data::Asset<VQ::Data::AssetData> asset(spawnable.get(), VQ::Data::AssetLoadBehavior::Default);
        // The ready event must not lead to a request: two events are sent, and the log holds one
        // entry, the reload.
        VQ::Data::AssetBus::Event(m_id, &VQ::Data::AssetEvents::OnAssetReady, asset);
        VQ::Data::AssetBus::Event(m_id, &VQ::Data::AssetEvents::OnAssetReloaded, asset);
        EXPECT_EQ(m_spawner.m_requests, (std::vector<std::string>{ "ReloadSpawnable  #1 @128" }));
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "Spawnables: Reloading spawnable ''.\n" }));

        container.Clear();
        VQ::Data::AssetBus::Event(m_id, &VQ::Data::AssetEvents::OnAssetReloaded, asset);
        // The second entry is the barrier from Clear. A third would mean that the container still
        // reacted to the reload event.
        EXPECT_EQ(m_spawner.m_requests.size(), 2u) << "a cleared container no longer follows the asset";
        asset = {};
    }
} // namespace SpawnableEntitiesContainerTests
