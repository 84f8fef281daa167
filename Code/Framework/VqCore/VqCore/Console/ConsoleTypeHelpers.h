#pragma once
// Conversions between console argument text and console values. Parsers
// return false and leave the value unchanged when the arguments do not hold a
// value of the type; they warn in window "Vq Console" where the text was wrong.

#include <VqCore/Console/ConsoleTypes.h>

#include <cstdio>
#include <limits>
#include <type_traits>

namespace VQ
{
    class Vector2;
    class Vector3;
    class Vector4;
    class Quaternion;
    class Color;
} // namespace VQ

namespace VQ::ConsoleTypeHelpers
{
    bool StringSetToValue(bool& outValue, const ConsoleCommandContainer& arguments);
    bool StringSetToValue(float& outValue, const ConsoleCommandContainer& arguments);
    bool StringSetToValue(double& outValue, const ConsoleCommandContainer& arguments);
    //! The arguments joined with single blanks.
    bool StringSetToValue(CVarFixedString& outValue, const ConsoleCommandContainer& arguments);
    //! One argument per component (a text that is not a number gives 0); extra arguments are ignored. A component
    //! beyond the float range warns and fails, leaving the value unchanged.
    bool StringSetToValue(Vector2& outValue, const ConsoleCommandContainer& arguments);
    bool StringSetToValue(Vector3& outValue, const ConsoleCommandContainer& arguments);
    bool StringSetToValue(Vector4& outValue, const ConsoleCommandContainer& arguments);
    bool StringSetToValue(Quaternion& outValue, const ConsoleCommandContainer& arguments);
    //! Integer arguments are bytes (StringSetToRgbaValue); once any argument holds a point, all four are floats.
    bool StringSetToValue(Color& outValue, const ConsoleCommandContainer& arguments);
    //! Four integers (decimal, 0x hexadecimal or 0 octal), each kept to its low 8 bits as red, green, blue and alpha.
    bool StringSetToRgbaValue(Color& outValue, const ConsoleCommandContainer& arguments);

    namespace Internal
    {
        //! strtoll of the first argument with base 0; warns and fails without digits or on overflow.
        bool ParseSigned(long long& outValue, const ConsoleCommandContainer& arguments, const char* typeName);
        //! strtoull of the first argument with base 0.
        bool ParseUnsigned(unsigned long long& outValue, const ConsoleCommandContainer& arguments, const char* typeName);
        void WarnOutOfRange(const char* outOfRangeMessage, long long value);
        void WarnOutOfRange(const char* outOfRangeMessage, unsigned long long value);

        template<class T>
        constexpr const char* IntegralTypeName()
        {
            constexpr bool isSigned = std::is_signed_v<T>;
            switch (sizeof(T))
            {
            case 1:
                return isSigned ? "int8_t" : "uint8_t";
            case 2:
                return isSigned ? "int16_t" : "uint16_t";
            case 4:
                return isSigned ? "int32_t" : "uint32_t";
            default:
                return isSigned ? "int64_t" : "uint64_t";
            }
        }
    } // namespace Internal

    //! Parses the first argument as an integer (decimal, 0x hexadecimal or 0
    //! octal; trailing text ignored) and stores it when it fits T.
    template<class T>
    bool StringSetToIntegralValue(T& outValue, const ConsoleCommandContainer& arguments, const char* typeName,
        const char* outOfRangeMessage)
    {
        static_assert(std::is_integral_v<T>);
        if constexpr (std::is_signed_v<T>)
        {
            long long parsed = 0;
            if (!Internal::ParseSigned(parsed, arguments, typeName))
            {
                return false;
            }
            if (parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
                parsed > static_cast<long long>(std::numeric_limits<T>::max()))
            {
                Internal::WarnOutOfRange(outOfRangeMessage, parsed);
                return false;
            }
            outValue = static_cast<T>(parsed);
        }
        else
        {
            unsigned long long parsed = 0;
            if (!Internal::ParseUnsigned(parsed, arguments, typeName))
            {
                return false;
            }
            if (parsed > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
            {
                Internal::WarnOutOfRange(outOfRangeMessage, parsed);
                return false;
            }
            outValue = static_cast<T>(parsed);
        }
        return true;
    }

    //! Integers, and enumerations through their underlying type.
    template<class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>
    bool StringSetToValue(T& outValue, const ConsoleCommandContainer& arguments)
    {
        if constexpr (std::is_enum_v<T>)
        {
            using Underlying = std::underlying_type_t<T>;
            Underlying value{};
            if (!StringSetToValue(value, arguments))
            {
                return false;
            }
            outValue = static_cast<T>(value);
            return true;
        }
        else
        {
            const char* message = std::is_signed_v<T> ? "attempted to assign out of range value %lld\n"
                                                      : "attempted to assign out of range value %llu\n";
            return StringSetToIntegralValue(outValue, arguments, Internal::IntegralTypeName<T>(), message);
        }
    }

    void ValueToString(bool value, CVarFixedString& outText);
    void ValueToString(float value, CVarFixedString& outText);
    void ValueToString(double value, CVarFixedString& outText);
    void ValueToString(long long value, CVarFixedString& outText);
    void ValueToString(unsigned long long value, CVarFixedString& outText);
    void ValueToString(const CVarFixedString& value, CVarFixedString& outText);
    //! Floats, and the components of the vectors separated by single blanks, in the shortest text that
    //! reads back as exactly the same value ("0.5", "1e-07", "1e+300").
    void ValueToString(const Vector2& value, CVarFixedString& outText);
    void ValueToString(const Vector3& value, CVarFixedString& outText);
    void ValueToString(const Vector4& value, CVarFixedString& outText);
    void ValueToString(const Quaternion& value, CVarFixedString& outText);
    //! As the vectors, with a decimal point in every component ("1.0 0.0 0.5019608 1.0") so that the text
    //! reads back as floats rather than as bytes.
    void ValueToString(const Color& value, CVarFixedString& outText);

    template<class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>
    void ValueToString(T value, CVarFixedString& outText)
    {
        if constexpr (std::is_enum_v<T>)
        {
            ValueToString(static_cast<std::underlying_type_t<T>>(value), outText);
        }
        else if constexpr (std::is_signed_v<T>)
        {
            ValueToString(static_cast<long long>(value), outText);
        }
        else
        {
            ValueToString(static_cast<unsigned long long>(value), outText);
        }
    }
} // namespace VQ::ConsoleTypeHelpers
