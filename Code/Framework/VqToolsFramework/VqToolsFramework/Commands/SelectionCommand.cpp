#include <VqToolsFramework/Commands/SelectionCommand.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

namespace VqToolsFramework
{
    SelectionCommand::SelectionCommand(const VQStd::vector<VQ::EntityId>& proposedSelection, const VQStd::string& friendlyName)
        : URSequencePoint(friendlyName, 0)
    {
        ToolsApplicationRequestBus::BroadcastResult(m_initialSelectionList, &ToolsApplicationRequests::GetSelectedEntities);
        m_selectionList = proposedSelection;
    }

    void SelectionCommand::UpdateSelection(const VQStd::vector<VQ::EntityId>& proposedSelection)
    {
        if (proposedSelection != m_selectionList)
        {
            m_selectionList = proposedSelection;
        }
    }

    void SelectionCommand::Post()
    {
        UndoSystem::UndoStack* undoStack = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(undoStack, &ToolsApplicationRequests::GetUndoStack);
        if (undoStack)
        {
            undoStack->Post(this);
        }
    }

    void SelectionCommand::Undo()
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, m_initialSelectionList);
    }

    void SelectionCommand::Redo()
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, m_selectionList);
    }
} // namespace VqToolsFramework
