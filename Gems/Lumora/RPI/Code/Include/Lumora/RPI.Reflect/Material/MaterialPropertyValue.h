#pragma once
// The one value type of the material system: a property's default in a
// material type, the value a material stores, the runtime value of a property
// collection, and what version updates and functor scripts read and write.
// The order of the alternatives is stored in the products ("Value1" is the
// empty value, "Value2" bool, ... "Value13" the sampler state) and must not
// change. Conversions are lenient: FromAny of a type that is not an
// alternative warns and gives the empty value, and CastToType without a rule
// returns an unchanged copy, so callers compare the result's type id.

#include <Lumora/RHI.Reflect/SamplerState.h>
#include <Lumora/RPI.Reflect/Image/ImageInstance.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialPropertyValue
    {
    public:
        VQ_TYPE_INFO(VQ::RPI::MaterialPropertyValue, "{59815051-BBA2-4C6A-A414-A82834A84CB2}");

        using ValueType = VQStd::variant<std::monostate, bool, int32_t, uint32_t, float, VQ::Vector2, VQ::Vector3, VQ::Vector4,
            VQ::Color, VQ::Data::Asset<ImageAsset>, VQ::Data::Instance<Image>, VQStd::string, VQ::RHI::SamplerState>;

        //! Registers the variant and the class with a serialize context; ignores every other context.
        static void Reflect(VQ::ReflectContext* context);

        MaterialPropertyValue() = default;
        template<class T,
            class = std::enable_if_t<std::is_constructible_v<ValueType, T&&> && !std::is_same_v<std::decay_t<T>, MaterialPropertyValue>>>
        MaterialPropertyValue(T&& value)
            : m_value(std::forward<T>(value))
        {
        }

        //! The value the any holds when its type is exactly an alternative (a double becomes the nearest
        //! float, image asset references are re-typed through the asset catalog); empty otherwise.
        static MaterialPropertyValue FromAny(const VQStd::any& value);
        //! A copy of the held alternative; an empty any for the empty value.
        static VQStd::any ToAny(const MaterialPropertyValue& value);

        //! The type id of the held alternative; that of std::monostate when empty.
        VQ::Uuid GetTypeId() const;
        //! A copy converted to the type of `typeId` among the scalars or among the vectors and colour;
        //! an unchanged copy where no rule exists.
        MaterialPropertyValue CastToType(const VQ::Uuid& typeId) const;

        bool IsValid() const { return m_value.index() != 0; }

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
        ValueType& GetVariant() { return m_value; }

        //! The same alternative with the same payload: asset references by asset id, image instances by pointer.
        bool operator==(const MaterialPropertyValue& other) const;
        bool operator!=(const MaterialPropertyValue& other) const { return !(*this == other); }

    private:
        ValueType m_value;
    };
} // namespace VQ::RPI
