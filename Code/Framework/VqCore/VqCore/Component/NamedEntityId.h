#pragma once
// An entity id that carries the entity's name for messages. Comparisons look
// at the ids only, never at the names.

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class NamedEntityId : public EntityId
    {
    public:
        VQ_RTTI(NamedEntityId, "{27F37921-4B40-4BE6-B47B-7D3AB8682D58}")

        NamedEntityId();
        //! A valid id without a name takes the name of the application's entity of that id.
        NamedEntityId(const EntityId& entityId, VQStd::string_view name = {});
        virtual ~NamedEntityId() = default;

        VQStd::string_view GetName() const { return m_entityName; }
        //! "name [id]".
        VQStd::string ToString() const;

        bool operator==(const NamedEntityId& rhs) const { return m_id == rhs.m_id; }
        bool operator!=(const NamedEntityId& rhs) const { return m_id != rhs.m_id; }
        bool operator<(const NamedEntityId& rhs) const { return m_id < rhs.m_id; }
        bool operator>(const NamedEntityId& rhs) const { return m_id > rhs.m_id; }
        bool operator==(const EntityId& rhs) const { return m_id == static_cast<u64>(rhs); }
        bool operator!=(const EntityId& rhs) const { return m_id != static_cast<u64>(rhs); }
        bool operator<(const EntityId& rhs) const { return m_id < static_cast<u64>(rhs); }
        bool operator>(const EntityId& rhs) const { return m_id > static_cast<u64>(rhs); }

        static void Reflect(ReflectContext* context);

        VQStd::string m_entityName;
    };
} // namespace VQ
