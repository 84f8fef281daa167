// Loading decoded elements into live objects: members, container entries,
// objects behind pointers and root objects; version converters, deprecated
// classes, dynamic fields, and what the filter flags make of bad elements.

#include <VqCore/Serialization/DataOverlay.h>
#include <VqCore/Serialization/DataOverlayTarget.h>
#include <VqCore/Serialization/Internal/ObjectStreamImpl.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>

#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>

#include <optional>

namespace VQ
{
    namespace ObjectStreamInternal
    {
        namespace
        {
            //! Pairs, tuples and variants describe each entry on its own (its name and type); their entries
            //! take the slot of their own description. Filled by count instead, an entry after one that was
            //! left out of the stream would land in a slot of another type.
            bool DescribesEachEntry(IDataContainer& container)
            {
                // The callback counts what EnumTypes reports and answers false from the second
                // description on, since two are enough to decide. A container with one description
                // for all its entries gives 1 and the answer false; a pair gives 2 and the answer
                // true.
                std::size_t descriptions = 0;
                container.EnumTypes(
                    [&descriptions](const Uuid&, const ClassElement*)
                    {
                        return ++descriptions < 2;
                    });
                return descriptions > 1;
            }

            //! Lets every dynamic field inside a value that is about to be dropped (the value itself included)
            //! release its object: a field does not do so with itself.
            void ReleaseFieldObjects(SerializeContext& context, void* value, const Uuid& typeId)
            {
                if (!value)
                {
                    return;
                }
                // The walk goes through the value and what is nested in it, and the first callback
                // sees each visited instance with its class data. Only dynamic fields are acted
                // on; everything else answers true so that the walk goes on into its members and
                // finds fields deeper down.
                context.EnumerateInstance(value, typeId,
                    [&context](void* instance, const ClassData* classData, const ClassElement*)
                    {
                        if (instance && classData && classData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
                        {
                            static_cast<DynamicSerializableField*>(instance)->DestroyData(&context);
                            return false; // nothing of its object is left to walk
                        }
                        return true;
                    },
                    []() { return true; }, SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, nullptr);
            }

            //! The convert node of a depth, emptied of what an earlier element left in it.
            DataElementNode& FreshNode(DataElementNode& node)
            {
                // The node is reused by the elements of one depth, one after another. Class and
                // children are reset here; the element itself is not, because ConvertElement, the
                // caller, moves a new one in straight away.
                node.m_classData = nullptr;
                node.m_subElements.clear();
                return node;
            }

            //! Whether an element just loaded for a map or set that holds each key once carries a key that the
            //! container already holds: storing it would drop it without freeing what it owns.
            bool KeyIsHeldAlready(IDataContainer& container, void* instance, const ClassData& elementClass, void* element)
            {
                using Kind = IDataContainer::IAssociativeDataContainer::AssociativeType;
                // Containers without an associative interface, such as plain sequences, have no
                // keys, so nothing in them can count as repeated. The same answer is given when
                // there is no element to take a key from.
                IDataContainer::IAssociativeDataContainer* associative = container.GetAssociativeContainerInterface();
                if (!associative || !element)
                {
                    return false;
                }
                const void* key = nullptr;
                // The switch only finds where the key lies inside the element. For a multimap it
                // stays null, which makes the final answer false, so entries with equal keys are
                // all stored.
                switch (associative->GetAssociativeType())
                {
                case Kind::Set:
                case Kind::UnorderedSet:
                    key = element;
                    break;
                case Kind::Map:
                // When the element class has no container of its own there is no first entry to
                // ask for. The key is then null and the element is treated as not held yet.
                case Kind::UnorderedMap:
                    // A map's element is its key and value pair; the key is the pair's first entry.
                    key = elementClass.m_container ? elementClass.m_container->GetElementByIndex(element, nullptr, 0) : nullptr;
                    break;
                case Kind::UnorderedMultiMap:
                    break;
                }
                // The question has to be asked before the element is stored. With key 1 already in
                // a map, a second pair read with key 1 is found here and answers true, and
                // LoadElement then frees the newcomer; a pair with key 2 finds nothing and is
                // stored.
                return key && associative->GetElementByKey(instance, nullptr, key) != nullptr;
            }
        } // namespace

        // Grows the scratch list until the given depth has an entry: with 2 entries and depth 4 it
        // adds three, for depths 2, 3 and 4. Each entry is allocated on its own, so the pointers
        // that outer levels keep in m_scratch stay good while deeper levels extend the list.
        LevelScratch& ObjectStreamImpl::AddScratch(unsigned int depth)
        {
            while (m_scratch.size() <= depth)
            {
                m_scratch.push_back(VQStd::make_unique<LevelScratch>());
            }
            return *m_scratch[depth];
        }

        // Loads all siblings of one level into parentPtr, and calls itself through LoadElement for
        // the children of each. The siblings come either from the stream or from the children
        // already held by the node, when a converter or an overlay provider made them. A null
        // parentClassData marks the root level. The answer is false after an abort or once an
        // element has cleared the level's result; a dropped element alone does not stop its
        // siblings from loading.
        bool ObjectStreamImpl::LoadClass(DataElementNode& node, const ClassData* parentClassData, void* parentPtr, u32 flags, unsigned int depth)
        {
            // The limit bounds recursion on input from outside. A level at depth 255 is still
            // read, one at depth 256 aborts the whole load, not just this branch.
            if (depth >= MaxElementDepth)
            {
                Abort(Format("Object stream elements nest deeper than %u levels. Load aborted!", MaxElementDepth));
                return false;
            }
            LoadLevel level(node, parentClassData, parentPtr, flags, depth);
            level.m_scratch = &Scratch(depth);
            LoadItem item;
            while (!m_aborted && NextElement(level, item))
            {
                // The steps run in this order because each relies on the one before: a deprecated
                // class must be replaced before the class is judged, the class must be known
                // before a member is matched to it, and only a matched element is worth upgrading.
                // The first step that answers false drops the element.
                if (ReplaceDeprecatedClass(level, item) && AcceptClass(level, item))
                {
                    // An overlay description stands where the member's own data would be, so its
                    // type does not match the member's. It has to be caught before
                    // FindClassElement, which would refuse it. At the root there is no member to
                    // stand in for, and a DataOverlayInfo is loaded like any other object.
                    if (level.m_parentClassData && item.m_classData->m_typeId == VqTypeInfo<DataOverlayInfo>::Uuid())
                    {
                        LoadOverlay(level, item);
                    }
                    else if (FindClassElement(level, item) && UpgradeOldVersion(level, item))
                    {
                        LoadElement(level, item);
                    }
                }
                // Whatever of the element the steps left unread goes, so that the next read starts at its sibling.
                if (item.m_childrenPending)
                {
                    SkipElement();
                }
            }

            // The node may be the children node that the scratch of this depth lends to one
            // element after another, or a converted subtree that is now used up. It is left
            // without class and children so that the next element at this depth does not start
            // with leftovers.
            node.m_classData = nullptr;
            while (!node.m_subElements.empty())
            {
                node.m_subElements.pop_back();
            }
            return level.m_result && !m_aborted;
        }

