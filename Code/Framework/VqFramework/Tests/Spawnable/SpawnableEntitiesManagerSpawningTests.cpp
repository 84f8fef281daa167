/*
 * Checks how the manager turns templates into entities: ids and links, callbacks, index spawns,
 * aliases and reloads. The fixture's helpers queue a command, process the queue and return what
 * the completion callback received. The results are then compared with the ticket's listing, the
 * game's log and the recorded asserts. Reload tests give the old and the new data the same asset
 * id unless the mismatch itself is tested, since a different id raises an assert of its own.
 */
#include <Spawnable/SpawnableManagerFixture.h>

#include <set>

namespace
{
    using namespace VqSpawnTest;
    using Type = Spawnable::EntityAliasType;

    // Adds helpers that spawn and wait for the result, and a spawnable whose second entity links
    // to the first.
    class SpawningTest : public SpawnableManagerTest
    {
    protected:
        std::vector<const VQ::Entity*> SpawnAll(EntitySpawnTicket& ticket)
        {
            std::vector<const VQ::Entity*> spawned;
            m_manager->SpawnAllEntities(ticket, { {}, Collect(spawned) });
            // The queue has to be processed before the function returns, since the callback writes
            // into a local. Use this helper only where the spawn can complete at once; a command
            // left in the queue would later write to a vector that is gone.
            Process();
            return spawned;
        }

        std::vector<const VQ::Entity*> SpawnIndices(EntitySpawnTicket& ticket, VQStd::vector<VQ::u32> indices, bool referencePrevious = true)
        {
            std::vector<const VQ::Entity*> spawned;
            // The arguments are set by position, so the ones before referencePrevious have to be
            // written out. 128 is the usual priority.
            m_manager->SpawnEntities(ticket, std::move(indices), { {}, Collect(spawned), nullptr, 128, referencePrevious });
            Process();
            return spawned;
        }

        //! Reloaded entities reach only the callback: the test takes them back from the ticket and deletes them.
        void DeleteUnclaimed(EntitySpawnTicket& ticket)
        {
            // Claiming takes the entities off the ticket, so the ticket no longer destroys the
            // ones deleted here when it ends.
            m_manager->ClaimEntities(ticket,
                [this](EntitySpawnTicket::Id, VqFramework::SpawnableEntityContainerView view)
                {
                    for (VQ::Entity* entity : view)
                    {
                        // Entities the game knows are left to it. Deleting those here would leave
                        // the game with pointers to freed memory.
                        if (!m_game.Has(entity->GetId()))
                        {
                            delete entity;
                        }
                    }
                });
            Process();
        }

        // The third value is a link: b has the id 2 and refers to the entity with id 1, which is
        // a.
        const VQ::Data::Asset<Spawnable> m_linked = Make({ { "a", 1 }, { "b", 2, 1 } });
    };

    TEST_F(SpawningTest, CopiesGetFreshIdsAndReferToEachOther)
    {
        EntitySpawnTicket& ticket = Ticket(m_linked);
        const auto spawned = SpawnAll(ticket);
        ASSERT_EQ(spawned.size(), 2u);
        EXPECT_NE(spawned[0]->GetId(), VQ::EntityId(1));
        EXPECT_NE(spawned[1]->GetId(), VQ::EntityId(2));
        // The link is rewritten along with the ids. The template of b refers to id 1, and its copy
        // refers to the new id that a's copy was given.
        EXPECT_EQ(LinkOf(spawned[1]), spawned[0]->GetId());
        EXPECT_EQ(spawned[1]->GetEntitySpawnTicketId(), ticket.GetId());
        EXPECT_TRUE(m_game.Has(spawned[0]->GetId()) && m_game.Has(spawned[1]->GetId()));
        // The templates are cloned and not changed, so the spawnable can be spawned again with the
        // same links.
        EXPECT_EQ(LinkOf(m_linked->GetEntities()[1].get()), VQ::EntityId(1)) << "the templates stay as they are";
    }

