#pragma once
// Run-time type information of reflected classes without the language's RTTI.
// VQ_RTTI(Class, "{id}", Bases...) inside a class body gives it its id and name
// statics and the six virtual operations, in this slot order: RTTI_GetType,
// RTTI_GetTypeName, RTTI_IsTypeOf, RTTI_EnumTypes and RTTI_AddressOf (const,
// then non-const). A cast to a reflected type T is RTTI_AddressOf(T's id).
// IRttiHelper hands a type's identity to code that does not know it statically.

#include <VqCore/RTTI/TypeInfo.h>

#include <mutex>
#include <type_traits>

namespace VQ
{
    using RTTI_EnumCallback = void (*)(const Uuid& typeId, void* userData);

    template<class T>
    concept HasFullRtti = requires(const T& object, const Uuid& id) {
        { T::RTTI_Type() } -> std::convertible_to<Uuid>;
        { object.RTTI_AddressOf(id) } -> std::convertible_to<const void*>;
    };

    namespace Internal
    {
        template<class... Bases>
        bool RttiIsContainTypeOfBases(const Uuid& id)
        {
            return (Bases::RTTI_IsContainType(id) || ...);
        }

        template<class... Bases>
        void RttiEnumHierarchyOfBases(RTTI_EnumCallback callback, void* userData)
        {
            (Bases::RTTI_EnumHierarchy(callback, userData), ...);
        }

        template<class Class, class... Bases>
        const void* RttiAddressOfBases(const Class* object, const Uuid& id)
        {
            VQ_UNUSED(object); // no bases: nothing to search
            VQ_UNUSED(id);
            const void* address = nullptr;
            ((address == nullptr ? (address = static_cast<const Bases*>(object)->Bases::RTTI_AddressOf(id)) : address), ...);
            return address;
        }

        //! The class's name, cached on first use.
        template<class Class>
        const char* RttiCachedTypeName()
        {
            static const TypeNameString s_name(Class::TYPEINFO_Name());
            return s_name.c_str();
        }
    } // namespace Internal

    //! A type's identity for code that only knows it at run time.
    class IRttiHelper
    {
    public:
        virtual ~IRttiHelper() = default;
        virtual Uuid GetInstanceTypeId(const void* instance) const = 0;
        virtual const char* GetInstanceTypeName(const void* instance) const = 0;
        virtual const void* Cast(const void* instance, const Uuid& asType) const = 0;
        virtual void* Cast(void* instance, const Uuid& asType) const = 0;
        virtual Uuid GetTypeId() const = 0;
        virtual Uuid GetTemplateTypeId() const = 0;
        virtual bool IsTypeOf(const Uuid& id) const = 0;
        virtual bool IsAbstract() const = 0;
        virtual bool HasFullRtti() const = 0;
        virtual void EnumHierarchy(RTTI_EnumCallback callback, void* userData = nullptr) const = 0;
        virtual u64 GetTypeTraits() const = 0;
        virtual std::size_t GetTypeSize() const = 0;
    };

    namespace Internal
    {
        template<class T>
        class RttiHelper final : public IRttiHelper
        {
        public:
            Uuid GetInstanceTypeId(const void* instance) const override
            {
                return instance ? static_cast<const T*>(instance)->RTTI_GetType() : T::RTTI_Type();
            }
            const char* GetInstanceTypeName(const void* instance) const override
            {
                return instance ? static_cast<const T*>(instance)->RTTI_GetTypeName() : T::RTTI_TypeName();
            }
            const void* Cast(const void* instance, const Uuid& asType) const override
            {
                return instance ? static_cast<const T*>(instance)->RTTI_AddressOf(asType) : nullptr;
            }
            void* Cast(void* instance, const Uuid& asType) const override
            {
                return instance ? static_cast<T*>(instance)->RTTI_AddressOf(asType) : nullptr;
            }
            Uuid GetTypeId() const override { return T::RTTI_Type(); }
            Uuid GetTemplateTypeId() const override { return VqTypeInfo<T>::GetTemplateId(); }
            bool IsTypeOf(const Uuid& id) const override { return T::RTTI_IsContainType(id); }
            bool IsAbstract() const override { return std::is_abstract_v<T>; }
            bool HasFullRtti() const override { return true; }
            void EnumHierarchy(RTTI_EnumCallback callback, void* userData) const override { T::RTTI_EnumHierarchy(callback, userData); }
            u64 GetTypeTraits() const override { return VqTypeInfo<T>::GetTypeTraits(); }
            std::size_t GetTypeSize() const override { return VqTypeInfo<T>::Size(); }
        };