        // Supplies the next sibling from one of two sources. Elements from a converted node bring
        // their children along as m_childSource; elements from the stream leave their children
        // unread, which m_childrenPending records. The answer false means the level has no more
        // elements.
        bool ObjectStreamImpl::NextElement(LoadLevel& level, LoadItem& item)
        {
            // Everything known about the previous sibling is dropped first. A class element or
            // child source carried over would send this element to the wrong member or load the
            // wrong children.
            item = LoadItem();
            if (level.m_convertedMode)
            {
                if (level.m_subIndex >= level.m_node.m_subElements.size())
                {
                    return false;
                }
                DataElementNode& sub = level.m_node.m_subElements[level.m_subIndex++];
                item.m_element = &sub.m_element;
                item.m_classData = sub.m_classData;
                item.m_childSource = &sub;
                return true;
            }
            // This one element is reused for the whole level, so what item.m_element points to
            // holds good only until the next sibling is read, unless ConvertElement has moved it
            // into the convert node.
            DataElement& element = level.m_scratch->m_element;
            // The last argument is true exactly when there is no parent class, that is, when a
            // root object is expected. The first-child flag is cleared only after a successful
            // read, so it is true for one call per level at most unless the read fails.
            if (!ReadElement(item.m_classData, element, level.m_parentClassData, level.m_firstChild, level.m_parentClassData == nullptr))
            {
                return false;
            }
            level.m_firstChild = false;
            item.m_element = &element;
            item.m_childrenPending = true;
            return true;
        }

        // Turns the current element into a node with its whole subtree and runs the conversion on
        // it. ReplaceDeprecatedClass and UpgradeOldVersion share it and differ in what they accept
        // afterwards: the first needs a changed class, the second an unchanged one.
        DataElementNode& ObjectStreamImpl::ConvertElement(LoadLevel& level, LoadItem& item, bool& converted)
        {
            DataElementNode& convertNode = FreshNode(level.m_scratch->m_convert);
            // The move empties the level's element, so item.m_element is pointed at the node right
            // after. References to the old element that a caller took before this call no longer
            // show its name or id.
            convertNode.m_element = std::move(*item.m_element);
            convertNode.m_classData = item.m_classData;
            item.m_element = &convertNode.m_element;
            converted = ConvertOldVersion(convertNode, item.m_classData, level.m_depth);
            // Cleared even when the conversion failed. The stream already stands behind the
            // children, and a SkipElement in LoadClass would then swallow data of the next
            // sibling.
            item.m_childrenPending = false; // the pre-parse has read them
            return convertNode;
        }

        // Puts the class chosen by the converter in place of a deprecated one. Live classes pass
        // untouched, and so do unknown ones, which AcceptClass deals with. In converted mode
        // nothing is done here, because the pre-parse has already run the converters on the
        // children it read.
        bool ObjectStreamImpl::ReplaceDeprecatedClass(LoadLevel& level, LoadItem& item)
        {
            const ClassData* deprecated = item.m_classData;
            if (level.m_convertedMode || !deprecated || !deprecated->IsDeprecated())
            {
                return true;
            }
            bool converted = false;
            DataElementNode& convertNode = ConvertElement(level, item, converted);
            // A conversion that leaves the node with no class, or still with the deprecated one,
            // counts as failed: loading would otherwise create an object of a class that has been
            // retired.
            if (!converted || !convertNode.m_classData || convertNode.m_classData == deprecated)
            {
                // A deprecated class without a converter is meant to vanish from the data: its
                // element is dropped without a report, and a strict load does not fail because of
                // it. Only a converter that was there and did not deliver is an error.
                if (deprecated->m_converter)
                {
                    const DataElement& element = *item.m_element;
                    ReportError(Format("Converter failed for element '%s'(0x%x) with deprecated class ID '%s'.  File %s",
                        OrText(element.m_name, "NULL"), element.m_nameCrc, IdText(element.m_id).c_str(), FileName()));
                    level.ClearInStrict();
                }
                return false;
            }
            // From here on the element is handled as one of the new class. Setting m_childSource
            // makes LoadElement take the children from the node instead of the stream, and tells
            // UpgradeOldVersion that the conversion has been done.
            item.m_classData = convertNode.m_classData;
            item.m_childSource = &convertNode;
            return true;
        }

        bool ObjectStreamImpl::AcceptClass(LoadLevel& level, LoadItem& item)
        {
            if (!item.m_classData)
            {
                // The ignore flag wins over strictness here: with both flags set an unknown class
                // is neither reported nor does it fail the load. Without it the element is
                // reported, and under FilterStrict the load fails. In each case LoadClass skips
                // the children that are still unread.
                if ((level.m_flags & FilterIgnoreUnknownClasses) == 0)
                {
                    const DataElement& element = *item.m_element;
                    ReportError(Format("Element '%s'(0x%x) with class ID '%s' found in '%s' is not registered with the serializer!\n"
                                       "If this class was removed, consider using serializeContext->ClassDeprecate(...) to register classes as having been deprecated to avoid this error.  File %s\n",
                        OrText(element.m_name, "NULL"), element.m_nameCrc, IdText(element.m_id).c_str(),
                        level.m_parentClassData ? OrText(level.m_parentClassData->m_name, "") : "ROOT", FileName()));
                    level.ClearInStrict();
                }
                return false;
            }
            // A deprecated class met in converted mode has nothing left to convert it.
            return !(level.m_convertedMode && item.m_classData->IsDeprecated());
        }

        // Decides what part of the parent the element belongs to and leaves the answer in
        // item.m_classElement. Container entries and the object of a dynamic field have no
        // reflected member, so a description is made up for them in the scratch of this depth.
        bool ObjectStreamImpl::FindClassElement(LoadLevel& level, LoadItem& item)
        {
            const ClassData* parent = level.m_parentClassData;
            if (!parent)
            {
                // m_classElement stays null, and GetElementStorageAddress takes that as the sign
                // to ask for a root address.
                return true; // a root object belongs to no member
            }
            if (parent->m_container)
            {
                return FindContainerEntry(level, item);
            }
            // Only the element carrying the held object is treated specially. Other elements of
            // the field, its stored type id among them, have another name and are matched like
            // ordinary members.
            if (parent->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid() && item.m_element->m_nameCrc == DynamicSerializableField::DataElementCrc)
            {
                MakeDynamicFieldElement(level, item);
                return true;
            }
            return FindMember(level, item);
        }

