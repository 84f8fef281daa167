// Serialize reflection of entities, entity ids and the small component records.

#include <VqCore/Component/BehaviorEntityBusHandler.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/JsonEntitySerializer.h>
#include <VqCore/Component/NamedEntityId.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cstdio>

namespace VQ
{
    namespace
    {
        using Serialize::DataElementNode;

        // The element under which version 0 data of EntityId keeps its value; ConvertEntityId
        // moves it to "id".
        constexpr u32 LegacyEntityIdElementCrc = 0xB7853EDA;

        //! Moves a bare 64-bit value stored under `fromCrc` into a new element "id" (inside `wrapInto` when given).
        bool MoveIdValue(SerializeContext& context, DataElementNode& node, u32 fromCrc, const char* wrapInto)
        {
            const int index = node.FindElement(fromCrc);
            if (index < 0)
            {
                // Nothing stored under the old name is not an error: the node is left alone and
                // the conversion succeeds.
                return true;
            }
            u64 value = 0;
            if (!node.GetSubElement(index).GetData(value))
            {
                return false;
            }
            // The value has been read by now, so the old element can go. It has to go before the
            // new one is added, because ConvertEntity uses the same name, "Id", for both, and the
            // node would otherwise hold two.
            node.RemoveElement(index);
            DataElementNode* target = &node;
            if (wrapInto != nullptr)
            {
                const int wrapIndex = node.AddElement<EntityId>(context, wrapInto);
                if (wrapIndex < 0)
                {
                    return false;
                }
                // Fetched only after the wrapper has been added, so the pointer refers to the
                // element in its final place.
                target = &node.GetSubElement(wrapIndex);
            }
            const int idIndex = target->AddElement<u64>(context, "id");
            if (idIndex < 0)
            {
                return false;
            }
            return target->GetSubElement(idIndex).SetData(context, value);
        }

        // Before version 2 an entity stored "Id" as a bare number; now it is an EntityId with a
        // field "id". A stored Id of 42 becomes Id { id = 42 }. Data of version 2 or later passes
        // unchanged.
        bool ConvertEntity(SerializeContext& context, DataElementNode& node)
        {
            return node.GetVersion() >= 2 || MoveIdValue(context, node, Crc32("Id"), "Id");
        }

        // Only version 0 needs work, and no wrapper is given because the node is itself the
        // EntityId. The new element must be called "id" to match the field registered in
        // EntityId::Reflect.
        bool ConvertEntityId(SerializeContext& context, DataElementNode& node)
        {
            return node.GetVersion() != 0 || MoveIdValue(context, node, LegacyEntityIdElementCrc, nullptr);
        }

        // Receives an untyped pointer, which must point to an Entity, as this function is
        // registered for that class alone.
        u64 EntityPersistentId(const void* instance)
        {
            return static_cast<u64>(static_cast<const Entity*>(instance)->GetId());
        }

        u64 ComponentPersistentId(const void* instance)
        {
            return static_cast<const Component*>(instance)->GetId();
        }

        //! Loaded entities start with the invalid id (and so are named after it) until their fields are read.
        class EntityFactory : public Serialize::IObjectFactory
        {
        public:
            void* Create(const char* name) override
            {
                VQ_UNUSED(name);
                return new Entity(EntityId(InvalidEntityId));
            }
            // The cast is required: deleting through a void pointer would not run the entity's
            // destructor. It matches the plain new in Create.
            void Destroy(void* instance) override { delete static_cast<Entity*>(instance); }
        };

        // The script binding refuses nil for the id before these run; a native caller of the method may still hand
        // a null pointer, and no id answers.
        VQStd::string EntityIdText(const EntityId* id)
        {
            if (!id)
            {
                return {};
            }
            // Large enough for any id: two brackets, at most 20 digits for a 64-bit number and the
            // terminator make 23 characters. Id 42 gives "[42]", and the invalid id gives
            // "[4294967295]".
            char text[32];
            std::snprintf(text, sizeof(text), "[%llu]", static_cast<unsigned long long>(static_cast<u64>(*id)));
            return text;
        }

        // Only the invalid value and a null pointer give false; the system entity's id, 0, counts
        // as valid.
        bool EntityIdValid(const EntityId* id) { return id && id->IsValid(); }
        // A null pointer equals nothing, not even the invalid id.
        bool EntityIdEqual(const EntityId* id, const EntityId& other) { return id && *id == other; }
        EntityId SystemEntityIdGetter() { return EntityId(SystemEntityId); }

