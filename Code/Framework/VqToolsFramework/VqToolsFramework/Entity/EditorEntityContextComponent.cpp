#include <VqToolsFramework/Entity/EditorEntityContextComponent.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipService.h>
#include <VqToolsFramework/Undo/UndoCacheInterface.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        const VQ::Uuid RequiredEditorComponentTypes[] = {
            VQ::Uuid::CreateString("{E77AE6AC-897D-4035-8353-637449B6DCFB}"), // disabled composition
            VQ::Uuid::CreateString("{22A16F1D-6D49-422D-AAE9-91AE45B5D3E7}"), // editor-only flag
            VQ::Uuid::CreateString("{E15D42C2-912D-466F-9547-E7E948CE2D7D}"), // entity icon
            VQ::Uuid::CreateString("{6EA1E03D-68B2-466D-97F7-83998C8C27F0}"), // child sort order
            VQ::Uuid::CreateString("{47DE3DDA-50C5-4F50-B1DB-BA4AE66AB056}"), // inspector
            VQ::Uuid::CreateString("{C3A169C9-7EFB-4D6C-8710-3591680D0936}"), // lock
            VQ::Uuid::CreateString("{D40FCB35-153D-45B3-AF6D-7BA576D8AFBB}"), // pending composition
            VQ::Uuid::CreateString("{88E08E78-5C2F-4943-9F73-C115E6FFAB43}"), // visibility
            VQ::Uuid::CreateString("{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}"), // editor transform
        };
        const VQ::Uuid& EditorTransformComponentTypeId() { return RequiredEditorComponentTypes[8]; }

        constexpr const char* ContextWindow = "EditorEntityContextComponent";
    } // namespace

    EditorEntityContextComponent::EditorEntityContextComponent()
        : EntityContext(VQ::Uuid::CreateRandom(), nullptr, nullptr)
        , m_requiredEditorComponentTypes(std::begin(RequiredEditorComponentTypes), std::end(RequiredEditorComponentTypes))
    {
    }

    EditorEntityContextComponent::~EditorEntityContextComponent()
    {
        if (m_destroyedWhileResetting)
        {
            *m_destroyedWhileResetting = true;
        }
        EditorLegacyGameModeNotificationBus::Handler::BusDisconnect();
        EditorEntityContextRequestBus::Handler::BusDisconnect();
        EditorEntityContextPickingRequestBus::Handler::BusDisconnect();
    }

    void EditorEntityContextComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntityContextComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorEntityContextComponent>(
                        "Editor Entity Context", "System component responsible for owning the edit-time entity context")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Category"), "Editor");
            }
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<EditorEntityContextRequestBus>("EditorEntityContextRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Event("GetEditorEntityContextId", &EditorEntityContextRequests::GetEditorEntityContextId);
            behavior->EBus<EditorEntityContextNotificationBus>("EditorEntityContextNotificationBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Handler<Internal::EditorEntityContextNotificationBusHandler>(
                    &Internal::EditorEntityContextNotificationBusHandler::Create, &Internal::EditorEntityContextNotificationBusHandler::Destroy)
                ->Event("OnEditorEntityCreated", &EditorEntityContextNotification::OnEditorEntityCreated)
                ->Event("OnEditorEntityDeleted", &EditorEntityContextNotification::OnEditorEntityDeleted);
        }
    }

    void EditorEntityContextComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(0x28D93A43u));
    }

    void EditorEntityContextComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(0x28D93A43u));
    }

    void EditorEntityContextComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(0x3ABF5601u));
        services.push_back(VQ::Crc32(0x1A5B7AADu));
        services.push_back(VQ::Crc32(0x9981D672u));
    }

    void EditorEntityContextComponent::Activate()
    {
        // Activating again would replace the ownership service, and with it every entity of the open level.
        if (EditorEntityContextRequestBus::Handler::BusIsConnected())
        {
            return;
        }
        VQ::SerializeContext* serializeContext = GetSerializeContext();
        SetEntityOwnershipService(std::make_unique<PrefabEditorEntityOwnershipService>(GetContextId(), serializeContext));
        InitContext();
        GetEntityOwnershipService()->InstantiateAllPrefabs();

        EditorEntityContextRequestBus::Handler::BusConnect();
        EditorEntityContextPickingRequestBus::Handler::BusConnect(GetContextId());
        EditorLegacyGameModeNotificationBus::Handler::BusConnect();
    }

    void EditorEntityContextComponent::Deactivate()
    {
        // The game goes with the context, as a reset stops it first: its listeners hear it end, the selection taken
        // at its start comes back, and the next activation starts editing instead of a game nobody can start again.
        if (m_isRunningGame)
        {
            StopPlayInEditor();
        }
        EditorLegacyGameModeNotificationBus::Handler::BusDisconnect();
        EditorEntityContextRequestBus::Handler::BusDisconnect();
        EditorEntityContextPickingRequestBus::Handler::BusDisconnect();
        DestroyContext();
        SetEntityOwnershipService(nullptr);
    }

    VQ::EntityId EditorEntityContextComponent::CreateNewEditorEntity(const char* name)
    {
        VQ::Entity* entity = CreateEntity(name);
        if (!entity)
        {
            VQ_Assert(false, "Entity with name %s couldn't be created.", name ? name : "");
            return VQ::EntityId();
        }
        // A listener of the announcement may destroy the entity: its id is taken first.
        const VQ::EntityId id = entity->GetId();
        FinalizeEditorEntity(entity);
        return id;
    }

    VQ::EntityId EditorEntityContextComponent::CreateNewEditorEntityWithId(const char* name, const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid())
        {
            VQ_Warning(ContextWindow, false, "Cannot create an entity with an invalid ID.");
            return VQ::EntityId();
        }
        VQ::Entity* existing = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(existing, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (existing)
        {
            VQ_Warning(ContextWindow, false, "An entity already exists with ID %s, a new entity will not be created.",
                ("[" + std::to_string(static_cast<VQ::u64>(entityId)) + "]").c_str());
            return VQ::EntityId();
        }

        // As a named entity is: one that nobody took (no focused prefab) is deleted, and one that its set-up
        // destroyed is gone; neither is announced nor its id handed out as if it were in the level.
        VQ::Entity* entity = AddCreatedEntity(new VQ::Entity(entityId, name ? name : ""));
        if (!entity)
        {
            VQ_Assert(false, "Entity with name %s couldn't be created.", name ? name : "");
            return VQ::EntityId();
        }
        FinalizeEditorEntity(entity);
        return entityId;
    }

    void EditorEntityContextComponent::AddEditorEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            VQ_Assert(false, "Supplied entity is invalid.");
            return;
        }
        AddEntity(entity);
    }

    void EditorEntityContextComponent::AddEditorEntities(const EntityList& entities)
    {
        if (auto* service = GetEntityOwnershipService())
        {
            service->AddEntities(entities);
        }
    }

    void EditorEntityContextComponent::HandleEntitiesAdded(const EntityList& entities)
    {
        if (auto* service = GetEntityOwnershipService())
        {
            service->HandleEntitiesAdded(entities);
        }
    }

    void EditorEntityContextComponent::FinalizeEditorEntity(VQ::Entity* entity)
    {
        if (entity)
        {
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEditorEntityCreated, entity->GetId());
        }
    }

    bool EditorEntityContextComponent::CloneEditorEntities(
        const EntityIdList& sourceEntities, EntityList& resultEntities, EntityIdToEntityIdMap& sourceToCloneEntityIdMap)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework,
            "bool VqToolsFramework::EditorEntityContextComponent::CloneEditorEntities(const EntityIdList &, EntityList &, EntityIdToEntityIdMap &)");
        resultEntities.clear();

        VQ::EntityUtils::SerializableEntityContainer sourceContainer;
        for (const VQ::EntityId& id : sourceEntities)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            // An id given twice is cloned once: two clones of one entity would share the one new id the map records.
            if (entity && std::find(sourceContainer.m_entities.begin(), sourceContainer.m_entities.end(), entity) == sourceContainer.m_entities.end())
            {
                sourceContainer.m_entities.push_back(entity);
            }
        }

        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);

        // Without a serialize context the remapper reports its own error and clones nothing.
        VQ::EntityUtils::SerializableEntityContainer* clones =
            VQ::IdUtils::Remapper<VQ::EntityId>::CloneObjectAndGenerateNewIdsAndFixRefs(&sourceContainer, sourceToCloneEntityIdMap, serializeContext);
        if (!clones)
        {
            VQ_Error("EditorEntityContext", false, "Failed to clone source entities.");
            sourceToCloneEntityIdMap.clear();
            return false;
        }

        resultEntities = clones->m_entities;
        delete clones;
        return true;
    }

    bool EditorEntityContextComponent::SaveToStreamForEditor(
        VQ::IO::GenericStream& /*stream*/, const EntityList& /*entities*/, VQ::SliceComponent::SliceReferenceToInstancePtrs& /*instances*/)
    {
        return true;
    }

    void EditorEntityContextComponent::GetLooseEditorEntities(EntityList& entities)
    {
        if (auto* service = GetEntityOwnershipService())
        {
            service->GetNonPrefabEntities(entities);
        }
    }

    bool EditorEntityContextComponent::SaveToStreamForGame(VQ::IO::GenericStream& /*stream*/, VQ::DataStream::StreamType /*streamType*/)
    {
        return true;
    }

    void EditorEntityContextComponent::CheckLoadPreconditions(VQ::IO::GenericStream& stream)
    {
        VQ_Assert(stream.IsOpen(), "Invalid source stream.");
        VQ_Assert(GetEntityOwnershipService() && GetEntityOwnershipService()->IsInitialized(), "The context has not been initialized.");
    }

    void EditorEntityContextComponent::StopPlayBeforeLoad()
    {
        // The loaded level replaces the one being played: the game ends first, as it does on a reset, so
        // that the running flag, the stop notices and the selection kept for the stop follow.
        if (m_isRunningGame)
        {
            StopPlayInEditor();
        }
    }

    bool EditorEntityContextComponent::LoadFromStream(VQ::IO::GenericStream& stream)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "bool VqToolsFramework::EditorEntityContextComponent::LoadFromStream(VQ::IO::GenericStream &)");
        CheckLoadPreconditions(stream);
        StopPlayBeforeLoad();
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadBegin);

        VQ::ObjectStream::FilterDescriptor filter(&VQ::Data::AssetFilterSourceSlicesOnly);
        auto* service = GetEntityOwnershipService();
        const bool loaded = service && service->LoadFromStream(stream, false, nullptr, filter);
        LoadFromStreamComplete(loaded);
        return loaded;
    }

    bool EditorEntityContextComponent::LoadFromStreamWithLayers(VQ::IO::GenericStream& stream, VQStd::string_view levelPakFile)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework,
            "bool VqToolsFramework::EditorEntityContextComponent::LoadFromStreamWithLayers(VQ::IO::GenericStream &, VQStd::string_view)");
        CheckLoadPreconditions(stream);
        StopPlayBeforeLoad();
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadBegin);

        auto* service = static_cast<PrefabEditorEntityOwnershipService*>(GetEntityOwnershipService());
        const bool loaded = service && service->LoadFromStream(stream, levelPakFile);
        LoadFromStreamComplete(loaded);
        return loaded;
    }

    void EditorEntityContextComponent::LoadFromStreamComplete(bool loadedSuccessfully)
    {
        if (!loadedSuccessfully)
        {
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadFailed);
            return;
        }
        EntityList entities;
        if (auto* service = GetEntityOwnershipService())
        {
            service->GetAllEntities(entities);
        }
        VqFramework::SliceEntityOwnershipServiceRequestBus::Event(
            GetContextId(), &VqFramework::SliceEntityOwnershipServiceRequests::SetIsDynamic, true);
        SetupEditorEntities(entities);
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEntityStreamLoadSuccess);
    }

    void EditorEntityContextComponent::SetupEditorEntity(VQ::Entity* entity)
    {
        SetupEditorEntities({ entity });
    }

    void EditorEntityContextComponent::SetupEditorEntities(const EntityList& entities)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityContextComponent::SetupEditorEntities(const EntityList &)");

        // Assets whose last reference drops between the passes stay loaded for the next.
        const bool haveAssetManager = VQ::Data::AssetManager::IsReady();
        if (haveAssetManager)
        {
            VQ::Data::AssetManager::Instance().SuspendAssetRelease();
        }

        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityContextComponent::SetupEditorEntities:ScrubEntities");
            EntityCompositionRequests::ScrubEntitiesOutcome discarded{ EntityCompositionRequests::EntityToScrubEntityResultsMap() };
            EntityCompositionRequestBus::BroadcastResult(discarded, &EntityCompositionRequests::ScrubEntities, entities);
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityContextComponent::SetupEditorEntities:InitEntities");
            for (VQ::Entity* entity : entities)
            {
                if (entity && entity->GetState() == VQ::Entity::State::Constructed)
                {
                    entity->Init();
                }
            }
        }
        // Representing or activating an entity runs outside code, which may destroy another entity of the
        // batch: from here on each is found again by its id (the initialised ones are registered) and
        // skipped once it is gone.
        VQStd::vector<VQ::EntityId> ids;
        ids.reserve(entities.size());
        for (VQ::Entity* entity : entities)
        {
            ids.push_back(entity ? entity->GetId() : VQ::EntityId());
        }
        const auto stillThere = [&entities, &ids](std::size_t index) -> VQ::Entity*
        {
            VQ::Entity* found = nullptr;
            if (entities[index])
            {
                VQ::ComponentApplicationBus::BroadcastResult(found, &VQ::ComponentApplicationRequests::FindEntity, ids[index]);
            }
            return found == entities[index] ? found : nullptr;
        };
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityContextComponent::SetupEditorEntities:CreateEditorRepresentations");
            for (std::size_t index = 0; index < entities.size(); ++index)
            {
                if (VQ::Entity* entity = stillThere(index))
                {
                    EditorRequestBus::Broadcast(&EditorRequests::CreateEditorRepresentation, entity);
                }
            }
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityContextComponent::SetupEditorEntities:ActivateEntities");
            for (std::size_t index = 0; index < entities.size(); ++index)
            {
                VQ::Entity* entity = stillThere(index);
                if (entity && entity->GetState() == VQ::Entity::State::Init)
                {
                    entity->InvalidateDependencies();
                    entity->Activate();
                }
            }
            // Asked for each time: the cache belongs to the prefab system, which may replace it or go first.
            if (UndoSystem::UndoCacheInterface* undoCache = VQ::Interface<UndoSystem::UndoCacheInterface>::Get())
            {
                for (std::size_t index = 0; index < entities.size(); ++index)
                {
                    if (stillThere(index))
                    {
                        undoCache->UpdateCache(ids[index]);
                    }
                }
            }
        }

        if (haveAssetManager)
        {
            VQ::Data::AssetManager::Instance().ResumeAssetRelease();
        }
    }

    void EditorEntityContextComponent::StartPlayInEditor()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityContextComponent::StartPlayInEditor()");
        // Already playing, or starting (asked again by a listener of the beginning): taken again, the selection
        // kept for the stop would be the one the first start emptied, and the game would be announced twice.
        if (m_isRunningGame || m_changingGame)
        {
            return;
        }
        // Without the service no game entities exist: announcing a game or taking the selection would leave the
        // editor in a play mode with nothing playing.
        if (!VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get())
        {
            VQ_Assert(false, "Start play in editor could not start because there was no implementation for PrefabEditorEntityOwnershipInterface");
            return;
        }
        m_changingGame = true;
        // A listener may destroy the context (the editor closing as the game begins): nothing of it is touched then.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileResetting);
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStartPlayInEditorBegin);
        if (watch.Destroyed())
        {
            return;
        }
        // A listener may stop the context instead (the editor closing the level as the game begins): there is no
        // level left to play, and the user's selection stays as it is.
        if (!EditorEntityContextRequestBus::Handler::BusIsConnected())
        {
            m_changingGame = false;
            return;
        }

        m_selectedBeforeStartingGame.clear();
        ToolsApplicationRequestBus::BroadcastResult(m_selectedBeforeStartingGame, &ToolsApplicationRequests::GetSelectedEntities);
        if (!m_selectedBeforeStartingGame.empty())
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::MarkEntitiesDeselected, m_selectedBeforeStartingGame);
        }

        // Looked up again: a listener of the beginning may have replaced the service.
        if (auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get())
        {
            ownership->StartPlayInEditor();
            if (watch.Destroyed())
            {
                return;
            }
        }

        m_isRunningGame = true;
        // Cleared first: a listener of the start may stop the game it was told of.
        m_changingGame = false;
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStartPlayInEditor);
    }

    void EditorEntityContextComponent::StopPlayInEditor()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityContextComponent::StopPlayInEditor()");
        // No game to stop: giving back the selection kept at a start would take the user's present one away. A stop
        // under way, asked again by a listener of its beginning, would give the selection back and then take it
        // away with the emptied copy.
        if (!m_isRunningGame || m_changingGame)
        {
            return;
        }
        m_changingGame = true;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileResetting);
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStopPlayInEditorBegin);
        if (watch.Destroyed())
        {
            return;
        }
        m_isRunningGame = false;

        // Stopped by a listener of the beginning, the context took the game down with its level: the service that
        // ran it is gone, and any other one published now never ran it.
        if (EditorEntityContextRequestBus::Handler::BusIsConnected())
        {
            if (auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get())
            {
                ownership->StopPlayInEditor();
                if (watch.Destroyed())
                {
                    return;
                }
            }
            else
            {
                VQ_Assert(false, "Stop play in editor could not complete because there was no implementation for PrefabEditorEntityOwnershipInterface");
            }
        }

        // Moved out first: the host may destroy the context while it takes the selection back.
        const EntityIdList selected = std::move(m_selectedBeforeStartingGame);
        m_selectedBeforeStartingGame.clear();
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, selected);
        if (watch.Destroyed())
        {
            return;
        }
        m_changingGame = false;
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStopPlayInEditor);
    }

    void EditorEntityContextComponent::ResetEditorContext()
    {
        // A listener may destroy the context (closing the level it was told is going): the reset ends there, and a
        // reset further out that was announcing learns of it too.
        bool destroyed = false;
        bool* const outer = std::exchange(m_destroyedWhileResetting, &destroyed);
        const auto gone = [&destroyed, outer]()
        {
            if (destroyed && outer)
            {
                *outer = true;
            }
            return destroyed;
        };
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
        if (gone())
        {
            return;
        }
        if (m_isRunningGame)
        {
            StopPlayInEditor();
            if (gone())
            {
                return;
            }
        }
        ResetContext();
        if (gone())
        {
            return;
        }
        m_destroyedWhileResetting = outer;
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnContextReset);
    }

    bool EditorEntityContextComponent::IsEditorEntity(VQ::EntityId entityId)
    {
        VqFramework::EntityContextId owner = VQ::Uuid::CreateNull();
        VqFramework::EntityIdContextQueryBus::EventResult(owner, entityId, &VqFramework::EntityIdContextQueries::GetOwningContextId);
        return owner == GetContextId();
    }

    void EditorEntityContextComponent::AddRequiredComponents(VQ::Entity& entity)
    {
        for (const VQ::Uuid& typeId : m_requiredEditorComponentTypes)
        {
            if (!entity.FindComponent(typeId))
            {
                entity.CreateComponent(typeId);
            }
        }
    }

    void EditorEntityContextComponent::PrepareForContextReset()
    {
        EntityContext::PrepareForContextReset();
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
    }

    bool EditorEntityContextComponent::ValidateEntitiesAreValidForContext(const EntityList& entities)
    {
        // Only the first entity is examined: the lists come whole from one source.
        return entities.empty() || (entities.front() && entities.front()->FindComponent(EditorTransformComponentTypeId()) != nullptr);
    }

    void EditorEntityContextComponent::OnContextEntityRemoved(const VQ::EntityId& entityId)
    {
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnEditorEntityDeleted, entityId);
    }

    namespace Internal
    {
        EditorEntityContextNotificationBusHandler::EditorEntityContextNotificationBusHandler()
        {
            m_events.resize(FN_MAX);
            SetEvent<void, const VQ::EntityId&>(FN_OnEditorEntityCreated, "OnEditorEntityCreated");
            SetEvent<void, const VQ::EntityId&>(FN_OnEditorEntityDeleted, "OnEditorEntityDeleted");
        }

        EditorEntityContextNotificationBusHandler::~EditorEntityContextNotificationBusHandler()
        {
            BusDisconnect();
        }

        bool EditorEntityContextNotificationBusHandler::Connect(VQ::BehaviorArgument*)
        {
            if (!BusIsConnected())
            {
                BusConnect();
            }
            return true;
        }

        void EditorEntityContextNotificationBusHandler::Disconnect(VQ::BehaviorArgument*)
        {
            if (BusIsConnected())
            {
                BusDisconnect();
            }
        }

        bool EditorEntityContextNotificationBusHandler::IsConnectedId(VQ::BehaviorArgument*)
        {
            WarnConnectedWithoutId();
            return IsConnected();
        }
    } // namespace Internal
} // namespace VqToolsFramework
