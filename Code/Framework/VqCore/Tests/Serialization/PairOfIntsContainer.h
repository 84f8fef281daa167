/*
 * Presents a PairOfInts to serialization as a container of ints. Adding an element takes two
 * calls: ReserveElement hands out the next free slot, and StoreElement then counts it as used. The
 * values and that count live in the instance the caller passes in, while the container itself
 * keeps only the element description, the mode flag and a call counter.
 */
#pragma once
// A small container adapter for tests: two int slots filled in order, a third
// element refused; optionally reachable by index like a fixed array.

#include <VqCore/Serialization/DataElementNode.h>

#include <algorithm>

namespace VqTest
{
    struct PairOfInts
    {
        VQ_TYPE_INFO(PairOfInts, "{6D1C2B3A-4F5E-4A7B-8C9D-0E1F2A3B4C03}")
        int m_values[2] = {};
        // Slots stored so far, 0 to 2; EnumElements walks only that many.
        int m_used = 0;
    };

    class PairContainer : public VQ::Serialize::IDataContainer
    {
    public:
        using ClassElement = VQ::Serialize::ClassElement;

        explicit PairContainer(bool byIndex = false)
            : m_byIndex(byIndex)
        {
            m_element.m_name = "element";
            m_element.m_nameCrc = VQ::Serialize::NameCrc("element");
            m_element.m_typeId = VQ::VqTypeInfo<int>::Uuid();
            m_element.m_dataSize = sizeof(int);
        }
        const ClassElement* GetElementByNameCrc(VQ::u32 nameCrc) const override { return nameCrc == m_element.m_nameCrc ? &m_element : nullptr; }
        bool GetElementFromDataElement(const VQ::Serialize::DataElement& dataElement, ClassElement& classElement) const override
        {
            // The name CRC alone decides the match, and classElement stays untouched when it
            // differs.
            if (dataElement.m_nameCrc != m_element.m_nameCrc)
            {
                return false;
            }
            classElement = m_element;
            return true;
        }
        void EnumElements(void* instance, const ElementCB& callback) override
        {
            auto* pair = static_cast<PairOfInts*>(instance);
            for (int i = 0; i < pair->m_used; ++i)
            {
                if (!callback(&pair->m_values[i], m_element.m_typeId, nullptr, &m_element))
                {
                    return;
                }
            }
        }
        void EnumTypes(const ElementTypeCB& callback) override { callback(m_element.m_typeId, &m_element); }
        std::size_t Size(void* instance) const override
        {
            // In index mode both elements exist from the start, so the size is 2 even while m_used
            // is 0.
            return m_byIndex ? 2 : static_cast<std::size_t>(static_cast<PairOfInts*>(instance)->m_used);
        }
        std::size_t Capacity(void*) const override { return 2; }
        bool IsStableElements() const override { return true; }
        bool IsFixedSize() const override { return m_byIndex; }
        bool IsFixedCapacity() const override { return true; }
        bool IsSmartPointer() const override { return false; }
        bool CanAccessElementsByIndex() const override { return m_byIndex; }
        void* ReserveElement(void* instance, const ClassElement*) override
        {
            // Counted before the room check, so a refused request raises it too.
            ++m_reserved;
            auto* pair = static_cast<PairOfInts*>(instance);
            // Nothing is claimed yet: a second call without StoreElement in between returns the
            // same address. With m_used at 1 this is the second slot, with 2 it is null.
            return pair->m_used < 2 ? &pair->m_values[pair->m_used] : nullptr;
        }
        void* GetElementByIndex(void* instance, const ClassElement*, std::size_t index) override
        {
            // The index is not checked; it must be 0 or 1.
            return &static_cast<PairOfInts*>(instance)->m_values[index];
        }
        void StoreElement(void* instance, void*) override
        {
            auto* pair = static_cast<PairOfInts*>(instance);
            pair->m_used = std::min(pair->m_used + 1, 2);
        }
        bool RemoveElement(void*, const void*, VQ::SerializeContext*) override { return false; }
        std::size_t RemoveElements(void*, const void**, std::size_t, VQ::SerializeContext*) override { return 0; }
        void ClearElements(void* instance, VQ::SerializeContext*) override
        {
            // Fixed elements cannot go away, so index mode leaves the pair as it is. Otherwise
            // only the count returns to 0, and the old ints stay until overwritten.
            if (!m_byIndex)
            {
                static_cast<PairOfInts*>(instance)->m_used = 0;
            }
        }

        ClassElement m_element;
        bool m_byIndex;
        int m_reserved = 0;
    };
} // namespace VqTest
