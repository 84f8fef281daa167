/*
 * The constructor fetches the interfaces and prepares two empty patches, which derived classes
 * fill along with m_templateId in their own Capture. Undo and Redo then hand the matching patch to
 * the instance-to-template interface and report an error if it is refused. Two helpers serve those
 * captures: one yields alias paths, the other the parent's document as it was before the edit.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceDomGeneratorInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoBase::PrefabUndoBase(const VQStd::string& undoOperationName)
        : URSequencePoint(undoOperationName, 0)
    {
        // A JSON patch is an array of operations and a new document is null, so both are made
        // arrays before entries can be appended. A record that captured nothing keeps two empty
        // arrays.
        m_redoPatch.SetArray();
        m_undoPatch.SetArray();

        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        // The assert only reports. Undo, Redo and the parent lookup test their pointers again and
        // do nothing or return a failure when one is null.
        VQ_Assert(m_instanceToTemplateInterface, "Failed to grab instance to template interface");
        m_instanceDomGeneratorInterface = VQ::Interface<InstanceDomGeneratorInterface>::Get();
        VQ_Assert(m_instanceDomGeneratorInterface, "Failed to grab instance DOM generator interface");
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "Failed to grab prefab system component interface");
    }

    bool PrefabUndoBase::IsForwardedOperation() const
    {
        // The text matches anywhere in the name, not just at its start: "Move USD_Item" counts as
        // well.
        return GetName().find("USD_") != VQStd::string::npos;
    }

    void PrefabUndoBase::Undo()
    {
        if (IsForwardedOperation() || !m_instanceToTemplateInterface)
        {
            return;
        }
        if (!m_instanceToTemplateInterface->PatchTemplate(m_undoPatch, m_templateId))
        {
            VQ_Error("Prefab", false, "Applying the undo patch to template with id '%llu' was unsuccessful", IdForPrint(m_templateId));
        }
    }

    void PrefabUndoBase::Redo()
    {
        if (IsForwardedOperation())
        {
            return;
        }
        // The call is virtual, so a derived class that overrides the overload with an exclusion is
        // reached from plain Redo too.
        Redo(std::nullopt);
    }

    void PrefabUndoBase::Redo(InstanceOptionalConstReference instanceToExclude)
    {
        // Tested again because callers can enter through this overload directly.
        if (IsForwardedOperation() || !m_instanceToTemplateInterface)
        {
            return;
        }
        if (!m_instanceToTemplateInterface->PatchTemplate(m_redoPatch, m_templateId, instanceToExclude))
        {
            VQ_Error("Prefab", false, "Applying the redo patch to template with id '%llu' was unsuccessful", IdForPrint(m_templateId));
        }
    }

    PrefabUndoBase::ParentStateLookup PrefabUndoBase::FindParentStateBeforeEdit(const VQ::Entity& parentEntity, const VQStd::string& parentAliasPath,
        const Instance& focusedInstance, PrefabDom& generatedDom, const PrefabDomValue*& parentState) const
    {
        // Cleared first, so that each failure below leaves the caller with null rather than a
        // stale pointer.
        parentState = nullptr;
        if (parentEntity.GetId() == focusedInstance.GetContainerEntityId())
        {
            if (m_instanceDomGeneratorInterface)
            {
                m_instanceDomGeneratorInterface->GetEntityDomFromTemplate(generatedDom, parentEntity);
            }
            // The caller passes a fresh document, which is null. It is still null if there is no
            // generator or the generator wrote nothing, so one test covers both.
            if (generatedDom.IsNull())
            {
                return ParentStateLookup::ContainerNotGenerated;
            }
            // The result points into the caller's document, which therefore has to outlive its
            // use.
            parentState = &generatedDom;
            return ParentStateLookup::Found;
        }
        if (!m_prefabSystemComponentInterface)
        {
            return ParentStateLookup::NotInTemplate;
        }
        const PrefabDom& templateDom = m_prefabSystemComponentInterface->FindTemplateDom(m_templateId);
        const PrefabDomPath parentPath(parentAliasPath.c_str(), parentAliasPath.size());
        // An empty JSON pointer is valid and resolves to the whole document, so without the test
        // for an empty path the entire template would be returned as the parent.
        parentState = parentPath.IsValid() && !parentAliasPath.empty() ? parentPath.Get(templateDom) : nullptr;
        return parentState ? ParentStateLookup::Found : ParentStateLookup::NotInTemplate;
    }

    std::pair<VQStd::string, VQStd::string> PrefabUndoBase::GetAliasPathsOfParentAndNewEntity(
        const VQ::Entity& parentEntity, const VQ::Entity& newEntity) const
    {
        // The interface is used without a null test here, so callers check it first, as an assert
        // alone would not stop the call.
        VQStd::string parentAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(parentEntity.GetId());
        VQ_Assert(!parentAliasPath.empty(), "Alias path of parent entity with id '%llu' shouldn't be empty.",
            static_cast<unsigned long long>(VQ::u64(parentEntity.GetId())));
        VQStd::string newEntityAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(newEntity.GetId());
        VQ_Assert(!newEntityAliasPath.empty(), "Alias path of new entity with id '%llu' shouldn't be empty.",
            static_cast<unsigned long long>(VQ::u64(newEntity.GetId())));
        return { std::move(parentAliasPath), std::move(newEntityAliasPath) };
    }
} // namespace VqToolsFramework::Prefab
