#pragma once
// What a VQStd::any holds, in the terms of reflection: the type id of its
// value and the value's address. A type is entered the first time the
// serialize context learns how to create it inside an any, so every type that
// CreateAny can make can also be recognised again.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <typeinfo>

namespace VQ
{
    struct AnyTypeInfo
    {
        Uuid m_typeId;
        //! The held value's address; the any must hold the registered type.
        void* (*m_address)(VQStd::any& value) = nullptr;
    };

    namespace Internal
    {
        void RegisterAnyType(const std::type_info& type, const AnyTypeInfo& info);

        template<class T>
        void RegisterAnyType()
        {
            static const bool s_registered = [] {
                RegisterAnyType(typeid(T), AnyTypeInfo{ VqTypeInfo<T>::Uuid(), [](VQStd::any& value) -> void* { return VQStd::any_cast<T>(&value); } });
                return true;
            }();
            (void)s_registered;
        }
    } // namespace Internal

    //! The reflection of what the any holds, or null when it is empty or holds a type never registered.
    const AnyTypeInfo* FindAnyTypeInfo(const VQStd::any& value);
} // namespace VQ
