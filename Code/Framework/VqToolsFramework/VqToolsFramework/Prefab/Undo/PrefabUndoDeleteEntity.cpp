/*
 * Turns the deletion of entities from the focused prefab into two patches, one that takes them out
 * and one that brings them back. Capture first reads each entity's document from the focused
 * template, then compares each parent's earlier state with its present one. Both passes also write
 * the result into the focused instance's cached document when it has one. The template itself is
 * only read here, so it keeps the entities until the caller runs the redo.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoDeleteEntity.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoDeleteEntity::PrefabUndoDeleteEntity(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoDeleteEntity::Capture(const VQStd::vector<VQStd::string>& entityAliasPathList,
        VQStd::vector<const VQ::Entity*> parentEntityList, Instance& focusedInstance)
    {
        m_templateId = focusedInstance.GetTemplateId();
        if (!m_instanceToTemplateInterface || !m_prefabSystemComponentInterface)
        {
            return;
        }
        // Nothing in this method patches the template, so every lookup sees the state before the
        // deletion, whatever has already been taken out of the cached document.
        const PrefabDom& focusedTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(m_templateId);
        PrefabDomReference cachedDom = focusedInstance.GetCachedInstanceDom();

        for (const VQStd::string& entityAliasPath : entityAliasPathList)
        {
            if (entityAliasPath.empty())
            {
                VQ_Error("Prefab", false, "PrefabUndoDeleteEntity::Capture - Entity alias path is empty. Skips removal.");
                continue;
            }
            const PrefabDomPath entityPath(entityAliasPath.c_str(), entityAliasPath.size());
            // A malformed path gives null without being resolved, and so ends in the same report
            // and skip as a path that names nothing.
            const PrefabDomValue* entityDom = entityPath.IsValid() ? entityPath.Get(focusedTemplateDom) : nullptr;
            if (!entityDom)
            {
                // Without the entity's document its removal could not be undone.
                VQ_Error("Prefab", false, "PrefabUndoDeleteEntity::Capture - No entity at alias path '%s' in focused template. Skips removal.",
                    entityAliasPath.c_str());
                continue;
            }
            // Both patches get their entry only once the entity's document is in hand, so no
            // removal is recorded without its matching re-add.
            PrefabUndoUtils::AppendRemovePatch(m_redoPatch, entityAliasPath);
            PrefabUndoUtils::AppendAddEntityPatch(m_undoPatch, *entityDom, entityAliasPath);
            if (cachedDom)
            {
                PrefabUndoUtils::RemoveValueInPrefabDom(cachedDom, entityAliasPath);
            }
        }

        for (const VQ::Entity* parentEntity : parentEntityList)
        {
            if (!parentEntity)
            {
                VQ_Error("Prefab", false, "PrefabUndoDelete::Capture - Parent entity cannot be nullptr.");
                continue;
            }
            const VQStd::string parentAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(parentEntity->GetId());
            // The after state comes from the live entity, so a change to the parent must be made
            // on it before Capture runs, or the patches will not contain it.
            PrefabDom parentEntityDomAfter;
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentEntityDomAfter, *parentEntity);

            // Declared in the loop body because the before state, handed back as a pointer, may
            // lie inside it; it has to live until both patches are built.
            PrefabDom generatedParentDom;
            const PrefabDomValue* parentEntityDomBefore = nullptr;
            const ParentStateLookup lookup =
                FindParentStateBeforeEdit(*parentEntity, parentAliasPath, focusedInstance, generatedParentDom, parentEntityDomBefore);
            // Either lookup failure drops only this parent's change. The entity removals recorded
            // above stay in the patches.
            if (lookup == ParentStateLookup::ContainerNotGenerated)
            {
                VQ_Error("Prefab", false,
                    "PrefabUndoDeleteEntity::Capture - Cannot retrieve parent container entity DOM from root template via instance DOM generator.");
                continue;
            }
            if (lookup == ParentStateLookup::NotInTemplate)
            {
                VQ_Error("Prefab", false, "PrefabUndoDeleteEntity::Capture - Cannot retrieve parent entity DOM from focused template.");
                continue;
            }
            // The same two states are compared in both directions: if a parent's child list went
            // from [A, B] to [A], redo leads to [A] and undo leads back to [A, B].
            PrefabUndoUtils::GenerateAndAppendPatch(m_redoPatch, *parentEntityDomBefore, parentEntityDomAfter, parentAliasPath);
            PrefabUndoUtils::GenerateAndAppendPatch(m_undoPatch, parentEntityDomAfter, *parentEntityDomBefore, parentAliasPath);
            if (cachedDom)
            {
                PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, parentEntityDomAfter, parentAliasPath);
            }
        }
    }
} // namespace VqToolsFramework::Prefab
