#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework
{
    VQStd::string GetNameFromComponentClassData(const VQ::Component* component)
    {
        if (!component)
        {
            return {};
        }
        VQ::SerializeContext* serialize = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (serialize)
        {
            if (const VQ::SerializeContext::ClassData* classData = serialize->FindClassData(component->GetUnderlyingComponentType()))
            {
                if (classData->m_name)
                {
                    return classData->m_name;
                }
            }
        }
        return component->RTTI_GetTypeName();
    }

    bool IsSelected(VQ::EntityId entityId)
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        return std::find(selected.begin(), selected.end(), entityId) != selected.end();
    }

    VQStd::string GetFriendlyComponentName(const VQ::Component* component)
    {
        if (!component)
        {
            return {};
        }
        VQ::SerializeContext* serialize = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (const VQ::SerializeContext::ClassData* classData = serialize ? serialize->FindClassData(component->GetUnderlyingComponentType()) : nullptr;
            classData && classData->m_editData && classData->m_editData->m_name)
        {
            return classData->m_editData->m_name;
        }
        return GetNameFromComponentClassData(component);
    }

    VQ::Uuid GetEntityContextId()
    {
        VQ::Uuid id;
        EditorEntityContextRequestBus::BroadcastResult(id, &EditorEntityContextRequests::GetEditorEntityContextId);
        return id;
    }
} // namespace VqToolsFramework
