/*
 * Implements a counted handle to a payload that the registered spawn implementation creates and
 * keeps count of. A ticket carries the payload, the implementation that made it and that
 * implementation's serial number, and these three are set, copied and cleared together. Operations
 * that need the implementation first ask Live(); once the maker is no longer registered they count
 * nothing and return 0 or null. Copying adds a reference, moving hands one over, and Release()
 * gives one back. Reflection makes the type known to serialization and scripts.
 */
#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <atomic>


namespace VqFramework
{
    namespace
    {
        // Crc32 of the lower-cased attribute names, written out as the other reflections do.
        constexpr VQ::u32 EditorData = 0xF44F1A1D;
        constexpr VQ::u32 Visibility = 0x518E4300;
        constexpr VQ::u32 Hide = 0x32AB90F7;
        constexpr VQ::u32 Scope = 0x00AF55D3;
        constexpr VQ::u32 Category = 0x064C19C1;
        constexpr VQ::u32 Module = 0x0C242628;
        //! Also set by the script reference to spawnable assets.
        constexpr VQ::u32 EnableAsScriptEventParamType = 0xA41E4CB0;

        // Starts at 1 because 0 is the serial stored in tickets that have no implementation.
        std::atomic<VQ::u64> s_nextInstanceSerial{ 1 };
    } // namespace

    // fetch_add returns the value before the increment, so the first call yields 1 and the second
    // 2, also when calls come from different threads.
    VQ::u64 SpawnableEntitiesDefinition::NextInstanceSerial() { return s_nextInstanceSerial.fetch_add(1); }

    //! The implementation that made a ticket, while it is still the registered one. Tickets may be held past
    //! it (the manager goes at shut-down before some of its users) and must not call into it then, nor into a
    //! later one that happens to stand at the same address.
    SpawnableEntitiesDefinition* EntitySpawnTicket::Live() const
    {
        SpawnableEntitiesDefinition* maker = m_payload ? m_interface : nullptr;
        // The order matters: the pointer is compared with the registered implementation before it
        // is dereferenced, so the serial of a destroyed maker is not read. If a maker with serial
        // 1 is replaced by one with serial 2 at the same address, the pointers match but 2 differs
        // from 1, and the result is null.
        return maker && SpawnableEntitiesInterface::Get() == maker && maker->m_instanceSerial == m_interfaceSerial ? maker : nullptr;
    }

    EntitySpawnTicket::EntitySpawnTicket(const VQ::Data::Asset<Spawnable>& spawnable)
    {
        SpawnableEntitiesDefinition* definition = SpawnableEntitiesInterface::Get();
        if (!definition)
        {
            VQ_Assert(false, "Attempting to create an entity spawn ticket while the SpawnableEntitiesInterface has no implementation.");
            return;
        }
        // A temporary copy is passed, so the caller's reference stays as it was even if the callee
        // moves from its argument.
        m_payload = definition->CreateTicket(VQ::Data::Asset<Spawnable>(spawnable));
        // When no payload was made, the maker and serial are cleared too, which leaves the same
        // state as after Release().
        m_interface = m_payload ? definition : nullptr;
        m_interfaceSerial = m_payload ? definition->m_instanceSerial : 0;
    }

    EntitySpawnTicket::EntitySpawnTicket(const EntitySpawnTicket& rhs)
        : m_payload(rhs.m_payload)
        , m_interface(rhs.m_interface)
        , m_interfaceSerial(rhs.m_interfaceSerial)
    {
        // Both tickets will give back a reference in Release(), so the copy must add its own. If
        // the maker is gone, the stale values are copied, nothing is counted, and the copy is as
        // dead as its source.
        if (SpawnableEntitiesDefinition* definition = Live())
        {
            definition->IncrementTicketReference(m_payload);
        }
    }

    EntitySpawnTicket::EntitySpawnTicket(EntitySpawnTicket&& rhs) noexcept
        : m_payload(rhs.m_payload)
        , m_interface(rhs.m_interface)
        , m_interfaceSerial(rhs.m_interfaceSerial)
    {
        // The reference now belongs to this ticket. With the source emptied, its destructor finds
        // no payload and does not give the same reference back again.
        rhs.m_payload = nullptr;
        rhs.m_interface = nullptr;
        rhs.m_interfaceSerial = 0;
    }

