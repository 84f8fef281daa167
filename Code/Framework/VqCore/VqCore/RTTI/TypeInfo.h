#pragma once
// The traits façade over the type-identity functions (VqTypeInfo), the rules
// for pointers, and the identities of the container layer's string templates.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>
#include <VqCore/std/unexpect.h>

#include <any>
#include <string>
#include <type_traits>
#include <variant>

namespace VQ
{
    enum TypeTraits : u64
    {
        TypeTraits_IsSigned = 0x1,
        TypeTraits_IsUnsigned = 0x2,
        TypeTraits_IsEnum = 0x4,
    };

    //! Pointers: id(T) + the pointer marker, computed once.
    template<class T>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<T*>);
    template<class T>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<T*>);

    //! The container layer's type-erased value.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<std::any>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<std::any>);

    //! The container layer's empty alternative of variants.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<std::monostate>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<std::monostate>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::unexpect_t>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::unexpect_t>);

    // The string templates of the container layer. Their instance ids follow
    // the template rule: argument ids folded left, then + the template's id.
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<std::char_traits<char>>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<std::char_traits<char>>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<std::char_traits<char>>);
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::string_view>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::string_view>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::string_view>);
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::string>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::string>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::string>);

    namespace Internal
    {
        //! Id and name of the fixed string of char holding at most capacity characters.
        Uuid FixedStringTypeId(std::size_t capacity);
        TypeNameString FixedStringTypeName(std::size_t capacity);

        //! Template ids and name prefixes of the container layer's string templates.
        Uuid CharTraitsTemplateId();
        Uuid BasicStringViewTemplateId();
        Uuid BasicStringTemplateId();
        Uuid FixedStringTemplateId();
        //! The id of VQStd::allocator, the third argument of the standard string.
        Uuid StdAllocatorTypeId();

        template<class T>
        concept HasClassTemplateId = requires { GetZenoClassTemplateId(Adl{}, VQStd::type_identity<T>{}); };

        //! "Prefix<argument name>", built once per instance.
        template<class Instance, class Argument>
        const char* TemplateInstanceCachedName(std::string_view prefix);
    } // namespace Internal

    template<std::size_t Capacity>
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::basic_fixed_string<char, Capacity>>)
    {
        return Internal::FixedStringTemplateId();
    }

    template<std::size_t Capacity>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::basic_fixed_string<char, Capacity>>)
    {
        static const Uuid s_id = Internal::FixedStringTypeId(Capacity);
        return s_id;
    }

    template<std::size_t Capacity>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::basic_fixed_string<char, Capacity>>)
    {
        return Internal::FixedStringTypeName(Capacity);
    }

    //! Class templates over one type that declare their template id.
    template<class T>
    concept HasTemplateTypeInfoStatics = requires {
        { T::TYPEINFO_TemplateUuid() } -> std::convertible_to<Uuid>;
    };

    template<HasTemplateTypeInfoStatics T>
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<T>)
    {
        return T::TYPEINFO_TemplateUuid();
    }

    template<class T>
    class VqTypeInfo
    {
        using Type = std::remove_cvref_t<T>;

    public:
        static VQ::Uuid Uuid() { return GetCanonicalTypeId(); }

        static VQ::Uuid GetCanonicalTypeId()
        {
            // Deterministic, so concurrent first calls store the same value.
            if (s_canonicalTypeId.IsNull())
            {
                s_canonicalTypeId = GetZenoTypeId(Adl{}, VQStd::type_identity<Type>{});
            }
            return s_canonicalTypeId;
        }

        static VQ::Uuid GetTemplateId()
        {
            if constexpr (Internal::HasClassTemplateId<Type>)
            {
                return GetZenoClassTemplateId(Adl{}, VQStd::type_identity<Type>{});
            }
            else
            {
                return VQ::Uuid();
            }
        }

        static VQ::Uuid GetPointeeTypeId()
        {
            if constexpr (std::is_pointer_v<Type>)
            {
                return VqTypeInfo<std::remove_pointer_t<Type>>::Uuid();
            }
            else
            {
                return VQ::Uuid();
            }
        }

        static const char* Name()
        {
            if (s_typeNameString.empty())
            {
                s_typeNameString = GetZenoTypeName(Adl{}, VQStd::type_identity<Type>{});
            }
            return s_typeNameString.c_str();
        }

        static u64 GetTypeTraits()
        {
            if constexpr (std::is_enum_v<Type>)
            {
                return TypeTraits_IsEnum |
                    (std::is_signed_v<std::underlying_type_t<Type>> ? TypeTraits_IsSigned : TypeTraits_IsUnsigned);
            }
            else if constexpr (std::is_arithmetic_v<Type>)
            {
                return std::is_signed_v<Type> ? TypeTraits_IsSigned : TypeTraits_IsUnsigned;
            }
            else
            {
                return 0;
            }
        }

        static std::size_t Size()
        {
            // A function type (the pointee of a function pointer) has no size either.
            if constexpr (std::is_void_v<Type> || std::is_function_v<Type>)
            {
                return 0;
            }
            else
            {
                return sizeof(Type);
            }
        }

    private:
        static inline VQ::Uuid s_canonicalTypeId;
        static inline TypeNameString s_typeNameString;
    };

    template<class Instance, class Argument>
    const char* Internal::TemplateInstanceCachedName(std::string_view prefix)
    {
        static const TypeNameString s_name = TemplateInstanceTypeName(prefix, { VqTypeInfo<Argument>::Name() });
        return s_name.c_str();
    }

    template<class T>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<T*>)
    {
        static Uuid s_id;
        if (s_id.IsNull())
        {
            s_id = Internal::PointerTypeId(VqTypeInfo<T>::Uuid());
        }
        return s_id;
    }

    template<class T>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<T*>)
    {
        TypeNameString name(VqTypeInfo<T>::Name());
        name += '*';
        return name;
    }
} // namespace VQ

//! Inside the body of a class template over one type: the template's id, and
//! the instance's id = template id + the argument's id (template first).
#define VQ_TYPE_INFO_TEMPLATE(ClassName, TemplateUuidString, ArgumentType)                                              \
    static const char* TYPEINFO_Name()                                                                                   \
    {                                                                                                                    \
        return ::VQ::Internal::TemplateInstanceCachedName<ClassName, ArgumentType>(#ClassName "<");                      \
    }                                                                                                                    \
    static ::VQ::Uuid TYPEINFO_TemplateUuid()                                                                            \
    {                                                                                                                    \
        static const ::VQ::Uuid s_id = ::VQ::Uuid::CreateString(TemplateUuidString);                                     \
        return s_id;                                                                                                     \
    }                                                                                                                    \
    static ::VQ::Uuid TYPEINFO_Uuid()                                                                                    \
    {                                                                                                                    \
        static const ::VQ::Uuid s_id = TYPEINFO_TemplateUuid() + ::VQ::VqTypeInfo<ArgumentType>::Uuid();                 \
        return s_id;                                                                                                     \
    }
