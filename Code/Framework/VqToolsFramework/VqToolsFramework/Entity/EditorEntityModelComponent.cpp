#include <VqToolsFramework/Entity/EditorEntityModelComponent.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    namespace
    {
        constexpr VQ::u32 EditorEntityModelService = 0x9D215543;
        constexpr VQ::u32 EditorEntityContextService = 0x28D93A43;
    } // namespace

    EditorEntityModelComponent::~EditorEntityModelComponent() = default;

    void EditorEntityModelComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntityModelComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<EditorEntityInfoRequestBus>("EditorEntityInfoRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Event("GetParent", &EditorEntityInfoRequests::GetParent)
                ->Event("GetChildren", &EditorEntityInfoRequests::GetChildren)
                ->Event("GetChild", &EditorEntityInfoRequests::GetChild)
                ->Event("GetChildCount", &EditorEntityInfoRequests::GetChildCount)
                ->Event("GetChildIndex", &EditorEntityInfoRequests::GetChildIndex)
                ->Event("GetName", &EditorEntityInfoRequests::GetName)
                ->Event("IsLocked", &EditorEntityInfoRequests::IsLocked)
                ->Event("IsVisible", &EditorEntityInfoRequests::IsVisible)
                ->Event("IsHidden", &EditorEntityInfoRequests::IsHidden)
                ->Event("GetStartStatus", &EditorEntityInfoRequests::GetStartStatus);

            behavior->EBus<EditorEntityAPIBus>("EditorEntityAPIBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Entity"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Event("SetName", &EditorEntityAPIRequests::SetName)
                ->Event("SetParent", &EditorEntityAPIRequests::SetParent)
                ->Event("SetLockState", &EditorEntityAPIRequests::SetLockState)
                ->Event("SetVisibilityState", &EditorEntityAPIRequests::SetVisibilityState)
                ->Event("SetStartStatus", &EditorEntityAPIRequests::SetStartStatus);

            behavior->Enum<EditorEntityStartStatus::StartActive>("EditorEntityStartStatus_StartActive")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation);
            behavior->Enum<EditorEntityStartStatus::StartInactive>("EditorEntityStartStatus_StartInactive")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation);
            behavior->Enum<EditorEntityStartStatus::EditorOnly>("EditorEntityStartStatus_EditorOnly")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation);
        }
    }

    void EditorEntityModelComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(EditorEntityModelService));
    }

    void EditorEntityModelComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(EditorEntityModelService));
    }

    void EditorEntityModelComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(EditorEntityContextService));
    }

    void EditorEntityModelComponent::Activate()
    {
        // A new model starts empty: replacing the one an active component holds would drop every
        // entity of the open level from the model until the level is loaded again.
        if (m_entityModel)
        {
            return;
        }
        m_entityModel = std::make_unique<EditorEntityModel>();
    }

    void EditorEntityModelComponent::Deactivate()
    {
        m_entityModel.reset();
    }
} // namespace VqToolsFramework::Components
