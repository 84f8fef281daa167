/*
 * Sends commands to the spawnable entities manager and checks what they do to tickets, the game
 * and the callbacks. A call only queues a command; it takes effect when the queue is processed,
 * and a command that cannot run yet stays queued. One fixture starts with three entities already
 * spawned, the other with a level whose first entity is replaced by one from a target that is
 * still loading. Results are read from the game's log, the callbacks and the listing of a ticket.
 */
#include <Spawnable/SpawnableManagerFixture.h>

#include <optional>

namespace
{
    using namespace VqSpawnTest;
    using Type = Spawnable::EntityAliasType;
    using Listing = std::vector<std::pair<std::string, VQ::u32>>;

    // Starts each test with a, b and c spawned under one ticket. Members are initialised in the
    // order they are declared, so m_three must stay above m_ticket, which is made from it.
    class CommandTest : public SpawnableManagerTest
    {
    protected:
        CommandTest()
        {
            m_manager->SpawnAllEntities(m_ticket, { {}, Collect(m_spawned) });
            Process();
            // The log is emptied after the first spawn so that the tests compare only what their
            // own commands cause.
            m_game.m_log.clear();
        }

        const VQ::Data::Asset<Spawnable> m_three = Make({ { "a", 1 }, { "b", 2 }, { "c", 3 } });
        EntitySpawnTicket& m_ticket = Ticket(m_three);
        std::vector<const VQ::Entity*> m_spawned;
        std::vector<std::string> m_calls;
        VqFramework::EntityDespawnCallback m_record = [this](EntitySpawnTicket::Id id) { m_calls.push_back(std::to_string(id)); };
    };

    TEST_F(CommandTest, DespawningAllEmptiesTheTicketAndItCanSpawnAgain)
    {
        m_manager->DespawnAllEntities(m_ticket, { m_record });
        // The second command finds an empty ticket. It destroys nothing, but its callback must
        // still run, so the ticket id is recorded twice.
        m_manager->DespawnAllEntities(m_ticket, { m_record });
        Process();
        EXPECT_EQ(m_game.m_log, (std::vector<std::string>{ "destroy a", "destroy b", "destroy c" }));
        EXPECT_EQ(m_calls, (std::vector<std::string>(2, std::to_string(m_ticket.GetId())))) << "an empty ticket still answers";
        EXPECT_EQ(Listed(m_ticket), Listing{});
        m_manager->SpawnEntities(m_ticket, { 1 });
        Process();
        EXPECT_EQ(Listed(m_ticket), (Listing{ { "b", 1 } }));
    }

    TEST_F(CommandTest, DespawningOneEntityMovesTheLastIntoItsPlace)
    {
        // The freed place is filled with the last entry instead of moving the others up: a0, b1,
        // c2 becomes c2, b1. The template index travels with its entity, so positions in a ticket
        // are not stable.
        m_manager->DespawnEntity(m_spawned[0]->GetId(), m_ticket, { m_record });
        m_manager->DespawnEntity(VQ::EntityId(987654321), m_ticket, { m_record });
        Process();
        EXPECT_EQ(m_game.m_log, std::vector<std::string>{ "destroy a" });
        EXPECT_EQ(m_calls.size(), 2u) << "an id the ticket does not hold still completes";
        EXPECT_EQ(Listed(m_ticket), (Listing{ { "c", 2 }, { "b", 1 } }));
    }

    TEST_F(CommandTest, ClaimedEntitiesStayInTheGameButLeaveTheTicket)
    {
        std::vector<VQ::Entity*> claimed;
        m_manager->ClaimEntities(m_ticket,
            [&claimed](EntitySpawnTicket::Id, VqFramework::SpawnableEntityContainerView view) { claimed.assign(view.begin(), view.end()); });
        // The vector starts with a null entry. If it is empty afterwards, the listing callback
        // really ran and delivered nothing.
        std::vector<const VQ::Entity*> listed{ nullptr };
        m_manager->ListEntities(m_ticket, Collect(listed));
        Process();
        EXPECT_EQ(claimed.size(), 3u);
        EXPECT_TRUE(listed.empty());
        EXPECT_TRUE(m_game.Has(claimed[0]->GetId()));
        // Claiming takes the entity off the ticket's list but leaves the ticket id stamped on it.
        EXPECT_EQ(claimed[0]->GetEntitySpawnTicketId(), m_ticket.GetId());

        m_manager->DespawnAllEntities(m_ticket);
        // The fixture owns the tickets, so m_ticket refers to a destroyed object from here on and
        // must not be used again.
        m_tickets.clear();
        Process();
        EXPECT_EQ(m_game.m_log, std::vector<std::string>{}) << "neither despawning nor the ticket's end touches them";
    }

    TEST_F(CommandTest, ListingShowsEveryEntityWithItsTemplateIndex)
    {
        // The copies are appended in the order named, 2 and then 0, behind the three from the
        // constructor, which makes five.
        m_manager->SpawnEntities(m_ticket, { 2, 0 });
        Process();
        EXPECT_EQ(Listed(m_ticket), (Listing{ { "a", 0 }, { "b", 1 }, { "c", 2 }, { "c", 2 }, { "a", 0 } }));
        std::vector<const VQ::Entity*> listed;
        m_manager->ListEntities(m_ticket, Collect(listed));
        Process();
        EXPECT_EQ(listed.size(), 5u);
        EXPECT_EQ(listed[0], m_spawned[0]);
    }

