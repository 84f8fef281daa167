#pragma once
// A job whose work is a callable, kept inside the job.
//
//   auto* job = new VQ::JobFunction([&] { ... }, true, context);
//   job->Start();

#include <VqCore/Jobs/Job.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <utility>

namespace VQ
{
    template<class Function>
    class JobFunction : public Job
    {
    public:
        VQ_CLASS_ALLOCATOR(JobFunction, SystemAllocator)

        JobFunction(Function&& function, bool isAutoDelete, JobContext* context, s8 priority = 0)
            : Job(isAutoDelete, context, false, priority)
            , m_function(std::move(function))
        {
        }
        JobFunction(const Function& function, bool isAutoDelete, JobContext* context, s8 priority = 0)
            : Job(isAutoDelete, context, false, priority)
            , m_function(function)
        {
        }

    protected:
        void Process() override { m_function(); }

    private:
        Function m_function;
    };
} // namespace VQ
