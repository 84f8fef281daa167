#pragma once
// The lenient conversions shared by the property-value variants (physics and
// render materials): from a type-erased value to the alternative it holds,
// the type ids of the alternatives, and casts among bool, int, unsigned int
// and float, and among Vector2, Vector3, Vector4 and Color. Whether a rule
// exists is the answer; a caller without a rule keeps its value unchanged.
// For the casts the variant must hold all eight of those types among its
// alternatives.
//
// Rules: bool from a number is "not zero" (a NaN is true); an integer from
// bool is 1 or 0; int from unsigned and unsigned from int keep the 32 bits;
// an integer from a float is truncated toward zero, an unsigned one through a
// signed 64-bit integer whose low 32 bits it keeps (-1.0 gives 4294967295),
// and floats outside the range saturate instead of being undefined; a
// vector drops or zero-fills components; Color from Vector3 gets alpha 1;
// Vector2 and Color do not convert into each other.

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

namespace VQ::VariantValueCast
{
    namespace Internal
    {
        template<class Integer>
        Integer TruncateTowardZero(float value)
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

        template<class Target, class Variant>
        bool CastScalar(const Variant& source, Variant& out)
        {
            return std::visit(
                [&out](const auto& held) -> bool
                {
                    using Held = std::decay_t<decltype(held)>;
                    if constexpr (std::is_same_v<Held, bool>)
                    {
                        out.template emplace<Target>(static_cast<Target>(held ? 1 : 0));
                        return true;
                    }
                    else if constexpr (std::is_same_v<Held, int> || std::is_same_v<Held, unsigned int>)
                    {
                        if constexpr (std::is_same_v<Target, bool>)
                        {
                            out.template emplace<Target>(held != 0);
                        }
                        else
                        {
                            out.template emplace<Target>(static_cast<Target>(held));
                        }
                        return true;
                    }
                    else if constexpr (std::is_same_v<Held, float>)
                    {
                        if constexpr (std::is_same_v<Target, bool>)
                        {
                            out.template emplace<Target>(held != 0.0f);
                        }
                        else if constexpr (std::is_same_v<Target, int>)
                        {
                            out.template emplace<Target>(TruncateTowardZero<int32_t>(held));
                        }
                        else if constexpr (std::is_same_v<Target, unsigned int>)
                        {
                            out.template emplace<Target>(static_cast<unsigned int>(static_cast<uint64_t>(TruncateTowardZero<int64_t>(held))));
                        }
                        else
                        {
                            out.template emplace<Target>(held);
                        }
                        return true;
                    }
                    else
                    {
                        return false;
                    }
                },
                source);
        }

        template<class Variant>
        bool CastVector(const Variant& source, const Uuid& targetId, Variant& out)
        {
            const auto* v2 = std::get_if<Vector2>(&source);
            const auto* v3 = std::get_if<Vector3>(&source);
            const auto* v4 = std::get_if<Vector4>(&source);
            const auto* color = std::get_if<Color>(&source);
            if (targetId == VqTypeInfo<Vector2>::Uuid())
            {
                if (v2)
                {
                    out = *v2;
                }
                else if (v3)
                {
                    out = Vector2(v3->GetX(), v3->GetY());
                }
                else if (v4)
                {
                    out = Vector2(v4->GetX(), v4->GetY());
                }
                return v2 || v3 || v4;
            }
            if (targetId == VqTypeInfo<Vector3>::Uuid())
            {
                if (color)
                {
                    out = Vector3(color->GetR(), color->GetG(), color->GetB());
                }
                else if (v2)
                {
                    out = Vector3(v2->GetX(), v2->GetY(), 0.0f);
                }
                else if (v3)
                {
                    out = *v3;
                }
                else if (v4)
                {
                    out = Vector3(v4->GetX(), v4->GetY(), v4->GetZ());
                }
                return color || v2 || v3 || v4;
            }
            if (targetId == VqTypeInfo<Vector4>::Uuid())
            {
                if (color)
                {
                    out = Vector4(color->GetR(), color->GetG(), color->GetB(), color->GetA());
                }
                else if (v2)
                {
                    out = Vector4(v2->GetX(), v2->GetY(), 0.0f, 0.0f);
                }
                else if (v3)
                {
                    out = Vector4(v3->GetX(), v3->GetY(), v3->GetZ(), 0.0f);
                }
                else if (v4)
                {
                    out = *v4;
                }
                return color || v2 || v3 || v4;
            }
            if (targetId == VqTypeInfo<Color>::Uuid())
            {
                if (v3)
                {
                    out = Color(v3->GetX(), v3->GetY(), v3->GetZ(), 1.0f);
                }
                else if (v4)
                {
                    out = Color(v4->GetX(), v4->GetY(), v4->GetZ(), v4->GetW());
                }
                return v3 || v4;
            }
            return false;
        }

