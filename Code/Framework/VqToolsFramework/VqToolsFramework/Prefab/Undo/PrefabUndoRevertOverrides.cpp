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
        m_path = path;
        m_overriddenSubtree = std::move(subtree);
        m_linkId = linkId;
    }

    void PrefabUndoOverridesSubtree::PutSubtreeIntoLink()
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(m_linkId) : std::nullopt;
        if (!link)
        {
            return;
        }
        // The link may hold overrides of its own there (an apply into the link above): they are kept, to come back
        // when the subtree is taken out again.
        m_replacedSubtree = link->get().RemoveOverrides(m_path);
        link->get().AddOverrides(m_path, std::move(m_overriddenSubtree));
        PrefabUndoUtils::FinishLinkOverridesEdit(link->get(), *m_prefabSystemComponentInterface);
    }

    void PrefabUndoOverridesSubtree::TakeSubtreeFromLink()
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(m_linkId) : std::nullopt;
        if (!link)
        {
            return;
        }
        m_overriddenSubtree = link->get().RemoveOverrides(m_path);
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
