#include <VqFramework/Entity/BehaviorEntity.h>

#include <VqFramework/Entity/EntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cinttypes>

namespace VqFramework
{
    namespace
    {
        const char* const Window = "Entity";
        constexpr VQ::u32 ScopeAttribute = 0x00AF55D3;
        constexpr VQ::u32 EditorData = 0xF44F1A1D;
        constexpr VQ::u32 AutoExpand = 0x306FF5C0;
        constexpr VQ::u32 Visibility = 0x518E4300;
        constexpr VQ::u32 ShowChildrenOnly = 0xEF428F20;
        constexpr VQ::u32 DefaultHandler = 0;

        VQStd::string Bracketed(VQ::EntityId id)
        {
            return VQStd::string::format("[%llu]", static_cast<unsigned long long>(static_cast<VQ::u64>(id)));
        }

        const char* DescriptorName(const VQ::Uuid& typeId)
        {
            const VQ::ComponentDescriptor* descriptor = VQ::FindComponentDescriptor(typeId);
            return descriptor ? descriptor->GetName() : "<unknown>";
        }

        void ScriptConstructor(BehaviorEntity* self, VQ::ScriptDataContext& dc)
        {
            if (dc.GetNumArguments() == 0)
            {
                new (self) BehaviorEntity();
                return;
            }
            if (dc.GetNumArguments() == 1)
            {
                VQ::EntityId* id = nullptr;
                if (dc.IsRegisteredClass(0) && dc.ReadArg(0, id))
                {
                    new (self) BehaviorEntity(id ? *id : VQ::EntityId());
                    return;
                }
                if (dc.IsNil(0))
                {
                    new (self) BehaviorEntity();
                    return;
                }
            }
            dc.GetScriptContext()->Error(VQ::ScriptContext::ErrorType::Error, true, "Invalid arguments passed to BehaviorEntity().");
            new (self) BehaviorEntity();
        }

        template<class Ids>
        VQStd::vector<BehaviorComponentId> IdsOf(const Ids& components)
        {
            VQStd::vector<BehaviorComponentId> ids;
            for (const VQ::Component* component : components)
            {
                ids.push_back(component->GetId());
            }
            return ids;
        }
    } // namespace

    VQStd::string BehaviorComponentId::ToString() const
    {
        return VQStd::string::format("[%llu]", static_cast<unsigned long long>(m_id));
    }

