/*
 * Answers questions about entities, their components and reflected types, and records deprecated
 * component types. Overloads that take an entity id resolve it over the component application's
 * bus, then hand the entity to the overload that does the search. The two class checks share one
 * walk over reflected bases and pass their answer out through captured flags, since the walk's own
 * result carries none. The id enumeration falls back to the application's serialize context, while
 * the base walk and the checks on it need one from the caller. Parent chains are followed through
 * callbacks, with a set of met ids guarding against loops.
 */
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <algorithm>
#include <cstdio>

namespace VQ::EntityUtils
{
    // Entries before the position are not looked at, and the survivors keep their order. For
    // example, with A B A A and the position at the first A, index 2 is erased twice and A B
    // remains.
    bool RemoveDuplicateServicesOfAndAfterIterator(ComponentDescriptor::DependencyArrayType::iterator position,
        ComponentDescriptor::DependencyArrayType& services, const Entity* entity)
    {
        // The end test must come first, because stepping past the end iterator is undefined. A
        // last element has nothing after it to compare.
        if (position == services.end() || position + 1 == services.end())
        {
            return false;
        }
        // An index is kept because erasing may invalidate iterators, while this slot lies before
        // everything that is erased.
        const std::ptrdiff_t index = position - services.begin();
        bool erased = false;
        for (std::size_t i = static_cast<std::size_t>(index) + 1; i < services.size();)
        {
            const ComponentServiceType service = services[static_cast<std::size_t>(index)];
            if (services[i] != service)
            {
                ++i;
                continue;
            }
            char idText[32] = "";
            if (entity != nullptr)
            {
                // The longest 64-bit id has 20 digits, so brackets and terminator make 23
                // characters, within the 32. Without an entity the text stays empty.
                std::snprintf(idText, sizeof(idText), "[%llu]", static_cast<unsigned long long>(static_cast<u64>(entity->GetId())));
            }
            VQ_Warning("Entity", false, "Duplicate service %d found on entity %s [%s]", static_cast<int>(static_cast<u32>(service)),
                entity ? entity->GetName().c_str() : "Entity not provided", idText);
            // The next element slides into slot i, so i is not advanced here; doing so would skip
            // the second of two adjacent copies.
            services.erase(services.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
        return erased;
    }

    // The entity must not be null, as its component list is read unchecked. Null entries in that
    // list are skipped.
    Component* FindFirstDerivedComponent(const Entity* entity, const Uuid& typeId)
    {
        for (Component* component : entity->GetComponents())
        {
            if (component != nullptr && component->RTTI_IsTypeOf(typeId))
            {
                return component;
            }
        }
        return nullptr;
    }

    Component* FindFirstDerivedComponent(const EntityId& entityId, const Uuid& typeId)
    {
        // Starts as null so that an id for which no entity is delivered ends in a null result
        // rather than a search.
        Entity* entity = nullptr;
        ComponentApplicationBus::BroadcastResult(entity, &ComponentApplicationRequests::FindEntity, entityId);
        return entity ? FindFirstDerivedComponent(entity, typeId) : nullptr;
    }

    VQStd::vector<Component*> FindDerivedComponents(const Entity* entity, const Uuid& typeId)
    {
        VQStd::vector<Component*> found;
        for (Component* component : entity->GetComponents())
        {
            if (component != nullptr && component->RTTI_IsTypeOf(typeId))
            {
                found.push_back(component);
            }
        }
        return found;
    }

    // An id that resolves to no entity gives an empty vector, the same result as an entity without
    // a match.
    VQStd::vector<Component*> FindDerivedComponents(const EntityId& entityId, const Uuid& typeId)
    {
        Entity* entity = nullptr;
        ComponentApplicationBus::BroadcastResult(entity, &ComponentApplicationRequests::FindEntity, entityId);
        return entity ? FindDerivedComponents(entity, typeId) : VQStd::vector<Component*>();
    }

    // The map is not cleared first, so keys it already holds win over the components given here.
    void ConvertComponentVectorToMap(std::span<Component* const> components, ComponentMap& componentMap)
    {
        for (Component* component : components)
        {
            if (component == nullptr)
            {
                continue;
            }
            VQStd::string key = component->GetSerializedIdentifier();
            if (key.empty())
            {
                char text[48];
                // At most 11 characters of prefix, 20 digits, a bracket and the terminator are
                // written: 33 of the 48.
                std::snprintf(text, sizeof(text), "Component_[%llu]", static_cast<unsigned long long>(component->GetId()));
                key = text;
            }
            // emplace leaves an existing entry alone, so a second component with the same key is
            // left out of the map.
            componentMap.emplace(std::move(key), component);
        }
    }

    SerializeContext* GetApplicationSerializeContext()
    {
        SerializeContext* context = nullptr;
        ComponentApplicationBus::BroadcastResult(context, &ComponentApplicationRequests::GetSerializeContext);
        return context;
    }

    Component* CloneComponent(const Component& component, SerializeContext& serializeContext)
    {
        // Asks for the dynamic type, so that the fields of the derived class are cloned and not
        // just those of Component.
        const Uuid typeId = component.RTTI_GetType();
        const Serialize::ClassData* classData = serializeContext.FindClassData(typeId);
        // Checked before cloning because the cast below needs this RTTI; otherwise a clone would
        // exist that could not be returned as a Component.
        if (!classData || !classData->m_azRtti)
        {
            return nullptr;
        }
        void* clone = serializeContext.CloneObject(&component, typeId);
        // The clone comes back as an untyped pointer to the derived object. The class's RTTI finds
        // the Component within it, which a plain cast from void* could not adjust for.
        return clone ? static_cast<Component*>(classData->m_azRtti->Cast(clone, Component::RTTI_Type())) : nullptr;
    }

    namespace
    {
        constexpr const char* NoSerializeContextMessage = "No serialize context provided! Failed to get component application default "
                                                          "serialize context! ComponentApp is not started or input serialize context should "
                                                          "not be null!";
        // Limits the types waiting at one time, not the total examined: a chain of 100 single
        // bases never has more than one waiting.
        constexpr std::size_t MaxPendingBaseClasses = 64;

        // May still return null after reporting the error, so the caller has to test the result.
        SerializeContext* ContextOrApplications(SerializeContext* context)
        {
            if (context == nullptr)
            {
                context = GetApplicationSerializeContext();
            }
            VQ_Error("Serialization", context != nullptr, "%s", NoSerializeContextMessage);
            return context;
        }
    } // namespace

    void EnumerateEntityIds(const void* classPtr, const Uuid& classUuid, const EntityIdVisitor& visitor, SerializeContext* context)
    {
        context = ContextOrApplications(context);
        if (context == nullptr)
        {
            return;
        }
        VQStd::vector<const Serialize::ClassData*> stack;
        // Holds the classes enclosing the current element, innermost last. The reserve only saves
        // regrowth; deeper nesting still works.
        stack.reserve(30);
        context->EnumerateInstanceConst(
            classPtr, classUuid,
            [&](void* instance, const Serialize::ClassData* classData, const Serialize::ClassElement* element)
            {
                if (classData->m_typeId == EntityId::TYPEINFO_Uuid())
                {
                    // The current class is not pushed yet, so the top is its direct parent. An id
                    // that is itself the root finds an empty stack and counts as a reference.
                    const bool isEntityId = !stack.empty() && stack.back()->m_typeId == Entity::RTTI_Type();
                    if (isEntityId)
                    {
                        VQ_Assert(element && element->m_nameCrc == Crc32("Id"), "class Entity, should have only ONE EntityId member, the actual entity id!");
                    }
                    // The walk hands over a pointer field's pointee, so the id is at the instance.
                    visitor(*static_cast<const EntityId*>(instance), isEntityId, element);
                }
                // Pushed for ids as well as other classes, so that each pop in the closing
                // callback has its match.
                stack.push_back(classData);
                return true;
            },
            [&stack]()
            {
                stack.pop_back();
                return true;
            },
            SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, nullptr);
    }

    // A false from the visitor ends only the current type's bases; types already waiting are still
    // examined. Visitors must therefore latch their answer. The starting type is not itself passed
    // in unless it turns up as a base.
    bool EnumerateBaseRecursive(SerializeContext* context, const EnumerateBaseRecursiveVisitor& visitor, const Uuid& typeToExamine)
    {
        if (context == nullptr)
        {
            VQ_Assert(false, "CheckDeclaresSerializeBaseClass called with no serialize context.");
            return false;
        }
        VQStd::vector<Uuid> pending{ typeToExamine };
        pending.reserve(MaxPendingBaseClasses);
        // A type whose bases were enumerated is not queued again, so that bases reflected in a
        // cycle (type ids declared twice) end the walk instead of feeding it for ever.
        VQStd::vector<Uuid> examined;
        bool warned = false;
        while (!pending.empty())
        {
            // Copied, because the pop below and later pushes would leave a reference into the
            // vector dangling.
            const Uuid current = pending.back();
            pending.pop_back();
            examined.push_back(current);
            context->EnumerateBase(
                [&](const Serialize::ClassData* classData, const Uuid&)
                {
                    if (classData == nullptr)
                    {
                        return true;
                    }
                    // Declared bases come with their class data and no separate id.
                    const Uuid& typeId = classData->m_typeId;
                    if (std::find(pending.begin(), pending.end(), typeId) == pending.end() &&
                        std::find(examined.begin(), examined.end(), typeId) == examined.end())
                    {
                        // Tested before the push, so the list never outgrows its reserve. The
                        // warning is given once per walk, however often the limit is hit.
                        if (pending.size() >= MaxPendingBaseClasses)
                        {
                            if (!warned)
                            {
                                VQ_Warning("EntityUtils", false,
                                    "While trying to find a base class, all available slots were consumed.  consider increasing the size of "
                                    "knownBaseClasses.\n");
                                warned = true;
                            }
                            return false;
                        }
                        pending.push_back(typeId);
                    }
                    // Runs for bases already met too. If B and C both derive from A, the visitor
                    // sees A twice, though A's own bases are enumerated once.
                    return visitor(classData, typeId);
                },
                current);
        }
        return false;
    }

    bool CheckIfClassIsDeprecated(SerializeContext* context, const Uuid& typeToExamine)
    {
        if (context == nullptr)
        {
            return false;
        }
        const Serialize::ClassData* classData = context->FindClassData(typeToExamine);
        if (classData == nullptr)
        {
            return false; // an unknown class is not known to be deprecated
        }
        // The type itself is tested here because the walk below starts at its bases.
        if (classData->IsDeprecated())
        {
            return true;
        }
        bool deprecated = false;
        EnumerateBaseRecursive(context,
            [&deprecated](const Serialize::ClassData* base, const Uuid&)
            {
                if (base->IsDeprecated())
                {
                    // Only ever set to true, so bases visited after this one cannot undo the
                    // answer.
                    deprecated = true;
                    return false;
                }
                return true;
            },
            typeToExamine);
        return deprecated;
    }

    // A type does not count as its own base: asking for the examined type gives false unless its
    // bases lead back to it.
    bool CheckDeclaresSerializeBaseClass(SerializeContext* context, const Uuid& typeToFind, const Uuid& typeToExamine)
    {
        bool found = false;
        EnumerateBaseRecursive(context,
            [&found, &typeToFind](const Serialize::ClassData*, const Uuid& typeId)
            {
                if (typeId == typeToFind)
                {
                    found = true;
                    return false;
                }
                return true;
            },
            typeToExamine);
        return found;
    }

    EntityId GetTransformParentId(const EntityId& entityId)
    {
        EntityId parentId;
        TransformBus::EventResult(parentId, entityId, &TransformInterface::GetParentId);
        return parentId;
    }

    // With links 1 to 2, 2 to 3 and 3 to 2, it visits 1, 2 and 3, then meets 2 again and returns
    // false. parentOf is asked about an id only after visit accepted it.
    bool VisitParentChain(EntityId first, const VQStd::function<EntityId(const EntityId&)>& parentOf,
        const VQStd::function<bool(const EntityId&)>& visit)
    {
        VQStd::unordered_set<EntityId> met;
        for (EntityId current = first; current.IsValid(); current = parentOf(current))
        {
            // Inserted before the visit, so no id is visited twice even in a loop.
            if (!met.insert(current).second)
            {
                return false;
            }
            if (!visit(current))
            {
                // Stopping at the visitor's request is not a loop, so the result is still true.
                break;
            }
        }
        return true;
    }

    void Reflect(ReflectContext* context)
    {
        // The cast gives null for other kinds of reflect context, and nothing is registered then.
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<SerializableEntityContainer>()->Version(1)->Field("Entities", &SerializableEntityContainer::m_entities);
        }
    }
} // namespace VQ::EntityUtils

namespace VQ
{
    // The tracking callback decides per call: false drops the type, while true or no callback
    // records it. The set keeps one entry however often a type is added.
    void DeprecatedComponentMetadata::AddComponent(const Uuid& componentType)
    {
        // Called through a copy: the callback may replace or clear itself from inside its call.
        if (const TrackingCallback tracking = m_trackingCallback; tracking && !tracking())
        {
            return;
        }
        m_componentTypes.insert(componentType);
    }

    // Names follow the unordered set's iteration order, so callers cannot rely on the order in
    // which types were added.
    VQStd::vector<VQStd::string> DeprecatedComponentMetadata::GetComponentNames() const
    {
        VQStd::vector<VQStd::string> names;
        names.reserve(m_componentTypes.size());
        for (const Uuid& type : m_componentTypes)
        {
            if (const ComponentDescriptor* descriptor = FindComponentDescriptor(type))
            {
                names.emplace_back(descriptor->GetName());
            }
        }
        return names;
    }
} // namespace VQ
