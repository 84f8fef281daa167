/*
 * Applies entity edits as overrides on a single link and keeps what they replaced. CaptureAndRedo
 * climbs from the owning instance to the focused one to find that link, then for each entity takes
 * out the old overrides, stores them and adds a fresh patch. Undo and redo share UpdateLink, which
 * exchanges the stored subtrees with those on the link, so the same call works in both directions.
 * The stored subtrees are meaningful only together with the stored link id, which is why later
 * captures on a node must resolve to the same link.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoEntityOverrides.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoEntityOverrides::PrefabUndoEntityOverrides(const VQStd::string& undoOperationName)
        : URSequencePoint(undoOperationName, 0)
    {
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "PrefabUndoEntityOverrides - Failed to grab prefab system component interface.");
        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(m_instanceToTemplateInterface, "PrefabUndoEntityOverrides - Could not get instance to template interface.");
        // The only interface CaptureAndRedo can go on without: entities found in the source
        // template are still handled, while those missing from it are skipped because their
        // override type stays unknown.
        m_prefabOverridePublicInterface = VQ::Interface<PrefabOverridePublicInterface>::Get();
        VQ_Assert(m_prefabOverridePublicInterface, "PrefabUndoEntityOverrides - Could not get prefab override public interface.");
    }

    // Edits the link while it records, so a caller must not follow it with Redo: that would swap
    // the old subtrees straight back in.
    void PrefabUndoEntityOverrides::CaptureAndRedo(
        const VQStd::vector<const VQ::Entity*>& entityList, Instance& owningInstance, Instance& focusedInstance)
    {
        VQ_Assert(&owningInstance != &focusedInstance,
            "PrefabUndoEntityOverrides::Capture - Owning instance should not be the focused instance for override edit node.");
        if (!m_prefabSystemComponentInterface || !m_instanceToTemplateInterface)
        {
            return;
        }
        // If the focused instance holds A, and A holds B, which owns the entities, the climb from
        // B passes B and then A. The last climbed instance, A, is the one whose link takes the
        // overrides.
        const InstanceClimbUpResult climb = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(owningInstance, &focusedInstance);
        VQ_Assert(climb.m_isTargetInstanceReached,
            "PrefabUndoEntityOverrides::Capture - Owning prefab instance should be a descendant of the focused prefab instance.");
        // Past the root without meeting the focus, the last climbed instance is a child of the root, not of the
        // focus: its link and the focused instance's cache would be written for an instance nobody is editing.
        if (!climb.m_isTargetInstanceReached || climb.m_climbedInstances.empty())
        {
            return;
        }
        const LinkId topLinkId = climb.m_climbedInstances.back()->GetLinkId();
        // The node undoes one link: the subtrees kept from another would be swapped into this one, and that
        // link's own overrides would be lost while the first link kept the edit.
        if (m_linkId != InvalidLinkId && topLinkId != m_linkId)
        {
            VQ_Assert(false, "PrefabUndoEntityOverrides::Capture - The node records overrides of another link already; this capture is refused.");
            return;
        }
        // The id is kept rather than the link itself, so UpdateLink looks the link up afresh each
        // time and can do nothing when it no longer exists.
        m_linkId = topLinkId;
        VQ_Assert(m_linkId != InvalidLinkId, "PrefabUndoEntityOverrides::Capture - Could not get the link id between focused instance and top instance.");

        LinkReference link = m_prefabSystemComponentInterface->FindLink(m_linkId);
        if (!link)
        {
            VQ_Error("Prefab", false, "PrefabUndoEntityOverrides::Capture - Could not get the link for override editing.");
            return;
        }
        PrefabDomReference owningInstanceCache = owningInstance.GetCachedInstanceDom();
        PrefabDomReference focusedInstanceCache = focusedInstance.GetCachedInstanceDom();
        // The path starts below the top instance, since the link's overrides are addressed from
        // there. It is empty when the top instance owns the entities itself.
        const VQStd::string relativePath = PrefabInstanceUtils::GetRelativePathFromClimbedInstances(climb.m_climbedInstances, true);

        const auto reportNotInTemplate = [](const VQ::Entity& entity)
        {
            VQ_Warning("Prefab", false, "PrefabUndoEntityOverrides::Capture - Entity ('%s') is not present in template for override editing. Skipping it.",
                entity.GetName().c_str());
        };
        for (const VQ::Entity* entity : entityList)
        {
            if (!entity)
            {
                VQ_Warning("Prefab", false, "PrefabUndoEntityOverrides::Capture - Found a null entity. Skipping it.");
                continue;
            }
            const VQStd::string entityAliasPath = m_instanceToTemplateInterface->GenerateEntityAliasPath(entity->GetId());
            // Without an alias path the entity belongs to no template: its path from the top would name an instance
            // (the top one itself when it owns the entity), whose overrides would all be taken and replaced.
            if (entityAliasPath.empty())
            {
                reportNotInTemplate(*entity);
                continue;
            }
            const VQStd::string pathFromTop = relativePath + entityAliasPath;

            PrefabDom entityDom;
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(entityDom, *entity);

            // The comparison is with the template the link instantiates, not with the state its
            // overrides produce. If the template holds 1, an old override says 2 and the entity
            // now holds 3, the new patch leads from 1 to 3 and can replace the old override
            // completely.
            const PrefabDom& sourceTemplateDom = m_prefabSystemComponentInterface->FindTemplateDom(link->get().GetSourceTemplateId());
            PrefabDom patches(rapidjson::kArrayType);
            const PrefabDomPath entityPath(pathFromTop.c_str(), pathFromTop.size());
            if (const PrefabDomValue* templateEntityDom = entityPath.IsValid() ? entityPath.Get(sourceTemplateDom) : nullptr)
            {
                PrefabUndoUtils::GenerateAndAppendPatch(patches, *templateEntityDom, entityDom, pathFromTop);
            }
            else
            {
                // An entity missing from the source template may exist purely through an override
                // that adds it. There is then no base state to compare with, so its whole document
                // is added again. The type is asked for before the overrides at this path are
                // removed, while the adding override is still on the link.
                const std::optional<OverrideType> overrideType =
                    m_prefabOverridePublicInterface ? m_prefabOverridePublicInterface->GetEntityOverrideType(entity->GetId()) : std::nullopt;
                if (overrideType != OverrideType::AddEntity)
                {
                    reportNotInTemplate(*entity);
                    continue;
                }
                PrefabUndoUtils::AppendAddEntityPatch(patches, entityDom, pathFromTop);
            }

            VQ::Dom::Path overridePath(pathFromTop);
            // Each check that can skip the entity comes before this point, so a skipped entity
            // keeps its overrides. The old subtree must leave before the new patch is added, or
            // the two would be mixed at the same path.
            Link::OverrideTree replaced = link->get().RemoveOverrides(overridePath);
            auto stored = std::find_if(m_overriddenSubtrees.begin(), m_overriddenSubtrees.end(),
                [&overridePath](const auto& entry) { return entry.first == overridePath; });
            // An entity listed again finds its own new overrides at its path: the subtree from before the edit,
            // stored the first time, is what undo must put back, so it is kept.
            if (stored == m_overriddenSubtrees.end())
            {
                m_overriddenSubtrees.emplace_back(std::move(overridePath), std::move(replaced));
            }
            link->get().AddOverrides(patches);

            // The same document goes to two caches under different paths. For an entity with alias
            // path P in B, nested in A, the owning instance B takes it at P, while the focused
            // instance takes it at /Instances/A/Instances/B followed by P.
            PrefabUndoUtils::UpdateValueInPrefabDom(owningInstanceCache, entityDom, entityAliasPath);
            VQStd::string pathInFocused = "/Instances";
            // The name is appended as a pointer token rather than as plain text, because '/' and
            // '~' have a special meaning in a JSON Pointer.
            PrefabDomUtils::AppendPointerToken(pathInFocused, link->get().GetInstanceName());
            pathInFocused += pathFromTop;
            PrefabUndoUtils::UpdateValueInPrefabDom(focusedInstanceCache, entityDom, pathInFocused);
        }

        // Called once after the loop, so a list of many entities finishes as one edit of the link.
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface, focusedInstance);
    }

    // Right after the capture the stored subtrees are the ones from before the edit; after an undo
    // they are the edited ones, ready for the next redo. Calls therefore have to alternate between
    // undo and redo.
    void PrefabUndoEntityOverrides::UpdateLink()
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
        for (auto& [path, subtree] : m_overriddenSubtrees)
        {
            // The current overrides are taken out before the stored ones go in; the other way
            // round, the removal would take both. With N on the link and O stored, the three steps
            // leave O on the link and N stored.
            Link::OverrideTree current = link->get().RemoveOverrides(path);
            link->get().AddOverrides(path, std::move(subtree));
            subtree = std::move(current);
        }
        // Unlike the capture, this names no instance to leave out, so the focused instance is not
        // exempted when an edit is undone or redone.
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
    }
} // namespace VqToolsFramework::Prefab
