// Walks of live objects through their reflection, the clones built on them,
// and the class queries.

#include <VqCore/Serialization/SerializeContext.h>

#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>

#include <algorithm>
#include <cstdio>

namespace VQ
{
    namespace Serialize
    {
        // Holds what one walk needs. The element callback captures this, so that containers can
        // hand their entries back to EnumerateInstance with the same context; in a copy of the
        // object the callback would still point at the old one. Without a handler from the caller,
        // errors go to the context's own default handler.
        EnumerateInstanceCallContext::EnumerateInstanceCallContext(const SerializeContext::BeginElemEnumCB& beginElemCB,
            const SerializeContext::EndElemEnumCB& endElemCB, const SerializeContext* context, unsigned int accessFlags,
            ErrorHandler* errorHandler)
            : m_beginElemCB(beginElemCB)
            , m_endElemCB(endElemCB)
            , m_accessFlags(accessFlags)
            , m_errorHandler(errorHandler ? errorHandler : &m_defaultErrorHandler)
            , m_context(context)
        {
            m_elementCallback = [this](void* instance, const Uuid& typeId, const ClassData* classData, const ClassElement* classElement)
            { return m_context->EnumerateInstance(this, instance, typeId, classData, classElement); };
        }
    } // namespace Serialize

    namespace
    {
        // Stands in for a null name, which must not reach a %s format.
        const char* OrText(const char* text, const char* fallback)
        {
            return text ? text : fallback;
        }

        //! Walks the object a dynamic field holds as one more child, the made-up pointer element "m_data".
        void EnumerateDynamicField(const SerializeContext& context, Serialize::EnumerateInstanceCallContext* callContext, DynamicSerializableField* field)
        {
            // A field without a valid value has nothing to walk, which is no error.
            if (!field->IsValid())
            {
                return;
            }
            const Serialize::ClassData* valueClass = context.FindClassData(field->m_typeId);
            if (!valueClass)
            {
                VQ_Error("Serialization", false,
                    "Failed to find class data for 'Dynamic Serializable Field' with type=%s address=%p. Make sure this type is reflected, otherwise you will lose data during serialization!\n",
                    field->m_typeId.ToFixedString().c_str(), field->m_data);
                return;
            }
            // The element lives on this stack frame, so a callback must not keep the pointer to it
            // after the field has been walked.
            Serialize::ClassElement element;
            element.m_name = "m_data";
            element.m_nameCrc = DynamicSerializableField::DataElementCrc;
            element.m_typeId = field->m_typeId;
            element.m_dataSize = sizeof(void*);
            // An offset of 0 holds only while m_data lies at the start of the field: the clone
            // adds it to the field's address to find the pointer it has to write.
            element.m_offset = 0;
            // FLG_POINTER makes EnumerateInstance reach the object through the address of m_data
            // passed below.
            element.m_flags = Serialize::ClassElement::FLG_POINTER | Serialize::ClassElement::FLG_DYNAMIC_FIELD;
            element.m_genericClassInfo = context.FindGenericClassInfo(field->m_typeId);
            context.EnumerateInstance(callContext, &field->m_data, field->m_typeId, valueClass, &element);
        }
    } // namespace

    bool SerializeContext::EnumerateInstanceConst(Serialize::EnumerateInstanceCallContext* callContext, const void* instance,
        const Uuid& typeId, const ClassData* classData, const ClassElement* classElement) const
    {
        // Guards the const_cast below: the write flag would send write events to an object that
        // the caller lent as const.
        VQ_Assert((callContext->m_accessFlags & ENUM_ACCESS_FOR_WRITE) == 0,
            "You are asking the serializer to lock the data for write but you only have a const pointer!");
        return EnumerateInstance(callContext, const_cast<void*>(instance), typeId, classData, classElement);
    }

