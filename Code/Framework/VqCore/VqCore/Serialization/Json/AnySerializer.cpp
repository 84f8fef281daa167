#include <VqCore/Serialization/Json/AnySerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        constexpr const char* TypeMember = "$type";
        constexpr const char* DefaultAnyMessage = "JsonAnySerializer::Load created a default, empty VQStd::any";
    } // namespace

    Result JsonAnySerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VqTypeInfo<VQStd::any>::Uuid(), "JsonAnySerializer::Load against value typeID that was not VQStd::any");
        // Behind a pointer of another type lies no any: a value moved in there would be written over that object.
        if (outputValueTypeId != VqTypeInfo<VQStd::any>::Uuid() || !outputValue)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unexpected type id for a VQStd::any value.");
        }
        if (!inputValue.IsObject())
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "JsonAnySerializer::Load only supports rapidjson::kObjectType");
        }
        const auto typeMember = inputValue.FindMember(TypeMember);
        if (typeMember == inputValue.MemberEnd())
        {
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, DefaultAnyMessage);
        }
        ResultCode result(Tasks::ReadField);
        Uuid typeId;
        result.Combine(LoadTypeId(typeId, typeMember->value, context));
        if (typeId.IsNull())
        {
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, DefaultAnyMessage);
        }

        // Made aside first: a type that cannot be made here leaves the value that was held before.
        VQStd::any created = context.GetSerializeContext() ? context.GetSerializeContext()->CreateAny(typeId) : VQStd::any();
        if (Serialize::GetAnyTypeId(created) != typeId || !Serialize::GetAnyValueAddress(created))
        {
            // The named type cannot be made here, so the step did not succeed whatever the type lookup said.
            result.Combine(ResultCode(Tasks::CreateDefault, Outcomes::Unsupported));
            return context.Report(result, "JsonAnySerializer::Load failed to load a value matched the reported VQ TypeId. "
                                          "The type's declaration in the source may have been deleted or changed.");
        }
        // Filled while it is still this load's own and only then handed over, halted or not: the issue callback is
        // outside code, and a callback that reset or reassigned the target any freed the object being filled.
        void* held = Serialize::GetAnyValueAddress(created);
        const char* valueMember = inputValue.HasMember("Value") ? "Value" : "value";
        result.Combine(ContinueLoadingFromJsonObjectField(held, typeId, inputValue, rapidjson::StringRef(valueMember), context));
        *static_cast<VQStd::any*>(outputValue) = std::move(created);
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "JsonAnySerializer::Load failed to load VQStd::any"
                                                                                   : "JsonAnySerializer::Load finished loading VQStd::any");
    }

    Result JsonAnySerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                    JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<VQStd::any>::Uuid(), "JsonAnySerializer::Store against value typeID that was not VQStd::any");
        // Another type's object read as an any would hand out a type and an address it never held.
        if (valueTypeId != VqTypeInfo<VQStd::any>::Uuid() || !inputValue)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unexpected type id for a VQStd::any value.");
        }
        ResultCode result(Tasks::WriteValue);
        outputValue.SetObject();
        // The registry hands out mutable addresses; storing only reads through them.
        VQStd::any& value = *const_cast<VQStd::any*>(static_cast<const VQStd::any*>(inputValue));
        if (value.has_value())
        {
            const Uuid heldTypeId = Serialize::GetAnyTypeId(value);
            if (heldTypeId.IsNull())
            {
                result.Combine(context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "The type held by the VQStd::any is not reflected."));
            }
            else
            {
                rapidjson::Value typeName;
                result.Combine(StoreTypeId(typeName, heldTypeId, context));
                outputValue.AddMember(rapidjson::StringRef(TypeMember), std::move(typeName), context.GetJsonAllocator());

                VQStd::any* defaults = const_cast<VQStd::any*>(static_cast<const VQStd::any*>(defaultValue));
                const void* defaultObject = defaults && Serialize::GetAnyTypeId(*defaults) == heldTypeId ? Serialize::GetAnyValueAddress(*defaults) : nullptr;
                result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Value"), Serialize::GetAnyValueAddress(value), defaultObject,
                                                                heldTypeId, context));
            }
        }
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "JsonAnySerializer::Store failed to store VQStd::any"
                                                                                   : "JsonAnySerializer::Store finished storing VQStd::any");
    }
} // namespace VQ
