// Which prefab owns an entity, where the level's root prefab is, and saving.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // Looked up again on each call, so callers never hold a stale registration. Without the
        // ownership interface the call asserts and answers "no root", which the methods below turn
        // into false, the invalid id or an empty owner instead of dereferencing null.
        InstanceOptionalReference RootInstance()
        {
            auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();
            if (!ownership)
            {
                VQ_Assert(false, "Could not get owning instance of common root entity :PrefabEditorEntityOwnershipInterface unavailable.");
                return std::nullopt;
            }
            return ownership->GetRootPrefabInstance();
        }
    } // namespace

    bool PrefabPublicHandler::IsOwnedByPrefabInstance(VQ::EntityId entityId) const
    {
        // Without the mapper no entity counts as owned; the same fallback is used by the other
        // ownership queries here.
        return m_instanceEntityMapperInterface && m_instanceEntityMapperInterface->FindOwningInstance(entityId).has_value();
    }

    bool PrefabPublicHandler::IsOwnedByProceduralPrefabInstance(VQ::EntityId entityId) const
    {
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        if (!owner || !m_prefabSystemComponentInterface)
        {
            return false;
        }
        // An instance whose template id is no longer registered counts as not procedural, as does
        // an entity without an owner.
        TemplateReference ownerTemplate = m_prefabSystemComponentInterface->FindTemplate(owner->get().GetTemplateId());
        return ownerTemplate && ownerTemplate->get().IsProcedural();
    }

    bool PrefabPublicHandler::IsLevelInstanceContainerEntity(VQ::EntityId entityId) const
    {
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        InstanceOptionalReference root = RootInstance();
        // The instances are compared by address, since both references must name the same object.
        // An entity that the root instance owns but that is not its container passes this
        // comparison and fails on the id.
        return owner && root && &owner->get() == &root->get() && root->get().GetContainerEntityId() == entityId;
    }

    VQ::EntityId PrefabPublicHandler::GetInstanceContainerEntityId(VQ::EntityId entityId) const
    {
        // The id must also resolve to an existing entity here, a test that the other ownership
        // queries leave out.
        if (!entityId.IsValid() || !GetEntityById(entityId) || !m_instanceEntityMapperInterface)
        {
            return VQ::EntityId();
        }
        InstanceOptionalReference owner = m_instanceEntityMapperInterface->FindOwningInstance(entityId);
        return owner ? owner->get().GetContainerEntityId() : VQ::EntityId();
    }

    VQ::EntityId PrefabPublicHandler::GetLevelInstanceContainerEntityId() const
    {
        InstanceOptionalReference root = RootInstance();
        return root ? root->get().GetContainerEntityId() : VQ::EntityId();
    }

    InstanceOptionalReference PrefabPublicHandler::GetOwnerInstanceByEntityId(VQ::EntityId entityId) const
    {
        // The invalid id stands for the level itself, so it yields the root instance and
        // GetOwningInstancePrefabPath answers with the level's prefab. A valid id that no instance
        // owns gives an empty result and does not fall back to the root.
        if (!entityId.IsValid())
        {
            return RootInstance();
        }
        return m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
    }

    VQ::IO::Path PrefabPublicHandler::GetOwningInstancePrefabPath(VQ::EntityId entityId) const
    {
        InstanceOptionalReference owner = GetOwnerInstanceByEntityId(entityId);
        // The '/' is the separator of an otherwise empty path, not a root folder.
        return owner ? owner->get().GetTemplateSourcePath() : VQ::IO::Path('/');
    }

    PrefabRequestResult PrefabPublicHandler::HasUnsavedChanges(VQ::IO::Path prefabFilePath) const
    {
        // Templates are registered under paths relative to the project folder, and the lookup
        // asserts on an absolute one. A missing system component is folded into the invalid id, so
        // the single test below covers both cases and the pointer is non-null after it.
        const TemplateId templateId = m_prefabSystemComponentInterface
            ? m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(VQ::IO::Path(prefabFilePath.Native(), '/'))
            : InvalidTemplateId;
        if (templateId == InvalidTemplateId)
        {
            return PrefabRequestResult::Failure("HasUnsavedChanges - Path error. Path could be invalid, or the prefab may not be loaded in this level.");
        }
        // Success carries the answer: a loaded prefab without changes is Success(false), while
        // Failure means that the path names no loaded template. Procedural templates report false
        // whatever their flag says.
        return PrefabRequestResult::Success(m_prefabSystemComponentInterface->IsTemplateDirty(templateId));
    }

    // Resolves the path to a loaded template exactly as HasUnsavedChanges does, then hands the id
    // to the loader. A file that exists on disk but is not loaded is therefore refused with the
    // path error.
    PrefabOperationResult PrefabPublicHandler::SavePrefab(VQ::IO::Path filePath)
    {
        const TemplateId templateId = m_prefabSystemComponentInterface
            ? m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(VQ::IO::Path(filePath.Native(), '/'))
            : InvalidTemplateId;
        if (templateId == InvalidTemplateId)
        {
            return PrefabOperationResult::Failure("SavePrefab - Path error. Path could be invalid, or the prefab may not be loaded in this level.");
        }
        // A missing loader and a failed save share one failure text, so the text alone does not
        // tell them apart.
        if (!m_prefabLoaderInterface || !m_prefabLoaderInterface->SaveTemplate(templateId))
        {
            return PrefabOperationResult::Failure("Could not save prefab - internal error (Json write operation failure).");
        }
        return PrefabOperationResult::Success();
    }
} // namespace VqToolsFramework::Prefab
