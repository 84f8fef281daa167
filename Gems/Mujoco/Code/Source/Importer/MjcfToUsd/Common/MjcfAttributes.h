#pragma once
// The importer's one reader and writer of numbers in text, with the two
// readers of plain attributes (text and booleans) beside it. Every number of
// every MJCF reader goes through scanNumber (as strtof or strtod reads it in
// the "C" locale: leading white space, a sign, decimal or hexadecimal digits,
// "inf" and "nan"), and every number the importer writes as text (into a
// stage, a message or a debug line) goes through formatFixed or
// formatGeneral. Both read and write a decimal point whatever the process
// locale: an editor host or Qt's application object selects the user's
// locale, and under a decimal comma the process-locale conversions would read
// "0.002" as 0 and write 2 as "2,000000".
//
// What a reader does when a list holds fewer numbers than it wants, or text
// that is no number, is one of three policies:
//
//   KeepUnread    as scanning "%f %f ..." does: the numbers read are stored,
//                 the first text that is no number ends the list and the
//                 values after it keep what they held (the element readers);
//   AllOrNothing  unless every number wanted is read, nothing changes
//                 (readAttributeArray: camera image settings, flex components);
//   Refuse        text that is no number fails the model with the element's
//                 file and line (toFloat: asset number lists, a geom's user).
//
// Under every policy a number beyond the range of its type, an infinite one
// or NaN fails the model with the element's file and line: written into a
// stage as an infinity or a NaN it would make one that other USD readers
// reject, and an integer kept at its default would give another model than
// the one written. So does a number with text glued on ("1.5x", "0,5"): its
// prefix is no value the model gives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    enum class NumberPolicy
    {
        KeepUnread,
        AllOrNothing,
        Refuse,
    };

    enum class ScanResult
    {
        Number,
        NotANumber,
        OutOfRange,
        NaN, //!< "nan" or "nan(...)": a number, but no value a stage may hold
    };

    //! Reads one number at cursor and, when it is one, moves cursor past it. A
    //! float beyond its type's range, or infinite, is OutOfRange, and a NaN is
    //! NaN; in both cases cursor stays. So does it for an integer that the type does not hold
    //! (OutOfRange). The scan ends at the first character that is no part of the number.
    ScanResult scanNumber(const char*& cursor, float& value);
    ScanResult scanNumber(const char*& cursor, double& value);
    ScanResult scanNumber(const char*& cursor, std::int32_t& value);
    ScanResult scanNumber(const char*& cursor, std::uint32_t& value);

    //! The numbers of the text, separated by white space, under the policy;
    //! false when the policy left the values unchanged because too few were read.
    //! Throws MJCFError for the element and attribute as the policy and the
    //! range rule above say.
    template<typename Number>
    bool readNumbers(const tinyxml2::XMLElement* element, const char* attribute, const char* text, std::span<Number> values,
                     NumberPolicy policy);

    //! The attribute's numbers under the policy; false when it is absent.
    template<typename Number>
    bool readNumbersAttribute(const tinyxml2::XMLElement* element, const char* attribute, std::span<Number> values, NumberPolicy policy);

    //! Up to count numbers of the attribute, under the KeepUnread policy; false
    //! when the attribute is absent.
    bool readFloatsAttribute(const tinyxml2::XMLElement* element, const char* name, float* values, std::size_t count);
    template<std::size_t N>
    bool readFloatsAttribute(const tinyxml2::XMLElement* element, const char* name, std::array<float, N>& values)
    {
        return readFloatsAttribute(element, name, values.data(), N);
    }
    bool readFloatAttribute(const tinyxml2::XMLElement* element, const char* name, float& value);
    bool readIntAttribute(const tinyxml2::XMLElement* element, const char* name, std::int32_t& value);

    //! The first count numbers (at most 15) of the attribute, split at single
    //! spaces only, under the AllOrNothing policy. False, leaving values
    //! unchanged, when the attribute is absent, shorter than count characters,
    //! has fewer pieces or a piece starts with no number; a piece whose number
    //! has text glued on throws MJCFError.
    bool readAttributeArray(const tinyxml2::XMLElement* element, const char* name, std::size_t count, double* values);
    //! Appends the attribute's integers up to the first text that is none; an
    //! integer out of range or with text glued on throws MJCFError.
    void readIntList(const tinyxml2::XMLElement* element, const char* name, std::vector<std::int32_t>& values);

    //! The attribute's text; false, and value unchanged, when it is absent.
    bool readStringAttribute(const tinyxml2::XMLElement* element, const char* name, std::string& value);
    //! "true"/"1" and "false"/"0", compared exactly; other text changes nothing.
    //! True when the value was set.
    bool readBoolAttribute(const tinyxml2::XMLElement* element, const char* name, bool& value);

    //! One number of the element's attribute under the Refuse policy (leading
    //! blanks skipped); a text without a number, with text glued to it, beyond
    //! float range or a NaN throws MJCFError naming the attribute and the text.
    float toFloat(const tinyxml2::XMLElement* element, const char* attribute, const std::string& text);

    //! The value with `decimals` digits after the point, as printf's "%.*f"
    //! writes it in the "C" locale ("%f" is six: 2 gives "2.000000"); decimals
    //! outside 0 to 30 count as the nearer of the two.
    std::string formatFixed(double value, int decimals = 6);
    //! The value as a standard stream writes it by default in the "C" locale:
    //! printf's "%g", six significant digits, no trailing zeros (0.5, 1e-07).
    std::string formatGeneral(double value);
} // namespace mujoco
