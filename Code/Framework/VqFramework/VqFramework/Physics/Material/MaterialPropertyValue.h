#pragma once
// The value of one named property of a physics material asset: empty, or one
// of the scalar, vector, colour and text types a property can take. Values
// cross the type-erased world through FromAny and ToAny, and CastToType
// converts leniently: a conversion that does not exist gives the value back
// unchanged, so callers can always ask for the type they want.

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace Physics
{
    class MaterialPropertyValue
    {
    public:
        VQ_TYPE_INFO(Physics::MaterialPropertyValue, "{2D9822B6-B4AD-4635-87FD-08F857EEB152}");
        VQ_CLASS_ALLOCATOR(MaterialPropertyValue, VQ::SystemAllocator);

        //! The stored alternatives; their order is the variant index written to files.
        using ValueType = VQStd::variant<std::monostate, bool, int, unsigned int, float, VQ::Vector2, VQ::Vector3, VQ::Vector4,
            VQ::Color, VQStd::string>;

        static void Reflect(VQ::ReflectContext* context);

        MaterialPropertyValue() = default;
        template<class T, class = std::enable_if_t<std::is_constructible_v<ValueType, T&&> &&
                              !std::is_same_v<std::decay_t<T>, MaterialPropertyValue>>>
        MaterialPropertyValue(T&& value)
            : m_value(std::forward<T>(value))
        {
        }

        //! Empty for an empty any, and with a warning for a type that is not one of the alternatives;
        //! a double becomes the nearest float.
        static MaterialPropertyValue FromAny(const VQStd::any& value);
        //! A copy of the held value; empty, with an assertion, for the empty value.
        static VQStd::any ToAny(const MaterialPropertyValue& value);

        //! The type id of the held alternative (that of std::monostate when empty).
        VQ::Uuid GetTypeId() const;
        //! A copy converted to the type of that id where a conversion exists, else an unchanged copy.
        MaterialPropertyValue CastToType(const VQ::Uuid& typeId) const;

        template<class T>
        bool Is() const
        {
            return std::holds_alternative<T>(m_value);
        }
        template<class T>
        const T& GetValue() const
        {
            return std::get<T>(m_value);
        }
        const ValueType& GetVariant() const { return m_value; }

        bool operator==(const MaterialPropertyValue& other) const { return m_value == other.m_value; }
        bool operator!=(const MaterialPropertyValue& other) const { return !(*this == other); }

    private:
        ValueType m_value;
    };
} // namespace Physics
