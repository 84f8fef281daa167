// Creating new entities inside the prefab that owns their parent.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Transform.h>

#include <cstdio>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // The format must hold exactly one %llu, which receives the id as an unsigned long long.
        // Messages longer than 255 characters are cut off to fit the buffer.
        PrefabEntityResult Refusal(const char* format, VQ::EntityId parentId)
        {
            char message[256];
            std::snprintf(message, sizeof(message), format, static_cast<unsigned long long>(VQ::u64(parentId)));
            return PrefabEntityResult::Failure(message);
        }
    } // namespace

    // The empty function tests false in CreateEntityWithComponent, so its component step is
    // skipped and the rest runs unchanged.
    PrefabEntityResult PrefabPublicHandler::CreateEntity(VQ::EntityId parentId, const VQ::Vector3& position)
    {
        return CreateEntityWithComponent(parentId, position, {});
    }

    // Settles the parent and its owning instance first and refuses before anything is created.
    // Only then does it add the entity to the instance, place it, run componentAdder, refresh the
    // undo cache, record the addition and select the result. That order matters: each later step
    // works on what the earlier ones left behind.
    PrefabEntityResult PrefabPublicHandler::CreateEntityWithComponent(
        VQ::EntityId parentId, const VQ::Vector3& position, const VQStd::function<void(VQ::Entity*)>& componentAdder)
    {
        const VqFramework::EntityContextId contextId = GetEntityContextId();

        InstanceOptionalReference owningInstance;
        // An invalid parent means "the focused prefab": its container becomes the parent. With no
        // such container the root instance is used, and parentId stays invalid until the
        // instance's own container replaces it further down.
        if (!parentId.IsValid())
        {
            parentId = m_prefabFocusPublicInterface ? m_prefabFocusPublicInterface->GetFocusedPrefabContainerEntityId(contextId) : VQ::EntityId();
            if (parentId.IsValid())
            {
                owningInstance = m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(parentId) : std::nullopt;
            }
            else if (auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get())
            {
                owningInstance = ownership->GetRootPrefabInstance();
            }
            else
            {
                VQ_Assert(false, "Could not get owning instance of common root entity :PrefabEditorEntityOwnershipInterface unavailable.");
            }
        }
        else
        {
            owningInstance = m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(parentId) : std::nullopt;
        }
        if (!owningInstance)
        {
            // The id in the message is the resolved parent, which differs from the caller's when
            // the focused container was substituted.
            return Refusal("Cannot add entity because the owning instance of parent entity with id '%llu' could not be found.", parentId);
        }
        // This check and the read-only one apply only while their interface is registered; without
        // it the parent is accepted.
        if (auto* containers = VQ::Interface<ContainerEntityInterface>::Get(); containers && !containers->IsContainerOpen(parentId))
        {
            return Refusal("Cannot add entity because the parent entity (id '%llu') is a closed container entity.", parentId);
        }
        if (auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get(); readOnly && readOnly->IsReadOnly(parentId))
        {
            return Refusal("Cannot add entity because the parent entity (id '%llu') is marked as read only.", parentId);
        }
        Instance& instance = owningInstance->get();
        if (!parentId.IsValid())
        {
            if (auto container = instance.GetContainerEntity())
            {
                parentId = container->get().GetId();
            }
        }
        // Both are needed to record the addition: an entity made without them would stand in the level
        // while its prefab never learns of it, so it would be gone at the next save or reload.
        if (!parentId.IsValid() || !GetEntityById(parentId))
        {
            return PrefabEntityResult::Failure("Parent entity cannot be found while adding an entity.");
        }
        if (!m_prefabFocusInterface || !m_prefabFocusInterface->GetFocusedPrefabInstance(contextId))
        {
            return PrefabEntityResult::Failure("Can't find current focused prefab instance.");
        }

        // The entity id is generated from the instance's absolute alias path plus the new alias,
        // so the alias has to exist before the entity does, and AddEntity must file the entity
        // under that same alias.
        const EntityAlias entityAlias = Instance::GenerateEntityAlias();
        VQ::IO::Path aliasPath = instance.GetAbsoluteInstanceAliasPath();
        aliasPath /= entityAlias;
        const VQ::EntityId entityId = InstanceEntityIdMapper::GenerateEntityIdForAliasPath(aliasPath.Native());

        // "Entity" plus at most 20 digits and the terminator takes 27 characters, so 64 is enough.
        // The counter starts at 1, giving "Entity1" first, and a refused call uses up no number.
        char name[64];
        std::snprintf(name, sizeof(name), "Entity%llu", static_cast<unsigned long long>(m_newEntityCounter++));
        auto ownedEntity = std::make_unique<VQ::Entity>(entityId, name);
        // Taken before the move into the instance, which leaves ownedEntity null.
        VQ::Entity* entity = ownedEntity.get();

        // Stays in scope until the method returns, so the entity record and the selection command
        // go into one batch.
        ScopedUndoBatch undoBatch("Add Entity");
        instance.AddEntity(std::move(ownedEntity), entityAlias);

        EditorEntityContextRequestBus::Broadcast(&EditorEntityContextRequests::HandleEntitiesAdded, VqFramework::EntityList{ entity });
        EditorEntityContextRequestBus::Broadcast(&EditorEntityContextRequests::FinalizeEditorEntity, entity);

        VQ::Transform transform = VQ::Transform::CreateIdentity();
        transform.SetTranslation(position);
        // The position is local to the parent, so the parent is set first. Under an unrotated,
        // unscaled parent at (10, 0, 0), position (1, 0, 0) ends up at (11, 0, 0) in the world.
        VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetParent, parentId);
        VQ::TransformBus::Event(entityId, &VQ::TransformInterface::SetLocalTM, transform);

        // Runs before the cache update and the undo record, so both see the components it adds.
        if (componentAdder)
        {
            componentAdder(entity);
        }

        m_prefabUndoCache.UpdateCache(entityId);
        m_prefabUndoCache.UpdateCache(parentId);

        // Parent and focus are looked up again, because the events and componentAdder above run
        // other code that may have changed either.
        VQ::Entity* parentEntity = parentId.IsValid() ? GetEntityById(parentId) : nullptr;
        if (!parentEntity)
        {
            return PrefabEntityResult::Failure("Parent entity cannot be found while adding an entity.");
        }
        InstanceOptionalReference focused =
            m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(contextId) : std::nullopt;
        if (!focused)
        {
            return PrefabEntityResult::Failure("Can't find current focused prefab instance.");
        }
        // The owning and the focused instance are passed separately, since a caller's parent may
        // belong to an instance other than the focused one.
        PrefabUndoHelpers::AddEntity(*parentEntity, *entity, instance, focused->get(), undoBatch.GetUndoBatch());

        const EntityIdList selection{ entityId };
        // The command only goes into the batch; the live selection is changed by the broadcast
        // after it.
        auto* selectionCommand = new SelectionCommand(selection, "");
        const auto unownedSelectionCommand = UndoSystem::AttachToBatch(selectionCommand, undoBatch.GetUndoBatch());
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, selection);
        // The addition is already recorded explicitly, so the dirty marks are dropped. The call
        // names no entity, so it is not limited to the new one.
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
        return PrefabEntityResult::Success(entityId);
    }
} // namespace VqToolsFramework::Prefab