    // Walks one object depth first: resolves a pointer element to the object and its actual class,
    // checks for cycles, sends the begin event and begin callback, walks the children, then sends
    // the end callback and end event. typeId is taken by value because the actual class may
    // replace it. A true result lets the caller go on with the next sibling, so null pointers,
    // cycles and unregistered classes return true as well.
    bool SerializeContext::EnumerateInstance(Serialize::EnumerateInstanceCallContext* callContext, void* instance, Uuid typeId,
        const ClassData* classData, const ClassElement* classElement) const
    {
        // For a pointer element the instance is the address of the pointer, not of the object. A
        // null pointer is passed over with neither callback called.
        if (classElement && (classElement->m_flags & ClassElement::FLG_POINTER))
        {
            instance = *static_cast<void**>(instance);
            if (!instance)
            {
                return true;
            }
            if (classElement->m_azRtti)
            {
                // A member declared as a base may hold a derived object; the walk goes on with the
                // derived class so that its own fields are not lost. The cast below matters when
                // the base does not lie at the start of the derived object, because field offsets
                // count from the derived address.
                const Uuid actualTypeId = classElement->m_azRtti->GetInstanceTypeId(instance);
                if (actualTypeId != typeId)
                {
                    typeId = actualTypeId;
                    classData = FindClassData(actualTypeId);
                    if (classData && classData->m_azRtti)
                    {
                        void* cast = classElement->m_azRtti->Cast(instance, classData->m_azRtti->GetTypeId());
                        if (!cast)
                        {
                            VQ_Assert(false, "Potential Data Loss: VQ_RTTI Cast to type %s Failed on element: %s",
                                OrText(classData->m_name, ""), OrText(classElement->m_name, ""));
                            char message[512];
                            std::snprintf(message, sizeof(message), "EnumerateElements RTTI Cast Error: %s -> %s",
                                actualTypeId.ToFixedString().c_str(), classElement->m_typeId.ToFixedString().c_str());
                            callContext->m_errorHandler->ReportError(message);
                            return true;
                        }
                        instance = cast;
                    }
                }
            }
        }

        // Looks the class up when there is none yet; a miss is reported further down, once the
        // entry is on the error handler's stack.
        if (!classData)
        {
            classData = FindClassData(typeId);
        }

        // A pointer back to an object that is being walked closes a cycle: following it would walk that object
        // again and again until the stack runs out. It is reported and not followed; the walk goes on.
        if (classElement && (classElement->m_flags & ClassElement::FLG_POINTER) && Serialize::IsBeingWalked(callContext, instance, typeId))
        {
            Serialize::ReportPointerCycle(*callContext->m_errorHandler, *classElement, classData);
            return true;
        }

        // A base is no pointer, so the check above does not cover it; a class that names itself
        // among its bases, directly or through others, would be entered without end.
        const bool viaBase = classElement && (classElement->m_flags & ClassElement::FLG_BASE_CLASS);
        if (viaBase && Serialize::IsBaseOnTheWay(callContext, typeId))
        {
            Serialize::ReportBaseCycle(*callContext->m_errorHandler, *classElement, classData);
            return true;
        }

        // Stays in scope until this call returns, children included, and comes after both checks
        // so that they look at the enclosing objects and not at this one.
        const Serialize::WalkedObject walked(callContext, this, instance, typeId, viaBase);
        DbgStackEntry entry;
        entry.m_dataPtr = instance;
        entry.m_uuid = typeId;
        entry.m_classData = classData;
        entry.m_elementName = classElement ? classElement->m_name : nullptr;
        entry.m_classElement = classElement;
        // From here on each way out pops this entry again; the returns above leave before the
        // push.
        callContext->m_errorHandler->Push(entry);

        // An unregistered class costs its own subtree alone: the error is reported and the
        // siblings are still walked.
        if (!classData)
        {
            char message[512];
            if (classElement && (classElement->m_flags & ClassElement::FLG_BASE_CLASS))
            {
                std::snprintf(message, sizeof(message),
                    "Element with class ID '%s' was declared as a base class of another type but is not registered with the serializer.  Either remove it from the Class<> call or reflect it.",
                    typeId.ToFixedString().c_str());
            }
            else
            {
                std::snprintf(message, sizeof(message), "Element with class ID '%s' is not registered with the serializer!",
                    typeId.ToFixedString().c_str());
            }
            callContext->m_errorHandler->ReportError(message);
            callContext->m_errorHandler->Pop();
            return true;
        }

        const bool forWrite = (callContext->m_accessFlags & ENUM_ACCESS_FOR_WRITE) != 0;
        // The object is told that it is about to be read or written before the begin callback sees
        // it.
        if (classData->m_eventHandler)
        {
            forWrite ? classData->m_eventHandler->OnWriteBegin(instance) : classData->m_eventHandler->OnReadBegin(instance);
        }

        bool result = true;
        // Without a begin callback the children are walked. A false result skips the children but
        // not the end callback, so begin and end calls pair up; the clone's stack of parents
        // depends on that.
        const bool visitFields = !callContext->m_beginElemCB || callContext->m_beginElemCB(instance, classData, classElement);
        if (visitFields)
        {
            // A container produces its entries itself, and they come back into this method through
            // m_elementCallback; its m_elements list is not read here.
            if (classData->m_container)
            {
                classData->m_container->EnumElements(instance, callContext->m_elementCallback);
            }
            else if (instance)
            {
                for (const ClassElement& element : classData->m_elements)
                {
                    const ClassData* elementClass = element.m_genericClassInfo ? element.m_genericClassInfo->GetClassData()
                                                                               : FindClassData(element.m_typeId, classData, element.m_nameCrc);
                    void* elementAddress = static_cast<char*>(instance) + element.m_offset;
                    // A false result from one child ends the loop, leaving the remaining fields
                    // unvisited.
                    if (!EnumerateInstance(callContext, elementAddress, element.m_typeId, elementClass, &element))
                    {
                        result = false;
                        break;
                    }
                }
                // The declared elements of a dynamic field come first; the object it holds has a
                // type known only at run time and is walked separately.
                if (classData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
                {
                    EnumerateDynamicField(*this, callContext, static_cast<DynamicSerializableField*>(instance));
                }
            }
        }

        // The end callback's answer replaces the result of the field loop, so where there is one
        // it alone decides whether the siblings go on.
        if (callContext->m_endElemCB)
        {
            result = callContext->m_endElemCB();
        }

        // ENUM_ACCESS_HOLD keeps the end event back, which leaves the object between its begin and
        // end events after the walk.
        if (classData->m_eventHandler && (callContext->m_accessFlags & ENUM_ACCESS_HOLD) == 0)
        {
            forWrite ? classData->m_eventHandler->OnWriteEnd(instance) : classData->m_eventHandler->OnReadEnd(instance);
        }
        callContext->m_errorHandler->Pop();
        return result;
    }

    bool SerializeContext::EnumerateInstanceConst(const void* instance, const Uuid& typeId, const BeginElemEnumCB& beginElemCB,
        const EndElemEnumCB& endElemCB, unsigned int accessFlags, const ClassData* classData, const ClassElement* classElement,
        ErrorHandler* errorHandler) const
    {
        // The context is a local, so neither it nor its element callback outlives this one walk.
        Serialize::EnumerateInstanceCallContext callContext(beginElemCB, endElemCB, this, accessFlags, errorHandler);
        return EnumerateInstanceConst(&callContext, instance, typeId, classData, classElement);
    }

    bool SerializeContext::EnumerateInstance(void* instance, const Uuid& typeId, const BeginElemEnumCB& beginElemCB,
        const EndElemEnumCB& endElemCB, unsigned int accessFlags, const ClassData* classData, const ClassElement* classElement,
        ErrorHandler* errorHandler) const
    {
        Serialize::EnumerateInstanceCallContext callContext(beginElemCB, endElemCB, this, accessFlags, errorHandler);
        return EnumerateInstance(&callContext, instance, typeId, classData, classElement);
    }

    // Cloning

    void* SerializeContext::CloneObject(const void* instance, const Uuid& typeId)
    {
        // The source is walked for reading while two callbacks build the copy beside it:
        // BeginCloneElement creates the root with its factory and then fills one element per call,
        // and EndCloneElement finishes that element. m_parentStack mirrors the walk, with one
        // entry for each element that is currently open. The result is null when the root could
        // not be created.
        ObjectCloneData cloneData;
        cloneData.m_parentStack.reserve(10);
        ErrorHandler errorHandler;
        // Shared by the serializer round trips of the elements and cleared before each one, so its
        // storage can be reused.
        VQStd::vector<u8> scratch;
        if (!instance)
        {
            VQ_Assert(false, "SerializeContext::CloneObject - Attempt to clone a nullptr.");
            return nullptr;
        }
        EnumerateInstanceConst(
            instance, typeId,
            [&](void* element, const ClassData* classData, const ClassElement* classElement)
            { return BeginCloneElement(element, classData, classElement, &cloneData, &errorHandler, &scratch); },
            [&]() { return EndCloneElement(&cloneData); }, ENUM_ACCESS_FOR_READ, nullptr, nullptr, &errorHandler);
        return cloneData.m_ptr;
    }

    // The destination must be a constructed object of typeId: its fields are overwritten, its
    // containers are emptied, and objects held by its pointer members are deleted before new ones
    // take their place.
    void SerializeContext::CloneObjectInplace(void* destination, const void* source, const Uuid& typeId)
    {
        ObjectCloneData cloneData;
        cloneData.m_parentStack.reserve(10);
        cloneData.m_ptr = destination;
        ErrorHandler errorHandler;
        VQStd::vector<u8> scratch;
        if (!source)
        {
            VQ_Assert(false, "SerializeContext::CloneObjectInplace - Attempt to clone a nullptr.");
            return;
        }
        // An object cloned onto itself is already its own copy; walking it would clear its containers as the
        // destination's before reading them as the source's.
        if (source == destination)
        {
            return;
        }
        EnumerateInstanceConst(
            source, typeId,
            [&](void* element, const ClassData* classData, const ClassElement* classElement)
            { return BeginCloneElementInplace(destination, element, classData, classElement, &cloneData, &errorHandler, &scratch); },
            [&]() { return EndCloneElement(&cloneData); }, ENUM_ACCESS_FOR_READ, nullptr, nullptr, &errorHandler);
    }

    namespace
    {
        // For the root the three optional parts are empty and the text reads "is not cloned: its
        // factory..."; for a member m_a it reads "is not cloned as the object pointed to by 'm_a':
        // its factory...".
        void ReportNotOwned(Serialize::ErrorHandler* errorHandler, const SerializeContext::ClassData* classData, const SerializeContext::ClassElement* classElement)
        {
            char message[512];
            std::snprintf(message, sizeof(message),
                "Class %s(%s) is not cloned%s%s%s: its factory gives out an object that lives elsewhere.", OrText(classData->m_name, ""),
                classData->m_typeId.ToFixedString().c_str(), classElement ? " as the object pointed to by '" : "",
                classElement ? OrText(classElement->m_name, "") : "", classElement ? "'" : "");
            if (errorHandler)
            {
                errorHandler->ReportError(message);
            }
            else
            {
                VQ_Error("Serialize", false, "%s", message);
            }
        }
    } // namespace

    bool SerializeContext::BeginCloneElement(void* sourceElement, const ClassData* classData, const ClassElement* classElement,
        ObjectCloneData* cloneData, ErrorHandler* errorHandler, VQStd::vector<u8>* scratchBuffer)
    {
        // An empty stack means that this is the root, which has no slot in a parent to be created
        // into. The failures below push an entry too, because EndCloneElement is still called and
        // pops one.
        if (cloneData->m_parentStack.empty())
        {
            VQ_Assert(classData->m_factory,
                "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                OrText(classData->m_name, ""), OrText(classElement ? classElement->m_name : nullptr, ""));
            // A clone is the caller's to own and free: a factory that gives out an object living elsewhere (the
            // application's start-up settings) would have it overwritten with the source, and later freed by the caller.
            if (classData->m_factory && !Serialize::CreatesOwnedInstances(classData))
            {
                ReportNotOwned(errorHandler, classData, classElement);
                cloneData->m_parentStack.push_back({ nullptr, nullptr, classData, 0 });
                return false;
            }
            cloneData->m_ptr = classData->m_factory ? classData->m_factory->Create(classData->m_name) : nullptr;
            if (!cloneData->m_ptr)
            {
                // Nothing to copy into: the walk of this root pushes an empty entry and skips.
                cloneData->m_parentStack.push_back({ nullptr, nullptr, classData, 0 });
                return false;
            }
        }
        // For the root the new object is the destination; deeper down the parent's entry decides
        // where the element goes, and m_ptr is passed along unread.
        return BeginCloneElementInplace(cloneData->m_ptr, sourceElement, classData, classElement, cloneData, errorHandler, scratchBuffer);
    }

    // Finds where the element goes in the destination, creates the pointee for a pointer, copies
    // the value through the serializer, empties a container and opens an entry for the children.
    // Each path out pushes exactly one entry, and a null m_ptr in it marks the subtree as skipped.
    // True is returned only when there is an object for the walk to fill.
    bool SerializeContext::BeginCloneElementInplace(void* destinationRoot, void* sourceElement, const ClassData* classData,
        const ClassElement* classElement, ObjectCloneData* cloneData, ErrorHandler* errorHandler, VQStd::vector<u8>* scratchBuffer)
    {
        // Deprecated classes are left out of the copy together with everything under them; nothing
        // in the destination is written for them.
        if (classData->IsDeprecated())
        {
            VQ_Assert(!classData->m_converter, "A deprecated element with a data converter was passed to CloneObject, this is not supported.");
            cloneData->m_parentStack.push_back({ nullptr, nullptr, classData, 0 });
            return false;
        }

        // This is the element's slot in the destination, while object further down is the thing to
        // fill: the same place for a value, the pointee for a pointer.
        void* address = nullptr;
        bool reserved = false;
        // Points into m_parentStack, so a push may leave it dangling; in each branch the push
        // comes last, just before the return.
        ObjectCloneData::ParentInfo* parent = cloneData->m_parentStack.empty() ? nullptr : &cloneData->m_parentStack.back();
        if (!parent)
        {
            address = destinationRoot;
        }
        else
        {
            if (!classElement)
            {
                VQ_Assert(false, "Non-root nodes need to have a valid elementData!");
                cloneData->m_parentStack.push_back({ nullptr, nullptr, classData, 0 });
                return false;
            }
            if (!parent->m_ptr)
            {
                // The parent was skipped; so is everything under it.
                cloneData->m_parentStack.push_back({ nullptr, nullptr, classData, 0 });
                return false;
            }
            IDataContainer* container = parent->m_classData ? parent->m_classData->m_container : nullptr;
            if (container)
            {
                // In an indexable container that still has 3 entries after clearing, such as one
                // of fixed size, source entries 0 to 2 go into the existing slots; entry 3 finds
                // that Size is no larger than the counter and asks for a new slot.
                if (container->CanAccessElementsByIndex() && container->Size(parent->m_ptr) > parent->m_containerIndexCounter)
                {
                    address = container->GetElementByIndex(parent->m_ptr, classElement, parent->m_containerIndexCounter);
                }
                else
                {
                    address = container->ReserveElement(parent->m_ptr, classElement);
                    // Remembered so that a refused pointee gives back a slot made here and leaves
                    // an existing one alone.
                    reserved = address != nullptr;
                }
                ++parent->m_containerIndexCounter;
            }
            else
            {
                // The offset is the one the walk used in the source; it fits here because the
                // parent's entry holds an object of the same class.
                address = static_cast<char*>(parent->m_ptr) + classElement->m_offset;
            }
        }

        void* object = address;
        // Ownership matters for pointers alone, since a value is copied into storage that already
        // exists.
        if (address && classElement && (classElement->m_flags & ClassElement::FLG_POINTER) && classData->m_factory &&
            !Serialize::CreatesOwnedInstances(classData))
        {
            // Refused before the object held now is let go: the member keeps it, and an entry reserved for the
            // pointee goes again.
            ReportNotOwned(errorHandler, classData, classElement);
            if (reserved)
            {
                parent->m_classData->m_container->FreeReservedElement(parent->m_ptr, address, this);
                // Takes back the count made above, so the next source entry uses this position.
                --parent->m_containerIndexCounter;
            }
            cloneData->m_parentStack.push_back({ nullptr, nullptr, classData, 0 });
            return false;
        }
        if (address && classElement && (classElement->m_flags & ClassElement::FLG_POINTER))
        {
            // What the destination's own construction put there is its to free, as when an object stream loads
            // into it: overwritten, it could never be freed. Container entries are the container's, and a pointee
            // shared with the source is still to be read.
            void* const held = *static_cast<void**>(address);
            const bool inContainer = parent && parent->m_classData && parent->m_classData->m_container;
            // The walk hands the source pointee over as its actual class; held as the member's class, the same
            // object may lie at another address.
            if (held && !inContainer && held != sourceElement &&
                held != DownCast(sourceElement, classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti))
            {
                Serialize::IDataContainer::DeletePointerData(this, classElement, address);
            }
            VQ_Assert(classData->m_factory,
                "We are attempting to create '%s', but no factory is provided! Either provide a factory or change data member '%s' to value not pointer!",
                OrText(classData->m_name, ""), OrText(classElement->m_name, ""));
            // The factory makes the actual class, while the member has its declared type, so the
            // stored pointer is cast to that. object keeps the uncast address, from which the
            // children's offsets count. If nothing is created the member becomes null, rather than
            // keeping a pointer to the object deleted above.
            object = classData->m_factory ? classData->m_factory->Create(classData->m_name) : nullptr;
            *static_cast<void**>(address) =
                object ? DownCast(object, classData->m_typeId, classElement->m_typeId, classData->m_azRtti, classElement->m_azRtti) : nullptr;
        }

        // There is no object when, for example, the container gave no slot or the factory created
        // nothing.
        if (!object)
        {
            if (errorHandler && parent)
            {
                char message[256];
                std::snprintf(message, sizeof(message),
                    "Failed to reserve element in container. The container may be full. Element %u will not be added to container.",
                    static_cast<unsigned int>(parent->m_containerIndexCounter));
                errorHandler->ReportError(message);
            }
            // The null m_ptr makes the children skip themselves through the parent check above.
            cloneData->m_parentStack.push_back({ nullptr, address, classData, 0 });
            return false;
        }

        // The walk hands pointees over already cast to their actual reflected type.
        void* source = sourceElement;

        // Paired with the OnWriteEnd in EndCloneElement, which follows once the children have been
        // written.
        if (classData->m_eventHandler)
        {
            classData->m_eventHandler->OnWriteBegin(object);
        }
        if (classData->m_serializer)
        {
            // The element's own generic info is preferred; for the root, or an element without
            // one, it is looked up by class.
            const GenericClassInfo* generic = classElement && classElement->m_genericClassInfo ? classElement->m_genericClassInfo
                                                                                               : FindGenericClassInfo(classData->m_typeId);
            if (generic && generic->GetGenericTypeId() == GetAssetClassId())
            {
                // Through its stored form an asset reference keeps only its id: the clone would lose the asset it holds.
                AssetSerializer::s_serializer.Clone(source, object);
            }
            else
            {
                // The copy is a binary save and load in memory, both with the big-endian flag
                // false so that the byte orders agree. Clearing drops the bytes of the element
                // copied before, and the seek is needed because Save leaves the stream behind the
                // data that Load has to read.
                scratchBuffer->clear();
                IO::ByteContainerStream stream(scratchBuffer);
                classData->m_serializer->Save(source, stream, false);
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                classData->m_serializer->Load(object, stream, classData->m_version, false);
            }
        }
        // Emptied before the walk reaches the source's entries, which would otherwise mix with
        // those the destination already held.
        if (classData->m_container)
        {
            classData->m_container->ClearElements(object, this);
        }
        // The 0 starts the count of container entries copied under this object. The slot is kept
        // beside the object because StoreElement needs it later.
        cloneData->m_parentStack.push_back({ object, address, classData, 0 });
        return true;
    }

    // Closes the entry that the matching begin call pushed, once the element's children are done.
    bool SerializeContext::EndCloneElement(ObjectCloneData* cloneData)
    {
        if (cloneData->m_parentStack.empty())
        {
            return true;
        }
        // Copied, since pop_back destroys the entry; after the pop, back() is the parent.
        const ObjectCloneData::ParentInfo top = cloneData->m_parentStack.back();
        cloneData->m_parentStack.pop_back();
        // A skipped element was sent no OnWriteBegin, so it gets no OnWriteEnd and is not stored
        // in its container.
        if (top.m_ptr)
        {
            if (top.m_classData->m_eventHandler)
            {
                // OnCloned comes after OnWriteEnd, when the children have been copied and the
                // write is closed.
                top.m_classData->m_eventHandler->OnWriteEnd(top.m_ptr);
                top.m_classData->m_eventHandler->OnCloned(top.m_ptr);
            }
            if (top.m_classData->m_serializer)
            {
                top.m_classData->m_serializer->PostClone(top.m_ptr);
            }
            if (!cloneData->m_parentStack.empty())
            {
                const ObjectCloneData::ParentInfo& parent = cloneData->m_parentStack.back();
                if (parent.m_ptr && parent.m_classData && parent.m_classData->m_container)
                {
                    // Passes the slot and not the object, because for a pointer entry the two
                    // differ. The entry is stored only after it has been filled, which a container
                    // that orders or hashes its entries by value needs.
                    parent.m_classData->m_container->StoreElement(parent.m_ptr, top.m_reservePtr);
                }
            }
        }
        // True even for a skipped element, so one failure does not stop the copying of its
        // siblings.
        return true;
    }

    // Class queries

    namespace
    {
        // The class queries hand the class table to outside code, which may reflect or remove classes while it is
        // walked: the walk goes over the ids the table held when it began and looks each one up again when it comes
        // to it, so a class removed meanwhile is skipped rather than read from freed storage.
        template<class Table>
        VQStd::vector<Uuid> QueriedTableIds(const Table& table)
        {
            VQStd::vector<Uuid> ids;
            ids.reserve(table.size());
            for (const auto& entry : table)
            {
                ids.push_back(entry.first);
            }
            return ids;
        }

        // Gives a pointer into the table, or null for an id that is no longer there. It must not
        // be used across a callback, which may change the table; the callers look the id up again.
        template<class Table>
        auto* FindInQueriedTable(Table& table, const Uuid& id)
        {
            auto found = table.find(id);
            return found != table.end() ? &found->second : nullptr;
        }
    } // namespace

    // Finds derived classes in two ways: through RTTI against typeId, and through base class
    // elements whose type is classId, which also covers classes without RTTI. A null id leaves out
    // its way. The class classId itself is not reported, and a false result from the callback ends
    // the whole search.
    void SerializeContext::EnumerateDerived(const TypeInfoCB& callback, const Uuid& classId, const Uuid& typeId) const
    {
        for (const Uuid& id : QueriedTableIds(m_uuidMap))
        {
            const ClassData* classData = FindInQueriedTable(m_uuidMap, id);
            if (id == classId || !classData)
            {
                continue;
            }
            if (classData->m_azRtti && !typeId.IsNull() && classData->m_azRtti->IsTypeOf(typeId))
            {
                if (!callback(classData, Uuid()))
                {
                    return;
                }
                // The callback may have removed the class; a null result here makes the loop below
                // end at once.
                classData = FindInQueriedTable(m_uuidMap, id);
            }
            if (classId.IsNull())
            {
                continue;
            }
            // The index is checked against the current element list in each round, as the callback
            // may have changed it.
            for (std::size_t i = 0; classData && i < classData->m_elements.size(); ++i)
            {
                const ClassElement& element = classData->m_elements[i];
                if ((element.m_flags & ClassElement::FLG_BASE_CLASS) == 0 || element.m_typeId != classId)
                {
                    continue;
                }
                if (classData->m_azRtti && element.m_azRtti)
                {
                    continue; // already reported through the RTTI check
                }
                if (!callback(classData, Uuid()))
                {
                    return;
                }
                classData = FindInQueriedTable(m_uuidMap, id);
            }
        }
    }

    namespace
    {
        // State shared by the two passes of EnumerateBase, handed to the static callback through
        // its userData pointer.
        struct BaseQuery
        {
            // Every type reported so far: a list of fixed length stopped keeping them once full, and a base reached
            // again past that point was reported again.
            VQStd::unordered_set<Uuid> m_visited;
            const SerializeContext::TypeInfoCB* m_callback = nullptr;
            // The callback given to EnumHierarchy returns nothing and so cannot end the walk; once
            // this is set, the remaining calls return at once.
            bool m_stopped = false;

            bool Contains(const Uuid& id) const { return m_visited.count(id) != 0; }
            void Add(const Uuid& id) { m_visited.insert(id); }
        };
    } // namespace

    void SerializeContext::EnumerateBaseRTTIEnumCallback(const Uuid& typeId, void* userData)
    {
        auto* query = static_cast<BaseQuery*>(userData);
        if (query->m_stopped || query->Contains(typeId))
        {
            return;
        }
        query->Add(typeId);
        // Types found through RTTI are reported by id with null class data, so the user's callback
        // has to accept a null first argument.
        if (!(*query->m_callback)(nullptr, typeId))
        {
            query->m_stopped = true;
        }
    }

    // Reports the direct bases first, from the class data, then the rest of the hierarchy through
    // RTTI. With C deriving from B and B from A, all reflected, the callback gets B with its class
    // data and then, if C has a run-time helper, A by id alone; m_visited holds back C and B when
    // the hierarchy names them.
    void SerializeContext::EnumerateBase(const TypeInfoCB& callback, const Uuid& typeId)
    {
        const ClassData* classData = FindClassData(typeId);
        if (!classData)
        {
            return;
        }
        // Taken before any callback runs, which may remove the class itself. The type's run-time helper is the
        // type's own and outlives its class data.
        const IRttiHelper* const rtti = classData->m_azRtti;
        VQStd::vector<Uuid> baseIds;
        for (const ClassElement& element : classData->m_elements)
        {
            if ((element.m_flags & ClassElement::FLG_BASE_CLASS) != 0)
            {
                baseIds.push_back(element.m_typeId);
            }
        }
        BaseQuery query;
        query.m_callback = &callback;
        query.Add(typeId);
        for (const Uuid& baseId : baseIds)
        {
            // A base that is not reflected is not marked as visited, which leaves it for the RTTI
            // pass to report by id.
            if (const ClassData* baseData = FindClassData(baseId))
            {
                query.Add(baseId);
                // A refusal here skips the RTTI pass as well as the remaining bases.
                if (!callback(baseData, Uuid()))
                {
                    return;
                }
            }
        }
        if (rtti)
        {
            // query is a local, so the callback has to be run before EnumHierarchy returns and
            // must not be kept.
            rtti->EnumHierarchy(&EnumerateBaseRTTIEnumCallback, &query);
        }
    }

    // Walks the table of classes and then, on request, that of the generic ones. The callback gets
    // the table's id as its second argument, where EnumerateDerived passes an empty one, and a
    // false result ends both passes.
    void SerializeContext::EnumerateAll(const TypeInfoCB& callback, bool includeGenerics) const
    {
        for (const Uuid& id : QueriedTableIds(m_uuidMap))
        {
            const ClassData* classData = FindInQueriedTable(m_uuidMap, id);
            if (classData && !callback(classData, id))
            {
                return;
            }
        }
        if (!includeGenerics)
        {
            return;
        }
        // One id can stand for several generic class infos, so the callback may get the same id
        // more than once with different class data.
        for (const Uuid& id : QueriedTableIds(m_uuidGenericMap))
        {
            // By position, checked against the list as it is after every callback.
            for (std::size_t i = 0;; ++i)
            {
                // Looked up afresh for each position, since a callback may remove the id or change
                // its list; a pointer kept from the round before could dangle.
                const VQStd::vector<GenericClassInfo*>* infos = FindInQueriedTable(m_uuidGenericMap, id);
                if (!infos || i >= infos->size())
                {
                    break;
                }
                const ClassData* classData = (*infos)[i]->GetClassData();
                if (classData && !callback(classData, id))
                {
                    return;
                }
            }
        }
    }
} // namespace VQ
