#pragma once
// The one service everything that spawns entities from a spawnable talks to,
// reached through SpawnableEntitiesInterface. Requests name a spawn ticket (a
// counted handle on one set of entities spawned from one spawnable) and take
// an option record with callbacks and a priority; every request is queued and
// runs later, and its callbacks then run on the thread that processes the
// queues, with views that are valid only during the call.
//
// Priorities: smaller is more urgent; every record defaults to 128. Tickets
// may be created, copied and destroyed on any thread; their reference count is
// the implementation's.

#include <VqFramework/Spawnable/Spawnable.h>
#include <VqFramework/Spawnable/SpawnableEntityContainerView.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <functional>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
} // namespace VQ

namespace VqFramework
{
    class SpawnableEntitiesDefinition;

    //! Smaller values are more urgent.
    using SpawnablePriority = VQ::u8;
    inline constexpr SpawnablePriority SpawnablePriority_Default = 128;

    class EntitySpawnTicket
    {
    public:
        VQ_TYPE_INFO(VqFramework::EntitySpawnTicket, "{BA62FF9A-A01E-4FEB-84C6-200881DF2B2B}");

        //! 0 means no ticket; the implementation hands out ids from 1.
        using Id = VQ::u32;

        static void Reflect(VQ::ReflectContext* context);

        EntitySpawnTicket() = default;
        //! Empty, with an assertion, when no implementation is registered.
        explicit EntitySpawnTicket(const VQ::Data::Asset<Spawnable>& spawnable);
        EntitySpawnTicket(const EntitySpawnTicket& rhs);
        EntitySpawnTicket(EntitySpawnTicket&& rhs) noexcept;
        ~EntitySpawnTicket();

        EntitySpawnTicket& operator=(const EntitySpawnTicket& rhs);
        EntitySpawnTicket& operator=(EntitySpawnTicket&& rhs) noexcept;

        //! Tickets are equal when their ids are; empty tickets have id 0.
        bool operator==(const EntitySpawnTicket& rhs) const { return GetId() == rhs.GetId(); }
        bool operator!=(const EntitySpawnTicket& rhs) const { return !(*this == rhs); }

        Id GetId() const;
        //! The spawnable the ticket spawns from; null for an empty ticket.
        const VQ::Data::Asset<Spawnable>* GetSpawnable() const;
        bool IsValid() const { return m_payload != nullptr; }

    private:
        friend class SpawnableEntitiesDefinition;
        void Release();
        SpawnableEntitiesDefinition* Live() const;

        void* m_payload = nullptr;
        SpawnableEntitiesDefinition* m_interface = nullptr;
        //! The maker's serial: a later implementation may be built where the maker was.
        VQ::u64 m_interfaceSerial = 0;
    };

    using EntityPreInsertionCallback = std::function<void(EntitySpawnTicket::Id ticketId, SpawnableEntityContainerView view)>;
    using EntitySpawnCallback = std::function<void(EntitySpawnTicket::Id ticketId, SpawnableConstEntityContainerView view)>;
    using EntityDespawnCallback = std::function<void(EntitySpawnTicket::Id ticketId)>;
    using ReloadSpawnableCallback = EntitySpawnCallback;
    using UpdateEntityAliasTypesCallback = EntityDespawnCallback;
    using ListEntitiesCallback = std::function<void(EntitySpawnTicket::Id ticketId, SpawnableConstEntityContainerView view)>;
    using ListIndicesEntitiesCallback = std::function<void(EntitySpawnTicket::Id ticketId, SpawnableConstIndexEntityContainerView view)>;
    using ClaimEntitiesCallback = std::function<void(EntitySpawnTicket::Id ticketId, SpawnableEntityContainerView view)>;
    using BarrierCallback = std::function<void(EntitySpawnTicket::Id ticketId)>;
    using RetrieveEntitySpawnTicketCallback = std::function<void(EntitySpawnTicket&& ticket)>;

    struct SpawnAllEntitiesOptionalArgs
    {
        EntityPreInsertionCallback m_preInsertionCallback;
        EntitySpawnCallback m_completionCallback;
        //! Null means the implementation's own.
        VQ::SerializeContext* m_serializeContext = nullptr;
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct SpawnEntitiesOptionalArgs
    {
        EntityPreInsertionCallback m_preInsertionCallback;
        EntitySpawnCallback m_completionCallback;
        VQ::SerializeContext* m_serializeContext = nullptr;
        SpawnablePriority m_priority = SpawnablePriority_Default;
        //! False: entity references resolve only among the entities of this request.
        bool m_referencePreviouslySpawnedEntities = true;
    };

