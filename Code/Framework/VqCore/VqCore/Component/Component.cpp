/*
 * Implements the part of a component's life that is common to all component classes: its tie to an
 * entity, its id and the entry points for configuration. The entity pointer set by SetEntity
 * drives the rest: id queries read through it, configuration is refused by its state, and
 * destruction uses it to leave the entity. Derived classes take part in configuration by
 * overriding ReadInConfig and WriteOutConfig.
 */
#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/NamedEntityId.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Sfmt.h>

namespace VQ
{
    namespace
    {
        void WarnDetached(const Component& component)
        {
            VQ_Warning("System", false, "Can't get component (type: %s, addr: %p) entity ID as it is not attached to an entity yet!",
                component.RTTI_GetTypeName(), static_cast<const void*>(&component));
        }

        void WarnIncompatibleConfig(const ComponentConfig& config, const Component& component)
        {
            VQ_Warning("System", false, "Configuration type '%s' %s incompatible with component type '%s' %s.", config.RTTI_GetTypeName(),
                config.RTTI_GetType().ToString().c_str(), component.RTTI_GetTypeName(), component.RTTI_GetType().ToString().c_str());
        }
    } // namespace

    // The derived part is already destroyed when this runs, so virtual calls the entity makes on
    // this component no longer reach derived overrides.
    Component::~Component()
    {
        // An entity that refuses the removal (it is active) must still not keep the pointer.
        if (m_entity != nullptr && !m_entity->RemoveComponent(this))
        {
            m_entity->ForgetDestroyedComponent(this);
        }
    }

    EntityId Component::GetEntityId() const
    {
        if (m_entity == nullptr)
        {
            WarnDetached(*this);
            return EntityId(InvalidEntityId);
        }
        return m_entity->GetId();
    }

    NamedEntityId Component::GetNamedEntityId() const
    {
        if (m_entity == nullptr)
        {
            WarnDetached(*this);
            return NamedEntityId();
        }
        return NamedEntityId(m_entity->GetId(), m_entity->GetName());
    }

    Component::ValidationOutcome Component::ValidateComponentRequirements(
        const VQStd::vector<Entity*>& entities, const VQStd::unordered_set<Crc32>& services) const
    {
        VQ_UNUSED(entities);
        VQ_UNUSED(services);
        return ValidationOutcome::Success();
    }

    bool Component::SetConfiguration(const ComponentConfig& config)
    {
        // The comparison relies on the order of Entity::State: each value from Activating onwards
        // refuses. A detached component has no state to check and can be configured.
        if (m_entity != nullptr && m_entity->GetState() >= Entity::State::Activating)
        {
            VQ_Warning("System", false, "Component cannot be configured while activated!");
            return false;
        }
        // False from the override is reported as a type mismatch, so an override that fails for
        // another reason gets the same warning.
        if (!ReadInConfig(&config))
        {
            WarnIncompatibleConfig(config, *this);
            return false;
        }
        return true;
    }

    bool Component::GetConfiguration(ComponentConfig& config) const
    {
        if (!WriteOutConfig(&config))
        {
            WarnIncompatibleConfig(config, *this);
            return false;
        }
        return true;
    }

    // Reached when a class has no override of its own. SetConfiguration then adds its
    // incompatibility warning, so one call logs two.
    bool Component::ReadInConfig(const ComponentConfig* config)
    {
        VQ_UNUSED(config);
        VQ_Warning("System", false, "ReadInConfig() is not implemented for component type '%s' %s", RTTI_GetTypeName(),
            RTTI_GetType().ToString().c_str());
        return false;
    }

    bool Component::WriteOutConfig(ComponentConfig* config) const
    {
        VQ_UNUSED(config);
        VQ_Warning("System", false, "WriteOutConfig() is not implemented for component type '%s' %s", RTTI_GetTypeName(),
            RTTI_GetType().ToString().c_str());
        return false;
    }

    void Component::SetEntity(Entity* entity)
    {
        // Setting the same entity again keeps the id. This also covers null on a detached
        // component: an id given by SetId beforehand is not cleared.
        if (m_entity == entity)
        {
            return;
        }
        m_entity = entity;
        if (m_entity == nullptr)
        {
            // Detaching drops the id, so attaching again draws a new one unless SetId is called in
            // between.
            m_id = InvalidComponentId;
        }
        else if (m_id == InvalidComponentId)
        {
            // Drawn only when no id is present: a component given id 42 before it is attached
            // keeps 42.
            m_id = Sfmt::GetInstance().Rand64();
        }
    }
} // namespace VQ
