/*
 * Turns entity ids into text, bare or with a name. A NamedEntityId settles its name in its
 * constructor, and nothing here refreshes it afterwards.
 */
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/NamedEntityId.h>
#include <VqCore/Interface/Interface.h>

#include <cstdio>

namespace VQ
{
    VQStd::string EntityId::ToString() const
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(m_id));
        return text;
    }

    NamedEntityId::NamedEntityId()
        : m_entityName("<Unknown>")
    {
    }

    NamedEntityId::NamedEntityId(const EntityId& entityId, VQStd::string_view name)
        : EntityId(entityId)
        , m_entityName(name)
    {
        // A given name wins over the entity's own. If no application or no matching entity is
        // found, the name stays empty rather than "<Unknown>".
        if (IsValid() && m_entityName.empty())
        {
            if (ComponentApplicationRequests* application = Interface<ComponentApplicationRequests>::Get())
            {
                if (Entity* entity = application->FindEntity(entityId))
                {
                    m_entityName = entity->GetName();
                }
            }
        }
    }

    VQStd::string NamedEntityId::ToString() const
    {
        VQStd::string text = m_entityName;
        // Room for the space, brackets, twenty digits and terminator; "Door" with id 42 gives
        // "Door [42]".
        char id[40];
        std::snprintf(id, sizeof(id), " [%llu]", static_cast<unsigned long long>(m_id));
        text += id;
        return text;
    }
} // namespace VQ
