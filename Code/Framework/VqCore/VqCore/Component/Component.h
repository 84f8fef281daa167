#pragma once
// The base of every component: one unit of behaviour attached to an entity.
// A component is created detached (no entity, id 0), attached and given a
// random id by its entity, initialised, activated and deactivated by it in the
// order of the services the components declare, and destroyed by it; a
// component destroyed while attached first leaves its entity.
//
// Every component class declares VQ_COMPONENT(Class, "{id}", Bases...) and
// static Reflect; its descriptor (ComponentDescriptor.h) forwards to the
// class's static service functions GetProvidedServices, GetDependentServices,
// GetRequiredServices and GetIncompatibleServices when it declares them.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    //! Components come from here, so memory reports show what components hold.
    VQ_CHILD_ALLOCATOR_WITH_NAME(ComponentAllocator, "ComponentAllocator", SystemAllocator);

    class Entity;
    class NamedEntityId;
    class ComponentConfig;
    class ComponentDescriptor;
    class ReflectContext;

    using ComponentId = u64;
    inline constexpr ComponentId InvalidComponentId = 0;
    //! The lower-case CRC-32 of a service name.
    using ComponentServiceType = Crc32;

    class Component
    {
    public:
        VQ_RTTI(Component, "{EDFCB2CF-F75D-43BE-B26B-F35821B29247}")
        VQ_CLASS_ALLOCATOR(Component, ComponentAllocator)

        using ValidationOutcome = Outcome<void, VQStd::string>;

        Component() = default;
        Component(const Component&) = delete;
        Component& operator=(const Component&) = delete;
        //! Leaves the owning entity first.
        virtual ~Component();

        Entity* GetEntity() const { return m_entity; }
        //! The owning entity's id; detached: a warning and the invalid id.
        EntityId GetEntityId() const;
        NamedEntityId GetNamedEntityId() const;
        ComponentId GetId() const { return m_id; }
        //! For the owner, which keeps ids unique within its entity; exported
        //! runtime components take the ids of the editor components they stand for.
        void SetId(ComponentId id) { m_id = id; }

        //! Wrapper components answer the type they wrap.
        virtual Uuid GetUnderlyingComponentType() const { return RTTI_GetType(); }
        virtual void SetSerializedIdentifier(VQStd::string identifier) { VQ_UNUSED(identifier); }
        virtual VQStd::string GetSerializedIdentifier() const { return {}; }
        virtual ValidationOutcome ValidateComponentRequirements(
            const VQStd::vector<Entity*>& entities, const VQStd::unordered_set<Crc32>& services) const;

        virtual void Init() {}
        virtual void Activate() = 0;
        virtual void Deactivate() = 0;

        //! Refused once the entity is activating or later; otherwise ReadInConfig decides.
        bool SetConfiguration(const ComponentConfig& config);
        bool GetConfiguration(ComponentConfig& config) const;

        //! Attaches (an id is drawn when the component has none) or, with null, detaches (id 0).
        virtual void SetEntity(Entity* entity);
        //! Called by Entity::AddComponent right after SetEntity.
        virtual void OnAfterEntitySet() {}

        //! Serialize reflection: class "VQ::Component" with the field "Id".
        static void ReflectComponent(ReflectContext* context);

    protected:
        virtual bool ReadInConfig(const ComponentConfig* config);
        virtual bool WriteOutConfig(ComponentConfig* config) const;

        Entity* m_entity = nullptr;
        ComponentId m_id = InvalidComponentId;

    private:
        friend class Entity;
    };

    //! The address of one component of one entity.
    class EntityComponentIdPair
    {
    public:
        VQ_RTTI(EntityComponentIdPair, "{C845E5EC-5580-4E12-A9B2-9AE7E5B7826F}")

        EntityComponentIdPair() = default;
        EntityComponentIdPair(EntityId entityId, ComponentId componentId)
            : m_entityId(entityId)
            , m_componentId(componentId)
        {
        }
        virtual ~EntityComponentIdPair() = default;

        EntityId GetEntityId() const { return m_entityId; }
        ComponentId GetComponentId() const { return m_componentId; }

        bool operator==(const EntityComponentIdPair& rhs) const
        {
            return m_entityId == rhs.m_entityId && m_componentId == rhs.m_componentId;
        }
        bool operator!=(const EntityComponentIdPair& rhs) const { return !(*this == rhs); }

        static void Reflect(ReflectContext* context);

        EntityId m_entityId;
        ComponentId m_componentId = InvalidComponentId;
    };

    //! The base of component configurations; components accept the types they know.
    class ComponentConfig
    {
    public:
        VQ_RTTI(ComponentConfig, "{0A7929DF-2932-40EA-B2B3-79BC1C3490D0}")

        virtual ~ComponentConfig() = default;

        static void Reflect(ReflectContext* context);
    };
} // namespace VQ

template<>
struct std::hash<VQ::EntityComponentIdPair>
{
    std::size_t operator()(const VQ::EntityComponentIdPair& pair) const
    {
        const std::size_t entity = std::hash<VQ::EntityId>()(pair.m_entityId);
        return entity ^ (std::hash<VQ::u64>()(pair.m_componentId) + 0x9e3779b97f4a7c15ull + (entity << 6) + (entity >> 2));
    }
};

//! Inside a component class body: its identity, its class allocator and its descriptor factory.
#define VQ_COMPONENT(ClassName, UuidString, ...)                                     \
    VQ_RTTI(ClassName, UuidString __VA_OPT__(, ) __VA_ARGS__)                        \
    VQ_CLASS_ALLOCATOR(ClassName, ::VQ::ComponentAllocator)                          \
    static ::VQ::ComponentDescriptor* CreateDescriptor()                              \
    {                                                                                \
        return ::VQ::ComponentDescriptorDefault<ClassName>::CreateDescriptor();      \
    }

// Component classes declare VQ_COMPONENT, whose descriptor factory lives there.
#include <VqCore/Component/ComponentDescriptor.h>
