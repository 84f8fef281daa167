/*
 * Turns the text of XML attributes into numbers, flags, strings and lists, and doubles back into
 * text, without depending on the process locale. Numbers pass through the scanNumber overloads,
 * which read one number and advance a cursor; readNumbers repeats that for a fixed count and lets
 * a NumberPolicy decide what a short or unreadable text means. A missing attribute or a null
 * element leaves the caller's values as they were, so defaults can be set beforehand. A number out
 * of range, or one with other text glued to it, throws MJCFError whatever the policy.
 */
#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <VqCore/Math/NumberConversion.h>

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <locale.h>

namespace mujoco
{
    namespace
    {
        constexpr std::size_t MaxArrayCount = 15;
        //! The most digits after the point formatFixed writes: past a double's
        //! 17 significant digits more only spell out its binary fraction.
        constexpr int MaxFixedDecimals = 30;
        // Must not fall below MaxArrayCount, or readAttributeArray could never find enough pieces
        // for its largest count.
        constexpr std::size_t MaxArrayPieces = 16;

        template<typename Number>
        const char* TypeName()
        {
            if constexpr (std::is_same_v<Number, float>)
                return "float";
            else if constexpr (std::is_same_v<Number, double>)
                return "double";
            else
                return "integer";
        }

        //! The "C" locale for strtof_l and strtod_l: strtof and strtod follow the
        //! process locale, which a host may have set to one with a decimal comma,
        //! while models always write a point. Asked for "C" from scratch, the C
        //! library hands out its built-in locale, which allocates nothing and
        //! cannot fail.
        locale_t CLocale()
        {
            // Made once, on first use, and kept for the life of the program, so no caller may free
            // it.
            static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
            return locale;
        }

        // Writes cursor and value only on success: after a failure the callers still quote the
        // offending text from the cursor, and a default in value survives.
        template<typename Float, typename Convert>
        ScanResult ScanFloat(const char*& cursor, Float& value, Convert convert)
        {
            char* end = nullptr;
            const Float scanned = convert(cursor, &end, CLocale());
            // Nothing was converted: the text is empty, blank or starts with a word.
            if (end == cursor)
            {
                return ScanResult::NotANumber;
            }
            // Infinity comes from overflow and from a written "inf" alike, and both are refused
            // here. A number too small for the type is no error: it arrives as zero or a
            // subnormal.
            if (std::isinf(scanned))
            {
                return ScanResult::OutOfRange;
            }
            if (std::isnan(scanned))
            {
                return ScanResult::NaN;
            }
            value = scanned;
            cursor = end;
            return ScanResult::Number;
        }

        template<typename Integer>
        ScanResult ScanInteger(const char*& cursor, Integer& value)
        {
            std::size_t consumed = 0;
            const auto scanned = VQ::NumberConversion::ParseLeadingInteger<Integer>(cursor, consumed);
            if (!scanned)
            {
                // Digits that the type cannot hold are a number all the same: read as
                // none, "99999999999" copies kept the default count.
                const auto [begin, end] = VQ::NumberConversion::Internal::LeadingIntegerExtent(cursor);
                const std::string_view digits = std::string_view(cursor).substr(begin, end - begin);
                // Only a digit within the extent makes this a number too large for the type;
                // without one there was no number at all.
                return digits.find_first_of("0123456789") != std::string_view::npos ? ScanResult::OutOfRange : ScanResult::NotANumber;
            }
            value = scanned.GetValue();
            cursor += consumed;
            return ScanResult::Number;
        }

        //! The text of the number that starts at cursor, up to the next white space.
        std::string NumberText(const char* cursor)
        {
            // The scans skip leading white space themselves, so a cursor may stand on it; without
            // this loop the quoted word would come out empty.
            while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n')
            {
                ++cursor;
            }
            return std::string(cursor, std::strcspn(cursor, " \t\r\n"));
        }

        //! Throws unless the scan ended where the number's word does: "1.5x" or
        //! "0,5" scan as 1.5 and 0, values the model never wrote.
        void RefuseTextGluedOn(const tinyxml2::XMLElement* element, const char* attribute, const char* start, const char* end)
        {
            // White space or the end of the text may follow a number, so "1 2" passes; a letter,
            // comma or point left behind by the scan throws.
            if (*end != '\0' && std::strchr(" \t\r\n", *end) == nullptr)
            {
                throw MJCFError(element, std::string(attribute) + " value '" + NumberText(start) + "' is not a number");
            }
        }

        template<typename Number>
        [[noreturn]] void RefuseOutOfRange(const tinyxml2::XMLElement* element, const char* attribute, const char* cursor)
        {
            throw MJCFError(element, std::string(attribute) + " value '" + NumberText(cursor) + "' is out of " + TypeName<Number>() + " range");
        }
    } // namespace

