#pragma once
// The identity of an entity: one unsigned 64-bit value. 0 is the system
// entity; 0x00000000FFFFFFFF (not all 64 bits set) is the invalid id, so that
// ids made in a process (a counter in the upper half, the process signature in
// the lower half) never collide with it.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

#include <functional>

namespace VQ
{
    class ReflectContext;

    inline constexpr u64 InvalidEntityId = 0x00000000FFFFFFFFull;
    inline constexpr u64 SystemEntityId = 0;

    class EntityId
    {
    public:
        VQ_TYPE_INFO(EntityId, "{6383F1D3-BB27-4E6B-A49A-6409B2059EAA}")

        constexpr EntityId() = default;
        constexpr explicit EntityId(u64 id)
            : m_id(id)
        {
        }

        constexpr explicit operator u64() const { return m_id; }
        constexpr bool IsValid() const { return m_id != InvalidEntityId; }
        constexpr void SetInvalid() { m_id = InvalidEntityId; }
        //! The id in decimal.
        VQStd::string ToString() const;

        constexpr bool operator==(const EntityId& rhs) const { return m_id == rhs.m_id; }
        constexpr bool operator!=(const EntityId& rhs) const { return m_id != rhs.m_id; }
        constexpr bool operator<(const EntityId& rhs) const { return m_id < rhs.m_id; }
        constexpr bool operator>(const EntityId& rhs) const { return m_id > rhs.m_id; }

        //! Serialize reflection: one field "id", version 1 (older data is converted).
        static void Reflect(ReflectContext* context);

    protected:
        u64 m_id = InvalidEntityId;
    };
} // namespace VQ

template<>
struct std::hash<VQ::EntityId>
{
    std::size_t operator()(const VQ::EntityId& id) const { return std::hash<VQ::u64>()(static_cast<VQ::u64>(id)); }
};
