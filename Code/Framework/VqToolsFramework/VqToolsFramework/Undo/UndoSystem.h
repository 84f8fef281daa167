#pragma once
// The editor's undo history. Each user action becomes a tree of sequence
// points; the stack keeps the finished trees oldest first with an index on
// the last applied one, so undo walks that tree backwards and moves the index
// down, and redo moves it up and walks forwards. A point whose name carries
// "USD_" belongs to the scene-description editor, which replays it itself:
// it is announced on EditorEvents instead of run. Main thread only.

#include <VqCore/Math/Uuid.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <memory>

namespace VqToolsFramework::UndoSystem
{
    class URSequencePoint;
    using URCommandID = std::uint64_t;

    class URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(URSequencePoint, VQ::SystemAllocator);
        VQ_RTTI(URSequencePoint, "{D6A52DA5-DF44-43BE-B42C-B6E88BDF476A}");

        URSequencePoint(const VQStd::string& friendlyName, URCommandID id);
        explicit URSequencePoint(URCommandID id);
        URSequencePoint(const URSequencePoint&) = delete;
        URSequencePoint& operator=(const URSequencePoint&) = delete;
        //! Destroys the children; it is the parent's or the stack's job to
        //! forget a point being destroyed.
        virtual ~URSequencePoint();

        virtual void Undo() {}
        virtual void Redo() {}
        //! Whether the point would change anything when run.
        virtual bool Changed() const = 0;

        const VQStd::string& GetName() const { return m_name; }
        void SetName(const VQStd::string& name) { m_name = name; }
        URCommandID GetId() const { return m_id; }
        URSequencePoint* GetParent() const { return m_parent; }
        const VQStd::vector<URSequencePoint*>& GetChildren() const { return m_children; }
        //! Whether a stack holds the point as one of its roots (and so owns it).
        bool IsPosted() const { return m_isPosted; }

        //! Moves the point to the end of the new parent's children.
        void SetParent(URSequencePoint* parent);
        //! Appends without touching the child's parent field.
        void AddChild(URSequencePoint* child);
        //! Forgets the first occurrence; the child is not destroyed.
        void RemoveChild(URSequencePoint* child);

        //! The children last to first, then the point's own Undo. Children attached while the walk
        //! runs are not undone by it.
        void RunUndo();
        //! The point's own Redo, then the children first to last; as RunUndo, only those there when it began.
        void RunRedo();

        //! First point of the tree (pre-order) with a non-zero id equal to
        //! the given one and of the given type or one derived from it.
        URSequencePoint* Find(URCommandID id, const VQ::Uuid& typeId);
        //! Whether any point below is of a kind other than the plain point.
        bool HasRealChildren() const;
        void ApplyToTree(const VQStd::function<void(URSequencePoint*)>& visitor);

    private:
        friend class UndoStack;

        bool IsForwarded() const;
        bool IsChild(const URSequencePoint* point) const;

        VQStd::string m_name;
        URCommandID m_id = 0;
        VQStd::vector<URSequencePoint*> m_children;
        URSequencePoint* m_parent = nullptr;
        bool m_isPosted = false;
    };

    //! Destroys a point that has no parent: without an editor host a batch is
    //! null and nothing would own the point attached to it. Returns whether it did.
    bool ReleaseIfUnowned(URSequencePoint* point);

    //! Hands a point to the open batch, which owns it from then on, and returns an empty holder. Without an
    //! editor host the batch is null: the point is not attached (nothing would own it) but returned in the
    //! holder, so that it still does its work here and is freed with the holder.
    [[nodiscard]] std::unique_ptr<URSequencePoint> AttachToBatch(URSequencePoint* point, URSequencePoint* batch);

    //! Told of every change of the stack, so that menus and titles can follow.
    class IUndoNotify
    {
    public:
        virtual ~IUndoNotify() = default;
        virtual void OnStackChanged() = 0;
    };

    //! Undo and redo may not be started, and the roots may not be posted, popped or reset, while an
    //! undo or redo of the same stack runs (from a point's Undo or Redo, or from the notifier): such a
    //! call is reported as not reentrant and refused, changing nothing.
    class UndoStack
    {
    public:
        VQ_CLASS_ALLOCATOR(UndoStack, VQ::SystemAllocator);

        //! The limit is accepted for the host's sake; the history has none.
        UndoStack(int limit, IUndoNotify* notify);
        explicit UndoStack(IUndoNotify* notify);
        UndoStack(const UndoStack&) = delete;
        UndoStack& operator=(const UndoStack&) = delete;
        ~UndoStack();

        //! Takes ownership and discards what had been undone. A root whose
        //! name carries "USD_UNDO" is handed back untouched and not kept, and so
        //! is a refused one, which stays the caller's.
        URSequencePoint* Post(URSequencePoint* sequencePoint);
        //! The root that is at the top afterwards, or null.
        URSequencePoint* Undo();
        //! The root that was redone, or null.
        URSequencePoint* Redo();
        //! Destroys the roots above the top.
        void Slice();
        //! Hands the newest applied root back to the caller, who owns it then.
        URSequencePoint* PopTop();
        void Reset();

        void SetClean();
        bool IsClean() const { return m_cleanIndex == m_currentTop; }
        URSequencePoint* GetTop();
        bool CanUndo() const { return m_currentTop >= 0; }
        bool CanRedo() const { return m_currentTop < static_cast<std::int32_t>(m_sequencePointsBuffer.size()) - 1; }
        const char* GetUndoName() const;
        const char* GetRedoName() const;
        //! Searches every root oldest first, undone ones included.
        URSequencePoint* Find(URCommandID id, const VQ::Uuid& typeId);

        std::int32_t GetTopIndex() const { return m_currentTop; }
        std::size_t GetRootCount() const { return m_sequencePointsBuffer.size(); }

    private:
        void Notify();
        //! Notifies; false when the notified host destroyed this stack meanwhile, which must then not be touched.
        bool NotifyAndSurvive();
        //! Slice, telling whether the stack outlived the notification of the discard.
        bool DiscardUndone();
        //! Undoes or redoes the root; false when a point destroyed this stack meanwhile (the root is then destroyed
        //! once its walk has ended, and the stack must not be touched).
        bool WalkAndSurvive(URSequencePoint* root, bool undo);
        //! Reports a call made while an undo or redo runs; whether it must be refused.
        bool RefuseWhileBusy() const;

        std::int32_t m_currentTop = -1;
        std::int32_t m_cleanIndex = -1;
        VQStd::vector<URSequencePoint*> m_sequencePointsBuffer;
        IUndoNotify* m_notify = nullptr;
        bool m_reentryGuard = false;
        //! Set by the destructor while a notification that may destroy the stack runs.
        bool* m_destroyedFlag = nullptr;
        //! The root an undo or redo walks, which the destructor leaves to that walk.
        URSequencePoint* m_walkedRoot = nullptr;
    };
} // namespace VqToolsFramework::UndoSystem
