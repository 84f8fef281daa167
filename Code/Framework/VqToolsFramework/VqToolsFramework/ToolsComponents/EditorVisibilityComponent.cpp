#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    EditorVisibilityComponent::~EditorVisibilityComponent()
    {
        EditorVisibilityRequestBus::Handler::BusDisconnect();
        if (m_announcement)
        {
            m_announcement->m_destroyed = true;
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
        // Listeners that answer each value with the other (two rules of the host that disagree) would keep the
        // announcement going for ever. Back to a value every listener has heard in this announcement, the change
        // could only start the round again: it is refused, and the flag stays at what was announced last.
        if (m_announcement && m_announcement->m_heard[visible])
        {
            VQ_Warning("EditorVisibilityComponent", false,
                "The visibility flag of entity %s is not set to %s while its change is announced: it was announced with that value already.",
                GetEntityId().ToString().c_str(), visible ? "true" : "false");
            return;
        }
        m_visible = visible;
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, GetEntityId());
        // A listener may set the flag again while it is announced: that change is announced after this one has
        // reached every listener, so all of them hear the changes in order and the last is the flag.
        if (m_announcement)
        {
            return;
        }
        Announcement announcement;
        m_announcement = &announcement;
        // Each value is heard at most once, so there are two announcements at most.
        while (!announcement.m_heard[m_visible])
        {
            const bool announced = m_visible;
            EditorEntityVisibilityNotificationBus::Event(GetEntityId(), &EditorEntityVisibilityNotifications::OnEntityVisibilityFlagChanged, announced);
            if (announcement.m_destroyed)
            {
                return; // nothing of this component is left to read
            }
            announcement.m_heard[announced] = true;
        }
        m_announcement = nullptr;
    }
} // namespace VqToolsFramework::Components
