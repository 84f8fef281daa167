/*
 * Loads and stores string values, with one pair of templates doing the work for both string types.
 * The serializer methods at the end only choose the string type and the text for a type mismatch.
 * Loading checks the type id and the target before the cast, then converts by the kind of JSON
 * value: strings are copied, booleans and numbers become text, and null, arrays and objects are
 * refused. Storing always writes a JSON string, so a number that was loaded as text comes back out
 * as a string.
 */
#include <VqCore/Serialization/Json/StringSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>

#include <cstdio>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace StringSerializerInternal
    {
        // Shared by the serializers of the framework's string types; only the type and two texts differ.
        template<class StringType>
        Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context,
                    const char* wrongTypeFormat)
        {
            // Guards the cast below: the output arrives as a bare void pointer, and the type id is
            // the only evidence of what it points to.
            if (outputValueTypeId != VqTypeInfo<StringType>::Uuid())
            {
                // The format text must hold exactly one %s, which receives the type id.
                VQ_Assert(false, wrongTypeFormat, outputValueTypeId.ToFixedString().c_str());
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unexpected type id for a string value.");
            }
            if (!outputValue)
            {
                VQ_Assert(false, "Expected a valid pointer to load from json value.");
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Expected a valid pointer to load from json value.");
            }
            // From here on the output is assigned only on the paths that report success; a refused
            // value leaves the old string in place.
            StringType& output = *static_cast<StringType*>(outputValue);
            switch (inputValue.GetType())
            {
            case rapidjson::kFalseType:
                // The words are capitalized, so JSON false loads as "False" and would be stored
                // again as that string, not as a boolean.
                output = "False";
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read string from boolean.");
            case rapidjson::kTrueType:
                output = "True";
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read string from boolean.");
            case rapidjson::kStringType:
                // The length is passed along because a JSON string may contain a null character;
                // assigning from the bare pointer would cut the text there.
                output.assign(inputValue.GetString(), inputValue.GetStringLength());
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read string.");
            case rapidjson::kNumberType:
            {
                // Ample for a 64-bit integer: the longest takes 20 characters, sign included, plus
                // the terminator. Doubles don't use this buffer.
                char buffer[32];
                // Negative until a conversion has succeeded, which is also how snprintf signals an
                // error, so one test below covers both.
                int length = -1;
                // Integers are tested before doubles to keep them free of a decimal part. 42
                // passes the unsigned test and gives "42"; -7 fails it, passes the signed one and
                // gives "-7". A number written as 1.0 is a double to RapidJSON and goes to the
                // last branch.
                if (inputValue.IsUint64())
                {
                    length = snprintf(buffer, 32, "%lu", static_cast<unsigned long>(inputValue.GetUint64()));
                }
                else if (inputValue.IsInt64())
                {
                    length = snprintf(buffer, 32, "%ld", static_cast<long>(inputValue.GetInt64()));
                }
                else if (inputValue.IsDouble())
                {
                    // Six decimals lose some values (1e-9 would become 0.000000, 0.1234567 another number):
                    // those take the shortest text that reads back as the same double.
                    const VQStd::string text = NumberConversion::FormatFixedOrShortest(inputValue.GetDouble());
                    // Returns at once, since the length check and the assignment below apply only
                    // to text in the buffer.
                    output.assign(text.data(), text.size());
                    return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read string from number.");
                }
                else
                {
                    return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unsupported json number type encountered for string value.");
                }
                // snprintf returns the length the full text needs, without the terminator. A
                // result of 32 or more would therefore mean that the text was cut, and a cut
                // number is refused, not stored.
                if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer))
                {
                    return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unsupported json number type encountered for string value.");
                }
                output.assign(buffer, static_cast<size_t>(length));
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read string from number.");
            }
            // These kinds have no single text form. Null is refused too and does not clear the
            // string.
            case rapidjson::kNullType:
            case rapidjson::kObjectType:
            case rapidjson::kArrayType:
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. String values can't be read from arrays, objects or null.");
            default:
                return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for string value.");
            }
        }

        // The counterpart of Load. It also needs the exact type id before it casts, and a null
        // input is rejected together with a wrong type.
        template<class StringType>
        Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                     JsonSerializerContext& context, const char* wrongTypeFormat)
        {
            if (valueTypeId != VqTypeInfo<StringType>::Uuid() || !inputValue)
            {
                VQ_Assert(false, wrongTypeFormat, valueTypeId.ToFixedString().c_str());
                return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unexpected type id for a string value.");
            }
            const StringType& input = *static_cast<const StringType*>(inputValue);
            // The value is left out only when a default was given, the context does not ask to
            // keep defaults, and both texts are equal. The default is cast to the same string
            // type, so it must be of the type named by valueTypeId.
            if (defaultValue && !context.ShouldKeepDefaults() && input == *static_cast<const StringType*>(defaultValue))
            {
                // outputValue is not touched here; the outcome alone tells the caller that the
                // default stands in for the value.
                return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default String used.");
            }
            // Passing the allocator makes RapidJSON copy the characters, so the document stays
            // valid after the input string changes or is destroyed. The explicit size keeps
            // embedded null characters, matching Load.
            outputValue.SetString(input.data(), static_cast<rapidjson::SizeType>(input.size()), context.GetJsonAllocator());
            return context.Report(Tasks::WriteValue, Outcomes::Success, "String successfully stored.");
        }
    } // namespace StringSerializerInternal

    // The template argument decides which type id is accepted: an OSString id passed here is
    // refused, not converted.
    Result JsonStringSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                      JsonDeserializerContext& context)
    {
        return StringSerializerInternal::Load<VQStd::string>(outputValue, outputValueTypeId, inputValue, context,
                                                             "Unable to deserialize VQStd::string to json because the provided type is %s");
    }

    Result JsonStringSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                       JsonSerializerContext& context)
    {
        return StringSerializerInternal::Store<VQStd::string>(outputValue, inputValue, defaultValue, valueTypeId, context,
                                                              "Unable to serialize VQStd::string to json because the provided type is %s");
    }

    // Same rules as for VQStd::string, so both types read the same text from the same JSON value.
    Result JsonOSStringSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                        JsonDeserializerContext& context)
    {
        return StringSerializerInternal::Load<OSString>(outputValue, outputValueTypeId, inputValue, context,
                                                        "Unable to deserialize OSString to json because the provided type is %s");
    }

    // Input and default are both read as OSString, so the comparison with the default never mixes
    // the two string types.
    Result JsonOSStringSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                         JsonSerializerContext& context)
    {
        return StringSerializerInternal::Store<OSString>(outputValue, inputValue, defaultValue, valueTypeId, context,
                                                         "Unable to serialize OSString to json because the provided type is %s");
    }
} // namespace VQ
