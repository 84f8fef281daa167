#pragma once
// What every descriptor header of the hardware interface needs and nothing
// more: fixed-width integers, 64-bit hashes, type identity for the records and
// their enums, and bitwise operators for flag enums. The reflection templates
// stay out of the headers: each record's Reflect lives in its source file.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Utils/TypeHash.h>

#include <cstdint>
#include <type_traits>

namespace VQ
{
    class ReflectContext;
} // namespace VQ

//! At namespace scope beside an enum: the id and name under which reflection
//! and serialized streams know it. The id is part of every stored product.
#define VQ_RHI_ENUM_TYPE_INFO(EnumType, NameText, UuidText)                                                   \
    inline ::VQ::Uuid GetZenoTypeId(::VQ::Adl, ::VQStd::type_identity<EnumType>)                             \
    {                                                                                                          \
        static const ::VQ::Uuid s_id = ::VQ::Uuid::CreateString(UuidText);                                    \
        return s_id;                                                                                           \
    }                                                                                                          \
    inline ::VQ::TypeNameString GetZenoTypeName(::VQ::Adl, ::VQStd::type_identity<EnumType>)                  \
    {                                                                                                          \
        return ::VQ::TypeNameString(NameText);                                                                 \
    }

//! At namespace scope beside an enum that has no id of its own: fields of its
//! type are recorded, and stored, as its underlying integer.
#define VQ_RHI_ENUM_WITHOUT_TYPE_ID(EnumType, NameText)                                                       \
    inline ::VQ::Uuid GetZenoTypeId(::VQ::Adl, ::VQStd::type_identity<EnumType>)                             \
    {                                                                                                          \
        return ::VQ::Uuid();                                                                                   \
    }                                                                                                          \
    inline ::VQ::TypeNameString GetZenoTypeName(::VQ::Adl, ::VQStd::type_identity<EnumType>)                  \
    {                                                                                                          \
        return ::VQ::TypeNameString(NameText);                                                                 \
    }

//! At namespace scope beside a flag enum: |, &, ^, ~ and their assignments.
#define VQ_RHI_BITWISE_OPERATORS(EnumType)                                                                    \
    constexpr EnumType operator|(EnumType a, EnumType b)                                                      \
    {                                                                                                          \
        using U = std::underlying_type_t<EnumType>;                                                           \
        return static_cast<EnumType>(static_cast<U>(a) | static_cast<U>(b));                                  \
    }                                                                                                          \
    constexpr EnumType operator&(EnumType a, EnumType b)                                                      \
    {                                                                                                          \
        using U = std::underlying_type_t<EnumType>;                                                           \
        return static_cast<EnumType>(static_cast<U>(a) & static_cast<U>(b));                                  \
    }                                                                                                          \
    constexpr EnumType operator^(EnumType a, EnumType b)                                                      \
    {                                                                                                          \
        using U = std::underlying_type_t<EnumType>;                                                           \
        return static_cast<EnumType>(static_cast<U>(a) ^ static_cast<U>(b));                                  \
    }                                                                                                          \
    constexpr EnumType operator~(EnumType a)                                                                  \
    {                                                                                                          \
        using U = std::underlying_type_t<EnumType>;                                                           \
        return static_cast<EnumType>(~static_cast<U>(a));                                                     \
    }                                                                                                          \
    constexpr EnumType& operator|=(EnumType& a, EnumType b) { return a = a | b; }                             \
    constexpr EnumType& operator&=(EnumType& a, EnumType b) { return a = a & b; }                             \
    constexpr EnumType& operator^=(EnumType& a, EnumType b) { return a = a ^ b; }

namespace VQ::RHI
{
    //! True when every bit of `bits` is set in `flags`.
    template<class E>
    constexpr bool CheckBitsAll(E flags, E bits)
    {
        using U = std::underlying_type_t<E>;
        return (static_cast<U>(flags) & static_cast<U>(bits)) == static_cast<U>(bits);
    }

    //! True when any bit of `bits` is set in `flags`.
    template<class E>
    constexpr bool CheckBitsAny(E flags, E bits)
    {
        using U = std::underlying_type_t<E>;
        return (static_cast<U>(flags) & static_cast<U>(bits)) != 0;
    }

    //! Chains one scalar's raw bytes into a running hash.
    template<class T>
    HashValue64 HashBytesOf(const T& value, HashValue64 seed)
    {
        return TypeHash64(reinterpret_cast<const u8*>(&value), sizeof(T), seed);
    }
} // namespace VQ::RHI
