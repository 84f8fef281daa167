/*
 * Holds the type-independent half of the adapters that let standard containers, arrays, pairs,
 * tuples and variants be serialized, working on raw addresses, element descriptions and per-type
 * callbacks. SingleElementContainer describes one element type, MemberListContainer a fixed list
 * of members, and VariantContainerBase a list of alternatives of which at most one is held.
 * Whatever an element owns is freed through DeletePointerData before its slot is reset, since the
 * reset would lose the pointer. Array slots are handed out by a counter kept in the array type's
 * event handler, so ReserveArraySlot and ReleaseArraySlot must be given the same array info.
 */
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/VQStdArrayEvents.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace VQ
{
    namespace Internal
    {
        using Serialize::ClassElement;

        void InitElementDescription(ClassElement& element, const char* name, const Uuid& typeId, std::size_t dataSize, std::size_t offset,
            const IRttiHelper* rttiHelper, GenericClassInfo* genericClassInfo, bool isPointer)
        {
            element.m_name = name;
            // The crc has to be derived from the same name, because lookups compare only the crc.
            element.m_nameCrc = Serialize::NameCrc(name);
            element.m_typeId = typeId;
            element.m_dataSize = dataSize;
            element.m_offset = offset;
            element.m_azRtti = rttiHelper;
            element.m_genericClassInfo = genericClassInfo;
            // Assigns the whole flag word, so flags set on the element before this call are lost;
            // add others afterwards.
            element.m_flags = isPointer ? static_cast<u32>(ClassElement::FLG_POINTER) : 0u;
        }

        // Null does not mean the type is unknown, only that the element has no generic class info.
        // A callback that receives null has to find the class data from the type id.
        const Serialize::ClassData* ElementClassData(const ClassElement& element)
        {
            return element.m_genericClassInfo ? element.m_genericClassInfo->GetClassData() : nullptr;
        }

        const ClassElement* SingleElementContainer::GetElementByNameCrc(u32 nameCrc) const
        {
            return nameCrc == m_classElement.m_nameCrc ? &m_classElement : nullptr;
        }

        bool SingleElementContainer::GetElementFromDataElement(const Serialize::DataElement& dataElement, ClassElement& classElement) const
        {
            if (dataElement.m_nameCrc != m_classElement.m_nameCrc)
            {
                return false;
            }
            classElement = m_classElement;
            // The copy shares the attributes of m_classElement, so it is marked as not owning
            // them; ownership stays with the container's own description.
            classElement.m_attributeOwnership = ClassElement::AttributeOwnership_None;
            return true;
        }

        void SingleElementContainer::EnumTypes(const ElementTypeCB& callback)
        {
            // There is one type to report, so the callback's request to stop has nothing left to
            // act on.
            callback(m_classElement.m_typeId, &m_classElement);
        }

        // Removes in the order given, without sorting. It suits containers where removing one
        // element leaves the addresses of the others valid; where elements shift,
        // RemoveElementsFromBack is the one to use.
        std::size_t RemoveElementsInOrder(
            Serialize::IDataContainer& container, void* instance, const void** elements, std::size_t numElements, SerializeContext* context)
        {
            std::size_t removed = 0;
            for (std::size_t i = 0; i < numElements; ++i)
            {
                removed += container.RemoveElement(instance, elements[i], context) ? 1 : 0;
            }
            return removed;
        }

        std::size_t RemoveElementsFromBack(
            Serialize::IDataContainer& container, void* instance, const void** elements, std::size_t numElements, SerializeContext* context)
        {
            if (numElements == 0)
            {
                return 0;
            }
            // The standard function objects give a total order over pointers, which the built-in
            // operators do not promise for unrelated addresses. Less-or-equal also catches
            // neighbours that are equal, so a duplicate triggers the sort as well.
            const std::less_equal<const void*> notAbove;
            // Declared outside the loop because elements may be pointed at its storage, which must
            // last until the removals are done. The caller's own array is never reordered.
            VQStd::vector<const void*> sorted;
            for (std::size_t i = 1; i < numElements; ++i)
            {
                if (notAbove(elements[i], elements[i - 1]))
                {
                    if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
                    {
                        VQ_Printf("Serialization",
                            "RemoveElements for VQStd::vector will perform optimally when the elements (addresses) are sorted in accending order!");
                    }
                    // Each removal moves the elements behind it, so a later address would name another
                    // element: the list is put in ascending order, each address once, first.
                    sorted.assign(elements, elements + numElements);
                    // Sorting has to come before unique, which drops only adjacent duplicates. For
                    // example, addresses 0x30, 0x10, 0x30 become 0x10, 0x30, and the loop below
                    // removes 0x30 and then 0x10.
                    std::sort(sorted.begin(), sorted.end(), std::less<const void*>());
                    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
                    elements = sorted.data();
                    numElements = sorted.size();
                    break;
                }
            }
            // Removing from the back moves only elements behind the ones still to be removed.
            std::size_t removed = 0;
            // The test reads i before decrementing it, so the body sees numElements - 1 down to 0
            // and the unsigned index never has to go below zero to end the loop.
            for (std::size_t i = numElements; i-- > 0;)
            {
                removed += container.RemoveElement(instance, elements[i], context) ? 1 : 0;
            }
            return removed;
        }

        namespace
        {
            // The cast is unchecked: the class data passed in must be that of an array type whose
            // event handler is a VQStdArrayEvents. Null info, class data or handler all come back
            // as null.
            VQStdArrayEvents* ArrayEvents(GenericClassInfo* arrayInfo)
            {
                Serialize::ClassData* classData = arrayInfo ? arrayInfo->GetClassData() : nullptr;
                return classData ? static_cast<VQStdArrayEvents*>(classData->m_eventHandler) : nullptr;
            }
        } // namespace

        // Gives out the next unused slot of an array, whose size cannot grow. With 3 elements of
        // 12 bytes and a counter at 2, it returns first + 24 and moves the counter to 3; the next
        // call finds 3 >= 3, warns and returns null. Without an event handler there is no counter,
        // and the result is null with no warning.
        void* ReserveArraySlot(GenericClassInfo* arrayInfo, void* first, std::size_t elementSize, std::size_t count)
        {
            VQStdArrayEvents* events = ArrayEvents(arrayInfo);
            if (!events)
            {
                return nullptr;
            }
            const std::size_t index = events->GetIndex();
            // Not against count - 1: for an array of no elements that is the largest index, and every
            // slot past its end would be handed out.
            if (index >= count)
            {
                VQ_Warning("Serialization", false, "Unable to reserve an element for VQStd::array because all %i slots are in use.",
                    static_cast<int>(count));
                return nullptr;
            }
            events->Increment();
            return static_cast<unsigned char*>(first) + index * elementSize;
        }

        // Only reports. Leaving the container with all its elements, as the message promises, is
        // up to the caller.
        void ReportCollidingKeys()
        {
            VQ_Error("Serialization", false,
                "Keys changed in place in a map or set are now equal; the container is left as it was, with every element in it.");
        }

        // Frees what a slot owns and, when it was the last one reserved, makes it available again.
        // Without a context nothing is freed, but the counter can still step back.
        void ReleaseArraySlot(GenericClassInfo* arrayInfo, const ClassElement& element, void* first, const void* slot,
            std::size_t elementSize, std::size_t elementAlignment, std::size_t count, SerializeContext* context)
        {
            // Compared as integers, since the slot may lie outside the array and relational
            // operators on unrelated pointers give no dependable result.
            const auto address = reinterpret_cast<std::uintptr_t>(slot);
            if (elementSize > 1)
            {
                VQ_Assert(address % elementAlignment == 0, "element memory address does not match alignment of ValueType");
            }
            const auto begin = reinterpret_cast<std::uintptr_t>(first);
            const std::uintptr_t end = begin + count * elementSize;
            // The range is half open: an address equal to end is one past the last slot and is
            // rejected before anything is read or freed through it.
            if (address < begin || address >= end)
            {
                VQ_Error("Serialization", false,
                    "Supplied element to remove memory address of 0x%p falls outside of address of VQStd::array range of [0x%p, 0x%p]",
                    slot, first, reinterpret_cast<const void*>(end));
                return;
            }
            if (context)
            {
                Serialize::IDataContainer::DeletePointerData(context, &element, slot);
            }
            VQStdArrayEvents* events = ArrayEvents(arrayInfo);
            // With 16-byte elements, a slot 32 bytes past begin has index 2, and the counter steps
            // back only if it stands at 3. Releasing an earlier slot leaves the counter alone,
            // because stepping back would hand out the last reserved slot again while it is still
            // in use.
            const std::size_t slotIndex = (address - begin) / elementSize;
            if (events && !events->IsEmpty() && events->GetIndex() == slotIndex + 1)
            {
                events->Decrement();
            }
        }

        // Loading in place writes through the smart pointer's address as if it were a plain
        // pointer, which works only if the raw pointer is its first word. The check reads that
        // word and compares it with the pointer the object reports.
        void CheckRawPointerSlot(const void* pointerObject, const void* rawPointer)
        {
            VQ_Assert(*static_cast<void* const*>(pointerObject) == rawPointer,
                "The smart pointer does not keep its raw pointer in its first word; it cannot be loaded in place");
        }

        // The names feed the crc that elements are looked up by, so changing their spelling or
        // case would stop stored data from matching. Pairs use lower case and other member lists
        // upper case. Index 0 gives "value1" or "Value1"; an index past the table gives an empty
        // string.
        const char* MemberElementName(std::size_t index, bool pairStyle)
        {
            static const char* const s_pairNames[] = { "value1", "value2" };
            static const char* const s_names[] = { "Value1", "Value2", "Value3", "Value4", "Value5", "Value6", "Value7", "Value8",
                "Value9", "Value10", "Value11", "Value12", "Value13", "Value14", "Value15", "Value16" };
            if (pairStyle)
            {
                return index < 2 ? s_pairNames[index] : "";
            }
            VQ_Assert(index < sizeof(s_names) / sizeof(s_names[0]), "At most 16 members are described");
            return index < sizeof(s_names) / sizeof(s_names[0]) ? s_names[index] : "";
        }

        const ClassElement* MemberListContainer::GetElementByNameCrc(u32 nameCrc) const
        {
            // Returns the first match, so members need distinct names to be reachable by crc.
            for (const Member& member : m_members)
            {
                if (member.m_element.m_nameCrc == nameCrc)
                {
                    return &member.m_element;
                }
            }
            return nullptr;
        }

        bool MemberListContainer::GetElementFromDataElement(const Serialize::DataElement& dataElement, ClassElement& classElement) const
        {
            const ClassElement* found = GetElementByNameCrc(dataElement.m_nameCrc);
            if (!found)
            {
                return false;
            }
            classElement = *found;
            // As in SingleElementContainer, the copy must not claim the attributes that the
            // member's description holds.
            classElement.m_attributeOwnership = ClassElement::AttributeOwnership_None;
            return true;
        }

        void MemberListContainer::EnumElements(void* instance, const ElementCB& callback)
        {
            for (Member& member : m_members)
            {
                // Every member is visited whatever its value, in list order, until the callback
                // returns false.
                if (!callback(member.m_address(instance), member.m_element.m_typeId, ElementClassData(member.m_element), &member.m_element))
                {
                    return;
                }
            }
        }

        void MemberListContainer::EnumTypes(const ElementTypeCB& callback)
        {
            for (Member& member : m_members)
            {
                if (!callback(member.m_element.m_typeId, &member.m_element))
                {
                    return;
                }
            }
        }

        // Creates nothing: the members already exist inside the instance, so reserving one means
        // returning the address of the member with the same name crc. Reserving it twice gives the
        // same address, and an unknown name gives null.
        void* MemberListContainer::ReserveElement(void* instance, const ClassElement* classElement)
        {
            if (!classElement)
            {
                return nullptr;
            }
            for (Member& member : m_members)
            {
                if (member.m_element.m_nameCrc == classElement->m_nameCrc)
                {
                    return member.m_address(instance);
                }
            }
            return nullptr;
        }

        void* MemberListContainer::GetElementByIndex(void* instance, const ClassElement*, std::size_t index)
        {
            return index < m_members.size() ? m_members[index].m_address(instance) : nullptr;
        }

        // A member cannot be taken out of its object, so removing it means freeing what it owns
        // and resetting it in place. The result is false even after a reset, as the number of
        // members has not changed; callers cannot use it to tell whether the address matched.
        bool MemberListContainer::RemoveElement(void* instance, const void* element, SerializeContext* context)
        {
            if (!context)
            {
                return false;
            }
            for (Member& member : m_members)
            {
                if (member.m_address(instance) == element)
                {
                    // Must run before the reset, which would overwrite the pointer that leads to
                    // the owned object.
                    DeletePointerData(context, &member.m_element, element);
                    member.m_reset(instance);
                }
            }
            return false;
        }

        std::size_t MemberListContainer::RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context)
        {
            if (context)
            {
                for (std::size_t i = 0; i < numElements; ++i)
                {
                    RemoveElement(instance, elements[i], context);
                }
            }
            // Zero for the same reason that RemoveElement returns false: members are reset, not
            // removed.
            return 0;
        }

        void MemberListContainer::ClearElements(void* instance, SerializeContext* context)
        {
            // Without a context owned objects could not be freed, so the members are left as they
            // are; resetting them would lose the pointers.
            if (!context)
            {
                return;
            }
            for (Member& member : m_members)
            {
                DeletePointerData(context, &member.m_element, member.m_address(instance));
                member.m_reset(instance);
            }
        }

        Uuid MemberListContainer::MemberTypeId(std::size_t index) const
        {
            // An index past the last member gives a default Uuid, not an assert, so callers can
            // probe for the end.
            return index < m_members.size() ? m_members[index].m_element.m_typeId : Uuid();
        }
    } // namespace Internal

    namespace VariantSerializationInternal
    {
        using Serialize::ClassElement;

        const ClassElement* VariantContainerBase::GetElementByNameCrc(u32 nameCrc) const
        {
            for (const Alternative& alternative : m_alternatives)
            {
                if (alternative.m_element.m_nameCrc == nameCrc)
                {
                    return &alternative.m_element;
                }
            }
            return nullptr;
        }

        bool VariantContainerBase::GetElementFromDataElement(const Serialize::DataElement& dataElement, ClassElement& classElement) const
        {
            // A stored variant names its alternative by type, not by position.
            for (const Alternative& alternative : m_alternatives)
            {
                // If several alternatives share a type id, the first in the list is taken, even
                // when the stored one was declared later.
                if (alternative.m_element.m_typeId == dataElement.m_id)
                {
                    classElement = alternative.m_element;
                    classElement.m_attributeOwnership = ClassElement::AttributeOwnership_None;
                    return true;
                }
            }
            return false;
        }

        void VariantContainerBase::EnumElements(void* instance, const ElementCB& callback)
        {
            // An index outside the list means there is no held alternative to describe, so the
            // callback is not called. Otherwise it is called once, and its result is not needed.
            const std::size_t held = m_heldIndex(instance);
            if (held < m_alternatives.size())
            {
                const ClassElement& element = m_alternatives[held].m_element;
                callback(m_heldAddress(instance), element.m_typeId, Internal::ElementClassData(element), &element);
            }
        }

        void VariantContainerBase::EnumTypes(const ElementTypeCB& callback)
        {
            // Unlike EnumElements, this reports every alternative the variant could hold, and so
            // needs no instance.
            for (Alternative& alternative : m_alternatives)
            {
                if (!callback(alternative.m_element.m_typeId, &alternative.m_element))
                {
                    return;
                }
            }
        }

        void* VariantContainerBase::ReserveElement(void* instance, const ClassElement* classElement)
        {
            if (!classElement)
            {
                return nullptr;
            }
            // The type id alone may not separate a value from a pointer to the same type, so the
            // pointer flag has to match too. Otherwise a pointer could be loaded into a slot made
            // for the value.
            const u32 pointerFlag = classElement->m_flags & ClassElement::FLG_POINTER;
            for (Alternative& alternative : m_alternatives)
            {
                if (alternative.m_element.m_typeId == classElement->m_typeId &&
                    (alternative.m_element.m_flags & ClassElement::FLG_POINTER) == pointerFlag)
                {
                    // Switches the variant to this alternative, replacing what it held, so an
                    // address obtained earlier for the old value must not be used any more.
                    return alternative.m_emplace(instance);
                }
            }
            return nullptr;
        }

        bool VariantContainerBase::RemoveElement(void* instance, const void* element, SerializeContext* context)
        {
            const std::size_t held = m_heldIndex(instance);
            // Only the address of the currently held value is accepted. The index is checked
            // before the address is asked for, so a variant that holds nothing is turned away
            // first.
            if (!context || held >= m_alternatives.size() || m_heldAddress(instance) != element)
            {
                return false;
            }
            // What the value pointed at is gone: the variant holds the alternative's default (a null pointer), or
            // it would be freed again, or read, through the variant.
            DeletePointerData(context, &m_alternatives[held].m_element, element);
            m_alternatives[held].m_emplace(instance);
            return true;
        }

        std::size_t VariantContainerBase::RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context)
        {
            if (context)
            {
                for (std::size_t i = 0; i < numElements; ++i)
                {
                    RemoveElement(instance, elements[i], context);
                }
            }
            return 0;
        }

        // Clearing does not leave the variant empty: the same alternative is emplaced again, so
        // its index survives and only the value returns to its default. Without a context nothing
        // is changed, as the owned object could not be freed.
        void VariantContainerBase::ClearElements(void* instance, SerializeContext* context)
        {
            const std::size_t held = m_heldIndex(instance);
            if (context && held < m_alternatives.size())
            {
                DeletePointerData(context, &m_alternatives[held].m_element, m_heldAddress(instance));
                m_alternatives[held].m_emplace(instance);
            }
        }
    } // namespace VariantSerializationInternal
} // namespace VQ
