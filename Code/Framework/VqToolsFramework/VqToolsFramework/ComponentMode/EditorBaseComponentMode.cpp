#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::ComponentModeFramework
{
    EditorBaseComponentMode::EditorBaseComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType)
        : m_entityComponentIdPair(entityComponentIdPair)
        , m_componentType(componentType)
    {
    }

    void EditorBaseComponentMode::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorBaseComponentMode>(nullptr);
        }
    }
} // namespace VqToolsFramework::ComponentModeFramework
