#pragma once
// A job that does no work of its own, so that a thread can wait for other
// jobs: make it their dependent (SetDependent), start them, then call
// StartAndWaitForCompletion, which returns once every one of them has run.
// From a job the caller processes other jobs while it waits; from any other
// thread it assists the manager. Not auto-deleting: its owner deletes it
// after the wait.

#include <VqCore/Jobs/Job.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ
{
    class JobCompletion final : public Job
    {
    public:
        VQ_CLASS_ALLOCATOR(JobCompletion, SystemAllocator)

        //! A null context takes the context of the job running on this thread, else the global one.
        explicit JobCompletion(JobContext* context = nullptr)
            : Job(false, context, true)
        {
        }

    protected:
        void Process() override {}
    };
} // namespace VQ
