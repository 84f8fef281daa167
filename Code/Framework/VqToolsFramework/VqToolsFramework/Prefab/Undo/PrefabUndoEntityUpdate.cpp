/*
 * Records how one entity's document changed and applies that change to the template of the
 * instance owning it. Capture resolves the owner and builds a patch for each direction; Undo and
 * Redo each hand one of them to PatchTemplate. Capture has to succeed first, since the template id
 * and both patches come from it. Neither direction does anything during a forwarded operation, and
 * only Undo broadcasts an event.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoEntityUpdate.h>

#include <VqToolsFramework/API/EditorEventsBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoEntityUpdate::PrefabUndoEntityUpdate(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface, "Failed to grab instance entity mapper interface");
    }

    void PrefabUndoEntityUpdate::Capture(const PrefabDomValue& initialState, const PrefabDomValue& endState, VQ::EntityId entityId, bool updateCache)
    {
        if (!m_instanceEntityMapperInterface || !m_instanceToTemplateInterface)
        {
            return;
        }
        // The owner is found through the entity id, so the entity must still belong to an instance
        // when Capture runs.
        InstanceOptionalReference owningInstance = m_instanceEntityMapperInterface->FindOwningInstance(entityId);
        if (!owningInstance)
        {
            VQ_Error("Prefab", false, "Failed to find an owning instance for the entity with id %llu.", static_cast<unsigned long long>(VQ::u64(entityId)));
            return;
        }
        Instance& instance = owningInstance->get();
        m_templateId = instance.GetTemplateId();

        std::optional<std::reference_wrapper<EntityAlias>> alias = instance.GetEntityAlias(entityId);
        if (!alias)
        {
            VQ_Error("Prefab", false, "Failed to find the entity alias for entity [%llu].", static_cast<unsigned long long>(VQ::u64(entityId)));
            return;
        }
        // A copy kept for the error messages of Undo and Redo, which then need no lookup of an
        // entity that may be gone by that time. The patches use the alias path instead.
        m_entityAlias = alias->get();
        const VQStd::string entityAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(entityId);

        // If a value goes from 1 to 2, the redo patch sets 2 and the undo patch sets 1. Both are
        // built from the states passed in, so the live entity is not read.
        PrefabUndoUtils::GenerateAndAppendPatch(m_redoPatch, initialState, endState, entityAliasPath);
        PrefabUndoUtils::GenerateAndAppendPatch(m_undoPatch, endState, initialState, entityAliasPath);

        if (updateCache)
        {
            if (PrefabDomReference cachedDom = instance.GetCachedInstanceDom())
            {
                PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, endState, entityAliasPath);
            }
        }
    }

    void PrefabUndoEntityUpdate::Undo()
    {
        // Returning here skips the broadcast as well as the patch, so an undo running inside a
        // forwarded operation does not announce itself again.
        if (IsForwardedOperation() || !m_instanceToTemplateInterface)
        {
            return;
        }
        // The result is held back so that the broadcast goes out whether or not the patch applied,
        // and ahead of the error report.
        const bool patched = m_instanceToTemplateInterface->PatchTemplate(m_undoPatch, m_templateId);
        EditorEventsBus::Broadcast(&EditorEvents::OnForwardedUndoRedo, true, GetName());
        if (!patched)
        {
            VQ_Error("Prefab", false, "Applying the undo patch on the entity with alias '%s' in template with id '%llu' was unsuccessful",
                m_entityAlias.c_str(), IdForPrint(m_templateId));
        }
    }

    void PrefabUndoEntityUpdate::Redo()
    {
        if (IsForwardedOperation())
        {
            return;
        }
        // No instance is left out on this path, unlike the first redo made through UpdateEntity,
        // which can name one.
        Redo(std::nullopt);
    }

    void PrefabUndoEntityUpdate::Redo(InstanceOptionalConstReference instanceToExclude)
    {
        // The forwarded check is repeated because this overload is also called directly, without
        // passing through the plain Redo.
        if (IsForwardedOperation() || !m_instanceToTemplateInterface)
        {
            return;
        }
        if (!m_instanceToTemplateInterface->PatchTemplate(m_redoPatch, m_templateId, instanceToExclude))
        {
            VQ_Error("Prefab", false, "Applying the patch on the entity with alias '%s' in template with id '%llu' was unsuccessful",
                m_entityAlias.c_str(), IdForPrint(m_templateId));
        }
    }
} // namespace VqToolsFramework::Prefab
