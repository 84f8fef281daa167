#pragma once
// Reading a typed value out of a behavior record's attribute: a data attribute
// of the type, or a function attribute returning it, called without an
// instance. No conversion between value types takes place.

#include <VqCore/RTTI/Attribute.h>

namespace VQ::Internal
{
    template<class T>
    bool ReadBehaviorAttribute(Attribute* attribute, T& value)
    {
        if (!attribute)
        {
            return false;
        }
        if (auto* data = static_cast<AttributeData<T>*>(attribute->RTTI_AddressOf(AttributeData<T>::TYPEINFO_Uuid())))
        {
            value = data->Get(nullptr);
            return true;
        }
        if (auto* function = static_cast<AttributeFunction<T()>*>(attribute->RTTI_AddressOf(AttributeFunction<T()>::TYPEINFO_Uuid())))
        {
            value = function->Invoke(nullptr);
            return true;
        }
        return false;
    }
} // namespace VQ::Internal
