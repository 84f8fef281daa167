/*
 * Resolves names, ids and JSON text into entities and components for callers of EntityUtilityBus.
 * A typical run creates an entity, asks for a component by type name, then loads JSON over it with
 * the id that came back. Type names pass through GetComponentTypeIdFromName and component lookups
 * through FindComponentHelper, which both report their own errors, so callers just hand back an
 * empty answer. The serialize context and the entities are fetched from the component application
 * on each call, while the private context, the list of created ids and the class cache are the
 * state kept between calls. Activate has to run before entities can be created.
 */
#include <VqToolsFramework/Entity/EntityUtilityComponent.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        // Trace window for the reports below, except the one in CreateEditorReadyEntity, which has
        // a name of its own.
        constexpr const char* Window = "EntityUtilityComponent";

        VQ::SerializeContext* GetSerializeContext()
        {
            // Starts as null because a broadcast that no handler answers leaves the result
            // untouched; callers must test for null.
            VQ::SerializeContext* serializeContext = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return serializeContext;
        }

        // Searches the whole application, not just the private context, so the component calls
        // also work on entities that were not created here.
        VQ::Entity* FindEntity(VQ::EntityId entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }

        // Text a script sees when it prints a result. With type info "{id} Foo" and bases "A" and
        // "B" it gives "{id} Foo, Base Classes: <A, B>"; with no bases the brackets stay empty.
        VQStd::string ComponentDetailsText(const ComponentDetails* details)
        {
            VQStd::string bases;
            for (const VQStd::string& base : details->m_baseClasses)
            {
                if (!bases.empty())
                {
                    bases += ", ";
                }
                bases += base;
            }
            return VQStd::string::format("%s, Base Classes: <%s>", details->m_typeInfo.c_str(), bases.c_str());
        }

        // A function rather than a constant because the script property in Reflect needs a getter
        // to bind. The native methods return the same value on failure, so scripts can compare
        // against it.
        VqFramework::BehaviorComponentId GetInvalidComponentId()
        {
            return VqFramework::BehaviorComponentId(VQ::InvalidComponentId);
        }

        // The load goes on through every issue; only what can change the
        // result for a script is worth its attention.
        VQ::JsonSerializationResult::ResultCode ReportJsonIssue(
            VQStd::string_view message, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view /*path*/)
        {
            using namespace VQ::JsonSerializationResult;
            // A string view need not end in a null byte, which the %s below relies on, hence the
            // copy.
            const VQStd::string text(message);
            // Tested before the outcome, so that a halted load is reported as an error and not as
            // a mere warning.
            if (result.GetProcessing() == Processing::Halted)
            {
                VQ_Error(Window, false, "JSON %s\n", text.c_str());
            }
            else if (result.GetOutcome() >= Outcomes::Unavailable)
            {
                // The comparison goes by the order of the Outcomes enumerators: Unavailable and
                // whatever ranks above it is reported, lower outcomes pass in silence.
                VQ_Warning(Window, false, "JSON %s\n", text.c_str());
            }
            // Handed back unchanged, so reporting never alters the verdict that
            // UpdateComponentForEntity reads at the end of the load.
            return result;
        }
    } // namespace

    // Called once for each kind of reflection context; the casts pick the branch, and a context of
    // another kind is left alone.
    void ComponentDetails::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ComponentDetails>()
                ->Version(0)
                ->Field("TypeInfo", &ComponentDetails::m_typeInfo)
                ->Field("BaseClasses", &ComponentDetails::m_baseClasses);
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // The getters return by value, so a script that edits a fetched base class list
            // changes a copy and has to assign it back through the setter.
            behavior->Class<ComponentDetails>("ComponentDetails")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Property("TypeInfo", +[](const ComponentDetails* details) { return details->m_typeInfo; },
                    +[](ComponentDetails* details, const VQStd::string& value) { details->m_typeInfo = value; })
                ->Property("BaseClasses", +[](const ComponentDetails* details) { return details->m_baseClasses; },
                    +[](ComponentDetails* details, const VQStd::vector<VQStd::string>& value) { details->m_baseClasses = value; })
                ->Method("__repr__", &ComponentDetailsText)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString);
        }
    }

    void EntityUtilityComponent::Reflect(VQ::ReflectContext* context)
    {
        // ComponentDetails goes first, as FindMatchingComponents, bound further down, returns a
        // list of that type.
        ComponentDetails::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EntityUtilityComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // The null setter makes the property read-only.
            behavior->Property("InvalidComponentId", &GetInvalidComponentId, nullptr)
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"));
            // The quoted event names are what scripts call, so renaming one breaks them even if
            // the C++ method keeps its name. ResetEntityContext is not among the events bound
            // here.
            behavior->EBus<EntityUtilityBus>("EntityUtilityBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
                ->Event("CreateEditorReadyEntity", &EntityUtilityTraits::CreateEditorReadyEntity)
                ->Event("GetOrAddComponentByTypeName", &EntityUtilityTraits::GetOrAddComponentByTypeName)
                ->Event("UpdateComponentForEntity", &EntityUtilityTraits::UpdateComponentForEntity)
                ->Event("FindMatchingComponents", &EntityUtilityTraits::FindMatchingComponents)
                ->Event("GetComponentDefaultJson", &EntityUtilityTraits::GetComponentDefaultJson);
        }
    }

    // Covers a component destroyed without Deactivate: the bus must not keep a handler that is
    // gone.
    EntityUtilityComponent::~EntityUtilityComponent()
    {
        EntityUtilityBus::Handler::BusDisconnect();
    }

    void EntityUtilityComponent::Activate()
    {
        // Replacing the context of an active component would destroy every entity a script made
        // through it, while their ids are still held by the script and by the created list.
        if (m_entityContext)
        {
            return;
        }
        m_entityContext = std::make_unique<VqFramework::EntityContext>(UtilityEntityContextId, static_cast<VQ::SerializeContext*>(nullptr));
        // Initialised before the bus is joined, so no request can reach a context that is not
        // ready.
        m_entityContext->InitContext();
        EntityUtilityBus::Handler::BusConnect();
    }

    void EntityUtilityComponent::Deactivate()
    {
        // Leaves the bus first, so that no request arrives while the context is being torn down.
        EntityUtilityBus::Handler::BusDisconnect();
        m_entityContext.reset();
    }

    // Accepts both forms in which callers name a type. Text that reads as an id wins over a class
    // name and is returned without a check that a class is registered under it; an unknown id
    // therefore fails later, in the caller's own lookup.
    VQ::Uuid EntityUtilityComponent::GetComponentTypeIdFromName(const VQStd::string& typeName)
    {
        const VQ::Uuid typeId = VQ::Uuid::CreateStringPermissive(typeName);
        if (!typeId.IsNull())
        {
            return typeId;
        }
        VQStd::vector<VQ::Uuid> classIds;
        if (VQ::SerializeContext* serializeContext = GetSerializeContext())
        {
            // The last argument lower-cases the name before hashing, so "FooComponent" and
            // "foocomponent" find the same class.
            classIds = serializeContext->FindClassId(VQ::Crc32(typeName.data(), typeName.size(), true));
        }
        if (classIds.empty())
        {
            VQ_Error(Window, false, "Provided type %s is either an invalid TypeId or does not match any class names", typeName.c_str());
            return VQ::Uuid::CreateNull();
        }
        // Several classes can share one name; the first one the serialize context lists is taken.
        return classIds.front();
    }

    VQ::Component* EntityUtilityComponent::FindComponentHelper(
        VQ::EntityId entityId, const VQ::Uuid& typeId, VQ::ComponentId componentId, bool createIfMissing)
    {
        VQ::Entity* entity = FindEntity(entityId);
        if (!entity)
        {
            VQ_Error(Window, false, "Invalid entityId %s", VQStd::string::format("[%llu]", static_cast<unsigned long long>(VQ::u64(entityId))).c_str());
            return nullptr;
        }
        // A component id other than 0 decides alone and the type is ignored. With id 0 the entity
        // is asked for a component of the type.
        VQ::Component* component = componentId != VQ::InvalidComponentId ? entity->FindComponent(componentId) : entity->FindComponent(typeId);
        if (!component && createIfMissing)
        {
            // Reached with a real type only: the one caller that asks for creation has already
            // turned away a null type id. A creation that fails leaves null and ends in the error
            // below.
            component = entity->CreateComponent(typeId);
        }
        if (!component)
        {
            // Names the key that was really used for the search, the component id or else the type
            // id.
            const VQStd::string which = componentId != VQ::InvalidComponentId
                ? VQStd::string::format("%llu", static_cast<unsigned long long>(componentId))
                : typeId.ToString<VQStd::string>();
            VQ_Error(Window, false, "Failed to find component (%s) on entity %s (%s)", which.c_str(),
                VQStd::string::format("[%llu]", static_cast<unsigned long long>(VQ::u64(entityId))).c_str(), entity->GetName().c_str());
        }
        return component;
    }

    VQ::EntityId EntityUtilityComponent::CreateEditorReadyEntity(const VQStd::string& entityName)
    {
        VQ::Entity* entity = m_entityContext ? m_entityContext->CreateEntity(entityName.c_str()) : nullptr;
        if (!entity)
        {
            VQ_Error("EditorEntityUtility", false, "Failed to create new entity %s", entityName.c_str());
            return VQ::EntityId();
        }
        // Required components join before Init, so that they are initialised together with the
        // entity.
        EditorEntityContextRequestBus::Broadcast(&EditorEntityContextRequests::AddRequiredComponents, *entity);
        entity->Init();
        // Remembered so that ResetEntityContext can destroy it by id.
        m_createdEntities.push_back(entity->GetId());
        return entity->GetId();
    }

    VqFramework::BehaviorComponentId EntityUtilityComponent::GetOrAddComponentByTypeName(VQ::EntityId entityId, const VQStd::string& typeName)
    {
        const VQ::Uuid typeId = GetComponentTypeIdFromName(typeName);
        if (typeId.IsNull())
        {
            return GetInvalidComponentId();
        }
        // Component id 0 selects the search by type. Asking twice for the same type thus gives the
        // id of the component added the first time, not a second component.
        VQ::Component* component = FindComponentHelper(entityId, typeId, VQ::InvalidComponentId, true);
        return component ? VqFramework::BehaviorComponentId(component->GetId()) : GetInvalidComponentId();
    }

    bool EntityUtilityComponent::UpdateComponentForEntity(VQ::EntityId entityId, VqFramework::BehaviorComponentId componentId, const VQStd::string& json)
    {
        // Turned away here because FindComponentHelper would read id 0 as a search by type, and
        // the type passed below is null.
        if (!componentId.IsValid())
        {
            VQ_Error(Window, false, "Invalid componentId passed to UpdateComponentForEntity");
            return false;
        }
        VQ::Component* component = FindComponentHelper(entityId, VQ::Uuid::CreateNull(), componentId, false);
        if (!component)
        {
            return false;
        }

        // A text that does not parse still goes to the load, as a null
        // document: the serializer's verdict on it is the answer.
        auto parsed = VQ::JsonSerializationUtils::ReadJsonString(json);
        const rapidjson::Value nullDocument;
        // Refers into the parsed result without copying, so that result has to stay alive until
        // the load is done.
        const rapidjson::Value& document = parsed.IsSuccess() ? static_cast<const rapidjson::Value&>(parsed.GetValue()) : nullDocument;

        VQ::JsonDeserializerSettings settings;
        settings.m_issueCallback = &ReportJsonIssue;
        // Writes straight into the live component, using its actual type rather than the base
        // class. No copy is kept, so nothing is rolled back when the load halts.
        const auto result = VQ::JsonSerialization::Load(component, component->RTTI_GetType(), document, settings);
        // A load that skipped some fields still counts as success; the details are in the trace
        // through the issue callback.
        return result.GetProcessing() != VQ::JsonSerializationResult::Processing::Halted;
    }

    VQStd::string EntityUtilityComponent::GetComponentDefaultJson(const VQStd::string& typeName)
    {
        const VQ::Uuid typeId = GetComponentTypeIdFromName(typeName);
        if (typeId.IsNull())
        {
            return {};
        }
        VQ::SerializeContext* serializeContext = GetSerializeContext();
        // Catches well-formed ids that belong to no reflected class, which the name lookup lets
        // through.
        const VQ::SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
        if (!classData)
        {
            VQ_Error(Window, false, "Failed to find ClassData for typeId %s (%s)", typeId.ToString<VQStd::string>().c_str(), typeName.c_str());
            return {};
        }
        if (!classData->m_factory)
        {
            return {};
        }

        void* instance = classData->m_factory->Create("Component");
        rapidjson::Document document;
        VQ::JsonSerializerSettings settings;
        // Fields equal to their default are normally left out of the output, which would leave
        // almost nothing of a fresh instance.
        settings.m_keepDefaults = true;
        const auto result = VQ::JsonSerialization::Store(document, document.GetAllocator(), instance, nullptr, typeId, settings);
        // Destroyed before the result is examined, so the early returns below cannot leak it.
        classData->m_factory->Destroy(instance);
        if (result.GetProcessing() == VQ::JsonSerializationResult::Processing::Halted)
        {
            VQ_Error(Window, false, "Failed to serialize component to json (%s): %s", typeName.c_str(), result.ToString(typeName).c_str());
            return {};
        }

        VQStd::string text;
        auto written = VQ::JsonSerializationUtils::WriteJsonString(document, text);
        if (!written.IsSuccess())
        {
            VQ_Error(Window, false, "Failed to write component json to string: %s", written.GetError().c_str());
            return {};
        }
        return text;
    }

    VQStd::vector<ComponentDetails> EntityUtilityComponent::FindMatchingComponents(const VQStd::string& searchPattern)
    {
        VQ::SerializeContext* serializeContext = GetSerializeContext();
        // An empty cache means not filled yet. If no serialize context answered, it stays empty
        // and the next search tries again.
        if (m_componentClassCache.empty() && serializeContext)
        {
            const VQ::Uuid componentTypeId = VQ::Component::RTTI_Type();
            serializeContext->EnumerateDerived(
                [this, serializeContext](const VQ::SerializeContext::ClassData* classData, const VQ::Uuid&)
                {
                    // The reference stays valid during the inner enumeration because that one only
                    // adds to the entry's own base list, never to the cache.
                    ComponentClassEntry& entry = m_componentClassCache.emplace_back();
                    entry.m_className = classData->m_name;
                    entry.m_typeId = classData->m_typeId;
                    serializeContext->EnumerateBase(
                        [&entry](const VQ::SerializeContext::ClassData* baseData, const VQ::Uuid&)
                        {
                            if (baseData)
                            {
                                entry.m_baseClasses.emplace_back(baseData->m_name);
                            }
                            // True keeps the enumeration going, here and in the outer callback;
                            // false would cut the list short.
                            return true;
                        },
                        classData->m_typeId);
                    return true;
                },
                componentTypeId, componentTypeId);
        }

        VQStd::vector<ComponentDetails> matches;
        // Results follow the order of the cache, and a pattern that fits nothing gives an empty
        // list.
        for (const ComponentClassEntry& entry : m_componentClassCache)
        {
            if (VQ::IO::NameMatchesFilter(entry.m_className, searchPattern))
            {
                ComponentDetails& details = matches.emplace_back();
                details.m_typeInfo = VQStd::string::format("%s %s", entry.m_typeId.ToString<VQStd::string>().c_str(), entry.m_className.c_str());
                details.m_baseClasses = entry.m_baseClasses;
            }
        }
        return matches;
    }

    void EntityUtilityComponent::ResetEntityContext()
    {
        if (!m_entityContext)
        {
            // Without a context there is nothing to destroy through, so the ids are simply
            // forgotten.
            m_createdEntities.clear();
            return;
        }
        // Entities go one by one before the context itself is reset, and the list is emptied so
        // that a later reset does not ask for the same ids again.
        for (const VQ::EntityId& entityId : m_createdEntities)
        {
            m_entityContext->DestroyEntityById(entityId);
        }
        m_createdEntities.clear();
        m_entityContext->ResetContext();
    }
} // namespace VqToolsFramework