        // Asks the class data registered for the member's type whether it can take a value of the
        // element's type. An unregistered member type answers false, so the caller then refuses
        // the element.
        bool ObjectStreamImpl::MemberTypeConverts(const Uuid& memberTypeId, const LoadLevel& level, u32 nameCrc, const Uuid& elementTypeId)
        {
            const ClassData* memberClass = m_classes.FindClassData(memberTypeId, level.m_parentClassData, nameCrc);
            return memberClass && memberClass->CanConvertFromType(elementTypeId, *m_sc);
        }

        // Has the container describe the entry that the element is for, then checks the type
        // against that description. On success it also sets the level's container, which makes the
        // storage steps reserve a slot and LoadElement store it once it is filled.
        bool ObjectStreamImpl::FindContainerEntry(LoadLevel& level, LoadItem& item)
        {
            const DataElement& element = *item.m_element;
            const ClassData& parent = *level.m_parentClassData;
            ClassElement& entry = level.m_scratch->m_madeUpElement;
            if (!parent.m_container->GetElementFromDataElement(element, entry))
            {
                VQ_Assert(false, "'%s'(0x%x) is not a valid element name for container type %s", OrText(element.m_name, "NULL"),
                    element.m_nameCrc, OrText(parent.m_name, ""));
                return false;
            }
            bool accepted = false;
            if (entry.m_flags & ClassElement::FLG_POINTER)
            {
                // An entry that is a pointer may also hold an object of a derived class, since the
                // slot stores just an address. An entry held by value needs the exact type or a
                // conversion, because the slot is laid out for that one type.
                accepted = m_sc->CanDowncast(element.m_id, entry.m_typeId, item.m_classData->m_azRtti, entry.m_azRtti) ||
                    MemberTypeConverts(entry.m_typeId, level, element.m_nameCrc, element.m_id);
                if (!accepted)
                {
                    ReportError(Format("Element of type %s cannot be added to container of pointers to type %s!  File %s",
                        IdText(element.m_id).c_str(), IdText(entry.m_typeId).c_str(), FileName()));
                }
            }
            else
            {
                accepted = element.m_id == entry.m_typeId || MemberTypeConverts(entry.m_typeId, level, 0, element.m_id);
                if (!accepted)
                {
                    ReportError(Format("Element of type %s cannot be added to container of type %s!  File %s", IdText(element.m_id).c_str(),
                        IdText(entry.m_typeId).c_str(), FileName()));
                }
            }
            if (!accepted)
            {
                level.ClearInStrict();
                return false;
            }
            item.m_classElement = &entry;
            // The request belongs to the level, not to the item, so the container and the count of
            // stored entries last from one sibling to the next.
            level.m_request.m_container = parent.m_container;
            return true;
        }

        void ObjectStreamImpl::MakeDynamicFieldElement(LoadLevel& level, LoadItem& item)
        {
            // The held object; the field's earlier content was released when the field began to load. A stream
            // that gives the field a second object replaces the first, released here as what it is: once the type
            // id names the newcomer, the pointer's old object would be destroyed as an object of that class.
            const ClassData& classData = *item.m_classData;
            if (level.m_parentPtr)
            {
                auto* field = static_cast<DynamicSerializableField*>(level.m_parentPtr);
                // The order matters: DestroyData relies on the type id that still describes the
                // old object, so the id is overwritten only after the object and its pointer are
                // gone.
                field->DestroyData(m_sc);
                // One that cannot be destroyed (reported) is let go rather than destroyed as another class.
                field->m_data = nullptr;
                field->m_typeId = classData.m_typeId;
            }
            // Made afresh: the description may have served a container entry of another level at this depth.
            ClassElement& element = level.m_scratch->m_madeUpElement;
            // The description says that a pointer to the element's own class lies at offset 0 of
            // the field. StorageSlot therefore answers the start of the field itself, and
            // CreatePointee creates the object and writes its address there. As both type ids are
            // equal, no converter is looked for.
            element = ClassElement();
            element.m_name = item.m_element->m_name;
            element.m_nameCrc = DynamicSerializableField::DataElementCrc;
            element.m_typeId = classData.m_typeId;
            element.m_offset = 0;
            element.m_dataSize = sizeof(void*);
            element.m_flags = ClassElement::FLG_POINTER;
            element.m_azRtti = classData.m_azRtti;
            element.m_genericClassInfo = m_classes.FindGenericClassInfo(classData.m_typeId);
            item.m_classElement = &element;
        }

        // Matches by name first, then by type: the first member with the element's name hash is
        // the only candidate. An element that fails either test ends in the message at the bottom,
        // so one with a known name but a wrong type is reported twice, once with the expected type
        // and once as discarded.
        bool ObjectStreamImpl::FindMember(LoadLevel& level, LoadItem& item)
        {
            const DataElement& element = *item.m_element;
            const ClassData& parent = *level.m_parentClassData;
            const ClassElement* member = nullptr;
            for (const ClassElement& candidate : parent.m_elements)
            {
                if (candidate.m_nameCrc == element.m_nameCrc)
                {
                    member = &candidate;
                    break;
                }
            }
            bool accepted = false;
            if (member)
            {
                // As with container entries, a pointer member takes derived classes as well, while
                // a member held by value takes its exact type or one that it converts from.
                if (member->m_flags & ClassElement::FLG_POINTER)
                {
                    accepted = m_sc->CanDowncast(element.m_id, member->m_typeId, item.m_classData->m_azRtti, member->m_azRtti) ||
                        MemberTypeConverts(member->m_typeId, level, element.m_nameCrc, element.m_id);
                    if (!accepted)
                    {
                        ReportError(Format("Element '%s'(0x%x) in class '%s' is of type %s and cannot be downcasted to type %s.  File %s",
                            OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(parent.m_name, ""), IdText(element.m_id).c_str(),
                            IdText(member->m_typeId).c_str(), FileName()));
                        level.ClearInStrict();
                    }
                }
                else
                {
                    accepted = element.m_id == member->m_typeId || MemberTypeConverts(member->m_typeId, level, element.m_nameCrc, element.m_id);
                    if (!accepted)
                    {
                        ReportError(Format("Element '%s'(0x%x) in class '%s' is of type %s but needs to be type %s.  File %s",
                            OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(parent.m_name, ""), IdText(element.m_id).c_str(),
                            IdText(member->m_typeId).c_str(), FileName()));
                        level.ClearInStrict();
                    }
                }
            }
            if (accepted)
            {
                item.m_classElement = member;
                return true;
            }
            const VQStd::string message =
                Format("Element '%s'(0x%x) of type %s is not registered as part of class '%s'. Data will be discarded.  File %s",
                    OrText(element.m_name, "NULL"), element.m_nameCrc, IdText(element.m_id).c_str(), OrText(parent.m_name, ""), FileName());
            // Data for a member that no longer exists is common in older streams, so by default it
            // is a warning and the load still succeeds. Under FilterStrict the same message is an
            // error and clears the level's result.
            if (level.m_flags & FilterStrict)
            {
                ReportError(message);
                level.m_result = false;
            }
            else
            {
                m_errorHandler.ReportWarning(message.c_str());
            }
            return false;
        }

