#include <Lumora/RPI.Edit/Material/MaterialPropertyConnectionSerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace JSR = VQ::JsonSerializationResult;
    using Connection = MaterialPropertySourceData::Connection;

    JSR::Result JsonMaterialPropertyConnectionSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VQ::VqTypeInfo<Connection>::Uuid(),
            "Unable to deserialize material property connection to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonMaterialPropertyConnectionSerializer can't be null.");
        if (!outputValue || outputValueTypeId != VQ::VqTypeInfo<Connection>::Uuid())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a material property connection here.");
        }
        auto* connection = static_cast<Connection*>(outputValue);

        JSR::ResultCode result(JSR::Tasks::ReadField);
        if (!inputValue.IsObject())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Property connection must be a JSON object.");
        }
        static constexpr std::string_view AcceptedFields[] = { "type", "name", "id" };
        MaterialUtils::CheckForUnrecognizedJsonFields(AcceptedFields, static_cast<uint32_t>(std::size(AcceptedFields)), inputValue, context, result);
        result.Combine(ContinueLoadingFromJsonObjectField(
            &connection->m_type, VQ::VqTypeInfo<MaterialPropertyOutputType>::Uuid(), inputValue, "type", context));
        result.Combine(MaterialUtils::LoadNameOrLegacyId(connection->m_name, inputValue, context));
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully loaded property connection."
                                                                 : "Partially loaded property connection.");
    }

    JSR::Result JsonMaterialPropertyConnectionSerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VQ::VqTypeInfo<Connection>::Uuid(),
            "Unable to serialize material property connection to json because the provided type is %s",
            valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonMaterialPropertyConnectionSerializer can't be null.");
        if (!inputValue || valueTypeId != VQ::VqTypeInfo<Connection>::Uuid())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a material property connection here.");
        }
        const auto* connection = static_cast<const Connection*>(inputValue);

        JSR::ResultCode result(JSR::Tasks::WriteValue);
        outputValue.SetObject();
        const MaterialPropertyOutputType noType = MaterialPropertyOutputType::Count;
        const VQStd::string noName;
        result.Combine(ContinueStoringToJsonObjectField(
            outputValue, "type", &connection->m_type, &noType, VQ::VqTypeInfo<MaterialPropertyOutputType>::Uuid(), context));
        result.Combine(
            ContinueStoringToJsonObjectField(outputValue, "name", &connection->m_name, &noName, VQ::VqTypeInfo<VQStd::string>::Uuid(), context));
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully stored property connection."
                                                                 : "Partially stored property connection.");
    }
} // namespace VQ::RPI
