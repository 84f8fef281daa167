/*
 * Resolves type ids and (entity, component id) pairs to live component pointers for the length of
 * one call, then passes the work on. Adding, enabling, disabling and removing go to the entity
 * composition bus, while property access goes through a PropertyTreeEditor built anew for the
 * call. The type queries instead share one walk over the reflected component classes, and that
 * walk needs the serialize context fetched in Activate. Apart from that pointer, the calls share
 * the visibility flag, which the property calls read when they build their editor. Component
 * pointers are looked up again from the pair on every call, so an outdated pair ends in a failed
 * lookup.
 */
#include <VqToolsFramework/Component/EditorComponentAPIComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <algorithm>
#include <cstdio>

namespace VqToolsFramework::Components
{
    namespace
    {
        constexpr const char* Window = "EditorComponentAPI";
        constexpr const char* PropertyWindow = "EditorComponentAPIComponent";
        constexpr VQ::Crc32 LayerMenu(0xE4DB211Au);
        constexpr VQ::Crc32 LevelMenu(0x9AEACC13u);
        constexpr VQ::u32 Alias = 0xE16C6B94;

        using EntityType = EditorComponentAPIRequests::EntityType;

        // Decides whether a class belongs to the asked entity kind. System takes any class that
        // reaches it, so a lookup by name with System searches all component classes that have
        // edit data.
        bool PassesEntityTypeFilter(const VQ::Serialize::ClassData& classData, EntityType entityType)
        {
            switch (entityType)
            {
            case EntityType::Game:
                return AppearsInGameComponentMenu(classData);
            case EntityType::Layer:
                return AppearsInComponentMenu(classData, LayerMenu);
            case EntityType::Level:
                return AppearsInComponentMenu(classData, LevelMenu);
            case EntityType::System:
                return true;
            }
            // Reached by a value outside the enum. Scripts hand the kind over as a plain int, so a
            // 7, say, can arrive here; it then matches no class instead of falling into one of the
            // menus.
            return false;
        }

        // Precondition: the class has edit data, because m_editData is dereferenced unchecked.
        // WalkComponentClasses guarantees that by skipping classes without it. A null name becomes
        // an empty string, since callers compare the result with a string or build one from it,
        // and neither may be done with a null pointer.
        const char* DisplayName(const VQ::Serialize::ClassData& classData)
        {
            return classData.m_editData->m_name ? classData.m_editData->m_name : "";
        }

        // Takes a pointer because it is bound as the pair's ToString method, where the first
        // parameter is the object itself. Entity 12 with component 34 gives "[ [12] - 34 ]".
        VQStd::string PairText(const VQ::EntityComponentIdPair* pair)
        {
            // Large enough for any pair: two 64-bit numbers of at most 20 digits, 9 fixed
            // characters and the terminator make 50 bytes.
            char text[96];
            std::snprintf(text, sizeof(text), "[ [%llu] - %llu ]", static_cast<unsigned long long>(static_cast<VQ::u64>(pair->GetEntityId())),
                static_cast<unsigned long long>(pair->GetComponentId()));
            return text;
        }
    } // namespace

    EditorComponentAPIComponent::~EditorComponentAPIComponent()
    {
        // Covers a component that is destroyed without a Deactivate before it; the bus must not
        // keep a handler that no longer exists.
        EditorComponentAPIBus::Handler::BusDisconnect();
    }

    // Runs once per kind of context, and a given context takes one of the two branches:
    // serialization gets the types, the behavior context gets what scripts can call.
    void EditorComponentAPIComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorComponentAPIComponent, VQ::Component>();
            // Both list types appear in the bus signatures: the pairs as the result of adding or
            // getting components, the Crc32 list as a service filter.
            VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::EntityComponentIdPair>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::Crc32>>::GetGenericInfo()->Reflect(serialize);
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Carries the enum values to scripts as properties without a setter, so they can be
            // read but not assigned. Each is cast to int to match the type id the enum reports:
            // Game reads as 0, Level as 3.
            behavior->Class<EditorEntityType>("EntityType")
                ->Constructor()
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Components"))
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
                ->Property("Game", +[]() { return static_cast<int>(EntityType::Game); }, nullptr)
                ->Property("System", +[]() { return static_cast<int>(EntityType::System); }, nullptr)
                ->Property("Layer", +[]() { return static_cast<int>(EntityType::Layer); }, nullptr)
                ->Property("Level", +[]() { return static_cast<int>(EntityType::Level); }, nullptr);

