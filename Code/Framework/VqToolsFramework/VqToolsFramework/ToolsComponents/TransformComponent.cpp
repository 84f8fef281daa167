#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    void TransformComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<TransformComponent, EditorComponentBase>()->Field("Parent Entity", &TransformComponent::m_parentEntityId);
        }
    }
} // namespace VqToolsFramework::Components
