/*
 * Reads a reflected enum from a JSON number, string or array and stores it as its underlying
 * integer type. LoadEnum works out that integer type and, once it is known as T, hands over to
 * templates that branch on the kind of JSON value. Array elements go through the same string and
 * number readers as single values, and their results are OR-ed together as flags. The enumerators
 * come from the class data's attributes, which serve both to match names and to list the choices
 * in failure messages.
 */
#include <VqCore/Serialization/Json/JsonDeserializer.h>

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/Json/JsonEnumUnderlyingType.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <cstdio>
#include <strings.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        using ClassData = SerializeContext::ClassData;

        // Appends every readable enumerator as "name" (number) to the message, so a failed read
        // tells the user what would have been accepted. With enumerators A = 1 and B = 2 the text
        // ends in: "A" (1), "B" (2). T only decides how the numbers are printed.
        template<class T>
        VQStd::string AvailableOptions(std::string_view message, const ClassData& classData)
        {
            VQStd::string text(message);
            text += " Available options are: ";
            bool first = true;
            for (const auto& [id, attribute] : classData.m_attributes)
            {
                // Attributes under another id and attributes of another type both come out as null
                // here, and both are skipped without a report, since this only builds text.
                const auto* constant = static_cast<u32>(id) == Serialize::EnumValueKeyAttributeId
                                           ? dynamic_cast<const AttributeData<Serialize::EnumConstant>*>(attribute.get())
                                           : nullptr;
                if (!constant)
                {
                    continue;
                }
                const Serialize::EnumConstant& value = constant->Get(nullptr);
                char number[32];
                if constexpr (std::is_signed_v<T>)
                {
                    // The cast to T comes before the widening, so the number shown is the one the
                    // enum would really hold: with an 8-bit signed T, a stored 255 prints as -1.
                    snprintf(number, sizeof(number), "%lld", static_cast<long long>(static_cast<T>(value.m_value)));
                }
                else
                {
                    snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(static_cast<T>(value.m_value)));
                }
                text += first ? "\"" : ", \"";
                text += value.m_description;
                text += "\" (";
                text += number;
                text += ")";
                first = false;
            }
            return text;
        }

        // Takes any integer that the cast to T accepts. The number is not compared with the
        // enumerators, so combined flags or a value without a name can be loaded. The enumerators
        // are only used for the failure text.
        template<class T>
        Result LoadEnumFromNumber(T& value, const ClassData& classData, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            // This stays in place when neither branch below applies, as with a fraction such as
            // 1.5, which RapidJSON holds as a double and reports as neither integer kind.
            ResultCode code(Tasks::ReadField, Outcomes::Unsupported);
            // Non-negative integers match here first, including those above the signed 64-bit
            // maximum, so the signed branch only ever sees negative numbers.
            if (input.IsUint64())
            {
                code = SerializerInternal::CheckedNumberCast(value, input.GetUint64(), "unsigned long", context);
            }
            else if (input.IsInt64())
            {
                code = SerializerInternal::CheckedNumberCast(value, input.GetInt64(), "long", context);
            }
            if (code.GetOutcome() == Outcomes::Success)
            {
                return context.Report(code, "Successfully read enum value from number field.");
            }
            return context.Report(code, AvailableOptions<T>("Failed to read enum value from number field.", classData));
        }

        // Tries the enumerator names, ignoring case, and then reads the text as an integer. Empty
        // text leaves value as it was and counts as defaults used, not as a failure.
        template<class T>
        Result LoadEnumFromString(T& value, const ClassData& classData, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            const std::string_view text(input.GetString(), input.GetStringLength());
            if (text.empty())
            {
                return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Input string is empty, no enumeration can be parsed from it.");
            }
            // Names come first: the number reader takes the leading digits of any text, so an enumerator whose name
            // begins with digits (as "2Tone" does), which storing writes by its name, would otherwise read back as
            // that number.
            for (const auto& [id, attribute] : classData.m_attributes)
            {
                if (static_cast<u32>(id) != Serialize::EnumValueKeyAttributeId)
                {
                    continue;
                }
                const auto* constant = dynamic_cast<const AttributeData<Serialize::EnumConstant>*>(attribute.get());
                if (!constant)
                {
                    // The outcome of this report is not used: one unreadable attribute does not
                    // end the search, and a later enumerator can still match.
                    context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "EnumConstant element was unable to be read from attribute ID 'EnumValue'");
                    continue;
                }
                const Serialize::EnumConstant& enumerator = constant->Get(nullptr);
                // The sizes must agree first because strncasecmp compares only text.size()
                // characters; without that check "Red" would match an enumerator named "RedDark".
                // If two names differ only in case, the first one in attribute order wins.
                if (enumerator.m_description.size() == text.size() && strncasecmp(enumerator.m_description.c_str(), text.data(), text.size()) == 0)
                {
                    value = static_cast<T>(enumerator.m_value);
                    return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully loaded enum value from string");
                }
            }
            // A number written as text is taken as it is, without troubling the caller's callback.
            context.PushReporter([](VQStd::string_view, ResultCode result, VQStd::string_view) { return result; });
            const Result asNumber = SerializerInternal::ParseIntegerText(value, input.GetString(), input.GetStringLength(), context);
            // The pop has to come before either return below: the silent reporter must not outlive
            // this attempt, and the failure report has to reach the caller's own callback.
            context.PopReporter();
            if (asNumber.GetResultCode().GetOutcome() == Outcomes::Success)
            {
                return asNumber;
            }
            return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                  AvailableOptions<T>("Unsupported value for string. Enum value could not read.", classData));
        }

        // Builds a flag value from an array of names and numbers. With A = 1, the input ["A", 4]
        // gives 1 | 4 = 5. An empty array leaves value alone and counts as defaults used.
        template<class T>
        Result LoadEnumFromContainer(T& value, const ClassData& classData, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            if (input.Empty())
            {
                return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Input array is empty, no enumeration can be parsed from it.");
            }
            ResultCode result(Tasks::ReadField);
            T accumulated = 0;
            for (rapidjson::SizeType index = 0; index < input.Size(); ++index)
            {
                // Lives for one pass of the loop, so reports about an element carry its index
                // while the closing report speaks for the whole array.
                const ScopedContextPath path(context, index);
                const rapidjson::Value& element = input[index];
                // Starts from zero for each element, so one that leaves it untouched, such as an
                // empty string or a nested array, adds no bits.
                T part = 0;
                ResultCode elementResult(Tasks::ReadField);
                switch (element.GetType())
                {
                case rapidjson::kStringType:
                    elementResult = LoadEnumFromString(part, classData, element, context);
                    break;
                case rapidjson::kNumberType:
                    elementResult = LoadEnumFromNumber(part, classData, element, context);
                    break;
                case rapidjson::kNullType:
                case rapidjson::kFalseType:
                case rapidjson::kTrueType:
                case rapidjson::kObjectType:
                case rapidjson::kArrayType:
                    elementResult = context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                                   "Unsupported type. Enum values within an array must either be a string or a number.");
                    break;
                default:
                    return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for deserialization from a enumeration.");
                }
                // An element that fails without halting does not stop the loop; its outcome is
                // merged into the result and the remaining elements are still read.
                result.Combine(elementResult);
                if (result.GetProcessing() == Processing::Halted)
                {
                    return context.Report(result, "Enum value could not be parsed from array");
                }
                accumulated |= part;
            }
            // Written only once the loop has run to its end, so a halt part way through leaves the
            // caller's value without a partial set of flags.
            value = accumulated;
            return context.Report(result, "Enum value has been parsed from array");
        }

        // Picks the reader by JSON type. Arrays are accepted only at this level, because the array
        // reader refuses arrays among its elements, so the nesting never goes deeper than one.
        template<class T>
        Result LoadUnderlyingEnumType(T& value, const ClassData& classData, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            switch (input.GetType())
            {
            case rapidjson::kArrayType:
                return LoadEnumFromContainer(value, classData, input, context);
            case rapidjson::kStringType:
                return LoadEnumFromString(value, classData, input, context);
            case rapidjson::kNumberType:
                return LoadEnumFromNumber(value, classData, input, context);
            case rapidjson::kNullType:
            case rapidjson::kFalseType:
            case rapidjson::kTrueType:
            case rapidjson::kObjectType:
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. Enums must be read from an array, string or number");
            }
            return context.Report(Tasks::ReadField, Outcomes::Unknown,
                                  "Unknown json type encountered for deserialization. This function should only be called from Load() which "
                                  "guarantees this never occurs.");
        }
    } // namespace

    // The object must point to storage of the enum's underlying integer type, as it is written
    // through a pointer to that type. A null serialize context is tolerated but ends in a reported
    // Unknown outcome, because the underlying type cannot then be looked up.
    JsonDeserializer::ResultCode JsonDeserializer::LoadEnum(void* object, const ClassData& classData, const rapidjson::Value& value,
                                                            JsonDeserializerContext& context)
    {
        const SerializeContext* serializeContext = context.GetSerializeContext();
        Uuid underlyingType = JsonEnumInternal::FindUnderlyingTypeAttribute(classData);
        // Without the attribute, a type that the context names as its own underlying type is read
        // as that type itself. Any other type stays null and is reported below.
        if (underlyingType.IsNull() && serializeContext && serializeContext->GetUnderlyingTypeId(classData.m_typeId) == classData.m_typeId)
        {
            underlyingType = classData.m_typeId;
        }
        if (underlyingType.IsNull())
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to find underlying type of enum in class data.");
        }
        const ClassData* underlying = serializeContext ? serializeContext->FindClassData(underlyingType) : nullptr;
        if (!underlying)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to retrieve information for underlying integral type of enum.");
        }
        return JsonEnumInternal::VisitUnderlyingType(
            classData, *underlying, context, "Rtti for underlying type %s, of enum is not registered. Enum Value can not be stored",
            "Unsupported underlying type %s for enum %s. Cannot load into enum output.",
            [&](auto tag) -> ResultCode
            {
                using T = decltype(tag);
                // Only the type of tag is used, never its value: it turns the underlying type
                // found at run time into the template argument T.
                return LoadUnderlyingEnumType(*static_cast<T*>(object), classData, value, context);
            });
    }
} // namespace VQ