    TEST_F(CommandTest, ACallbackThatProcessesTheQueueRunsEachCommandOnce)
    {
        // The high-priority barrier comes after a regular one and so waits among the delayed commands; its callback processes
        // the queues again, as a caller that drives the manager from its own notifications does.
        std::vector<std::string> order;
        int nested = 0;
        std::optional<Status> nestedStatus;
        m_manager->Barrier(m_ticket, [&order](EntitySpawnTicket::Id) { order.push_back("regular"); });
        m_manager->Barrier(m_ticket,
            [&](EntitySpawnTicket::Id)
            {
                order.push_back("delayed");
                // The counter lets only the first run process the queue again. If the command were
                // run twice, "delayed" would appear twice in the order instead of recursing
                // without end.
                if (nested++ == 0)
                {
                    nestedStatus = Process();
                }
            },
            { 0 });
        // The high-priority barrier cannot overtake the regular one queued before it on the same
        // ticket, so commands are left over. It runs once the regular queue has been processed.
        EXPECT_EQ(Process(Priority::High), Status::HasCommandsLeft);
        Process(Priority::Regular);
        Process(Priority::High);
        // A further barrier shows that the queue still works after the nested call and that
        // nothing old is run along with it.
        m_manager->Barrier(m_ticket, [&order](EntitySpawnTicket::Id) { order.push_back("later"); });
        Drain();
        EXPECT_EQ(order, (std::vector<std::string>{ "regular", "delayed", "later" }));
        EXPECT_EQ(nestedStatus, Status::NoCommandsLeft) << "a loop until empty inside the callback ends";
    }

    // Sets up a level whose entity 0 is replaced by the entity of a target that is still loading,
    // while the level itself can be spawned from.
    class AliasCommandTest : public SpawnableManagerTest
    {
    protected:
        AliasCommandTest()
        {
            Spawnable::EntityAliasVisitor aliases = m_level->TryGetAliases();
            // The last argument asks for the target's load to be queued, which is what a checking
            // load barrier waits for. The visitor ends with the constructor; if it stayed open,
            // later spawns would have to wait for it.
            aliases.AddAlias(m_target, VQ::Crc32(0u), 0, 0, Type::Replace, true);
        }

        VQ::Data::Asset<Spawnable> m_target = Make({ { "target", 40 } }, VQ::Data::AssetStatus::Loading);
        VQ::Data::Asset<Spawnable> m_level = Make({ { "source", 41 }, { "other", 42 } });
        EntitySpawnTicket& m_ticket = Ticket(m_level);
        std::vector<std::string> m_calls;
    };

    TEST_F(AliasCommandTest, ALoadBarrierWaitsForQueueLoadTargetsOnlyWhenAsked)
    {
        // The second value in the braces asks for the alias targets to be checked as well. The
        // barrier below leaves it out and looks only at its own spawnable.
        m_manager->LoadBarrier(m_ticket, [this](EntitySpawnTicket::Id) { m_calls.push_back("checking"); }, { 128, true });
        // The second barrier gets a ticket of its own, because commands on one ticket run in order
        // and it would otherwise wait behind the first.
        EntitySpawnTicket& second = Ticket(m_level);
        m_manager->LoadBarrier(second, [this](EntitySpawnTicket::Id) { m_calls.push_back("own spawnable only"); });
        EXPECT_EQ(Process(), Status::HasCommandsLeft);
        EXPECT_EQ(m_calls, std::vector<std::string>{ "own spawnable only" });
        // Assigning the data makes the target available, and the barrier that was left over
        // completes on the next pass.
        VQ::Data::AssetManager::Instance().AssignAssetData(m_target);
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(m_calls, (std::vector<std::string>{ "own spawnable only", "checking" }));
    }

    TEST_F(AliasCommandTest, AliasTypeChangesWaitForOtherVisitorsAndApplyToLaterSpawns)
    {
        VQ::Data::AssetManager::Instance().AssignAssetData(m_target);
        std::vector<const VQ::Entity*> before;
        m_manager->SpawnAllEntities(m_ticket, { {}, Collect(before) });
        Process();
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(before[0]->GetName(), "target");
        {
            // Changing an alias type needs write access to the list, so an open reader is enough
            // to make the command wait.
            Spawnable::EntityAliasConstVisitor reader = m_level->TryGetAliasesConst();
            m_manager->UpdateEntityAliasTypes(m_ticket, { { 0, Type::Disable } }, { [this](EntitySpawnTicket::Id) { m_calls.push_back("updated"); } });
            EXPECT_EQ(Process(), Status::HasCommandsLeft);
            EXPECT_TRUE(m_calls.empty());
        }
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_EQ(m_calls, std::vector<std::string>{ "updated" });
        EXPECT_EQ(before[0]->GetName(), "target") << "what was spawned stays";

        std::vector<const VQ::Entity*> after;
        // A new ticket on the same level sees the changed alias: entity 0 is now disabled, so
        // "other" is the only one spawned.
        m_manager->SpawnAllEntities(Ticket(m_level), { {}, Collect(after) });
        Process();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0]->GetName(), "other");
    }
} // namespace
