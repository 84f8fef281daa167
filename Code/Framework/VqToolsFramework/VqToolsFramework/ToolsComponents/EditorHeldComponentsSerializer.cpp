#include <VqToolsFramework/ToolsComponents/EditorHeldComponentsSerializer.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqToolsFramework::Components
{
    using namespace VQ::JsonSerializationResult;

    namespace
    {
        //! A generic wrapper whose template did not load; it is never held.
        const VQ::Uuid& GenericComponentWrapperTypeId()
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{68D358CA-89B9-4730-8BA6-E181DEA28FDE}");
            return s_id;
        }
    } // namespace

    Result EditorHeldComponentsSerializer::LoadHeld(const Form& form, const VQ::Uuid& componentTypeId, HeldComponents::ComponentMap* heldOutput,
                                                    VQ::ComponentId* idOutput, const VQ::Uuid& outputTypeId, const rapidjson::Value& input,
                                                    VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputTypeId == componentTypeId, form.m_wrongTypeMessage, outputTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(heldOutput && idOutput, form.m_nullOutputMessage);
        // Another type's object would have a component map and an id written over it.
        if (outputTypeId != componentTypeId)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, form.m_failedMessage);
        }
        if (!heldOutput || !idOutput)
        {
            return ReportMissingOutput(context);
        }

        ResultCode result(Tasks::ReadField);
        ResultCode fieldResult(Tasks::ReadField);
        const rapidjson::Value::StringRefType member(form.m_member);
        if (input.IsObject() && input.HasMember(member))
        {
            HeldComponents::ComponentMap loaded;
            if (input[form.m_member].IsArray())
            {
                VQStd::vector<VQ::Component*> components;
                fieldResult = ContinueLoadingFromJsonObjectField(&components, VQ::VqTypeInfo<VQStd::vector<VQ::Component*>>::Uuid(), input,
                                                                 member, context);
                VQ::EntityUtils::ConvertComponentVectorToMap(components, loaded);
                // Entries that did not make it into the map (a repeated key) would otherwise be lost.
                for (VQ::Component* component : components)
                {
                    bool kept = false;
                    for (const auto& [key, held] : loaded)
                    {
                        kept = kept || held == component;
                    }
                    if (!kept)
                    {
                        delete component;
                    }
                }
            }
            else
            {
                fieldResult = ContinueLoadingFromJsonObjectField(&loaded, VQ::VqTypeInfo<HeldComponents::ComponentMap>::Uuid(), input, member,
                                                                 context);
            }
            for (auto& [key, component] : loaded)
            {
                if (!component)
                {
                    continue;
                }
                if (component->GetUnderlyingComponentType() == GenericComponentWrapperTypeId())
                {
                    delete component;
                    continue;
                }
                component->SetSerializedIdentifier(key);
                if (!heldOutput->emplace(key, component).second)
                {
                    delete component;
                }
            }
        }
        result.Combine(fieldResult);
        result.Combine(ContinueLoadingFromJsonObjectField(idOutput, VQ::VqTypeInfo<VQ::u64>::Uuid(), input, rapidjson::StringRef("Id"), context));
        return context.Report(result, result.GetProcessing() == Processing::Halted ? form.m_failedMessage : form.m_loadedMessage);
    }
} // namespace VqToolsFramework::Components