    struct DespawnAllEntitiesOptionalArgs
    {
        EntityDespawnCallback m_completionCallback;
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct DespawnEntityOptionalArgs
    {
        EntityDespawnCallback m_completionCallback;
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct RetrieveTicketOptionalArgs
    {
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct ReloadSpawnableOptionalArgs
    {
        ReloadSpawnableCallback m_completionCallback;
        VQ::SerializeContext* m_serializeContext = nullptr;
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct UpdateEntityAliasTypesOptionalArgs
    {
        UpdateEntityAliasTypesCallback m_completionCallback;
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    //! Also the options of ListIndicesAndEntities.
    struct ListEntitiesOptionalArgs
    {
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct ClaimEntitiesOptionalArgs
    {
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct BarrierOptionalArgs
    {
        SpawnablePriority m_priority = SpawnablePriority_Default;
    };

    struct LoadBarrierOptionalArgs
    {
        SpawnablePriority m_priority = SpawnablePriority_Default;
        //! Also wait until every queue-load alias target is ready or failed.
        bool m_checkAliasSpawnables = false;
    };

    struct EntityAliasTypeChange
    {
        VQ::u32 m_aliasIndex = 0; //!< into the spawnable's alias list
        Spawnable::EntityAliasType m_newAliasType = Spawnable::EntityAliasType::Keep;
    };

    class SpawnableEntitiesDefinition
    {
    public:
        VQ_RTTI(VqFramework::SpawnableEntitiesDefinition, "{2D3C7A4E-9F61-4B85-A0C2-7E5D1B3F6A92}");

        virtual ~SpawnableEntitiesDefinition() = default;

        virtual void SpawnAllEntities(EntitySpawnTicket& ticket, SpawnAllEntitiesOptionalArgs optionalArgs = {}) = 0;
        virtual void SpawnEntities(
            EntitySpawnTicket& ticket, VQStd::vector<VQ::u32> entityIndices, SpawnEntitiesOptionalArgs optionalArgs = {}) = 0;
        virtual void DespawnAllEntities(EntitySpawnTicket& ticket, DespawnAllEntitiesOptionalArgs optionalArgs = {}) = 0;
        virtual void DespawnEntity(VQ::EntityId entityId, EntitySpawnTicket& ticket, DespawnEntityOptionalArgs optionalArgs = {}) = 0;
        virtual void RetrieveTicket(EntitySpawnTicket::Id ticketId, RetrieveEntitySpawnTicketCallback callback,
            RetrieveTicketOptionalArgs optionalArgs = {}) = 0;
        virtual void ReloadSpawnable(
            EntitySpawnTicket& ticket, VQ::Data::Asset<Spawnable> spawnable, ReloadSpawnableOptionalArgs optionalArgs = {}) = 0;
        virtual void UpdateEntityAliasTypes(EntitySpawnTicket& ticket, VQStd::vector<EntityAliasTypeChange> updatedAliases,
            UpdateEntityAliasTypesOptionalArgs optionalArgs = {}) = 0;
        virtual void ListEntities(EntitySpawnTicket& ticket, ListEntitiesCallback listCallback, ListEntitiesOptionalArgs optionalArgs = {}) = 0;
        virtual void ListIndicesAndEntities(
            EntitySpawnTicket& ticket, ListIndicesEntitiesCallback listCallback, ListEntitiesOptionalArgs optionalArgs = {}) = 0;
        virtual void ClaimEntities(EntitySpawnTicket& ticket, ClaimEntitiesCallback listCallback, ClaimEntitiesOptionalArgs optionalArgs = {}) = 0;
        virtual void Barrier(EntitySpawnTicket& ticket, BarrierCallback completionCallback, BarrierOptionalArgs optionalArgs = {}) = 0;
        virtual void LoadBarrier(EntitySpawnTicket& ticket, BarrierCallback completionCallback, LoadBarrierOptionalArgs optionalArgs = {}) = 0;

    protected:
        friend class EntitySpawnTicket;

        //! A new payload holding one reference.
        virtual void* CreateTicket(VQ::Data::Asset<Spawnable>&& spawnable) = 0;
        virtual void IncrementTicketReference(void* ticket) = 0;
        virtual void DecrementTicketReference(void* ticket) = 0;
        virtual EntitySpawnTicket::Id GetTicketId(void* ticket) = 0;
        virtual const VQ::Data::Asset<Spawnable>& GetSpawnableOnTicket(void* ticket) const = 0;

        //! A ticket over the payload without taking a reference: the caller has taken it.
        static EntitySpawnTicket InternalToExternalTicket(void* ticket, SpawnableEntitiesDefinition* owner);
        //! The payload a ticket holds; null for an empty ticket and for one another implementation made (one
        //! that is gone may have stood at this address).
        void* GetTicketPayload(const EntitySpawnTicket& ticket) const
        {
            return ticket.m_interface == this && ticket.m_interfaceSerial == m_instanceSerial ? ticket.m_payload : nullptr;
        }

    private:
        static VQ::u64 NextInstanceSerial();

        //! Tells this implementation from an earlier one that stood at the same address.
        const VQ::u64 m_instanceSerial = NextInstanceSerial();
    };

    using SpawnableEntitiesInterface = VQ::Interface<SpawnableEntitiesDefinition>;
} // namespace VqFramework

template<>
struct std::hash<VqFramework::EntitySpawnTicket>
{
    size_t operator()(const VqFramework::EntitySpawnTicket& ticket) const
    {
        // The hash-combine step applied to a zero seed.
        return static_cast<size_t>(ticket.GetId()) + 2654435769u;
    }
};
