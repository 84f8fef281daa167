/*
 * Hooks a component without behaviour into serialization. Reflect gives a serialize context the
 * class and its deprecated id, and gives a JSON context the custom serializer. That second
 * registration is what leads JSON loading of this type to Load, which reads no value, notes the
 * type in the deprecation metadata and reports a skip.
 */
#include <VqToolsFramework/ToolsComponents/SelectionComponent.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    void SelectionComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SelectionComponent, EditorComponentBase>()->Version(2);
            serialize->ClassDeprecate("SelectionComponent", VQ::Uuid::CreateString("{73B724FC-43D1-4C75-ACF5-79AA8A3BF89D}"));
        }
        else if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            json->Serializer<SelectionComponentSerializer>()->HandlesTypeId(SelectionComponent::RTTI_Type());
        }
    }

    VQ::JsonSerializationResult::Result SelectionComponentSerializer::Load(
        void* /*outputValue*/, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& /*inputValue*/, VQ::JsonDeserializerContext& context)
    {
        // The metadata is optional: when the load carries no deprecation record, the pointer is
        // null and the component is still skipped, just not recorded.
        if (auto* deprecated = context.GetMetadata().Find<VQ::DeprecatedComponentMetadata>(VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid()))
        {
            deprecated->AddComponent(outputValueTypeId);
        }
        return context.Report(VQ::JsonSerializationResult::Tasks::ReadField, VQ::JsonSerializationResult::Outcomes::Unavailable,
                              "The editor SelectionComponent is being skipped and will be removed from the .prefab file the next time it is saved.");
    }
} // namespace VqToolsFramework::Components
