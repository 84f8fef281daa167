/*
 * Records a change to one link's document and switches the link between the two versions. Capture
 * keeps the present document for undo, tries the given patches on a copy of the linked instance
 * and compares the outcome with the source template to build the document for redo. It leaves the
 * link alone, so a Redo must follow for the edit to take effect. Undo and both Redo forms end in
 * UpdateLink, which looks the link up by its id again.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUpdateLink.h>

#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoUpdateLink::PrefabUndoUpdateLink(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoUpdateLink::Capture(const PrefabDom& patch, LinkId linkId)
    {
        namespace JSR = VQ::JsonSerializationResult;
        m_linkId = linkId;
        if (!m_prefabSystemComponentInterface || !m_instanceToTemplateInterface)
        {
            return;
        }
        LinkReference link = m_prefabSystemComponentInterface->FindLink(m_linkId);
        if (!link)
        {
            VQ_Error("Prefab", false, "PrefabUndoUpdateLink::Capture - Could not get the link.");
            return;
        }
        m_templateId = link->get().GetTargetTemplateId();
        link->get().GetLinkDom(m_undoPatch, m_undoPatch.GetAllocator());

        TemplateReference sourceTemplate = m_prefabSystemComponentInterface->FindTemplate(link->get().GetSourceTemplateId());
        VQ_Assert(sourceTemplate, "PrefabUndoUpdateLink::GenerateUndoUpdateLinkPatches - Source template not found");
        if (!sourceTemplate)
        {
            return;
        }
        PrefabDom& sourceDom = sourceTemplate->get().GetPrefabDom();

        PrefabDom patchedInstanceDom;
        // The patches go onto a copy, and the comparison with the source then collects old and new
        // overrides in one list. If the source has x = 1, the linked instance x = 2 and a patch
        // gives y a new value, the list covers both; a patch setting x back to 1 leaves no entry
        // for x.
        VQ::JsonDeepCopy(patchedInstanceDom, link->get().GetLinkedInstanceDom(), patchedInstanceDom.GetAllocator());
        const JSR::ResultCode result = PrefabDomUtils::ApplyPatches(patchedInstanceDom, patchedInstanceDom.GetAllocator(), patch);
        if (result.GetOutcome() == JSR::Outcomes::Skipped || result.GetOutcome() == JSR::Outcomes::PartialSkip)
        {
            VQ_Warning("Prefab", false, "Some of the patches are not successfully applied:\n%s.", PrefabDomUtils::PrefabDomValueToString(patch).c_str());
        }
        if (patchedInstanceDom.IsObject())
        {
            // The link id is not part of the source, so the comparison would report it as an
            // override.
            patchedInstanceDom.RemoveMember(PrefabDomUtils::LinkIdName);
        }
        if (sourceDom.IsObject() && sourceDom.HasMember(PrefabDomUtils::LinkIdName))
        {
            VQ_Warning("Prefab", false, "Source template from link with id '%llu' shouldn't contains key 'LinkId'", IdForPrint(m_linkId));
            sourceDom.RemoveMember(PrefabDomUtils::LinkIdName);
        }

        // The caller may pass m_redoPatch itself as the patch, as both override records do, so
        // patch must not be read from here on. The swap also exchanges the allocator, which is why
        // linkPatches takes it afterwards.
        PrefabDom().Swap(m_redoPatch);
        PrefabDom linkPatches(&m_redoPatch.GetAllocator());
        m_instanceToTemplateInterface->GeneratePatch(linkPatches, sourceDom, patchedInstanceDom);

        // Starting from the old document keeps its other members; just the patch list is replaced.
        VQ::JsonDeepCopy(m_redoPatch, m_undoPatch, m_redoPatch.GetAllocator());
        if (!m_redoPatch.IsObject())
        {
            m_redoPatch.SetObject();
        }
        auto patches = m_redoPatch.FindMember(PrefabDomUtils::PatchesName);
        if (patches != m_redoPatch.MemberEnd())
        {
            patches->value = std::move(static_cast<PrefabDomValue&>(linkPatches));
        }
        else
        {
            m_redoPatch.AddMember(rapidjson::StringRef(PrefabDomUtils::PatchesName), std::move(static_cast<PrefabDomValue&>(linkPatches)),
                m_redoPatch.GetAllocator());
        }
    }

    void PrefabUndoUpdateLink::Undo()
    {
        UpdateLink(m_undoPatch);
    }

    void PrefabUndoUpdateLink::Redo()
    {
        UpdateLink(m_redoPatch);
    }

    void PrefabUndoUpdateLink::Redo(InstanceOptionalConstReference instanceToExclude)
    {
        UpdateLink(m_redoPatch, instanceToExclude);
    }

    void PrefabUndoUpdateLink::UpdateLink(const PrefabDom& linkDom, InstanceOptionalConstReference instanceToExclude)
    {
        if (!m_prefabSystemComponentInterface)
        {
            return;
        }
        LinkReference link = m_prefabSystemComponentInterface->FindLink(m_linkId);
        if (!link)
        {
            return;
        }
        // The order matters: the target template has to be updated from the new document before
        // the change is propagated.
        link->get().SetLinkDom(linkDom);
        link->get().UpdateTarget();
        m_prefabSystemComponentInterface->PropagateTemplateChanges(m_templateId, instanceToExclude);
        m_prefabSystemComponentInterface->SetTemplateDirtyFlag(m_templateId, true);
    }
} // namespace VqToolsFramework::Prefab
