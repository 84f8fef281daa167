/*
 * Moves an editor transform component into and out of a JSON object one member at a time. Load and
 * Store first check the type id behind the untyped pointer, then cast it, and hand each member to
 * the base serializer's field helpers with its type id and JSON key. The outcomes are folded into
 * one ResultCode, which is reported once at the end. Both directions spell the keys out
 * separately, so a key renamed in one must be renamed in the other, or saved values no longer find
 * their member.
 */
#include <VqToolsFramework/ToolsComponents/JsonTransformComponentSerializer.h>

#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Components
{
    using namespace VQ::JsonSerializationResult;

    namespace
    {
        // Takes the id from the C++ type, so the id passed to a field helper follows the type
        // argument and needs no separate constant.
        template<class T>
        VQ::Uuid TypeIdOf()
        {
            return VQ::VqTypeInfo<T>::Uuid();
        }

        // Compares for exact equality: the id of a class derived from TransformComponent is
        // refused as well.
        bool IsTransformType(const VQ::Uuid& typeId) { return typeId == TransformComponent::RTTI_Type(); }
    } // namespace

    // The caller's type id is the sole evidence of what outputValue points to, so both the null
    // test and the type test come before the cast and before the first write.
    Result JsonTransformComponentSerializer::Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                  VQ::JsonDeserializerContext& context)
    {
        // The asserts name the offending type for a developer; the tests below repeat both
        // conditions and turn them into a returned result, so refusal does not depend on an assert
        // stopping the program.
        VQ_Assert(IsTransformType(outputValueTypeId), "Unable to deserialize TransformComponent from json because the provided type is %s.",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonTransformComponentSerializer can't be null.");
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        // An object of another type does not have the transform component's layout: writing the fields into it
        // would overwrite memory that is not theirs.
        if (!IsTransformType(outputValueTypeId))
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to load TransformComponent information.");
        }
        // A static_cast from void* neither checks nor adjusts the address, so it must be that of
        // the TransformComponent itself, not of one of its base subobjects.
        auto* component = static_cast<TransformComponent*>(outputValue);
        // Binds the input object and the context, leaving destination, type id and key to each
        // call. StringRef keeps a pointer to the key without copying the text, which suits the
        // string literals passed here.
        const auto load = [&](void* field, const VQ::Uuid& typeId, const char* key)
        { return ContinueLoadingFromJsonObjectField(field, typeId, inputValue, rapidjson::StringRef(key), context); };

        ResultCode result(Tasks::ReadField);
        // The destination is written in place, so the id member itself is addressed here, while
        // Store reads it through GetId.
        result.Combine(load(&component->m_id, TypeIdOf<VQ::ComponentId>(), "Id"));
        result.Combine(load(&component->m_parentEntityId, TypeIdOf<VQ::EntityId>(), "Parent Entity"));
        result.Combine(load(&component->m_editorTransform, TypeIdOf<EditorTransform>(), "Transform Data"));
        result.Combine(load(&component->m_parentActivationTransformMode, TypeIdOf<VQ::TransformConfig::ParentActivationTransformMode>(),
            "Parent Activation Transform Mode"));
        result.Combine(load(&component->m_isStatic, TypeIdOf<bool>(), "IsStatic"));
        result.Combine(load(&component->m_interpolatePosition, TypeIdOf<VQ::InterpolationMode>(), "InterpolatePosition"));
        result.Combine(load(&component->m_interpolateRotation, TypeIdOf<VQ::InterpolationMode>(), "InterpolateRotation"));
        // Only a halted result selects the failure text; any other outcome goes out with the
        // success text, and its details are in the result code.
        return context.Report(result,
            result.GetProcessing() == Processing::Halted ? "Failed to load TransformComponent information."
                                                         : "Successfully loaded TransformComponent information.");
    }

    // The default object is optional. With one, each member is passed together with its
    // counterpart in the default; without one, each helper call gets a null default.
    Result JsonTransformComponentSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                   const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(IsTransformType(valueTypeId), "Unable to Serialize TransformComponent because the provided type is %s.",
            valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonTransformComponentSerializer can't be null.");
        if (!inputValue)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for JsonTransformComponentSerializer can't be null.");
        }
        // Nor can an object of another type be read as one.
        if (!IsTransformType(valueTypeId))
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Failed to store TransformComponent information.");
        }
        // The default is cast on the strength of the same type id, so a caller that passes one
        // must pass a TransformComponent.
        const auto* component = static_cast<const TransformComponent*>(inputValue);
        const auto* defaults = static_cast<const TransformComponent*>(defaultValue);
        // The member pointer supplies everything that depends on the field: its address in the
        // value, its address in the default, and its type. For &TransformComponent::m_isStatic,
        // FieldType is bool, so the id passed is that of bool.
        const auto store = [&]<class FieldType>(const char* fieldName, const char* key, FieldType TransformComponent::*field)
        {
            // The context path uses the C++ member name while the document uses the key; the scope
            // ends with this call, so the next member does not nest under it.
            VQ::ScopedContextPath path(context, fieldName);
            return ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(key), &(component->*field),
                defaults ? &(defaults->*field) : nullptr, TypeIdOf<FieldType>(), context);
        };

        ResultCode result(Tasks::WriteValue);
        {
            // The id belongs to the component base, so it is reached through the object rather than a member pointer.
            VQ::ScopedContextPath path(context, "m_id");
            // The helper needs addresses, so the ids are held in locals that outlive the call.
            // Without a default object the pointer passed is null and the placeholder in defaultId
            // is not handed over.
            const VQ::ComponentId id = component->GetId();
            const VQ::ComponentId defaultId = defaults ? defaults->GetId() : VQ::InvalidComponentId;
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Id"), &id, defaults ? &defaultId : nullptr,
                TypeIdOf<VQ::ComponentId>(), context));
        }
        result.Combine(store("m_parentEntityId", "Parent Entity", &TransformComponent::m_parentEntityId));
        result.Combine(store("m_editorTransform", "Transform Data", &TransformComponent::m_editorTransform));
        result.Combine(store("m_parentActivationTransformMode", "Parent Activation Transform Mode", &TransformComponent::m_parentActivationTransformMode));
        result.Combine(store("m_isStatic", "IsStatic", &TransformComponent::m_isStatic));
        result.Combine(store("m_interpolatePosition", "InterpolatePosition", &TransformComponent::m_interpolatePosition));
        result.Combine(store("m_interpolateRotation", "InterpolateRotation", &TransformComponent::m_interpolateRotation));
        return context.Report(result,
            result.GetProcessing() == Processing::Halted ? "Failed to store TransformComponent information."
                                                         : "Successfully stored TransformComponent information.");
    }
} // namespace VqToolsFramework::Components
