#include <VqCore/Jobs/Job.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>

namespace VQ
{
    namespace
    {
        //! A job made while no global context existed has no manager to be handed to.
        bool HasContextToRunIn(const JobContext* context)
        {
            VQ_Assert(context != nullptr, "A job without a job context cannot run");
            return context != nullptr;
        }
    } // namespace

    Job::Job(bool isAutoDelete, JobContext* context, bool isCompletion, s8 priority)
        : m_context(context ? context : JobContext::GetParentContext())
        , m_dependent(nullptr)
    {
        u32 word = 1;
        word |= isAutoDelete ? AutoDeleteFlag : 0u;
        word |= isCompletion ? CompletionFlag : 0u;
        word |= (static_cast<u32>(static_cast<u8>(priority)) << PriorityShift) & PriorityMask;
        m_dependentCountAndFlags.store(word, std::memory_order_relaxed);
    }

    bool Job::AddToCount(u32 extraFlags)
    {
        u32 word = m_dependentCountAndFlags.load(std::memory_order_acquire);
        for (;;)
        {
            if ((word & DependentCountMask) == MaxDependentCount)
            {
                // One more would carry into the priority bits.
                VQ_Assert(false, "Dependent count overflow");
                return false;
            }
            const u32 next = (word & ~DependentCountMask) | ((word & DependentCountMask) + 1) | extraFlags;
            if (m_dependentCountAndFlags.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return true;
            }
        }
    }

    bool Job::IncrementDependentCount()
    {
        return AddToCount(0);
    }

    bool Job::IncrementDependentCountAndSetChildFlag()
    {
        return AddToCount(ChildFlag);
    }

    void Job::DecrementDependentCount()
    {
        u32 word = m_dependentCountAndFlags.load(std::memory_order_acquire);
        do
        {
            if ((word & DependentCountMask) == 0)
            {
                // Subtracting now would borrow from the priority and flag bits.
                VQ_Assert(false, "Job dependent count is already zero");
                return;
            }
        } while (!m_dependentCountAndFlags.compare_exchange_weak(word, word - 1, std::memory_order_acq_rel, std::memory_order_acquire));

        // A job waiting for children resumes by itself when its count reaches zero.
        if ((word & (ChildFlag | DependentCountMask)) == 1 && HasContextToRunIn(m_context))
        {
            m_context->GetJobManager().AddPendingJob(this);
        }
    }

    bool Job::CanLinkDependent() const
    {
        // A job releases one dependent: linked over the first, a second would leave the first waiting for good.
        VQ_Assert(m_dependent == nullptr, "Job already has a dependent, should be cleared after the job is done");
        return m_dependent == nullptr;
    }

    void Job::LinkDependent(Job* dependent)
    {
        m_dependent = dependent;
    }

    void Job::SetDependent(Job* dependent)
    {
        // A link whose count was refused would take one from the dependent
        // that was never added: it could start it early or touch it after it ran.
        // A second dependent is refused before its count is taken.
        if (CanLinkDependent() && dependent->IncrementDependentCount())
        {
            LinkDependent(dependent);
        }
    }

    void Job::SetDependentStarted(Job* dependent)
    {
        SetDependent(dependent);
    }

    void Job::SetDependentChild(Job* dependent)
    {
        if (CanLinkDependent() && dependent->IncrementDependentCountAndSetChildFlag())
        {
            LinkDependent(dependent);
        }
    }

    void Job::SetContinuation(Job* continuation)
    {
        if (m_dependent != nullptr)
        {
            continuation->SetDependentStarted(m_dependent);
        }
    }

    void Job::StartAsChild(Job* child)
    {
        child->SetDependentChild(this);
        child->Start();
    }

    void Job::WaitForChildren()
    {
        if (GetDependentCount() != 0 && HasContextToRunIn(m_context))
        {
            m_context->GetJobManager().SuspendJobUntilReady(this);
        }
        VQ_Assert(GetDependentCount() == 0, "Suspended job has resumed, but still has non-zero dependent count, bug in JobManager?");
    }

    void Job::StartAndWaitForCompletion()
    {
        if (Job* current = m_context ? m_context->GetJobManager().GetCurrentJob() : nullptr)
        {
            current->StartAsChild(this);
            current->WaitForChildren();
        }
        else
        {
            StartAndAssistUntilComplete();
        }
    }

    void Job::StartAndAssistUntilComplete()
    {
        if (HasContextToRunIn(m_context))
        {
            m_context->GetJobManager().StartJobAndAssistUntilComplete(this);
        }
    }

    void Job::Reset(bool isClearDependent)
    {
        VQ_Assert(!IsAutoDelete(), "You can't call reset on AutoDelete jobs!");
        const u32 kept = GetDependentCountAndFlags() & (AutoDeleteFlag | CompletionFlag | PriorityMask);
        SetDependentCountAndFlags(kept | 1);
        if (isClearDependent)
        {
            m_dependent = nullptr;
        }
        else if (m_dependent != nullptr && !m_dependent->IncrementDependentCount())
        {
            // Kept, the link would take one from the dependent's count that was never added.
            m_dependent = nullptr;
        }
    }

    bool Job::IsCancelled() const
    {
        const JobCancellation* cancellation = m_context ? m_context->GetCancellation() : nullptr;
        return cancellation != nullptr && cancellation->IsCancelled() && !IsCompletion();
    }
} // namespace VQ