            behavior->Class<VQ::EntityComponentIdPair>("EntityComponentIdPair")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Components"))
                ->Attribute(Attributes::Module, static_cast<const char*>("entity"))
                ->Method("GetEntityId", &VQ::EntityComponentIdPair::GetEntityId)
                ->Attribute(Alias, "get_entity_id")
                ->Method("Equal", +[](const VQ::EntityComponentIdPair* self, const VQ::EntityComponentIdPair& other) { return *self == other; })
                ->Attribute(Attributes::Operator, Attributes::OperatorType::Equal)
                ->Method("ToString", &PairText)
                ->Attribute(Alias, "to_string");

            using Requests = EditorComponentAPIRequests;
            // The strings are the names scripts call, so changing one breaks the scripts that use
            // it, even if the C++ method keeps its name. A request added to the interface also
            // needs its own line here before scripts can reach it through this reflection.
            behavior->EBus<EditorComponentAPIBus>("EditorComponentAPIBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Components"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Event("FindComponentTypeIdsByEntityType", &Requests::FindComponentTypeIdsByEntityType)
                ->Event("FindComponentTypeIdsByService", &Requests::FindComponentTypeIdsByService)
                ->Event("FindComponentTypeNames", &Requests::FindComponentTypeNames)
                ->Event("BuildComponentTypeNameListByEntityType", &Requests::BuildComponentTypeNameListByEntityType)
                ->Event("AddComponentsOfType", &Requests::AddComponentsOfType)
                ->Event("AddComponentOfType", &Requests::AddComponentOfType)
                ->Event("HasComponentOfType", &Requests::HasComponentOfType)
                ->Event("CountComponentsOfType", &Requests::CountComponentsOfType)
                ->Event("GetComponentOfType", &Requests::GetComponentOfType)
                ->Event("GetComponentsOfType", &Requests::GetComponentsOfType)
                ->Event("IsValid", &Requests::IsValid)
                ->Event("EnableComponents", &Requests::EnableComponents)
                ->Event("IsComponentEnabled", &Requests::IsComponentEnabled)
                ->Event("DisableComponents", &Requests::DisableComponents)
                ->Event("RemoveComponents", &Requests::RemoveComponents)
                ->Event("BuildComponentPropertyTreeEditor", &Requests::BuildComponentPropertyTreeEditor)
                ->Event("GetComponentProperty", &Requests::GetComponentProperty)
                ->Event("SetComponentProperty", &Requests::SetComponentProperty)
                ->Event("CompareComponentProperty", &Requests::CompareComponentProperty)
                ->Event("BuildComponentPropertyList", &Requests::BuildComponentPropertyList)
                ->Event("SetVisibleEnforcement", &Requests::SetVisibleEnforcement);
        }
    }

    // Connects to the bus whether or not a serialize context is found. Without one, the type
    // queries come back with nothing found, while the calls that work on an entity's components do
    // not use the pointer.
    void EditorComponentAPIComponent::Activate()
    {
        EditorComponentAPIBus::Handler::BusConnect();
        // Cleared first because a broadcast that nobody answers leaves the variable as it was; a
        // pointer from an earlier activation would then pass the check below.
        m_serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (!m_serializeContext)
        {
            VQ_Error("Editor", false, "Serialize context not available");
        }
    }

    // Ends the answering of requests but leaves the cached context pointer in place; the next
    // Activate clears and fetches it again.
    void EditorComponentAPIComponent::Deactivate()
    {
        EditorComponentAPIBus::Handler::BusDisconnect();
    }

    // Calls the visitor for each class derived from Component that has edit data. The visitor
    // returns true to go on and false to end the walk. Without a serialize context there are no
    // visits at all, so callers must have a usable result ready before they call.
    void EditorComponentAPIComponent::WalkComponentClasses(const VQStd::function<bool(const VQ::Serialize::ClassData&)>& visitor) const
    {
        if (!m_serializeContext)
        {
            return;
        }
        const VQ::Uuid componentType = VQ::Component::RTTI_Type();
        m_serializeContext->EnumerateDerived(
            [&visitor](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
            {
                // The order of the tests matters: a missing class or missing edit data yields
                // true, which moves on to the next class before the visitor could dereference
                // either. Only for the remaining classes does the visitor's answer decide whether
                // the walk continues.
                return !classData || !classData->m_editData || visitor(*classData);
            },
            componentType, componentType);
    }

    // Fills the result by position, so entry i belongs to name i whatever order the classes are
    // visited in. Asking for a known name and an unknown one gives the first id, then a null id,
    // and logs one warning.
    VQStd::vector<VQ::Uuid> EditorComponentAPIComponent::FindComponentTypeIdsByEntityType(
        const VQStd::vector<VQStd::string>& componentTypeNames, EntityType entityType)
    {
        VQStd::vector<VQ::Uuid> typeIds(componentTypeNames.size(), VQ::Uuid());
        std::size_t found = 0;
        WalkComponentClasses(
            [&](const VQ::Serialize::ClassData& classData)
            {
                if (!PassesEntityTypeFilter(classData, entityType))
                {
                    return true;
                }
                const char* name = DisplayName(classData);
                for (std::size_t i = 0; i < componentTypeNames.size(); ++i)
                {
                    if (componentTypeNames[i] == name)
                    {
                        // Counts a slot only when it is first filled. Two classes may share a
                        // display name: with names A and B and two classes called A, the second
                        // replaces the first's id but found stays at 1, so the search for B goes
                        // on. Counting it twice would reach 2 and end the walk early.
                        if (typeIds[i].IsNull())
                        {
                            ++found;
                        }
                        typeIds[i] = classData.m_typeId;
                        // Leaves at the first entry with this name, so one class fills at most one
                        // slot. Returning true also lets a later class of the same name still
                        // replace the id.
                        return true;
                    }
                }
                // Only a class that matched nothing ends the walk once everything is found.
                return found < componentTypeNames.size();
            });
        // Warns when the condition is false. An empty request compares 0 with 0 and stays silent.
        VQ_Warning(Window, found >= componentTypeNames.size(), "FindComponentTypeIds - Not all Type Names provided could be converted to Type Ids.");
        return typeIds;
    }

    // Collects ids in the order of the walk. The visitor never stops it, because the number of
    // matching classes cannot be known beforehand. No match is an ordinary result here: an empty
    // list without a warning.
    VQStd::vector<VQ::Uuid> EditorComponentAPIComponent::FindComponentTypeIdsByService(
        std::span<const VQ::Crc32> serviceFilter, const VQStd::vector<VQ::Crc32>& incompatibleServiceFilter)
    {
        VQStd::vector<VQ::Uuid> typeIds;
        WalkComponentClasses(
            [&](const VQ::Serialize::ClassData& classData)
            {
                if (OffersRequiredServices(&classData, serviceFilter, incompatibleServiceFilter))
                {
                    typeIds.push_back(classData.m_typeId);
                }
                return true;
            });
        return typeIds;
    }

    VQStd::vector<VQStd::string> EditorComponentAPIComponent::FindComponentTypeNames(const VQ::ComponentTypeList& componentTypeIds)
    {
        // One empty string per id, so an id that matches no class keeps its place in the result. A
        // class whose edit data has no name also yields an empty string, but counts as found and
        // causes no warning.
        VQStd::vector<VQStd::string> names(componentTypeIds.size());
        std::size_t found = 0;
        WalkComponentClasses(
            [&](const VQ::Serialize::ClassData& classData)
            {
                if (componentTypeIds.empty())
                {
                    return false;
                }
                // Goes on after a match, so an id listed twice gets its name in both places. For
                // the list X, X a single visit of class X raises found to 2 and ends the walk.
                for (std::size_t i = 0; i < componentTypeIds.size(); ++i)
                {
                    if (componentTypeIds[i] == classData.m_typeId)
                    {
                        names[i] = DisplayName(classData);
                        ++found;
                    }
                }
                return found < componentTypeIds.size();
            });
        VQ_Warning(Window, found >= componentTypeIds.size(), "FindComponentTypeNames - Not all Type Ids provided could be converted to Type Names.");
        return names;
    }

    // Returns the names in the order of the walk, neither sorted nor freed of duplicates. A kind
    // outside the enum gives an empty list, since the filter refuses every class for it.
    VQStd::vector<VQStd::string> EditorComponentAPIComponent::BuildComponentTypeNameListByEntityType(EntityType entityType)
    {
        VQStd::vector<VQStd::string> names;
        // System lists nothing: every class would qualify, which is no useful menu.
        if (entityType == EntityType::System)
        {
            return names;
        }
        WalkComponentClasses(
            [&](const VQ::Serialize::ClassData& classData)
            {
                if (PassesEntityTypeFilter(classData, entityType))
                {
                    names.emplace_back(DisplayName(classData));
                }
                return true;
            });
        return names;
    }

    // Returns null alike for an invalid id, for an entity the application does not know and for a
    // request nobody answers, so callers have to test the result. The check after the assert keeps
    // an invalid id from being looked up where the assert does not stop the program.
    VQ::Entity* EditorComponentAPIComponent::FindEntity(VQ::EntityId entityId)
    {
        VQ_Assert(entityId.IsValid(), "EditorComponentAPIComponent::FindEntity - Invalid EntityId provided.");
        if (!entityId.IsValid())
        {
            return nullptr;
        }
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        return entity;
    }

    // Gathers every component of exactly this type; asking for a base class does not find
    // components derived from it. The pointers still belong to the entity and are meant for use
    // within the current call. An empty result means either no entity, which is logged, or no such
    // component, which is not.
    VQStd::vector<VQ::Component*> EditorComponentAPIComponent::FindComponents(VQ::EntityId entityId, VQ::Uuid componentTypeId)
    {
        VQStd::vector<VQ::Component*> found;
        VQ::Entity* entity = FindEntity(entityId);
        if (!entity)
        {
            VQ_Warning(Window, false, "FindComponents failed - could not find entity pointer from entityId provided.");
            return found;
        }
        VQ::Entity::ComponentArrayType candidates;
        GetAllComponentsForEntity(entity, candidates);
        // Compares the underlying type, not the object's own. An editor component held in a
        // wrapper reports the type it wraps, so it is found under that type and not under the
        // wrapper's.
        std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(found),
            [&componentTypeId](const VQ::Component* component) { return component->GetUnderlyingComponentType() == componentTypeId; });
        return found;
    }

    // Returns the first match in the order own, pending, disabled. With several components of one
    // type the others stay unseen; GetComponentsOfType returns them all. A component that is
    // missing is not logged here, because HasComponentOfType comes this way with a simple
    // question.
    VQ::Component* EditorComponentAPIComponent::FindComponent(VQ::EntityId entityId, VQ::Uuid componentTypeId)
    {
        VQ::Entity* entity = FindEntity(entityId);
        if (!entity)
        {
            VQ_Warning(Window, false, "FindComponent failed - could not find entity pointer from entityId provided.");
            return nullptr;
        }
        VQ::Entity::ComponentArrayType candidates;
        GetAllComponentsForEntity(entity, candidates);
        auto found = std::find_if(candidates.begin(), candidates.end(),
            [&componentTypeId](const VQ::Component* component) { return component->GetUnderlyingComponentType() == componentTypeId; });
        return found != candidates.end() ? *found : nullptr;
    }

    // The lookup behind the calls that take a pair. The type of the second argument picks the
    // overload: a Uuid searches by component type, a ComponentId for one particular component.
    VQ::Component* EditorComponentAPIComponent::FindComponent(VQ::EntityId entityId, VQ::ComponentId componentId)
    {
        VQ::Entity* entity = FindEntity(entityId);
        if (!entity)
        {
            VQ_Warning(Window, false, "FindComponent failed - could not find entity pointer from entityId provided.");
            return nullptr;
        }
        VQ::Entity::ComponentArrayType candidates;
        GetAllComponentsForEntity(entity, candidates);
        auto found = std::find_if(
            candidates.begin(), candidates.end(), [componentId](const VQ::Component* component) { return component->GetId() == componentId; });
        return found != candidates.end() ? *found : nullptr;
    }

    EditorComponentAPIRequests::AddComponentsOutcome EditorComponentAPIComponent::AddComponentsOfType(
        VQ::EntityId entityId, const VQ::ComponentTypeList& componentTypeIds)
    {
        // Starts as a failure with an empty text, so a request no handler answers is reported as
        // failed instead of passing for a success.
        EntityCompositionRequests::AddComponentsOutcome outcome = VQStd::unexpected<VQStd::string>(VQStd::string());
        EntityCompositionRequestBus::BroadcastResult(
            outcome, &EntityCompositionRequests::AddComponentsToEntities, EntityIdList{ entityId }, componentTypeIds);
        if (!outcome)
        {
            VQ_Warning(Window, false, "AddComponentsOfType - AddComponentsToEntities failed (%s).", outcome.error().c_str());
            return AddComponentsOutcome::Failure("AddComponentsOfType - AddComponentsToEntities failed (" + outcome.error() + ").");
        }
        // The outcome holds the results by entity. Even a successful one counts as malformed if it
        // has no entry for this entity or lists no added component, so success here always carries
        // at least one pair.
        const auto entry = outcome->find(entityId);
        if (entry == outcome->end() || entry->second.m_addedComponents.empty())
        {
            VQ_Warning(Window, false, "Malformed result from AddComponentsToEntities.");
            return AddComponentsOutcome::Failure("Malformed result from AddComponentsToEntities.");
        }
        VQStd::vector<VQ::EntityComponentIdPair> pairs;
        for (const VQ::Component* component : entry->second.m_addedComponents)
        {
            if (!component)
            {
                VQ_Warning(Window, false, "Invalid component returned in AddComponentsToEntities.");
                return AddComponentsOutcome::Failure("Invalid component returned in AddComponentsToEntities.");
            }
            pairs.emplace_back(entityId, component->GetId());
        }
        return AddComponentsOutcome::Success(std::move(pairs));
    }

    // Wraps the type in a list of one, which is why the result is still a list of pairs.
    EditorComponentAPIRequests::AddComponentsOutcome EditorComponentAPIComponent::AddComponentOfType(VQ::EntityId entityId, const VQ::Uuid& componentTypeId)
    {
        return AddComponentsOfType(entityId, VQ::ComponentTypeList{ componentTypeId });
    }

    // Pending and disabled components count too, so true does not mean that the component is
    // enabled; IsComponentEnabled answers that.
    bool EditorComponentAPIComponent::HasComponentOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId)
    {
        const GetComponentOutcome outcome = GetComponentOfType(entityId, componentTypeId);
        return outcome.IsSuccess() && outcome.GetValue().GetComponentId() != VQ::InvalidComponentId;
    }

    // Gives 0 for an entity that cannot be found as well, and only the logged warning tells the
    // two cases apart.
    size_t EditorComponentAPIComponent::CountComponentsOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId)
    {
        return FindComponents(entityId, componentTypeId).size();
    }

    EditorComponentAPIRequests::GetComponentOutcome EditorComponentAPIComponent::GetComponentOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId)
    {
        if (VQ::Component* component = FindComponent(entityId, componentTypeId))
        {
            return GetComponentOutcome::Success(VQ::EntityComponentIdPair(entityId, component->GetId()));
        }
        // Also the answer when the entity itself is missing; FindComponent has then logged that
        // separately.
        return GetComponentOutcome::Failure(
            "GetComponentOfType - Component type of id " + componentTypeId.ToString<VQStd::string>() + " not found on Entity");
    }

    EditorComponentAPIRequests::AddComponentsOutcome EditorComponentAPIComponent::GetComponentsOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId)
    {
        const VQStd::vector<VQ::Component*> components = FindComponents(entityId, componentTypeId);
        // Turns an empty list into a failure, so a caller that sees success may use the first pair
        // without checking the size.
        if (components.empty())
        {
            return AddComponentsOutcome::Failure("GetComponentOfType - Component type not found on Entity");
        }
        VQStd::vector<VQ::EntityComponentIdPair> pairs;
        for (const VQ::Component* component : components)
        {
            pairs.emplace_back(entityId, component->GetId());
        }
        return AddComponentsOutcome::Success(std::move(pairs));
    }

    bool EditorComponentAPIComponent::IsValid(VQ::EntityComponentIdPair componentInstance)
    {
        return FindComponent(componentInstance.GetEntityId(), componentInstance.GetComponentId()) != nullptr;
    }

    // False has three meanings: no such entity, no such component, or a component that exists but
    // is not enabled. The first two leave a warning in the log.
    bool EditorComponentAPIComponent::IsComponentEnabled(const VQ::EntityComponentIdPair& componentInstance)
    {
        VQ::Entity* entity = FindEntity(componentInstance.GetEntityId());
        if (!entity)
        {
            VQ_Warning(Window, false, "IsComponentEnabled failed - could not find Entity from the given entityId");
            return false;
        }
        VQ::Component* component = FindComponent(componentInstance.GetEntityId(), componentInstance.GetComponentId());
        if (!component)
        {
            VQ_Warning(Window, false, "IsComponentEnabled failed - could not find Component from the given entityId and componentId.");
            return false;
        }
        // Being enabled means being on the entity's own list. FindComponent also looks among the
        // pending and disabled ones, so a disabled component is found above, is missing from this
        // list and yields false.
        const VQ::Entity::ComponentArrayType& own = entity->GetComponents();
        return std::find(own.begin(), own.end(), component) != own.end();
    }

    // Resolves all pairs or reports failure at the first one missing. The found components are
    // appended, so after a failure the list may be partly filled: with the second of three pairs
    // unknown it holds one entry. The callers drop it then and change nothing.
    bool EditorComponentAPIComponent::ResolveAll(
        const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances, const char* missingText, VQ::Entity::ComponentArrayType& components)
    {
        for (const VQ::EntityComponentIdPair& pair : componentInstances)
        {
            VQ::Component* component = FindComponent(pair.GetEntityId(), pair.GetComponentId());
            if (!component)
            {
                VQ_Warning(Window, false, "%s", missingText);
                return false;
            }
            components.push_back(component);
        }
        return true;
    }

    bool EditorComponentAPIComponent::EnableComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances)
    {
        VQ::Entity::ComponentArrayType components;
        if (!ResolveAll(componentInstances, "EnableComponent failed - could not find Component from the given entityId and componentId.", components))
        {
            return false;
        }
        // The broadcast brings back no result, so success is judged from the state afterwards.
        // Each pair is looked up again instead of reusing the pointers, and one component that is
        // not on its entity's own list makes the whole answer false. An empty request gives true.
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::EnableComponents, std::span<VQ::Component* const>(components));
        return std::all_of(componentInstances.begin(), componentInstances.end(),
            [this](const VQ::EntityComponentIdPair& pair) { return IsComponentEnabled(pair); });
    }

    bool EditorComponentAPIComponent::DisableComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances)
    {
        VQ::Entity::ComponentArrayType components;
        if (!ResolveAll(componentInstances, "DisableComponent failed - could not find Component from the given entityId and componentId.", components))
        {
            return false;
        }
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::DisableComponents, std::span<VQ::Component* const>(components));
        // The mirror image of the check in EnableComponents. IsComponentEnabled is false for a
        // component that can no longer be found too, so such a pair counts as disabled here.
        return std::none_of(componentInstances.begin(), componentInstances.end(),
            [this](const VQ::EntityComponentIdPair& pair) { return IsComponentEnabled(pair); });
    }

    // Unlike enabling and disabling, a missing component does not stop the call. Of three pairs
    // with one unknown, the other two are still passed on for removal, and the result is false
    // because not every pair was found.
    bool EditorComponentAPIComponent::RemoveComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances)
    {
        bool allFound = true;
        VQ::Entity::ComponentArrayType components;
        for (const VQ::EntityComponentIdPair& pair : componentInstances)
        {
            if (VQ::Component* component = FindComponent(pair.GetEntityId(), pair.GetComponentId()))
            {
                components.push_back(component);
            }
            else
            {
                VQ_Warning(Window, false, "RemoveComponents - a component could not be found.");
                allFound = false;
            }
        }
        // Preset to failure for the same reason as in AddComponentsOfType: without a handler
        // nothing was removed, and the call must say so.
        EntityCompositionRequests::RemoveComponentsOutcome outcome = VQStd::unexpected<VQStd::string>(VQStd::string());
        EntityCompositionRequestBus::BroadcastResult(
            outcome, &EntityCompositionRequests::RemoveComponents, std::span<VQ::Component* const>(components));
        if (!outcome)
        {
            VQ_Warning(Window, false, "RemoveComponents failed - components could not be removed from entity.");
            return false;
        }
        return allFound;
    }

    // Builds the property editor for one component, or logs missingText as an error and returns
    // nothing. The editor is built on a raw pointer to the live object, and nothing here keeps
    // that component alive for it.
    std::optional<PropertyTreeEditor> EditorComponentAPIComponent::EditorFor(
        const VQ::EntityComponentIdPair& componentInstance, bool applyVisibleEnforcement, const char* missingText)
    {
        VQ::Component* component = FindComponent(componentInstance.GetEntityId(), componentInstance.GetComponentId());
        if (!component)
        {
            VQ_Error(PropertyWindow, false, "%s", missingText);
            return std::nullopt;
        }
        // A wrapper's underlying type is the type of the component it wraps, so
        // the properties read are the wrapped component's.
        void* object = component;
        // A wrapper without a template has no inner object to show, so it takes the other branch
        // like an ordinary component.
        if (auto* wrapper = VQ::RttiCast<GenericComponentWrapper>(component); wrapper && wrapper->GetTemplate())
        {
            object = wrapper->GetTemplate();
        }
        else
        {
            // The editor receives an untyped pointer together with a type id, so the address has
            // to be that of the object as this very type. With multiple inheritance the Component
            // part may lie at a different address, and reading properties from there would miss
            // the fields.
            object = component->RTTI_AddressOf(component->GetUnderlyingComponentType());
        }
        std::optional<PropertyTreeEditor> editor;
        editor.emplace(object, component->GetUnderlyingComponentType());
        // Both must agree: the caller asks for enforcement to be applied, and the flag says
        // whether it is on. Otherwise the editor keeps the setting it was constructed with.
        if (applyVisibleEnforcement && m_usePropertyVisibility)
        {
            editor->SetVisibleEnforcement(true);
        }
        return editor;
    }

    EditorComponentAPIRequests::PropertyTreeOutcome EditorComponentAPIComponent::BuildComponentPropertyTreeEditor(
        const VQ::EntityComponentIdPair& componentInstance)
    {
        // Passes false, so the shared visibility flag has no effect on an editor that is handed
        // out; its holder decides.
        std::optional<PropertyTreeEditor> editor = EditorFor(componentInstance, false, "BuildComponentPropertyTreeEditor - Component Instance is Invalid.");
        if (!editor)
        {
            return PropertyTreeOutcome::Failure("BuildComponentPropertyTreeEditor - Component Instance is Invalid.");
        }
        return PropertyTreeOutcome::Success(*editor);
    }

    // Builds a new editor for each read, so a change of the visibility flag shows from the next
    // call on. A missing component is reported twice, as a logged error and as the text of the
    // failure.
    EditorComponentAPIRequests::PropertyOutcome EditorComponentAPIComponent::GetComponentProperty(
        const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath)
    {
        std::optional<PropertyTreeEditor> editor = EditorFor(componentInstance, true, "GetComponentProperty - Component Instance is Invalid.");
        if (!editor)
        {
            return PropertyOutcome::Failure("GetComponentProperty - Component Instance is Invalid.");
        }
        return editor->GetProperty(propertyPath);
    }

    EditorComponentAPIRequests::PropertyOutcome EditorComponentAPIComponent::SetComponentProperty(
        const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath, const VQStd::any& value)
    {
        std::optional<PropertyTreeEditor> editor = EditorFor(componentInstance, true, "SetComponentProperty - Component Instance is Invalid.");
        if (!editor)
        {
            return PropertyOutcome::Failure("SetComponentProperty - Component Instance is Invalid.");
        }
        // Opened only after the component was found, so a wrong pair opens no undo batch. The
        // batch lives until the function returns and therefore spans the write, the notification
        // and the marking of the entity.
        ScopedUndoBatch batch("Modify Entity Property");
        PropertyOutcome outcome = editor->SetProperty(propertyPath, value);
        // Listeners for this entity hear only of writes that took effect, and do so while the
        // batch is still open.
        if (outcome.IsSuccess())
        {
            PropertyEditorEntityChangeNotificationBus::Event(componentInstance.GetEntityId(),
                &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, componentInstance.GetComponentId());
        }
        // Has to come before the batch goes out of scope, so that the entity is recorded in this
        // undo step. It runs after a refused write as well.
        ScopedUndoBatch::MarkEntityDirty(componentInstance.GetEntityId());
        return outcome;
    }

    // False stands for a different value and for a missing component; only the logged error
    // distinguishes them.
    bool EditorComponentAPIComponent::CompareComponentProperty(
        const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath, const VQStd::any& value)
    {
        std::optional<PropertyTreeEditor> editor = EditorFor(componentInstance, true, "CompareComponentProperty - Component Instance is Invalid.");
        if (!editor)
        {
            return false;
        }
        return editor->CompareProperty(propertyPath, value);
    }

    const VQStd::vector<VQStd::string> EditorComponentAPIComponent::BuildComponentPropertyList(const VQ::EntityComponentIdPair& componentInstance)
    {
        std::optional<PropertyTreeEditor> editor = EditorFor(componentInstance, true, "BuildComponentPropertyList - Component Instance is Invalid.");
        if (!editor)
        {
            // The error text takes the place of a path, so a list with one entry is no proof that
            // the component exists. Callers that need to know can ask IsValid first.
            return { "BuildComponentPropertyList - Component Instance is Invalid." };
        }
        return editor->BuildPathsList();
    }

    // Applies to every caller of the bus, not just the one that set it, and lasts until the next
    // call; Activate does not reset it. It is read when an editor is built, so editors handed out
    // before keep their own setting.
    void EditorComponentAPIComponent::SetVisibleEnforcement(bool enforceVisibility)
    {
        m_usePropertyVisibility = enforceVisibility;
    }
} // namespace VqToolsFramework::Components
