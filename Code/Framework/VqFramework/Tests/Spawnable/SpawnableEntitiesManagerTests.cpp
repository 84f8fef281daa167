/*
 * Drives the spawnable entities manager through its queues and compares what comes out: callback
 * order, the game's add and destroy log, and the recorded asserts. A request on a ticket is only
 * queued; it takes effect when a queue is processed, so the tests queue, process, then look.
 * Tickets register through the high priority queue, which is why many tests process that queue
 * first or on purpose leave it out. Tickets, manager and game share lifetimes that the later tests
 * break deliberately, ending the manager before its tickets or from inside a callback. One manager
 * is registered at a time, so a test that wants another resets the current one first.
 */
#include <Spawnable/SpawnableManagerFixture.h>

#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/StressDuration.h>

#include <VqCore/Interface/Interface.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace
{
    using namespace VqSpawnTest;

    // The default is read with no settings registry in place; the table then covers a value above
    // a byte, the lowest value and an ordinary one.
    TEST(SpawnableEntitiesManagerSetup, TheHighPriorityThresholdComesFromSettingsCappedAtAByte)
    {
        VqTest::ReflectionApplicationStub application;
        {
            SpawnableEntitiesManager manager;
            EXPECT_EQ(manager.GetHighPriorityThreshold(), 64);
            // Construction registers the manager as the interface, which is how a ticket built
            // from nothing but a spawnable finds it.
            EXPECT_EQ(VqFramework::SpawnableEntitiesInterface::Get(), &manager);
        }
        EXPECT_EQ(VqFramework::SpawnableEntitiesInterface::Get(), nullptr) << "destruction unregisters";

        struct Case
        {
            // Wider than the threshold, so that a setting can exceed a byte: 1000 must become 255,
            // where plain truncation would give 1000 - 3 * 256 = 232.
            VQ::u64 m_setting;
            VQ::u8 m_threshold;
        };
        for (const Case& c : { Case{ 1000, 255 }, Case{ 0, 0 }, Case{ 200, 200 } })
        {
            // Declared before the manager because the threshold is taken from the settings when
            // the manager is constructed; the registry also outlives it.
            VqFrameworkTest::ScopedSettingsRegistry settings;
            settings->Set(SpawnableEntitiesManager::HighPriorityThresholdKey, c.m_setting);
            SpawnableEntitiesManager manager;
            EXPECT_EQ(manager.GetHighPriorityThreshold(), c.m_threshold) << c.m_setting;
        }
    }

    // No application stub is created here, so there is no serialize context to be found.
    TEST(SpawnableEntitiesManagerSetup, WithoutASerializeContextConstructionIsReportedAndGoesOn)
    {
        // Must exist before the manager, since the assert is raised inside the constructor.
        VqTest::RecordingTrace trace;
        SpawnableEntitiesManager manager;
        EXPECT_TRUE(trace.HasAssert("Failed to retrieve serialization context during construction of the Spawnable Entities Manager."));
        // The manager still works after the report: both queues can be processed and are empty.
        EXPECT_EQ(manager.ProcessQueue(Priority::High | Priority::Regular), Status::NoCommandsLeft);
    }

    // A lower number means a higher priority. 64 is the default threshold and belongs to the high
    // queue; 65 is the first value that goes to the regular one.
    TEST_F(SpawnableManagerTest, PrioritiesAtOrBelowTheThresholdUseTheHighPriorityQueue)
    {
        EntitySpawnTicket& ticket = Ticket(Make({}));
        // Runs the ticket's registration now. Left pending, it would mix with the barriers below,
        // which are held back until their ticket is registered.
        Process(Priority::High);
        struct Case
        {
            VQ::u8 m_priority;
            bool m_high;
        };
        for (const Case& c : { Case{ 0, true }, Case{ 64, true }, Case{ 65, false }, Case{ 128, false } })
        {
            std::vector<int> ran;
            m_manager->Barrier(ticket, [&ran](EntitySpawnTicket::Id) { ran.push_back(1); }, { c.m_priority });
            // The status speaks only for the queues asked for: with priority 65 the barrier still
            // sits in the regular queue, yet the high pass reports nothing left.
            EXPECT_EQ(Process(Priority::High), Status::NoCommandsLeft);
            EXPECT_EQ(ran.size(), c.m_high ? 1u : 0u) << int(c.m_priority);
            Process(Priority::Regular);
            // One run in total for either queue, so a barrier that ran in the high pass is not run
            // again by the regular one.
            EXPECT_EQ(ran.size(), 1u) << int(c.m_priority);
        }
    }

    TEST_F(SpawnableManagerTest, TicketIdsFollowEachOtherAndAreNeverZero)
    {
        const VQ::Data::Asset<Spawnable> spawnable = Make({});
        const EntitySpawnTicket::Id first = Ticket(spawnable).GetId();
        EXPECT_NE(first, 0u);
        // Ids are compared with the first one instead of fixed numbers, so the test does not
        // depend on where the count starts.
        EXPECT_EQ(Ticket(spawnable).GetId(), first + 1);
        EXPECT_EQ(Ticket(spawnable).GetId(), first + 2);
        EXPECT_EQ(m_tickets[0]->GetSpawnable()->Get(), spawnable.Get());
    }

    TEST_F(SpawnableManagerTest, ASpawnWaitsForItsTicketsRegistrationInTheOtherQueue)
    {
        // The ticket's registration lands in the high queue and the spawn, with its default
        // priority, in the regular one, so processing the regular queue alone reaches the spawn
        // too early.
        EntitySpawnTicket& ticket = Ticket(Make({ { "a", 1 } }));
        m_manager->SpawnAllEntities(ticket);
        // The spawn is put back, not lost or run: commands are left and the game has seen nothing.
        EXPECT_EQ(Process(Priority::Regular), Status::HasCommandsLeft);
        EXPECT_TRUE(m_game.m_log.empty());
        // With both queues in one call the registration comes first, and the spawn completes in
        // that same call.
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(m_game.m_log, std::vector<std::string>{ "add a #" + std::to_string(ticket.GetId()) });
        EXPECT_EQ(Process(), Status::NoCommandsLeft) << "empty queues call nothing";
    }

    // Order is kept per ticket, not per queue: a stalled command blocks what follows it on its own
    // ticket and nothing else.
    TEST_F(SpawnableManagerTest, ACommandWaitingForItsSpawnableHoldsBackTheTicketsLaterCommands)
    {
        VQ::Data::Asset<Spawnable> loading = Make({ { "a", 1 } }, VQ::Data::AssetStatus::Loading);
        EntitySpawnTicket& ticket = Ticket(loading);
        // A second ticket with a ready spawnable shows that the wait of the first does not spread.
        EntitySpawnTicket& other = Ticket(Make({}));
        std::vector<std::string> order;
        m_manager->SpawnAllEntities(ticket, { {}, [&order](EntitySpawnTicket::Id, auto) { order.push_back("spawned"); } });
        // A barrier needs no loaded data itself; it waits here only because the spawn before it on
        // the same ticket does.
        m_manager->Barrier(ticket, [&order](EntitySpawnTicket::Id) { order.push_back("barrier"); });
        m_manager->Barrier(other, [&order](EntitySpawnTicket::Id) { order.push_back("other ticket"); });
        // Two passes, to show that the stalled commands survive being put back more than once and
        // that the other ticket's barrier does not run a second time.
        EXPECT_EQ(Process(), Status::HasCommandsLeft);
        EXPECT_EQ(Process(), Status::HasCommandsLeft);
        EXPECT_EQ(order, std::vector<std::string>{ "other ticket" }) << "other tickets do not wait";

        // Turns the loading asset ready, which is all the held commands were waiting for; the next
        // pass runs both in the order they were queued.
        VQ::Data::AssetManager::Instance().AssignAssetData(loading);
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(order, (std::vector<std::string>{ "other ticket", "spawned", "barrier" }));
    }

    TEST_F(SpawnableManagerTest, ASpawnableThatFailedToLoadHoldsNothingBack)
    {
        // A load that failed is over: it never becomes ready, so waiting for it would hold the ticket, and every
        // caller that processes until the queues are empty, for ever.
        VQ::Data::Asset<Spawnable> failed = Make({ { "a", 1 } }, VQ::Data::AssetStatus::Error);
        EntitySpawnTicket& ticket = Ticket(failed);
        std::vector<std::string> order;
        // Builds a callback that notes its name and the size of the view it gets, so "spawned 0"
        // proves both that the command completed and that it made no entity.
        const auto counted = [&order](const char* what) {
            return [&order, what](EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView view) {
                order.push_back(std::string(what) + " " + std::to_string(view.size()));
            };
        };
        // The same for callbacks that receive only the ticket id.
        const auto noted = [&order](const char* what) { return [&order, what](EntitySpawnTicket::Id) { order.push_back(what); }; };
        m_manager->SpawnAllEntities(ticket, { {}, counted("spawned") });
        m_manager->SpawnEntities(ticket, { 0 }, { {}, counted("indices") });
        // One command of each kind that depends on loaded data is queued on the one ticket, so a
        // single command that still waited would also keep back those after it and show as a gap
        // in the order.
        m_manager->LoadBarrier(ticket, noted("loaded"), { VqFramework::SpawnablePriority_Default, true });
        m_manager->UpdateEntityAliasTypes(ticket, { { 0, Spawnable::EntityAliasType::Disable } }, { noted("aliases") });
        // Shares the failed asset's id but is ready, as the result of loading it again would be.
        auto* replacement = new Spawnable(failed.GetId(), VQ::Data::AssetStatus::Ready);
        m_manager->ReloadSpawnable(ticket, VQ::Data::Asset<Spawnable>(replacement, VQ::Data::AssetLoadBehavior::Default), { counted("reloaded") });
        m_manager->Barrier(ticket, noted("barrier"));
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        // The reload reports 0 as well, because the ticket had spawned nothing that could be
        // replaced.
        EXPECT_EQ(order, (std::vector<std::string>{ "spawned 0", "indices 0", "loaded", "aliases", "reloaded 0", "barrier" }));
        EXPECT_TRUE(m_game.m_log.empty()) << "nothing of a failed load is spawned";
        EXPECT_EQ(ticket.GetSpawnable()->Get(), replacement) << "a reload brings in data that did load";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A callback may queue more work on the manager that is calling it, and one call to process is
    // enough to run both.
    TEST_F(SpawnableManagerTest, RequestsQueuedByACallbackRunInTheSamePass)
    {
        EntitySpawnTicket& ticket = Ticket(Make({}));
        std::vector<std::string> order;
        m_manager->Barrier(ticket,
            [&](EntitySpawnTicket::Id)
            {
                order.push_back("first");
                // Queued while the pass is under way, on the ticket whose command is being run.
                m_manager->Barrier(ticket, [&order](EntitySpawnTicket::Id) { order.push_back("queued by the first"); });
            });
        // No commands left after one pass means the nested barrier was picked up, not kept for the
        // next call.
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(order, (std::vector<std::string>{ "first", "queued by the first" }));
    }

    TEST_F(SpawnableManagerTest, RetrievingATicketWaitsForItsRegistrationAndAddsAReference)
    {
        EntitySpawnTicket& ticket = Ticket(Make({ { "a", 1 } }));
        const EntitySpawnTicket::Id id = ticket.GetId();
        // Outlives the callback, so the ticket moved into it keeps its reference after the pass.
        EntitySpawnTicket retrieved;
        int calls = 0;
        // Priority 200 is above the threshold of 64, which places the retrieval in the regular
        // queue while the registration it needs waits in the high one.
        m_manager->RetrieveTicket(id, [&](EntitySpawnTicket&& found) { retrieved = std::move(found); ++calls; }, { 200 });
        EXPECT_EQ(Process(Priority::Regular), Status::HasCommandsLeft) << "the registration is pending";
        EXPECT_EQ(calls, 0);
        Process();
        // The rest of the test works with the retrieved ticket, so it stops here if none was
        // handed over.
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(retrieved.GetId(), id);

        // The retrieved copy keeps the ticket alive when the original lets go.
        m_manager->SpawnAllEntities(ticket);
        // Lets go of the original with its spawn still queued. From here on the ticket reference
        // is dangling and only the retrieved copy may be used.
        m_tickets.clear();
        Process();
        m_manager->SpawnAllEntities(retrieved);
        Process();
        // One entity from the spawn queued through the original and one from the copy: both act on
        // the same ticket, which was not destroyed in between.
        EXPECT_EQ(m_game.m_entities.size(), 2u);
        // Assigning an empty ticket drops the last reference and so queues the destruction that
        // the next pass carries out.
        retrieved = EntitySpawnTicket();
        Process();
        EXPECT_TRUE(m_game.m_entities.empty()) << "the last reference destroys the ticket's entities";
    }

    // Three ways to find nothing: an id never given out, a ticket released but not yet destroyed,
    // and one already destroyed. In each the callback still runs, with an invalid ticket.
    TEST_F(SpawnableManagerTest, RetrievingAnUnknownOrReleasedTicketYieldsAnEmptyOne)
    {
        std::vector<bool> valid;
        auto record = [&valid](EntitySpawnTicket&& ticket) { valid.push_back(ticket.IsValid()); };
        m_manager->RetrieveTicket(0xFFFFFF00u, record);
        Process();
        EXPECT_EQ(valid, std::vector<bool>{ false });

        EntitySpawnTicket& ticket = Ticket(Make({}));
        Process();
        // Copied out because the ticket reference dies when the tickets are cleared below.
        const EntitySpawnTicket::Id id = ticket.GetId();
        // Released with its destruction still queued behind the retrieval: no reference is handed out.
        m_manager->RetrieveTicket(id, record, { 0 });
        m_tickets.clear();
        // The retrieval was queued before the release but runs after it, so what counts is whether
        // a reference is left when it runs.
        EXPECT_EQ(Process(Priority::High), Status::NoCommandsLeft);
        EXPECT_EQ(valid, (std::vector<bool>{ false, false }));
        Process();
        // By now the destruction has run, so the id no longer belongs to any ticket.
        m_manager->RetrieveTicket(id, record);
        Process();
        EXPECT_EQ(valid, (std::vector<bool>{ false, false, false }));
    }

    // A retrieval hands its ticket to its callback and nowhere else: without one there is nothing to hand it to.
    TEST_F(SpawnableManagerTest, RetrievingATicketWithoutACallbackIsReportedAndDropped)
    {
        EntitySpawnTicket& ticket = Ticket(Make({ { "a", 1 } }));
        // Registers the ticket first, so that only the absent callback can be the reason for the
        // report.
        Process();
        const EntitySpawnTicket::Id id = ticket.GetId();
        m_manager->RetrieveTicket(id, {});
        // The dropped request leaves nothing behind that could keep the queues from emptying.
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "RetrieveTicket called on spawnable entities without a valid callback to use." });

        // No reference was taken for it: the holder's release still destroys the ticket.
        m_manager->SpawnAllEntities(ticket);
        Process();
        EXPECT_EQ(m_game.m_entities.size(), 1u);
        m_tickets.clear();
        Process();
        // Had the dropped retrieval kept a reference, clearing the holder's would not have been
        // the last release and the entity would still be in the game.
        EXPECT_TRUE(m_game.m_entities.empty());
    }

    // The destruction queued by the last release is one more command of the ticket and waits its
    // turn behind the earlier ones.
    TEST_F(SpawnableManagerTest, ReleasingTheLastTicketDestroysItsEntitiesAfterItsEarlierCommands)
    {
        VQ::Data::Asset<Spawnable> loading = Make({ { "a", 1 }, { "b", 2 } }, VQ::Data::AssetStatus::Loading);
        EntitySpawnTicket& ticket = Ticket(loading);
        // Taken before the ticket is let go of, since the log lines checked at the end contain it.
        const std::string id = std::to_string(ticket.GetId());
        // The last argument is the priority: 0 puts the spawn in the high queue.
        m_manager->SpawnAllEntities(ticket, { {}, {}, nullptr, 0 });
        m_tickets.clear();
        Process();
        // The spawn waits for its load and the destruction waits behind the spawn. If the
        // destruction overtook it, the spawn would be lost or would leave entities that nobody
        // owns.
        EXPECT_TRUE(m_game.m_log.empty());
        VQ::Data::AssetManager::Instance().AssignAssetData(loading);
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        // One pass does it all, with both entities added before the first is destroyed.
        EXPECT_EQ(m_game.m_log, (std::vector<std::string>{ "add a #" + id, "add b #" + id, "destroy a", "destroy b" }));
    }

    // The game may take a spawned entity down with another (a parent its child) while the ticket that spawned both
    // despawns the first: the second is gone before the ticket comes to it.
    TEST_F(SpawnableManagerTest, AnEntityDestroyedWhileItsTicketDespawnsAnotherIsSkipped)
    {
        EntitySpawnTicket& ticket = Ticket(Make({ { "a", 1 }, { "b", 2 } }));
        m_manager->SpawnAllEntities(ticket, { {}, {}, nullptr, 0 });
        Process();
        ASSERT_EQ(m_game.m_entities.size(), 2u);
        VQ::EntityId first;
        VQ::EntityId second;
        // The game's map is keyed by ids made at spawn time, so the names tell which id is the
        // parent and which the child.
        for (const auto& [id, entity] : m_game.m_entities)
        {
            (entity->GetName() == "a" ? first : second) = id;
        }
        // The application finds the game's entities, and the one being deleted while it is.
        const auto dying = std::make_shared<VQ::Entity*>(nullptr);
        // Both lambdas hold the shared pointer by value and so see the same slot: the destroy hook
        // fills it and this lookup reads it.
        m_application.m_findEntity = [this, dying](const VQ::EntityId& id) -> VQ::Entity*
        {
            // An entity being deleted has already left the game's map, but its own destruction may
            // still look it up by id, so the slot is tried first.
            if (*dying && (*dying)->GetId() == id)
            {
                return *dying;
            }
            const auto found = m_game.m_entities.find(id);
            return found != m_game.m_entities.end() ? found->second.get() : nullptr;
        };
        // Initialized entities announce their destruction.
        m_game.m_entities.at(first)->Init();
        m_game.m_entities.at(second)->Init();
        // Plays the parent taking its child along: when a is destroyed, b is deleted directly,
        // without a log line from the game.
        m_game.m_onDestroy = [this, first, second, dying](const VQ::EntityId& id)
        {
            // Reacts to a alone, so the hook does not start over for b, and only while b is still
            // in the map.
            if (id == first && m_game.m_entities.count(second))
            {
                *dying = m_game.m_entities.at(second).release();
                // The map entry goes before the delete, its pointer already released, so nothing
                // that runs during the deletion meets an entry that no longer has an entity.
                m_game.m_entities.erase(second);
                delete *dying;
                *dying = nullptr;
            }
        };
        m_tickets.clear();
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        // A "destroy b" at the end would mean that the ticket despawned the entity that was
        // already gone.
        EXPECT_EQ(m_game.m_log.back(), "destroy a") << "the entity already gone is not despawned again";
        EXPECT_TRUE(m_game.m_entities.empty());
        // Both hooks are taken off so that the fixture is torn down without them.
        m_game.m_onDestroy = nullptr;
        m_application.m_findEntity = nullptr;
    }

    // Dropping applies only while the spawnable is loading. Ready and failed ones have nothing to
    // wait for, so their commands stay queued and run.
    TEST_F(SpawnableManagerTest, OnlyTheCommandsOfATicketStillLoadingAreDroppedAndItStaysUsable)
    {
        struct Case
        {
            const char* name;
            VQ::Data::AssetStatus status;
            // Whether the test releases its ticket before the drop, which leaves a destruction
            // queued behind the waiting commands.
            bool holderLetGo;
            // The expected answer of the drop call, which also decides which callbacks may still
            // run.
            bool dropped;
        };
        const Case cases[] = {
            { "loading, still held", VQ::Data::AssetStatus::Loading, false, true },
            { "loading, let go of", VQ::Data::AssetStatus::Loading, true, true },
            { "ready", VQ::Data::AssetStatus::Ready, false, false },
            { "failed", VQ::Data::AssetStatus::Error, false, false },
        };
        for (const Case& c : cases)
        {
            VQ::Data::Asset<Spawnable> spawnable = Make({ { "a", 1 } }, c.status);
            EntitySpawnTicket& ticket = Ticket(spawnable);
            const EntitySpawnTicket::Id id = ticket.GetId();
            std::vector<std::string> order;
            m_manager->SpawnAllEntities(ticket, { {}, [&order](EntitySpawnTicket::Id, auto) { order.push_back("spawned"); } });
            m_manager->Barrier(ticket, [&order](EntitySpawnTicket::Id) { order.push_back("barrier"); });
            // The registration is still in the queue, so the id is not known yet and nothing is
            // dropped, whatever the asset's status.
            EXPECT_FALSE(m_manager->DropCommandsWaitingForLoad(id)) << c.name << ": a ticket not registered yet";
            // Only the high queue, so the ticket becomes registered while the spawn and the
            // barrier stay in the regular queue for the drop to find.
            Process(Priority::High);
            if (c.holderLetGo)
            {
                // The ticket reference is dangling after this, which is why the later barrier is
                // queued only in the other branch.
                m_tickets.clear();
            }
            EXPECT_EQ(m_manager->DropCommandsWaitingForLoad(id), c.dropped) << c.name;
            if (c.holderLetGo)
            {
                // The one use left is the test's own asset reference, so the ticket was freed by
                // the drop itself, before any further pass.
                EXPECT_EQ(spawnable.Get()->GetUseCount(), 1) << c.name << ": the ticket nobody holds went with its commands";
            }
            else
            {
                // Shows that a ticket whose commands were dropped is still registered and accepts
                // new ones, even with its spawnable still loading.
                m_manager->Barrier(ticket, [&order](EntitySpawnTicket::Id) { order.push_back("later"); });
            }
            Process();
            // For a ready or failed spawnable all three run; for a loading one that is still held,
            // only the barrier queued after the drop; for a released one, none.
            const std::vector<std::string> expected = !c.dropped ? std::vector<std::string>{ "spawned", "barrier", "later" }
                : c.holderLetGo                                  ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{ "later" };
            EXPECT_EQ(order, expected) << c.name;
            m_tickets.clear();
            // The queued callbacks refer to this round's local order list, so the queues are
            // emptied before it goes out of scope.
            Drain();
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(SpawnableManagerTest, RequestsOnInvalidTicketsOrWithoutCallbacksAreReportedAndDropped)
    {
        // A default constructed ticket belongs to no manager and has the id 0.
        EntitySpawnTicket empty;
        m_manager->SpawnAllEntities(empty);
        m_manager->SpawnEntities(empty, { 0 });
        m_manager->DespawnAllEntities(empty);
        m_manager->DespawnEntity(VQ::EntityId(1), empty);
        m_manager->ReloadSpawnable(empty, {});
        // An id of 0 is refused outright, unlike an unknown id, whose callback is called with an
        // empty ticket.
        m_manager->RetrieveTicket(0, [](EntitySpawnTicket&&) { ADD_FAILURE() << "never called"; });
        EntitySpawnTicket& ticket = Ticket(Make({}));
        m_manager->ListEntities(ticket, {});
        m_manager->ClaimEntities(ticket, {});
        m_manager->LoadBarrier(ticket, {});
        m_manager->Barrier(ticket, {});
        int after = 0;
        // Queued behind the barrier that has no callback, to show that the ticket is not stuck on
        // it.
        m_manager->Barrier(ticket, [&after](EntitySpawnTicket::Id) { ++after; });
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(after, 1) << "a barrier without a callback still takes its turn";
        // The whole list is compared, so each bad request must report once, in the order of the
        // calls, and nothing else may assert.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Ticket provided to SpawnAllEntities hasn't been initialized.",
                                         "Ticket provided to SpawnEntities hasn't been initialized.",
                                         "Ticket provided to DespawnAllEntities hasn't been initialized.",
                                         "Ticket provided to DespawnEntity hasn't been initialized.",
                                         "Ticket provided to ReloadSpawnable hasn't been initialized.",
                                         "Ticket id provided to RetrieveEntitySpawnTicket is invalid.",
                                         "ListEntities called on spawnable entities without a valid callback to use.",
                                         "ClaimEntities called on spawnable entities without a valid callback to use.",
                                         "Load barrier on spawnable entities called without a valid callback to use.",
                                         "Barrier on spawnable entities called without a valid callback to use." }));
    }

    // Several threads queue while this one processes. Only the order within a ticket is promised,
    // so each thread gets a ticket of its own.
    TEST_F(SpawnableManagerTest, RequestsFromManyThreadsKeepEachTicketsOrder)
    {
        constexpr int Threads = 4;
        constexpr int PerThread = 200;
        const VQ::Data::Asset<Spawnable> spawnable = Make({});
        std::vector<EntitySpawnTicket*> tickets;
        for (int t = 0; t < Threads; ++t)
        {
            tickets.push_back(&Ticket(spawnable));
        }
        // Sized before any callback can run, so the outer vector never reallocates. The callbacks
        // run inside processing on this thread, so the lists need no lock.
        std::vector<std::vector<int>> seen(Threads);
        std::atomic<bool> go{ false };
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
        {
            // The index is captured by value because the loop changes it while the thread runs.
            threads.emplace_back(
                [&, t]
                {
                    // Holds each thread until all have been started, so that they queue at the
                    // same time and not one after another.
                    while (!go.load())
                    {
                    }
                    for (int i = 0; i < PerThread; ++i)
                    {
                        // Alternate the queues, so one ticket's order spans both.
                        const VQ::u8 priority = (i % 2) ? 10 : 200;
                        // Priority 200 goes to the regular queue and 10 to the high one. Request 0
                        // is regular and request 1 high, so the high queue must hold 1 back until
                        // 0 has run.
                        m_manager->Barrier(*tickets[t], [&seen, t, i](EntitySpawnTicket::Id) { seen[t].push_back(i); }, { priority });
                    }
                });
        }
        go = true;
        // Processing runs while the other threads queue.
        size_t total = 0;
        // Ends when 4 * 200 = 800 callbacks have run; the number of passes depends on how the
        // threads are scheduled.
        while (total < size_t{ Threads } * PerThread)
        {
            Process();
            // Counted afresh from the lists after each pass, not added up across passes.
            total = 0;
            for (const auto& list : seen)
            {
                total += list.size();
            }
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int t = 0; t < Threads; ++t)
        {
            ASSERT_EQ(seen[t].size(), size_t{ PerThread });
            for (int i = 0; i < PerThread; ++i)
            {
                // The position must equal the value, which rules out loss, repetition and
                // reordering at once.
                ASSERT_EQ(seen[t][i], i) << "ticket " << t;
            }
        }
    }

    TEST_F(SpawnableManagerTest, TicketsCreatedAndReleasedOnOtherThreadsAreAllDestroyed)
    {
        const VQ::Data::Asset<Spawnable> spawnable = Make({ { "a", 1 } });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 50; ++i)
                    {
                        // Created, used and released without this thread's help: the registration,
                        // the spawn and the destruction are all queued from the worker.
                        EntitySpawnTicket ticket(spawnable);
                        m_manager->SpawnAllEntities(ticket);
                        // A second reference to the same ticket. The copy is destroyed first and
                        // must not trigger the destruction; only the release of the original, the
                        // last one, may.
                        EntitySpawnTicket copy = ticket;
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            // All queueing ends here, so the drain that follows meets the complete set of
            // commands.
            thread.join();
        }
        Drain();
        // 4 threads * 50 tickets with one entity each give 200 add lines and 200 destroy lines.
        EXPECT_EQ(m_game.m_log.size(), 400u) << "200 spawns, 200 destructions";
        EXPECT_TRUE(m_game.m_entities.empty());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Threads keep making tickets, spawning, fencing, despawning and letting go
    // of them for the stress duration, switching queues between commands, while
    // this thread processes: every ticket's callbacks arrive once each and in
    // its order, every entity spawned is destroyed, and the game is left empty.
    TEST_F(SpawnableManagerTest, TicketsWorkedFromManyThreadsRunEveryCommandOnceInTheirOrder)
    {
        // Three entities, so a complete spawn reports a view of size 3.
        const VQ::Data::Asset<Spawnable> spawnable = Make({ { "a", 1 }, { "b", 2, 1 }, { "c", 3 } });
        constexpr int Threads = 4;
        const VqTest::StressClock clock;
        // Written only by the callbacks, which run on this thread.
        std::map<EntitySpawnTicket::Id, std::string> seen;
        std::atomic<int> tickets{ 0 };
        std::atomic<int> despawned{ 0 };
        // Starts at the full count instead of being raised by each thread, so the processing loop
        // cannot see 0 before the threads have begun.
        std::atomic<int> running{ Threads };
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
        {
            threads.emplace_back(
                [&]
                {
                    // The first round runs whatever the clock says, so even a very short duration
                    // gives each thread at least one ticket.
                    for (unsigned round = 0; round == 0 || clock.Running(); ++round)
                    {
                        // Only so far ahead of the processing, so that the test ends with its duration.
                        while (tickets.load() - despawned.load() > 64)
                        {
                            // The count falls only when this test's main thread processes, so the
                            // worker gives up its time slice while it waits.
                            std::this_thread::yield();
                        }
                        // The spawn and the despawn share one queue and the barrier uses the
                        // other, swapped each round. In round 0 the barrier, with 10, is in the
                        // high queue and must still wait for the spawn in the regular one.
                        const VQ::u8 priority = (round % 2) ? 10 : 200;
                        const VQ::u8 other = (round % 2) ? 200 : 10;
                        EntitySpawnTicket ticket(spawnable);
                        m_manager->SpawnAllEntities(ticket,
                            { {}, [&seen](EntitySpawnTicket::Id id, auto view) { seen[id] += "s" + std::to_string(view.size()); }, nullptr, priority });
                        // The fence between spawn and despawn: its "b" has to land between their
                        // letters although it travels through the other queue.
                        m_manager->Barrier(ticket, [&seen](EntitySpawnTicket::Id id) { seen[id] += "b"; }, { other });
                        m_manager->DespawnAllEntities(ticket,
                            {
                                [&seen, &despawned](EntitySpawnTicket::Id id)
                                {
                                    seen[id] += "d";
                                    // Counted in the callback, so it tells what has been processed
                                    // and not merely queued; this is what lets waiting workers go
                                    // on.
                                    ++despawned;
                                },
                                priority,
                            });
                        // Raised only after the commands are queued, so the despawn may be counted
                        // first. The counters are signed, and a difference below zero for a moment
                        // simply passes the limit check.
                        ++tickets;
                    }
                    --running;
                });
        }
        // Processing must go on until the last worker is done, because a worker over the limit
        // waits for despawns that only this loop runs.
        while (running.load() > 0)
        {
            Process();
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Runs what the workers queued after the last pass of the loop, including the destruction
        // of the tickets they let go of.
        Drain();

        // One entry per ticket made: no ticket was without callbacks and no id was used for two
        // tickets.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(tickets.load()));
        int wrong = 0;
        for (const auto& [id, calls] : seen)
        {
            // The letters read: spawned with 3 entities, barrier, despawned. Each mismatch is
            // counted, but only the first five are printed.
            if (calls != "s3bd" && ++wrong <= 5)
            {
                ADD_FAILURE() << "ticket " << id << " saw " << calls;
            }
        }
        EXPECT_EQ(wrong, 0);
        std::size_t added = 0;
        std::size_t destroyed = 0;
        for (const std::string& line : m_game.m_log)
        {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test that an entity's name cannot confuse.
            added += line.rfind("add ", 0) == 0 ? 1 : 0;
            destroyed += line.rfind("destroy ", 0) == 0 ? 1 : 0;
        }
        // Compared with the number of tickets made, since the duration decides how many rounds
        // there are.
        EXPECT_EQ(added, 3u * static_cast<std::size_t>(tickets.load()));
        EXPECT_EQ(destroyed, added);
        EXPECT_TRUE(m_game.m_entities.empty());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A ticket made by a manager that is gone names a record the current manager never made or registered: a
    // request with it would wait in the queue for that registration for ever, so it is refused.
    TEST_F(SpawnableManagerTest, RequestsWithATicketOfAGoneManagerAreRefused)
    {
        const VQ::Data::Asset<Spawnable> spawnable = Make({ { "spawned", 1 } });
        // The fixture's manager goes first, so that the next one can register and the stale ticket
        // attaches to that one.
        m_manager.reset();
        auto gone = std::make_unique<SpawnableEntitiesManager>();
        // Held by pointer so that the test decides when it is released, which is after the current
        // manager has refused all the requests.
        auto stale = std::make_unique<EntitySpawnTicket>(spawnable);
        gone.reset();
        m_manager = std::make_unique<SpawnableEntitiesManager>();
        // Ending the other manager while its ticket lived was reported; that report must not count
        // against the requests below.
        m_trace.Clear();

        bool ran = false;
        // Accepts any arguments, so one lambda fits every callback signature in the table.
        const auto mark = [&ran](auto&&...) { ran = true; };
        // The names are also part of the expected assert text, so they must match the names the
        // manager puts in its messages.
        const std::vector<std::pair<std::string, std::function<void()>>> requests = {
            { "SpawnAllEntities", [&] { VqFramework::SpawnAllEntitiesOptionalArgs args; args.m_completionCallback = mark; m_manager->SpawnAllEntities(*stale, std::move(args)); } },
            { "SpawnEntities", [&] { VqFramework::SpawnEntitiesOptionalArgs args; args.m_completionCallback = mark; m_manager->SpawnEntities(*stale, { 0 }, std::move(args)); } },
            { "DespawnAllEntities", [&] { VqFramework::DespawnAllEntitiesOptionalArgs args; args.m_completionCallback = mark; m_manager->DespawnAllEntities(*stale, std::move(args)); } },
            { "ReloadSpawnable", [&] { VqFramework::ReloadSpawnableOptionalArgs args; args.m_completionCallback = mark; m_manager->ReloadSpawnable(*stale, spawnable, std::move(args)); } },
            { "ListEntities", [&] { m_manager->ListEntities(*stale, mark); } },
            { "ClaimEntities", [&] { m_manager->ClaimEntities(*stale, mark); } },
            { "Barrier", [&] { m_manager->Barrier(*stale, mark); } },
            { "LoadBarrier", [&] { m_manager->LoadBarrier(*stale, mark); } },
        };
        for (const auto& [name, request] : requests)
        {
            SCOPED_TRACE(name);
            ran = false;
            m_trace.Clear();
            request();
            // An accepted request would stay queued behind a registration that cannot come, and
            // commands would be left.
            EXPECT_EQ(Process(), Status::NoCommandsLeft) << "the request waits for a ticket that is never registered here";
            EXPECT_FALSE(ran) << "the request ran on a ticket of another manager";
            EXPECT_TRUE(m_game.m_entities.empty());
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Ticket provided to " + name + " was made by another spawnable entities manager." });
        }
        // Releasing the stale ticket must not queue a destruction with the current manager or
        // disturb it.
        stale.reset();
        Process();
        EXPECT_TRUE(m_game.m_entities.empty());
    }

    // A ticket whose last holder let go has its destruction queued; when the manager goes first, that
    // destruction still runs: the ticket's entities leave the game and its spawnable is let go of.
    TEST_F(SpawnableManagerTest, AManagerDestroyedWithATicketsDestructionQueuedFreesTheTicket)
    {
        const VQ::Data::Asset<Spawnable> spawnable = Make({ { "spawned", 1 } });
        {
            // The scope ends the only ticket after its spawn has run, so its destruction is queued
            // and no pass follows to run it.
            EntitySpawnTicket ticket(spawnable);
            m_manager->SpawnAllEntities(ticket);
            Process();
            ASSERT_EQ(m_game.m_entities.size(), 1u);
            // One use is the test's own and the other the ticket's; the second has to be gone at
            // the end.
            EXPECT_EQ(spawnable->GetUseCount(), 2);
        }
        // No processing in between: the manager's destructor alone has to despawn the entity and
        // let go of the spawnable.
        m_manager.reset();
        // A ticket that was already released does not count as active, so this shutdown reports
        // nothing.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(spawnable->GetUseCount(), 1) << "the ticket let go of its spawnable";
        EXPECT_EQ(m_game.m_log.back(), "destroy spawned");
        EXPECT_TRUE(m_game.m_entities.empty());
        // Leaves the fixture holding a manager again, as it did at the start of the test.
        m_manager = std::make_unique<SpawnableEntitiesManager>();
    }

    TEST(SpawnableEntitiesManagerSetup, DestroyingTheManagerWithLiveTicketsIsReported)
    {
        VqTest::ReflectionApplicationStub application;
        VqTest::RecordingTrace trace;
        // Without the fixture the test sets up the asset manager itself; it is destroyed only
        // after the inner scope has let go of its objects.
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            auto manager = std::make_unique<SpawnableEntitiesManager>();
            // Never destroyed: a ticket must not reach a manager that is gone.
            alignas(EntitySpawnTicket) static unsigned char storage[sizeof(EntitySpawnTicket)];
            // Placement new into static storage: no destructor runs for this ticket, so it still
            // counts as active when the manager ends.
            auto* ticket = new (storage) EntitySpawnTicket(VQ::Data::Asset<Spawnable>());
            // Never processed, so the barrier is still queued at shutdown, where it must be
            // discarded without its callback running.
            manager->Barrier(*ticket, [](EntitySpawnTicket::Id) { ADD_FAILURE() << "queued commands are dropped"; });
            manager.reset();
            EXPECT_TRUE(trace.HasAssert("Shutting down the Spawnable Entities Manager while there are still active Spawnable Tickets."));
        }
        VQ::Data::AssetManager::Destroy();
    }

    // Tickets held past the manager (it goes at shut-down before its users) no longer reach it: copying,
    // asking and letting go of them does nothing to the manager that is gone.
    TEST(SpawnableEntitiesManagerSetup, TicketsHeldPastTheManagerNoLongerReachIt)
    {
        VqTest::ReflectionApplicationStub application;
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            auto manager = std::make_unique<SpawnableEntitiesManager>();
            auto ticket = std::make_unique<EntitySpawnTicket>(VQ::Data::Asset<Spawnable>());
            // The id is real while the manager lives, which gives the 0 checked after the reset
            // its meaning.
            ASSERT_NE(ticket->GetId(), 0u);
            manager.reset();
            EXPECT_TRUE(trace.HasAssert("Shutting down the Spawnable Entities Manager while there are still active Spawnable Tickets."));
            // With its manager gone the ticket answers as an empty one, without an id or a
            // spawnable.
            EXPECT_EQ(ticket->GetId(), 0u);
            EXPECT_EQ(ticket->GetSpawnable(), nullptr);
            // Copy, assignment and release each touch the reference count in ordinary use; here
            // they must work without a manager to go to.
            EntitySpawnTicket copy(*ticket);
            EntitySpawnTicket assigned;
            assigned = copy;
            ticket.reset();
            EXPECT_EQ(copy.GetId(), 0u);
        }
        VQ::Data::AssetManager::Destroy();
    }

    // A later manager may be built where the one that made a ticket was (the same component made again, or
    // the same storage): the ticket still belongs to the manager that is gone and must not reach the new one.
    TEST(SpawnableEntitiesManagerSetup, TicketsHeldPastTheManagerDoNotReachALaterManagerAtTheSameAddress)
    {
        VqTest::ReflectionApplicationStub application;
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            // The optional keeps its object inside itself, so a manager emplaced after a reset is
            // built at the same address. With separate heap allocations that would be left to
            // chance.
            std::optional<SpawnableEntitiesManager> manager(std::in_place);
            const SpawnableEntitiesManager* first = &*manager;
            auto ticket = std::make_unique<EntitySpawnTicket>(VQ::Data::Asset<Spawnable>());
            manager.reset();
            ASSERT_TRUE(trace.HasAssert("Shutting down the Spawnable Entities Manager while there are still active Spawnable Tickets."));
            // Drops the expected shutdown report of the first manager, so the check at the end
            // sees only what the second one raises.
            trace.Clear();
            manager.emplace();
            // The case is only tested if the addresses are equal, so the test stops here
            // otherwise.
            ASSERT_EQ(&*manager, first);
            EXPECT_EQ(ticket->GetId(), 0u) << "the ticket answered for the new manager";
            EXPECT_EQ(ticket->GetSpawnable(), nullptr);
            {
                // The copies are made and released while the new manager is alive, when comparing
                // addresses alone would mistake it for their owner.
                EntitySpawnTicket copy(*ticket);
                EntitySpawnTicket assigned;
                assigned = copy;
            }
            ticket.reset();
            // The new manager's own tickets and its count are untouched by the old ticket.
            EntitySpawnTicket own{ VQ::Data::Asset<Spawnable>() };
            bool reached = false;
            // Shows that the new manager still registers its own tickets and runs their commands
            // after the old one has been let go of.
            manager->Barrier(own, [&reached](EntitySpawnTicket::Id) { reached = true; });
            manager->ProcessQueue(SpawnableEntitiesManager::CommandQueuePriority::Regular | SpawnableEntitiesManager::CommandQueuePriority::High);
            EXPECT_TRUE(reached);
            own = EntitySpawnTicket();
            // A manager with active tickets asserts when it ends. Silence here shows that its
            // count is back to zero and that the old ticket neither raised nor lowered it.
            manager.reset();
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
        VQ::Data::AssetManager::Destroy();
    }

    TEST(SpawnableEntitiesManagerSetup, DroppedCommandsLetGoOfTheTicketsTheyHoldWithoutRunning)
    {
        VqTest::ReflectionApplicationStub application;
        VqTest::RecordingTrace trace;
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        {
            auto manager = std::make_unique<SpawnableEntitiesManager>();
            EntitySpawnTicket ticket{ VQ::Data::Asset<Spawnable>() };
            // The callback captures a copy of the ticket, so the queued command itself holds a
            // reference to the ticket it waits on.
            manager->Barrier(ticket, [held = ticket](EntitySpawnTicket::Id) { ADD_FAILURE() << "dropped, not run"; });
            // Lets go of the test's own reference, leaving the copy inside the callback as the
            // last one.
            ticket = EntitySpawnTicket();
            // The callback holds the last reference: dropping it queues the ticket's destruction into a manager
            // going away, which frees the ticket with nothing left to report.
            manager.reset();
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
        VQ::Data::AssetManager::Destroy();
    }
} // namespace
namespace
{
    using namespace VqSpawnTest;

