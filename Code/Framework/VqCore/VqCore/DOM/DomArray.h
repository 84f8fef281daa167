/*
 * Exposes its container read-only; apart from assigning a whole Array, only the friends Value and
 * ValueWriter can change the elements, and they reach the container directly.
 */
#pragma once
// The elements of an array value, in order.

#include <VqCore/DOM/DomValue.h>

namespace VQ::Dom
{
    class Array
    {
    public:
        using ContainerType = ArrayContainer;

        Array() = default;
        Array(const Array& other);
        Array(Array&&) noexcept = default;
        Array& operator=(const Array&) = default;
        Array& operator=(Array&&) noexcept = default;

        const ContainerType& GetValues() const { return m_values; }

    private:
        friend class Value;
        friend class ValueWriter;
        ContainerType m_values;
    };
} // namespace VQ::Dom
