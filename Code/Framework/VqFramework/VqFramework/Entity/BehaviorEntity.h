#pragma once
// The script-side face of an entity: a value holding only the entity's id.
// Every operation finds the entity again from the id, so a behavior entity
// never dangles; when the entity is gone (or no context owns it) the
// operation warns in window "Entity" and returns a neutral value. Activation
// and deactivation are asked of the owning entity context, which applies its
// own rules. Components are named by `BehaviorComponentId`.
//
// Main thread only (scripts run there); no locks.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
    class ComponentConfig;
} // namespace VQ

namespace VqFramework
{
    //! A component id as scripts see it; 0 is the invalid id.
    class BehaviorComponentId
    {
    public:
        VQ_TYPE_INFO(BehaviorComponentId, "{60A9A069-9C3D-465A-B7AD-0D6CC803990A}")

        BehaviorComponentId() = default;
        BehaviorComponentId(VQ::ComponentId id)
            : m_id(id)
        {
        }
        operator VQ::ComponentId() const { return m_id; }

        bool IsValid() const { return m_id != 0; }
        bool operator==(const BehaviorComponentId& rhs) const { return m_id == rhs.m_id; }
        //! "[%llu]".
        VQStd::string ToString() const;

        static void Reflect(VQ::ReflectContext* context);

    private:
        VQ::ComponentId m_id = 0;
    };

    class BehaviorEntity
    {
    public:
        VQ_RTTI(BehaviorEntity, "{41CC88A4-FE07-48E6-943D-998DE68AFF5C}")
        VQ_CLASS_ALLOCATOR(BehaviorEntity, VQ::EntityAllocator)

        BehaviorEntity() = default;
        BehaviorEntity(VQ::EntityId entityId);
        //! A null entity gives the invalid id.
        BehaviorEntity(VQ::Entity* entity);
        virtual ~BehaviorEntity() = default;

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string GetName() const;
        void SetName(const char* name);
        //! The stored id, without a lookup.
        VQ::EntityId GetId() const { return m_entityId; }
        EntityContextId GetOwningContextId() const;
        //! The stored id is valid, without a lookup.
        bool IsValid() const { return m_entityId.IsValid(); }
        //! The entity exists and a context owns it.
        bool Exists() const;
        bool IsActivated() const;
        //! From the Init state only, through the owning context.
        void Activate();
        //! From the Activating or Active state only, through the owning context.
        void Deactivate();
        //! Id 0 when the type is incompatible with the entity's components or cannot be created.
        BehaviorComponentId CreateComponent(const VQ::Uuid& componentTypeId, const VQ::ComponentConfig* componentConfig = nullptr);
        bool DestroyComponent(BehaviorComponentId componentId);
        VQStd::vector<BehaviorComponentId> GetComponents() const;
        BehaviorComponentId FindComponentOfType(const VQ::Uuid& componentTypeId) const;
        VQStd::vector<BehaviorComponentId> FindAllComponentsOfType(const VQ::Uuid& componentTypeId) const;
        VQ::Uuid GetComponentType(BehaviorComponentId componentId) const;
        VQStd::string GetComponentName(BehaviorComponentId componentId) const;
        bool SetComponentConfiguration(BehaviorComponentId componentId, const VQ::ComponentConfig& componentConfig);
        bool GetComponentConfiguration(BehaviorComponentId componentId, VQ::ComponentConfig& componentConfig) const;
        //! Null, with the failure as a warning, when the entity cannot be resolved.
        VQ::Entity* GetRawEntityPtr();

        //! The entity and its owning context; on failure null outputs and the reason.
        bool GetValidEntity(VQ::Entity** outEntity = nullptr, EntityContextId* outContextId = nullptr, VQStd::string* outError = nullptr) const;
        //! The component on the resolved entity; on failure a null output and the reason.
        bool GetValidComponent(BehaviorComponentId componentId, VQ::Component** outComponent = nullptr, VQStd::string* outError = nullptr) const;

    private:
        VQ::EntityId m_entityId;
    };
} // namespace VqFramework
