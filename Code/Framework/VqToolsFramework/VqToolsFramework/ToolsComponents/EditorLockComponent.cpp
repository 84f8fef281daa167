#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    EditorLockComponent::~EditorLockComponent()
    {
        EditorLockComponentRequestBus::Handler::BusDisconnect();
        if (m_destroyedWhileAnnouncing)
        {
            *m_destroyedWhileAnnouncing = true;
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
        m_locked = locked;
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, GetEntityId());
        // A listener may set the flag again while it is announced: that change is announced after this
        // one has reached every listener, so all of them hear the changes in order and the last is the flag.
        if (m_destroyedWhileAnnouncing)
        {
            return;
        }
        bool destroyed = false;
        m_destroyedWhileAnnouncing = &destroyed;
        bool announced = !m_locked;
        while (announced != m_locked)
        {
            announced = m_locked;
            EditorEntityLockComponentNotificationBus::Event(GetEntityId(), &EditorEntityLockComponentNotifications::OnEntityLockFlagChanged, announced);
            if (destroyed)
            {
                return; // nothing of this component is left to read
            }
        }
        m_destroyedWhileAnnouncing = nullptr;
    }
} // namespace VqToolsFramework::Components
