/*
 * Turns a DynamicSerializableField, whose held object has a type known only at run time, into a
 * JSON object and back. Store writes the type id first and then hands the held object to the
 * context's serializer for that type. Load runs the same path in reverse: it resolves the id to
 * class data, has the class's factory make an instance, places that in the field and then fills it
 * from the document. Both gather the outcome of each step into one result code, so a partial
 * failure in the id or in the value reaches the final report.
 */
#include <VqCore/Script/ScriptPropertySerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        // RapidJSON's StringRef keeps the pointer and does not copy the text, so a name used as a
        // member key has to outlive the document. These literals last for the whole program.
        constexpr const char* TypeMember = "$type";
        constexpr const char* ValueMember = "value";
    } // namespace

    JsonSerializationResult::Result ScriptPropertySerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                                    const Uuid& valueTypeId, JsonSerializerContext& context)
    {
        using namespace JsonSerializationResult;
        VQ_Assert(valueTypeId == VqTypeInfo<DynamicSerializableField>::Uuid(),
                  "DynamicSerializableField Store against value typeID that was not DynamicSerializableField");
        VQ_Assert(inputValue, "DynamicSerializableField Store against null inputValue pointer ");
        const auto* input = static_cast<const DynamicSerializableField*>(inputValue);
        const auto* defaultField = static_cast<const DynamicSerializableField*>(defaultValue);
        // The asserted conditions are tested again, so that a wrong type or a null input ends in a
        // Catastrophic result before anything is read through the pointer.
        if (!input || valueTypeId != VqTypeInfo<DynamicSerializableField>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "ScriptPropertySerializer Store failed to save DynamicSerializableField");
        }
        // An equal field leaves outputValue untouched: neither the type nor the value is written,
        // and the caller learns of it only from DefaultsUsed.
        if (defaultField && input->IsEqualTo(*defaultField, context.GetSerializeContext()))
        {
            return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "ScriptPropertySerializer Store used defaults for DynamicSerializableField");
        }
        // The default object can be compared with the input only when both hold the same type.
        // With differing types the pointer would be read as the wrong class, so null is passed and
        // no default takes part.
        const void* defaultObject = defaultField && defaultField->m_typeId == input->m_typeId ? defaultField->m_data : nullptr;

        ResultCode result(Tasks::WriteValue);
        outputValue.SetObject();
        rapidjson::Value typeValue;
        result.Combine(StoreTypeId(typeValue, input->m_typeId, context));
        // AddMember moves typeValue into the object and leaves it null, so it cannot be used after
        // this line.
        outputValue.AddMember(rapidjson::StringRef(TypeMember), typeValue, context.GetJsonAllocator());
        result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(ValueMember), input->m_data, defaultObject, input->m_typeId, context));
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "ScriptPropertySerializer Store failed to save DynamicSerializableField"
                                                                                   : "ScriptPropertySerializer Store finished saving DynamicSerializableField");
    }

    JsonSerializationResult::Result ScriptPropertySerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                                   JsonDeserializerContext& context)
    {
        using namespace JsonSerializationResult;
        VQ_Assert(outputValueTypeId == VqTypeInfo<DynamicSerializableField>::Uuid(),
                  "ScriptPropertySerializer Load against output typeID that was not DynamicSerializableField");
        VQ_Assert(outputValue, "ScriptPropertySerializer Load against null output");
        auto* output = static_cast<DynamicSerializableField*>(outputValue);
        if (!output || outputValueTypeId != VqTypeInfo<DynamicSerializableField>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "ScriptPropertySerializer Load against null output");
        }

        ResultCode result(Tasks::ReadField);
        const auto typeMember = inputValue.IsObject() ? inputValue.FindMember(TypeMember) : inputValue.MemberEnd();
        if (!inputValue.IsObject() || typeMember == inputValue.MemberEnd())
        {
            VQStd::string message = VQStd::string("ScriptPropertySerializer::Load failed to load the ") + TypeMember + " member";
            return context.Report(Tasks::ReadField, Outcomes::Missing, message);
        }
        Uuid typeId;
        result.Combine(LoadTypeId(typeId, typeMember->value, context));
        // A null id is the sign that LoadTypeId found no type, and without one there is no factory
        // to ask. The output field still has its former content at this point, as on the earlier
        // returns.
        if (typeId.IsNull())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "ScriptPropertySerializer::Load failed to load the VQ TypeId of the value");
        }

        // A default instance made by the class's factory, the same that destroys the objects of these fields.
        SerializeContext* serializeContext = context.GetSerializeContext();
        const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
        // A factory that hands out a live object (the application's own settings record) would let the document
        // overwrite that object, and leave this field holding what it does not own: such types are not loaded here.
        void* created = Serialize::CreatesOwnedInstances(classData) ? classData->m_factory->Create(classData->m_name) : nullptr;
        if (!created)
        {
            // Nothing could be made for the type, so the load did not succeed whatever the type lookup said.
            result.Combine(ResultCode(Tasks::CreateDefault, Outcomes::Unsupported));
            return context.Report(result, "ScriptPropertySerializer::Load failed to load a value matched the reported VQ TypeId. The C++ "
                                          "declaration may have been deleted or changed.");
        }
        // The old object goes only once its replacement exists, so a type that cannot be created
        // leaves the field as it was. DestroyData has to run before m_data and m_typeId are
        // overwritten, since they describe the object to destroy.
        output->DestroyData(serializeContext);
        output->m_data = created;
        output->m_typeId = typeId;
        // The field already owns the new instance here, under the matching type id. If reading the
        // value halts, the field keeps that instance, and a later DestroyData can still release
        // it.
        result.Combine(ContinueLoadingFromJsonObjectField(output->m_data, output->m_typeId, inputValue, rapidjson::StringRef(ValueMember), context));
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "ScriptPropertySerializer Load failed to load DynamicSerializableField"
                                                                                   : "ScriptPropertySerializer Load finished loading DynamicSerializableField");
    }
} // namespace VQ
