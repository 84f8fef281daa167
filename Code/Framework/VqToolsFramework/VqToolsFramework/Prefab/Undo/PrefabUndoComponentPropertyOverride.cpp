/*
 * An edit of a property in a nested instance is stored as an override on the link between the
 * focused instance and the top instance, the last one met on the climb up to it. CaptureAndRedo
 * works out the property's path from both ends, applies the override at once and keeps the
 * overrides it displaced. UpdateLink afterwards swaps the kept overrides with those on the link,
 * so the same step serves both directions. The link is held by id and the path and subtree belong
 * together; all three are set by the one successful capture.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyOverride.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // Null means either that the text is no valid path or that nothing stands there. An empty
        // path yields the whole document.
        const PrefabDomValue* FindAtPath(const PrefabDom& dom, const VQStd::string& path)
        {
            const PrefabDomPath pointer(path.c_str(), path.size());
            return pointer.IsValid() ? pointer.Get(dom) : nullptr;
        }
    } // namespace

    PrefabUndoComponentPropertyOverride::PrefabUndoComponentPropertyOverride(const VQStd::string& undoOperationName)
        : URSequencePoint(undoOperationName, 0)
    {
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "PrefabUndoComponentPropertyOverride - PrefabSystemComponentInterface not found.");
        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(m_instanceToTemplateInterface, "PrefabUndoComponentPropertyOverride - InstanceToTemplateInterface not found.");
        m_prefabOverridePublicInterface = VQ::Interface<PrefabOverridePublicInterface>::Get();
        VQ_Assert(m_prefabOverridePublicInterface, "PrefabUndoComponentPropertyOverride - PrefabOverridePublicInterface not found.");
        m_prefabFocusInterface = VQ::Interface<PrefabFocusInterface>::Get();
        VQ_Assert(m_prefabFocusInterface, "PrefabUndoComponentPropertyOverride - PrefabFocusInterface not found.");
    }

    void PrefabUndoComponentPropertyOverride::CaptureAndRedo(
        Instance& owningInstance, VQ::Dom::Path pathFromOwningInstanceToProperty, const PrefabDomValue& afterStateOfComponentProperty)
    {
        // The stored subtree is what undo puts back: a second capture would replace it with the first edit's result
        // (or, finding nothing to change, leave the first edit without an undo).
        if (m_changed)
        {
            VQ_Assert(false, "PrefabUndoComponentPropertyOverride::CaptureAndRedo - The node holds an override already; a second capture is refused.");
            return;
        }
        if (!m_prefabSystemComponentInterface || !m_instanceToTemplateInterface || !m_prefabFocusInterface)
        {
            return;
        }
        InstanceOptionalReference focused = m_prefabFocusInterface->GetFocusedPrefabInstance(VQ::Uuid::CreateNull());
        VQ_Assert(focused, "PrefabUndoComponentPropertyOverride::CaptureAndRedo - Focused instance not found.");
        // The climb starts at the owner and collects instances until it meets the focused one. It
        // is empty if the owner is itself the focused instance, in which case no link lies between
        // them to carry an override.
        const InstanceClimbUpResult climb =
            PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(owningInstance, focused ? &focused->get() : nullptr);
        VQ_Assert(climb.m_isTargetInstanceReached,
            "PrefabUndoComponentPropertyOverride::CaptureAndRedo - Owning prefab instance should be a descendant of the focused prefab instance.");
        // Past the root without meeting the focus (or with no focus at all), the last climbed instance is a child of
        // the root: its link and the owner's cache would take an override nobody is editing.
        if (!climb.m_isTargetInstanceReached || climb.m_climbedInstances.empty())
        {
            return;
        }
        const Instance* topInstance = climb.m_climbedInstances.back();
        m_linkId = topInstance->GetLinkId();
        VQ_Assert(m_linkId != InvalidLinkId,
            "PrefabUndoComponentPropertyOverride::CaptureAndRedo - Could not get the link id between focused instance and top instance.");
        LinkReference link = m_prefabSystemComponentInterface->FindLink(m_linkId);
        if (!link)
        {
            VQ_Error("Prefab", false, "PrefabUndoComponentPropertyOverride::CaptureAndRedo - Could not get the link for override editing.");
            return;
        }

        // Two paths name the same property. With top alias T and a property at /Entities/E/X below
        // the top instance, pathFromTop is /Entities/E/X and pathFromFocused is
        // /Instances/T/Entities/E/X. Overrides on the link use the first, lookups in the focused
        // template the second.
        VQ::Dom::Path pathFromTop(PrefabInstanceUtils::GetRelativePathFromClimbedInstances(climb.m_climbedInstances, true));
        pathFromTop /= pathFromOwningInstanceToProperty;
        VQ::Dom::Path pathFromFocused;
        pathFromFocused /= VQStd::string_view("Instances");
        pathFromFocused /= VQStd::string_view(topInstance->GetInstanceAlias());
        pathFromFocused /= pathFromTop;

        // The link's target is the focused template, where the nested instance appears with its
        // overrides applied; its source is the nested prefab's own template, without them.
        const PrefabDom& focusedTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(link->get().GetTargetTemplateId());
        const PrefabDomValue* shown = FindAtPath(focusedTemplateDom, pathFromFocused.ToString());
        if (shown)
        {
            // Only whether the difference is empty matters. The override written below holds the
            // full new value, not this patch.
            PrefabDom difference;
            m_instanceToTemplateInterface->GeneratePatch(difference, *shown, afterStateOfComponentProperty);
            m_changed = difference.IsArray() && !difference.Empty();
            if (!m_changed)
            {
                return;
            }
        }
        else
        {
            m_changed = true;
        }

        const VQStd::string pathFromTopText = pathFromTop.ToString();
        const PrefabDom& sourceTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(link->get().GetSourceTemplateId());
        PrefabDom patches(rapidjson::kArrayType);
        VQ::Dom::Path overriddenPath = pathFromTop;
        const VQStd::string pathFromFocusedText = pathFromFocused.ToString();
        const PrefabDomPath shownPath(pathFromFocusedText.c_str(), pathFromFocusedText.size());
        // Steps "Instances" and the top instance's alias lead to the nested instance's document.
        constexpr std::size_t StepsToTopInstance = 2;
        if (!shown && shownPath.IsValid() && shownPath.GetTokenCount() > StepsToTopInstance)
        {
            // Not even the overrides give the property a place yet: the objects missing above it
            // are added with it, as one override, and undo takes that override away whole.
            const PrefabUndoUtils::MissingStep step =
                PrefabUndoUtils::FindOutermostMissingStep(focusedTemplateDom, shownPath, StepsToTopInstance, afterStateOfComponentProperty);
            // An override that cannot apply would sit on the link for nothing, and the cache would take its value.
            if (!step.m_addable)
            {
                // Back to false, so the node reports no change, UpdateLink does nothing and a
                // later capture is not refused.
                m_changed = false;
                return;
            }
            PrefabUndoUtils::AppendUpdateValuePatch(patches, step.m_value, step.m_path, PatchType::Add);
            overriddenPath = VQ::Dom::Path(step.m_path);
        }
        else
        {
            // The source template decides between edit and add, because the override is applied on
            // top of it. If an earlier override added the property, the focused template shows it
            // but the source does not; that override is removed below, so the new one has to be an
            // add again.
            PrefabUndoUtils::AppendUpdateValuePatch(patches, afterStateOfComponentProperty, pathFromTopText,
                FindAtPath(sourceTemplateDom, pathFromTopText) ? PatchType::Edit : PatchType::Add);
        }

        // Removal comes before the new override is added, so the stored subtree holds just the
        // earlier overrides at this path. In the opposite order the new value would be removed
        // along with them.
        m_overriddenPropertySubtree = link->get().RemoveOverrides(overriddenPath);
        m_overriddenPropertyPath = overriddenPath;
        link->get().AddOverrides(patches);

        // The cached document belongs to the owning instance, so it takes the path that starts
        // there rather than either of the two longer ones.
        PrefabUndoUtils::UpdateValueInPrefabDom(
            owningInstance.GetCachedInstanceDom(), afterStateOfComponentProperty, pathFromOwningInstanceToProperty.ToString());
        // Runs last, once the link holds its final set of overrides.
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
    }

    void PrefabUndoComponentPropertyOverride::UpdateLink()
    {
        if (!m_changed || !m_prefabSystemComponentInterface)
        {
            return;
        }
        // Looked up by id on each call, as no reference to the link is kept. If it is gone, the
        // stored subtree is left as it was.
        LinkReference link = m_prefabSystemComponentInterface->FindLink(m_linkId);
        if (!link)
        {
            return;
        }
        VQ_Assert(!m_overriddenPropertyPath.IsEmpty(), "PrefabUndoComponentPropertyOverride - Overriden property path is empty.");
        // A swap in three moves. Say the link had 5 and the edit made it 7: the node stores 5. The
        // first call puts 5 on the link and stores 7, the next puts 7 back and stores 5. Calls
        // therefore have to alternate between undo and redo. The current overrides must come off
        // before the stored ones go on, or the two would mix at the same path.
        Link::OverrideTree current = link->get().RemoveOverrides(m_overriddenPropertyPath);
        link->get().AddOverrides(m_overriddenPropertyPath, std::move(m_overriddenPropertySubtree));
        // The member was moved from on the line above, so it has to be refilled before the next
        // call uses it.
        m_overriddenPropertySubtree = std::move(current);
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
    }
} // namespace VqToolsFramework::Prefab
