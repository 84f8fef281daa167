#include <VqToolsFramework/ComponentMode/ComponentModeDelegate.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::ComponentModeFramework
{
    void ComponentModeDelegate::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ComponentModeDelegate>()->Version(1);
        }
    }

    void ComponentModeDelegate::Connect(
        const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType, ComponentModeFactoryFunction factory)
    {
        m_entityComponentIdPair = entityComponentIdPair;
        m_componentType = componentType;
        m_factory = std::move(factory);
    }

    void ComponentModeDelegate::Disconnect()
    {
        m_factory = nullptr;
        m_entityComponentIdPair = VQ::EntityComponentIdPair();
        m_componentType = VQ::Uuid::CreateNull();
    }

    ComponentModeBuilder ComponentModeDelegate::GetComponentModeBuilder() const
    {
        return ComponentModeBuilder(m_entityComponentIdPair.GetComponentId(), m_componentType, m_factory);
    }

    std::unique_ptr<EditorBaseComponentMode> ComponentModeDelegate::CreateComponentMode() const
    {
        return m_factory ? m_factory() : nullptr;
    }
} // namespace VqToolsFramework::ComponentModeFramework
