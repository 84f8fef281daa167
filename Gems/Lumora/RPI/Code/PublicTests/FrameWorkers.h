#pragma once
// The workers a frame test runs on, for the object's lifetime: none (work
// runs on the calling thread), a job manager of three workers as the global
// job context, or a task executor of two workers as the global executor
// with the task graph reported active.

#include <VqCore/Interface/Interface.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Jobs/JobManagerDesc.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>

#include <memory>
#include <optional>

namespace RpiTest
{
    enum class Workers
    {
        None,
        Jobs,
        TaskGraph,
    };

    inline const char* ToString(Workers workers)
    {
        return workers == Workers::None ? "no workers" : workers == Workers::Jobs ? "jobs" : "task graph";
    }

    class FrameWorkers
    {
    public:
        explicit FrameWorkers(Workers workers)
        {
            if (workers == Workers::Jobs)
            {
                VQ::JobManagerDesc description;
                description.m_jobManagerName = "Frame test jobs";
                description.m_workerThreads.resize(3);
                m_jobManager = std::make_unique<VQ::JobManager>(description);
                m_jobContext = std::make_unique<VQ::JobContext>(*m_jobManager);
                VQ::JobContext::SetGlobalContext(m_jobContext.get());
            }
            else if (workers == Workers::TaskGraph)
            {
                m_executor = std::make_unique<VQ::TaskExecutor>(2);
                VQ::TaskExecutor::SetInstance(m_executor.get());
                m_active.emplace();
            }
        }
        ~FrameWorkers()
        {
            if (m_jobContext)
            {
                VQ::JobContext::SetGlobalContext(nullptr);
            }
            if (m_executor)
            {
                VQ::TaskExecutor::SetInstance(nullptr);
            }
        }
        FrameWorkers(const FrameWorkers&) = delete;
        FrameWorkers& operator=(const FrameWorkers&) = delete;

    private:
        class TaskGraphActive final : public VQ::Interface<VQ::TaskGraphActiveInterface>::Registrar
        {
        public:
            bool IsTaskGraphActive() const override { return true; }
        };

        std::unique_ptr<VQ::JobManager> m_jobManager;
        std::unique_ptr<VQ::JobContext> m_jobContext;
        std::unique_ptr<VQ::TaskExecutor> m_executor;
        std::optional<TaskGraphActive> m_active;
    };
} // namespace RpiTest
