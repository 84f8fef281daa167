#pragma once
// The members of an object value: name/value pairs in insertion order.

#include <VqCore/DOM/DomValue.h>

namespace VQ::Dom
{
    class Object
    {
    public:
        using EntryType = std::pair<VQ::Name, Value>;
        using ContainerType = ObjectContainer;

        Object() = default;
        Object(const Object& other);
        Object(Object&&) noexcept = default;
        Object& operator=(const Object&) = default;
        Object& operator=(Object&&) noexcept = default;

        const ContainerType& GetValues() const { return m_values; }

    private:
        friend class Value;
        friend class ValueWriter;
        ContainerType m_values;
    };
} // namespace VQ::Dom
