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
    namespace
    {
        //! The processing stack that scripted spawnables are made with; the converter keeps a view of this text.
        constexpr const char* IntegrationTestsStackProfile = "IntegrationTests";
    } // namespace

    // Called with whichever context is being reflected; anything but a behavior context is left
    // alone, so the call needs no check by the caller.
    void PrefabPublicRequestHandler::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        // The events point at the methods of the request interface, not of this handler, so a
        // script call goes over the bus to the one connected handler. The strings are the names
        // scripts use: renaming one breaks scripts even though the code still compiles.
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
            ->Event("GetOwningInstancePrefabPath", &PrefabPublicRequests::GetOwningInstancePrefabPath)
            ->Event("CreateInMemorySpawnableAsset", &PrefabPublicRequests::CreateInMemorySpawnableAsset)
            ->Event("RemoveInMemorySpawnableAsset", &PrefabPublicRequests::RemoveInMemorySpawnableAsset)
            ->Event("HasInMemorySpawnableAsset", &PrefabPublicRequests::HasInMemorySpawnableAsset)
            ->Event("GetInMemorySpawnableAssetId", &PrefabPublicRequests::GetInMemorySpawnableAssetId)
            ->Event("RemoveAllInMemorySpawnableAssets", &PrefabPublicRequests::RemoveAllInMemorySpawnableAssets);
    }

    // Must run after the public prefab interface is registered, which is why
    // PrefabSystemComponent::Activate calls it after registering the public handler.
    void PrefabPublicRequestHandler::Connect()
    {
        // Fetched anew on each call, so connecting again picks up a replaced interface. The
        // forwarding methods below use this pointer without testing it and rely on the bus
        // connection existing only while it is set.
        m_prefabPublicInterface = VQ::Interface<PrefabPublicInterface>::Get();
        VQ_Assert(m_prefabPublicInterface, "PrefabPublicRequestHandler - Could not retrieve instance of PrefabPublicInterface");
        // Every request forwards to the interface: without it a script's request finds no handler instead of a null one.
        // Connected before, it leaves the bus too: it would forward the next request to the interface that went.
        if (m_prefabPublicInterface)
        {
            BusConnect();
        }
        else
        {
            BusDisconnect();
        }
    }

    // Also run by the destructor, so it has to cope with a handler that was never connected or was
    // disconnected before.
    void PrefabPublicRequestHandler::Disconnect()
    {
        // Leaving the bus comes first: a request arriving after the pointer is cleared would be
        // forwarded through null.
        BusDisconnect();
        m_spawnableAssetContainer.Deactivate();
        m_prefabPublicInterface = nullptr;
    }

    CreatePrefabResult PrefabPublicRequestHandler::CreatePrefabInMemory(const EntityIdList& entityIds, VQStd::string_view filePath)
    {
        // The view only refers to the script's text and gives '/' as its separator; the text has
        // to live until the call returns.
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

    // Scripts receive plain text instead of a path object. The string is copied out of the
    // temporary path before that path dies. As in the interface, the invalid id asks for the
    // level's prefab, and an empty string means that there is no owner.
    VQStd::string PrefabPublicRequestHandler::GetOwningInstancePrefabPath(VQ::EntityId entityId) const
    {
        return m_prefabPublicInterface->GetOwningInstancePrefabPath(entityId).Native();
    }

    // Activation is put off until a script first asks for a spawnable. Once active, later calls
    // return at once; after Disconnect has deactivated the converter, the next request activates
    // it again. A failed activation is simply tried again by the next call.
    bool PrefabPublicRequestHandler::TryActivateSpawnableAssetContainer()
    {
        if (m_spawnableAssetContainer.IsActivated())
        {
            return true;
        }
        return m_spawnableAssetContainer.Activate(IntegrationTestsStackProfile);
    }

    // The one spawnable request that activates the converter. The removal and query methods below
    // go straight to its asset container and leave the activation state as they find it.
    PrefabPublicRequests::CreateSpawnableResult PrefabPublicRequestHandler::CreateInMemorySpawnableAsset(
        VQStd::string_view prefabFilePath, VQStd::string_view spawnableName)
    {
        if (!TryActivateSpawnableAssetContainer())
        {
            return CreateSpawnableResult::Failure(VQStd::string("Failed to activate Spawnable Asset Container"));
        }
        auto created = m_spawnableAssetContainer.CreateInMemorySpawnableAsset(prefabFilePath, spawnableName, false);
        if (!created.IsSuccess())
        {
            // The converter's error text is passed on unchanged, so a script can tell a conversion
            // failure from the activation failure above.
            return CreateSpawnableResult::Failure(created.GetError());
        }
        // The success value wraps a reference to the asset; scripts get just its id, and the asset
        // stays with the container under its name.
        return CreateSpawnableResult::Success(created.GetValue().get().GetId());
    }

    PrefabPublicRequests::RemoveSpawnableResult PrefabPublicRequestHandler::RemoveInMemorySpawnableAsset(VQStd::string_view spawnableName)
    {
        return m_spawnableAssetContainer.GetAssetContainer().RemoveInMemorySpawnableAsset(spawnableName);
    }

    bool PrefabPublicRequestHandler::HasInMemorySpawnableAsset(VQStd::string_view spawnableName) const
    {
        return m_spawnableAssetContainer.GetAssetContainerConst().HasInMemorySpawnableAsset(spawnableName);
    }

    VQ::Data::AssetId PrefabPublicRequestHandler::GetInMemorySpawnableAssetId(VQStd::string_view spawnableName) const
    {
        return m_spawnableAssetContainer.GetAssetContainerConst().GetInMemorySpawnableAssetId(spawnableName);
    }

    // Empties the container without calling Deactivate, in contrast to Disconnect, which shuts the
    // converter down as well.
    void PrefabPublicRequestHandler::RemoveAllInMemorySpawnableAssets()
    {
        m_spawnableAssetContainer.GetAssetContainer().ClearAllInMemorySpawnableAssets();
    }

    // Registers a handler class rather than events: scripts listen on this bus and are not given
    // calls to send on it. Create and Destroy go together, so a handler made with new here is also
    // deleted here.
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

    // Fills the table through which Call reaches the script functions and FindEventIndex finds
    // them by name. A new notification needs an enum value before FN_MAX, a SetEvent line here and
    // an override that calls with the same index; without the SetEvent line its slot has no name.
    PrefabPublicNotificationHandler::PrefabPublicNotificationHandler()
    {
        // Sized before the slots are set: FN_MAX is 3, which gives the indices 0 to 2 used below.
        m_events.resize(FN_MAX);
        SetEvent<void>(FN_OnPrefabInstancePropagationBegin, "OnPrefabInstancePropagationBegin");
        SetEvent<void>(FN_OnPrefabInstancePropagationEnd, "OnPrefabInstancePropagationEnd");
        SetEvent<void>(FN_OnRootPrefabInstanceLoaded, "OnRootPrefabInstanceLoaded");
    }

    PrefabPublicNotificationHandler::~PrefabPublicNotificationHandler()
    {
        // A handler destroyed while connected would otherwise stay on the bus and be called after
        // its death.
        BusDisconnect();
    }

    // The id argument is ignored because the bus has no ids. Connecting twice is harmless: the
    // second call finds the handler connected and also answers true.
    bool PrefabPublicNotificationHandler::Connect(VQ::BehaviorArgument*)
    {
        if (!BusIsConnected())
        {
            BusConnect();
        }
        return true;
    }

    // Does nothing for a handler that is not connected, so scripts may call it repeatedly.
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
