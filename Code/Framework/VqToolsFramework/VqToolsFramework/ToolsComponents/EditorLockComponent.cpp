#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    EditorLockComponent::~EditorLockComponent()
    {
        EditorLockComponentRequestBus::Handler::BusDisconnect();
        if (m_announcement)
        {
            m_announcement->m_destroyed = true;
        }
    }

    void EditorLockComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorLockComponent, EditorComponentBase>()->Field("Locked", &EditorLockComponent::m_locked);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorLockComponent>("Lock", "Edit-time entity lock state")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                    ->Attribute(VQ::Crc32("SliceFlags"), 2)
                    ->Attribute(VQ::Crc32("HideIcon"), true);
            }
        }
    }

    void EditorLockComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorLockService"));
    }

    void EditorLockComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorLockService"));
    }

    void EditorLockComponent::Init()
    {
        EditorLockComponentRequestBus::Handler::BusConnect(GetEntityId());
    }

    void EditorLockComponent::SetLocked(bool locked)
    {
        if (locked == m_locked)
        {
            return;
        }
        // Listeners that answer each value with the other (two rules of the host that disagree) would keep the
        // announcement going for ever. Back to a value every listener has heard in this announcement, the change
        // could only start the round again: it is refused, and the flag stays at what was announced last.
        if (m_announcement && m_announcement->m_heard[locked])
        {
            VQ_Warning("EditorLockComponent", false,
                "The lock flag of entity %s is not set to %s while its change is announced: it was announced with that value already.",
                GetEntityId().ToString().c_str(), locked ? "true" : "false");
            return;
        }
        m_locked = locked;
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
        while (!announcement.m_heard[m_locked])
        {
            const bool announced = m_locked;
            EditorEntityLockComponentNotificationBus::Event(GetEntityId(), &EditorEntityLockComponentNotifications::OnEntityLockFlagChanged, announced);
            if (announcement.m_destroyed)
            {
                return; // nothing of this component is left to read
            }
            announcement.m_heard[announced] = true;
        }
        m_announcement = nullptr;
    }
} // namespace VqToolsFramework::Components
