#include <VqToolsFramework/Commands/SelectionCommand.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework
{
    SelectionCommand::SelectionCommand(const VQStd::vector<VQ::EntityId>& proposedSelection, const VQStd::string& friendlyName)
        : URSequencePoint(friendlyName, 0)
    {
        ToolsApplicationRequestBus::BroadcastResult(m_initialSelectionList, &ToolsApplicationRequests::GetSelectedEntities);
        m_selectionList = proposedSelection;
    }

    SelectionCommand::~SelectionCommand()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhilePosting);
    }

    void SelectionCommand::UpdateSelection(const VQStd::vector<VQ::EntityId>& proposedSelection)
    {
        if (proposedSelection != m_selectionList)
        {
            m_selectionList = proposedSelection;
        }
    }

    bool SelectionCommand::Post()
    {
        UndoSystem::UndoStack* undoStack = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(undoStack, &ToolsApplicationRequests::GetUndoStack);
        if (!undoStack)
        {
            return false;
        }
        // The stack hands a refused command back as it hands a taken one, so whether it took this one is read
        // from the command. The stack tells its host of the new root before it returns, and a host that drops its
        // history there destroys the command: it was the stack's then, and is no longer there to ask.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhilePosting);
        undoStack->Post(this);
        return watch.Destroyed() || IsPosted();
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
