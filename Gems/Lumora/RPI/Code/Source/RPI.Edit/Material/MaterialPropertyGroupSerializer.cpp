#include <Lumora/RPI.Edit/Material/MaterialPropertyGroupSerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace JSR = VQ::JsonSerializationResult;
    using GroupDefinition = MaterialTypeSourceData::GroupDefinition;

    JSR::Result JsonMaterialPropertyGroupSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VQ::VqTypeInfo<GroupDefinition>::Uuid(),
            "Unable to deserialize material property group to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonMaterialPropertyGroupSerializer can't be null.");
        if (!outputValue || outputValueTypeId != VQ::VqTypeInfo<GroupDefinition>::Uuid())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a material property group here.");
        }
        auto* group = static_cast<GroupDefinition*>(outputValue);

        JSR::ResultCode result(JSR::Tasks::ReadField);
        if (!inputValue.IsObject())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Property group must be a JSON object.");
        }
        static constexpr std::string_view AcceptedFields[] = { "name", "id", "displayName", "description" };
        MaterialUtils::CheckForUnrecognizedJsonFields(AcceptedFields, static_cast<uint32_t>(std::size(AcceptedFields)), inputValue, context, result);
        const VQ::Uuid stringType = VQ::VqTypeInfo<VQStd::string>::Uuid();
        result.Combine(MaterialUtils::LoadNameOrLegacyId(group->m_name, inputValue, context));
        result.Combine(ContinueLoadingFromJsonObjectField(&group->m_displayName, stringType, inputValue, "displayName", context));
        result.Combine(ContinueLoadingFromJsonObjectField(&group->m_description, stringType, inputValue, "description", context));
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully loaded property group." : "Partially loaded property group.");
    }

    JSR::Result JsonMaterialPropertyGroupSerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VQ::VqTypeInfo<GroupDefinition>::Uuid(),
            "Unable to serialize material property group to json because the provided type is %s", valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonMaterialPropertyGroupSerializer can't be null.");
        if (!inputValue || valueTypeId != VQ::VqTypeInfo<GroupDefinition>::Uuid())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a material property group here.");
        }
        const auto* group = static_cast<const GroupDefinition*>(inputValue);

        JSR::ResultCode result(JSR::Tasks::WriteValue);
        outputValue.SetObject();
        const VQStd::string empty;
        const VQ::Uuid stringType = VQ::VqTypeInfo<VQStd::string>::Uuid();
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "name", &group->m_name, &empty, stringType, context));
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "displayName", &group->m_displayName, &empty, stringType, context));
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "description", &group->m_description, &empty, stringType, context));
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully stored property group." : "Partially stored property group.");
    }
} // namespace VQ::RPI