    void BehaviorComponentId::Reflect(VQ::ReflectContext* context)
    {
        namespace Attributes = VQ::Script::Attributes;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<BehaviorComponentId>()->Version(1)->Field("ComponentId", &BehaviorComponentId::m_id);
            VQ::SerializeGenericTypeInfo<VQStd::vector<BehaviorComponentId>>::GetGenericInfo()->Reflect(serialize);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<BehaviorComponentId>("ComponentId")
                ->Attribute(VQ::Crc32(Attributes::Storage), Attributes::StorageType::Value)
                ->template ConstructorWithClass<BehaviorComponentId>()
                ->Method("IsValid", &BehaviorComponentId::IsValid)
                ->Method("Equal", &BehaviorComponentId::operator==)
                ->Attribute(VQ::Crc32(Attributes::Operator), Attributes::OperatorType::Equal)
                ->Method("ToString", &BehaviorComponentId::ToString)
                ->Attribute(VQ::Crc32(Attributes::Operator), Attributes::OperatorType::ToString);
        }
    }

    BehaviorEntity::BehaviorEntity(VQ::EntityId entityId)
        : m_entityId(entityId)
    {
    }

    BehaviorEntity::BehaviorEntity(VQ::Entity* entity)
        : m_entityId(entity ? entity->GetId() : VQ::EntityId())
    {
    }

    void BehaviorEntity::Reflect(VQ::ReflectContext* context)
    {
        BehaviorComponentId::Reflect(context);
        namespace Attributes = VQ::Script::Attributes;
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<BehaviorEntity>()->Version(0)->Field("EntityId", &BehaviorEntity::m_entityId);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<BehaviorEntity>("Entity", "Entity")
                    ->ClassElement(VQ::Crc32(EditorData), "")
                    ->Attribute(VQ::Crc32(AutoExpand), true)
                    ->Attribute(VQ::Crc32(Visibility), VQ::Crc32(ShowChildrenOnly))
                    ->DataElement(VQ::Crc32(DefaultHandler), &BehaviorEntity::m_entityId, "EntityId", "");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            constexpr auto listAndDocs = Attributes::ExcludeFlags::ListAndDocumentation;
            constexpr auto list = Attributes::ExcludeFlags::List;
            behavior->Class<BehaviorEntity>("Entity")
                ->Attribute(VQ::Crc32(Attributes::Storage), Attributes::StorageType::Value)
                ->Attribute(VQ::Crc32(Attributes::ConstructorOverride), &ScriptConstructor)
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("entity"))
                ->template ConstructorWithClass<BehaviorEntity>()
                ->template ConstructorWithClass<BehaviorEntity, VQ::EntityId>()
                ->template ConstructorWithClass<BehaviorEntity, VQ::Entity*>()
                ->Method("GetName", &BehaviorEntity::GetName)
                ->Method("SetName", &BehaviorEntity::SetName)
                ->Method("GetId", &BehaviorEntity::GetId)
                ->Method("GetOwningContextId", &BehaviorEntity::GetOwningContextId)
                ->Method("IsValid", &BehaviorEntity::IsValid)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), listAndDocs)
                ->Method("Exists", &BehaviorEntity::Exists)
                ->Method("IsActivated", &BehaviorEntity::IsActivated)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), listAndDocs)
                ->Method("Activate", &BehaviorEntity::Activate)
                ->Method("Deactivate", &BehaviorEntity::Deactivate)
                ->Method("CreateComponent", &BehaviorEntity::CreateComponent, nullptr,
                    VQ::BehaviorMakeDefaultValues(static_cast<const VQ::ComponentConfig*>(nullptr)))
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), list)
                ->Method("DestroyComponent", &BehaviorEntity::DestroyComponent)
                ->Method("GetComponents", &BehaviorEntity::GetComponents)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), listAndDocs)
                ->Method("FindComponentOfType", &BehaviorEntity::FindComponentOfType)
                ->Method("FindAllComponentsOfType", &BehaviorEntity::FindAllComponentsOfType)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), listAndDocs)
                ->Method("GetComponentType", &BehaviorEntity::GetComponentType)
                ->Method("GetComponentName", &BehaviorEntity::GetComponentName)
                ->Method("SetComponentConfiguration", &BehaviorEntity::SetComponentConfiguration)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), list)
                ->Method("GetComponentConfiguration", &BehaviorEntity::GetComponentConfiguration)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), list)
                ->template WrappingMember<VQ::Entity>(&BehaviorEntity::GetRawEntityPtr);
        }
    }

    bool BehaviorEntity::GetValidEntity(VQ::Entity** outEntity, EntityContextId* outContextId, VQStd::string* outError) const
    {
        VQ::Entity* entity = nullptr;
        EntityContextId contextId = EntityContextId::CreateNull();
        VQStd::string error;
        if (!m_entityId.IsValid())
        {
            error = "Entity ID is invalid";
        }
        else
        {
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, m_entityId);
            if (!entity)
            {
                error = VQStd::string::format("Entity does not exist (id=%s)", Bracketed(m_entityId).c_str());
            }
            else
            {
                EntityIdContextQueryBus::EventResult(contextId, m_entityId, &EntityIdContextQueries::GetOwningContextId);
                if (contextId.IsNull())
                {
                    error = VQStd::string::format(
                        "Entity has no owning context (id=%s name='%s')", Bracketed(m_entityId).c_str(), entity->GetName().c_str());
                    entity = nullptr;
                }
            }
        }
        if (outEntity)
        {
            *outEntity = entity;
        }
        if (outContextId)
        {
            *outContextId = entity ? contextId : EntityContextId::CreateNull();
        }
        if (outError)
        {
            *outError = error;
        }
        return entity != nullptr;
    }

    bool BehaviorEntity::GetValidComponent(BehaviorComponentId componentId, VQ::Component** outComponent, VQStd::string* outError) const
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        VQ::Component* component = nullptr;
        if (GetValidEntity(&entity, nullptr, &error))
        {
            component = entity->FindComponent(static_cast<VQ::ComponentId>(componentId));
            if (!component)
            {
                error = VQStd::string::format("Component (id=%llu) not found on entity(id=%s name='%s').",
                    static_cast<unsigned long long>(static_cast<VQ::ComponentId>(componentId)), Bracketed(m_entityId).c_str(),
                    entity->GetName().c_str());
            }
        }
        if (outComponent)
        {
            *outComponent = component;
        }
        if (outError)
        {
            *outError = component ? VQStd::string() : error;
        }
        return component != nullptr;
    }

    VQStd::string BehaviorEntity::GetName() const
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot get entity name. %s", error.c_str());
            return {};
        }
        return entity->GetName();
    }

    void BehaviorEntity::SetName(const char* name)
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot set entity name. %s", error.c_str());
            return;
        }
        // Taking the name announces it, once.
        entity->SetName(name ? name : "");
    }

    EntityContextId BehaviorEntity::GetOwningContextId() const
    {
        if (!m_entityId.IsValid())
        {
            VQ_Warning(Window, false, "Cannot get entity context. Entity ID is invalid.");
            return EntityContextId::CreateNull();
        }
        EntityContextId contextId = EntityContextId::CreateNull();
        EntityIdContextQueryBus::EventResult(contextId, m_entityId, &EntityIdContextQueries::GetOwningContextId);
        return contextId;
    }

    bool BehaviorEntity::Exists() const
    {
        if (!m_entityId.IsValid())
        {
            VQ_Warning(Window, false, "Cannot check entity existence. Entity ID is invalid.");
            return false;
        }
        return GetValidEntity();
    }

    bool BehaviorEntity::IsActivated() const
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot get entity activation. %s", error.c_str());
            return false;
        }
        return entity->GetState() == VQ::Entity::State::Activating || entity->GetState() == VQ::Entity::State::Active;
    }

    void BehaviorEntity::Activate()
    {
        VQ::Entity* entity = nullptr;
        EntityContextId contextId;
        VQStd::string error;
        if (!GetValidEntity(&entity, &contextId, &error))
        {
            VQ_Warning(Window, false, "Cannot activate entity. %s", error.c_str());
            return;
        }
        if (entity->GetState() != VQ::Entity::State::Init)
        {
            VQ_Warning(Window, false, "Cannot activate entity. Entity (id=%s name='%s') must be in the initialized state.",
                Bracketed(m_entityId).c_str(), entity->GetName().c_str());
            return;
        }
        EntityContextRequestBus::Event(contextId, &EntityContextRequests::ActivateEntity, m_entityId);
    }

    void BehaviorEntity::Deactivate()
    {
        VQ::Entity* entity = nullptr;
        EntityContextId contextId;
        VQStd::string error;
        if (!GetValidEntity(&entity, &contextId, &error))
        {
            VQ_Warning(Window, false, "Cannot deactivate entity. %s", error.c_str());
            return;
        }
        if (entity->GetState() != VQ::Entity::State::Activating && entity->GetState() != VQ::Entity::State::Active)
        {
            VQ_Warning(Window, false, "Cannot deactivate entity. Entity (id=%s name='%s') must be in the activated state.",
                Bracketed(m_entityId).c_str(), entity->GetName().c_str());
            return;
        }
        EntityContextRequestBus::Event(contextId, &EntityContextRequests::DeactivateEntity, m_entityId);
    }

    BehaviorComponentId BehaviorEntity::CreateComponent(const VQ::Uuid& componentTypeId, const VQ::ComponentConfig* componentConfig)
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot create component. %s", error.c_str());
            return {};
        }
        VQ::Entity::ComponentArrayType incompatible;
        entity->IsComponentReadyToAdd(componentTypeId, nullptr, nullptr, &incompatible);
        if (!incompatible.empty())
        {
            VQ_Warning(Window, false, "Cannot create component '%s' because it is incompatible with existing component '%s' on entity (id=%s name='%s').",
                DescriptorName(componentTypeId), DescriptorName(incompatible.front()->RTTI_GetType()), Bracketed(m_entityId).c_str(),
                entity->GetName().c_str());
            return {};
        }
        VQ::Component* component = entity->CreateComponent(componentTypeId);
        if (!component)
        {
            // The new component's Init may have destroyed the entity: its name is read only once it is found again.
            if (!GetValidEntity(&entity, nullptr, &error))
            {
                VQ_Warning(Window, false, "Failed to create component (type=%s). %s", componentTypeId.ToFixedString().c_str(), error.c_str());
                return {};
            }
            VQ_Warning(Window, false, "Failed to create component (type=%s) on entity (id=%s name='%s')", componentTypeId.ToFixedString().c_str(),
                Bracketed(m_entityId).c_str(), entity->GetName().c_str());
            return {};
        }
        if (componentConfig)
        {
            component->SetConfiguration(*componentConfig);
        }
        return component->GetId();
    }

    bool BehaviorEntity::DestroyComponent(BehaviorComponentId componentId)
    {
        VQ::Component* component = nullptr;
        VQStd::string error;
        if (!GetValidComponent(componentId, &component, &error))
        {
            VQ_Warning(Window, false, "Cannot destroy component. %s", error.c_str());
            return false;
        }
        VQ::Entity* entity = component->GetEntity();
        if (!entity->RemoveComponent(component))
        {
            VQ_Warning(Window, false, "Cannot destroy component. Failed to remove component (id=%llu) from entity (id=%s name='%s').",
                static_cast<unsigned long long>(static_cast<VQ::ComponentId>(componentId)), Bracketed(m_entityId).c_str(), entity->GetName().c_str());
            return false;
        }
        delete component;
        return true;
    }

    VQStd::vector<BehaviorComponentId> BehaviorEntity::GetComponents() const
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot get components. %s", error.c_str());
            return {};
        }
        return IdsOf(entity->GetComponents());
    }

    BehaviorComponentId BehaviorEntity::FindComponentOfType(const VQ::Uuid& componentTypeId) const
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot find component. %s", error.c_str());
            return {};
        }
        const VQ::Component* component = entity->FindComponent(componentTypeId);
        return component ? BehaviorComponentId(component->GetId()) : BehaviorComponentId();
    }

    VQStd::vector<BehaviorComponentId> BehaviorEntity::FindAllComponentsOfType(const VQ::Uuid& componentTypeId) const
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "Cannot find components. %s", error.c_str());
            return {};
        }
        return IdsOf(entity->FindComponents(componentTypeId));
    }

    VQ::Uuid BehaviorEntity::GetComponentType(BehaviorComponentId componentId) const
    {
        VQ::Component* component = nullptr;
        VQStd::string error;
        if (!GetValidComponent(componentId, &component, &error))
        {
            VQ_Warning(Window, false, "Cannot get component type. %s", error.c_str());
            return VQ::Uuid::CreateNull();
        }
        return component->RTTI_GetType();
    }

    VQStd::string BehaviorEntity::GetComponentName(BehaviorComponentId componentId) const
    {
        VQ::Component* component = nullptr;
        VQStd::string error;
        if (!GetValidComponent(componentId, &component, &error))
        {
            VQ_Warning(Window, false, "Cannot get component name. %s", error.c_str());
            return {};
        }
        return component->RTTI_GetTypeName();
    }

    bool BehaviorEntity::SetComponentConfiguration(BehaviorComponentId componentId, const VQ::ComponentConfig& componentConfig)
    {
        VQ::Component* component = nullptr;
        VQStd::string error;
        if (!GetValidComponent(componentId, &component, &error))
        {
            VQ_Warning(Window, false, "Failed to set component configuration. %s", error.c_str());
            return false;
        }
        return component->SetConfiguration(componentConfig);
    }

    bool BehaviorEntity::GetComponentConfiguration(BehaviorComponentId componentId, VQ::ComponentConfig& componentConfig) const
    {
        VQ::Component* component = nullptr;
        VQStd::string error;
        if (!GetValidComponent(componentId, &component, &error))
        {
            VQ_Warning(Window, false, "Failed to get component configuration. %s", error.c_str());
            return false;
        }
        return component->GetConfiguration(componentConfig);
    }

    VQ::Entity* BehaviorEntity::GetRawEntityPtr()
    {
        VQ::Entity* entity = nullptr;
        VQStd::string error;
        if (!GetValidEntity(&entity, nullptr, &error))
        {
            VQ_Warning(Window, false, "%s", error.c_str());
            return nullptr;
        }
        return entity;
    }
} // namespace VqFramework
