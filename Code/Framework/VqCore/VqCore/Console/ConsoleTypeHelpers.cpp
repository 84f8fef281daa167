/*
 * Converts console argument text into typed values and turns those values back into text. A parser
 * copies the text it needs into a bounded, terminated string, converts it, checks that the number
 * took up the whole text, and writes the output only once everything has succeeded, so a refused
 * command leaves the old value in place. Vectors, quaternions and colours with a point share one
 * component reader. The integer templates in the header come through ParseSigned or ParseUnsigned
 * and then apply the range of their own type. The writers produce text that the matching parsers
 * accept, which is why colours need a form of their own.
 */
#include <VqCore/Console/ConsoleTypeHelpers.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace VQ::ConsoleTypeHelpers
{
    namespace
    {
        constexpr const char* ConsoleWindow = "Vq Console";

        //! Whether a parse stopped at the end of the whole text: the C parsers stop at a zero byte too, and the
        //! text after one would be dropped without a word.
        bool AtEnd(const CVarFixedString& text, const char* end) { return end == text.c_str() + text.size(); }

        //! A terminated copy of the first argument, cut to the fixed-string size.
        CVarFixedString FirstArgument(const ConsoleCommandContainer& arguments)
        {
            // The list must not be empty, since front() of an empty vector is undefined; callers
            // test for that first. The copy matters because a string_view need not end in a zero
            // byte, which the C-style parsers rely on.
            const VQStd::string_view first = arguments.front();
            return CVarFixedString(first.substr(0, MaxCVarStringLength));
        }

        // Serves float and double alike: the text is read as a double, and a float is narrowed
        // from it afterwards. An empty list fails silently, while malformed text also prints
        // failureMessage.
        template<class Float>
        bool ParseFloating(Float& outValue, const ConsoleCommandContainer& arguments, const char* failureMessage)
        {
            if (arguments.empty())
            {
                return false;
            }
            const CVarFixedString text = FirstArgument(arguments);
            char* end = nullptr;
            // A successful parse need not reset errno, so an ERANGE left by an earlier call could
            // otherwise be taken for this one's.
            errno = 0;
            const double parsed = Locale::ParseDouble(text.c_str(), &end);
            // Anything after the number ("1.5x", a decimal comma) makes it none, and a number past a double's
            // range comes back as an infinity nobody typed.
            if (end == text.c_str() || !AtEnd(text, end) || (errno == ERANGE && std::isinf(parsed)))
            {
                // The message goes through "%s" rather than serving as the format, so a percent
                // sign in it could do no harm.
                VQ_Warning(ConsoleWindow, false, "%s", failureMessage);
                return false;
            }
            if constexpr (std::is_same_v<Float, float>)
            {
                // A text such as 1e39 is an ordinary double but lies beyond the largest float
                // (about 3.4e38), so the conversion is checked instead of cast. On failure
                // outValue has not been touched yet.
                const NumberConversion::Checked<float> narrowed = NumberConversion::ToFloat(parsed);
                if (!narrowed)
                {
                    VQ_Warning(ConsoleWindow, false, "%s: %s", failureMessage, narrowed.GetError().c_str());
                    return false;
                }
                outValue = narrowed.GetValue();
            }
            else
            {
                outValue = parsed;
            }
            return true;
        }
    } // namespace

    // Accepts exactly four words once case is folded: "TRUE" becomes "true" and sets true, while
    // "2", "yes" or " true" with a leading blank warn and change nothing. Arguments after the
    // first are ignored.
    bool StringSetToValue(bool& outValue, const ConsoleCommandContainer& arguments)
    {
        if (arguments.empty())
        {
            return false;
        }
        CVarFixedString text = FirstArgument(arguments);
        for (char& c : text)
        {
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, which bytes above 127 would give where char is signed.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (text == "false" || text == "0")
        {
            outValue = false;
            return true;
        }
        if (text == "true" || text == "1")
        {
            outValue = true;
            return true;
        }
        VQ_Warning(ConsoleWindow, false, "Invalid input for boolean variable");
        return false;
    }

    bool StringSetToValue(float& outValue, const ConsoleCommandContainer& arguments)
    {
        return ParseFloating(outValue, arguments, "Invalid input for float variable");
    }

    bool StringSetToValue(double& outValue, const ConsoleCommandContainer& arguments)
    {
        return ParseFloating(outValue, arguments, "Invalid input for double variable");
    }

    // An empty list is refused, but a single empty argument is accepted and sets the value to an
    // empty string.
    bool StringSetToValue(CVarFixedString& outValue, const ConsoleCommandContainer& arguments)
    {
        if (arguments.empty())
        {
            return false;
        }
        CVarFixedString joined;
        for (const VQStd::string_view argument : arguments)
        {
            // The blank goes in only once there is text before it, so the result never starts with
            // a separator.
            if (!joined.empty())
            {
                joined += ' ';
            }
            // This cannot wrap around: the loop goes on only while joined is shorter than the
            // maximum, and at most one blank has been added since. With 255 characters held, the
            // blank makes 256, room is 0, nothing is appended and the loop ends.
            const std::size_t room = MaxCVarStringLength - joined.size();
            joined.append(argument.substr(0, room));
            if (joined.size() >= MaxCVarStringLength)
            {
                break;
            }
        }
        outValue = joined;
        return true;
    }

    namespace
    {
        //! The first `count` arguments as floats; a text that is not a number reads as 0.
        bool StringSetToVectorValue(float* outComponents, std::size_t count, const ConsoleCommandContainer& arguments, const char* typeName)
        {
            // Extra arguments are allowed and ignored; too few refuse the whole value.
            if (arguments.size() < count)
            {
                VQ_Warning(ConsoleWindow, false, "Not enough arguments provided to %s StringSetToValue()", typeName);
                return false;
            }
            // Components collect here first, so that a bad third component does not leave the
            // caller with two new values and one old. The array holds four, so count must not
            // exceed 4.
            float components[4] = {};
            for (std::size_t i = 0; i < count; ++i)
            {
                // A component that is no number used to become 0 without a word.
                const NumberConversion::Checked<float> component = NumberConversion::ParseFloating<float>(arguments[i].substr(0, MaxCVarStringLength));
                // Each view is cut to the fixed-string size before parsing, and one failing
                // component refuses all of them.
                if (!component)
                {
                    VQ_Warning(ConsoleWindow, false, "Invalid component %zu for %s StringSetToValue(): %s", i, typeName, component.GetError().c_str());
                    return false;
                }
                components[i] = component.GetValue();
            }
            std::copy(components, components + count, outComponents);
            return true;
        }
    } // namespace

    bool StringSetToValue(Vector2& outValue, const ConsoleCommandContainer& arguments)
    {
        // Left uninitialised on purpose of the contract: the reader fills every component before
        // it returns true, and c is not read otherwise.
        float c[2];
        if (!StringSetToVectorValue(c, 2, arguments, "VQ::Vector2"))
        {
            return false;
        }
        outValue = Vector2(c[0], c[1]);
        return true;
    }

    bool StringSetToValue(Vector3& outValue, const ConsoleCommandContainer& arguments)
    {
        float c[3];
        if (!StringSetToVectorValue(c, 3, arguments, "VQ::Vector3"))
        {
            return false;
        }
        outValue = Vector3(c[0], c[1], c[2]);
        return true;
    }

    bool StringSetToValue(Vector4& outValue, const ConsoleCommandContainer& arguments)
    {
        float c[4];
        if (!StringSetToVectorValue(c, 4, arguments, "VQ::Vector4"))
        {
            return false;
        }
        outValue = Vector4(c[0], c[1], c[2], c[3]);
        return true;
    }

    bool StringSetToValue(Quaternion& outValue, const ConsoleCommandContainer& arguments)
    {
        float c[4];
        if (!StringSetToVectorValue(c, 4, arguments, "VQ::Quaternion"))
        {
            return false;
        }
        outValue = Quaternion(c[0], c[1], c[2], c[3]);
        return true;
    }

    bool StringSetToRgbaValue(Color& outValue, const ConsoleCommandContainer& arguments)
    {
        constexpr std::size_t ComponentCount = 4;
        if (arguments.size() < ComponentCount)
        {
            VQ_Warning(ConsoleWindow, false, "Not enough arguments provided to VQ::Color StringSetToValue()");
            return false;
        }
        // The first argument lands in the lowest byte and the fourth in the highest. For "255 128
        // 0 255" the steps add 0xFF, 0x8000, 0 and 0xFF000000, giving 0xFF0080FF.
        u32 packed = 0;
        for (std::size_t i = 0; i < ComponentCount; ++i)
        {
            const CVarFixedString text(arguments[i].substr(0, MaxCVarStringLength));
            char* end = nullptr;
            const long long component = Locale::ParseLongLong(text.c_str(), &end);
            // A byte that is no number ("x", "9z") would become 0 or its leading digits without a word.
            if (end == text.c_str() || !AtEnd(text, end))
            {
                VQ_Warning(ConsoleWindow, false, "Invalid component %zu for VQ::Color StringSetToValue(): \"%s\" is not an integer", i, text.c_str());
                return false;
            }
            // Masking keeps the low 8 bits instead of refusing larger numbers: 256 becomes 0 and
            // -1 becomes 255. The mask must come before the shift, or high bits would spill into
            // the components that follow.
            packed |= (static_cast<u32>(component) & 0xFFu) << (8 * i);
        }
        outValue = Color::FromU32(packed);
        return true;
    }

    // The text alone decides the form: "1 0 0 1" holds no point and is read as bytes, so red is 1
    // of 255, whereas "1.0 0 0 1" is read as four floats, with full red. One point anywhere is
    // enough, so the scan covers the arguments before any is parsed. An exponent without a point,
    // such as "1e0", takes the byte path and is refused there.
    bool StringSetToValue(Color& outValue, const ConsoleCommandContainer& arguments)
    {
        for (const VQStd::string_view argument : arguments)
        {
            if (argument.find('.') != VQStd::string_view::npos)
            {
                float c[4];
                if (!StringSetToVectorValue(c, 4, arguments, "VQ::Color"))
                {
                    return false;
                }
                outValue = Color(c[0], c[1], c[2], c[3]);
                return true;
            }
        }
        return StringSetToRgbaValue(outValue, arguments);
    }

    namespace Internal
    {
        // Shared by the signed and unsigned readers; Integer must match what parser returns, as it
        // also picks the WarnOutOfRange overload and so the value passed to the format. Base 0
        // lets the prefix choose the notation: "0x10" is 16 and "010" is 8.
        template<class Integer, class Parser>
        static bool ParseInteger(Integer& outValue, const ConsoleCommandContainer& arguments, const char* typeName, Parser parser,
            const char* outOfRangeMessage)
        {
            if (arguments.empty())
            {
                return false;
            }
            const CVarFixedString text = FirstArgument(arguments);
            char* end = nullptr;
            // Cleared right before the parse, because the range test below would otherwise refuse
            // a good number over a stale ERANGE.
            errno = 0;
            const Integer parsed = parser(text.c_str(), &end, 0, Locale::BinaryPrefix::Refused);
            // The number must be the whole argument: "1e3" read as 1, or "12abc" as 12, would set another value.
            if (end == text.c_str() || !AtEnd(text, end))
            {
                VQ_Warning(ConsoleWindow, false, "stringstream failed to convert value %s to %s type\n", text.c_str(), typeName);
                return false;
            }
            // A number beyond the widest type is clamped by the parser; such a
            // value is out of range for every target.
            if (errno == ERANGE)
            {
                // The number printed is the parser's clamped result, not the digits that were
                // typed.
                WarnOutOfRange(outOfRangeMessage, parsed);
                return false;
            }
            outValue = parsed;
            return true;
        }

        bool ParseSigned(long long& outValue, const ConsoleCommandContainer& arguments, const char* typeName)
        {
            return ParseInteger(outValue, arguments, typeName, &Locale::ParseLongLong, "attempted to assign out of range value %lld\n");
        }

        bool ParseUnsigned(unsigned long long& outValue, const ConsoleCommandContainer& arguments, const char* typeName)
        {
            // An empty list skips the sign test, since FirstArgument needs an element, and is then
            // refused by ParseInteger.
            if (!arguments.empty())
            {
                // The unsigned reader negates a leading minus in unsigned arithmetic, so
                // "-18446744073709551615" would come out as 1: refuse the sign.
                const CVarFixedString text = FirstArgument(arguments);
                const char* first = text.c_str();
                // Leading blanks are passed over so that " -5" is caught as well as "-5".
                while (Locale::IsBlank(*first))
                {
                    ++first;
                }
                if (*first == '-')
                {
                    VQ_Warning(ConsoleWindow, false, "stringstream failed to convert value %s to %s type\n", text.c_str(), typeName);
                    return false;
                }
            }
            return ParseInteger(outValue, arguments, typeName, &Locale::ParseUnsignedLongLong, "attempted to assign out of range value %llu\n");
        }

        // The message is itself the format string, so it must hold one conversion that fits the
        // overload: %lld here, %llu for the unsigned one.
        void WarnOutOfRange(const char* outOfRangeMessage, long long value)
        {
            VQ_Warning(ConsoleWindow, false, outOfRangeMessage, value);
        }

        void WarnOutOfRange(const char* outOfRangeMessage, unsigned long long value)
        {
            VQ_Warning(ConsoleWindow, false, outOfRangeMessage, value);
        }
    } // namespace Internal

    void ValueToString(bool value, CVarFixedString& outText) { outText = value ? "true" : "false"; }

    namespace
    {
        template<class... Args>
        void Format(CVarFixedString& outText, const char* format, Args... args)
        {
            // Ample for its uses here: the longest 64-bit integer text, "-9223372036854775808",
            // has 20 characters.
            char buffer[MaxCVarStringLength];
            std::snprintf(buffer, sizeof(buffer), format, args...);
            outText = buffer;
        }
    } // namespace

    // Values are read back from this text (by the console, its editors and configuration files): the shortest
    // form that reads back exactly, where six fixed decimals turned 1e-7 into 0 and cut 1e300 at the buffer's end.
    void ValueToString(float value, CVarFixedString& outText) { outText = VQStd::string_view(NumberConversion::FormatShortest(value)); }
    void ValueToString(double value, CVarFixedString& outText) { outText = VQStd::string_view(NumberConversion::FormatShortest(value)); }
    // Narrower integers and enumerations arrive here or at the unsigned overload, widened by the
    // header's template, so the format always matches its argument.
    void ValueToString(long long value, CVarFixedString& outText) { Format(outText, "%lld", value); }
    void ValueToString(unsigned long long value, CVarFixedString& outText) { Format(outText, "%llu", value); }
    void ValueToString(const CVarFixedString& value, CVarFixedString& outText) { outText = value; }

    namespace
    {
        //! With withPoint, every component carries a decimal point ("1.0", "2.5e-07"), so that a colour reads back
        //! as floats and not as the four bytes that a text without any point stands for.
        void ComponentsToString(std::initializer_list<float> components, CVarFixedString& outText, bool withPoint = false)
        {
            // Must be emptied first, because the loop takes a non-empty outText as the sign that a
            // separator is due.
            outText.clear();
            for (const float component : components)
            {
                if (!outText.empty())
                {
                    outText += ' ';
                }
                NumberConversion::ShortestText text = NumberConversion::FormatShortest(component);
                const VQStd::string_view digits(text);
                // Infinities and NaN are left alone, since adding ".0" to their text would make it
                // unreadable as a number.
                if (withPoint && std::isfinite(component) && digits.find('.') == VQStd::string_view::npos)
                {
                    // The point belongs before the exponent: "1e-07" becomes "1.0e-07", and "1"
                    // without an exponent becomes "1.0". The position is taken before the insert,
                    // as digits views the text being changed; the append below makes a new view
                    // for the same reason.
                    const std::size_t exponent = digits.find('e');
                    text.insert(exponent == VQStd::string_view::npos ? text.size() : exponent, ".0", 2);
                }
                outText += VQStd::string_view(text);
            }
        }
    } // namespace

    void ValueToString(const Vector2& value, CVarFixedString& outText) { ComponentsToString({ value.GetX(), value.GetY() }, outText); }
    void ValueToString(const Vector3& value, CVarFixedString& outText)
    {
        ComponentsToString({ value.GetX(), value.GetY(), value.GetZ() }, outText);
    }
    void ValueToString(const Vector4& value, CVarFixedString& outText)
    {
        ComponentsToString({ value.GetX(), value.GetY(), value.GetZ(), value.GetW() }, outText);
    }
    void ValueToString(const Quaternion& value, CVarFixedString& outText)
    {
        ComponentsToString({ value.GetX(), value.GetY(), value.GetZ(), value.GetW() }, outText);
    }
    void ValueToString(const Color& value, CVarFixedString& outText)
    {
        // Without the forced point, opaque red would be written as "1 0 0 1" and come back through
        // the byte path as a nearly black colour.
        ComponentsToString({ value.GetR(), value.GetG(), value.GetB(), value.GetA() }, outText, true);
    }
} // namespace VQ::ConsoleTypeHelpers
