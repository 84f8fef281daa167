#pragma once
// What the serializer needs to know about a value held in a VQStd::any: the
// standard any names its content only by std::type_info, while the serialize
// context knows types by id. Every type the context can make an any of is
// recorded here when its any creator is made (during reflection), with an
// accessor to the held object. Process-wide and locked: the mapping from a
// C++ type to its type id is the program's, not a context's.

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <typeinfo>

namespace VQ::Serialize
{
    using AnyValueAccessor = void* (*)(VQStd::any& value);

    void RecordAnyType(const std::type_info& type, const Uuid& typeId, AnyValueAccessor accessor);
    //! The null id for an empty any or a type never recorded.
    Uuid GetAnyTypeId(const VQStd::any& value);
    //! The address of the held object, or null for an empty any or a type never recorded.
    void* GetAnyValueAddress(VQStd::any& value);

    template<class T>
    void RecordAnyType(const Uuid& typeId)
    {
        RecordAnyType(typeid(T), typeId, [](VQStd::any& value) -> void* { return VQStd::any_cast<T>(&value); });
    }
} // namespace VQ::Serialize
