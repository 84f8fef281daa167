// Rewriting the entity ids inside a reflected object.

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::IdUtils
{
    namespace
    {
        constexpr u32 IdGeneratorFunctionAttribute = 0x4269a3fd;
        const Uuid PairGenericTypeId = Uuid::CreateString("{9F3F5302-3390-407A-A6F7-2E011E3BB686}");

        // One object the walk is currently inside. The walk pushes an entry on entering an object
        // and pops it on leaving, so the vector runs from the root to the innermost parent. A set
        // m_isModified asks for the container to be re-indexed when its entry is popped.
        struct StackDataType
        {
            const Serialize::ClassData* m_classData = nullptr;
            const Serialize::ClassElement* m_element = nullptr;
            void* m_dataPtr = nullptr;
            bool m_isModified = false;
        };

        // A non-empty result is what marks a field as an object's own id; an empty one makes it a
        // reference. The returned lambda holds a bare pointer to the attribute's function, so it
        // must not outlive the reflected element.
        Remapper<EntityId>::IdGenerator FindIdGenerator(const Serialize::ClassElement* element)
        {
            if (element == nullptr)
            {
                return {};
            }
            for (const AttributeSharedPair& attribute : element->m_attributes)
            {
                if (static_cast<u32>(attribute.first) != IdGeneratorFunctionAttribute)
                {
                    continue;
                }
                if (auto* function = RttiCast<AttributeFunction<EntityId()>>(attribute.second.get()))
                {
                    return [function]() { return function->Invoke(nullptr); };
                }
                VQ_Assert(false, "Attribute \"VQ::Edit::Attributes::IdGeneratorFunction\" must contain a non-member function with signature IdType()");
                // An attribute with another signature leaves the field treated as a reference.
                return {};
            }
            return {};
        }

        //! The entry whose container must re-index after an id inside it changed, or null.
        StackDataType* ContainerToReindex(VQStd::vector<StackDataType>& stack, const SerializeContext& context)
        {
            // The id is itself the root object, so no container surrounds it.
            if (stack.empty())
            {
                return nullptr;
            }
            StackDataType& enclosing = stack.back();
            GenericClassInfo* genericInfo = context.FindGenericClassInfo(enclosing.m_classData->m_typeId);
            if (genericInfo != nullptr && genericInfo->GetGenericTypeId() == PairGenericTypeId)
            {
                // In a map the entries end in map, pair, so the map is the one before the last.
                // Only a pair whose first type is EntityId needs this; a changed id on the value
                // side leaves the map's order or hash as it was.
                if (stack.size() >= 2 && genericInfo->GetNumTemplatedArguments() > 0 &&
                    genericInfo->GetTemplatedTypeId(0) == EntityId::TYPEINFO_Uuid())
                {
                    return &stack[stack.size() - 2];
                }
                return nullptr;
            }
            return enclosing.m_classData->m_container ? &enclosing : nullptr;
        }

        //! Marks every set or map around the id whose key holds it, however deep inside the key (a
        //! selection of components is keyed by a class holding the entity id): a key changed in place
        //! and never re-indexed leaves its element where no lookup by the new key finds it.
        void MarkSetsAndMapsKeyedByTheId(VQStd::vector<StackDataType>& stack, const Serialize::ClassElement* idElement)
        {
            using AssociativeType = Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType;
            constexpr u32 PairKeyNameCrc = 0xa2756c5a; // "value1", the key of a map's element
            for (std::size_t index = 0; index < stack.size(); ++index)
            {
                Serialize::IDataContainer* container = stack[index].m_classData->m_container;
                const auto* associative = container ? container->GetAssociativeContainerInterface() : nullptr;
                // The innermost entry is passed over because ContainerToReindex already deals with
                // a container that holds the id directly.
                if (!associative || index + 1 >= stack.size())
                {
                    continue;
                }
                const AssociativeType type = associative->GetAssociativeType();
                if (type == AssociativeType::Set || type == AssociativeType::UnorderedSet)
                {
                    stack[index].m_isModified = true;
                    continue;
                }
                // A map's element is its key and value pair; only what lies under the key counts.
                const Serialize::ClassElement* member = index + 2 < stack.size() ? stack[index + 2].m_element : idElement;
                // Entries below a map at index are its pair at index + 1 and the pair's member at
                // index + 2. For owner, map, pair, key class, the map is at 1 and entry 3 gives
                // the member. When the id is itself the key, the stack stops at the pair, entry 3
                // does not exist, and idElement is that member.
                if (member && member->m_nameCrc == PairKeyNameCrc)
                {
                    stack[index].m_isModified = true;
                }
            }
        }
    } // namespace

    namespace
    {
        SerializeContext* ContextOrApplications(SerializeContext* context)
        {
            // A context given by the caller wins over the application's. The result can still be
            // null after the error is reported, so callers have to test it.
            if (context == nullptr)
            {
                context = EntityUtils::GetApplicationSerializeContext();
            }
            VQ_Error("Serialization", context != nullptr,
                "No serialize context provided! Failed to get component application default serialize context! ComponentApp is not started or "
                "input serialize context should not be null!");
            return context;
        }
    } // namespace

    // Runs two passes, and their order matters: a reference may be visited before the object that
    // owns its id, so newIdMap has to be complete first. If an own id 5 becomes 12 in the first
    // pass, the second turns each reference to 5 into 12. Entries already in newIdMap are reused,
    // so calls sharing one map agree on the new ids.
    void Remapper<EntityId>::GenerateNewIdsAndFixRefs(
        void* classPtr, const Uuid& classUuid, VQStd::unordered_map<EntityId, EntityId>& newIdMap, SerializeContext* context)
    {
        context = ContextOrApplications(context);
        if (context == nullptr)
        {
            return;
        }
        RemapIds(classPtr, classUuid,
            [&newIdMap](const EntityId& oldId, bool, const IdGenerator& generator)
            {
                // A second own id with the same old value finds the existing entry and gets the
                // same new id instead of another generated one.
                const auto [entry, inserted] = newIdMap.emplace(oldId, EntityId());
                if (inserted)
                {
                    entry->second = generator ? generator() : Entity::MakeId();
                }
                return entry->second;
            },
            context, true);
        RemapIds(classPtr, classUuid,
            [&newIdMap](const EntityId& oldId, bool, const IdGenerator&)
            {
                const auto found = newIdMap.find(oldId);
                // A reference to something outside the map comes back unchanged, so RemapIds
                // neither counts it nor marks a container for it.
                return found != newIdMap.end() ? found->second : oldId;
            },
            context, false);
    }

    // Leaves the source object as it is and rewrites ids in the clone only. Returns null without a
    // context or when cloning fails, in which case newIdMap is not touched.
    void* Remapper<EntityId>::CloneObjectAndGenerateNewIdsAndFixRefs(
        const void* classPtr, const Uuid& classUuid, VQStd::unordered_map<EntityId, EntityId>& newIdMap, SerializeContext* context)
    {
        context = ContextOrApplications(context);
        if (context == nullptr)
        {
            return nullptr;
        }
        void* clone = context->CloneObject(classPtr, classUuid);
        if (clone)
        {
            GenerateNewIdsAndFixRefs(clone, classUuid, newIdMap, context);
        }
        return clone;
    }

    // Visits the ids of one kind: own ids when replaceId is true, references when it is false.
    // Returns how many ids got a different value, not how many were visited.
    unsigned int Remapper<EntityId>::RemapIds(void* classPtr, const Uuid& classUuid, const IdMapper& mapper, SerializeContext* context, bool replaceId)
    {
        if (context == nullptr)
        {
            context = EntityUtils::GetApplicationSerializeContext();
        }
        if (context == nullptr)
        {
            VQ_Error("Serialization", false,
                "No serialize context provided! Failed to get component application default serialize context! ComponentApp is not started or "
                "input serialize context should not be null!");
            return 0;
        }
        VQStd::vector<StackDataType> stack;
        stack.reserve(30);
        unsigned int replaced = 0;
        context->EnumerateInstance(
            classPtr, classUuid,
            [&](void* instance, const Serialize::ClassData* classData, const Serialize::ClassElement* element)
            {
                if (classData->m_typeId == EntityId::TYPEINFO_Uuid())
                {
                    const IdGenerator generator = FindIdGenerator(element);
                    // The walk hands over a pointer field's pointee, so the id is at the instance.
                    if (mapper && replaceId == static_cast<bool>(generator))
                    {
                        EntityId& id = *static_cast<EntityId*>(instance);
                        const EntityId mapped = mapper(id, replaceId, generator);
                        if (mapped != id)
                        {
                            // The id's own entry is not pushed yet, so the last entry is its
                            // parent. The returned pointer is used before push_back below, which
                            // may move the entries.
                            if (StackDataType* container = ContainerToReindex(stack, *context))
                            {
                                container->m_isModified = true;
                            }
                            MarkSetsAndMapsKeyedByTheId(stack, element);
                            id = mapped;
                            ++replaced;
                        }
                    }
                }
                // Ids are pushed like everything else, because the closing callback pops one entry
                // for each object.
                stack.push_back({ classData, element, instance, false });
                return true;
            },
            [&stack]()
            {
                const StackDataType& top = stack.back();
                // Re-indexing waits until the walk leaves the container, so its elements are not
                // rearranged while they are being visited, and it happens once however many ids
                // changed inside.
                if (top.m_isModified && top.m_classData->m_container)
                {
                    top.m_classData->m_container->ElementsUpdated(top.m_dataPtr);
                }
                stack.pop_back();
                return true;
            },
            SerializeContext::ENUM_ACCESS_FOR_WRITE, nullptr, nullptr, nullptr);
        return replaced;
    }
} // namespace VQ::IdUtils
