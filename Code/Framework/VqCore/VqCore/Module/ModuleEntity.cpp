/*
 * Gives a module's entity its class id and lets its owner set the state directly, with listeners
 * told on the entity's own bus first and then on the system-wide one.
 */
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Module/ModuleEntity.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    ModuleEntity::ModuleEntity(const Uuid& moduleClassId, VQStd::string_view name)
        : Entity(name)
        , m_moduleClassId(moduleClassId)
    {
    }

    // No transition is checked, and repeating Active announces it again. Deactivation listeners
    // still see the old state, activation listeners the new one; other states are stored silently.
    void ModuleEntity::SetState(State state)
    {
        if (state == State::Deactivating)
        {
            EntityBus::Event(m_id, &EntityEvents::OnEntityDeactivated, m_id);
            EntitySystemBus::Broadcast(&EntitySystemEvents::OnEntityDeactivated, m_id);
        }
        m_state = state;
        if (state == State::Active)
        {
            EntityBus::Event(m_id, &EntityEvents::OnEntityActivated, m_id);
            EntitySystemBus::Broadcast(&EntitySystemEvents::OnEntityActivated, m_id);
        }
    }

    void ModuleEntity::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<ModuleEntity, Entity>()->Field("moduleClassId", &ModuleEntity::m_moduleClassId);
        }
    }
} // namespace VQ
