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

    //! The model being built and filled in by Activate outlives a deactivation or destruction of the
    //! component that a listener of its announcements asks for: it is destroyed once its batch has returned.
    //! Its constructor announces a reset before the component holds it, so a deactivation then is
    //! remembered rather than carried out.
    struct EditorEntityModelComponent::Rebuild
    {
        std::unique_ptr<EditorEntityModel> m_retired;
        bool m_componentDestroyed = false;
        bool m_deactivated = false;
    };

    EditorEntityModelComponent::~EditorEntityModelComponent()
    {
        if (m_rebuild)
        {
            m_rebuild->m_componentDestroyed = true;
            if (m_entityModel)
            {
                m_rebuild->m_retired = std::move(m_entityModel);
            }
            return;
        }
        EditorEntityModel::Release(std::move(m_entityModel));
    }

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
        // Replacing the model an active component holds would drop its state for nothing.
        if (m_entityModel)
        {
            return;
        }
        if (m_rebuild)
        {
            // Deactivated and activated again while the new model was still being built or filled: it goes on.
            if (m_rebuild->m_retired)
            {
                m_entityModel = std::move(m_rebuild->m_retired);
            }
            m_rebuild->m_deactivated = false;
            return;
        }
        Rebuild rebuild;
        m_rebuild = &rebuild;
        auto built = std::make_unique<EditorEntityModel>();
        if (rebuild.m_componentDestroyed)
        {
            return;
        }
        if (rebuild.m_deactivated)
        {
            m_rebuild = nullptr;
            return;
        }
        m_entityModel = std::move(built);
        // The editor entity context may hold a level already (the component was deactivated and activated
        // while it was open): nothing announces those entities again, so the model takes them in now.
        EditorEntityModel* model = m_entityModel.get();
        model->AddRegisteredEditorEntities();
        if (!rebuild.m_componentDestroyed)
        {
            m_rebuild = nullptr;
        }
    }

    void EditorEntityModelComponent::Deactivate()
    {
        if (m_rebuild)
        {
            if (m_entityModel)
            {
                m_rebuild->m_retired = std::move(m_entityModel);
            }
            m_rebuild->m_deactivated = true;
            return;
        }
        // A listener of one of the model's own announcements may be what deactivates: the model then outlives
        // this call, retired, until its own call has returned.
        EditorEntityModel::Release(std::move(m_entityModel));
    }
} // namespace VqToolsFramework::Components