        template<class T>
        class TypeInfoOnlyRttiHelper final : public IRttiHelper
        {
        public:
            Uuid GetInstanceTypeId(const void*) const override { return VqTypeInfo<T>::Uuid(); }
            const char* GetInstanceTypeName(const void*) const override { return VqTypeInfo<T>::Name(); }
            const void* Cast(const void* instance, const Uuid& asType) const override
            {
                return asType == VqTypeInfo<T>::Uuid() ? instance : nullptr;
            }
            void* Cast(void* instance, const Uuid& asType) const override { return asType == VqTypeInfo<T>::Uuid() ? instance : nullptr; }
            Uuid GetTypeId() const override { return VqTypeInfo<T>::Uuid(); }
            Uuid GetTemplateTypeId() const override { return VqTypeInfo<T>::GetTemplateId(); }
            bool IsTypeOf(const Uuid& id) const override { return id == VqTypeInfo<T>::Uuid(); }
            bool IsAbstract() const override { return false; }
            bool HasFullRtti() const override { return false; }
            void EnumHierarchy(RTTI_EnumCallback callback, void* userData) const override { callback(VqTypeInfo<T>::Uuid(), userData); }
            u64 GetTypeTraits() const override { return VqTypeInfo<T>::GetTypeTraits(); }
            std::size_t GetTypeSize() const override { return VqTypeInfo<T>::Size(); }
        };
    } // namespace Internal

    //! The helper of T: the full one for classes with run-time type information.
    template<class T>
    const IRttiHelper* GetRttiHelper()
    {
        if constexpr (HasFullRtti<T>)
        {
            static const Internal::RttiHelper<T> s_helper;
            return &s_helper;
        }
        else
        {
            static const Internal::TypeInfoOnlyRttiHelper<T> s_helper;
            return &s_helper;
        }
    }

    //! Cast of a reflected object to the reflected type T, null when unrelated.
    template<class T, class U>
    T* RttiCast(U* object)
    {
        return object ? static_cast<T*>(object->RTTI_AddressOf(VqTypeInfo<T>::Uuid())) : nullptr;
    }
} // namespace VQ

#define VQ_RTTI(ClassName, UuidString, ...)                                                                         \
    VQ_TYPE_INFO(ClassName, UuidString)                                                                              \
    VQ_RTTI_NO_TYPE_INFO_DECL(ClassName __VA_OPT__(, ) __VA_ARGS__)

//! The run-time type operations of a class that declares its TYPEINFO statics
//! itself (class templates whose id combines the template's and its arguments').
#define VQ_RTTI_NO_TYPE_INFO_DECL(ClassName, ...)                                                                    \
    static ::VQ::Uuid RTTI_Type() { return TYPEINFO_Uuid(); }                                                        \
    static const char* RTTI_TypeName() { return ::VQ::Internal::RttiCachedTypeName<ClassName>(); }                   \
    static bool RTTI_IsContainType(const ::VQ::Uuid& id)                                                             \
    {                                                                                                                \
        return id == RTTI_Type() __VA_OPT__(|| ::VQ::Internal::RttiIsContainTypeOfBases<__VA_ARGS__>(id));           \
    }                                                                                                                \
    static void RTTI_EnumHierarchy(::VQ::RTTI_EnumCallback callback, void* userData)                                 \
    {                                                                                                                \
        callback(RTTI_Type(), userData);                                                                             \
        __VA_OPT__(::VQ::Internal::RttiEnumHierarchyOfBases<__VA_ARGS__>(callback, userData);)                      \
    }                                                                                                                \
    virtual ::VQ::Uuid RTTI_GetType() const { return RTTI_Type(); }                                                  \
    virtual const char* RTTI_GetTypeName() const { return RTTI_TypeName(); }                                         \
    virtual bool RTTI_IsTypeOf(const ::VQ::Uuid& id) const { return RTTI_IsContainType(id); }                        \
    virtual void RTTI_EnumTypes(::VQ::RTTI_EnumCallback callback, void* userData) { RTTI_EnumHierarchy(callback, userData); } \
    virtual const void* RTTI_AddressOf(const ::VQ::Uuid& id) const                                                   \
    {                                                                                                                \
        if (id == RTTI_Type())                                                                                       \
        {                                                                                                            \
            return this;                                                                                             \
        }                                                                                                            \
        return ::VQ::Internal::RttiAddressOfBases<ClassName __VA_OPT__(, ) __VA_ARGS__>(this, id);                    \
    }                                                                                                                \
    virtual void* RTTI_AddressOf(const ::VQ::Uuid& id)                                                               \
    {                                                                                                                \
        return const_cast<void*>(static_cast<const ClassName*>(this)->ClassName::RTTI_AddressOf(id));                \
    }
