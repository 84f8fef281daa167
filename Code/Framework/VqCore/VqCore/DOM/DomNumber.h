#pragma once
// A document value's number as one C++ number type, checked. Values come into
// documents from editors, files and scripts: a double there may be NaN, an
// infinity or far out of a field's range, and converting it with a cast is
// undefined (or, between integers, wraps without a word). NumberAs refuses
// such a value with the reason instead, and anything that is not a number.

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Math/NumberConversion.h>

#include <type_traits>

namespace VQ::Dom::Utils
{
    //! The value as T (an integer, float or double): an integer target drops a double's fraction and
    //! refuses what it cannot hold; a float refuses a finite double beyond its range.
    template<class T>
    NumberConversion::Checked<T> NumberAs(const Value& value)
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "a number type");
        if (value.IsDouble())
        {
            if constexpr (std::is_same_v<T, float>)
            {
                return NumberConversion::ToFloat(value.GetDouble());
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return NumberConversion::Checked<T>::Success(static_cast<T>(value.GetDouble()));
            }
            else
            {
                return NumberConversion::ToInteger<T>(value.GetDouble());
            }
        }
        if (value.IsInt() || value.IsUint())
        {
            if constexpr (std::is_floating_point_v<T>)
            {
                return NumberConversion::Checked<T>::Success(value.IsInt() ? static_cast<T>(value.GetInt64()) : static_cast<T>(value.GetUint64()));
            }
            else
            {
                return value.IsInt() ? NumberConversion::ToInteger<T>(value.GetInt64()) : NumberConversion::ToInteger<T>(value.GetUint64());
            }
        }
        return NumberConversion::Checked<T>::Failure("the value is not a number");
    }
} // namespace VQ::Dom::Utils
