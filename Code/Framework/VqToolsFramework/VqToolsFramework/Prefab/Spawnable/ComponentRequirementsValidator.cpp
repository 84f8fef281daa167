/*
 * Runs a component's own requirements check against the entities and platform tags set beforehand,
 * and turns the outcome into a result whose error text is ready to show. SetPlatformTags and
 * SetEntities have to come before Validate. Both replace what was set earlier, and the entities
 * are held as plain pointers, so they must outlive the checks made with them.
 */
#include <VqToolsFramework/Prefab/Spawnable/ComponentRequirementsValidator.h>

#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    void ComponentRequirementsValidator::SetPlatformTags(VQStd::unordered_set<VQ::Crc32> platformTags)
    {
        m_platformTags = std::move(platformTags);
    }

    void ComponentRequirementsValidator::SetEntities(const VQStd::vector<VQ::Entity*>& entities)
    {
        m_entities = entities;
    }

    ComponentRequirementsValidator::ValidationResult ComponentRequirementsValidator::Validate(const VQ::Component* component)
    {
        const VQ::Component::ValidationOutcome outcome = component->ValidateComponentRequirements(m_entities, m_platformTags);
        if (outcome.IsSuccess())
        {
            return {};
        }

        const char* componentName = component->RTTI_GetTypeName();
        const bool isEditorComponent = component->RTTI_AddressOf(Components::EditorComponentBase::RTTI_Type()) != nullptr;
        const auto* wrapper =
            static_cast<const Components::GenericComponentWrapper*>(component->RTTI_AddressOf(Components::GenericComponentWrapper::RTTI_Type()));
        // A wrapper's own type name says nothing about the component it carries, so the message
        // names the carried one; a wrapper without a template keeps its own name.
        if (isEditorComponent && wrapper)
        {
            if (const VQ::Component* wrapped = wrapper->GetTemplate())
            {
                componentName = wrapped->RTTI_GetTypeName();
            }
        }
        // Sized to the text: a component's own error may be long, and the caller shows it whole.
        return VQStd::unexpected<VQStd::string>(VQStd::string::format(
            "Editor Component '%s' could not pass validation due to the error - %s", componentName, outcome.GetError().c_str()));
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
