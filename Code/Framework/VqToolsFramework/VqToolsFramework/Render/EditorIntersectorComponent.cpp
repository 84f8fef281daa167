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
        const VQ::Uuid contextId = GetEntityContextId();
        if (m_editorIntersector && contextId == m_contextId)
        {
            return; // a new intersector would know none of the entities connected so far
        }
        m_editorIntersector.reset();
        m_contextId = contextId;
        m_editorIntersector = std::make_unique<VqFramework::RenderGeometry::Intersector>(contextId);
    }

    void EditorIntersectorComponent::Deactivate()
    {
        m_editorIntersector.reset();
    }
} // namespace VqToolsFramework::Components
