/*
 * Converts between bool and JSON, accepting several JSON forms on the way in and writing a plain
 * boolean on the way out. Load first rules out a wrong type id and a missing target, then handles
 * an explicit default, and then branches on the JSON type, with strings passed on to
 * LoadFromString. The target is assigned just on the paths that report Success or DefaultsUsed, so
 * refused input leaves the old value in place.
 */
#include <VqCore/Serialization/Json/BoolSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>

#include <strings.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        Result LoadFromString(bool& output, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            const char* text = input.GetString();
            const size_t length = input.GetStringLength();
            // An empty string gets a message of its own instead of failing later as text without a
            // number.
            if (length == 0)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "The string used to read a boolean from was empty.");
            }
            // Comparing the length first means that the whole text has to match: "trueish" has 7
            // characters and is not taken for "true".
            if ((length == 5 && strncasecmp(text, "false", 5) == 0) || (length == 4 && strncasecmp(text, "true", 4) == 0))
            {
                // One of the two words has matched by now, so the length alone tells them apart: 4
                // is "true", 5 is "false".
                output = length == 4;
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read boolean from string.");
            }
            const char* end = text;
            const long long value = SerializerInternal::ReadSignedText(text, &end);
            // Refuses text in which no number was read, and text with something other than blanks
            // after the number. The end comes from the JSON length, so characters behind an
            // embedded zero are checked as well.
            if (end == text || !SerializerInternal::OnlyBlanksAfter(end, text + length))
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "The string didn't contain anything that can be interpreted as a boolean.");
            }
            output = value != 0;
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read boolean from string with number.");
        }
    } // namespace

    Result JsonBoolSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                    JsonDeserializerContext& context)
    {
        // The assert names the offending type; the test after it refuses the load even where
        // asserts do not stop the program.
        VQ_Assert(outputValueTypeId == VqTypeInfo<bool>::Uuid(), "Unable to deserialize bool to json because the provided type is %s",
                  outputValueTypeId.ToString<VQStd::string>().c_str());
        // Another type's object: writing a boolean's byte into it would corrupt it.
        if (outputValueTypeId != VqTypeInfo<bool>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a boolean into an object of another type.");
        }
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        bool& output = *static_cast<bool*>(outputValue);
        // Has to come before the switch, which sorts by JSON type alone and turns objects, arrays
        // and null away.
        if (IsExplicitDefault(inputValue))
        {
            output = false;
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Boolean value set to default of 'false'.");
        }
        switch (inputValue.GetType())
        {
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            output = inputValue.IsTrue();
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read boolean.");
        case rapidjson::kNumberType:
            // Non-negative integers answer to IsUint64, so the IsInt64 branch is left with the
            // negative ones. Thus 2, -1 and 0.5 load as true, and 0 and 0.0 as false.
            if (inputValue.IsUint64())
            {
                output = inputValue.GetUint64() != 0;
            }
            else if (inputValue.IsInt64())
            {
                output = inputValue.GetInt64() != 0;
            }
            else if (inputValue.IsDouble())
            {
                output = inputValue.GetDouble() != 0.0;
            }
            else
            {
                return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unsupported json number type encountered for boolean value.");
            }
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read boolean from number.");
        case rapidjson::kStringType:
            return LoadFromString(output, inputValue, context);
        case rapidjson::kNullType:
        case rapidjson::kObjectType:
        case rapidjson::kArrayType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. Booleans can't be read from arrays, objects or null.");
        }
        return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for boolean.");
    }

    Result JsonBoolSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                     JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<bool>::Uuid(), "Unable to serialize boolean to json because the provided type is %s",
                  valueTypeId.ToString<VQStd::string>().c_str());
        if (valueTypeId != VqTypeInfo<bool>::Uuid() || !inputValue)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store a boolean from a missing object or one of another type.");
        }
        // Read as a byte because a bool holding a bit pattern other than 0 or 1 must not be read
        // as bool. A non-zero byte is written as true.
        const u8 value = *static_cast<const u8*>(inputValue);
        // With a matching default the output is left untouched and the result alone tells the
        // caller that the value was omitted.
        if (defaultValue && !context.ShouldKeepDefaults() && value == *static_cast<const u8*>(defaultValue))
        {
            return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default boolean used.");
        }
        outputValue.SetBool(value != 0);
        return context.Report(Tasks::WriteValue, Outcomes::Success, "Boolean successfully stored");
    }
} // namespace VQ