        //! Scripts hold entity ids by value and hear of activation through "EntityBus".
        void ReflectEntityScript(BehaviorContext& behavior)
        {
            namespace Attributes = Script::Attributes;
            const char* module = "entity";
            // Position matters in this chain: an Attribute call applies to the class or method
            // named just before it, so moving a line can attach, say, the Equal operator to
            // another method.
            behavior.Class<EntityId>("EntityId")
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::All)
                ->Attribute(Attributes::Storage, Attributes::StorageType::Value)
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Module, module)
                ->Method("IsValid", &EntityIdValid)
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::All)
                ->Method("ToString", &EntityIdText)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString)
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Method("Equal", &EntityIdEqual)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::Equal);
            // The null setter makes the property read-only for scripts.
            behavior.Property("SystemEntityId", &SystemEntityIdGetter, nullptr);
            behavior.EBus<EntityBus>("EntityBus")
                ->Attribute(Attributes::Module, module)
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Handler<BehaviorEntityBusHandler>(&BehaviorEntityBusHandler::Create, &BehaviorEntityBusHandler::Destroy);
        }
    } // namespace

    // Acts only on a serialize context; for other kinds the cast gives null and nothing happens.
    // The same pattern is used throughout, so one Reflect call can be made with each kind of
    // context in turn.
    void Component::ReflectComponent(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Component>()->PersistentId(&ComponentPersistentId)->Field("Id", &Component::m_id);
        }
    }

    void EntityComponentIdPair::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<EntityComponentIdPair>()
                ->Field("EntityId", &EntityComponentIdPair::m_entityId)
                ->Field("ComponentId", &EntityComponentIdPair::m_componentId);
        }
    }

    void ComponentConfig::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // Registers the type without fields of its own.
            serialize->Class<ComponentConfig>()->Version(1);
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            constexpr u32 ScriptAttribute = 0xA98972FE;
            behavior->Class<ComponentConfig>("ComponentConfig")->Attribute(Crc32(ScriptAttribute), 1);
        }
    }

    void EntityId::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // The version and the converter belong together: ConvertEntityId decides by version
            // number what to change, so a change of the stored form needs both a new number and a
            // matching step there.
            serialize->Class<EntityId>()->Version(1, &ConvertEntityId)->Field("id", &EntityId::m_id);
            if (EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EntityId>("EntityId", "Entity Unique Id");
            }
        }
    }

    void NamedEntityId::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // EntityId is registered as the base class, so the id is stored through the base and
            // only the name is added here.
            serialize->Class<NamedEntityId, EntityId>()->Version(0)->Field("name", &NamedEntityId::m_entityName);
        }
    }

    // The single entry point for the types in this group: it also reflects the component base, the
    // id types, the component config and the id pair. Each of them picks out the contexts it
    // supports, so the calls are made whatever the context is.
    void Entity::Reflect(ReflectContext* context)
    {
        Component::ReflectComponent(context);
        EntityId::Reflect(context);
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            ReflectEntityScript(*behavior);
        }
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // Static because the class registration is given its address, which must stay valid
            // after this function returns.
            static EntityFactory s_factory;
            // The field names are what stored data is matched by, so renaming one calls for a
            // conversion like the one for "Id". IdGeneratorFunction is attached to the Id field
            // and names MakeId as the source of new ids.
            serialize->Class<Entity>(&s_factory)
                ->Version(2, &ConvertEntity)
                ->PersistentId(&EntityPersistentId)
                ->Field("Id", &Entity::m_id)
                ->Attribute(Crc32("IdGeneratorFunction"), &Entity::MakeId)
                ->Field("Name", &Entity::m_name)
                ->Field("Components", &Entity::m_components)
                ->Field("IsDependencyReady", &Entity::m_isDependencyReady)
                ->Field("IsRuntimeActive", &Entity::m_isRuntimeActiveByDefault);
            // The entity's JSON form reads and writes its components through this map.
            SerializeGenericTypeInfo<EntityUtils::ComponentMap>::GetGenericInfo()->Reflect(serialize);
            // Edit data is optional; without an edit context only the serialize registration above
            // is made. The id and IsDependencyReady are marked hidden, while an edit of the name
            // notifies OnNameChanged.
            if (EditContext* edit = serialize->GetEditContext())
            {
                const Crc32 visibility("Visibility");
                constexpr u32 Hidden = 0x32AB90F7;
                const Crc32 sliceFlags(0xA447E1FB);
                edit->Class<Entity>("Entity", "Base entity class")
                    ->DataElement(0, &Entity::m_id, "Id", "")
                    ->Attribute(visibility, Hidden)
                    ->Attribute(sliceFlags, 2)
                    ->DataElement(0, &Entity::m_isDependencyReady, "IsDependencyReady", "")
                    ->Attribute(visibility, Hidden)
                    ->Attribute(sliceFlags, 2)
                    ->DataElement(0, &Entity::m_isRuntimeActiveByDefault, "StartActive", "")
                    ->DataElement(Crc32("String"), &Entity::m_name, "Name", "Unique name of the entity")
                    ->Attribute(Crc32("ChangeNotify"), &Entity::OnNameChanged)
                    ->DataElement(Crc32("Components"), &Entity::m_components, "Components", "");
            }
        }
        else if (auto* json = RttiCast<JsonRegistrationContext>(context))
        {
            // JSON has its own serializers for Entity and EntityId, chosen by type id, instead of
            // going through the field list above.
            json->Serializer<JsonEntitySerializer>()->HandlesTypeId(VqTypeInfo<Entity>::Uuid());
            json->Serializer<JsonEntityIdSerializer>()->HandlesTypeId(VqTypeInfo<EntityId>::Uuid());
        }
        NamedEntityId::Reflect(context);
        ComponentConfig::Reflect(context);
        EntityComponentIdPair::Reflect(context);
    }
} // namespace VQ
