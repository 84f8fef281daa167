/*
 * Three kinds of record fill the pair of patches inherited from the base, and each does so in its
 * Capture without touching the template. One diffs two whole documents, while the other two append
 * an entry per entity to each patch, the undo entry being the reverse of the redo entry. The base
 * later applies the patches to the template whose id Capture stored, so Capture has to run before
 * undo or redo.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndo.h>

#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoInstance::PrefabUndoInstance(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoInstance::Capture(const PrefabDom& initialState, const PrefabDom& endState, TemplateId templateId)
    {
        m_templateId = templateId;
        if (!m_instanceToTemplateInterface)
        {
            return;
        }
        // The same two documents are diffed in both directions. If a value goes from 1 to 2, the
        // redo patch sets 2 and the undo patch sets 1.
        m_instanceToTemplateInterface->GeneratePatch(m_redoPatch, initialState, endState);
        m_instanceToTemplateInterface->GeneratePatch(m_undoPatch, endState, initialState);
    }

    PrefabUndoAddEntityDoms::PrefabUndoAddEntityDoms(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoAddEntityDoms::Capture(const VQStd::vector<const VQ::Entity*>& entityList, TemplateId templateId)
    {
        // One id serves all entries, so every entity in the list has to belong to this template.
        m_templateId = templateId;
        if (!m_instanceToTemplateInterface)
        {
            return;
        }
        for (const VQ::Entity* entity : entityList)
        {
            if (!entity)
            {
                continue;
            }
            PrefabDom entityDom;
            // The document is taken from the live entity now, so later changes to that entity do
            // not reach the redo patch.
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(entityDom, *entity);
            const VQStd::string entityAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(entity->GetId());
            // An empty path names the whole template, which the entries would replace and then remove.
            if (entityAliasPath.empty())
            {
                VQ_Error("Prefab", false, "PrefabUndoAddEntityDoms::Capture - Entity alias path is empty. Skips addition.");
                continue;
            }
            PrefabUndoUtils::AppendAddEntityPatch(m_redoPatch, entityDom, entityAliasPath);
            PrefabUndoUtils::AppendRemovePatch(m_undoPatch, entityAliasPath);
        }
    }

    PrefabUndoRemoveEntityDoms::PrefabUndoRemoveEntityDoms(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoRemoveEntityDoms::Capture(
        const VQStd::vector<std::pair<const PrefabDomValue*, VQStd::string>>& entityDomAndPathList, TemplateId templateId)
    {
        m_templateId = templateId;
        // The caller supplies the documents, so nothing is serialized here and the entities
        // themselves are not needed.
        for (const auto& [entityDom, entityAliasPath] : entityDomAndPathList)
        {
            if (!entityDom)
            {
                continue;
            }
            // An empty path names the whole template, which undo would replace by the entity.
            if (entityAliasPath.empty())
            {
                VQ_Error("Prefab", false, "PrefabUndoRemoveEntityDoms::Capture - Entity alias path is empty. Skips removal.");
                continue;
            }
            PrefabUndoUtils::AppendRemovePatch(m_redoPatch, entityAliasPath);
            // The entity's document goes into the undo patch, since after redo the template no
            // longer holds it.
            PrefabUndoUtils::AppendAddEntityPatch(m_undoPatch, *entityDom, entityAliasPath);
        }
    }
} // namespace VqToolsFramework::Prefab