        template<class T, class Variant>
        struct IsAlternative;
        template<class T, class... Alternatives>
        struct IsAlternative<T, std::variant<Alternatives...>> : std::bool_constant<(std::is_same_v<T, Alternatives> || ...)>
        {
        };

        template<class Variant, std::size_t... I>
        bool HeldAlternative(const VQStd::any& value, Variant& out, std::index_sequence<I...>)
        {
            const auto take = [&value, &out](auto index) -> bool
            {
                using Alternative = std::variant_alternative_t<decltype(index)::value, Variant>;
                if constexpr (std::is_same_v<Alternative, std::monostate>)
                {
                    return false;
                }
                else
                {
                    const Alternative* held = VQStd::any_cast<Alternative>(&value);
                    if (held)
                    {
                        out.template emplace<decltype(index)::value>(*held);
                    }
                    return held != nullptr;
                }
            };
            return (take(std::integral_constant<std::size_t, I>{}) || ...);
        }

        template<class Variant, std::size_t... I>
        std::array<Uuid, sizeof...(I)> AlternativeIds(std::index_sequence<I...>)
        {
            return { VqTypeInfo<std::variant_alternative_t<I, Variant>>::Uuid()... };
        }
    } // namespace Internal

    //! Writes the alternative the any holds exactly into `out` (a double as the nearest float, where float is an
    //! alternative; never the empty alternative) and returns true; false, leaving `out` alone, for anything else.
    template<class Variant>
    bool FromAny(const VQStd::any& value, Variant& out)
    {
        if (Internal::HeldAlternative(value, out, std::make_index_sequence<std::variant_size_v<Variant>>{}))
        {
            return true;
        }
        if constexpr (Internal::IsAlternative<float, Variant>::value)
        {
            if (const double* number = VQStd::any_cast<double>(&value))
            {
                out.template emplace<float>(static_cast<float>(*number));
                return true;
            }
        }
        return false;
    }

    //! The type id of each alternative (the empty one's too), by index.
    template<class Variant>
    const std::array<Uuid, std::variant_size_v<Variant>>& AlternativeTypeIds()
    {
        // A function-local static is built once under the language's initialisation guard.
        static const auto s_ids = Internal::AlternativeIds<Variant>(std::make_index_sequence<std::variant_size_v<Variant>>{});
        return s_ids;
    }

    //! Writes `source` converted to the type of `targetId` into `out` and returns true where a
    //! rule exists; returns false, leaving `out` alone, otherwise.
    template<class Variant>
    bool Cast(const Variant& source, const Uuid& targetId, Variant& out)
    {
        if (targetId == VqTypeInfo<bool>::Uuid())
        {
            return Internal::CastScalar<bool>(source, out);
        }
        if (targetId == VqTypeInfo<int>::Uuid())
        {
            return Internal::CastScalar<int>(source, out);
        }
        if (targetId == VqTypeInfo<unsigned int>::Uuid())
        {
            return Internal::CastScalar<unsigned int>(source, out);
        }
        if (targetId == VqTypeInfo<float>::Uuid())
        {
            return Internal::CastScalar<float>(source, out);
        }
        return Internal::CastVector(source, targetId, out);
    }
} // namespace VQ::VariantValueCast