    // Game code ends the manager from a pre-insertion callback, its ticket let go first or still held: the clones
    // made for the spawn are neither lost nor left twice, and a released ticket takes them along.
    TEST_F(SpawnableManagerTest, AManagerEndedFromAPreInsertionCallbackLeavesItsClonesOwnedOnce)
    {
        // The two cases differ in who still owns the clones when the manager ends: nobody, so they
        // go with the ticket, or a holder, so they stay in the game.
        for (const bool release : { true, false })
        {
            // One manager at a time is the process's: the old one goes before the next registers.
            m_manager.reset();
            m_manager = std::make_unique<SpawnableEntitiesManager>();
            const auto two = Make({ { "a", 0 }, { "b", 0 } });
            EntitySpawnTicket& ticket = Ticket(two);
            bool completed = false;
            // Both callbacks capture by reference, as they act on the fixture and on this round's
            // flags while the pass below is running.
            m_manager->SpawnAllEntities(ticket,
                { [&](EntitySpawnTicket::Id, VqFramework::SpawnableEntityContainerView)
                    {
                        if (release)
                        {
                            // Releases the ticket in the middle of its own spawn, with the clones
                            // made but not yet inserted.
                            m_tickets.clear();
                        }
                        // Ends the manager from inside its own processing call, which must then
                        // return without touching what is gone.
                        m_manager.reset();
                    },
                    [&](EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView) { completed = true; } });
            m_game.m_log.clear();
            Process();
            EXPECT_EQ(m_manager, nullptr);
            // Two clones are made. With the ticket released none remains; with it still held both
            // are in the game, once each.
            EXPECT_EQ(m_game.m_entities.size(), release ? 0u : 2u) << "released " << release;
            // The completion callback follows only for a ticket that is still held; a released one
            // has no spawn left to complete.
            EXPECT_EQ(completed, !release) << "released " << release;
            m_tickets.clear();
            // A manager ended with a ticket still held says so; that is not the point here.
            m_trace.Clear();
            // In the held case the two entities stay behind without a manager to despawn them, so
            // they are removed before the next round.
            m_game.m_entities.clear();
        }
        m_manager = std::make_unique<SpawnableEntitiesManager>();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
namespace
{
    using namespace VqSpawnTest;

    // The ticket a retrieval hands over is a temporary of the pass; a callback that ends the manager leaves that
    // ticket to be let go after the manager is gone.
    TEST_F(SpawnableManagerTest, AManagerEndedFromARetrievalLetsTheHandedTicketGoSafely)
    {
        // The handed ticket is let go of in two ways: by the pass itself once the callback
        // returns, or by the test after the pass has ended.
        for (const bool keep : { false, true })
        {
            m_manager.reset();
            m_manager = std::make_unique<SpawnableEntitiesManager>();
            const auto one = Make({ { "a", 0 } });
            EntitySpawnTicket& ticket = Ticket(one);
            m_manager->SpawnAllEntities(ticket);
            // Registers the ticket and runs its spawn, so the retrieval below finds a live ticket
            // that has an entity.
            Process();
            std::unique_ptr<EntitySpawnTicket> kept;
            bool called = false;
            m_manager->RetrieveTicket(ticket.GetId(),
                [&](EntitySpawnTicket&& retrieved)
                {
                    called = true;
                    EXPECT_TRUE(retrieved.IsValid());
                    if (keep)
                    {
                        // Moves the reference out of the pass, so the ticket outlives both the
                        // callback and the manager.
                        kept = std::make_unique<EntitySpawnTicket>(std::move(retrieved));
                    }
                    // Once the test's tickets are gone, the retrieved one is the last reference,
                    // and it is still alive when the next line ends the manager.
                    m_tickets.clear();
                    m_manager.reset();
                });
            Process();
            EXPECT_TRUE(called);
            EXPECT_EQ(m_manager, nullptr);
            // In the keep case the last reference goes here, well after the manager; in the other
            // case the pointer is empty and this does nothing.
            kept.reset();
            // Asserts raised while the manager ended are discarded unchecked; this test is about
            // the release itself.
            m_trace.Clear();
            m_game.m_entities.clear();
        }
        m_manager = std::make_unique<SpawnableEntitiesManager>();
    }
} // namespace
