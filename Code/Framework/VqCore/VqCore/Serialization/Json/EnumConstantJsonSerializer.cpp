/*
 * Reads and writes one enum constant record by splitting it into two fields and passing each back
 * to the serialization of its own type, u64 or string. Load first rejects anything but a JSON
 * object, then looks up each member by name and folds the partial results into one code. Store
 * mirrors this, pairing each field with the matching field of the default record when there is
 * one. All enumerations share the one record layout, which is why the type id parameter goes
 * unused.
 */
#include <VqCore/Serialization/Json/EnumConstantJsonSerializer.h>

#include <VqCore/Serialization/EditContext.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Store hands these names to RapidJSON through StringRef, which keeps the pointer and
        // copies nothing. They must therefore outlive each document written, as string literals
        // do.
        constexpr const char* ValueMember = "value";
        constexpr const char* DescriptionMember = "description";
    } // namespace

    Result EnumConstantJsonSerializer::Load(void* outputValue, const Uuid&, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        // Tested before the input type, so a null target is reported as missing output even when
        // the JSON is unusable as well.
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        ResultCode result(Tasks::ReadField);
        switch (inputValue.GetType())
        {
        // Only this case goes on: FindMember below requires an object, and RapidJSON asserts on
        // any other type.
        case rapidjson::kObjectType:
            break;
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kArrayType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. EnumConstant<EnumType> can only be read from an object.");
        default:
            return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for EnumConstant<EnumType>.");
        }
        auto& constant = *static_cast<Edit::EnumConstantLayout*>(outputValue);
        const auto value = inputValue.FindMember(ValueMember);
        // An absent member is no error: result and the field in the record stay as they are, so
        // {"description": "Five"} changes the text and keeps the number.
        if (value != inputValue.MemberEnd())
        {
            result.Combine(ContinueLoading(&constant.m_value, VqTypeInfo<u64>::Uuid(), value->value, context));
            // A failure adds a message that names the record but does not return, so the
            // description is still tried after a bad value.
            if (result.GetProcessing() != Processing::Completed)
            {
                result.Combine(context.Report(result, "Failed to read enum value for EnumConstant<EnumType>."));
            }
        }
        const auto description = inputValue.FindMember(DescriptionMember);
        if (description != inputValue.MemberEnd())
        {
            result.Combine(ContinueLoading(&constant.m_description, VqTypeInfo<VQStd::string>::Uuid(), description->value, context));
            if (result.GetProcessing() != Processing::Completed)
            {
                result.Combine(context.Report(result, "Failed to read enum description for EnumConstant<EnumType>."));
            }
        }
        const Outcomes outcome = result.GetOutcome();
        // Skipped and PartialSkip count as success for the message only; the code that is returned
        // keeps the exact outcome.
        const bool success = outcome == Outcomes::Success || outcome == Outcomes::Skipped || outcome == Outcomes::PartialSkip;
        return context.Report(result, success ? "Successfully loaded data into EnumConstant<EnumType>." : "Failed to load data into EnumConstant<EnumType>.");
    }

    Result EnumConstantJsonSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid&,
                                             JsonSerializerContext& context)
    {
        if (!inputValue)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for EnumConstant<EnumType> can't be null.");
        }
        ResultCode result(Tasks::WriteValue);
        // An object passed in keeps the members it already has; any other value is replaced by an
        // empty object, because fields can be added to an object only.
        if (!outputValue.IsObject())
        {
            outputValue.SetObject();
        }
        const auto& constant = *static_cast<const Edit::EnumConstantLayout*>(inputValue);
        // Stays null when the caller has no default. The field addresses below are formed only
        // after testing it, since taking a member of a null record would be invalid.
        const auto* defaults = static_cast<const Edit::EnumConstantLayout*>(defaultValue);
        // Each field is compared with its own default, not the record as a whole, so a record that
        // differs only in its text can still leave the number to the default.
        result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(ValueMember), &constant.m_value,
                                                        defaults ? &defaults->m_value : nullptr, VqTypeInfo<u64>::Uuid(), context));
        result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(DescriptionMember), &constant.m_description,
                                                        defaults ? &defaults->m_description : nullptr, VqTypeInfo<VQStd::string>::Uuid(), context));
        return context.Report(result, result.GetProcessing() == Processing::Completed ? "EnumConstant<EnumType> stored successfully."
                                                                                      : "Failed to store EnumConstant<EnumType>.");
    }
} // namespace VQ
