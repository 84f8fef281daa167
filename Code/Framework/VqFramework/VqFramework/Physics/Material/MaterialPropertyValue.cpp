#include <VqFramework/Physics/Material/MaterialPropertyValue.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <array>
#include <cmath>
#include <limits>

namespace Physics
{
    namespace
    {
        template<std::size_t... I>
        std::array<VQ::Uuid, sizeof...(I)> AlternativeIds(std::index_sequence<I...>)
        {
            return { VQ::VqTypeInfo<std::variant_alternative_t<I, MaterialPropertyValue::ValueType>>::Uuid()... };
        }

        // Out-of-range and NaN floats would be undefined behaviour in a plain conversion: they
        // saturate to the target's limits, NaN giving 0.
        template<class Integer>
        Integer TruncateToward0(float value)
        {
            if (std::isnan(value))
            {
                return 0;
            }
            const double truncated = std::trunc(static_cast<double>(value));
            if (truncated <= static_cast<double>(std::numeric_limits<Integer>::min()))
            {
                return std::numeric_limits<Integer>::min();
            }
            if (truncated >= static_cast<double>(std::numeric_limits<Integer>::max()))
            {
                return std::numeric_limits<Integer>::max();
            }
            return static_cast<Integer>(truncated);
        }

        template<class Target>
        bool ConvertScalar(const MaterialPropertyValue::ValueType& source, Target& out)
        {
            if (const bool* b = std::get_if<bool>(&source))
            {
                out = *b ? Target(1) : Target(0);
                return true;
            }
            if (const int* i = std::get_if<int>(&source))
            {
                if constexpr (std::is_same_v<Target, bool>)
                {
                    out = *i != 0;
                }
                else
                {
                    out = static_cast<Target>(*i);
                }
                return true;
            }
            if (const unsigned int* u = std::get_if<unsigned int>(&source))
            {
                if constexpr (std::is_same_v<Target, bool>)
                {
                    out = *u != 0;
                }
                else
                {
                    out = static_cast<Target>(*u);
                }
                return true;
            }
            if (const float* f = std::get_if<float>(&source))
            {
                if constexpr (std::is_same_v<Target, bool>)
                {
                    out = *f != 0.0f;
                }
                else if constexpr (std::is_same_v<Target, int>)
                {
                    out = TruncateToward0<VQ::s32>(*f);
                }
                else if constexpr (std::is_same_v<Target, unsigned int>)
                {
                    out = static_cast<unsigned int>(static_cast<VQ::u64>(TruncateToward0<VQ::s64>(*f)));
                }
                else
                {
                    out = *f;
                }
                return true;
            }
            return false;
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
        using VQ::VqTypeInfo;
        if (typeId == VqTypeInfo<bool>::Uuid())
        {
            bool out = false;
            return ConvertScalar(m_value, out) ? MaterialPropertyValue(out) : *this;
        }
        if (typeId == VqTypeInfo<int>::Uuid())
        {
            int out = 0;
            return ConvertScalar(m_value, out) ? MaterialPropertyValue(out) : *this;
        }
        if (typeId == VqTypeInfo<unsigned int>::Uuid())
        {
            unsigned int out = 0;
            return ConvertScalar(m_value, out) ? MaterialPropertyValue(out) : *this;
        }
        if (typeId == VqTypeInfo<float>::Uuid())
        {
            float out = 0.0f;
            return ConvertScalar(m_value, out) ? MaterialPropertyValue(out) : *this;
        }
        const auto* v2 = std::get_if<VQ::Vector2>(&m_value);
        const auto* v3 = std::get_if<VQ::Vector3>(&m_value);
        const auto* v4 = std::get_if<VQ::Vector4>(&m_value);
        const auto* color = std::get_if<VQ::Color>(&m_value);
        if (typeId == VqTypeInfo<VQ::Vector2>::Uuid())
        {
            if (v3)
            {
                return VQ::Vector2(v3->GetX(), v3->GetY());
            }
            if (v4)
            {
                return VQ::Vector2(v4->GetX(), v4->GetY());
            }
        }
        else if (typeId == VqTypeInfo<VQ::Vector3>::Uuid())
        {
            if (v2)
            {
                return VQ::Vector3(v2->GetX(), v2->GetY(), 0.0f);
            }
            if (v4)
            {
                return VQ::Vector3(v4->GetX(), v4->GetY(), v4->GetZ());
            }
            if (color)
            {
                return VQ::Vector3(color->GetR(), color->GetG(), color->GetB());
            }
        }
        else if (typeId == VqTypeInfo<VQ::Vector4>::Uuid())
        {
            if (v2)
            {
                return VQ::Vector4(v2->GetX(), v2->GetY(), 0.0f, 0.0f);
            }
            if (v3)
            {
                return VQ::Vector4(v3->GetX(), v3->GetY(), v3->GetZ(), 0.0f);
            }
            if (color)
            {
                return VQ::Vector4(color->GetR(), color->GetG(), color->GetB(), color->GetA());
            }
        }
        else if (typeId == VqTypeInfo<VQ::Color>::Uuid())
        {
            if (v3)
            {
                return VQ::Color(v3->GetX(), v3->GetY(), v3->GetZ(), 1.0f);
            }
            if (v4)
            {
                return VQ::Color(v4->GetX(), v4->GetY(), v4->GetZ(), v4->GetW());
            }
        }
        return *this;
    }
} // namespace Physics
