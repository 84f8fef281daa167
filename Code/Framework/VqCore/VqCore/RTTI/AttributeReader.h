#pragma once
// Reading a typed value out of a reflection attribute: a data attribute of the
// type (read against the instance, for member data), or a function attribute
// returning it (called with the instance, for member functions), and calling
// a function attribute with arguments. No conversion between value types or
// signatures takes place. A member attribute without an instance yields nothing.

#include <VqCore/RTTI/Attribute.h>

#include <type_traits>
#include <utility>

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
            if (!instance && !data->GetDataInstanceType().IsNull())
            {
                return false; // member data: no instance to read it from
            }
            value = data->Get(instance);
            return true;
        }
        if (auto* function = static_cast<AttributeFunction<T()>*>(attribute->RTTI_AddressOf(AttributeFunction<T()>::TYPEINFO_Uuid())))
        {
            if (!instance && !function->GetInstanceType().IsNull())
            {
                return false; // a member function: no instance to call it on
            }
            value = function->Invoke(instance);
            return true;
        }
        return false;
    }

    //! Calls a function attribute of exactly the signature R(Args...) (a free
    //! function, or a member of the instance's class called on the instance)
    //! and stores what it returns; false, with the result untouched, for an
    //! attribute of any other kind or signature.
    template<class R, class... Args>
    bool InvokeAttribute(Attribute* attribute, void* instance, R& result, std::type_identity_t<Args>... args)
    {
        if (!attribute)
        {
            return false;
        }
        using Function = AttributeFunction<R(Args...)>;
        auto* function = static_cast<Function*>(attribute->RTTI_AddressOf(Function::TYPEINFO_Uuid()));
        if (!function || (!instance && !function->GetInstanceType().IsNull()))
        {
            return false;
        }
        result = function->Invoke(instance, std::forward<Args>(args)...);
        return true;
    }
} // namespace VQ
