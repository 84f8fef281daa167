#pragma once
// The range-checked casts and integer text readers that every numeric JSON
// load goes through. A cast writes its target only when the value fits and
// tells the load's issue callback either way; the text readers accept an
// optional sign and the 0x, 0b and 0 base prefixes.

#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace VQ::SerializerInternal
{
    //! The name failure messages give a source or target type.
    template<class T>
    const char* NumberTypeName()
    {
        static const TypeNameString s_name = VqTypeInfo<T>::Name();
        return s_name.c_str();
    }

    template<class Target, class Source>
    bool FitsNumber(Source value)
    {
        if constexpr (std::is_floating_point_v<Target>)
        {
            if constexpr (std::is_floating_point_v<Source>)
            {
                // NaN (the text "nan" reads as one) is refused as well: a JSON writer has no form for it, so a
                // document holding it could never be saved again.
                const double limit = static_cast<double>(std::numeric_limits<Target>::max());
                return !std::isnan(value) && !(value > limit || value < -limit);
            }
            return true;
        }
        else if constexpr (std::is_floating_point_v<Source>)
        {
            if (std::isnan(value))
            {
                return false;
            }
            // Stricter than the integer conversion's own check: a fraction past either bound (127.5 for a char,
            // -0.5 for an unsigned type) is refused here, not dropped.
            const double upper = static_cast<double>(std::numeric_limits<Target>::max());
            const double lower = static_cast<double>(std::numeric_limits<Target>::min());
            // Past 53 bits the largest value rounds up to the next power of two, which itself no longer fits.
            const bool aboveUpper = std::numeric_limits<Target>::digits < 53 ? value > upper : value >= upper;
            // A fraction would be cut off, and the field would load as another value ("1.5" as 1).
            return !aboveUpper && !(value < lower) && std::trunc(value) == value;
        }
        else
        {
            return NumberConversion::Internal::InRange<Target>(value);
        }
    }

    //! sourceName is the type-info name of what the JSON value held ("long", "unsigned long", "double", "VQ::s64", "VQ::u64").
    template<class Target, class Source>
    JsonSerializationResult::ResultCode CheckedNumberCast(Target& target, Source value, const char* sourceName, VQStd::string_view path,
                                                          const JsonSerializationResult::JsonIssueCallback& reporter)
    {
        using namespace JsonSerializationResult;
        if (FitsNumber<Target>(value))
        {
            target = static_cast<Target>(value);
            return reporter("Successfully cast number.", ResultCode(Tasks::Convert, Outcomes::Success), path);
        }
        const char* refusal = "Casted value could not be fitted in destination type";
        if constexpr (std::is_floating_point_v<Source> && !std::is_floating_point_v<Target>)
        {
            if (std::isfinite(value) && std::trunc(value) != value)
            {
                refusal = "The number has a fraction, which an integer cannot hold";
            }
        }
        // Sized to the names, which a fixed buffer could cut short.
        const VQStd::string message = VQStd::string::format("%s {%s} -> {%s}", refusal, sourceName, NumberTypeName<Target>());
        return reporter(message, ResultCode(Tasks::Convert, Outcomes::Unsupported), path);
    }

    template<class Target, class Source>
    JsonSerializationResult::ResultCode CheckedNumberCast(Target& target, Source value, const char* sourceName, JsonBaseContext& context)
    {
        return CheckedNumberCast(target, value, sourceName, context.GetPath().Get(), context.GetReporter());
    }

    //! The value of a JSON number cast into the target, its source chosen as the JSON value holds it.
    template<class Target>
    JsonSerializationResult::ResultCode CastJsonNumber(Target& target, const rapidjson::Value& number, JsonBaseContext& context)
    {
        if (number.IsInt64())
        {
            return CheckedNumberCast(target, number.GetInt64(), "long", context);
        }
        if (number.IsDouble())
        {
            return CheckedNumberCast(target, number.GetDouble(), "double", context);
        }
        return CheckedNumberCast(target, number.GetUint64(), "unsigned long", context);
    }

    //! The message of that report, for a reporter that lets other failed fields be skipped: such a number
    //! skipped would leave a document that loads the default in its place.
    inline constexpr const char* NotFiniteNumberMessage = "Floating point value is not a finite number, which JSON has no form for.";

    //! Reports a store refused because a number is NaN or infinite: JSON has no form for them, and taking one
    //! would only fail when the document is written. The store halts: callers return what it gives and write nothing.
    JsonSerializationResult::Result ReportNotFiniteNumber(JsonSerializerContext& context);

    //! strtoll and strtoull with base 0 under the "C" locale, also taking 0b and 0B for base 2; errno is set as they set it.
    long long ReadSignedText(const char* text, const char** end);
    unsigned long long ReadUnsignedText(const char* text, const char** end);

    //! Whether nothing but white space follows a number the readers stopped at, up to the text's end (a JSON
    //! string may hold a NUL). Anything else means the text is no number: "1e3" read as 1, or "3,5" as 3,
    //! would load as another value.
    bool OnlyBlanksAfter(const char* end, const char* textEnd);

    template<class T>
    JsonSerializationResult::Result ParseIntegerText(T& target, const char* text, std::size_t length, JsonDeserializerContext& context);

    extern template JsonSerializationResult::Result ParseIntegerText<char>(char&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<short>(short&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<int>(int&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<long>(long&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<long long>(long long&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<unsigned char>(unsigned char&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<unsigned short>(unsigned short&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<unsigned int>(unsigned int&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<unsigned long>(unsigned long&, const char*, std::size_t, JsonDeserializerContext&);
    extern template JsonSerializationResult::Result ParseIntegerText<unsigned long long>(unsigned long long&, const char*, std::size_t,
                                                                                         JsonDeserializerContext&);
} // namespace VQ::SerializerInternal
