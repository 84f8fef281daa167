#pragma once
// A typed index: an unsigned index whose null value has all bits set, tagged
// with a namespace type so that indices of different lists do not mix. The
// typed indices of shader inputs are handles over 32 bits. Its reflection
// (HandleReflect.h) stays out of this header.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/RTTI/TypeInfo.h>

#include <functional>
#include <limits>
#include <type_traits>

namespace VQ::RHI
{
    struct DefaultNamespaceType
    {
        VQ_TYPE_INFO(DefaultNamespaceType, "{51372F60-2387-4D98-A66C-E6F0D6881087}")
    };

    template<class T = uint32_t, class NamespaceType = DefaultNamespaceType>
    struct Handle
    {
        static_assert(std::is_unsigned_v<T>, "a handle indexes with an unsigned type");

        using IndexType = T;
        static constexpr T NullIndex = std::numeric_limits<T>::max();

        static const char* TYPEINFO_Name()
        {
            static const TypeNameString s_name = VQ::Internal::TemplateInstanceTypeName(
                "Handle<", { VQ::VqTypeInfo<T>::Name(), VQ::VqTypeInfo<NamespaceType>::Name() });
            return s_name.c_str();
        }
        static VQ::Uuid TYPEINFO_Uuid()
        {
            // The template's id followed by its arguments' ids, themselves combined first to last.
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{273A36DB-D62B-45EB-9E05-E097EE9743BB}") +
                (VQ::VqTypeInfo<T>::Uuid() + VQ::VqTypeInfo<NamespaceType>::Uuid());
            return s_id;
        }
        //! Defined in HandleReflect.h: the serialized field "m_index" and the script methods.
        static void Reflect(VQ::ReflectContext* context);

        constexpr Handle() = default;
        template<class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
        constexpr explicit Handle(I index)
            : m_index(static_cast<T>(index))
        {
        }

        constexpr bool operator==(const Handle& other) const { return m_index == other.m_index; }
        constexpr bool operator!=(const Handle& other) const { return m_index != other.m_index; }
        constexpr bool operator<(const Handle& other) const { return m_index < other.m_index; }
        constexpr bool operator>(const Handle& other) const { return m_index > other.m_index; }
        constexpr bool operator<=(const Handle& other) const { return m_index <= other.m_index; }

        constexpr void Reset() { m_index = NullIndex; }
        constexpr T GetIndex() const { return m_index; }
        constexpr bool IsNull() const { return m_index == NullIndex; }
        constexpr bool IsValid() const { return m_index != NullIndex; }

        T m_index = NullIndex;
    };
} // namespace VQ::RHI

// Handles key the renderer's hashed sets (owned shader options, for one).
template<class T, class NamespaceType>
struct std::hash<VQ::RHI::Handle<T, NamespaceType>>
{
    size_t operator()(const VQ::RHI::Handle<T, NamespaceType>& handle) const noexcept { return std::hash<T>()(handle.GetIndex()); }
};
