/*
 * Turns the difference between two reflected objects into a map from address to value, and builds
 * a patched object from a source and such a map. Create compares the node trees of source and
 * target. Apply upgrades a working copy of the map, groups its addresses by parent and builds
 * recursively from the source's root. At each address ApplyToElements chooses between
 * RebuildFromSource, which goes on into the children, and BuildFromPatchValue, which clones a
 * stored value whole. The levels share one ApplyState: its address must follow the position in the
 * tree, and its failure marks are examined once the build is over.
 */
#include <VqCore/Serialization/DataPatch.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/DataNodeTree.h>
#include <VqCore/Serialization/DataPatchUpgradeManager.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/Internal/ApplicationContext.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ
{
    using DataPatchInternal::AddressType;
    using DataPatchInternal::AddressTypeElement;
    using ElementType = AddressTypeElement::ElementType;

    namespace
    {
        // Allows four entries per bucket on average before the map rehashes: 100 entries get by
        // with 25 buckets, at the price of longer chains to search.
        constexpr float PatchMapMaxLoadFactor = 4.0f;

        // Class and element names may be null, and a null passed for %s in a format string is
        // undefined behaviour.
        const char* OrEmpty(const char* text)
        {
            return text ? text : "";
        }

        // Warns and does nothing else: the callers decide what becomes of the slot. A class or
        // element that is not known shows up as blank text, while the type id of the value is
        // printed in either case, so the value can still be traced.
        void ReportDataPatchMismatch(SerializeContext& context, const Serialize::ClassElement* classElement, const Uuid& valueTypeId)
        {
            const Serialize::ClassData* valueClass = context.FindClassData(valueTypeId);
            const Serialize::ClassData* memberClass = classElement ? context.FindClassData(classElement->m_typeId) : nullptr;
            VQ_Warning("DataNodeTree::ApplyToElements", false,
                "Patch element with Type: %s (Type Id: %s) does not match the source element with Name: '%s' of Type: %s (Type Id: %s)",
                valueClass ? OrEmpty(valueClass->m_name) : "", valueTypeId.ToFixedString().c_str(), classElement ? OrEmpty(classElement->m_name) : "",
                memberClass ? OrEmpty(memberClass->m_name) : "", classElement ? classElement->m_typeId.ToFixedString().c_str() : "");
        }

        //! One call of Apply: the upgraded working patch and what every level of the build shares.
        struct ApplyState
        {
            // Not const: a value kept in a legacy stream wrapper is loaded in place when the build
            // reaches it, so this has to be the working map and not the patch's own.
            DataPatch::PatchMap& m_patch;
            // Leads from the address of a parent to the patch addresses directly below it, which
            // is how entries and members that the source lacks are found.
            const DataPatch::ChildPatchMap& m_childPatchLookup;
            const DataPatch::FlagsMap& m_sourceFlags;
            const DataPatch::FlagsMap& m_targetFlags;
            SerializeContext& m_context;
            const ObjectStream::FilterDescriptor& m_filterDesc;
            // Buffer for copying serialized leaf values, kept here so that its memory is reused
            // from one leaf to the next.
            VQStd::vector<u8> m_scratch;
            // Path from the root to the element being built. Whoever descends pushes one element
            // before the call and pops it after, since this path is the key looked up in the patch
            // and in the flags maps.
            AddressType m_address;
            //! An entry found no room in its container: the patched object would be cut short.
            bool m_containerFull = false;
            //! An object was to be made through a factory that gives out one living elsewhere.
            bool m_notOwned = false;
        };

        //! A patched object and all it points to are the caller's to own: a class whose factory gives out an object
        //! that lives elsewhere (the application's start-up settings) would have that object overwritten and then
        //! freed with the patched one. Reported, and the apply refused at its end.
        bool RefuseNotOwned(ApplyState& state, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
        {
            // A class without a factory is let through here; the places that need a new instance
            // deal with that themselves.
            if (!classData || !classData->m_factory || Serialize::CreatesOwnedInstances(classData))
            {
                return false;
            }
            VQ_Error("Serialization", false,
                "Attempting to apply DataPatch has been aborted. Class %s(%s)%s%s%s is not created: its factory gives out an object that lives elsewhere.",
                OrEmpty(classData->m_name), classData->m_typeId.ToFixedString().c_str(), classElement ? ", pointed to by '" : "",
                classElement ? OrEmpty(classElement->m_name) : "", classElement ? "'," : "");
            // The build goes on without this object, so further refusals are reported in the same
            // run; Apply destroys the result afterwards.
            state.m_notOwned = true;
            return true;
        }

        //! The made-up pointer element through which a dynamic field's object is walked, typed as the field now says.
        //! The field's type id is patched before its object (it is a reflected member, the object is walked after
        //! them), so a patch that sets or retypes the object finds the type it brings already there; the source's
        //! walk knew only the type it held, or no element at all when the field was empty.
        Serialize::ClassElement HeldObjectElement(SerializeContext& context, const DynamicSerializableField& field)
        {
            Serialize::ClassElement element;
            element.m_name = "m_data";
            element.m_nameCrc = DynamicSerializableField::DataElementCrc;
            element.m_typeId = field.m_typeId;
            element.m_dataSize = sizeof(void*);
            // GetSlot adds this offset to the address of the field, so the object pointer has to
            // be the first thing in DynamicSerializableField.
            element.m_offset = 0;
            element.m_flags = Serialize::ClassElement::FLG_POINTER | Serialize::ClassElement::FLG_DYNAMIC_FIELD;
            element.m_genericClassInfo = context.FindGenericClassInfo(field.m_typeId);
            return element;
        }

        bool IsDynamicField(const Serialize::ClassData* classData)
        {
            return classData && classData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid();
        }

        //! Where a value goes in its parent: an entry of a container (reused by index or reserved) or a member.
        struct Slot
        {
            void* m_address = nullptr;
            bool m_reserved = false;
        };

        // Finds the memory a child is written to. In a container the counter tells how many
        // entries were placed so far: with an indexable container of size 3 and a counter of 1,
        // entry 1 is reused and the counter becomes 2; with size 1 and counter 1 nothing is left
        // to reuse, so a new entry is reserved. The address stays null when there is neither a
        // container nor a class element.
        Slot GetSlot(void* parentPointer, const Serialize::ClassData* parentClassData, const Serialize::ClassElement* classElement,
            std::size_t& parentContainerElementCounter)
        {
            Slot slot;
            if (parentClassData && parentClassData->m_container)
            {
                Serialize::IDataContainer* container = parentClassData->m_container;
                if (container->CanAccessElementsByIndex() && container->Size(parentPointer) > parentContainerElementCounter)
                {
                    slot.m_address = container->GetElementByIndex(parentPointer, classElement, parentContainerElementCounter);
                }
                else
                {
                    slot.m_address = container->ReserveElement(parentPointer, classElement);
                    slot.m_reserved = true;
                }
                // Counted even when the reservation gave null, which is why NoteFullContainer
                // subtracts one to name the element that did not fit.
                ++parentContainerElementCounter;
            }
            else if (classElement)
            {
                slot.m_address = static_cast<char*>(parentPointer) + classElement->m_offset;
            }
            return slot;
        }

        //! A pointer member that already holds an object (its owner's construction made one) lets it go, as the class
        //! it is, before another takes its place: overwritten, it would never be freed. Container entries are the
        //! container's, as when an object stream is loaded.
        void DestroyHeldObject(SerializeContext& context, const Slot& slot, const Serialize::ClassData* parentClassData,
            const Serialize::ClassElement& classElement)
        {
            if (parentClassData && parentClassData->m_container)
            {
                return;
            }
            void*& held = *static_cast<void**>(slot.m_address);
            if (!held)
            {
                return;
            }
            void* object = held;
            const Serialize::ClassData* heldClass = context.FindClassData(classElement.m_typeId);
            // The member may point to a base part of a derived object. If the object's actual
            // class is reflected and the cast succeeds, that class's factory gets the address of
            // the whole object, which under multiple inheritance can differ from the address held.
            if (classElement.m_azRtti)
            {
                const Uuid actual = classElement.m_azRtti->GetInstanceTypeId(held);
                if (const Serialize::ClassData* actualClass = context.FindClassData(actual); actualClass && actualClass->m_azRtti)
                {
                    if (void* cast = classElement.m_azRtti->Cast(held, actualClass->m_azRtti->GetTypeId()))
                    {
                        object = cast;
                        heldClass = actualClass;
                    }
                }
            }
            if (heldClass && heldClass->m_factory)
            {
                heldClass->m_factory->Destroy(object);
            }
            // The slot must not go on holding the old address: if making the next object fails,
            // null is what FinishSlot and the owner have to find there.
            held = nullptr;
        }

        //! An entry the container had no room for: reported, and the apply refused at its end.
        void NoteFullContainer(ApplyState& state, const Slot& slot, const Serialize::ClassData* parentClassData, std::size_t parentContainerElementCounter)
        {
            // A null address stands for a full container only after a reservation; members and
            // entries reused by index pass.
            if (!slot.m_reserved || slot.m_address)
            {
                return;
            }
            VQ_Error("Serialization", false, "Attempting to apply DataPatch has been aborted. The container of class %s is full: element %zu does not fit.",
                OrEmpty(parentClassData ? parentClassData->m_name : nullptr), parentContainerElementCounter - 1);
            state.m_containerFull = true;
        }

        //! A reserved pointer entry left null goes again; every other entry is handed to its container.
        void FinishSlot(const Slot& slot, void* parentPointer, const Serialize::ClassData* parentClassData,
            const Serialize::ClassElement* classElement, std::size_t& parentContainerElementCounter, SerializeContext& context)
        {
            // Members were written in place and need no finishing. Where the container was full
            // there is no entry to finish either, and the counter keeps its advance.
            if (!parentClassData || !parentClassData->m_container || !slot.m_address)
            {
                return;
            }
            const bool isPointer = classElement && (classElement->m_flags & Serialize::ClassElement::FLG_POINTER);
            // Takes back the step made by GetSlot: with the counter at 3 after a reservation,
            // removing the null entry brings it to 2 again, so the next entry is placed as if this
            // one had not been tried.
            if (slot.m_reserved && isPointer && *static_cast<void**>(slot.m_address) == nullptr)
            {
                parentClassData->m_container->RemoveElement(parentPointer, slot.m_address, &context);
                --parentContainerElementCounter;
            }
            else
            {
                // Comes after the value has been filled in, since a container that sorts or hashes
                // its entries places them by their content.
                parentClassData->m_container->StoreElement(parentPointer, slot.m_address);
            }
        }

        void* ApplyToElements(ApplyState& state, const DataNode& sourceNode, DataPatch::Flags parentFlags, void* parentPointer,
            const Serialize::ClassData* parentClassData, std::size_t& parentContainerElementCounter);

        // Runs ApplyToElements for a child the source does not have. The made-up node has a class
        // and a class element but no data, so nothing is built unless the patch supplies a value
        // at this address and no lock is in effect there. The node and the element it points to
        // have to last just for this call.
        void ApplyToNewChild(ApplyState& state, u64 key, const Serialize::ClassElement& classElement, ElementType kind, DataPatch::Flags flags,
            void* parentPointer, const Serialize::ClassData* parentClassData, std::size_t& counter)
        {
            const Serialize::ClassData* childClass = classElement.m_genericClassInfo ? classElement.m_genericClassInfo->GetClassData()
                                                                                     : state.m_context.FindClassData(classElement.m_typeId);
            VQ_Error("DataNodeTree::ApplyToElements", childClass,
                "Unable to find ClassData for ClassElement: %s with TypeId: %s while building patch Address during DataPatch::Apply\nPlease "
                "verify that the reported TypeId has been reflected in the serializer",
                OrEmpty(classElement.m_name), classElement.m_typeId.ToFixedString().c_str());
            DataNode node;
            node.m_classData = childClass;
            node.m_classElement = &classElement;
            // Has to give the same address the patch was stored under. A container entry therefore
            // goes in without its class element, as it does in RebuildFromSource.
            state.m_address.emplace_back(key, childClass, kind == ElementType::Member ? &classElement : nullptr, kind);
            ApplyToElements(state, node, flags, parentPointer, parentClassData, counter);
            state.m_address.pop_back();
        }

        //! Entries the patch adds to a container, in ascending key order (then type id).
        void AddPatchedEntries(ApplyState& state, const DataNode& sourceNode, DataPatch::Flags flags, void* instance,
            const Serialize::ClassData* classData, const VQStd::vector<u64>& sourceKeys, std::size_t& counter)
        {
            const auto children = state.m_childPatchLookup.find(state.m_address);
            if (children == state.m_childPatchLookup.end())
            {
                return;
            }
            VQStd::vector<std::pair<u64, Uuid>> added;
            for (const AddressType& childAddress : children->second)
            {
                const auto entry = state.m_patch.find(childAddress);
                const u64 key = childAddress.back().m_key;
                // Each source entry is known by the key it was addressed with: its persistent id, or its position
                // when it has none. A position is no key of an entry that has an id, so an added entry whose id
                // is below the source's count is still added.
                const bool inSource = std::find(sourceKeys.begin(), sourceKeys.end(), key) != sourceKeys.end();
                // An empty value marks a removal, and where the source has no such entry there is
                // nothing to remove. Keys the source does have were dealt with by the loop in
                // RebuildFromSource.
                if (entry != state.m_patch.end() && entry->second.has_value() && !inSource)
                {
                    added.emplace_back(key, childAddress.back().m_typeId);
                }
            }
            // The addresses were gathered by walking a hash map, whose order is not fixed. Sorting
            // makes the result repeatable: added keys 7 and 4 are placed as 4, then 7, after the
            // entries of the source.
            std::sort(added.begin(), added.end(),
                [](const auto& lhs, const auto& rhs) { return lhs.first != rhs.first ? lhs.first < rhs.first : lhs.second < rhs.second; });

            Serialize::IDataContainer* container = classData->m_container;
            for (const auto& [key, typeId] : added)
            {
                Serialize::DataElement element;
                element.m_name = container->GetDefaultElementName();
                element.m_nameCrc = container->GetDefaultElementNameCrc();
                element.m_id = typeId;
                Serialize::ClassElement classElement;
                // The address gives no more than a type id; the container turns it into the class
                // element by which it holds an entry of that type. If it refuses, this entry is
                // skipped without touching the counter, and the others still go in.
                if (!container->GetElementFromDataElement(element, classElement))
                {
                    VQ_Warning("DataNodeTree::ApplyToElements", false,
                        "Attempted to get class element data from %s of type %s (Type Id: %s) during DataPatch::Apply and failed.\nThe element "
                        "will not be patched into the container. This is likely caused by a corrupted DataPatch on disk.\nIt is recommended to "
                        "debug the patch and source asset.",
                        sourceNode.m_classElement ? OrEmpty(sourceNode.m_classElement->m_name) : "", OrEmpty(classData->m_name),
                        classData->m_typeId.ToFixedString().c_str());
                    continue;
                }
                ApplyToNewChild(state, key, classElement, ElementType::ContainerEntry, flags, instance, classData, counter);
            }
        }

        //! Members the patch sets that the source lacks (a null pointer, a field added since).
        void AddPatchedMembers(ApplyState& state, const DataNode& sourceNode, DataPatch::Flags flags, void* instance,
            const Serialize::ClassData* classData, std::size_t& counter)
        {
            const auto children = state.m_childPatchLookup.find(state.m_address);
            if (children == state.m_childPatchLookup.end())
            {
                return;
            }
            for (const AddressType& childAddress : children->second)
            {
                const auto entry = state.m_patch.find(childAddress);
                const u64 key = childAddress.back().m_key;
                if (entry == state.m_patch.end() || !entry->second.has_value())
                {
                    continue;
                }
                // Members present in the source have already been through ApplyToElements in
                // RebuildFromSource, patch value included; without this test they would be built
                // twice.
                const bool inSource = std::any_of(sourceNode.m_children.begin(), sourceNode.m_children.end(),
                    [key](const DataNode& child) { return child.m_classElement && child.m_classElement->m_nameCrc == key; });
                if (inSource)
                {
                    continue;
                }
                // The key of a member is the CRC of its name, so it can be matched against the
                // reflected members of the class. A key found neither there nor as the object of a
                // dynamic field is passed over.
                const auto member = std::find_if(classData->m_elements.begin(), classData->m_elements.end(),
                    [key](const Serialize::ClassElement& element) { return element.m_nameCrc == key; });
                if (member != classData->m_elements.end())
                {
                    ApplyToNewChild(state, key, *member, ElementType::Member, flags, instance, classData, counter);
                }
                else if (IsDynamicField(classData) && key == DynamicSerializableField::DataElementCrc)
                {
                    // The object of a field the source left empty is no reflected member: without this it is never
                    // made, and the field keeps the patched type id over nothing.
                    const Serialize::ClassElement held =
                        HeldObjectElement(state.m_context, *static_cast<const DynamicSerializableField*>(instance));
                    ApplyToNewChild(state, key, held, ElementType::Member, flags, instance, classData, counter);
                }
            }
        }

        // Makes the element anew from the source's value: the root and pointers get an object from
        // the class factory, everything else uses the memory found in the parent. The content then
        // comes from the serializer, the container's entries or the members, and each child passes
        // through ApplyToElements so that the patch can take over further down. Returns the
        // address of the object, or null if none was made.
        void* RebuildFromSource(ApplyState& state, const DataNode& sourceNode, DataPatch::Flags flags, void* parentPointer,
            const Serialize::ClassData* parentClassData, std::size_t& parentContainerElementCounter)
        {
            const Serialize::ClassData* classData = sourceNode.m_classData;
            const Serialize::ClassElement* classElement = sourceNode.m_classElement;
            if (!classData)
            {
                return nullptr;
            }
            Slot slot;
            void* instance = nullptr;
            // The root has no parent to be placed in, so it is created on its own, and its address
            // becomes the result of Apply.
            if (!parentPointer)
            {
                if (RefuseNotOwned(state, classData, nullptr))
                {
                    return nullptr;
                }
                instance = classData->m_factory ? classData->m_factory->Create(classData->m_name) : nullptr;
                if (!instance)
                {
                    VQ_Assert(false, "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                        OrEmpty(classData->m_name), "");
                    return nullptr;
                }
            }
            else
            {
                slot = GetSlot(parentPointer, parentClassData, classElement, parentContainerElementCounter);
                instance = slot.m_address;
                NoteFullContainer(state, slot, parentClassData, parentContainerElementCounter);
                if (instance && classElement && (classElement->m_flags & Serialize::ClassElement::FLG_POINTER) &&
                    RefuseNotOwned(state, classData, classElement))
                {
                    instance = nullptr;
                }
                else if (instance && classElement && (classElement->m_flags & Serialize::ClassElement::FLG_POINTER))
                {
                    DestroyHeldObject(state.m_context, slot, parentClassData, *classElement);
                    void* object = classData->m_factory ? classData->m_factory->Create(classData->m_name) : nullptr;
                    VQ_Assert(object, "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                        OrEmpty(classData->m_name), OrEmpty(classElement->m_name));
                    // The slot is declared with the type of the class element, while the object is
                    // of the source's class. The slot gets the address cast to the declared type;
                    // the members below are written through the object's own address, and with
                    // several base classes the two can differ.
                    void* cast = object ? state.m_context.DownCast(object, classData->m_typeId, classElement->m_typeId, classData->m_azRtti,
                                                                   classElement->m_azRtti)
                                        : nullptr;
                    if (object && !cast)
                    {
                        const bool inContainer = parentClassData && parentClassData->m_container;
                        VQ_Assert(false,
                            inContainer ? "Can't cast container element %s(0x%x) to %s, make sure classes are registered in the system and not generics!"
                                        : "Can't cast %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                            OrEmpty(classElement->m_name), classElement->m_nameCrc, OrEmpty(classData->m_name));
                        // An object that cannot be stored in the slot would have no owner, so it
                        // goes back to its factory and the slot becomes null.
                        classData->m_factory->Destroy(object);
                        object = nullptr;
                    }
                    *static_cast<void**>(instance) = cast;
                    instance = object;
                }
            }
            // Also reached when a pointer entry was reserved but got no object: FinishSlot then
            // takes the null entry out again. No event handler has been called up to here.
            if (!instance)
            {
                FinishSlot(slot, parentPointer, parentClassData, classElement, parentContainerElementCounter, state.m_context);
                return nullptr;
            }

            const DataPatchNodeInfo nodeInfo{ state.m_address, state.m_patch, state.m_childPatchLookup };
            // The handler calls are nested: write begin, patch begin, patch end, write end.
            // Nothing between them returns early, so each begin gets its matching end; keep it
            // that way when adding a new exit.
            if (classData->m_eventHandler)
            {
                classData->m_eventHandler->OnWriteBegin(instance);
                classData->m_eventHandler->OnPatchBegin(instance, nodeInfo);
            }

            std::size_t counter = 0;
            if (classData->m_serializer)
            {
                // Copies a leaf by saving the source's value into the buffer and loading it back
                // into the new instance, with the rewind in between so that Load starts at the
                // first byte. All levels can share the buffer because its bytes are used up before
                // anything else is built.
                state.m_scratch.clear();
                IO::ByteContainerStream stream(&state.m_scratch);
                classData->m_serializer->Save(sourceNode.m_data, stream, false);
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                classData->m_serializer->Load(instance, stream, classData->m_version, false);
            }
            else if (classData->m_container)
            {
                // The position follows the source and the counter follows the patched container,
                // so the two can drift apart. With three entries that have no persistent id the
                // keys are 0, 1 and 2; if the patch removes entry 1, the last one is still looked
                // up under key 2 but lands at index 1.
                VQStd::vector<u64> sourceKeys;
                u64 position = 0;
                for (const DataNode& entry : sourceNode.m_children)
                {
                    const Serialize::PersistentIdFunction persistentId =
                        entry.m_classData ? entry.m_classData->GetPersistentId(state.m_context) : nullptr;
                    const u64 key = persistentId ? persistentId(entry.m_data) : position;
                    ++position;
                    sourceKeys.push_back(key);
                    state.m_address.emplace_back(key, entry.m_classData, nullptr, ElementType::ContainerEntry);
                    ApplyToElements(state, entry, flags, instance, classData, counter);
                    state.m_address.pop_back();
                }
                // Under a lock effect the container is left with the entries of the source, and
                // what the patch would add stays out.
                if ((flags & DataPatch::LockEffect) == 0)
                {
                    AddPatchedEntries(state, sourceNode, flags, instance, classData, sourceKeys, counter);
                }
            }
            else
            {
                for (const DataNode& child : sourceNode.m_children)
                {
                    if (!child.m_classElement)
                    {
                        continue;
                    }
                    // Members are addressed by the CRC of their name, so the order in which a
                    // class reflects them plays no part in finding their patch values.
                    state.m_address.emplace_back(Crc32(child.m_classElement->m_nameCrc), child.m_classData, child.m_classElement, ElementType::Member);
                    ApplyToElements(state, child, flags, instance, classData, counter);
                    state.m_address.pop_back();
                }
                // Has to follow the loop over the source's members: for a dynamic field,
                // AddPatchedMembers reads the type id from the new instance, which the loop has
                // filled in by then.
                if ((flags & DataPatch::LockEffect) == 0)
                {
                    AddPatchedMembers(state, sourceNode, flags, instance, classData, counter);
                }
            }

            if (classData->m_eventHandler)
            {
                classData->m_eventHandler->OnPatchEnd(instance, nodeInfo);
                classData->m_eventHandler->OnWriteEnd(instance);
            }
            // Comes last, so that the container receives the entry as the event handlers left it.
            FinishSlot(slot, parentPointer, parentClassData, classElement, parentContainerElementCounter, state.m_context);
            return instance;
        }

        // Puts the patch's value at this address in place of the source's. The value stands for
        // everything below it: the source's children are not visited, and patch addresses beneath
        // this one are not looked up. Returns the address of what was built, or null for a
        // removal, a value that could not be loaded or a type that does not fit.
        void* BuildFromPatchValue(ApplyState& state, VQStd::any& value, const DataNode& sourceNode, void* parentPointer,
            const Serialize::ClassData* parentClassData, std::size_t& parentContainerElementCounter)
        {
            const Serialize::ClassElement* classElement = sourceNode.m_classElement;
            Serialize::ClassElement heldObject;
            if (classElement && (classElement->m_flags & Serialize::ClassElement::FLG_DYNAMIC_FIELD) && parentPointer && IsDynamicField(parentClassData))
            {
                // The source's element is typed as the object the source held: one of another type is what the field
                // is patched to hold, not a mismatch.
                heldObject = HeldObjectElement(state.m_context, *static_cast<const DynamicSerializableField*>(parentPointer));
                classElement = &heldObject;
            }
            // Leaves before a slot is taken, so the counter stands still. With source entries a, b
            // and c and an empty value for b, a takes index 0 and c takes index 1.
            if (!value.has_value())
            {
                return nullptr; // a removal: the element is not made
            }
            // Type id and address are read after this step, as before it they would be those of
            // the wrapper. A failed load takes no slot, so a container gets no entry for it.
            if (VQStd::any_cast<DataPatch::LegacyStreamWrapper>(&value) &&
                !DataPatchInternal::LoadLegacyStreamWrapper(value, classElement, state.m_context, state.m_filterDesc))
            {
                VQ_Error("DataNodeTree::ApplyToElements", false,
                    "Attempted to load object with Element Name: %s and TypeId: %s from StreamWrapper during DataPatch::Apply and failed\nThe "
                    "element and its children will be defaulted or removed from the patched object\nThis is likely caused by a corrupted "
                    "DataPatch on disk.\nIt is recommended to debug how that data is interpreted by the converter in source code.",
                    classElement ? OrEmpty(classElement->m_name) : "", classElement ? classElement->m_typeId.ToFixedString().c_str() : "");
                return nullptr;
            }
            Uuid valueTypeId = Serialize::GetAnyTypeId(value);
            // An asset value answers with the type id of the asset template; the class lookup and
            // the type comparisons below go by the id from GetAssetClassId instead.
            if (valueTypeId == VqTypeInfo<Data::Asset<Data::AssetData>>::Uuid())
            {
                valueTypeId = GetAssetClassId();
            }
            void* valuePointer = Serialize::GetAnyValueAddress(value);
            if (!valuePointer)
            {
                ReportDataPatchMismatch(state.m_context, classElement, valueTypeId);
                return nullptr;
            }
            const Serialize::ClassData* valueClass = state.m_context.FindClassData(valueTypeId);
            // CloneObject makes a new instance, while CloneObjectInplace writes into memory the
            // parent already has. The ownership check therefore concerns pointers and objects
            // without a parent, not values held inline.
            const bool madeThroughFactory = !parentPointer || !classElement || (classElement->m_flags & Serialize::ClassElement::FLG_POINTER);
            if (madeThroughFactory && RefuseNotOwned(state, valueClass, classElement))
            {
                return nullptr;
            }
            if (!parentPointer || !classElement)
            {
                return state.m_context.CloneObject(valuePointer, valueTypeId);
            }

            Slot slot = GetSlot(parentPointer, parentClassData, classElement, parentContainerElementCounter);
            NoteFullContainer(state, slot, parentClassData, parentContainerElementCounter);
            if (!slot.m_address)
            {
                return nullptr;
            }
            const Uuid& declaredTypeId = classElement->m_typeId;
            const Uuid underlyingTypeId = state.m_context.GetUnderlyingTypeId(declaredTypeId);
            // The value fits if it has the declared type or the type that the context names as
            // underlying it.
            const bool sameType = valueTypeId == declaredTypeId || valueTypeId == underlyingTypeId;
            void* result = slot.m_address;
            if (classElement->m_flags & Serialize::ClassElement::FLG_POINTER)
            {
                // A pointer also takes an object of a class derived from the declared one. A value
                // held inline cannot, since its memory is laid out for the declared type.
                const bool derived = valueClass && valueClass->m_azRtti && valueClass->m_azRtti->IsTypeOf(declaredTypeId);
                if (!sameType && !derived)
                {
                    // A value of a deprecated class without a converter is dropped without a
                    // warning; the pointer is left unfilled just as for other types that do not
                    // fit.
                    if (!(valueClass && valueClass->IsDeprecated() && !valueClass->m_converter))
                    {
                        ReportDataPatchMismatch(state.m_context, classElement, valueTypeId);
                    }
                    result = nullptr;
                }
                else
                {
                    // If cloning gives null, null is stored, and FinishSlot removes the entry
                    // again if it was reserved. Otherwise the slot holds the address cast to the
                    // declared type, while the result is the clone's own address.
                    void* clone = state.m_context.CloneObject(valuePointer, valueTypeId);
                    DestroyHeldObject(state.m_context, slot, parentClassData, *classElement);
                    *static_cast<void**>(slot.m_address) = clone && valueClass
                        ? state.m_context.DownCast(clone, valueTypeId, declaredTypeId, valueClass->m_azRtti, classElement->m_azRtti)
                        : clone;
                    result = clone;
                }
            }
            else if (!sameType)
            {
                ReportDataPatchMismatch(state.m_context, classElement, valueTypeId);
                // FinishSlot would store this entry although no value was put in it, so the
                // reservation is given back here and the counter steps back for the next entry. A
                // member or an entry reused by index keeps what it held.
                if (slot.m_reserved && parentClassData && parentClassData->m_container)
                {
                    parentClassData->m_container->FreeReservedElement(parentPointer, slot.m_address, &state.m_context);
                    --parentContainerElementCounter;
                }
                return nullptr;
            }
            else
            {
                state.m_context.CloneObjectInplace(slot.m_address, valuePointer, valueTypeId);
            }
            FinishSlot(slot, parentPointer, parentClassData, classElement, parentContainerElementCounter, state.m_context);
            return result;
        }

        // Decides whether the patch or the source supplies the element at the current address. An
        // address the patch does not list is rebuilt from the source, and so is one under a lock
        // effect, whatever the patch holds for it. The flags worked out here are handed to the
        // children as their parent flags.
        void* ApplyToElements(ApplyState& state, const DataNode& sourceNode, DataPatch::Flags parentFlags, void* parentPointer,
            const Serialize::ClassData* parentClassData, std::size_t& parentContainerElementCounter)
        {
            const DataPatch::Flags flags =
                DataPatch::CalculateDataFlagsAtThisAddress(state.m_sourceFlags, state.m_targetFlags, parentFlags, state.m_address);
            const auto entry = state.m_patch.find(state.m_address);
            if (entry == state.m_patch.end() || (flags & DataPatch::LockEffect))
            {
                if (!sourceNode.m_data)
                {
                    return nullptr; // a made-up node only exists for its patch value
                }
                return RebuildFromSource(state, sourceNode, flags, parentPointer, parentClassData, parentContainerElementCounter);
            }
            return BuildFromPatchValue(state, entry->second, sourceNode, parentPointer, parentClassData, parentContainerElementCounter);
        }
    } // namespace

    DataPatch::DataPatch()
    {
        m_patch.max_load_factor(PatchMapMaxLoadFactor);
    }

    DataPatch::Flags DataPatch::GetEffectOfParentFlagsOnThisAddress(Flags flags)
    {
        // The upper four bits of a parent's flags carry over to its children: 0x35 gives 0x30.
        // What is set in the lower four concerns the parent's own address.
        return static_cast<Flags>(flags & 0xF0);
    }

    // In the source's flags a set bit and its effect bit count alike: either one yields the effect
    // here. The set bits themselves do not carry over, and neither do the force-store flags.
    DataPatch::Flags DataPatch::GetEffectOfSourceFlagsOnThisAddress(Flags flags)
    {
        Flags effect = 0;
        if (flags & (MarkSet | MarkEffect))
        {
            effect |= MarkEffect;
        }
        if (flags & (LockSet | LockEffect))
        {
            effect |= LockEffect;
        }
        return effect;
    }

    // The target's flags are kept as they are, and ForceStoreSet adds its effect. Unlike in the
    // source, LockSet in the target adds no LockEffect, so by itself it does not shut out the
    // patch at that address.
    DataPatch::Flags DataPatch::GetEffectOfTargetFlagsOnThisAddress(Flags flags)
    {
        return static_cast<Flags>(flags | ((flags & ForceStoreSet) ? ForceStoreEffect : 0));
    }

    // Joins what comes from the parent, the source and the target by a bitwise or, so none of the
    // three can clear what another sets. With no parent flags, LockSet in the source at this
    // address gives LockEffect, and ApplyToElements then passes over the patch's value.
    DataPatch::Flags DataPatch::CalculateDataFlagsAtThisAddress(
        const FlagsMap& sourceFlags, const FlagsMap& targetFlags, Flags parentFlags, const AddressType& address)
    {
        Flags flags = GetEffectOfParentFlagsOnThisAddress(parentFlags);
        if (!sourceFlags.empty())
        {
            if (const auto found = sourceFlags.find(address); found != sourceFlags.end())
            {
                flags |= GetEffectOfSourceFlagsOnThisAddress(found->second);
            }
        }
        if (!targetFlags.empty())
        {
            if (const auto found = targetFlags.find(address); found != targetFlags.end())
            {
                flags |= GetEffectOfTargetFlagsOnThisAddress(found->second);
            }
        }
        return flags;
    }

    // Replaces the content of this patch with what is needed to get from the source to the target.
    // The arguments are checked before the old content is cleared: a null object, a lacking
    // context or an unknown class leaves the patch as it was, while a later failure leaves the map
    // empty.
    bool DataPatch::Create(const void* source, const Uuid& sourceTypeId, const void* target, const Uuid& targetTypeId,
        const FlagsMap& sourceFlags, const FlagsMap& targetFlags, SerializeContext* context)
    {
        if (!source || !target)
        {
            VQ_Error("Serialization", false, "Can't generate a patch with invalid input source %p and target %p\n", source, target);
            return false;
        }
        context = Utils::ContextOrApplications(context);
        if (!context)
        {
            VQ_Error("Serialization", false,
                "Not serialize context provided! Failed to get component application default serialize context! ComponentApp is not started or "
                "input serialize context should not be null!");
            return false;
        }
        const Serialize::ClassData* sourceClass = context->FindClassData(sourceTypeId);
        if (!sourceClass)
        {
            VQ_Error("Serialization", false, "Can't find class data for the source type Uuid %s.", sourceTypeId.ToFixedString().c_str());
            return false;
        }
        const Serialize::ClassData* targetClass = context->FindClassData(targetTypeId);
        if (!targetClass)
        {
            VQ_Error("Serialization", false, "Can't find class data for the target type Uuid %s.", targetTypeId.ToFixedString().c_str());
            return false;
        }

        m_patch.clear();
        m_targetClassId = targetTypeId;
        // Kept together with the class id because Apply hands both to UpgradeDataPatch for each
        // entry, to tell which version the addresses and values were made for.
        m_targetClassVersion = targetClass->m_version;

        if (sourceTypeId != targetTypeId)
        {
            // The target goes in whole under the empty address when the classes differ, since no
            // member by member comparison is made between them. Apply recognizes this form by its
            // single entry.
            VQStd::any& whole = m_patch[AddressType()];
            if (!DataPatchInternal::CreateDataPatchAny(*context, target, targetTypeId, whole))
            {
                if (whole.has_value())
                {
                    // Its clone said what it refused; the target is data, not a reflection mistake.
                    VQ_Error("Serialization", false, "Can't store the target of class %s in the patch: it could not be copied whole.",
                        OrEmpty(targetClass->m_name));
                    m_patch.clear();
                    return false;
                }
                VQ_Assert(false, "Unable to store class %s, CreateDataPatchAny Failed. Verify that TypeId %s is properly reflected and is not a generic TypeId",
                    OrEmpty(targetClass->m_name), targetTypeId.ToFixedString().c_str());
                // The whole target is all such a patch holds: an empty value in its place would apply as nothing.
                m_patch.clear();
                return false;
            }
            return true;
        }

        // The trees hold addresses inside the source and the target rather than copies, so both
        // objects must stay unchanged until the comparison is done.
        DataNodeTree sourceTree(context);
        sourceTree.Build(source, sourceTypeId);
        DataNodeTree targetTree(context);
        if (!targetTree.Build(target, targetTypeId))
        {
            // What the walk could not take in would be missing from the patch, which would apply as if whole.
            VQ_Error("Serialization", false, "Can't generate a patch for class %s: a value of the target could not be read (see above).",
                OrEmpty(targetClass->m_name));
            m_patch.clear();
            return false;
        }
        // The comparison adds to the map as it goes, so after a failure the map may hold part of
        // the differences and has to be emptied.
        if (!DataNodeTree::CompareElements(&sourceTree.m_root, &targetTree.m_root, m_patch, sourceFlags, targetFlags, *context))
        {
            // A patch missing one of the target's values would apply as if it were not there.
            m_patch.clear();
            return false;
        }
        return true;
    }

    // Builds a new object and leaves the source and the stored patch as they were; the caller owns
    // the result. Null means that nothing could be made or that the result had to be given up. The
    // cases go from simple to involved: an object stored whole, an empty patch, then the rebuild
    // along the source's tree.
    void* DataPatch::Apply(const void* source, const Uuid& sourceTypeId, SerializeContext* context,
        const ObjectStream::FilterDescriptor& filterDesc, const FlagsMap& sourceFlags, const FlagsMap& targetFlags) const
    {
        if (!source)
        {
            VQ_Error("Serialization", false, "Can't apply patch to invalid source %p\n", source);
            return nullptr;
        }
        context = Utils::ContextOrApplications(context);
        if (!context)
        {
            VQ_Error("Serialization", false,
                "No serialize context provided! Failed to get component application default serialize context! ComponentApp is not started or "
                "input serialize context should not be null!");
            return nullptr;
        }

        // The source's tree points into the class data of every class in it, and event handlers run while it is
        // walked: no class of the context is removed until the patch is applied.
        const Serialize::WalkedObject applying(this, context, nullptr, Uuid::CreateNull());
        // This is the form Create gives to a patch between different classes. IsValid tells it
        // from a damaged address, which loads empty as well: that one goes on to the checks
        // further down and is refused there. The source's content is not used in this case.
        if (m_patch.size() == 1 && m_patch.begin()->first.empty() && m_patch.begin()->first.IsValid())
        {
            // Read only: the held object is cloned, never changed, and a copy of the any would copy it once more.
            VQStd::any& whole = const_cast<VQStd::any&>(m_patch.begin()->second);
            void* wholeValue = Serialize::GetAnyValueAddress(whole);
            return wholeValue ? context->CloneObject(wholeValue, Serialize::GetAnyTypeId(whole)) : nullptr;
        }
        // Nothing differs, so the result is a plain copy of the source, and no tree is needed.
        if (m_patch.empty())
        {
            return context->CloneObject(source, sourceTypeId);
        }

        DataNodeTree sourceTree(context);
        sourceTree.Build(source, sourceTypeId);
        const char* sourceClassName = sourceTree.m_root.m_classData ? OrEmpty(sourceTree.m_root.m_classData->m_name) : "Unknown Class Name";
        // The root of the tree carries the class found for the source type; without it there is
        // nothing to rebuild from.
        if (!sourceTree.m_root.m_classData)
        {
            VQ_Error("Serialization", false, "Can't find class data for the source type Uuid %s.", sourceTypeId.ToFixedString().c_str());
            return nullptr;
        }

        // Upgrades act on a working copy: the stored patch stays as it was made.
        PatchMap working;
        working.max_load_factor(PatchMapMaxLoadFactor);
        for (const auto& [storedAddress, storedValue] : m_patch)
        {
            AddressType address = storedAddress;
            VQStd::any value = storedValue;
            // Address and value are copies because the upgrade is given both to change. Grouping
            // by parent has to wait until this loop is done: addresses from before an upgrade
            // would not match those the build looks up.
            UpgradeDataPatch(context, m_targetClassId, m_targetClassVersion, address, value);
            working.emplace(std::move(address), std::move(value));
        }

        ChildPatchMap childPatchLookup;
        for (const auto& [address, value] : working)
        {
            // A corrupt stored address loads empty and invalid: name the corruption, not the emptiness.
            if (!address.IsValid())
            {
                VQ_Error("Serialization", false,
                    "Attempting to apply DataPatch has been aborted . The Patch contains an invalid address to the patch data. The source "
                    "object(Class: %s) has not been modified",
                    sourceClassName);
                return nullptr;
            }
            // Tested before the parent address is formed below, because that leaves off the last
            // element, which an empty address does not have.
            if (address.empty())
            {
                VQ_Error("Serialization", false,
                    "Attempting to apply DataPatch has been aborted. The Patch contains an empty address so there is nothing to patch. The "
                    "source object(Class: %s) has not been modified",
                    sourceClassName);
                return nullptr;
            }
            // An address made of the elements A, B and C is filed under A, B. One with a single
            // element is filed under the empty address, which is that of the root.
            AddressType parentAddress(address.begin(), address.end() - 1);
            childPatchLookup[parentAddress].push_back(address);
        }

        ApplyState state{ working, childPatchLookup, sourceFlags, targetFlags, *context, filterDesc, {}, AddressType() };
        std::size_t rootCounter = 0;
        // Starts without flags and without a parent. After the checks above the empty address
        // cannot be in the working map, so the root itself is rebuilt from the source, and patch
        // values come in below it.
        void* patched = ApplyToElements(state, sourceTree.m_root, 0, nullptr, nullptr, rootCounter);
        if (patched && (state.m_containerFull || state.m_notOwned))
        {
            // Without the entries that found no room, the object is not what the patch makes: none is handed out.
            const Serialize::ClassData* rootClass = sourceTree.m_root.m_classData;
            if (rootClass->m_factory)
            {
                rootClass->m_factory->Destroy(patched);
            }
            return nullptr;
        }
        return patched;
    }

    void DataPatch::Reflect(ReflectContext* context)
    {
        // Reflection may be run with contexts of other kinds, for which there is nothing to
        // register here.
        auto* serializeContext = RttiCast<SerializeContext>(context);
        if (!serializeContext)
        {
            return;
        }
        // With a serializer of its own an address is stored as one value, not as a list of its
        // elements. The smart pointer owns the serializer and frees it through the deleter given.
        serializeContext->Class<AddressType>()->Version(1)->Serializer(
            Serialize::IDataSerializerPtr(new AddressTypeSerializer(), Serialize::IDataSerializer::CreateDefaultDeleteDeleter()));
        if (GenericClassInfo* byteStream = SerializeGenericTypeInfo<VQStd::vector<u8>>::GetGenericInfo())
        {
            byteStream->Reflect(serializeContext);
        }
        // Reflected so that patch values still held as a wrapped stream can be read; they stay
        // wrapped until Apply reaches them.
        serializeContext->Class<LegacyStreamWrapper>()->Field("m_stream", &LegacyStreamWrapper::m_stream);
        // Data stored under this older type id is passed to the converter when it is loaded, so
        // the id has to stay as it is.
        serializeContext->ClassDeprecate(
            "OldDataPatch", Uuid::CreateString("{3A8D5EC9-D70E-41CB-879C-DEF6A6D6ED03}"), &DataPatchInternal::LegacyDataPatchConverter);
        // Stored patches are matched to the members by the quoted names, so these have to stay the
        // same even if a member is renamed.
        serializeContext->Class<DataPatch>()
            ->Field("m_targetClassId", &DataPatch::m_targetClassId)
            ->Field("m_targetClassVersion", &DataPatch::m_targetClassVersion)
            ->Field("m_patch", &DataPatch::m_patch);
    }

    namespace DataPatchInternal
    {
        // Fills the value with a copy of the data. A false answer comes in two forms: the value is
        // empty if the context could not make one of this type, and still holds the refused copy
        // if cloning reported errors. Create tells the two apart by has_value.
        bool CreateDataPatchAny(SerializeContext& context, const void* data, const Uuid& typeId, VQStd::any& value)
        {
            value = context.CreateAny(typeId);
            void* held = Serialize::GetAnyValueAddress(value);
            if (!held)
            {
                value.reset();
                return false;
            }
            // Cloned here rather than through CloneObjectInplace, which keeps its errors to itself: a value refused
            // on the way (one only a live-object factory makes) must not go into a patch as if it were copied.
            SerializeContext::ObjectCloneData cloneData;
            cloneData.m_ptr = held;
            Serialize::ErrorHandler errorHandler;
            VQStd::vector<u8> scratch;
            // Walks the data and copies each element into the memory the any already holds. The
            // callbacks capture local variables by reference, so the walk has to be finished
            // before this function returns. Errors from the walk and from the cloning go to the
            // same handler, whose count decides the result.
            context.EnumerateInstanceConst(
                data, typeId,
                [&](void* element, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
                { return context.BeginCloneElementInplace(held, element, classData, classElement, &cloneData, &errorHandler, &scratch); },
                [&]() { return context.EndCloneElement(&cloneData); }, SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, &errorHandler);
            // The refused copy stays in the value, for the caller to tell it from a type that cannot be held at all;
            // every caller drops a value it was answered false for.
            return errorHandler.GetErrorCount() == 0;
        }
    } // namespace DataPatchInternal
} // namespace VQ
