#include <VqCore/Serialization/Json/NameJsonSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Name/Name.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    Result NameJsonSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                    JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VqTypeInfo<Name>::Uuid(), "Unable to deserialize VQ::Name to json because the provided type is %s",
                  outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for NameJsonSerializer can't be null.");
        // Another type's object would be read and written as a name.
        if (outputValueTypeId != VqTypeInfo<Name>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a VQ::Name into an object of another type.");
        }
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        // The text starts as the name's own, so that the name ends as a string field would: a value that
        // fails to load, or stands for the defaults, leaves it as it was.
        Name* name = static_cast<Name*>(outputValue);
        VQStd::string text(name->GetStringView());
        const ResultCode loaded = ContinueLoading(&text, VqTypeInfo<VQStd::string>::Uuid(), inputValue, context);
        if (text != name->GetStringView())
        {
            name->SetName(text);
        }
        return context.Report(loaded, loaded.GetOutcome() == Outcomes::Success ? "Successfully loaded VQ::Name" : "Failed to load VQ::Name");
    }

    Result NameJsonSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                     JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<Name>::Uuid(), "Unable to serialize VQ::Name to json because the provided type is %s",
                  valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for NameJsonSerializer can't be null.");
        if (!inputValue || valueTypeId != VqTypeInfo<Name>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for NameJsonSerializer can't be null or of another type.");
        }
        const Name& name = *static_cast<const Name*>(inputValue);
        const Name* defaultName = static_cast<const Name*>(defaultValue);
        if (!defaultName || context.ShouldKeepDefaults() || name != *defaultName)
        {
            const std::string_view text = name.GetStringView();
            outputValue.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), context.GetJsonAllocator());
            return context.Report(Tasks::WriteValue, Outcomes::Success, "VQ::Name successfully stored.");
        }
        return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default VQ::Name used.");
    }
} // namespace VQ