    TEST_F(SpawningTest, ThePreInsertionCallbackSeesTheEntitiesBeforeTheGameAndTheCompletionAfter)
    {
        EntitySpawnTicket& ticket = Ticket(m_linked);
        std::vector<std::string> seen;
        auto describe = [this, &seen](const char* when, const VQ::Entity* entity)
        {
            // The ticket stamp and the presence in the game are written as 0 or 1, so one line of
            // text shows the state at the time of each callback.
            seen.push_back(std::string(when) + " " + entity->GetName().c_str() + " stamped " + std::to_string(entity->GetEntitySpawnTicketId() != 0) +
                " in game " + std::to_string(m_game.Has(entity->GetId())));
        };
        VqFramework::SpawnAllEntitiesOptionalArgs args;
        // This callback gets a view of entities that can still be changed. The new name set here
        // is the one the completion callback sees, which proves that both work on the same entity.
        args.m_preInsertionCallback = [&](EntitySpawnTicket::Id id, VqFramework::SpawnableEntityContainerView view)
        {
            EXPECT_EQ(id, ticket.GetId());
            describe("before", view[0]);
            view[0]->SetName("renamed");
        };
        args.m_completionCallback = [&](EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView view) { describe("after", view[0]); };
        // The callbacks refer to locals of this test by reference, so the command has to be
        // processed before the test ends.
        m_manager->SpawnAllEntities(ticket, std::move(args));
        Process();
        // Before insertion the entity has neither a ticket id nor a place in the game; on
        // completion it has both.
        EXPECT_EQ(seen, (std::vector<std::string>{ "before a stamped 0 in game 0", "after renamed stamped 1 in game 1" }));
    }

