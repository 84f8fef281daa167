#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

namespace VqToolsFramework::Components
{
    GenericComponentWrapper::GenericComponentWrapper(VQ::Component* wrappedComponent)
        : m_template(wrappedComponent)
    {
    }

    GenericComponentWrapper::~GenericComponentWrapper()
    {
        delete m_template;
    }

    const char* GenericComponentWrapper::GetDisplayName() const
    {
        if (m_displayName.empty() && m_template)
        {
            m_displayName = GetFriendlyComponentName(m_template);
        }
        return m_displayName.c_str();
    }

    VQ::Uuid GenericComponentWrapper::GetUnderlyingComponentType() const
    {
        return m_template ? m_template->RTTI_GetType() : RTTI_GetType();
    }
} // namespace VqToolsFramework::Components
