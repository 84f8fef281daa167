#include <VqToolsFramework/Render/EditorIntersectorComponent.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    void EditorIntersectorComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorIntersectorComponent, VQ::Component>()->Version(0);
        }
    }

    void EditorIntersectorComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(0x28D93A43)); // the editor entity context's service
    }

    void EditorIntersectorComponent::Activate()
    {
        m_editorIntersector.reset();
        m_editorIntersector = std::make_unique<VqFramework::RenderGeometry::Intersector>(GetEntityContextId());
    }

    void EditorIntersectorComponent::Deactivate()
    {
        m_editorIntersector.reset();
    }
} // namespace VqToolsFramework::Components
