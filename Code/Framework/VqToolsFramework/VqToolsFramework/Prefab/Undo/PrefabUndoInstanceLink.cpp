#include <VqToolsFramework/Prefab/Undo/PrefabUndoInstanceLink.h>

#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

namespace VqToolsFramework::Prefab
{
    PrefabUndoInstanceLink::PrefabUndoInstanceLink(const VQStd::string& undoOperationName)
        : PrefabUndoBase(undoOperationName)
    {
    }

    void PrefabUndoInstanceLink::Capture(
        TemplateId targetId, TemplateId sourceId, const InstanceAlias& instanceAlias, PrefabDom linkPatches, LinkId linkId)
    {
        m_targetId = targetId;
        m_sourceId = sourceId;
        m_instanceAlias = instanceAlias;
        m_linkId = linkId;
        m_linkPatches.Swap(linkPatches);
        m_linkStatus = linkId == InvalidLinkId ? LinkStatus::Add : LinkStatus::Remove;
        // Removing a link that is not there removes nothing, and its undo would make one from the patches given.
        if (m_linkStatus == LinkStatus::Remove && (!m_prefabSystemComponentInterface || !m_prefabSystemComponentInterface->FindLink(linkId)))
        {
            m_linkStatus = LinkStatus::None;
            m_changed = false;
        }
    }

    void PrefabUndoInstanceLink::Undo()
    {
        if (IsForwardedOperation() || !m_prefabSystemComponentInterface || m_linkStatus == LinkStatus::None)
        {
            return;
        }
        if (m_linkStatus == LinkStatus::Remove)
        {
            AddLink();
        }
        else if (m_linkStatus == LinkStatus::Add)
        {
            RemoveLink();
        }
        m_prefabSystemComponentInterface->PropagateTemplateChanges(m_targetId);
    }

    void PrefabUndoInstanceLink::Redo()
    {
        if (IsForwardedOperation())
        {
            return;
        }
        Redo(std::nullopt);
    }

    void PrefabUndoInstanceLink::Redo(InstanceOptionalConstReference instanceToExclude)
    {
        if (IsForwardedOperation() || !m_prefabSystemComponentInterface || m_linkStatus == LinkStatus::None)
        {
            return;
        }
        if (m_linkStatus == LinkStatus::Add)
        {
            AddLink();
        }
        else if (m_linkStatus == LinkStatus::Remove)
        {
            RemoveLink();
        }
        m_prefabSystemComponentInterface->PropagateTemplateChanges(m_targetId, instanceToExclude);
    }

    void PrefabUndoInstanceLink::AddLink()
    {
        if (m_prefabSystemComponentInterface)
        {
            // A refused creation (the link exists already, as after a second redo) answers the invalid id; the
            // record keeps its own, or its next undo or redo would no longer reach the link it made.
            const LinkId created = m_prefabSystemComponentInterface->CreateLink(m_targetId, m_sourceId, m_instanceAlias, m_linkPatches, m_linkId);
            if (created != InvalidLinkId)
            {
                m_linkId = created;
            }
        }
    }

    void PrefabUndoInstanceLink::RemoveLink()
    {
        if (m_prefabSystemComponentInterface)
        {
            m_prefabSystemComponentInterface->RemoveLink(m_linkId);
        }
    }
} // namespace VqToolsFramework::Prefab
