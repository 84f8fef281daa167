#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    EditorVisibilityComponent::~EditorVisibilityComponent()
    {
        EditorVisibilityRequestBus::Handler::BusDisconnect();
        if (m_destroyedWhileAnnouncing)
        {
            *m_destroyedWhileAnnouncing = true;
        }
    }

    void EditorVisibilityComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorVisibilityComponent, EditorComponentBase>()->Field("VisibilityFlag", &EditorVisibilityComponent::m_visible);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorVisibilityComponent>("Visibility", "Edit-time entity visibility")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                    ->Attribute(VQ::Crc32("SliceFlags"), 2)
                    ->Attribute(VQ::Crc32("HideIcon"), true);
            }
        }
    }

    void EditorVisibilityComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorVisibilityService"));
    }

    void EditorVisibilityComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorVisibilityService"));
    }

    void EditorVisibilityComponent::Init()
    {
        EditorVisibilityRequestBus::Handler::BusConnect(GetEntityId());
    }

    void EditorVisibilityComponent::SetVisibilityFlag(bool visible)
    {
        if (visible == m_visible)
        {
            return;
        }
        m_visible = visible;
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, GetEntityId());
        // A listener may set the flag again while it is announced: that change is announced after this
        // one has reached every listener, so all of them hear the changes in order and the last is the flag.
        if (m_destroyedWhileAnnouncing)
        {
            return;
        }
        bool destroyed = false;
        m_destroyedWhileAnnouncing = &destroyed;
        bool announced = !m_visible;
        while (announced != m_visible)
        {
            announced = m_visible;
            EditorEntityVisibilityNotificationBus::Event(GetEntityId(), &EditorEntityVisibilityNotifications::OnEntityVisibilityFlagChanged, announced);
            if (destroyed)
            {
                return; // nothing of this component is left to read
            }
        }
        m_destroyedWhileAnnouncing = nullptr;
    }
} // namespace VqToolsFramework::Components
