#pragma once
// The traits façade over the type-identity functions (VqTypeInfo), the rules
// for pointers, and the identities of the container layer's string templates.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>
#include <VqCore/std/unexpect.h>

#include <any>
#include <atomic>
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

        //! Reports an identity asked for while it was being computed on the same thread.
        void ReportIdentityDependsOnItself();

        //! Whether the identity computation in progress on this thread asked, directly or through another, for
        //! a value still being computed.
        struct IdentityComputations
        {
            static inline thread_local bool t_selfReference = false;
        };

        //! An identity value (id or name) computed once, the first time it is asked for.
        //! The value is filled under the language's one-time initialisation guard: a plain store after a test would
        //! let a concurrent first call read it half written. A computation that asks for its own value (a class
        //! taking its identity from a template over itself) would wait on its own guard for ever; it is answered
        //! with the empty value instead, and every computation then in progress on the thread, all of which
        //! depend on it, keeps the empty value: such a type has no identity.
        template<class Tag, class Value>
        class OnceIdentity
        {
        public:
            template<class Compute>
            static const Value& Get(Compute compute)
            {
                if (const Value* ready = s_ready.load(std::memory_order_acquire))
                {
                    return *ready;
                }
                if (t_computing)
                {
                    ReportIdentityDependsOnItself();
                    IdentityComputations::t_selfReference = true;
                    return s_empty;
                }
                static const Value s_value = Run(compute);
                s_ready.store(&s_value, std::memory_order_release);
                return s_value;
            }

        private:
            template<class Compute>
            static Value Run(Compute& compute)
            {
                // A computation that depends on none in progress (the report's own, say) stays whole; one that
                // does passes the mark on to those that wait for it.
                const bool outerSelfReference = IdentityComputations::t_selfReference;
                IdentityComputations::t_selfReference = false;
                t_computing = true;
                Value value = compute();
                t_computing = false;
                const bool selfReference = IdentityComputations::t_selfReference;
                IdentityComputations::t_selfReference = outerSelfReference || selfReference;
                return selfReference ? Value() : value;
            }

            static inline std::atomic<const Value*> s_ready{ nullptr };
            static inline thread_local bool t_computing = false;
            static inline const Value s_empty{};
        };

        template<class T>
        struct PointerIdentityTag
        {
        };
        template<class Instance, class Argument>
        struct TemplateInstanceTag
        {
        };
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
            return Internal::OnceIdentity<VqTypeInfo<Type>, VQ::Uuid>::Get([] { return GetZenoTypeId(Adl{}, VQStd::type_identity<Type>{}); });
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
            return Internal::OnceIdentity<VqTypeInfo<Type>, TypeNameString>::Get([] { return GetZenoTypeName(Adl{}, VQStd::type_identity<Type>{}); })
                .c_str();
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
    };

    template<class Instance, class Argument>
    const char* Internal::TemplateInstanceCachedName(std::string_view prefix)
    {
        return OnceIdentity<TemplateInstanceTag<Instance, Argument>, TypeNameString>::Get(
            [prefix] { return TemplateInstanceTypeName(prefix, { VqTypeInfo<Argument>::Name() }); })
            .c_str();
    }

    template<class T>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<T*>)
    {
        return Internal::OnceIdentity<Internal::PointerIdentityTag<T>, Uuid>::Get([] { return Internal::PointerTypeId(VqTypeInfo<T>::Uuid()); });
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
        return ::VQ::Internal::OnceIdentity<::VQ::Internal::TemplateInstanceTag<ClassName, ArgumentType>, ::VQ::Uuid>::Get( \
            [] { return TYPEINFO_TemplateUuid() + ::VQ::VqTypeInfo<ArgumentType>::Uuid(); });                            \
    }
