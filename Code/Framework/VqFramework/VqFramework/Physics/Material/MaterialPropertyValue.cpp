#include <VqFramework/Physics/Material/MaterialPropertyValue.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/VariantValueCast.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <array>

namespace Physics
{
    namespace
    {
        template<std::size_t... I>
        std::array<VQ::Uuid, sizeof...(I)> AlternativeIds(std::index_sequence<I...>)
        {
            return { VQ::VqTypeInfo<std::variant_alternative_t<I, MaterialPropertyValue::ValueType>>::Uuid()... };
        }
    } // namespace

    void MaterialPropertyValue::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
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
        if (const bool* b = VQStd::any_cast<bool>(&value))
        {
            return *b;
        }
        if (const int* i = VQStd::any_cast<int>(&value))
        {
            return *i;
        }
        if (const unsigned int* u = VQStd::any_cast<unsigned int>(&value))
        {
            return *u;
        }
        if (const float* f = VQStd::any_cast<float>(&value))
        {
            return *f;
        }
        if (const double* d = VQStd::any_cast<double>(&value))
        {
            return static_cast<float>(*d);
        }
        if (const VQ::Vector2* v2 = VQStd::any_cast<VQ::Vector2>(&value))
        {
            return *v2;
        }
        if (const VQ::Vector3* v3 = VQStd::any_cast<VQ::Vector3>(&value))
        {
            return *v3;
        }
        if (const VQ::Vector4* v4 = VQStd::any_cast<VQ::Vector4>(&value))
        {
            return *v4;
        }
        if (const VQ::Color* c = VQStd::any_cast<VQ::Color>(&value))
        {
            return *c;
        }
        if (const VQStd::string* s = VQStd::any_cast<VQStd::string>(&value))
        {
            return *s;
        }
        VQ_Warning("MaterialPropertyValue", false, "Cannot convert any to variant. Type in any is: %s.",
            VQ::Serialize::GetAnyTypeId(value).ToString<VQStd::string>().c_str());
        return {};
    }

    VQStd::any MaterialPropertyValue::ToAny(const MaterialPropertyValue& value)
    {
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
        static const auto s_ids = AlternativeIds(std::make_index_sequence<std::variant_size_v<ValueType>>{});
        return s_ids[m_value.index()];
    }

    MaterialPropertyValue MaterialPropertyValue::CastToType(const VQ::Uuid& typeId) const
    {
        ValueType converted;
        return VQ::VariantValueCast::Cast(m_value, typeId, converted) ? MaterialPropertyValue(converted) : *this;
    }
} // namespace Physics
