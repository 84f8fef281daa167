#include <VqToolsFramework/Prefab/Undo/PrefabUndoRevertOverrides.h>

#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoOverridesSubtree::PrefabUndoOverridesSubtree(const VQStd::string& undoOperationName, const char* missingSystemMessage)
        : URSequencePoint(undoOperationName, 0)
    {
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "%s", missingSystemMessage);
    }

    void PrefabUndoOverridesSubtree::Capture(const VQ::Dom::Path& path, Link::OverrideTree&& subtree, LinkId linkId)
    {
        // The caller took the subtree out of the link: one handed over on top of the first would drop that one for
        // good. A second one is refused and stays with the caller.
        if (m_captured)
        {
            VQ_Assert(false, "%s - The record holds a subtree of overrides already; a second capture is refused.", RTTI_GetTypeName());
            return;
        }
        m_captured = true;
        m_path = path;
        m_overriddenSubtree = std::move(subtree);
        m_linkId = linkId;
    }

    namespace
    {
        //! Copies every override of the tree into the other one at the same place, replacing one already there.
        void CopyOverridesInto(Link::OverrideTree& target, const Link::OverrideTree& source)
        {
            source.VisitPath(VQ::Dom::Path(),
                [&target](const VQ::Dom::Path& nodePath, const Link::PrefabOverrideMetadata& metadata)
                {
                    PrefabDom patch;
                    patch.CopyFrom(metadata.m_patch, patch.GetAllocator());
                    target.SetValue(nodePath, Link::PrefabOverrideMetadata(std::move(patch), metadata.m_patchIndex));
                    return true;
                },
                VQ::Dom::PrefixTreeTraversalFlags::None);
        }
    } // namespace

    void PrefabUndoOverridesSubtree::PutSubtreeIntoLink()
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(m_linkId) : std::nullopt;
        if (!link || m_inLink)
        {
            return;
        }
        m_inLink = true;
        // The link may hold overrides of its own there (an apply into the link below, which overrides other
        // properties of the same entity): the subtree joins them, winning where both override one place, and
        // they are kept apart to be all that is left when the subtree is taken out again. The record keeps its
        // own subtree, so taking it out only has to drop what the link holds.
        m_replacedSubtree = link->get().RemoveOverrides(m_path);
        Link::OverrideTree joined;
        CopyOverridesInto(joined, m_replacedSubtree);
        CopyOverridesInto(joined, m_overriddenSubtree);
        link->get().AddOverrides(m_path, std::move(joined));
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
    }

    void PrefabUndoOverridesSubtree::TakeSubtreeFromLink()
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(m_linkId) : std::nullopt;
        if (!link || !m_inLink)
        {
            return;
        }
        m_inLink = false;
        // Undo and redo alternate: the link holds what the last put left there.
        link->get().RemoveOverrides(m_path);
        if (!m_replacedSubtree.IsEmpty())
        {
            link->get().AddOverrides(m_path, std::move(m_replacedSubtree));
            m_replacedSubtree = Link::OverrideTree();
        }
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
    }

    PrefabUndoRevertOverrides::PrefabUndoRevertOverrides(const VQStd::string& undoOperationName)
        : PrefabUndoOverridesSubtree(undoOperationName, "PrefabUndoRevertOverrides - Failed to grab prefab system component interface.")
    {
    }

    PrefabUndoApplyOverrides::PrefabUndoApplyOverrides(const VQStd::string& undoOperationName)
        : PrefabUndoOverridesSubtree(undoOperationName, "PrefabUndoApplyOverrides - Failed to grab prefab system component interface.")
    {
    }
} // namespace VqToolsFramework::Prefab
