#pragma once
// The one reader of numbers in MJCF attributes. Every number of every reader
// goes through scanNumber (as strtof or strtod reads it: leading white space,
// a sign, decimal or hexadecimal digits, "inf" and "nan"); what a reader does
// when a list holds fewer numbers than it wants, or text that is no number,
// is one of three policies:
//
//   KeepUnread    as scanning "%f %f ..." does: the numbers read are stored,
//                 the first text that is no number ends the list and the
//                 values after it keep what they held (the element readers);
//   AllOrNothing  unless every number wanted is read, nothing changes
//                 (readAttributeArray: camera image settings, flex components);
//   Refuse        text that is no number fails the model with the element's
//                 file and line (toFloat: asset number lists, a geom's user).
//
// Under every policy a number beyond the range of its type, or an infinite
// one, fails the model with the element's file and line: written as an
// infinity it would make a stage that other USD readers reject.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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
    };

    //! Reads one number at cursor and, when it is one, moves cursor past it. A
    //! float beyond its type's range, or infinite, is OutOfRange; NaN reads as a
    //! number. An integer that the type does not hold is NotANumber, as the
    //! element readers have always left such values as they were.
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
} // namespace mujoco
