#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>

#include <VqCore/Component/Component.h>

namespace VQ::DocumentPropertyEditor
{
    ComponentAdapter::ComponentAdapter() = default;

    ComponentAdapter::~ComponentAdapter()
    {
        VqToolsFramework::ToolsApplicationEventBus::Handler::BusDisconnect();
    }

    void ComponentAdapter::SetComponent(VQ::Component* componentInstance)
    {
        m_componentInstance = componentInstance;
        m_entityId = componentInstance ? componentInstance->GetEntityId() : VQ::EntityId();
        VqToolsFramework::ToolsApplicationEventBus::Handler::BusDisconnect();
        if (componentInstance)
        {
            VqToolsFramework::ToolsApplicationEventBus::Handler::BusConnect();
            SetValue(componentInstance, componentInstance->RTTI_GetType());
        }
        else
        {
            SetValue(nullptr, Uuid::CreateNull());
        }
    }

    Dom::Value ComponentAdapter::HandleMessage(const AdapterMessage& message)
    {
        return ReflectionAdapter::HandleMessage(message);
    }

    void ComponentAdapter::InvalidatePropertyDisplayForComponent(
        VQ::EntityComponentIdPair entityComponentIdPair, VqToolsFramework::PropertyModificationRefreshLevel level)
    {
        if (m_componentInstance && level != VqToolsFramework::RefreshNone && entityComponentIdPair.GetEntityId() == m_entityId &&
            entityComponentIdPair.GetComponentId() == m_componentInstance->GetId())
        {
            NotifyResetDocument(DocumentResetType::SoftReset);
        }
    }
} // namespace VQ::DocumentPropertyEditor
