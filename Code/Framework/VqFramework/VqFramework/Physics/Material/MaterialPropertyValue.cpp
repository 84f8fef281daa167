/*
 * Bridges the stored variant to serialization and to type-erased values, leaving the matching of
 * types to VariantValueCast. Neither FromAny nor CastToType tells its caller of a failed
 * conversion, so code that must know checks Is or GetTypeId on the result.
 */
#include <VqFramework/Physics/Material/MaterialPropertyValue.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/VariantValueCast.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <utility>

namespace Physics
{
    void MaterialPropertyValue::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The variant type is reflected ahead of the class whose "Value" field uses it.
            VQ::SerializeGenericTypeInfo<ValueType>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<MaterialPropertyValue>()->Version(1)->Field("Value", &MaterialPropertyValue::m_value);
        }
    }

    MaterialPropertyValue MaterialPropertyValue::FromAny(const VQStd::any& value)
    {
        if (!value.has_value())
        {
            return {};
        }
        ValueType held;
        if (VQ::VariantValueCast::FromAny(value, held))
        {
            return MaterialPropertyValue(std::move(held));
        }
        VQ_Warning("MaterialPropertyValue", false, "Cannot convert any to variant. Type in any is: %s.",
            VQ::Serialize::GetAnyTypeId(value).ToString<VQStd::string>().c_str());
        return {};
    }

    VQStd::any MaterialPropertyValue::ToAny(const MaterialPropertyValue& value)
    {
        // The visitor is instantiated per alternative, so the any holds the plain type and not the
        // variant: a stored 0.5f comes out as an any of float.
        return std::visit(
            [&value](const auto& held) -> VQStd::any
            {
                using Held = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<Held, std::monostate>)
                {
                    VQ_Assert(false, "Unexpected type in variant: %s.", value.GetTypeId().ToString<VQStd::string>().c_str());
                    return {};
                }
                else
                {
                    return VQStd::any(held);
                }
            },
            value.m_value);
    }

    VQ::Uuid MaterialPropertyValue::GetTypeId() const
    {
        // The table is read by variant index, so its order must follow ValueType: bool is entry 1,
        // float entry 4.
        return VQ::VariantValueCast::AlternativeTypeIds<ValueType>()[m_value.index()];
    }

    MaterialPropertyValue MaterialPropertyValue::CastToType(const VQ::Uuid& typeId) const
    {
        ValueType converted;
        // The cast writes into a local, so a failed one cannot disturb the held value.
        return VQ::VariantValueCast::Cast(m_value, typeId, converted) ? MaterialPropertyValue(converted) : *this;
    }
} // namespace Physics