    EntitySpawnTicket::~EntitySpawnTicket() { Release(); }

    void EntitySpawnTicket::Release()
    {
        if (SpawnableEntitiesDefinition* definition = Live())
        {
            definition->DecrementTicketReference(m_payload);
        }
        // Cleared even when the maker is gone, so that a second call does nothing.
        m_payload = nullptr;
        m_interface = nullptr;
        m_interfaceSerial = 0;
    }

    EntitySpawnTicket& EntitySpawnTicket::operator=(const EntitySpawnTicket& rhs)
    {
        // On self-assignment Release() would clear the very fields that are read next.
        if (this != &rhs)
        {
            // If both tickets share a payload, the reference held by rhs keeps it counted between
            // this decrement and the increment below.
            Release();
            m_payload = rhs.m_payload;
            m_interface = rhs.m_interface;
            m_interfaceSerial = rhs.m_interfaceSerial;
            if (SpawnableEntitiesDefinition* definition = Live())
            {
                definition->IncrementTicketReference(m_payload);
            }
        }
        return *this;
    }

    EntitySpawnTicket& EntitySpawnTicket::operator=(EntitySpawnTicket&& rhs) noexcept
    {
        if (this != &rhs)
        {
            // Gives back the old reference; the one taken from rhs needs no increment, since rhs
            // is emptied afterwards.
            Release();
            m_payload = rhs.m_payload;
            m_interface = rhs.m_interface;
            m_interfaceSerial = rhs.m_interfaceSerial;
            rhs.m_payload = nullptr;
            rhs.m_interface = nullptr;
            rhs.m_interfaceSerial = 0;
        }
        return *this;
    }

    EntitySpawnTicket::Id EntitySpawnTicket::GetId() const
    {
        SpawnableEntitiesDefinition* definition = Live();
        return definition ? definition->GetTicketId(m_payload) : 0;
    }

    const VQ::Data::Asset<Spawnable>* EntitySpawnTicket::GetSpawnable() const
    {
        SpawnableEntitiesDefinition* definition = Live();
        // Null for an empty ticket or a maker that is gone, so callers must test it. Otherwise it
        // points at the object the implementation refers to, not at a copy.
        return definition ? &definition->GetSpawnableOnTicket(m_payload) : nullptr;
    }

    EntitySpawnTicket SpawnableEntitiesDefinition::InternalToExternalTicket(void* ticket, SpawnableEntitiesDefinition* owner)
    {
        // No reference is added here, yet the returned ticket gives one back when released. The
        // caller must therefore hand in a payload whose reference it gives up.
        EntitySpawnTicket external;
        external.m_payload = ticket;
        external.m_interface = ticket ? owner : nullptr;
        external.m_interfaceSerial = ticket && owner ? owner->m_instanceSerial : 0;
        return external;
    }

    void EntitySpawnTicket::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Registered without fields, so the payload pointer is not part of the serialized
            // data.
            serialize->Class<EntitySpawnTicket>();
            // The container forms scripts hold tickets in.
            VQ::SerializeGenericTypeInfo<VQStd::vector<EntitySpawnTicket>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::unordered_map<VQStd::string, EntitySpawnTicket>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::unordered_map<double, EntitySpawnTicket>>::GetGenericInfo()->Reflect(serialize);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EntitySpawnTicket>("EntitySpawnTicket",
                        "EntitySpawnTicket is an object used to spawn, identify, and track the spawned entities associated with the ticket.")
                    ->ClassElement(VQ::Crc32(EditorData), "")
                    ->Attribute(VQ::Crc32(Visibility), VQ::Crc32(Hide));
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<EntitySpawnTicket>("EntitySpawnTicket")
                ->Constructor()
                ->Attribute(VQ::Crc32(Scope), VQ::Script::Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Crc32(Category), "Prefab/Spawning")
                ->Attribute(VQ::Crc32(Module), "prefabs")
                ->Attribute(VQ::Crc32(EnableAsScriptEventParamType), true)
                ->Method("GetId", &EntitySpawnTicket::GetId);
        }
    }
} // namespace VqFramework
