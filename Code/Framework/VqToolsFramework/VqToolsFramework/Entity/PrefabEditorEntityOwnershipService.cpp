#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipService.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/Entity/GameEntityContextBus.h>
#include <VqFramework/Spawnable/RootSpawnableInterface.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* LevelContainerName = "Level";
        constexpr VQStd::string_view PlayInEditorStack = "PlayInEditor";
        constexpr const char* RootSpawnableName = "Root";
        constexpr const char* NoRootInstanceMessage = "A valid root prefab instance couldn't be found in PrefabEditorEntityOwnershipService.";
    } // namespace

    PrefabEditorEntityOwnershipService::PrefabEditorEntityOwnershipService(
        const VqFramework::EntityContextId& entityContextId, VQ::SerializeContext* /*serializeContext*/)
        : m_entityContextId(entityContextId)
    {
        // A second service finds the registry slot taken; it then works unregistered.
        [[maybe_unused]] auto registered = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Register(this);
    }

    PrefabEditorEntityOwnershipService::~PrefabEditorEntityOwnershipService()
    {
        FinishPendingStops();
        if (VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get() == this)
        {
            VQ::Interface<PrefabEditorEntityOwnershipInterface>::Unregister(this);
        }
    }

    void PrefabEditorEntityOwnershipService::Initialize()
    {
        // Started again, the service lets go of the level it held as Destroy would: the new root is the empty new
        // level, and neither the old level's templates nor its assigned flag may speak for it.
        if (m_rootInstance)
        {
            Destroy();
        }

        m_prefabFocusInterface = VQ::Interface<Prefab::PrefabFocusInterface>::Get();
        VQ_Assert(m_prefabFocusInterface, "Couldn't get prefab focus interface, it's a requirement for PrefabEntityOwnership system to work");
        m_instanceEntityMapperInterface = VQ::Interface<Prefab::InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface,
            "Couldn't get instance entity mapper interface. It's a requirement for PrefabEntityOwnership to work");
        m_prefabSystemComponent = VQ::Interface<Prefab::PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponent, "Couldn't get prefab system component, it's a requirement for PrefabEntityOwnership system to work");
        m_loaderInterface = VQ::Interface<Prefab::PrefabLoaderInterface>::Get();
        VQ_Assert(m_loaderInterface, "Couldn't get prefab loader interface, it's a requirement for PrefabEntityOwnership system to work");

        m_isRootPrefabAssigned = false;
        if (m_prefabSystemComponent)
        {
            m_rootInstance = m_prefabSystemComponent->CreatePrefab(
                {}, {}, VQ::IO::PathView("newLevel.prefab"), nullptr, std::nullopt, true);
        }
    }

    void PrefabEditorEntityOwnershipService::Destroy()
    {
        const bool wasReleasing = std::exchange(m_releasingLevel, true);
        StopPlayInEditor();
        // The root instance goes next: editor entities waiting for a stop must be back first.
        FinishPendingStops();
        if (m_rootInstance)
        {
            m_rootInstance.reset();
            if (m_prefabSystemComponent)
            {
                m_prefabSystemComponent->RemoveAllTemplates();
            }
        }
        m_isRootPrefabAssigned = false;
        m_releasingLevel = wasReleasing;
    }

    void PrefabEditorEntityOwnershipService::Reset()
    {
        // The old level's entities are about to go: a game played from it ends first, and a stop
        // still waiting for them completes now; a listener of that end asking to play again gets no game.
        const bool wasReleasing = std::exchange(m_releasingLevel, true);
        if (m_rootInstance && m_playInEditorData.m_isEnabled)
        {
            StopPlayInEditor();
        }
        FinishPendingStops();
        m_isRootPrefabAssigned = false;
        if (m_rootInstance)
        {
            // Undo steps of the old level must not outlive it.
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
            const Prefab::TemplateId templateId = m_rootInstance->GetTemplateId();
            m_rootInstance->Reset();
            if (templateId != Prefab::InvalidTemplateId)
            {
                m_rootInstance->SetTemplateId(Prefab::InvalidTemplateId);
                if (m_prefabSystemComponent)
                {
                    m_prefabSystemComponent->RemoveAllTemplates();
                }
            }
            m_rootInstance->SetContainerEntityName(LevelContainerName);
        }
        m_releasingLevel = wasReleasing;
        VqFramework::EntityOwnershipServiceNotificationBus::Event(
            m_entityContextId, &VqFramework::EntityOwnershipServiceNotifications::OnEntityOwnershipServiceReset);
    }

    void PrefabEditorEntityOwnershipService::AddEntity(VQ::Entity* entity)
    {
        VQ_Assert(IsInitialized(), "Tried to add an entity without initializing the Entity Ownership Service");
        ScopedUndoBatch undoBatch("Add entity");
        Prefab::InstanceOptionalReference focused =
            m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(m_entityContextId) : std::nullopt;
        if (!focused)
        {
            VQ_Assert(false, "Entity Ownership Service could not retrieve currently focused prefab.");
            return;
        }
        if (!entity)
        {
            VQ_Assert(false, "Supplied entity is invalid.");
            return;
        }

        Prefab::PrefabDom instanceDomBefore;
        Prefab::PrefabDomUtils::StoreInstanceInPrefabDom(focused->get(), instanceDomBefore);

        // One the instance refuses (held already, or its id taken) stays the caller's: told of it, the context would
        // take it for its own.
        if (!focused->get().AddEntity(*entity))
        {
            return;
        }
        // Taken first: a listener of the addition may destroy the entity.
        const VQ::EntityId entityId = entity->GetId();
        HandleEntitiesAdded({ entity });
        VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetParent, focused->get().GetContainerEntityId());

        Prefab::PrefabUndoHelpers::UpdatePrefabInstance(focused->get(), "Add entity", instanceDomBefore, undoBatch.GetUndoBatch());
    }

    void PrefabEditorEntityOwnershipService::AddEntities(const VqFramework::EntityList& entities)
    {
        VQ_Assert(IsInitialized(), "Tried to add entities without initializing the Entity Ownership Service");
        ScopedUndoBatch undoBatch("Add entities");
        Prefab::InstanceOptionalReference focused =
            m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(m_entityContextId) : std::nullopt;
        if (!focused)
        {
            VQ_Assert(false, "Entity Ownership Service could not retrieve currently focused prefab.");
            return;
        }

        Prefab::PrefabDom instanceDomBefore;
        Prefab::PrefabDomUtils::StoreInstanceInPrefabDom(focused->get(), instanceDomBefore);

        VqFramework::EntityList added;
        added.reserve(entities.size());
        for (VQ::Entity* entity : entities)
        {
            // A null entry cannot be owned, nor one the instance refuses; the others still join.
            if (entity && focused->get().AddEntity(*entity))
            {
                added.push_back(entity);
            }
        }
        // Ids taken first: a listener of the addition may destroy an entity of the batch,
        // and a parent given to an id nobody answers for changes nothing.
        std::vector<VQ::EntityId> addedIds;
        addedIds.reserve(added.size());
        for (const VQ::Entity* entity : added)
        {
            addedIds.push_back(entity->GetId());
        }
        HandleEntitiesAdded(added);
        const VQ::EntityId containerId = focused->get().GetContainerEntityId();
        for (const VQ::EntityId& entityId : addedIds)
        {
            VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetParent, containerId);
        }

        Prefab::PrefabUndoHelpers::UpdatePrefabInstance(focused->get(), "Undo adding entities", instanceDomBefore, undoBatch.GetUndoBatch());
    }

    bool PrefabEditorEntityOwnershipService::DestroyEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            VQ_Assert(false, "Tried to destroy a null entity");
            return false;
        }
        return DestroyEntityById(entity->GetId());
    }

    bool PrefabEditorEntityOwnershipService::DestroyEntityById(VQ::EntityId entityId)
    {
        VQ_Assert(IsInitialized(), "Tried to destroy an entity without initializing the Entity Ownership Service");
        NotifyEntityRemoved(entityId);

        Prefab::InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        if (!owner)
        {
            return false;
        }
        if (owner->get().GetContainerEntityId() == entityId)
        {
            return owner->get().DestroyContainerEntity();
        }
        return owner->get().DestroyEntity(entityId);
    }

    void PrefabEditorEntityOwnershipService::HandleEntityBeingDestroyed(const VQ::EntityId& entityId)
    {
        VQ_Assert(IsInitialized(), "Tried to destroy an entity without initializing the Entity Ownership Service");
        NotifyEntityRemoved(entityId);

        Prefab::InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        if (!owner)
        {
            return;
        }
        // Whoever destroys the entity still holds it: give up ownership without deleting.
        if (owner->get().GetContainerEntityId() == entityId)
        {
            owner->get().DetachContainerEntity().release();
        }
        else
        {
            owner->get().DetachEntity(entityId).release();
        }
    }

    void PrefabEditorEntityOwnershipService::NotifyEntityRemoved(const VQ::EntityId& entityId)
    {
        if (!m_entitiesRemovedCallback)
        {
            VQ_Assert(false, "Callback function for entity removal has not been set.");
            return;
        }
        m_entitiesRemovedCallback({ entityId });
    }

    void PrefabEditorEntityOwnershipService::HandleEntitiesAdded(const VqFramework::EntityList& entities)
    {
        if (!m_entitiesAddedCallback)
        {
            VQ_Assert(false, "Callback function for AddEntity has not been set.");
            return;
        }
        m_entitiesAddedCallback(entities);
    }

    void PrefabEditorEntityOwnershipService::GetNonPrefabEntities(VqFramework::EntityList& entities)
    {
        if (!m_rootInstance)
        {
            return;
        }
        m_rootInstance->GetEntities(
            [&entities](std::unique_ptr<VQ::Entity>& entity)
            {
                entities.push_back(entity.get());
                return true;
            });
    }

    bool PrefabEditorEntityOwnershipService::GetAllEntities(VqFramework::EntityList& entities)
    {
        if (!m_rootInstance)
        {
            return true;
        }
        m_rootInstance->GetAllEntitiesInHierarchy(
            [&entities](std::unique_ptr<VQ::Entity>& entity)
            {
                entities.push_back(entity.get());
                return true;
            });
        return true;
    }

    bool PrefabEditorEntityOwnershipService::LoadFromStream(
        VQ::IO::GenericStream& /*stream*/, bool /*remapIds*/, VqFramework::EntityIdToEntityIdMap* /*idRemapTable*/,
        const VQ::ObjectStream::FilterDescriptor& /*filterDesc*/)
    {
        return false;
    }

    void PrefabEditorEntityOwnershipService::SetEntitiesAddedCallback(VqFramework::OnEntitiesAddedCallback onEntitiesAddedCallback)
    {
        m_entitiesAddedCallback = std::move(onEntitiesAddedCallback);
    }

    void PrefabEditorEntityOwnershipService::SetEntitiesRemovedCallback(VqFramework::OnEntitiesRemovedCallback onEntitiesRemovedCallback)
    {
        m_entitiesRemovedCallback = std::move(onEntitiesRemovedCallback);
    }

    void PrefabEditorEntityOwnershipService::SetValidateEntitiesCallback(VqFramework::ValidateEntitiesCallback validateEntitiesCallback)
    {
        m_validateEntitiesCallback = std::move(validateEntitiesCallback);
    }

    bool PrefabEditorEntityOwnershipService::LoadFromStream(VQ::IO::GenericStream& stream, VQStd::string_view fileName)
    {
        Reset();
        if (!m_rootInstance || !m_loaderInterface || !m_prefabSystemComponent)
        {
            return false;
        }

        VQStd::string text(static_cast<size_t>(stream.GetLength()), '\0');
        const auto bytesRead = stream.Read(text.size(), text.data());
        text.resize(static_cast<size_t>(bytesRead));

        const Prefab::TemplateId templateId = m_loaderInterface->LoadTemplateFromString(text, VQ::IO::PathView(fileName));
        if (templateId == Prefab::InvalidTemplateId)
        {
            VQ_Error("Prefab", false, "Couldn't load prefab content from '%.*s'", static_cast<int>(fileName.size()), fileName.data());
            return false;
        }

        m_rootInstance->SetTemplateId(templateId);
        m_rootInstance->SetTemplateSourcePath(m_loaderInterface->GenerateRelativePath(VQ::IO::PathView(fileName)));
        m_rootInstance->SetContainerEntityName(LevelContainerName);

        if (!PropagateNewRootTemplate(
                templateId, "InstanceUpdateExecutorInterface is unavailable for PrefabEditorEntityOwnershipService::LoadFromStream."))
        {
            return false;
        }
        m_isRootPrefabAssigned = true;
        return true;
    }

    bool PrefabEditorEntityOwnershipService::PropagateNewRootTemplate(Prefab::TemplateId templateId, const char* missingExecutorMessage)
    {
        auto* executor = VQ::Interface<Prefab::InstanceUpdateExecutorInterface>::Get();
        if (!executor)
        {
            VQ_Assert(false, "%s", missingExecutorMessage);
            return false;
        }
        executor->QueueRootPrefabLoadedNotificationForNextPropagation();
        m_prefabSystemComponent->PropagateTemplateChanges(templateId, std::nullopt);
        return true;
    }

    bool PrefabEditorEntityOwnershipService::SaveToStream(VQ::IO::GenericStream& stream, VQStd::string_view fileName)
    {
        if (!m_rootInstance || !m_loaderInterface || !m_prefabSystemComponent)
        {
            return false;
        }
        const VQ::IO::Path relativePath = m_loaderInterface->GenerateRelativePath(VQ::IO::PathView(fileName));
        const Prefab::TemplateId templateId = m_rootInstance->GetTemplateId();
        // The level is named after the file before it is written, so that the text holds the new name. A save that fails
        // gives the old name back: the level is not that file, and under its name it would stand in for the file's own
        // prefab wherever that is loaded.
        const VQ::IO::Path previousSourcePath = m_rootInstance->GetTemplateSourcePath();
        VQ::IO::Path previousFilePath;
        bool ownedPreviousFilePath = false;
        if (Prefab::TemplateReference levelTemplate = m_prefabSystemComponent->FindTemplate(templateId))
        {
            previousFilePath = levelTemplate->get().GetFilePath();
            ownedPreviousFilePath = m_prefabSystemComponent->GetTemplateIdFromFilePath(previousFilePath) == templateId;
        }
        const auto restoreName = [&]()
        {
            if (ownedPreviousFilePath)
            {
                m_prefabSystemComponent->UpdateTemplateFilePath(templateId, previousFilePath);
            }
            m_rootInstance->SetTemplateSourcePath(previousSourcePath);
        };
        m_rootInstance->SetTemplateSourcePath(relativePath);
        m_prefabSystemComponent->UpdateTemplateFilePath(templateId, relativePath);

        VQStd::string text;
        if (!m_loaderInterface->SaveTemplateToString(templateId, text))
        {
            restoreName();
            return false;
        }
        const auto bytesWritten = stream.Write(text.size(), text.data());
        if (bytesWritten != text.size())
        {
            restoreName();
            return false;
        }
        m_prefabSystemComponent->SetTemplateDirtyFlag(templateId, false);
        return true;
    }

    void PrefabEditorEntityOwnershipService::CreateNewLevelPrefab(VQStd::string_view fileName, const VQStd::string& templateFilename)
    {
        if (!m_rootInstance || !m_loaderInterface || !m_prefabSystemComponent)
        {
            return;
        }
        const VQ::IO::Path relativePath = m_loaderInterface->GenerateRelativePath(VQ::IO::PathView(fileName));
        const VQ::IO::Path previousSourcePath = m_rootInstance->GetTemplateSourcePath();
        m_rootInstance->SetTemplateSourcePath(relativePath);

        VQ::Data::AssetInfo templateInfo;
        VQStd::string watchFolder;
        bool templateFound = false;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            templateFound, &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, templateFilename.c_str(), templateInfo, watchFolder);

        Prefab::TemplateId newTemplateId = Prefab::InvalidTemplateId;
        if (templateFound)
        {
            VQStd::string fullPath;
            VQ::StringFunc::Path::Join(watchFolder.c_str(), templateInfo.m_relativePath.c_str(), fullPath, true, true);
            const Prefab::TemplateId sourceId = m_loaderInterface->LoadTemplateFromFile(VQ::IO::PathView(fullPath));
            if (sourceId == Prefab::InvalidTemplateId)
            {
                // Nothing of the template can make the level: a level built from an empty document would pass for it.
                VQ_Error("Prefab", false, "Couldn't load the level template '%s' for new level '%.*s'", fullPath.c_str(),
                    static_cast<int>(fileName.size()), fileName.data());
                m_rootInstance->SetTemplateSourcePath(previousSourcePath);
                return;
            }

            Prefab::PrefabDom levelDom;
            levelDom.CopyFrom(m_prefabSystemComponent->FindTemplateDom(sourceId), levelDom.GetAllocator());
            const VQStd::string sourceText(relativePath.Native());
            Prefab::PrefabDomPath("/Source").Set(levelDom, Prefab::PrefabDomValue(sourceText.c_str(),
                static_cast<rapidjson::SizeType>(sourceText.size()), levelDom.GetAllocator()));
            newTemplateId = m_prefabSystemComponent->AddTemplate(relativePath, std::move(levelDom));

            if (auto container = m_rootInstance->GetContainerEntity();
                container && container->get().GetState() == VQ::Entity::State::Constructed)
            {
                container->get().Init();
            }
        }
        else
        {
            if (auto container = m_rootInstance->GetContainerEntity())
            {
                container->get().AddComponent(new Prefab::EditorPrefabComponent());
                HandleEntitiesAdded({ &container->get() });
            }

            Prefab::PrefabDom levelDom;
            if (!Prefab::PrefabDomUtils::StoreInstanceInPrefabDom(*m_rootInstance, levelDom, Prefab::PrefabDomUtils::StoreFlags::OmitLinkIds))
            {
                VQ_Error("Prefab", false, "Failed to convert current root instance into a DOM when saving file '%.*s'",
                    static_cast<int>(fileName.size()), fileName.data());
                return;
            }
            newTemplateId = m_prefabSystemComponent->AddTemplate(relativePath, std::move(levelDom));
        }

        if (newTemplateId == Prefab::InvalidTemplateId)
        {
            VQ_Error("Prefab", false, "Couldn't create new template id '%i' when creating new level '%.*s'", static_cast<int>(newTemplateId),
                static_cast<int>(fileName.size()), fileName.data());
            return;
        }

        const Prefab::TemplateId previousTemplateId = m_rootInstance->GetTemplateId();
        m_rootInstance->SetTemplateId(newTemplateId);
        if (previousTemplateId != Prefab::InvalidTemplateId && previousTemplateId != newTemplateId)
        {
            m_prefabSystemComponent->RemoveTemplate(previousTemplateId);
        }

        if (PropagateNewRootTemplate(
                newTemplateId, "InstanceUpdateExecutorInterface is unavailable for PrefabEditorEntityOwnershipService::CreateNewLevelPrefab."))
        {
            m_isRootPrefabAssigned = true;
        }
    }

    Prefab::InstanceOptionalReference PrefabEditorEntityOwnershipService::CreatePrefab(const VQStd::vector<VQ::Entity*>& entities,
        VQStd::vector<std::unique_ptr<Prefab::Instance>>&& nestedInstances, VQ::IO::PathView filePath,
        Prefab::InstanceOptionalReference instanceToParentUnder)
    {
        if (!instanceToParentUnder)
        {
            instanceToParentUnder = GetRootPrefabInstance();
        }
        if (!instanceToParentUnder || !m_prefabSystemComponent)
        {
            return std::nullopt;
        }
        std::unique_ptr<Prefab::Instance> created =
            m_prefabSystemComponent->CreatePrefab(entities, std::move(nestedInstances), filePath, nullptr, instanceToParentUnder, false);
        if (!created)
        {
            return std::nullopt;
        }
        Prefab::Instance& added = instanceToParentUnder->get().AddInstance(std::move(created));
        if (auto container = added.GetContainerEntity())
        {
            container->get().AddComponent(new Prefab::EditorPrefabComponent());
            HandleEntitiesAdded({ &container->get() });
        }
        HandleEntitiesAdded(entities);
        return added;
    }

    Prefab::InstanceOptionalReference PrefabEditorEntityOwnershipService::InstantiatePrefab(
        VQ::IO::PathView filePath, Prefab::InstanceOptionalReference instanceToParentUnder)
    {
        if (!instanceToParentUnder)
        {
            instanceToParentUnder = GetRootPrefabInstance();
        }
        if (!instanceToParentUnder || !m_prefabSystemComponent)
        {
            return std::nullopt;
        }
        std::unique_ptr<Prefab::Instance> instance = m_prefabSystemComponent->InstantiatePrefab(filePath, instanceToParentUnder,
            [this](VqFramework::EntityList& entities)
            {
                HandleEntitiesAdded(entities);
            });
        if (!instance)
        {
            return std::nullopt;
        }
        return instanceToParentUnder->get().AddInstance(std::move(instance));
    }

    bool PrefabEditorEntityOwnershipService::BatchInstantiatePrefab(VQ::IO::PathView filePath,
        Prefab::InstanceOptionalReference instanceToParentUnder, int count, VQStd::vector<Prefab::Instance*>& instances)
    {
        if (!instanceToParentUnder)
        {
            instanceToParentUnder = GetRootPrefabInstance();
        }
        if (!instanceToParentUnder || !m_prefabSystemComponent || count < 0)
        {
            return false;
        }
        VQStd::vector<std::unique_ptr<Prefab::Instance>> newInstances;
        VqFramework::EntityList newEntities;
        if (!m_prefabSystemComponent->BatchInstantiatePrefab(
                filePath, instanceToParentUnder, static_cast<std::size_t>(count), newInstances, newEntities))
        {
            return false;
        }
        HandleEntitiesAdded(newEntities);
        instances.resize(static_cast<size_t>(count), nullptr);
        for (size_t index = 0; index < static_cast<size_t>(count) && index < newInstances.size(); ++index)
        {
            instances[index] = newInstances[index].get();
            instanceToParentUnder->get().AddInstance(std::move(newInstances[index]));
        }
        return true;
    }

    Prefab::InstanceOptionalReference PrefabEditorEntityOwnershipService::GetRootPrefabInstance()
    {
        if (!m_rootInstance)
        {
            VQ_Assert(false, NoRootInstanceMessage);
            return std::nullopt;
        }
        return *m_rootInstance;
    }

    Prefab::TemplateId PrefabEditorEntityOwnershipService::GetRootPrefabTemplateId()
    {
        if (!m_rootInstance)
        {
            VQ_Assert(false, NoRootInstanceMessage);
            return Prefab::InvalidTemplateId;
        }
        return m_rootInstance->GetTemplateId();
    }

    Prefab::InstanceOptionalReference PrefabEditorEntityOwnershipService::GetInstanceReferenceFromRootAliasPath(
        VQ::IO::Path rootAliasPath) const
    {
        if (!m_rootInstance)
        {
            return std::nullopt;
        }
        Prefab::Instance* current = m_rootInstance.get();
        bool first = true;
        for (const auto& element : rootAliasPath)
        {
            const VQStd::string alias(element.Native());
            if (first)
            {
                first = false;
                if (alias != current->GetInstanceAlias())
                {
                    return std::nullopt;
                }
                continue;
            }
            Prefab::InstanceOptionalReference nested = current->FindNestedInstance(alias);
            if (!nested)
            {
                return std::nullopt;
            }
            current = &nested->get();
        }
        return *current;
    }

    bool PrefabEditorEntityOwnershipService::IsValidRootAliasPath(VQ::IO::Path rootAliasPath) const
    {
        return GetInstanceReferenceFromRootAliasPath(std::move(rootAliasPath)).has_value();
    }

    bool PrefabEditorEntityOwnershipService::GetInstancesInRootAliasPath(
        VQ::IO::Path rootAliasPath, const VQStd::function<bool(const Prefab::InstanceOptionalReference)>& callback) const
    {
        if (!IsValidRootAliasPath(rootAliasPath))
        {
            return false;
        }
        // The visitor may remove instances of the path, the one it was handed included: each step is
        // found again from the root, and the walk ends where the path no longer leads anywhere.
        VQ::IO::Path prefix(rootAliasPath.PreferredSeparator());
        for (const auto& element : rootAliasPath)
        {
            prefix /= element;
            Prefab::InstanceOptionalReference instance = GetInstanceReferenceFromRootAliasPath(prefix);
            if (!instance)
            {
                return false;
            }
            if (callback(instance))
            {
                return true;
            }
        }
        return false;
    }

    void PrefabEditorEntityOwnershipService::StartPlayInEditor()
    {
        // Asked for by a listener of a stop still under way (an editor entity waking up, the reset or the
        // Stopped notice): played once that stop has ended, or the game would run beside editor entities still
        // to come back and be announced as stopped after it started.
        if (m_finishingStops > 0)
        {
            m_startAfterStops = true;
            return;
        }
        // A stop still waiting for the spawn queue ends before the next game begins; finished later, it would wake
        // the editor entities that this game puts to rest and announce the end of the game still running.
        // Whoever hears of the stops finished here, of the game to come or of its start may close the editor's
        // level owner, this service: nothing of it is read after it went.
        const std::weak_ptr<const bool> alive = m_alive;
        FinishPendingStops();
        if (alive.expired())
        {
            return;
        }
        VqFramework::GameEntityContextEventBus::Broadcast(&VqFramework::GameEntityContextEvents::OnPreGameEntitiesStarted);
        if (alive.expired())
        {
            return;
        }
        m_gameModeEvent.Signal(GameModeState::Started);
        if (alive.expired() || m_playInEditorData.m_isEnabled)
        {
            return;
        }
        // A start that plays nothing ends the game mode it announced: no stop follows it, and its listeners (prefab
        // propagation pauses for the game) would otherwise wait for the end for good. A level being let go of has
        // nothing left to play either.
        if (!m_rootInstance || m_releasingLevel)
        {
            m_gameModeEvent.Signal(GameModeState::Stopped);
            return;
        }

        auto& converter = m_playInEditorData.m_converter;
        if (!converter.IsActivated() && !converter.Activate(PlayInEditorStack))
        {
            VQ_Error("Prefab", false, "Failed to create a prefab processing stack from key '%.*s'.", static_cast<int>(PlayInEditorStack.size()),
                PlayInEditorStack.data());
            m_gameModeEvent.Signal(GameModeState::Stopped);
            return;
        }

        auto created = converter.CreateInMemorySpawnableAsset(m_rootInstance->GetTemplateId(), RootSpawnableName, true);
        if (!created.IsSuccess())
        {
            VQ_Error("Prefab", false, "Failed to create the root spawnable due to the error: '%.*s'", static_cast<int>(created.GetError().size()),
                created.GetError().data());
            m_gameModeEvent.Signal(GameModeState::Stopped);
            return;
        }
        VQ::Data::Asset<VqFramework::Spawnable> rootSpawnable = created.GetValue().get();
        VQ::Data::AssetManager::Instance().DispatchEvents();

        m_playInEditorData.m_entities.Reset(rootSpawnable);
        VqFramework::SpawnAllEntitiesOptionalArgs optionalArgs;
        optionalArgs.m_completionCallback = [rootSpawnable](VqFramework::EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView)
        {
            VqFramework::RootSpawnableNotificationBus::Broadcast(&VqFramework::RootSpawnableNotifications::OnRootSpawnableReady, rootSpawnable, 0);
        };
        optionalArgs.m_priority = VqFramework::SpawnablePriority(128);
        m_playInEditorData.m_entities.SpawnAllEntities(std::move(optionalArgs));
        // Playing from here on: the game is spawned, and a listener of its start or of an editor entity going to
        // rest may stop it (or let go of the level, or destroy the service), which must then find a game to stop.
        // What it stopped is not played on, even when it started another game of this or a new level meanwhile: that
        // game has put the editor entities to rest itself, and the walk here may be over a level already freed.
        m_playInEditorData.m_isEnabled = true;
        const VQ::u64 game = ++m_playInEditorData.m_generation;
        const auto stillPlaying = [this, &alive, game]()
        {
            return !alive.expired() && m_playInEditorData.m_isEnabled && m_playInEditorData.m_generation == game;
        };
        VqFramework::GameEntityContextEventBus::Broadcast(&VqFramework::GameEntityContextEvents::OnGameEntitiesStarted);
        if (!stillPlaying() || !m_rootInstance)
        {
            return;
        }

        m_rootInstance->GetAllEntitiesInHierarchy(
            [this, &alive, &stillPlaying](std::unique_ptr<VQ::Entity>& entity)
            {
                if (!stillPlaying())
                {
                    return false;
                }
                if (!entity)
                {
                    VQ_Assert(false, "Invalid entity found in root instance while starting play in editor.");
                    return true;
                }
                if (entity->GetState() == VQ::Entity::State::Active)
                {
                    const VQ::EntityId id = entity->GetId();
                    VQ::Entity* resting = entity.get();
                    resting->Deactivate();
                    if (!stillPlaying())
                    {
                        // A listener of this deactivation ended the game before the entity was listed for the
                        // stop to wake: it is woken here, when it is still there and no later game holds it at rest,
                        // and the walk ends.
                        if (alive.expired() || m_playInEditorData.m_isEnabled)
                        {
                            return false;
                        }
                        VQ::Entity* found = nullptr;
                        VQ::ComponentApplicationBus::BroadcastResult(found, &VQ::ComponentApplicationRequests::FindEntity, id);
                        if (found == resting && resting->GetState() == VQ::Entity::State::Init)
                        {
                            resting->Activate();
                        }
                        return false;
                    }
                    m_playInEditorData.m_deactivatedEntities.emplace_back(id, resting);
                }
                return true;
            });
    }

    void PrefabEditorEntityOwnershipService::StopPlayInEditor()
    {
        // Cleared before anything is told of the end: the stop callback's listeners may stop again, which must find
        // nothing left to stop, or play again, which must start a game this stop does not then mark as over.
        const bool wasPlaying = m_playInEditorData.m_isEnabled;
        m_playInEditorData.m_isEnabled = false;
        m_startAfterStops = false;
        if (m_rootInstance && wasPlaying)
        {
            auto& container = m_playInEditorData.m_entities;
            VQ_Assert(container.IsSet(),
                "Invalid Game Mode Entities Container encountered after play-in-editor stopped. "
                "Confirm that the container was initialized correctly");
            container.DespawnAllEntities();

            // The callback runs on the spawn queue's side; the record owns what it releases, so that the
            // service can start again before it has run.
            auto pending = std::make_shared<PendingStop>();
            pending->m_assets = m_playInEditorData.m_converter.GetAssetContainer().MoveAllInMemorySpawnableAssets();
            pending->m_deactivatedEntities = std::move(m_playInEditorData.m_deactivatedEntities);
            pending->m_service = this;
            pending->m_gameModeEvent = &m_gameModeEvent;
            pending->m_serviceAlive = m_alive;
            m_playInEditorData.m_deactivatedEntities.clear();
            std::erase_if(m_pendingStops, [](const std::shared_ptr<PendingStop>& stop) { return stop->m_finished; });
            m_pendingStops.push_back(pending);
            container.Alert(
                [weakPending = std::weak_ptr<PendingStop>(pending)](VQ::u32 /*generation*/)
                {
                    if (std::shared_ptr<PendingStop> stop = weakPending.lock())
                    {
                        stop->Finish();
                    }
                },
                VqFramework::SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Skip);
            container.Clear();

            VQ::TickBus::ExecuteQueuedEvents();
            if (auto* rootSpawnable = VqFramework::RootSpawnableInterface::Get())
            {
                rootSpawnable->ProcessSpawnableQueue();
                VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();
            }
        }
    }

    void PrefabEditorEntityOwnershipService::PendingStop::Finish()
    {
        if (m_finished)
        {
            return;
        }
        m_finished = true;
        const std::weak_ptr<const bool> serviceAlive = m_serviceAlive;
        if (!serviceAlive.expired())
        {
            ++m_service->m_finishingStops;
        }
        // Activating an entity reaches its listeners, which may destroy entities still to come back (or one
        // went while the game ran): each is found again by its id and skipped once it is gone.
        for (auto it = m_deactivatedEntities.rbegin(); it != m_deactivatedEntities.rend(); ++it)
        {
            if (!it->second)
            {
                VQ_Assert(false, "Invalid entity added to list for re-activation after play-in-editor stopped.");
                continue;
            }
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, it->first);
            if (entity == it->second)
            {
                entity->Activate();
            }
        }
        for (auto& [name, record] : m_assets)
        {
            for (VQ::Data::Asset<VQ::Data::AssetData>& asset : record.m_assets)
            {
                const VQ::Data::AssetId assetId = asset.GetId();
                asset.Release();
                VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::UnregisterAsset, assetId);
            }
        }
        VQ::ScriptSystemRequestBus::Broadcast(&VQ::ScriptSystemRequests::GarbageCollect);
        VqFramework::GameEntityContextEventBus::Broadcast(&VqFramework::GameEntityContextEvents::OnGameEntitiesReset);
        // A listener of the reset may have destroyed the service, and its game-mode event and listeners with it.
        if (!serviceAlive.expired())
        {
            m_gameModeEvent->Signal(GameModeState::Stopped);
        }
        if (!serviceAlive.expired() && --m_service->m_finishingStops == 0 && std::exchange(m_service->m_startAfterStops, false))
        {
            m_service->StartPlayInEditor();
        }
    }

    void PrefabEditorEntityOwnershipService::FinishPendingStops()
    {
        // Moved out first: finishing signals listeners, which may stop play again.
        VQStd::vector<std::shared_ptr<PendingStop>> pending = std::move(m_pendingStops);
        m_pendingStops.clear();
        for (const std::shared_ptr<PendingStop>& stop : pending)
        {
            stop->Finish();
        }
    }

    const VqFramework::InMemorySpawnableAssetContainer::SpawnableAssets& PrefabEditorEntityOwnershipService::GetPlayInEditorAssetData() const
    {
        return m_playInEditorData.m_converter.GetAssetContainerConst().GetAllInMemorySpawnableAssets();
    }
} // namespace VqToolsFramework
