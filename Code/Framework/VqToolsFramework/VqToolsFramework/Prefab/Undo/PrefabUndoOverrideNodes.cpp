// Both override edits of entities in nested instances share how they find the
// top instance and the paths from it; they live in one file for that.
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntityAsOverride.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoDeleteAsOverride.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // What FindTopInstance found for one edit. A null m_topInstance means there is no usable
        // top instance, and both Capture methods test for it before they use the paths.
        struct TopInstancePaths
        {
            const Instance* m_topInstance = nullptr;
            //! From the top instance down to the owning instance; empty when they are the same.
            VQStd::string m_relativePath;
            //! The top instance inside the focused template.
            VQStd::string m_topInstancePath;
        };

        // Climbs from the owning instance towards the focused one. The last climbed instance is
        // the top: the direct child of the focused instance, whose link receives the patches. If
        // the focus is not met, or nothing was climbed, the result keeps its null top instance and
        // empty paths.
        TopInstancePaths FindTopInstance(const Instance& owningInstance, const Instance& focusedInstance, const char* notBelowMessage)
        {
            TopInstancePaths result;
            const InstanceClimbUpResult climb = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(owningInstance, &focusedInstance);
            VQ_Assert(climb.m_isTargetInstanceReached, "%s", notBelowMessage);
            // Past the root without meeting the focus, the last climbed instance is a child of the root, not of the
            // focus: its link and the owner's cache would be written for an edit outside what is being edited.
            if (!climb.m_isTargetInstanceReached || climb.m_climbedInstances.empty())
            {
                return result;
            }
            result.m_topInstance = climb.m_climbedInstances.back();
            result.m_relativePath = PrefabInstanceUtils::GetRelativePathFromClimbedInstances(climb.m_climbedInstances, true);
            // The relative path is added to the top instance's own path, so the whole leads from
            // the root of the focused template down to the owning instance. With a top alias Car
            // and a relative path /Instances/Wheel it becomes /Instances/Car/Instances/Wheel.
            result.m_topInstancePath = "/Instances";
            PrefabDomUtils::AppendPointerToken(result.m_topInstancePath, result.m_topInstance->GetInstanceAlias());
            result.m_topInstancePath += result.m_relativePath;
            return result;
        }

        // Gives null both for text that does not parse as a path and for a path that leads
        // nowhere. The result points into the document, so it must not be kept across a change to
        // it.
        const PrefabDomValue* FindAtPath(const PrefabDom& dom, const VQStd::string& path)
        {
            const PrefabDomPath pointer(path.c_str(), path.size());
            return pointer.IsValid() ? pointer.Get(dom) : nullptr;
        }
    } // namespace

    PrefabUndoAddEntityAsOverride::PrefabUndoAddEntityAsOverride(const VQStd::string& undoOperationName)
        : PrefabUndoUpdateLink(undoOperationName)
    {
    }

    // Records the changed parent and the new entity as patches for the top instance's link. The
    // link itself changes on Redo; here just the owning instance's cached document is edited.
    // m_redoPatch must still be an array at the start, and the base Capture turns it into a link
    // document, so a record is captured once.
    void PrefabUndoAddEntityAsOverride::Capture(
        const VQ::Entity& parentEntity, const VQ::Entity& newEntity, Instance& owningInstance, Instance& focusedInstance)
    {
        if (!m_instanceToTemplateInterface || !m_prefabSystemComponentInterface)
        {
            return;
        }
        const auto [parentAliasPath, newEntityAliasPath] = GetAliasPathsOfParentAndNewEntity(parentEntity, newEntity);

        const TopInstancePaths top =
            FindTopInstance(owningInstance, focusedInstance, "Owning prefab instance should be owned by a descendant of the focused prefab instance.");
        if (!top.m_topInstance)
        {
            return;
        }
        // Two roots are in use. Patch paths start at the top instance, for example
        // /Instances/Wheel/Entities/Entity_1, while lookups in the focused template start at its
        // root, as in /Instances/Car/Instances/Wheel/Entities/Entity_1.
        const VQStd::string parentPathFromTop = top.m_relativePath + parentAliasPath;

        PrefabDom parentEntityDomAfter;
        // The live parent is the end state of the comparison, so its change must be made before
        // Capture is called.
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentEntityDomAfter, parentEntity);

        const TemplateId focusedTemplateId = focusedInstance.GetTemplateId();
        const PrefabDom& focusedTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(focusedTemplateId);
        // An empty alias path (asserted above) would name the nested instance itself: the parent's patch would turn
        // the instance into the parent, and the add would replace it by the new entity.
        const PrefabDomValue* parentEntityDomBefore =
            parentAliasPath.empty() ? nullptr : FindAtPath(focusedTemplateDom, top.m_topInstancePath + parentAliasPath);
        VQ_Assert(parentEntityDomBefore, "Could not load parent entity's DOM from the focused template's DOM. Focused template id: '%llu'.",
            IdForPrint(focusedTemplateId));
        // Without an earlier state there is nothing to compare: the parent's patch is left out,
        // but the new entity is still recorded.
        if (parentEntityDomBefore)
        {
            PrefabUndoUtils::GenerateAndAppendPatch(m_redoPatch, *parentEntityDomBefore, parentEntityDomAfter, parentPathFromTop);
        }

        PrefabDom newEntityDom;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(newEntityDom, newEntity);
        if (!newEntityAliasPath.empty())
        {
            PrefabUndoUtils::AppendAddEntityPatch(m_redoPatch, newEntityDom, top.m_relativePath + newEntityAliasPath);
        }

        // m_redoPatch goes in as a list of patches and comes back as the complete link document,
        // so everything must be appended before this call.
        PrefabUndoUpdateLink::Capture(m_redoPatch, top.m_topInstance->GetLinkId());

        // The cached document is rooted at the owning instance, so the alias paths are used
        // without the relative path. The update ignores an empty alias path.
        if (PrefabDomReference cachedDom = owningInstance.GetCachedInstanceDom())
        {
            PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, parentEntityDomAfter, parentAliasPath);
            PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, newEntityDom, newEntityAliasPath);
        }
    }

    PrefabUndoDeleteAsOverride::PrefabUndoDeleteAsOverride(const VQStd::string& undoOperationName)
        : PrefabUndoUpdateLink(undoOperationName)
    {
    }

    // Gathers the patches in a fixed order: entities, nested instances, then parents. The parents
    // must have been changed for the deletion beforehand, because their live state is what gets
    // compared.
    void PrefabUndoDeleteAsOverride::Capture(const VQStd::vector<VQStd::string>& entityAliasPathList,
        const VQStd::vector<VQStd::string>& instanceAliasPathList, VQStd::vector<const VQ::Entity*> parentEntityList, Instance& owningInstance,
        const Instance& focusedInstance)
    {
        VQ_Assert(&owningInstance != &focusedInstance,
            "PrefabUndoDeleteAsOverride::Capture - Owning instance should not be the focused instance for override edit node.");
        if (!m_instanceToTemplateInterface || !m_prefabSystemComponentInterface)
        {
            return;
        }
        m_templateId = focusedInstance.GetTemplateId();
        const PrefabDom& focusedTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(m_templateId);
        PrefabDomReference cachedDom = owningInstance.GetCachedInstanceDom();

        const TopInstancePaths top = FindTopInstance(owningInstance, focusedInstance,
            "PrefabUndoDeleteAsOverride::Capture - Owning prefab instance should be owned by a descendant of the focused prefab instance.");
        if (!top.m_topInstance)
        {
            return;
        }
        const LinkId topLinkId = top.m_topInstance->GetLinkId();
        VQ_Assert(topLinkId != InvalidLinkId, "PrefabUndoDeleteAsOverride::Capture - Could not get the link id between focused instance and top instance.");

        for (const VQStd::string& entityAliasPath : entityAliasPathList)
        {
            // An empty path would leave just the relative path in the patch, which names the
            // owning instance, and so remove that instead of one entity.
            if (entityAliasPath.empty())
            {
                VQ_Error("Prefab", false, "PrefabUndoDeleteAsOverride::Capture - Entity alias path is empty.");
                continue;
            }
            PrefabUndoUtils::AppendRemovePatch(m_redoPatch, top.m_relativePath + entityAliasPath);
            if (cachedDom)
            {
                PrefabUndoUtils::RemoveValueInPrefabDom(cachedDom, entityAliasPath);
            }
        }

        // One remove at an instance's path takes everything below it. Entities come first so that
        // a listed entity lying below such an instance still exists when its own patch is applied.
        for (const VQStd::string& instanceAliasPath : instanceAliasPathList)
        {
            PrefabUndoUtils::AppendRemovePatch(m_redoPatch, top.m_relativePath + instanceAliasPath);
            if (cachedDom)
            {
                PrefabUndoUtils::RemoveValueInPrefabDom(cachedDom, instanceAliasPath);
            }
        }

        // Capture leaves the focused template's document alone, so it still shows a parent as it
        // was before the deletion, while the live entity shows it afterwards. A parent that cannot
        // be compared is skipped and the rest are still recorded.
        for (const VQ::Entity* parentEntity : parentEntityList)
        {
            if (!parentEntity)
            {
                VQ_Error("Prefab", false, "PrefabUndoDeleteAsOverride::Capture - Parent entity cannot be nullptr.");
                continue;
            }
            const VQStd::string parentAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(parentEntity->GetId());
            // Without an alias path the lookup would find the top instance itself as the parent's state.
            const PrefabDomValue* parentEntityDomBefore =
                parentAliasPath.empty() ? nullptr : FindAtPath(focusedTemplateDom, top.m_topInstancePath + parentAliasPath);
            if (!parentEntityDomBefore)
            {
                VQ_Error("Prefab", false, "PrefabUndoDeleteAsOverride::Capture - Cannot retrieve parent entity DOM from focused template.");
                continue;
            }
            PrefabDom parentEntityDomAfter;
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentEntityDomAfter, *parentEntity);
            PrefabUndoUtils::GenerateAndAppendPatch(m_redoPatch, *parentEntityDomBefore, parentEntityDomAfter, top.m_relativePath + parentAliasPath);
            if (cachedDom)
            {
                PrefabUndoUtils::UpdateEntityInPrefabDom(cachedDom, parentEntityDomAfter, parentAliasPath);
            }
        }

        PrefabUndoUpdateLink::Capture(m_redoPatch, topLinkId);
    }
} // namespace VqToolsFramework::Prefab