        // Brings an element written by an older version of its class up to date before it is
        // loaded. With a class at version 3 and no serializer, an element of version 2 is
        // pre-parsed and converted, one of version 3 is loaded as it is, and one of version 4 is
        // loaded with a warning.
        bool ObjectStreamImpl::UpgradeOldVersion(LoadLevel& level, LoadItem& item)
        {
            const ClassData* original = item.m_classData;
            const DataElement& element = *item.m_element;
            // Nothing is converted twice: children of a converted node and elements that
            // ReplaceDeprecatedClass has handled are left alone. Classes with a serializer are
            // left out too, because their Load is given the element's version and can read old
            // data itself.
            if (level.m_convertedMode || item.m_childSource || element.m_version >= original->m_version || original->m_serializer)
            {
                if (element.m_version > original->m_version && !original->IsDeprecated())
                {
                    VQ_Warning("Serialization", false,
                        "Data element %s is version %u, but reflected field is version %u. Serializer will attempt to load, but forward-compatibility is not guaranteed.  File %s",
                        OrText(element.m_name, OrText(original->m_name, "")), element.m_version, original->m_version, FileName());
                }
                return true;
            }
            bool converted = false;
            DataElementNode& convertNode = ConvertElement(level, item, converted);
            // The class has to stay what it was, since FindClassElement has already matched the
            // member against it. A converter that switched the class would have the data loaded
            // into a slot chosen for another type.
            if (converted && convertNode.m_classData == original)
            {
                item.m_childSource = &convertNode;
                return true;
            }
            if (converted)
            {
                ReportError(Format("Converter changed element from type %s to type %s. Version converters cannot change the base type. "
                                   "Instead use DeprecateClass for the old Uuid, provide a converter, and use that converter to designate a new type/uuid.  File %s",
                    IdText(original->m_typeId).c_str(), convertNode.m_classData ? IdText(convertNode.m_classData->m_typeId).c_str() : IdText(Uuid()).c_str(),
                    FileName()));
            }
            else
            {
                // Dropping converted data silently would turn a lost element into a successful load.
                const DataElement& moved = convertNode.m_element;
                ReportError(Format("Version converter failed for element '%s'(0x%x) of class '%s'; the element is discarded.  File %s",
                    OrText(moved.m_name, "NULL"), moved.m_nameCrc, OrText(original->m_name, ""), FileName()));
            }
            level.ClearInStrict();
            return false;
        }

