#pragma once
// The unit of work of the job manager. A job waits for a number of things
// before it may run: its own start, its prerequisites and, while it waits in
// WaitForChildren, its children. All of them are counted in one atomic word
// together with the job's priority and flags; the thing that takes the count
// to zero hands the job to its context's manager. Links between jobs are set
// before the jobs involved are started; an auto-delete job must not be
// touched after Start, it may already be gone.

#include <VqCore/base.h>

#include <atomic>

namespace VQ
{
    class JobContext;

    class Job
    {
    public:
        static constexpr u32 DependentCountMask = 0x000FFFFF;
        static constexpr u32 PriorityShift = 20;
        static constexpr u32 PriorityMask = 0x0FF00000;
        static constexpr u32 CompletionFlag = 0x20000000;
        static constexpr u32 ChildFlag = 0x40000000;
        static constexpr u32 AutoDeleteFlag = 0x80000000;
        static constexpr u32 MaxDependentCount = DependentCountMask;

        //! A null context takes the context of the job running on this thread, else the global one.
        Job(bool isAutoDelete, JobContext* context, bool isCompletion = false, s8 priority = 0);
        virtual ~Job() = default;

        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

        //! Releases the job's own start count; queued at once when nothing else is awaited.
        void Start() { DecrementDependentCount(); }

        //! This job must finish before 'dependent' may run; both not started yet.
        void SetDependent(Job* dependent);
        //! As SetDependent, for a dependent that may have started while the caller still holds one of its prerequisites.
        void SetDependentStarted(Job* dependent);
        //! From this job's Process: this job's dependent waits for 'continuation' as well.
        void SetContinuation(Job* continuation);
        //! From this job's Process: starts 'child' and makes this job wait for it in WaitForChildren.
        void StartAsChild(Job* child);
        //! From this job's Process: processes other jobs on this thread until every child has finished.
        void WaitForChildren();

        //! Runs the job as a child of the job on this thread, else assists the manager until it has run.
        void StartAndWaitForCompletion();
        //! The calling thread processes jobs until this job has run.
        void StartAndAssistUntilComplete();

        //! Re-arms a finished job that is not auto-delete for another start.
        virtual void Reset(bool isClearDependent);

        //! False, with an assert, when the count stands at MaxDependentCount and is left as it is.
        bool IncrementDependentCount();
        bool IncrementDependentCountAndSetChildFlag();
        void DecrementDependentCount();
        void SetDependentChild(Job* dependent);

        unsigned int GetDependentCount() const { return m_dependentCountAndFlags.load(std::memory_order_acquire) & DependentCountMask; }
        u32 GetDependentCountAndFlags() const { return m_dependentCountAndFlags.load(std::memory_order_acquire); }
        void SetDependentCountAndFlags(u32 word) { m_dependentCountAndFlags.store(word, std::memory_order_release); }
        Job* GetDependent() const { return m_dependent; }
        void StoreDependent(Job* dependent) { m_dependent = dependent; }
        s8 GetPriority() const { return static_cast<s8>((GetDependentCountAndFlags() & PriorityMask) >> PriorityShift); }
        bool IsAutoDelete() const { return (GetDependentCountAndFlags() & AutoDeleteFlag) != 0; }
        bool IsCompletion() const { return (GetDependentCountAndFlags() & CompletionFlag) != 0; }
        //! Cancelled through the context's cancellation object; completion jobs never are.
        bool IsCancelled() const;
        JobContext* GetContext() const { return m_context; }

    protected:
        //! The job's work.
        virtual void Process() = 0;

        friend class JobManagerBase;

    private:
        //! Adds one to the count, refusing to carry into the priority bits.
        bool AddToCount(u32 extraFlags);
        //! False (reported) when the job already has its dependent.
        bool CanLinkDependent() const;
        void LinkDependent(Job* dependent);

        JobContext* m_context;
        std::atomic<u32> m_dependentCountAndFlags;
        Job* m_dependent;
    };
} // namespace VQ
