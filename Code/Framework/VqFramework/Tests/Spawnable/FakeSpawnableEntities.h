/*
 * Lets tests drive code that spawns entities without spawning any. Tickets call the protected
 * functions to create, share and release payloads, while spawn and barrier requests become text in
 * m_requests. Completion is not simulated: callbacks given to spawn or despawn requests are
 * dropped, and only those of Barrier and LoadBarrier are kept for ProcessBarriers(). Tickets hold
 * raw payload pointers, so they must be gone before the fake is destroyed.
 */
#pragma once
// A stand-in for the spawning service: it hands out counted ticket payloads,
// records every request by name and keeps the barrier callbacks so that a test
// decides when "processing" happens.

#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace VqTest
{
    class FakeSpawnableEntities : public VQ::Interface<VqFramework::SpawnableEntitiesDefinition>::Registrar
    {
    public:
        using Ticket = VqFramework::EntitySpawnTicket;

        // What a ticket's opaque pointer leads to. It is created with one reference, the one held
        // by the ticket that asked for it, and lives until the count reaches 0.
        struct Payload
        {
            Ticket::Id m_id = 0;
            int m_references = 1;
            VQ::Data::Asset<VqFramework::Spawnable> m_spawnable;
        };

        ~FakeSpawnableEntities() override
        {
            // Unprocessed barriers hold tickets: they release their payloads first.
            m_barriers.clear();
            // Payloads whose count reached 0 have already left this list, so each one still here
            // is deleted once.
            for (Payload* payload : m_payloads)
            {
                delete payload;
            }
        }

        void SpawnAllEntities(Ticket& ticket, VqFramework::SpawnAllEntitiesOptionalArgs args) override
        {
            Record("SpawnAllEntities", ticket, args.m_priority);
        }
        void SpawnEntities(Ticket& ticket, VQStd::vector<VQ::u32> indices, VqFramework::SpawnEntitiesOptionalArgs args) override
        {
            // Two indices on ticket 1 at priority 128, referencing earlier entities, are recorded
            // as "SpawnEntities 2 referencing #1 @128". Only the number of indices is kept, not
            // their values.
            Record("SpawnEntities " + std::to_string(indices.size()) + (args.m_referencePreviouslySpawnedEntities ? " referencing" : ""),
                ticket, args.m_priority);
        }
        void DespawnAllEntities(Ticket& ticket, VqFramework::DespawnAllEntitiesOptionalArgs args) override
        {
            // The callback is noted in the text but not stored or called.
            Record(std::string("DespawnAllEntities") + (args.m_completionCallback ? " with callback" : ""), ticket, args.m_priority);
        }
        void DespawnEntity(VQ::EntityId, Ticket& ticket, VqFramework::DespawnEntityOptionalArgs args) override
        {
            Record("DespawnEntity", ticket, args.m_priority);
        }
        // Like the other empty overrides below, this leaves no record and does not call its
        // callback.
        void RetrieveTicket(Ticket::Id, VqFramework::RetrieveEntitySpawnTicketCallback, VqFramework::RetrieveTicketOptionalArgs) override {}
        void ReloadSpawnable(Ticket& ticket, VQ::Data::Asset<VqFramework::Spawnable> spawnable, VqFramework::ReloadSpawnableOptionalArgs args) override
        {
            Record("ReloadSpawnable " + std::string(spawnable.GetHint().c_str()), ticket, args.m_priority);
        }
        void UpdateEntityAliasTypes(Ticket&, VQStd::vector<VqFramework::EntityAliasTypeChange>, VqFramework::UpdateEntityAliasTypesOptionalArgs) override {}
        void ListEntities(Ticket&, VqFramework::ListEntitiesCallback, VqFramework::ListEntitiesOptionalArgs) override {}
        void ListIndicesAndEntities(Ticket&, VqFramework::ListIndicesEntitiesCallback, VqFramework::ListEntitiesOptionalArgs) override {}
        void ClaimEntities(Ticket&, VqFramework::ClaimEntitiesCallback, VqFramework::ClaimEntitiesOptionalArgs) override {}
        void Barrier(Ticket& ticket, VqFramework::BarrierCallback callback, VqFramework::BarrierOptionalArgs args) override
        {
            Record("Barrier", ticket, args.m_priority);
            // Only the id is stored, so running the callback later does not need the ticket object
            // that submitted it.
            m_barriers.push_back({ ticket.GetId(), std::move(callback) });
        }
        void LoadBarrier(Ticket& ticket, VqFramework::BarrierCallback callback, VqFramework::LoadBarrierOptionalArgs args) override
        {
            Record(std::string("LoadBarrier") + (args.m_checkAliasSpawnables ? " checking aliases" : ""), ticket, args.m_priority);
            // Load barriers share the queue with plain ones, so both kinds run in the order in
            // which they were submitted.
            m_barriers.push_back({ ticket.GetId(), std::move(callback) });
        }

        //! Runs the barriers submitted so far, in order, and drops them.
        void ProcessBarriers()
        {
            std::deque<std::pair<Ticket::Id, VqFramework::BarrierCallback>> barriers;
            // The queue is emptied before any callback runs. A callback may therefore submit a new
            // barrier without disturbing the loop; that one waits for the next call.
            barriers.swap(m_barriers);
            for (auto& [id, callback] : barriers)
            {
                callback(id);
            }
        }

        //! References a ticket id still holds; 0 once its payload is gone.
        int References(Ticket::Id id) const
        {
            for (const Payload* payload : m_payloads)
            {
                if (payload->m_id == id)
                {
                    return payload->m_references;
                }
            }
            // An id that was never handed out gives 0 as well.
            return 0;
        }

        std::vector<std::string> m_requests;
        std::deque<std::pair<Ticket::Id, VqFramework::BarrierCallback>> m_barriers;

    protected:
        void* CreateTicket(VQ::Data::Asset<VqFramework::Spawnable>&& spawnable) override
        {
            // The id is raised before use: the first payload gets 1, and 0 stays free for the
            // empty ticket.
            auto* payload = new Payload{ ++m_lastId, 1, std::move(spawnable) };
            m_payloads.push_back(payload);
            return payload;
        }
        void IncrementTicketReference(void* ticket) override { ++static_cast<Payload*>(ticket)->m_references; }
        void DecrementTicketReference(void* ticket) override
        {
            auto* payload = static_cast<Payload*>(ticket);
            if (--payload->m_references == 0)
            {
                // The payload leaves the list before it is deleted, so References() gives 0 for it
                // and the destructor does not delete it a second time.
                m_payloads.erase(std::find(m_payloads.begin(), m_payloads.end(), payload));
                delete payload;
            }
        }
        Ticket::Id GetTicketId(void* ticket) override { return static_cast<Payload*>(ticket)->m_id; }
        const VQ::Data::Asset<VqFramework::Spawnable>& GetSpawnableOnTicket(void* ticket) const override
        {
            // The reference points into the payload, so it is valid only while some ticket holds
            // that payload.
            return static_cast<Payload*>(ticket)->m_spawnable;
        }

    private:
        void Record(const std::string& request, const Ticket& ticket, VqFramework::SpawnablePriority priority)
        {
            // The ticket id follows "#" and the priority "@", as in "Barrier #1 @128".
            m_requests.push_back(request + " #" + std::to_string(ticket.GetId()) + " @" + std::to_string(priority));
        }

        std::vector<Payload*> m_payloads;
        Ticket::Id m_lastId = 0;
    };
} // namespace VqTest