    TEST_F(SpawningTest, ASecondWholeSpawnMakesANewSetThatRefersToItself)
    {
        EntitySpawnTicket& ticket = Ticket(m_linked);
        const auto first = SpawnAll(ticket);
        const auto second = SpawnAll(ticket);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_NE(second[0]->GetId(), first[0]->GetId());
        EXPECT_NE(second[1]->GetId(), first[1]->GetId());
        // The second set has a mapping of its own: its b refers to its own a, not to the a of the
        // first set.
        EXPECT_EQ(LinkOf(second[1]), second[0]->GetId());
        EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "a", 0 }, { "b", 1 }, { "a", 0 }, { "b", 1 } }));

        // No longer only one whole spawn: a reload rebuilds every stored index.
        m_manager->ReloadSpawnable(ticket, m_linked);
        Process();
        // The ticket holds the indices 0, 1, 0, 1, and each is rebuilt, so four entities are
        // listed. Treating this as a single whole spawn would give two.
        EXPECT_EQ(Listed(ticket).size(), 4u);
        DeleteUnclaimed(ticket);
    }

    TEST_F(SpawningTest, IndexSpawnsCopyTemplatesAsOftenAsNamedAndSkipIndicesPastTheEnd)
    {
        EntitySpawnTicket& ticket = Ticket(m_linked);
        // Naming an index twice gives two separate entities with different ids.
        const auto twice = SpawnIndices(ticket, { 0, 0 });
        ASSERT_EQ(twice.size(), 2u);
        EXPECT_NE(twice[0]->GetId(), twice[1]->GetId());

        int calls = 0;
        // The spawnable has the indices 0 and 1, so 2 is the first past the end. The sum tells two
        // things at once: 1 means one call with an empty view, while a view with content would add
        // 100.
        m_manager->SpawnEntities(ticket, { 2 }, { {}, [&calls](EntitySpawnTicket::Id, auto view) { calls += view.empty() ? 1 : 100; } });
        Process();
        EXPECT_EQ(calls, 1) << "the callback still runs, with nothing";
        // An index past the end is skipped without an assert.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(SpawningTest, IndexSpawnsReferToEarlierCopiesOnlyWhenAskedTo)
    {
        EntitySpawnTicket& ticket = Ticket(m_linked);
        const auto whole = SpawnAll(ticket);
        // Only b is spawned, and its link still has to lead somewhere: by default to the copy of a
        // that this ticket spawned earlier.
        const auto referencing = SpawnIndices(ticket, { 1 });
        ASSERT_EQ(referencing.size(), 1u);
        EXPECT_EQ(LinkOf(referencing[0]), whole[0]->GetId());

        // With referencePrevious off, the ids are mapped afresh. The link of b is then neither the
        // template's id nor that of an entity in the game.
        const auto fresh = SpawnIndices(ticket, { 1 }, false);
        ASSERT_EQ(fresh.size(), 1u);
        const VQ::EntityId link = LinkOf(fresh[0]);
        EXPECT_NE(link, VQ::EntityId(1));
        EXPECT_FALSE(m_game.Has(link)) << "its own mapping points at a copy of a that was never made";
    }

    // A stream can hold an entity entry that did not load (a class this build does not know): the spawnable then
    // keeps an empty place in its list, so that the indices of the others stay as the aliases name them. The
    // commands dereferenced every place and crashed on it; such a template now clones as a failed clone does.
    TEST_F(SpawningTest, ATemplateThatDidNotLoadSpawnsNothingAndTheOthersStillSpawn)
    {
        const VQ::Data::Asset<Spawnable> withGap = Make({ { "a", 1 }, { "b", 2, 1 } });
        auto& entities = const_cast<Spawnable*>(withGap.Get())->GetEntities();
        // The empty place goes in between, so the list becomes a, null, b, and b moves from index
        // 1 to 2. The expected listings below keep that index 2 instead of closing the gap.
        entities.insert(entities.begin() + 1, nullptr);
        enum class Command
        {
            SpawnAll,
            SpawnIndices,
            Reload,
        };
        for (const Command command : { Command::SpawnAll, Command::SpawnIndices, Command::Reload })
        {
            SCOPED_TRACE(static_cast<int>(command));
            // The trace is cleared for each command so that the single assert expected at the end
            // belongs to this pass.
            m_trace.Clear();
            std::vector<const VQ::Entity*> spawned;
            if (command == Command::Reload)
            {
                // Whole spawns of an earlier version of the same asset, reloaded onto the data with the gap.
                auto* earlier = new Spawnable(withGap.GetId(), VQ::Data::AssetStatus::Ready);
                earlier->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(9), "old"));
                // The old version has no gap, so this first spawn adds no assert. It also shares
                // its asset id with withGap, so the reload raises no complaint about a different
                // id.
                EntitySpawnTicket& ticket = Ticket(VQ::Data::Asset<Spawnable>(earlier, VQ::Data::AssetLoadBehavior::Default));
                SpawnAll(ticket);
                m_manager->ReloadSpawnable(ticket, withGap, { Collect(spawned) });
                Process();
                EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "a", 0 }, { "b", 2 } }));
                ASSERT_EQ(spawned.size(), 2u);
                // The link from b to a must still be right although the template between them
                // produced nothing.
                EXPECT_EQ(LinkOf(spawned[1]), spawned[0]->GetId());
                DeleteUnclaimed(ticket);
            }
            else
            {
                EntitySpawnTicket& ticket = Ticket(withGap);
                // The index spawn names the gap itself, index 1, which fails to clone while 0 and
                // 2 go through.
                spawned = command == Command::SpawnAll ? SpawnAll(ticket) : SpawnIndices(ticket, { 0, 1, 2 });
                EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "a", 0 }, { "b", 2 } }));
                ASSERT_EQ(spawned.size(), 2u);
                EXPECT_EQ(LinkOf(spawned[1]), spawned[0]->GetId());
            }
            // The failed clone is reported exactly once per command, whichever way the templates
            // are reached.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Failed to clone spawnable entity." });
        }
    }

    TEST_F(SpawningTest, AliasesAddReplaceMergeAndDisableEntities)
    {
        // t0 and t2 have links and t1 has none. This matters for the count of link components
        // below.
        VQ::Data::Asset<Spawnable> targets = Make({ { "t0", 50, 51 }, { "t1", 51 }, { "t2", 52, 50 } });
        VQ::Data::Asset<Spawnable> level = Make({ { "s0", 10 }, { "s1", 11 }, { "s2", 12 }, { "s3", 13 } });
        {
            // Working through the sources in order: 0 has no alias and gives s0; 1 gives t1 in
            // place of s1 and merges t0 and t2 into it; 2 keeps s2 and adds a copy of t1; 3 is
            // disabled, so its merge has no entity to go into. The aliases are added for source 2
            // before source 1, yet the entities come out in source order.
            Spawnable::EntityAliasVisitor aliases = level->TryGetAliases();
            aliases.AddAlias(targets, VQ::Crc32(0u), 2, 1, Type::Keep, false);
            aliases.AddAlias(targets, VQ::Crc32(0u), 2, 1, Type::Additional, false);
            aliases.AddAlias(targets, VQ::Crc32(0u), 1, 1, Type::Replace, false);
            aliases.AddAlias(targets, VQ::Crc32(0u), 1, 0, Type::Merge, false);
            aliases.AddAlias(targets, VQ::Crc32(0u), 1, 2, Type::Merge, false);
            aliases.AddAlias(targets, VQ::Crc32(0u), 3, 0, Type::Disable, false);
            aliases.AddAlias(targets, VQ::Crc32(0u), 3, 2, Type::Merge, false);
        }
        EntitySpawnTicket& ticket = Ticket(level);
        const auto spawned = SpawnAll(ticket);
        // The index listed is that of the source entity in the level. Both s2 and the added t1
        // therefore carry index 2, although t1 has index 1 in its own spawnable.
        EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "s0", 0 }, { "t1", 1 }, { "s2", 2 }, { "t1", 2 } }));
        ASSERT_EQ(spawned.size(), 4u);
        const auto links = spawned[1]->FindComponents(LinkComponent::RTTI_Type());
        // t1 itself has no link component, so the two found here come from t0 and t2.
        EXPECT_EQ(links.size(), 2u) << "the replacement carries the components of both merge targets";
        EXPECT_NE(spawned[1]->GetId(), spawned[3]->GetId()) << "two copies of one target entity";
        // This is the merge for source 3: the Disable before it leaves no entity for that source,
        // and the components are not put on the entity of source 2.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Merging components but there's no entity to add to yet." });

        // The same walk for one index at a time.
        const auto single = SpawnIndices(ticket, { 2, 3 });
        // Index 2 gives two entities and index 3 none, so the number of results need not match
        // index by index.
        ASSERT_EQ(single.size(), 2u);
        EXPECT_EQ(single[0]->GetName(), "s2");
        EXPECT_EQ(single[1]->GetName(), "t1");
    }

    TEST_F(SpawningTest, ASpawnWaitsWhileTheAliasesAreWriteLocked)
    {
        EntitySpawnTicket& ticket = Ticket(m_linked);
        std::vector<const VQ::Entity*> spawned;
        {
            // Spawning has to read the aliases, which an open writer prevents. The command is put
            // back in the queue and does not fail.
            Spawnable::EntityAliasVisitor writer = m_linked.Get()->TryGetAliases();
            ASSERT_TRUE(writer.IsValid());
            m_manager->SpawnAllEntities(ticket, { {}, Collect(spawned) });
            EXPECT_EQ(Process(), Status::HasCommandsLeft);
            EXPECT_TRUE(spawned.empty());
        }
        // The writer has gone out of scope, so the same command now completes without being issued
        // again.
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(spawned.size(), 2u);
    }

    TEST_F(SpawningTest, AReloadOfAWholeSpawnRebuildsTheNewSpawnableInTheGame)
    {
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        auto* oldData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
        oldData->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(1), "a"));
        oldData->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(2), "b"));
        auto* newData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
        for (const char* name : { "x", "y", "z" })
        {
            // These templates get a name and no chosen id, since nothing in the test refers to
            // them by id.
            newData->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
        }
        const VQ::Data::Asset<Spawnable> oldVersion(oldData, VQ::Data::AssetLoadBehavior::Default);
        const VQ::Data::Asset<Spawnable> newVersion(newData, VQ::Data::AssetLoadBehavior::Default);

        EntitySpawnTicket& ticket = Ticket(oldVersion);
        SpawnAll(ticket);
        // The log is emptied so that it shows the reload alone and not the spawn of a and b.
        m_game.m_log.clear();
        std::vector<const VQ::Entity*> reloaded;
        m_manager->ReloadSpawnable(ticket, newVersion, { Collect(reloaded) });
        Process();
        const std::string under = " #" + std::to_string(ticket.GetId());
        // The old entities are destroyed first and the new ones added afterwards. The number
        // follows the new data: two entities go and three come.
        EXPECT_EQ(m_game.m_log, (std::vector<std::string>{ "destroy a", "destroy b", "add x" + under, "add y" + under, "add z" + under }))
            << "the copies take the old entities' place in the game";
        ASSERT_EQ(reloaded.size(), 3u);
        EXPECT_EQ(reloaded[2]->GetEntitySpawnTicketId(), ticket.GetId());
        // The ticket now refers to the new data, so a later spawn on it uses the new version.
        EXPECT_EQ(ticket.GetSpawnable()->Get(), newData);
        EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "x", 0 }, { "y", 1 }, { "z", 2 } }));
        DeleteUnclaimed(ticket);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A reload swaps the ticket's entities in the game for copies of the new version: the copies reach the game
    // under the ticket, as spawned ones do, and go with the ticket like them; none is left outside the game, where
    // nothing would ever show or destroy it.
    TEST_F(SpawningTest, AReloadPutsTheNewCopiesIntoTheGameUnderTheTicket)
    {
        struct Case
        {
            const char* m_row;
            bool m_whole; // else indices 1 and 4
            std::vector<std::string> m_copies;
        };
        // The new data has the indices 0 to 2. A whole spawn is rebuilt in full as x, y and z,
        // while of the index spawn { 1, 4 } only index 1 remains, which is y.
        const Case cases[] = {
            { "whole spawn", true, { "x", "y", "z" } },
            { "index spawn", false, { "y" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_row);
            const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
            auto* oldData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
            for (VQ::u64 i = 1; i <= 5; ++i)
            {
                oldData->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(100 * i), "old" + std::to_string(i)));
            }
            auto* newData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
            for (const char* name : { "x", "y", "z" })
            {
                newData->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
            }
            EntitySpawnTicket& ticket = Ticket(VQ::Data::Asset<Spawnable>(oldData, VQ::Data::AssetLoadBehavior::Default));
            // The casts give both branches the type void, as only the effect on the ticket matters
            // and the returned entities are dropped.
            c.m_whole ? (void)SpawnAll(ticket) : (void)SpawnIndices(ticket, { 1, 4 });
            std::vector<const VQ::Entity*> reloaded;
            // The test keeps no reference of its own to the new data, so the queued command and
            // then the ticket have to keep it alive.
            m_manager->ReloadSpawnable(ticket, VQ::Data::Asset<Spawnable>(newData, VQ::Data::AssetLoadBehavior::Default), { Collect(reloaded) });
            // The reload is queued but has not run yet, so clearing the log here removes the first
            // spawn without losing anything of the reload.
            m_game.m_log.clear();
            Process();
            const std::string ticketId = " #" + std::to_string(ticket.GetId());
            std::vector<std::string> added;
            for (const std::string& line : m_game.m_log)
            {
                // A search limited to position 0 tests whether the line begins with "add ". The
                // destroy lines of the old entities are passed over.
                if (line.rfind("add ", 0) == 0)
                {
                    // Four characters are cut off, so "add y #7" becomes "y #7", the form the
                    // expected list is built in.
                    added.push_back(line.substr(4));
                }
            }
            std::vector<std::string> expected;
            for (const std::string& copy : c.m_copies)
            {
                expected.push_back(copy + ticketId);
            }
            EXPECT_EQ(added, expected);
            ASSERT_EQ(reloaded.size(), c.m_copies.size());
            for (const VQ::Entity* entity : reloaded)
            {
                EXPECT_TRUE(m_game.Has(entity->GetId())) << entity->GetName().c_str();
                EXPECT_EQ(entity->GetEntitySpawnTicketId(), ticket.GetId());
            }

            // This log is compared as a whole, so an old entity left over on the ticket would show
            // up as one more destroy line.
            m_game.m_log.clear();
            m_manager->DespawnAllEntities(ticket);
            Process();
            std::vector<std::string> destroyed;
            for (const std::string& copy : c.m_copies)
            {
                destroyed.push_back("destroy " + copy);
            }
            EXPECT_EQ(m_game.m_log, destroyed) << "the copies go with the ticket's entities";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }
    }

    TEST_F(SpawningTest, AReloadOfIndexSpawnsKeepsOnlyTheIndicesTheNewSpawnableHas)
    {
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        auto* oldData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
        for (VQ::u64 i = 1; i <= 5; ++i)
        {
            oldData->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(i), "old" + std::to_string(i)));
        }
        auto* newData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
        for (const char* name : { "x", "y", "z" })
        {
            newData->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
        }
        const VQ::Data::Asset<Spawnable> oldVersion(oldData, VQ::Data::AssetLoadBehavior::Default);
        EntitySpawnTicket& ticket = Ticket(oldVersion);
        // Indices 1 and 4 are both valid in the old data with its five entities; the new data has
        // three.
        SpawnIndices(ticket, { 1, 4 });
        m_manager->ReloadSpawnable(ticket, VQ::Data::Asset<Spawnable>(newData, VQ::Data::AssetLoadBehavior::Default));
        Process();
        // Index 1 now stands for y. Index 4 no longer exists and is dropped; it is not moved to
        // the last valid index.
        EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "y", 1 } }));
        DeleteUnclaimed(ticket);
    }

    TEST_F(SpawningTest, AReloadWaitsWhileTheNewSpawnableIsStillLoading)
    {
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        auto* oldData = new Spawnable(id, VQ::Data::AssetStatus::Ready);
        oldData->GetEntities().push_back(std::make_unique<VQ::Entity>(VQ::EntityId(1), "a"));
        // A loading thread may still be filling the new data in.
        auto* newData = new Spawnable(id, VQ::Data::AssetStatus::Loading);
        for (const char* name : { "x", "y" })
        {
            newData->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
        }
        const VQ::Data::Asset<Spawnable> newVersion(newData, VQ::Data::AssetLoadBehavior::Default);
        EntitySpawnTicket& ticket = Ticket(VQ::Data::Asset<Spawnable>(oldData, VQ::Data::AssetLoadBehavior::Default));
        SpawnAll(ticket);
        m_game.m_log.clear();

        std::vector<const VQ::Entity*> reloaded;
        m_manager->ReloadSpawnable(ticket, newVersion, { Collect(reloaded) });
        // The command goes back into the queue while the new data is loading, and nothing of it
        // may have happened yet: no entity destroyed, no callback, and the ticket still on the old
        // data.
        EXPECT_EQ(Process(), Status::HasCommandsLeft);
        EXPECT_TRUE(m_game.m_log.empty()) << "the old entities stay while the new data loads";
        EXPECT_TRUE(reloaded.empty());
        EXPECT_EQ(ticket.GetSpawnable()->Get(), oldData);

        // The data was complete in memory all along. It is the change of the asset's state that
        // allows the reload to go ahead.
        VQ::Data::AssetManager::Instance().AssignAssetData(newVersion);
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        const std::string under = " #" + std::to_string(ticket.GetId());
        EXPECT_EQ(m_game.m_log, (std::vector<std::string>{ "destroy a", "add x" + under, "add y" + under }));
        EXPECT_EQ(reloaded.size(), 2u);
        EXPECT_EQ(ticket.GetSpawnable()->Get(), newData);
        DeleteUnclaimed(ticket);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(SpawningTest, AReloadUnderAnotherAssetIdIsReportedOnEveryTryAndStillHappens)
    {
        // The ticket's own spawnable is still loading, which keeps the reload waiting although the
        // replacement is ready.
        VQ::Data::Asset<Spawnable> loading = Make({ { "a", 1 } }, VQ::Data::AssetStatus::Loading);
        EntitySpawnTicket& ticket = Ticket(loading);
        m_manager->ReloadSpawnable(ticket, Make({ { "other", 3 } }));
        // Each pass tries the command and compares the ids again before it finds that it has to
        // wait, so two passes give two asserts.
        Process();
        Process();
        const std::string text = "Spawnable is being reloaded, but the provided spawnable has a different asset id. This will likely result in "
                                 "unexpected entities being created.";
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ text, text }));
        // The asserts are compared before this step, so the final attempt does not affect the
        // expected two.
        VQ::Data::AssetManager::Instance().AssignAssetData(loading);
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        // Nothing was spawned on this ticket before, yet the reload produces a whole set of the
        // new spawnable, which is one entity at index 0.
        EXPECT_EQ(Listed(ticket), (std::vector<std::pair<std::string, VQ::u32>>{ { "other", 0 } }));
        DeleteUnclaimed(ticket);
    }
} // namespace