        // Loads one accepted element: it finds the storage, reads the value, empties what the
        // object held, loads the children, and stores the entry in its container if there is one.
        // When no storage is found it returns before anything is read, and LoadClass skips the
        // children still in the stream.
        void ObjectStreamImpl::LoadElement(LoadLevel& level, LoadItem& item)
        {
            // Only the fields that belong to one element are reset. The container and
            // m_storedCount must survive, as the count is the index of the next entry in a fixed
            // array.
            StorageAddressElement& request = level.m_request;
            request.m_dataAddress = nullptr;
            request.m_slotAddress = nullptr;
            request.m_createdRoot = false;
            const StorageAddressResult storage = GetElementStorageAddress(
                request, item.m_classElement, *item.m_element, item.m_classData, level.m_parentPtr, level.m_flags, level.m_result);
            if (storage != StorageAddressResult::Success)
            {
                return;
            }
            void* address = request.m_dataAddress;
            const ClassData& classData = *item.m_classData;
            // A field's stored type id and its object are written apart: read after the object, or naming
            // another class, the id would make the field destroy, copy and compare its object as that class.
            auto* const heldBy = level.m_parentPtr && level.m_parentClassData &&
                    level.m_parentClassData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid() &&
                    item.m_element->m_nameCrc != DynamicSerializableField::DataElementCrc
                ? static_cast<DynamicSerializableField*>(level.m_parentPtr)
                : nullptr;
            // Taken before the load, which may overwrite the id. With an object of class A held
            // and a type id element naming B, the comparison after the load sees the difference,
            // puts A back and reports an error. If the id comes before any object, m_data is null
            // and nothing is compared.
            const Uuid heldType = heldBy && heldBy->m_data ? heldBy->m_typeId : Uuid();

            DbgStackEntry entry;
            entry.m_dataPtr = address;
            entry.m_uuid = item.m_element->m_id;
            entry.m_classData = &classData;
            entry.m_elementName = item.m_element->m_name;
            entry.m_classElement = item.m_classElement;
            // The entry lets error reports say where in the tree they arose. It is popped at the
            // end of the function, so a return added in between would leave the stack one entry
            // too deep for everything loaded after it.
            m_errorHandler.Push(entry);
            // The event handler runs inside the object's load: its class keeps its data until the load has ended.
            std::optional<Serialize::WalkedObject> walked(std::in_place, this, m_sc, address, classData.m_typeId);
            // Called before the value or any child is touched, so that the handler can prepare the
            // object for being overwritten.
            if (classData.m_eventHandler)
            {
                classData.m_eventHandler->OnWriteBegin(address);
            }
            if (classData.m_serializer)
            {
                LoadValue(level, item, address);
            }
            // Loading replaces the content of a container instead of adding to it: a list holding
            // 1 and 2 that is loaded from a stream with just 3 ends up holding just 3. It must
            // come before the children, which are the new entries.
            if (classData.m_container && address)
            {
                // A field does not release its object with itself: the fields the container is about to drop
                // (also inside its entries) let theirs go first.
                ReleaseFieldObjects(*m_sc, address, classData.m_typeId);
                classData.m_container->ClearElements(address, m_sc);
            }
            if (address && classData.m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
            {
                // The field lets go of its old object before its children are read. A stream
                // without an object for the field thus leaves it empty, not holding an object from
                // before the load.
                static_cast<DynamicSerializableField*>(address)->DestroyData(m_sc);
            }
            // Three cases are covered: an empty child list is consumed on the spot and counts as
            // success, converted children come from their node, and all others are read from the
            // stream through the empty children node of the next depth.
            const bool childResult = TakeEmptyChildList(level, item) ||
                LoadClass(item.m_childSource ? *item.m_childSource : Scratch(level.m_depth + 1).m_children, &classData, address,
                    level.m_flags, level.m_depth + 1);
            // The child result is combined with the old one, so that a sibling which loads well
            // does not wipe out an earlier failure in this level.
            level.m_result = childResult && level.m_result;
            item.m_childrenPending = false;
            if (heldBy && heldBy->m_data && heldBy->m_typeId != heldType)
            {
                ReportError(Format("Element '%s'(0x%x) names type %s, but the field holds an object of type %s; the field keeps the type of "
                                   "its object.  File %s",
                    OrText(item.m_element->m_name, "NULL"), item.m_element->m_nameCrc, IdText(heldBy->m_typeId).c_str(),
                    IdText(heldType).c_str(), FileName()));
                heldBy->m_typeId = heldType;
                level.ClearInStrict();
            }

            // The slot was reserved before the load but is handed to the container only now, when
            // its content is complete. A map or set places an entry by its key, and the key has
            // just been read as part of the children.
            if (request.m_container && level.m_parentPtr)
            {
                if (KeyIsHeldAlready(*request.m_container, level.m_parentPtr, classData, request.m_slotAddress))
                {
                    // A repeated key: the first element read for it stays, this one and what it owns are freed.
                    ReleaseFieldObjects(*m_sc, address, classData.m_typeId);
                    request.m_container->FreeReservedElement(level.m_parentPtr, request.m_slotAddress, m_sc);
                }
                else
                {
                    request.m_container->StoreElement(level.m_parentPtr, request.m_slotAddress);
                }
            }
            if (classData.m_eventHandler)
            {
                classData.m_eventHandler->OnWriteEnd(address);
                classData.m_eventHandler->OnLoaded(address);
            }
            // The record of the running load ends before the callback below, since the object may
            // be gone when that returns.
            walked.reset();
            // Last: the ready callback takes the root over and may destroy it at once.
            if (!level.m_parentPtr && !level.m_parentClassData && request.m_createdRoot && m_readyCB)
            {
                // Only a root that RootStorageAddress created is handed over here. One loaded at
                // an address from the in-place callback already belongs to the caller and is not
                // announced.
                m_readyCB(address, classData.m_typeId, m_sc);
            }
            m_errorHandler.Pop();
        }

        // Loads the description into a local object, asks the provider it names for the data, and
        // loads the answer into the parent as if it had stood in the stream. The description
        // itself is not stored anywhere in the parent.
        void ObjectStreamImpl::LoadOverlay(LoadLevel& level, LoadItem& item)
        {
            // The element is the description of an overlay: the member's data lives with its provider.
            DataOverlayInfo overlay;
            const bool described = TakeEmptyChildList(level, item) ||
                LoadClass(item.m_childSource ? *item.m_childSource : Scratch(level.m_depth + 1).m_children, item.m_classData, &overlay,
                    level.m_flags, level.m_depth + 1);
            level.m_result = described && level.m_result;
            item.m_childrenPending = false;

            // The node plays the part of the parent: it carries the parent's class, and the data
            // from the provider becomes its child. That is why it can be passed to LoadClass below
            // together with the parent's address.
            DataElementNode overlayNode;
            overlayNode.m_classData = level.m_parentClassData;
            DataOverlayTarget target(&overlayNode, m_sc, &m_errorHandler);
            DataOverlayProviderMsgs::Event(overlay.m_providerId, &DataOverlayProviderRequests::ProvideOverlayData, &target, overlay.m_dataToken);
            // No provider answered for this id, or it had nothing to give. The member then keeps
            // the value it had before the load.
            if (overlayNode.m_subElements.empty())
            {
                return;
            }
            VQ_Assert(overlayNode.m_subElements.size() == 1, "Only one node should ever be returned by the overlay provider!");
            // The provided data takes the place of the member the description was written for.
            DataElement& provided = overlayNode.m_subElements.front().m_element;
            // FindMember matches by name, and the provider does not know which member its data is
            // for. Name and hash are therefore taken from the description's element.
            provided.m_name = item.m_element->m_name;
            provided.m_nameCrc = item.m_element->m_nameCrc;
            // The provider has written into this stream, so the position is set back to the start
            // for the serializer that reads it.
            provided.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
            // The depth goes up by one, so this level's scratch, which the current item still
            // points into, is not reused, and provided data that holds further overlays still runs
            // into MaxElementDepth.
            const bool loaded = LoadClass(overlayNode, level.m_parentClassData, level.m_parentPtr, level.m_flags, level.m_depth + 1);
            level.m_result = loaded && level.m_result;
        }

        // A shortcut for binary input. It answers true only when it has consumed the end marker;
        // with false nothing has been consumed, and LoadClass must read the level.
        bool ObjectStreamImpl::TakeEmptyChildList(const LoadLevel& level, const LoadItem& item)
        {
            // Most elements are values without children: their list's end marker follows at once, and taken
            // here, no level is set up for it. Anything else (and the depth limit's report) is the level's.
            if (item.m_childSource || m_type != StreamBinary || m_aborted || level.m_depth + 1 >= MaxElementDepth)
            {
                return false;
            }
            // The byte is only looked at first. A null answer, when no byte can be had, is left to
            // the level's own reading, and a byte other than 0 belongs to a child element.
            const u8* next = PeekInput(1);
            if (!next || *next != 0)
            {
                return false;
            }
            ConsumeInput(1);
            return true;
        }

        // Reads the element's own value through the serializer of its class. The value arrives
        // either as text, which is turned into binary first, or as bytes in the element's stream
        // with their byte order in m_dataType.
        void ObjectStreamImpl::LoadValue(LoadLevel& level, LoadItem& item, void* address)
        {
            DataElement& element = *item.m_element;
            const ClassData& classData = *item.m_classData;
            // A reference is resolved as it is read, so that its owner is complete when the load returns.
            GenericClassInfo* generic = m_classes.FindGenericClassInfo(classData.m_typeId);
            // Asset references take a path of their own, because the reader's asset filter has to
            // be passed along with them. A plain Load has no parameter for it.
            const bool assetReference = generic && generic->GetGenericTypeId() == GetAssetClassId();
            // The expected asset type is the template argument of the reference. A reference
            // without one is read as holding the base type, AssetData.
            const Uuid heldType =
                assetReference && generic->GetNumTemplatedArguments() > 0 ? generic->GetTemplatedTypeId(0) : VqTypeInfo<Data::AssetData>::Uuid();
            const auto load = [&](IO::GenericStream& value, bool bigEndian)
            {
                return assetReference
                    ? AssetSerializer::s_serializer.LoadWithFilter(address, value, element.m_version, m_filterDesc.m_assetCB, bigEndian, heldType)
                    : classData.m_serializer->Load(address, value, element.m_version, bigEndian);
            };
            bool loaded = false;
            if (address && element.m_dataType == DataElement::DT_TEXT)
            {
                // Text kept as it was read (for converters): the serializer makes its binary form first.
                IO::ByteContainerStream::Container converted;
                IO::ByteContainerStream convertedStream(&converted);
                // The buffer is copied into a string because TextToData takes text through
                // c_str(), and the copy supplies the terminator.
                const VQStd::string text(element.m_buffer.begin(), element.m_buffer.end());
                // The false given here and the one given to load below must agree: both stand for
                // data that is not big-endian.
                classData.m_serializer->TextToData(text.c_str(), element.m_version, convertedStream, false);
                convertedStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                loaded = load(convertedStream, false);
            }
            else if (address)
            {
                // A converter or whoever filled the stream may have left the position behind the
                // data. Reading from there would find too few bytes, so it goes back to the start.
                if (element.m_byteStream.GetCurPos() != 0)
                {
                    element.m_byteStream.Seek(0, IO::GenericStream::SeekMode::Begin);
                }
                loaded = load(element.m_byteStream, element.m_dataType == DataElement::DT_BINARY_BE);
            }
            // A null address also ends up here, as neither branch has run for it. The failure is
            // reported and, under FilterStrict, fails the load, but LoadElement goes on with the
            // children either way.
            if (!loaded)
            {
                ReportError(Format("Serializer failed for %s '%s'(0x%x).  File %s", OrText(classData.m_name, ""), OrText(element.m_name, "NULL"),
                    element.m_nameCrc, FileName()));
                level.ClearInStrict();
            }
        }

        // Finds where the element is to be loaded and fills in two addresses. m_slotAddress is the
        // place inside the parent or container; m_dataAddress is the object to load into. For a
        // value without conversion they are equal; for a pointer the slot holds the address of a
        // newly created object, and that object is the data.
        StorageAddressResult ObjectStreamImpl::GetElementStorageAddress(StorageAddressElement& request, const ClassElement* classElement,
            const DataElement& element, const ClassData* classData, void* parentPtr, u32 flags, bool& result)
        {
            if (!classElement)
            {
                return RootStorageAddress(request, element, classData, flags, result);
            }
            // A member cannot have an address without its owner, so the element is dropped here
            // without a report of its own.
            if (!parentPtr)
            {
                return StorageAddressResult::Error;
            }

            // Loaded as it is when its class is the member's type or derives from it; otherwise through the member
            // type's data converter.
            const bool direct = classData->m_typeId == classElement->m_typeId ||
                m_sc->CanDowncast(classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti);
            const ClassData* memberClass = nullptr;
            if (!direct)
            {
                memberClass = classElement->m_genericClassInfo ? classElement->m_genericClassInfo->GetClassData()
                                                               : m_classes.FindClassData(classElement->m_typeId);
                if (!memberClass || !memberClass->CanConvertFromType(element.m_id, *m_sc))
                {
                    ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                        IdText(classElement->m_typeId).c_str()));
                    ClearInStrict(flags, result);
                    return StorageAddressResult::Error;
                }
            }

