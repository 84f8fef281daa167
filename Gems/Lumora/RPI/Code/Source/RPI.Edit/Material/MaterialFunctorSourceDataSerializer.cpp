#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace JSR = VQ::JsonSerializationResult;

    JSR::Result JsonMaterialFunctorSourceDataSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        const VQ::Uuid holderType = VQ::VqTypeInfo<MaterialFunctorSourceDataHolder>::Uuid();
        VQ_Assert(outputValueTypeId == holderType, "Unable to deserialize material functor to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonMaterialFunctorSourceDataSerializer can't be null.");
        if (!outputValue || outputValueTypeId != holderType)
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a material functor here.");
        }
        auto* holder = static_cast<MaterialFunctorSourceDataHolder*>(outputValue);

        JSR::ResultCode result(JSR::Tasks::ReadField);
        if (!inputValue.IsObject())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Material functor data must be a JSON object.");
        }
        if (!inputValue.HasMember("type"))
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Missing, "Functor type name is not specified.");
        }
        VQStd::string functorName;
        result.Combine(ContinueLoadingFromJsonObjectField(&functorName, VQ::VqTypeInfo<VQStd::string>::Uuid(), inputValue, "type", context));

        const MaterialFunctorSourceDataRegistration* registration = MaterialFunctorSourceDataRegistration::Get();
        if (!registration)
        {
            return context.Report(
                JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Material functors cannot be read while no functor registry exists.");
        }
        const VQ::Uuid functorType = registration->FindMaterialFunctorTypeIdByName(functorName);
        if (functorType.IsNull())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Functor type name is not registered.");
        }
        const auto* classData =
            context.GetSerializeContext() ? context.GetSerializeContext()->FindClassData(functorType) : nullptr;
        if (!classData || !classData->m_factory || !classData->m_azRtti)
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Class data is not registered in the SerializeContext.");
        }
        void* created = classData->m_factory->Create(classData->m_name);
        auto* sourceData = created ? static_cast<MaterialFunctorSourceData*>(classData->m_azRtti->Cast(created, VQ::VqTypeInfo<MaterialFunctorSourceData>::Uuid()))
                                   : nullptr;
        if (!sourceData)
        {
            // A registered class that is no functor source: nothing can hold it.
            if (created)
            {
                classData->m_factory->Destroy(created);
            }
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Functor type is not a material functor source.");
        }
        // Taken before "args" is read, so a failure inside it cannot leak the new object.
        VQStd::intrusive_ptr<MaterialFunctorSourceData> owned(sourceData);
        if (inputValue.HasMember("args"))
        {
            result.Combine(ContinueLoading(created, functorType, inputValue["args"], context));
        }
        holder->m_actualSourceData = std::move(owned);
        return context.Report(result, "Successfully processed MaterialFunctorSourceData.");
    }

    JSR::Result JsonMaterialFunctorSourceDataSerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        const VQ::Uuid holderType = VQ::VqTypeInfo<MaterialFunctorSourceDataHolder>::Uuid();
        VQ_Assert(valueTypeId == holderType, "Unable to serialize material functor to json because the provided type is %s",
            valueTypeId.ToString<VQStd::string>().c_str());
        if (!inputValue || valueTypeId != holderType)
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a material functor here.");
        }
        const auto* holder = static_cast<const MaterialFunctorSourceDataHolder*>(inputValue);

        JSR::ResultCode result(JSR::Tasks::WriteValue);
        outputValue.SetObject();
        const VQStd::intrusive_ptr<MaterialFunctorSourceData> sourceData = holder->GetActualSourceData();
        if (!sourceData)
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Unsupported, "No actual functor source data lives in this holder.");
        }
        const VQ::Uuid functorType = sourceData->RTTI_GetType();
        const MaterialFunctorSourceDataRegistration* registration = MaterialFunctorSourceDataRegistration::Get();
        const VQStd::string functorName = registration ? registration->FindMaterialFunctorNameByTypeId(functorType) : VQStd::string();
        if (functorName.empty())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Unsupported, "Functor name is not registered.");
        }
        const VQStd::string noName;
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "type", &functorName, &noName, VQ::VqTypeInfo<VQStd::string>::Uuid(), context));
        const void* args = sourceData->RTTI_AddressOf(functorType);
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "args", args, nullptr, functorType, context));
        return context.Report(result, "Successfully processed MaterialFunctorSourceData.");
    }
} // namespace VQ::RPI
