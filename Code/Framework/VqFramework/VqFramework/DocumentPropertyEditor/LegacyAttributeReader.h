#pragma once
// Reads a typed value out of a reflection attribute of the older kind, for an
// instance: a data attribute, a function attribute (member functions included),
// or a callable taking the instance's address or nothing. Integer targets also
// take the attribute's value from any integer type (bool and Crc32 included)
// by the language's integral conversion; double targets take float as well.

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/AttributeReader.h>

#include <type_traits>

namespace VQ::DocumentPropertyEditor::Internal
{
    //! The four attribute kinds of one source type X.
    template<class X>
    bool ReadAttributeKinds(Attribute* attribute, void* instance, X& value)
    {
        // A member function needs the object it belongs to: without one it gives no value.
        if (auto* function = static_cast<AttributeFunction<X()>*>(attribute->RTTI_AddressOf(AttributeFunction<X()>::TYPEINFO_Uuid()));
            function && !instance && !function->GetInstanceType().IsNull())
        {
            return false;
        }
        if (ReadAttributeValue(attribute, instance, value))
        {
            return true;
        }
        if (auto* withInstance =
                static_cast<AttributeInvocable<X(void*)>*>(attribute->RTTI_AddressOf(AttributeInvocable<X(void*)>::TYPEINFO_Uuid())))
        {
            value = (*withInstance)(instance);
            return true;
        }
        if (auto* plain = static_cast<AttributeInvocable<X()>*>(attribute->RTTI_AddressOf(AttributeInvocable<X()>::TYPEINFO_Uuid())))
        {
            value = (*plain)();
            return true;
        }
        return false;
    }

    template<class V, class X>
    bool ReadConverted(Attribute* attribute, void* instance, V& value)
    {
        X source{};
        if (!ReadAttributeKinds(attribute, instance, source))
        {
            return false;
        }
        if constexpr (std::is_same_v<X, Crc32>)
        {
            value = static_cast<V>(static_cast<u32>(source));
        }
        else
        {
            value = static_cast<V>(source);
        }
        return true;
    }

    template<class V>
    bool ReadLegacyAttribute(Attribute* attribute, void* instance, V& value)
    {
        if (!attribute)
        {
            return false;
        }
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>)
        {
            return ReadConverted<V, bool>(attribute, instance, value) || ReadConverted<V, char>(attribute, instance, value) ||
                ReadConverted<V, unsigned char>(attribute, instance, value) || ReadConverted<V, short>(attribute, instance, value) ||
                ReadConverted<V, unsigned short>(attribute, instance, value) || ReadConverted<V, int>(attribute, instance, value) ||
                ReadConverted<V, unsigned int>(attribute, instance, value) || ReadConverted<V, long>(attribute, instance, value) ||
                ReadConverted<V, unsigned long>(attribute, instance, value) || ReadConverted<V, long long>(attribute, instance, value) ||
                ReadConverted<V, unsigned long long>(attribute, instance, value) || ReadConverted<V, Crc32>(attribute, instance, value) ||
                ReadAttributeKinds(attribute, instance, value);
        }
        else if constexpr (std::is_same_v<V, double>)
        {
            return ReadConverted<V, float>(attribute, instance, value) || ReadAttributeKinds(attribute, instance, value);
        }
        else
        {
            return ReadAttributeKinds(attribute, instance, value);
        }
    }
} // namespace VQ::DocumentPropertyEditor::Internal
