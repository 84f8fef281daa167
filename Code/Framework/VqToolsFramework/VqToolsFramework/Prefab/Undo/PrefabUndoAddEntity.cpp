/*
 * Capture records a new entity together with the change this makes to its parent, as two groups of
 * entries in the same patches. The parent's new state is serialized from the live entity and its
 * old state is looked up through the base, so the template must not have been patched with the
 * edit yet. The focused instance's cached document is then brought in line with both entities,
 * while the template changes only when the base runs redo.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntity.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoAddEntity::PrefabUndoAddEntity(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoAddEntity::Capture(const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& focusedInstance)
    {
        // Set before the parent lookup below, which finds the focused template through this id.
        m_templateId = focusedInstance.GetTemplateId();
        if (!m_instanceToTemplateInterface)
        {
            return;
        }
        const auto [parentAliasPath, newEntityAliasPath] = GetAliasPathsOfParentAndNewEntity(parentEntity, newEntity);

        // The live parent already reflects the addition, so serializing it gives the state after
        // the edit.
        PrefabDom parentEntityDomAfter;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentEntityDomAfter, parentEntity);

        PrefabDom generatedParentDom;
        // On success this points either into generatedParentDom or into the template's own
        // document, so it is used here and not kept.
        const PrefabDomValue* parentEntityDomBefore = nullptr;
        switch (FindParentStateBeforeEdit(parentEntity, parentAliasPath, focusedInstance, generatedParentDom, parentEntityDomBefore))
        {
        case ParentStateLookup::Found:
            PrefabUndoUtils::GenerateAndAppendPatch(m_redoPatch, *parentEntityDomBefore, parentEntityDomAfter, parentAliasPath);
            PrefabUndoUtils::GenerateAndAppendPatch(m_undoPatch, parentEntityDomAfter, *parentEntityDomBefore, parentAliasPath);
            break;
        case ParentStateLookup::ContainerNotGenerated:
            VQ_Error("Prefab", false,
                "PrefabUndoAddEntity::Capture - Cannot retrieve parent container entity DOM from root template via instance DOM generator.");
            break;
        case ParentStateLookup::NotInTemplate:
            VQ_Error("Prefab", false, "PrefabUndoAddEntity::Capture - Cannot retrieve parent entity DOM from focused template.");
            break;
        }

        // Reached also when the parent lookup failed: the new entity's entries do not depend on
        // the parent's.
        PrefabDom newEntityDom;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(newEntityDom, newEntity);
        // Without an alias path (asserted above) the entries would name the whole template: redo would replace it
        // by the new entity and undo remove it.
        if (!newEntityAliasPath.empty())
        {
            PrefabUndoUtils::AppendAddEntityPatch(m_redoPatch, newEntityDom, newEntityAliasPath);
            PrefabUndoUtils::AppendRemovePatch(m_undoPatch, newEntityAliasPath);
        }

        // The cache is updated from the same two documents that the patches were built from, so
        // cache and redo agree.
        if (PrefabDomReference cachedDom = focusedInstance.GetCachedInstanceDom())
        {
            PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, parentEntityDomAfter, parentAliasPath);
            PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, newEntityDom, newEntityAliasPath);
        }
    }
} // namespace VqToolsFramework::Prefab