    // Converts straight to float, so the text is rounded once, and "1e39" is out of range here
    // while the double overload accepts it.
    ScanResult scanNumber(const char*& cursor, float& value)
    {
        return ScanFloat(cursor, value, strtof_l);
    }

    ScanResult scanNumber(const char*& cursor, double& value)
    {
        return ScanFloat(cursor, value, strtod_l);
    }

    ScanResult scanNumber(const char*& cursor, std::int32_t& value)
    {
        return ScanInteger(cursor, value);
    }

    ScanResult scanNumber(const char*& cursor, std::uint32_t& value)
    {
        return ScanInteger(cursor, value);
    }

    // Reads at most values.size() numbers and ignores the text after them. For "1 2" and three
    // values, KeepUnread writes two, leaves the third and gives true; AllOrNothing writes none and
    // gives false; Refuse throws.
    template<typename Number>
    bool readNumbers(const tinyxml2::XMLElement* element, const char* attribute, const char* text, std::span<Number> values, NumberPolicy policy)
    {
        // Collected apart from values, so that an exception halfway leaves the caller's numbers
        // untouched.
        std::vector<Number> read;
        read.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            Number value{};
            const char* start = text;
            const ScanResult result = scanNumber(text, value);
            if (result == ScanResult::OutOfRange)
            {
                RefuseOutOfRange<Number>(element, attribute, start);
            }
            if (result == ScanResult::NaN)
            {
                throw MJCFError(element, std::string(attribute) + " value '" + NumberText(start) + "' is not a finite number");
            }
            if (result == ScanResult::NotANumber)
            {
                // Text that has run out also scans as NotANumber, so Refuse demands the full count
                // and not just readable words.
                if (policy == NumberPolicy::Refuse)
                {
                    throw MJCFError(element, std::string(attribute) + " value '" + NumberText(start) + "' is not a number");
                }
                break;
            }
            RefuseTextGluedOn(element, attribute, start, text);
            read.push_back(value);
        }
        if (policy == NumberPolicy::AllOrNothing && read.size() < values.size())
        {
            return false;
        }
        std::copy(read.begin(), read.end(), values.begin());
        return read.size() == values.size() || policy == NumberPolicy::KeepUnread;
    }

    // Under KeepUnread, true means that the attribute is present, not that a number was read:
    // "abc" gives true and changes nothing.
    template<typename Number>
    bool readNumbersAttribute(const tinyxml2::XMLElement* element, const char* attribute, std::span<Number> values, NumberPolicy policy)
    {
        const char* text = element ? element->Attribute(attribute) : nullptr;
        if (text == nullptr)
        {
            return false;
        }
        return readNumbers(element, attribute, text, values, policy) || policy == NumberPolicy::KeepUnread;
    }

    // The templates are defined in this source file, so other files can link only to the types
    // instantiated here; a further type needs its own line and a scanNumber overload.
    template bool readNumbers<float>(const tinyxml2::XMLElement*, const char*, const char*, std::span<float>, NumberPolicy);
    template bool readNumbers<double>(const tinyxml2::XMLElement*, const char*, const char*, std::span<double>, NumberPolicy);
    template bool readNumbersAttribute<float>(const tinyxml2::XMLElement*, const char*, std::span<float>, NumberPolicy);
    template bool readNumbersAttribute<std::int32_t>(const tinyxml2::XMLElement*, const char*, std::span<std::int32_t>, NumberPolicy);
    template bool readNumbersAttribute<std::uint32_t>(const tinyxml2::XMLElement*, const char*, std::span<std::uint32_t>, NumberPolicy);

    // values must have room for count floats. With defaults 1 1 1, the text "0.5" leaves 0.5 1 1
    // and gives true.
    bool readFloatsAttribute(const tinyxml2::XMLElement* element, const char* name, float* values, std::size_t count)
    {
        return readNumbersAttribute(element, name, std::span<float>(values, count), NumberPolicy::KeepUnread);
    }

    bool readFloatAttribute(const tinyxml2::XMLElement* element, const char* name, float& value)
    {
        return readFloatsAttribute(element, name, &value, 1);
    }

    bool readIntAttribute(const tinyxml2::XMLElement* element, const char* name, std::int32_t& value)
    {
        return readNumbersAttribute(element, name, std::span<std::int32_t>(&value, 1), NumberPolicy::KeepUnread);
    }

    // An empty attribute counts as present: value becomes empty and the result is true.
    bool readStringAttribute(const tinyxml2::XMLElement* element, const char* name, std::string& value)
    {
        const char* text = element ? element->Attribute(name) : nullptr;
        if (text == nullptr)
        {
            return false;
        }
        value = text;
        return true;
    }

    bool readBoolAttribute(const tinyxml2::XMLElement* element, const char* name, bool& value)
    {
        constexpr NamedCode Booleans[] = { { "true", 1 }, { "1", 1 }, { "false", 0 }, { "0", 0 } };
        const char* text = element ? element->Attribute(name) : nullptr;
        if (text == nullptr)
        {
            return false;
        }
        // The fallback -1 lies outside the listed codes, which keeps an unknown word apart from a
        // written "false". Such a word leaves value alone and gives false, just as a missing
        // attribute does.
        if (const std::int32_t code = codeByName(Booleans, text, -1); code >= 0)
        {
            value = code == 1;
            return true;
        }
        return false;
    }

    // Stricter than readFloatsAttribute: fewer than count pieces, or a piece that is no number,
    // gives false with values unchanged. Pieces beyond count are not converted.
    bool readAttributeArray(const tinyxml2::XMLElement* element, const char* name, std::size_t count, double* values)
    {
        const char* text = element ? element->Attribute(name) : nullptr;
        // Each number needs at least one character, so a text shorter than count is turned away
        // early. The limit on count protects the fixed arrays below.
        if (text == nullptr || std::strlen(text) < count || count > MaxArrayCount)
        {
            return false;
        }
        // Only the space character separates; a tab or line break stays inside its piece.
        const char* pieces[MaxArrayPieces];
        std::size_t pieceCount = 0;
        for (const char* cursor = text; *cursor != '\0' && pieceCount < MaxArrayPieces;)
        {
            const std::size_t length = std::strcspn(cursor, " ");
            if (length > 0)
            {
                // Points into the attribute's text and is not terminated at the space; readNumbers
                // is asked for one number, so it stops by itself. "1\t2" is a single piece and
                // yields only 1.
                pieces[pieceCount++] = cursor;
            }
            cursor += length;
            // Steps over one space at a time; in a run of spaces the following rounds find length
            // 0 and store no piece.
            cursor += *cursor == ' ' ? 1 : 0;
        }
        if (pieceCount < count)
        {
            return false;
        }
        // Numbers go through float before they become doubles, so "0.1" arrives as about
        // 0.100000001.
        float converted[MaxArrayCount];
        for (std::size_t i = 0; i < count; ++i)
        {
            if (!readNumbers(element, name, pieces[i], std::span<float>(&converted[i], 1), NumberPolicy::AllOrNothing))
            {
                return false;
            }
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            values[i] = static_cast<double>(converted[i]);
        }
        return true;
    }

    // Appends to values without clearing them. The list ends quietly at the first word that is no
    // number: "1 2 abc" adds 1 and 2. "1 2x" throws, with the 1 already added.
    void readIntList(const tinyxml2::XMLElement* element, const char* name, std::vector<std::int32_t>& values)
    {
        const char* text = element ? element->Attribute(name) : nullptr;
        if (text == nullptr)
        {
            return;
        }
        for (;;)
        {
            std::int32_t value = 0;
            const char* start = text;
            const ScanResult result = scanNumber(text, value);
            if (result == ScanResult::OutOfRange)
            {
                RefuseOutOfRange<std::int32_t>(element, name, start);
            }
            if (result != ScanResult::Number)
            {
                return;
            }
            RefuseTextGluedOn(element, name, start, text);
            values.push_back(value);
        }
    }

    // The element and attribute serve only the error message. Empty text throws, while "1 2" gives
    // 1.
    float toFloat(const tinyxml2::XMLElement* element, const char* attribute, const std::string& text)
    {
        float value = 0.0f;
        readNumbers(element, attribute, text.c_str(), std::span<float>(&value, 1), NumberPolicy::Refuse);
        return value;
    }

    std::string formatFixed(double value, int decimals)
    {
        // to_chars with a precision writes what printf writes in the "C" locale;
        // a fixed form of the largest double has 309 digits before the point.
        char buffer[std::numeric_limits<double>::max_exponent10 + 1 + 2 + MaxFixedDecimals + 1];
        // The clamp keeps the text within the buffer, whose size counts on MaxFixedDecimals: 40
        // decimals become 30 and negative ones 0. Trailing zeros stay, so 2.5 with 3 decimals is
        // "2.500".
        const std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, MaxFixedDecimals));
        return std::string(buffer, written.ptr);
    }

    // Six significant digits, as printf's %g: 0.1234567 gives "0.123457" and 1234567 gives
    // "1.23457e+06". The longest results, such as "-1.23457e-308", have 13 characters and fit the
    // buffer easily.
    std::string formatGeneral(double value)
    {
        char buffer[32];
        const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
        return std::string(buffer, written.ptr);
    }
} // namespace mujoco
