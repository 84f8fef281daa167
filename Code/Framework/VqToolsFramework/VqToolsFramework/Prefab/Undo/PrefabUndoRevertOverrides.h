#pragma once
// Taking every override at and below one path out of a link (revert), and
// its mirror, putting a subtree of overrides into a link (apply). The caller
// of a revert takes the subtree out itself and hands it over, so the record
// starts redone; the caller of an apply hands the subtree over and redoes.

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/DOM/DomPath.h>

namespace VqToolsFramework::Prefab
{
    class PrefabSystemComponentInterface;

    //! Moves a subtree between a link and the record; the two public records
    //! differ only in which direction is redo.
    class PrefabUndoOverridesSubtree : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoOverridesSubtree, VQ::SystemAllocator);

        void Capture(const VQ::Dom::Path& path, Link::OverrideTree&& subtree, LinkId linkId);
        bool Changed() const override { return m_changed; }

    protected:
        PrefabUndoOverridesSubtree(const VQStd::string& undoOperationName, const char* missingSystemMessage);

        //! Nothing happens when the link is gone.
        void PutSubtreeIntoLink();
        void TakeSubtreeFromLink();

    private:
        Link::OverrideTree m_overriddenSubtree;
        //! What the link held at the path while the subtree is in it.
        Link::OverrideTree m_replacedSubtree;
        VQ::Dom::Path m_path;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        LinkId m_linkId = InvalidLinkId;
        bool m_changed = true;
        bool m_captured = false;
        //! Whether the record's subtree is in the link: an undo or redo asked for the state the record is in already
        //! has nothing to do, and would otherwise take the link's own overrides or leave its own behind.
        bool m_inLink = false;
    };

    class PrefabUndoRevertOverrides : public PrefabUndoOverridesSubtree
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoRevertOverrides, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoRevertOverrides, "{E244A5F1-22F9-480F-9A75-AEBEFE33EF98}", UndoSystem::URSequencePoint);

        explicit PrefabUndoRevertOverrides(const VQStd::string& undoOperationName);

        void Undo() override { PutSubtreeIntoLink(); }
        void Redo() override { TakeSubtreeFromLink(); }
    };

    class PrefabUndoApplyOverrides : public PrefabUndoOverridesSubtree
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoApplyOverrides, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoApplyOverrides, "{48E8E12E-C21C-4EAB-AB17-A6159BF66AA3}", UndoSystem::URSequencePoint);

        explicit PrefabUndoApplyOverrides(const VQStd::string& undoOperationName);

        void Undo() override { TakeSubtreeFromLink(); }
        void Redo() override { PutSubtreeIntoLink(); }
    };
} // namespace VqToolsFramework::Prefab
