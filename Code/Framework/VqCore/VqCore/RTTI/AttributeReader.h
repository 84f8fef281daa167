#pragma once
// Reading a typed value out of a reflection attribute: a data attribute of the
// type (read against the instance, for member data), or a function attribute
// returning it (called with the instance, for member functions). No conversion
// between value types takes place.

#include <VqCore/RTTI/Attribute.h>

namespace VQ
{
    template<class T>
    bool ReadAttributeValue(Attribute* attribute, void* instance, T& value)
    {
        if (!attribute)
        {
            return false;
        }
        if (auto* data = static_cast<AttributeData<T>*>(attribute->RTTI_AddressOf(AttributeData<T>::TYPEINFO_Uuid())))
        {
            value = data->Get(instance);
            return true;
        }
        if (auto* function = static_cast<AttributeFunction<T()>*>(attribute->RTTI_AddressOf(AttributeFunction<T()>::TYPEINFO_Uuid())))
        {
            value = function->Invoke(instance);
            return true;
        }
        return false;
    }
} // namespace VQ
