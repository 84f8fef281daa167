#include <VqCore/Serialization/Json/JsonNumericConversion.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace VQ::SerializerInternal
{
    namespace
    {
        using namespace JsonSerializationResult;

        //! Where a binary literal's digits start after white space, sign and "0b", or null when the text is not one.
        const char* BinaryDigits(const char* text, bool& negative)
        {
            const char* p = text;
            while (std::isspace(static_cast<unsigned char>(*p)))
            {
                ++p;
            }
            negative = *p == '-';
            if (*p == '-' || *p == '+')
            {
                ++p;
            }
            if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B') && (p[2] == '0' || p[2] == '1'))
            {
                return p + 2;
            }
            return nullptr;
        }
    } // namespace

    long long ReadSignedText(const char* text, const char** end)
    {
        bool negative = false;
        if (const char* digits = BinaryDigits(text, negative))
        {
            char* stop = nullptr;
            const unsigned long long magnitude = strtoull(digits, &stop, 2);
            *end = stop;
            constexpr unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
            if (errno == ERANGE || magnitude > limit + (negative ? 1 : 0))
            {
                errno = ERANGE;
                return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
            }
            return negative ? static_cast<long long>(0ull - magnitude) : static_cast<long long>(magnitude);
        }
        char* stop = nullptr;
        const long long value = strtoll(text, &stop, 0);
        *end = stop;
        return value;
    }

    unsigned long long ReadUnsignedText(const char* text, const char** end)
    {
        bool negative = false;
        if (const char* digits = BinaryDigits(text, negative))
        {
            char* stop = nullptr;
            const unsigned long long magnitude = strtoull(digits, &stop, 2);
            *end = stop;
            return negative ? 0ull - magnitude : magnitude;
        }
        char* stop = nullptr;
        const unsigned long long value = strtoull(text, &stop, 0);
        *end = stop;
        return value;
    }

    bool OnlyBlanksAfter(const char* end, const char* textEnd)
    {
        while (end < textEnd && std::isspace(static_cast<unsigned char>(*end)))
        {
            ++end;
        }
        return end == textEnd;
    }

    template<class T>
    Result ParseIntegerText(T& target, const char* text, std::size_t length, JsonDeserializerContext& context)
    {
        const char* textEnd = text + length;
        const char* end = text;
        ResultCode cast(Tasks::ReadField);
        if constexpr (std::is_signed_v<T>)
        {
            errno = 0;
            const long long value = ReadSignedText(text, &end);
            if (errno == ERANGE)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Integer is too big or too small to fit in the target.");
            }
            if (end != text && OnlyBlanksAfter(end, textEnd))
            {
                cast = CheckedNumberCast(target, static_cast<s64>(value), "VQ::s64", context);
                return context.Report(cast, cast.GetOutcome() == Outcomes::Success ? "Successfully read integer from string."
                                                                                  : "Unable to read integer from string.");
            }
        }
        else
        {
            const char* ignored = nullptr;
            if (ReadSignedText(text, &ignored) < 0)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                      "Unable to read negative integer as only positive numbers can be stored.");
            }
            errno = 0;
            const unsigned long long value = ReadUnsignedText(text, &end);
            if (errno == ERANGE)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Integer is too big or too small to fit in the target.");
            }
            if (end != text && OnlyBlanksAfter(end, textEnd))
            {
                cast = CheckedNumberCast(target, static_cast<u64>(value), "VQ::u64", context);
                return context.Report(cast, cast.GetOutcome() == Outcomes::Success ? "Successfully read integer from string."
                                                                                  : "Unable to read integer value from string.");
            }
        }
        return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                              *text != '\0' ? "Unable to read integer value from provided string." : "String used to read integer from was empty.");
    }

    template Result ParseIntegerText<char>(char&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<short>(short&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<int>(int&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<long>(long&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<long long>(long long&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<unsigned char>(unsigned char&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<unsigned short>(unsigned short&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<unsigned int>(unsigned int&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<unsigned long>(unsigned long&, const char*, std::size_t, JsonDeserializerContext&);
    template Result ParseIntegerText<unsigned long long>(unsigned long long&, const char*, std::size_t, JsonDeserializerContext&);

    JsonSerializationResult::Result ReportNotFiniteNumber(JsonSerializerContext& context)
    {
        // Invalid, which halts the store: a value merely left out would let the caller save the rest as a
        // success, and the saved document would load the default in its place.
        return context.Report(JsonSerializationResult::Tasks::WriteValue, JsonSerializationResult::Outcomes::Invalid,
                              NotFiniteNumberMessage);
    }
} // namespace VQ::SerializerInternal
