/*
 * Moves colours between JSON and memory. Loading checks the target's type and pointer, handles the
 * explicit default, then sends an array to the float reader and an object to a lookup that picks
 * the byte, float or hex reader by member name. Those readers write the target only after each
 * needed channel has parsed, so a refused value leaves the old colour whole. Storing leaves out
 * what equals the default, and loading relies on the target's existing alpha to fill that gap.
 */
#include <VqCore/Math/ColorJsonSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Internal/JsonMathFloat.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>

#include <cmath>
#include <strings.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Same factor as the byte decoding in Color uses, so hex text and a byte array with equal
        // channel values load as equal floats.
        constexpr float OneOver255 = 0.003921569f;
        const char* const ChannelNames[] = { "Red", "Green", "Blue", "Alpha" };

        // Gives 0 to 15 for a digit in either letter case, and -1 for other characters, including
        // the terminating null. Callers must test for the negative before using the value as
        // unsigned.
        int HexDigitValue(char c)
        {
            if (c >= '0' && c <= '9')
            {
                return c - '0';
            }
            if (c >= 'a' && c <= 'f')
            {
                return c - 'a' + 10;
            }
            if (c >= 'A' && c <= 'F')
            {
                return c - 'A' + 10;
            }
            return -1;
        }
    } // namespace

    Result JsonColorSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                     JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VqTypeInfo<Color>::Uuid(), "Unable to deserialize Color to json because the provided type is %s",
                  outputValueTypeId.ToFixedString().c_str());
        // Another type's object: four floats written over it would corrupt it.
        if (outputValueTypeId != VqTypeInfo<Color>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a color into an object of another type.");
        }
        if (!outputValue)
        {
            VQ_Assert(false, "Output value for JsonColorSerializer can't be null.");
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Output value for a color can't be null.");
        }
        Color& output = *static_cast<Color*>(outputValue);
        if (IsExplicitDefault(inputValue))
        {
            // Alpha is cleared too, so this replaces the whole colour, unlike a three-number
            // array, which keeps the alpha already in the object.
            output = Color(0.0f, 0.0f, 0.0f, 0.0f);
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Color value set to default of zero.");
        }
        // A bare array is read as floats, with alpha optional; bytes and hex text are reachable
        // only through a named member of an object.
        return JsonMathInternal::LoadArrayOrObject(
            inputValue, context, [&] { return LoadFloatArray(output, inputValue, LoadAlpha::IfAvailable, context); },
            [&] { return LoadObject(output, inputValue, context); }, "Unsupported type. Colors can only be read from arrays or objects.",
            "Unknown json type encountered in Color.");
    }

    Result JsonColorSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                      JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<Color>::Uuid(), "Unable to serialize Color to json because the provided type is %s",
                  valueTypeId.ToFixedString().c_str());
        if (valueTypeId != VqTypeInfo<Color>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store a color from an object of another type.");
        }
        if (!inputValue)
        {
            VQ_Assert(false, "Input value for JsonColorSerializer can't be null.");
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for a color can't be null.");
        }
        const Color& input = *static_cast<const Color*>(inputValue);
        // With defaults kept, the pointer is null, which turns off both default comparisons below,
        // so all four channels are written.
        const Color* defaults = context.ShouldKeepDefaults() ? nullptr : static_cast<const Color*>(defaultValue);
        // The comparison is exact, without tolerance, so a tiny difference is still stored. On a
        // full match outputValue is not touched and only the result code tells the caller that
        // nothing was written.
        if (defaults && input.GetR() == defaults->GetR() && input.GetG() == defaults->GetG() && input.GetB() == defaults->GetB()
            && input.GetA() == defaults->GetA())
        {
            return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default Color used.");
        }
        // JSON has no number for NaN or infinity. The test covers all four channels before the
        // array is started, so a refused colour leaves no half-filled output.
        if (!std::isfinite(input.GetR()) || !std::isfinite(input.GetG()) || !std::isfinite(input.GetB()) || !std::isfinite(input.GetA()))
        {
            return SerializerInternal::ReportNotFiniteNumber(context);
        }
        outputValue.SetArray();
        // Widening a float to double is exact, and it makes the element a decimal number, the only
        // kind LoadFloatArray accepts.
        outputValue.PushBack(static_cast<double>(input.GetR()), context.GetJsonAllocator());
        outputValue.PushBack(static_cast<double>(input.GetG()), context.GetJsonAllocator());
        outputValue.PushBack(static_cast<double>(input.GetB()), context.GetJsonAllocator());
        // Only alpha can be dropped, because it is last and the reader can tell its absence by the
        // array size. With a default of (0, 0, 0, 1), the colour (1, 0.5, 0.25, 1) is stored as
        // [1.0, 0.5, 0.25].
        if (defaults && input.GetA() == defaults->GetA())
        {
            return context.Report(Tasks::WriteValue, Outcomes::PartialDefaults, "Color partially stored.");
        }
        outputValue.PushBack(static_cast<double>(input.GetA()), context.GetJsonAllocator());
        return context.Report(Tasks::WriteValue, Outcomes::Success, "Color successfully stored.");
    }

    // Reads three or four decimal numbers. Yes demands a fourth, No ignores one that is there, and
    // IfAvailable takes it when present. Elements beyond those needed are ignored, not refused.
    Result JsonColorSerializer::LoadFloatArray(Color& output, const rapidjson::Value& inputValue, LoadAlpha loadAlpha,
                                               JsonDeserializerContext& context)
    {
        const rapidjson::SizeType required = loadAlpha == LoadAlpha::Yes ? 4 : 3;
        if (inputValue.Size() < required)
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not enough numbers in array to load color from.");
        }
        const bool readAlpha = loadAlpha == LoadAlpha::Yes || (loadAlpha == LoadAlpha::IfAvailable && inputValue.Size() >= 4);
        const rapidjson::SizeType count = readAlpha ? 4 : 3;
        // The alpha slot starts with the target's own value, so when the loop stops at three
        // channels the final assignment puts the same alpha back.
        float values[4] = { 0.0f, 0.0f, 0.0f, output.GetA() };
        for (rapidjson::SizeType i = 0; i < count; ++i)
        {
            // Integer literals are refused: a float array holds decimal numbers only.
            if (!inputValue[i].IsDouble())
            {
                const VQStd::string message =
                    VQStd::string(ChannelNames[i]) + " channel couldn't be read because the value wasn't a decimal number.";
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, message);
            }
            // A double beyond the largest float has no float value (the cast is undefined): refused, as the
            // float fields of the other math types refuse it.
            const NumberConversion::Checked<float> value = NumberConversion::ToFloat(inputValue[i].GetDouble());
            if (!value)
            {
                const VQStd::string message =
                    VQStd::string(ChannelNames[i]) + " channel couldn't be read because the value is beyond the range of a float.";
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, message);
            }
            values[i] = value.GetValue();
        }
        output = Color(values[0], values[1], values[2], values[3]);
        // Reports partial defaults only when alpha was optional and absent. Under No, a missing
        // alpha is what the form asks for, so it counts as full success.
        const bool keptAlpha = loadAlpha == LoadAlpha::IfAvailable && !readAlpha;
        return context.Report(Tasks::ReadField, keptAlpha ? Outcomes::PartialDefaults : Outcomes::Success,
                              "Successfully loaded color from decimal array.");
    }

    // Packs the channels into one integer laid out as Color::FromU32 expects, red in the low byte.
    // Elements must be integers that fit 64 signed bits, so 255.0 is refused while 300 is accepted
    // and clamped.
    Result JsonColorSerializer::LoadByteArray(Color& output, const rapidjson::Value& inputValue, bool withAlpha, JsonDeserializerContext& context)
    {
        const rapidjson::SizeType count = withAlpha ? 4 : 3;
        if (inputValue.Size() < count)
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not enough numbers in array to load color from.");
        }
        u32 packed = 0;
        for (rapidjson::SizeType i = 0; i < count; ++i)
        {
            if (!inputValue[i].IsInt64())
            {
                const VQStd::string message =
                    VQStd::string(ChannelNames[i]) + " channel couldn't be read because the value wasn't a byte number.";
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, message);
            }
            // The clamp must come before the shift: 256 would spill into the next channel, and a
            // negative value would set the bits of the channels above. [255, 128, 0] packs as
            // 0x0080FF.
            packed |= static_cast<u32>(ClampToByteColorRange(inputValue[i].GetInt64())) << (8 * i);
        }
        const Color decoded = Color::FromU32(packed);
        // Without alpha the top byte of the packed value is 0, so the decoded alpha would be 0 as
        // well; the target's alpha is used instead.
        output = withAlpha ? decoded : Color(decoded.GetR(), decoded.GetG(), decoded.GetB(), output.GetA());
        return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully loaded color from byte array.");
    }

    Result JsonColorSerializer::LoadHexString(Color& output, const rapidjson::Value& inputValue, bool withAlpha, JsonDeserializerContext& context)
    {
        // This is a minimum length: characters after the sixth or eighth are not looked at. A
        // leading # is not skipped and fails as a bad digit.
        const rapidjson::SizeType digits = withAlpha ? 8 : 6;
        if (inputValue.GetStringLength() < digits)
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "The hex text for color is too short.");
        }
        const char* text = inputValue.GetString();
        u32 bytes[4] = {};
        for (rapidjson::SizeType i = 0; i < digits; ++i)
        {
            const int value = HexDigitValue(text[i]);
            if (value < 0)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                      "Failed to parse hex value. There might be an incorrect character in the string.");
            }
            // Two digits make one byte, high digit first, and i / 2 picks the channel. For "8F"
            // the byte goes 0, 8, then 8 * 16 + 15 = 143, which loads as about 0.561.
            bytes[i / 2] = bytes[i / 2] * 16 + static_cast<u32>(value);
        }
        output = Color(bytes[0] * OneOver255, bytes[1] * OneOver255, bytes[2] * OneOver255, withAlpha ? bytes[3] * OneOver255 : output.GetA());
        return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully loaded color from hex string.");
    }

    // Finds the member that names a colour form and passes its value to the matching reader.
    // Members with unknown names are skipped without a report of their own.
    Result JsonColorSerializer::LoadObject(Color& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        enum class Reader
        {
            Bytes,
            Floats,
            Hex,
        };
        struct Form
        {
            const char* m_name;
            Reader m_reader;
            bool m_withAlpha;
        };
        // Names are compared whole, so HEX does not match HEXA and the order of the entries has no
        // effect.
        static constexpr Form Forms[] = {
            { "RGBA8", Reader::Bytes, true }, { "RGB8", Reader::Bytes, false }, { "RGBA", Reader::Floats, true },
            { "RGB", Reader::Floats, false }, { "HEXA", Reader::Hex, true },    { "HEX", Reader::Hex, false },
        };

        // This outcome stands when no member has a known name, or when the chosen one holds the
        // wrong kind of value.
        ResultCode result(Tasks::ReadField, Outcomes::Unsupported);
        bool decided = false;
        // The last member with a known name decides.
        for (auto member = inputValue.MemberEnd(); member != inputValue.MemberBegin() && !decided;)
        {
            // MemberEnd is one past the last member, so the step back comes before the read. In {
            // "RGB8": [255, 0, 0], "hex": "00FF00" } the hex member is met first and gives green;
            // RGB8 is never read.
            --member;
            const char* name = member->name.GetString();
            for (const Form& form : Forms)
            {
                if (strcasecmp(name, form.m_name) != 0)
                {
                    continue;
                }
                // Set before the value is checked, so a known name with a bad value ends the
                // search and does not fall back to an earlier member.
                decided = true;
                const rapidjson::Value& value = member->value;
                // The readers call array or string accessors without testing the type themselves,
                // so this check is their precondition.
                const bool rightKind = form.m_reader == Reader::Hex ? value.IsString() : value.IsArray();
                if (rightKind)
                {
                    // Must stay alive during the reader call, so that the reader's reports are
                    // made with the member's name on the path. The name is in the table's
                    // spelling, not the input's.
                    const ScopedContextPath path(context, form.m_name);
                    switch (form.m_reader)
                    {
                    case Reader::Bytes:
                        result = LoadByteArray(output, value, form.m_withAlpha, context);
                        break;
                    case Reader::Floats:
                        result = LoadFloatArray(output, value, form.m_withAlpha ? LoadAlpha::Yes : LoadAlpha::No, context);
                        break;
                    case Reader::Hex:
                        result = LoadHexString(output, value, form.m_withAlpha, context);
                        break;
                    }
                }
                break;
            }
        }
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "Problem encountered while reading color."
                                                                                     : "Successfully read color.");
    }

    // Works on the full 64-bit value, so a huge number is limited before the caller narrows it: -5
    // gives 0, 300 gives 255, and 0 to 255 pass unchanged.
    s64 JsonColorSerializer::ClampToByteColorRange(s64 value)
    {
        return value < 0 ? 0 : (value > 255 ? 255 : value);
    }
} // namespace VQ
