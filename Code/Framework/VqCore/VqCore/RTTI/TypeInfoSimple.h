#pragma once
// Type ids and type names. Every type the reflection, serialization, scripting
// and asset systems handle has a Uuid and a name, found through the free
// functions GetZenoTypeId / GetZenoTypeName (argument-dependent lookup on the
// VQ::Adl tag and VQStd::type_identity). Ids are stored in files and exchanged
// between processes, so built-in ids and derivation rules are data formats.

#include <VqCore/Math/Uuid.h>
#include <VqCore/base.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/typetraits/type_identity.h>

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace VQ
{
    //! The empty tag that makes the type-identity functions visible to lookup.
    struct Adl
    {
    };

    inline constexpr std::size_t MaxTypeNameLength = 512;
    using TypeNameString = VQStd::basic_fixed_string<char, MaxTypeNameLength>;

#define VQ_DECLARE_BUILTIN_TYPE_INFO(Type)                      \
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Type>);        \
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Type>);

    VQ_DECLARE_BUILTIN_TYPE_INFO(char)
    VQ_DECLARE_BUILTIN_TYPE_INFO(signed char)
    VQ_DECLARE_BUILTIN_TYPE_INFO(short)
    VQ_DECLARE_BUILTIN_TYPE_INFO(int)
    VQ_DECLARE_BUILTIN_TYPE_INFO(long)
    VQ_DECLARE_BUILTIN_TYPE_INFO(long long)
    VQ_DECLARE_BUILTIN_TYPE_INFO(unsigned char)
    VQ_DECLARE_BUILTIN_TYPE_INFO(unsigned short)
    VQ_DECLARE_BUILTIN_TYPE_INFO(unsigned int)
    VQ_DECLARE_BUILTIN_TYPE_INFO(unsigned long)
    VQ_DECLARE_BUILTIN_TYPE_INFO(unsigned long long)
    VQ_DECLARE_BUILTIN_TYPE_INFO(float)
    VQ_DECLARE_BUILTIN_TYPE_INFO(double)
    VQ_DECLARE_BUILTIN_TYPE_INFO(bool)
    VQ_DECLARE_BUILTIN_TYPE_INFO(void)
    VQ_DECLARE_BUILTIN_TYPE_INFO(Uuid)

#undef VQ_DECLARE_BUILTIN_TYPE_INFO

    //! Classes that declare their identity answer through their statics.
    template<class T>
    concept HasTypeInfoStatics = requires {
        { T::TYPEINFO_Uuid() } -> std::convertible_to<Uuid>;
        { T::TYPEINFO_Name() } -> std::convertible_to<const char*>;
    };

    template<HasTypeInfoStatics T>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<T>)
    {
        return T::TYPEINFO_Uuid();
    }

    template<HasTypeInfoStatics T>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<T>)
    {
        return TypeNameString(T::TYPEINFO_Name());
    }

    namespace Internal
    {
        //! The marker a pointer's id is combined with.
        Uuid PointerMarkerTypeId();
        //! id(pointee) + pointer marker.
        Uuid PointerTypeId(const Uuid& pointeeId);
        //! The id a non-type (integer) template argument contributes: the
        //! name-based id of its decimal text.
        Uuid NonTypeArgumentId(u64 value);
        //! Argument ids folded from the left, then combined with the template id.
        Uuid TemplateInstanceTypeId(const Uuid& templateId, std::initializer_list<Uuid> argumentIds);
        //! Result and parameter ids folded from the right (A + (B + C)); a null
        //! right-hand side is skipped.
        Uuid AggregateSignatureTypeId(std::initializer_list<Uuid> ids);
        //! prefix + arguments joined by ", " + ">", cut at the name capacity.
        TypeNameString TemplateInstanceTypeName(std::string_view prefix, std::initializer_list<std::string_view> argumentNames);
        //! Decimal text of a non-type template argument.
        TypeNameString NonTypeArgumentName(u64 value);
    } // namespace Internal
} // namespace VQ

//! Inside a class body: the class's id and name statics.
#define VQ_TYPE_INFO(ClassName, UuidString)                                                                   \
    static const char* TYPEINFO_Name() { return #ClassName; }                                                 \
    static ::VQ::Uuid TYPEINFO_Uuid()                                                                         \
    {                                                                                                         \
        static const ::VQ::Uuid s_uuid = ::VQ::Uuid::CreateString(UuidString);                               \
        return s_uuid;                                                                                        \
    }
