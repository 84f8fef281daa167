#pragma once
// A job that raises a flag when it runs; made the dependent of a job whose end
// a thread waits for.

#include <VqCore/Jobs/Job.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <atomic>

namespace VQ::Internal
{
    class JobNotify : public Job
    {
    public:
        VQ_CLASS_ALLOCATOR(JobNotify, SystemAllocator)

        JobNotify(std::atomic<bool>* notifyFlag, JobContext* context)
            : Job(false, context, false, 0)
            , m_notifyFlag(notifyFlag)
        {
        }

    protected:
        void Process() override { m_notifyFlag->store(true, std::memory_order_release); }

    private:
        std::atomic<bool>* m_notifyFlag;
    };
} // namespace VQ::Internal
