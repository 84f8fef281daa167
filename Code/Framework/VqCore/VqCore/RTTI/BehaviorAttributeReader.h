#pragma once
// Reading a typed value out of a behavior record's attribute: a data attribute
// of the type, or a function attribute returning it, called without an
// instance. No conversion between value types takes place.

#include <VqCore/RTTI/AttributeReader.h>

namespace VQ::Internal
{
    template<class T>
    bool ReadBehaviorAttribute(Attribute* attribute, T& value)
    {
        return ReadAttributeValue(attribute, nullptr, value);
    }
} // namespace VQ::Internal
