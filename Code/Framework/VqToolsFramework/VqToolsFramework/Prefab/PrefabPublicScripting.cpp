// Both prefab scripting buses: the requests that scripts send and the
// notifications they may hear.
#include <VqToolsFramework/Prefab/PrefabPublicNotificationHandler.h>
#include <VqToolsFramework/Prefab/PrefabPublicRequestHandler.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqToolsFramework::Prefab
{
    void PrefabPublicRequestHandler::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        behavior->EBus<PrefabPublicRequestBus>("PrefabPublicRequestBus")
            ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
            ->Attribute(Attributes::Category, static_cast<const char*>("Prefab"))
            ->Attribute(Attributes::Module, static_cast<const char*>("prefab"))
            ->Event("CreatePrefabInMemory", &PrefabPublicRequests::CreatePrefabInMemory)
            ->Event("InstantiatePrefab", &PrefabPublicRequests::InstantiatePrefab)
            ->Event("DeleteEntitiesAndAllDescendantsInInstance", &PrefabPublicRequests::DeleteEntitiesAndAllDescendantsInInstance)
            ->Event("DetachPrefab", &PrefabPublicRequests::DetachPrefab)
            ->Event("DetachPrefabAndRemoveContainerEntity", &PrefabPublicRequests::DetachPrefabAndRemoveContainerEntity)
            ->Event("DuplicateEntitiesInInstance", &PrefabPublicRequests::DuplicateEntitiesInInstance)
            ->Event("GetOwningInstancePrefabPath", &PrefabPublicRequests::GetOwningInstancePrefabPath);
    }

    void PrefabPublicRequestHandler::Connect()
    {
        m_prefabPublicInterface = VQ::Interface<PrefabPublicInterface>::Get();
        VQ_Assert(m_prefabPublicInterface, "PrefabPublicRequestHandler - Could not retrieve instance of PrefabPublicInterface");
        BusConnect();
    }

    void PrefabPublicRequestHandler::Disconnect()
    {
        BusDisconnect();
        m_prefabPublicInterface = nullptr;
    }

    CreatePrefabResult PrefabPublicRequestHandler::CreatePrefabInMemory(const EntityIdList& entityIds, VQStd::string_view filePath)
    {
        return m_prefabPublicInterface->CreatePrefabInMemory(entityIds, VQ::IO::PathView(filePath, '/'));
    }

    InstantiatePrefabResult PrefabPublicRequestHandler::InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parent, const VQ::Vector3& position)
    {
        return m_prefabPublicInterface->InstantiatePrefab(filePath, parent, position);
    }

    PrefabOperationResult PrefabPublicRequestHandler::DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds)
    {
        return m_prefabPublicInterface->DeleteEntitiesAndAllDescendantsInInstance(entityIds);
    }

    PrefabOperationResult PrefabPublicRequestHandler::DetachPrefab(const VQ::EntityId& containerEntityId)
    {
        return m_prefabPublicInterface->DetachPrefab(containerEntityId);
    }

    PrefabOperationResult PrefabPublicRequestHandler::DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId)
    {
        return m_prefabPublicInterface->DetachPrefabAndRemoveContainerEntity(containerEntityId);
    }

    DuplicatePrefabResult PrefabPublicRequestHandler::DuplicateEntitiesInInstance(const EntityIdList& entityIds)
    {
        return m_prefabPublicInterface->DuplicateEntitiesInInstance(entityIds);
    }

    VQStd::string PrefabPublicRequestHandler::GetOwningInstancePrefabPath(VQ::EntityId entityId) const
    {
        return m_prefabPublicInterface->GetOwningInstancePrefabPath(entityId).Native();
    }

    void PrefabPublicNotificationHandler::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        behavior->EBus<PrefabPublicNotificationBus>("PrefabPublicNotificationBus")
            ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
            ->Attribute(Attributes::Category, static_cast<const char*>("Prefab"))
            ->Attribute(Attributes::Module, static_cast<const char*>("prefab"))
            ->Handler<PrefabPublicNotificationHandler>(&PrefabPublicNotificationHandler::Create, &PrefabPublicNotificationHandler::Destroy);
    }

    PrefabPublicNotificationHandler::PrefabPublicNotificationHandler()
    {
        m_events.resize(FN_MAX);
        SetEvent<void>(FN_OnPrefabInstancePropagationBegin, "OnPrefabInstancePropagationBegin");
        SetEvent<void>(FN_OnPrefabInstancePropagationEnd, "OnPrefabInstancePropagationEnd");
        SetEvent<void>(FN_OnRootPrefabInstanceLoaded, "OnRootPrefabInstanceLoaded");
    }

    PrefabPublicNotificationHandler::~PrefabPublicNotificationHandler()
    {
        BusDisconnect();
    }

    bool PrefabPublicNotificationHandler::Connect(VQ::BehaviorArgument*)
    {
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    void PrefabPublicNotificationHandler::Disconnect(VQ::BehaviorArgument*)
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    bool PrefabPublicNotificationHandler::IsConnectedId(VQ::BehaviorArgument*)
    {
        WarnConnectedWithoutId();
        return IsConnected();
    }
} // namespace VqToolsFramework::Prefab
