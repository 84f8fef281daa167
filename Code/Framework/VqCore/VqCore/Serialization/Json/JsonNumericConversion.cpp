/*
 * Turns the text of a JSON string into an integer field, and reports a floating point number that
 * JSON cannot hold. ParseIntegerText reads the text at 64 bits, requires that nothing but blanks
 * follows the number, and hands the value to CheckedNumberCast, which narrows it to the field's
 * type. A refusal at any step goes to the context as Unsupported and leaves the target as it was.
 * Range errors travel through errno, so it must be cleared just before the read whose result is
 * tested.
 */
#include <VqCore/Serialization/Json/JsonNumericConversion.h>

#include <VqCore/Serialization/Locale.h>

#include <cerrno>

namespace VQ::SerializerInternal
{
    namespace
    {
        using namespace JsonSerializationResult;
    } // namespace

    long long ReadSignedText(const char* text, const char** end)
    {
        // A separate char* is needed because the parser takes a char**, to which the caller's
        // const char** does not convert.
        char* stop = nullptr;
        // Base 0 lets the prefix choose the base: "0x1F" gives 31, "0b101" gives 5, and "010"
        // gives 8, not 10.
        const long long value = Locale::ParseLongLong(text, &stop, 0, Locale::BinaryPrefix::Accepted);
        *end = stop;
        return value;
    }

    unsigned long long ReadUnsignedText(const char* text, const char** end)
    {
        char* stop = nullptr;
        const unsigned long long value = Locale::ParseUnsignedLongLong(text, &stop, 0, Locale::BinaryPrefix::Accepted);
        *end = stop;
        return value;
    }

    // For "42 " with length 3 the reader stops at index 2, the loop moves to 3 and the text is
    // accepted. For "42 x" it stops at the x, short of the end, and the text is refused.
    bool OnlyBlanksAfter(const char* end, const char* textEnd)
    {
        while (end < textEnd && Locale::IsBlank(*end))
        {
            ++end;
        }
        return end == textEnd;
    }

    // The text must end in a zero byte, since the readers are given no length; the length serves
    // to find characters left after the number. Whether plain char takes the signed or the
    // unsigned branch depends on the platform.
    template<class T>
    Result ParseIntegerText(T& target, const char* text, std::size_t length, JsonDeserializerContext& context)
    {
        const char* textEnd = text + length;
        const char* end = text;
        ResultCode cast(Tasks::ReadField);
        if constexpr (std::is_signed_v<T>)
        {
            // The parser sets errno on overflow but does not clear it on success, so an ERANGE
            // left by earlier code would refuse a good number.
            errno = 0;
            const long long value = ReadSignedText(text, &end);
            if (errno == ERANGE)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Integer is too big or too small to fit in the target.");
            }
            // An end still equal to the text means that no digits were read, and the 0 returned is
            // then no value.
            if (end != text && OnlyBlanksAfter(end, textEnd))
            {
                // The 64-bit read succeeds for "200", but a signed 8-bit target holds at most 127,
                // so the cast refuses it and the failure message is reported.
                cast = CheckedNumberCast(target, static_cast<s64>(value), "VQ::s64", context);
                return context.Report(cast, cast.GetOutcome() == Outcomes::Success ? "Successfully read integer from string."
                                                                                  : "Unable to read integer from string.");
            }
        }
        else
        {
            const char* ignored = nullptr;
            // The unsigned parser accepts a minus sign and wraps, so "-1" would come back as
            // 18446744073709551615. Reading the text as signed first exposes the sign; "-0" gives
            // 0 and passes.
            if (ReadSignedText(text, &ignored) < 0)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                      "Unable to read negative integer as only positive numbers can be stored.");
            }
            // Must come after the signed read: for "18446744073709551615" that read stops at its
            // own maximum and sets ERANGE, though the number fits in 64 unsigned bits.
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
        // Reached when no number was found or something other than blanks follows it. A text of
        // blanks alone gets the first message, since its first character is not the terminator.
        return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                              *text != '\0' ? "Unable to read integer value from provided string." : "String used to read integer from was empty.");
    }

    // The header declares these same instantiations extern, and the template's body is visible
    // here alone, so a further integer type needs a line in both places or its callers will not
    // link.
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
