/*
 * Makes the component known to serialization, the editor and scripting, and announces when the
 * entity that carries it comes alive or goes. The reflected class has no fields, so saved data
 * records only that the component is there. Listeners on the container notification bus receive
 * the entity's id on activation and again on deactivation.
 */
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>

#include <VqToolsFramework/Prefab/PrefabInstanceContainerNotificationBus.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        constexpr VQ::u32 EditorPrefabInstanceService = 0xB25B45B6;
        constexpr VQ::u32 HiddenVisibility = 0x32AB90F7;
        constexpr int SliceFlags = 0x31;

        VQ::Uuid EditorPrefabComponentTypeId()
        {
            // The behavior property below is read through this function; with a null setter beside
            // it, scripts can read the type id but not set it.
            return VQ::VqTypeInfo<EditorPrefabComponent>::Uuid();
        }
    } // namespace

    void EditorPrefabComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorPrefabComponent, Components::EditorComponentBase>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorPrefabComponent>("Prefab Component", "")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32(HiddenVisibility))
                    ->Attribute(VQ::Crc32("HideIcon"), true)
                    ->Attribute(VQ::Crc32("SliceFlags"), SliceFlags);
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Property("EditorPrefabComponentTypeId", &EditorPrefabComponentTypeId, nullptr)
                ->Attribute(VQ::Crc32(VQ::Script::Attributes::Scope), VQ::Script::Attributes::ScopeFlags::Automation);
        }
    }

    void EditorPrefabComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(EditorPrefabInstanceService));
    }

    void EditorPrefabComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        // The service provided above is also named as incompatible, so a second component of this
        // type conflicts with the first on the same entity.
        services.push_back(VQ::Crc32(EditorPrefabInstanceService));
    }

    void EditorPrefabComponent::Activate()
    {
        // The base goes first, so listeners are told of a component whose base is already active.
        Components::EditorComponentBase::Activate();
        PrefabInstanceContainerNotificationBus::Broadcast(&PrefabInstanceContainerNotifications::OnPrefabComponentActivate, GetEntityId());
    }

    void EditorPrefabComponent::Deactivate()
    {
        // The reverse of activation: listeners hear of it while the base is still active, and only
        // then is it shut down.
        PrefabInstanceContainerNotificationBus::Broadcast(&PrefabInstanceContainerNotifications::OnPrefabComponentDeactivate, GetEntityId());
        Components::EditorComponentBase::Deactivate();
    }
} // namespace VqToolsFramework::Prefab
