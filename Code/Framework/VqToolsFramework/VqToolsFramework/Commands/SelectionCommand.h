#pragma once
// Records a change of the editor's selection: the selection when the command
// was made and the one it applies. Undo and redo ask the tools application to
// select one of them again.

#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/Component/EntityId.h>

namespace VqToolsFramework
{
    class SelectionCommand : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(SelectionCommand, VQ::SystemAllocator);
        VQ_RTTI(SelectionCommand, "{07A0CF6A-79FA-4EA3-B056-1C0DA6F36699}", UndoSystem::URSequencePoint);

        //! The selection before it is taken from the tools application now.
        SelectionCommand(const VQStd::vector<VQ::EntityId>& proposedSelection, const VQStd::string& friendlyName);
        ~SelectionCommand() override;

        void Undo() override;
        void Redo() override;
        bool Changed() const override { return m_initialSelectionList != m_selectionList; }

        virtual void UpdateSelection(const VQStd::vector<VQ::EntityId>& proposedSelection);
        //! Hands the command to the host's undo stack. True when a stack holds
        //! it afterwards, which owns it then; false when there is no stack or
        //! the stack refused it (a name the stack never keeps, a post from
        //! inside an undo, a command with a parent): it stays where it was, the
        //! caller's or its parent's.
        virtual bool Post();

        const VQStd::vector<VQ::EntityId>& GetInitialSelectionList() const { return m_initialSelectionList; }
        const VQStd::vector<VQ::EntityId>& GetSelectionList() const { return m_selectionList; }

    private:
        VQStd::vector<VQ::EntityId> m_initialSelectionList;
        VQStd::vector<VQ::EntityId> m_selectionList;
        //! Watched while posting: the stack's host may drop the command as soon as the stack took it.
        bool* m_destroyedWhilePosting = nullptr;
    };
} // namespace VqToolsFramework