            // Set by StorageSlot only when the container made a new entry for this element. Each
            // failure from here on has to give that entry back, or it would stay reserved without
            // being stored.
            bool reserved = false;
            void* slot = StorageSlot(request, classElement, parentPtr, reserved);
            if (!slot)
            {
                ReportError(Format("Failed to reserve element in container. The container may be full. Element %u will not be added to container.",
                    static_cast<unsigned int>(request.m_storedCount)));
                ++request.m_storedCount; // counted all the same, so that each report names its own element
                ClearInStrict(flags, result);
                return StorageAddressResult::Error;
            }
            request.m_slotAddress = slot;
            if (classElement->m_flags & ClassElement::FLG_POINTER)
            {
                return CreatePointee(request, classElement, element, classData, direct ? nullptr : memberClass, parentPtr, reserved, flags, result);
            }
            if (direct || memberClass->m_typeId == element.m_id)
            {
                request.m_dataAddress = slot;
                return StorageAddressResult::Success;
            }
            void* converted = nullptr;
            // The member's class names the address inside the slot at which a value of the
            // element's type can be loaded. The slot itself stays the entry that is stored later,
            // which is why the two addresses differ in this case.
            if (!memberClass->ConvertFromType(converted, element.m_id, slot, *m_sc) || !converted)
            {
                ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                    IdText(classElement->m_typeId).c_str()));
                ClearInStrict(flags, result);
                if (reserved)
                {
                    request.m_container->FreeReservedElement(parentPtr, slot, m_sc);
                }
                return StorageAddressResult::Error;
            }
            request.m_dataAddress = converted;
            return StorageAddressResult::Success;
        }

        // The in-place callback is asked first; an object is created only when it supplies no
        // address. Reports and strictness apply when nobody could take the object over, while a
        // missing or failing factory is treated as a programming error and asserted.
        StorageAddressResult ObjectStreamImpl::RootStorageAddress(
            StorageAddressElement& request, const DataElement& element, const ClassData* classData, u32 flags, bool& result)
        {
            void* rootAddress = nullptr;
            if (m_inplaceCB)
            {
                m_inplaceCB(&rootAddress, nullptr, element.m_id, m_sc);
            }
            if (rootAddress)
            {
                request.m_dataAddress = rootAddress;
                return StorageAddressResult::Success;
            }
            // Without a ready callback a created object would have no owner after the load, so
            // none is created.
            if (!m_readyCB)
            {
                ReportError(Format("Root element address is nullptr and a ClassReadyCB was not provided to the LoadBlocking call. Loading of the root element of type %s will halt. "
                                   "This is due to being unable to give ownership of the loaded element to the caller.This could be caused by the InplaceLoadInfoCB not being able to store the supplied type or there not being ",
                    IdText(element.m_id).c_str()));
                ClearInStrict(flags, result);
                return StorageAddressResult::RootRefused;
            }
            if (!classData->m_factory)
            {
                VQ_Assert(false, "We are attempting to create '%s', but no constructor is provided!", OrText(classData->m_name, ""));
                return StorageAddressResult::Error;
            }
            void* object = classData->m_factory->Create(classData->m_name);
            if (!object)
            {
                VQ_Assert(false, "Creator for class %s(%s) returned a NULL pointer!", OrText(classData->m_name, ""), IdText(classData->m_typeId).c_str());
                return StorageAddressResult::Error;
            }
            request.m_dataAddress = object;
            // LoadElement checks this mark to decide whether the root goes to the ready callback.
            request.m_createdRoot = true;
            return StorageAddressResult::Success;
        }

        // Answers the place for the value or pointer. For an ordinary member this is the parent's
        // address plus the member's offset; for a container it is an entry, by index in a fixed
        // array and by reservation otherwise. Null means that there is no room.
        void* ObjectStreamImpl::StorageSlot(StorageAddressElement& request, const ClassElement* classElement, void* parentPtr, bool& reserved)
        {
            IDataContainer* container = request.m_container;
            if (!container)
            {
                return static_cast<char*>(parentPtr) + classElement->m_offset;
            }
            void* slot = nullptr;
            if (container->IsFixedSize() && !DescribesEachEntry(*container))
            {
                // A fixed array is filled by index; a stream with more elements than it holds gets no slot for
                // the rest (reported by the caller) instead of a reservation that starts over at the first one.
                if (container->Size(parentPtr) > request.m_storedCount)
                {
                    slot = container->GetElementByIndex(parentPtr, classElement, request.m_storedCount);
                }
                else
                {
                    return nullptr;
                }
            }
            else
            {
                slot = container->ReserveElement(parentPtr, classElement);
                // Only this branch sets the mark. An entry of a fixed array is part of the array
                // and must not be given back when loading it fails.
                reserved = slot != nullptr;
            }
            if (slot)
            {
                ++request.m_storedCount;
            }
            return slot;
        }

        // Destroys the object a pointer member holds and sets the pointer to null. The pointer
        // must not be null on entry; CreatePointee checks that before calling.
        void ObjectStreamImpl::DestroyHeldObject(const ClassElement* classElement, void** pointer)
        {
            // The held object may be of another class than the one about to be created: destroy it as what it is.
            void* old = *pointer;
            const ClassData* oldClass = m_classes.FindClassData(classElement->m_typeId);
            // The member's declared type may be a base of the real one. With several base classes
            // the base part can start at another address than the whole object, so the cast finds
            // the full object before its own factory destroys it. If the real class is not
            // registered or the cast fails, the declared type is used.
            if (classElement->m_azRtti)
            {
                const Uuid actual = classElement->m_azRtti->GetInstanceTypeId(old);
                if (const ClassData* actualClass = m_classes.FindClassData(actual); actualClass && actualClass->m_azRtti)
                {
                    if (void* cast = classElement->m_azRtti->Cast(old, actualClass->m_azRtti->GetTypeId()))
                    {
                        old = cast;
                        oldClass = actualClass;
                    }
                }
            }
            if (oldClass && oldClass->m_factory)
            {
                // Fields in the old object (or the old object, a field) do not release their objects with it.
                ReleaseFieldObjects(*m_sc, old, oldClass->m_typeId);
                oldClass->m_factory->Destroy(old);
            }
            *pointer = nullptr;
        }

        // Creates the object for a pointer and writes its address into the slot. The checks on the
        // factory come before the old object is destroyed, so a class that cannot be created costs
        // the member nothing. After that point a failure leaves a member with a null pointer.
        StorageAddressResult ObjectStreamImpl::CreatePointee(StorageAddressElement& request, const ClassElement* classElement,
            const DataElement& element, const ClassData* classData, const ClassData* memberClass, void* parentPtr, bool reserved, u32 flags,
            bool& result)
        {
            // Without a member class the element's own class is directly usable.
            const auto release = [&]()
            {
                // For a plain member nothing was reserved, and the slot is part of the parent, so
                // there is nothing to give back.
                if (reserved)
                {
                    request.m_container->FreeReservedElement(parentPtr, request.m_slotAddress, m_sc);
                }
            };
            // In the conversion case an object of the member's type is created, not one of the
            // element's type, because that is what the pointer must point to. The element's value
            // is then loaded through the address that ConvertFromType gives.
            const ClassData* createClass = memberClass ? memberClass : classData;
            if (!createClass->m_factory)
            {
                VQ_Assert(false,
                    "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                    OrText(classData->m_name, ""), OrText(classElement->m_name, ""));
                release();
                return StorageAddressResult::Error;
            }
            if (!Serialize::CreatesOwnedInstances(createClass))
            {
                // Refused before the object held now is let go: the member keeps it.
                ReportError(Format("Class %s(%s) is not loaded as an object pointed to by '%s': its factory gives out an object that lives elsewhere.",
                    OrText(createClass->m_name, ""), IdText(createClass->m_typeId).c_str(), OrText(classElement->m_name, "")));
                ClearInStrict(flags, result);
                release();
                return StorageAddressResult::Error;
            }
            void** pointer = static_cast<void**>(request.m_slotAddress);
            // A container was emptied before its entries are loaded, so its slots hold no earlier
            // object to destroy. A member may still point to one.
            if (!request.m_container && *pointer)
            {
                DestroyHeldObject(classElement, pointer);
            }
            void* object = createClass->m_factory->Create(createClass->m_name);
            if (!object)
            {
                VQ_Assert(false, "Creator for class %s(%s) returned a NULL pointer!", OrText(createClass->m_name, ""),
                    IdText(createClass->m_typeId).c_str());
                release();
                return StorageAddressResult::Error;
            }
            if (!memberClass)
            {
                // The pointer is written as the member's type while the children are loaded
                // through the full object. With more than one base class the two addresses may
                // differ, so both are kept: the cast one in the slot, the original in
                // m_dataAddress.
                void* cast = m_sc->DownCast(object, classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti);
                if (!cast)
                {
                    if (request.m_container)
                    {
                        VQ_Assert(false, "Can't cast container element %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                            OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(classData->m_name, ""));
                    }
                    else
                    {
                        VQ_Assert(false, "Can't cast %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                            OrText(element.m_name, "NULL"), element.m_nameCrc, OrText(classData->m_name, ""));
                    }
                    createClass->m_factory->Destroy(object);
                    release();
                    return StorageAddressResult::Error;
                }
                *pointer = cast;
                request.m_dataAddress = object;
                return StorageAddressResult::Success;
            }
            // Starts as the object itself, which is the right address when the member's class
            // already has the element's type id and the conversion below is passed over.
            void* converted = object;
            if (memberClass->m_typeId != element.m_id &&
                (!memberClass->ConvertFromType(converted, element.m_id, object, *m_sc) || converted == nullptr))
            {
                ReportError(Format("Converter switched to type %s, which cannot be casted to base type %s.", IdText(element.m_id).c_str(),
                    IdText(classElement->m_typeId).c_str()));
                ClearInStrict(flags, result);
                // The element is not loaded: its object goes, and so does the container entry made for it.
                createClass->m_factory->Destroy(object);
                release();
                return StorageAddressResult::Error;
            }
            *pointer = object;
            request.m_dataAddress = converted;
            return StorageAddressResult::Success;
        }

        // Converts a node together with its subtree, either by the class's converter or, when
        // there is none, by dropping the children that the current class no longer has. On success
        // the node carries the version of the class it now has. On failure the caller must discard
        // it.
        bool ObjectStreamImpl::ConvertOldVersion(DataElementNode& node, const ClassData* classData, unsigned int depth)
        {
            VQ_Assert(classData->IsDeprecated() || node.m_element.m_version < classData->m_version,
                "Don't call this function if the element is not an old version element!");
            // The children have to be read and converted first, as a converter works on the node's
            // complete subtree and finds its children already in their current form.
            PreparseOldVersion(node, depth + 1);
            // After an abort the subtree is only partly read, and the converter must not be run on
            // it.
            if (m_aborted)
            {
                return false;
            }
            if (classData->m_converter)
            {
                if (!classData->m_converter(*m_sc, node))
                {
                    return false;
                }
            }
            else
            {
                // Runs from the last child to the first, so that a removal does not shift the ones
                // still to be checked: of three children, removing index 1 moves the old index 2,
                // which has been dealt with, and leaves index 0 in place.
                for (int i = node.GetNumSubElements() - 1; i >= 0; --i)
                {
                    DataElementNode& sub = node.m_subElements[static_cast<std::size_t>(i)];
                    bool keep = false;
                    if (sub.m_classData && node.m_classData)
                    {
                        for (const ClassElement& candidate : node.m_classData->m_elements)
                        {
                            // The name alone is not enough to keep a child. Its type must also
                            // derive from the member's type or share its underlying type; a member
                            // that kept its name but changed to an unrelated type loses its old
                            // data here. Children of unknown class are removed as well.
                            if (candidate.m_nameCrc == sub.m_element.m_nameCrc &&
                                (m_sc->CanDowncast(sub.m_element.m_id, candidate.m_typeId, sub.m_classData->m_azRtti, candidate.m_azRtti) ||
                                    m_sc->GetUnderlyingTypeId(sub.m_element.m_id) == m_sc->GetUnderlyingTypeId(candidate.m_typeId)))
                            {
                                keep = true;
                                break;
                            }
                        }
                    }
                    if (!keep)
                    {
                        node.RemoveElement(i);
                    }
                }
            }
            // A converter can leave the node without a class. There is then no version to set and
            // nothing to load it as.
            if (!node.m_classData)
            {
                return false;
            }
            // Taken from the node, not from the classData argument, because a converter for a
            // deprecated class may have switched the node to a new one. The element then no longer
            // looks older than its class.
            node.m_element.m_version = node.m_classData->m_version;
            return true;
        }

        // Reads the unread children of an element into its node, with all that is below them, and
        // converts old or deprecated ones on the way back up. It works together with
        // ConvertOldVersion, each calling the other, and afterwards the stream stands behind the
        // element.
        void ObjectStreamImpl::PreparseOldVersion(DataElementNode& node, unsigned int depth)
        {
            if (depth >= MaxElementDepth)
            {
                Abort(Format("Object stream elements nest deeper than %u levels. Load aborted!", MaxElementDepth));
                return;
            }
            // No object exists yet at this stage, so the entry names type, class and element but
            // sets no data address.
            DbgStackEntry entry;
            entry.m_uuid = node.m_element.m_id;
            entry.m_classData = node.m_classData;
            entry.m_elementName = node.m_element.m_name;
            m_errorHandler.Push(entry);
            bool firstChild = true;
            for (;;)
            {
                // A new element is made for each child instead of using the level's scratch, since
                // it is moved into the node and has to outlive this loop.
                DataElement child;
                const ClassData* childClass = nullptr;
                if (!ReadElement(childClass, child, node.m_classData, firstChild, false))
                {
                    break;
                }
                firstChild = false;
                node.m_subElements.emplace_back();
                // The reference holds through the calls below: they add children to this child's
                // own list, not to the list that it is part of.
                DataElementNode& sub = node.m_subElements.back();
                sub.m_element = std::move(child);
                sub.m_classData = childClass;
                // A newer child is reported but stays in the tree, so the load still attempts it.
                if (childClass && !childClass->IsDeprecated() && sub.m_element.m_version > childClass->m_version)
                {
                    VQ_Error("Error", false,
                        "The current class (%s) version is (%d). The field (%s) of class (%s) with version (%d) is a newer version than the code supports. "
                        "First, check if you've built latest, your C++ code could be out of date. It is possible that the class version has been reset. "
                        "Please check if the team provides a conversion tool. To resolve you'll either need to get the latest version of this class, "
                        "use any provided migration tools or re-sync to an early commit. ",
                        OrText(childClass->m_name, ""), static_cast<int>(childClass->m_version), OrText(sub.m_element.m_name, ""),
                        OrText(childClass->m_name, ""), static_cast<int>(sub.m_element.m_version));
                }
                // An old child whose class has a serializer is not converted here, for its
                // serializer is told the version when the value is loaded.
                if (childClass &&
                    (childClass->IsDeprecated() || (sub.m_element.m_version < childClass->m_version && !childClass->m_serializer)))
                {
                    // Only the child is dropped when its conversion fails. The parent's converter
                    // then runs without it, and the next read starts at the right place because
                    // the child's own children have been consumed.
                    if (!ConvertOldVersion(sub, childClass, depth + 1))
                    {
                        node.m_subElements.pop_back();
                    }
                }
                else
                {
                    // Children of unknown class come this way too. Their contents must be read to
                    // reach the next sibling, and a converter of the parent can still make use of
                    // them.
                    PreparseOldVersion(sub, depth + 1);
                }
                // Leaves the loop instead of returning, so that the entry pushed above is popped
                // after an abort as well.
                if (m_aborted)
                {
                    break;
                }
            }
            m_errorHandler.Pop();
        }
    } // namespace ObjectStreamInternal
} // namespace VQ
