#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqToolsFramework/API/EditorEventsBus.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqToolsFramework::UndoSystem
{
    namespace
    {
        constexpr const char* ForwardedMarker = "USD_";
        constexpr const char* NeverPostedMarker = "USD_UNDO";

        bool Contains(const VQStd::string& text, const char* marker)
        {
            return text.find(marker) != VQStd::string::npos;
        }
    } // namespace

    URSequencePoint::URSequencePoint(const VQStd::string& friendlyName, URCommandID id)
        : m_name(friendlyName)
        , m_id(id)
    {
    }

    URSequencePoint::URSequencePoint(URCommandID id)
        : URSequencePoint("Unknown Undo Command", id)
    {
    }

    URSequencePoint::~URSequencePoint()
    {
        for (URSequencePoint* child : m_children)
        {
            delete child;
        }
        m_children.clear();
    }

    void URSequencePoint::SetParent(URSequencePoint* parent)
    {
        VQ_Assert(parent != nullptr, "A sequence point cannot be given a null parent.");
        if (parent == nullptr)
        {
            return;
        }
        // A posted point is owned by its stack, and a point below itself would own itself: either would
        // be destroyed twice or walked for ever, so such an attachment is refused after the report.
        VQ_Assert(!m_isPosted, "A sequence point posted to an undo stack cannot be given a parent.");
        bool belowItself = false;
        for (const URSequencePoint* above = parent; above != nullptr; above = above->m_parent)
        {
            belowItself = belowItself || above == this;
        }
        VQ_Assert(!belowItself, "A sequence point cannot be attached to itself or to a point below it.");
        if (m_isPosted || belowItself)
        {
            return;
        }
        if (m_parent)
        {
            m_parent->RemoveChild(this);
        }
        m_parent = parent;
        parent->AddChild(this);
    }

    void URSequencePoint::AddChild(URSequencePoint* child)
    {
        m_children.push_back(child);
    }

    void URSequencePoint::RemoveChild(URSequencePoint* child)
    {
        auto found = std::find(m_children.begin(), m_children.end(), child);
        if (found != m_children.end())
        {
            m_children.erase(found);
        }
    }

    bool URSequencePoint::IsChild(const URSequencePoint* point) const
    {
        return std::find(m_children.begin(), m_children.end(), point) != m_children.end();
    }

    bool URSequencePoint::IsForwarded() const
    {
        return Contains(m_name, ForwardedMarker) || (m_parent && Contains(m_parent->m_name, ForwardedMarker));
    }

    void URSequencePoint::RunUndo()
    {
        if (IsForwarded())
        {
            EditorEventsBus::Broadcast(&EditorEvents::OnForwardedUndoRedo, true, m_name);
            return;
        }
        // A point's Undo may attach, move or detach points of this one, which shifts the list: walking it by
        // index would then run one point twice and skip another. The walk goes over the children as they were
        // when it began, each only while it is still one of them; points attached meanwhile are not undone by it.
        const VQStd::vector<URSequencePoint*> children = m_children;
        for (auto child = children.rbegin(); child != children.rend(); ++child)
        {
            if (IsChild(*child))
            {
                (*child)->RunUndo();
            }
        }
        Undo();
    }

    void URSequencePoint::RunRedo()
    {
        if (IsForwarded())
        {
            EditorEventsBus::Broadcast(&EditorEvents::OnForwardedUndoRedo, false, m_name);
            return;
        }
        Redo();
        // Over the children as they were, for the reason RunUndo gives.
        const VQStd::vector<URSequencePoint*> children = m_children;
        for (URSequencePoint* child : children)
        {
            if (IsChild(child))
            {
                child->RunRedo();
            }
        }
    }

    URSequencePoint* URSequencePoint::Find(URCommandID id, const VQ::Uuid& typeId)
    {
        if (m_id != 0 && m_id == id && RTTI_IsTypeOf(typeId))
        {
            return this;
        }
        for (URSequencePoint* child : m_children)
        {
            if (URSequencePoint* found = child->Find(id, typeId))
            {
                return found;
            }
        }
        return nullptr;
    }

    bool URSequencePoint::HasRealChildren() const
    {
        for (const URSequencePoint* child : m_children)
        {
            if (child->RTTI_GetType() != URSequencePoint::RTTI_Type() || child->HasRealChildren())
            {
                return true;
            }
        }
        return false;
    }

    void URSequencePoint::ApplyToTree(const VQStd::function<void(URSequencePoint*)>& visitor)
    {
        visitor(this);
        // A visitor may attach, move or destroy points while the tree is walked, and the list of children moves
        // with it. The walk goes over the children this point had when it reached them, each only while it is
        // still one of them: points attached meanwhile wait for the next walk, and a point gone is never touched.
        const VQStd::vector<URSequencePoint*> children = m_children;
        for (URSequencePoint* child : children)
        {
            if (IsChild(child))
            {
                child->ApplyToTree(visitor);
            }
        }
    }

    UndoStack::UndoStack(int /*limit*/, IUndoNotify* notify)
        : m_notify(notify)
    {
    }

    UndoStack::UndoStack(IUndoNotify* notify)
        : m_notify(notify)
    {
    }

    UndoStack::~UndoStack()
    {
        if (m_destroyedFlag)
        {
            *m_destroyedFlag = true;
        }
        for (URSequencePoint* root : m_sequencePointsBuffer)
        {
            // The root being undone or redone is still walked: the walk destroys it once it has ended.
            if (root != m_walkedRoot)
            {
                delete root;
            }
        }
    }

    bool UndoStack::WalkAndSurvive(URSequencePoint* root, bool undo)
    {
        // The host may close the document, and this stack with it, from a point's own work.
        bool destroyed = false;
        bool* const outer = m_destroyedFlag;
        m_destroyedFlag = &destroyed;
        m_walkedRoot = root;
        undo ? root->RunUndo() : root->RunRedo();
        if (destroyed)
        {
            if (outer)
            {
                *outer = true;
            }
            delete root;
            return false;
        }
        m_walkedRoot = nullptr;
        m_destroyedFlag = outer;
        return true;
    }

    void UndoStack::Notify()
    {
        if (m_notify)
        {
            m_notify->OnStackChanged();
        }
    }

    bool UndoStack::NotifyAndSurvive()
    {
        // The host may close the document, and this stack with it, from the notification.
        bool destroyed = false;
        bool* const outer = m_destroyedFlag;
        m_destroyedFlag = &destroyed;
        Notify();
        if (destroyed)
        {
            if (outer)
            {
                *outer = true;
            }
            return false;
        }
        m_destroyedFlag = outer;
        return true;
    }

    bool UndoStack::RefuseWhileBusy() const
    {
        VQ_Assert(!m_reentryGuard, "UndoStack operations are not reentrant");
        return m_reentryGuard;
    }

    URSequencePoint* UndoStack::Post(URSequencePoint* sequencePoint)
    {
        VQ_Assert(sequencePoint != nullptr, "UndoStack Post(nullptr)");
        if (sequencePoint == nullptr)
        {
            return nullptr;
        }
        if (Contains(sequencePoint->GetName(), NeverPostedMarker))
        {
            return sequencePoint;
        }
        // A root posted while one is undone or redone would move the top under that walk.
        if (RefuseWhileBusy())
        {
            return sequencePoint;
        }
        // Taking a point that a parent or this stack owns already would
        // destroy it twice, so such a post is refused after the report.
        VQ_Assert(sequencePoint->m_parent == nullptr, "You may not add undo commands with parents to the undo stack.");
        VQ_Assert(!sequencePoint->m_isPosted, "The given command is posted to the Undo Queue already");
        if (sequencePoint->m_parent != nullptr || sequencePoint->m_isPosted)
        {
            return sequencePoint;
        }
        sequencePoint->m_isPosted = true;
        // The discard is announced before the root is in: an undo, post or pop started by that announcement
        // would work on a stack that is neither the old one nor the new one, so it is refused like one started
        // inside an undo.
        m_reentryGuard = true;
        if (!DiscardUndone())
        {
            // The stack went with the discard's notification: the root was never taken and stays the caller's.
            sequencePoint->m_isPosted = false;
            return sequencePoint;
        }
        m_sequencePointsBuffer.push_back(sequencePoint);
        m_currentTop = static_cast<std::int32_t>(m_sequencePointsBuffer.size()) - 1;
        m_reentryGuard = false;
        Notify();
        return sequencePoint;
    }

    URSequencePoint* UndoStack::Undo()
    {
        // An undo or redo started from inside another would run against a top index that the outer
        // one moves afterwards: a root would be undone twice and another skipped.
        if (RefuseWhileBusy())
        {
            return nullptr;
        }
        m_reentryGuard = true;
        if (m_currentTop < 0)
        {
            m_reentryGuard = false;
            return nullptr;
        }
        if (!WalkAndSurvive(m_sequencePointsBuffer[m_currentTop], true))
        {
            return nullptr;
        }
        --m_currentTop;
        if (!NotifyAndSurvive())
        {
            return nullptr;
        }
        m_reentryGuard = false;
        return m_currentTop >= 0 ? m_sequencePointsBuffer[m_currentTop] : nullptr;
    }

    URSequencePoint* UndoStack::Redo()
    {
        if (RefuseWhileBusy())
        {
            return nullptr;
        }
        m_reentryGuard = true;
        if (!CanRedo())
        {
            m_reentryGuard = false;
            return nullptr;
        }
        ++m_currentTop;
        if (!WalkAndSurvive(m_sequencePointsBuffer[m_currentTop], false))
        {
            return nullptr;
        }
        if (!NotifyAndSurvive())
        {
            return nullptr;
        }
        m_reentryGuard = false;
        return m_sequencePointsBuffer[m_currentTop];
    }

    void UndoStack::Slice()
    {
        DiscardUndone();
    }

    bool UndoStack::DiscardUndone()
    {
        if (!CanRedo())
        {
            return true;
        }
        for (std::size_t index = static_cast<std::size_t>(m_currentTop + 1); index < m_sequencePointsBuffer.size(); ++index)
        {
            delete m_sequencePointsBuffer[index];
        }
        m_sequencePointsBuffer.resize(static_cast<std::size_t>(m_currentTop + 1));
        if (m_cleanIndex > m_currentTop)
        {
            m_cleanIndex = -2;
        }
        return NotifyAndSurvive();
    }

    URSequencePoint* UndoStack::PopTop()
    {
        // The root being undone or redone may be the top, which would leave the stack under the walk.
        if (RefuseWhileBusy() || m_sequencePointsBuffer.empty())
        {
            return nullptr;
        }
        // Refused for the reason Post gives: the discard is announced before the top is taken.
        m_reentryGuard = true;
        if (!DiscardUndone())
        {
            return nullptr;
        }
        m_reentryGuard = false;
        if (m_sequencePointsBuffer.empty())
        {
            return nullptr;
        }
        URSequencePoint* top = m_sequencePointsBuffer.back();
        m_sequencePointsBuffer.pop_back();
        top->m_isPosted = false;
        m_currentTop = static_cast<std::int32_t>(m_sequencePointsBuffer.size()) - 1;
        Notify();
        return top;
    }

    void UndoStack::Reset()
    {
        // Destroying the roots would destroy the one being walked.
        if (RefuseWhileBusy())
        {
            return;
        }
        m_currentTop = -1;
        m_cleanIndex = -1;
        for (URSequencePoint* root : m_sequencePointsBuffer)
        {
            delete root;
        }
        m_sequencePointsBuffer.clear();
        Notify();
    }

    void UndoStack::SetClean()
    {
        m_cleanIndex = m_currentTop;
        Notify();
    }

    URSequencePoint* UndoStack::GetTop()
    {
        return m_currentTop >= 0 ? m_sequencePointsBuffer[m_currentTop] : nullptr;
    }

    const char* UndoStack::GetUndoName() const
    {
        return m_currentTop >= 0 ? m_sequencePointsBuffer[m_currentTop]->GetName().c_str() : "";
    }

    const char* UndoStack::GetRedoName() const
    {
        return CanRedo() ? m_sequencePointsBuffer[m_currentTop + 1]->GetName().c_str() : "";
    }

    URSequencePoint* UndoStack::Find(URCommandID id, const VQ::Uuid& typeId)
    {
        for (URSequencePoint* root : m_sequencePointsBuffer)
        {
            if (URSequencePoint* found = root->Find(id, typeId))
            {
                return found;
            }
        }
        return nullptr;
    }

    bool ReleaseIfUnowned(URSequencePoint* point)
    {
        if (point && point->GetParent() == nullptr)
        {
            delete point;
            return true;
        }
        return false;
    }

    std::unique_ptr<URSequencePoint> AttachToBatch(URSequencePoint* point, URSequencePoint* batch)
    {
        if (batch == nullptr)
        {
            return std::unique_ptr<URSequencePoint>(point);
        }
        if (point)
        {
            point->SetParent(batch);
        }
        return nullptr;
    }
} // namespace VqToolsFramework::UndoSystem
