#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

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

    VQ::Uuid GenericComponentWrapper::GetUnderlyingComponentType() const
    {
        return m_template ? m_template->RTTI_GetType() : RTTI_GetType();
    }
} // namespace VqToolsFramework::Components
