/*
 * Reads and writes double and float through one pair of templates, Load and Store, that differ
 * between the two types just in T. The serializer classes check the type id, cast the void
 * pointers and hand over to the templates. On loading, numbers and text go through
 * CheckedNumberCast, whose result becomes the reported one. On storing, a number has to be finite,
 * and it is left out if it equals the default within rounding.
 */
#include <VqCore/Serialization/Json/DoubleSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace SerializerFloatingPointInternal
    {
        // Shared by both serializers. A null output is accepted here and reported, so the callers
        // can cast their pointer without testing it.
        template<class T>
        Result Load(T* output, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            if (!output)
            {
                return BaseJsonSerializer::ReportMissingOutput(context);
            }
            // Handled before the switch, whose cases go by JSON type alone and refuse objects,
            // arrays and null.
            if (BaseJsonSerializer::IsExplicitDefault(input))
            {
                *output = 0;
                return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Floating point value set to default of 0.0.");
            }
            switch (input.GetType())
            {
            case rapidjson::kFalseType:
            case rapidjson::kTrueType:
                *output = input.IsTrue() ? T(1) : T(0);
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully converted boolean to floating point value.");
            case rapidjson::kNumberType:
            {
                ResultCode cast(Tasks::ReadField);
                // The number is fetched in the form rapidjson holds it: 3.5 as double, 3 as
                // unsigned and -3 as signed 64-bit integer. The conversion to T is thus one step
                // from the parsed value, and the text names the source type for reports.
                if (input.IsDouble())
                {
                    cast = SerializerInternal::CheckedNumberCast(*output, input.GetDouble(), "double", context);
                }
                else if (input.IsUint64())
                {
                    cast = SerializerInternal::CheckedNumberCast(*output, input.GetUint64(), "unsigned long", context);
                }
                else if (input.IsInt64())
                {
                    cast = SerializerInternal::CheckedNumberCast(*output, input.GetInt64(), "long", context);
                }
                else
                {
                    return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unsupported json number type encountered for floating point value.");
                }
                // The cast's own result is passed on, so a number that did not convert keeps its
                // outcome; the message merely follows it.
                return context.Report(cast, cast.GetOutcome() == Outcomes::Success ? "Successfully read floating point value from number field."
                                                                                  : "Failed to read floating point value from number field.");
            }
            case rapidjson::kStringType:
            {
                const char* text = input.GetString();
                char* end = nullptr;
                // Library calls do not reset errno on success, so a stale ERANGE from earlier code
                // would make a good number look out of range.
                errno = 0;
                const double value = Locale::ParseDouble(text, &end);
                // Tested before the end pointer, because text such as 1e999 is a well-formed
                // number that is consumed whole and yet has no finite double.
                if (errno == ERANGE)
                {
                    return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Floating point value it too big or too small to fit in the target.");
                }
                // The first test catches text without a number, the second a number followed by
                // something other than blanks. The limit comes from the JSON length, so text
                // behind an embedded zero is not overlooked.
                if (end == text || !SerializerInternal::OnlyBlanksAfter(end, text + input.GetStringLength()))
                {
                    return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                          *text == '\0' ? "String used to read floating point value from was empty."
                                                        : "Unable to read floating point value from provided string.");
                }
                // The text is parsed as double for both types, so for float this is the step that
                // narrows the value. 1e300 is a finite double but lies beyond float's largest
                // value of about 3.4e38.
                const ResultCode cast = SerializerInternal::CheckedNumberCast(*output, value, "double", context);
                return context.Report(cast, cast.GetOutcome() == Outcomes::Success ? "Successfully read floating point number from string."
                                                                                  : "Failed to read floating point number from string.");
            }
            case rapidjson::kNullType:
            case rapidjson::kObjectType:
            case rapidjson::kArrayType:
                return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                      "Unsupported type. Floating point values can't be read from arrays, objects or null.");
            }
            // The switch has no default label; a type value outside its cases ends here.
            return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for floating point value.");
        }

        template<class T>
        Result Store(rapidjson::Value& output, const T& value, const T* defaultValue, JsonSerializerContext& context)
        {
            // JSON numbers have no form for NaN or infinity. The test precedes the comparison with
            // the default, so such a value is reported even when the default is the same.
            if (!std::isfinite(value))
            {
                return SerializerInternal::ReportNotFiniteNumber(context);
            }
            // Without a default, or when defaults are to be kept, the comparison is skipped and
            // the number is written.
            if (defaultValue && !context.ShouldKeepDefaults())
            {
                // Rounding noise is measured against the numbers' size: a fixed tolerance would
                // take every value closer to zero than it for a default of zero, and the value
                // left out would load back as that default.
                const T difference = value > *defaultValue ? T(value - *defaultValue) : T(*defaultValue - value);
                // The larger of the two sizes scales the tolerance, so swapping value and default
                // gives the same answer.
                const T magnitude = std::max(std::fabs(value), std::fabs(*defaultValue));
                // For floats near 1000 the bound is about 0.00012, which takes in the neighbouring
                // float some 0.00006 away. For 1e-20 against a default of 0 the difference equals
                // the magnitude, far above the bound, so it is written. The test needs <=, since
                // two zeros give 0 <= 0.
                if (difference <= std::numeric_limits<T>::epsilon() * magnitude)
                {
                    return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default floating point number used.");
                }
            }
            // Widening a float to double is exact. 0.1f is written as roughly 0.10000000149 and
            // narrows back to the same float.
            output.SetDouble(static_cast<double>(value));
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Floating point number successfully stored.");
        }
    } // namespace SerializerFloatingPointInternal

    namespace
    {
        // Returns the comparison in addition to asserting it, so that callers can refuse the
        // object where asserts do not stop the program. The format must hold one %s, for the id's
        // text.
        template<class T>
        bool CheckType(const Uuid& typeId, const char* format)
        {
            VQ_Assert(typeId == VqTypeInfo<T>::Uuid(), format, typeId.ToString<VQStd::string>().c_str());
            return typeId == VqTypeInfo<T>::Uuid();
        }

        Result ReportWrongLoadTarget(JsonDeserializerContext& context)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a floating point value into an object of another type.");
        }

        Result ReportWrongStoreSource(JsonSerializerContext& context)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic,
                                  "Unable to store a floating point value from a missing object or one of another type.");
        }
    } // namespace

    Result JsonDoubleSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                      JsonDeserializerContext& context)
    {
        if (!CheckType<double>(outputValueTypeId, "Unable to deserialize double to json because the provided type is %s"))
        {
            return ReportWrongLoadTarget(context);
        }
        // A null pointer stays null through the cast and is reported by the shared Load.
        return SerializerFloatingPointInternal::Load(static_cast<double*>(outputValue), inputValue, context);
    }

    Result JsonDoubleSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                       JsonSerializerContext& context)
    {
        // The source is tested for null here because it is dereferenced in the call below. The
        // default may be null and is passed on as a pointer for the shared Store to test.
        if (!CheckType<double>(valueTypeId, "Unable to serialize double to json because the provided type is %s") || !inputValue)
        {
            return ReportWrongStoreSource(context);
        }
        return SerializerFloatingPointInternal::Store(outputValue, *static_cast<const double*>(inputValue), static_cast<const double*>(defaultValue),
                                                      context);
    }

    Result JsonFloatSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                     JsonDeserializerContext& context)
    {
        // The id has to be exactly that of float: writing a float's 4 bytes into a double would
        // leave the other half of it unchanged.
        if (!CheckType<float>(outputValueTypeId, "Unable to deserialize float to json because the provided type is %s"))
        {
            return ReportWrongLoadTarget(context);
        }
        return SerializerFloatingPointInternal::Load(static_cast<float*>(outputValue), inputValue, context);
    }

    Result JsonFloatSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                      JsonSerializerContext& context)
    {
        // The type is checked first, so a wrong id asserts even when the source is missing too.
        if (!CheckType<float>(valueTypeId, "Unable to serialize float to json because the provided type is %s") || !inputValue)
        {
            return ReportWrongStoreSource(context);
        }
        return SerializerFloatingPointInternal::Store(outputValue, *static_cast<const float*>(inputValue), static_cast<const float*>(defaultValue),
                                                      context);
    }
} // namespace VQ
