#pragma once
// A command queue of the test back end. Its native queue object is the queue
// itself; its hooks record "CommandQueue.<Hook>".

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/CommandQueue.h>

namespace VqTest::Rhi
{
    class TestCommandQueue final : public VQ::RHI::CommandQueue
    {
    public:
        explicit TestCommandQueue(TestCallLog& log)
            : m_log(log)
        {
        }

        void* NativeQueue() { return this; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device&, const VQ::RHI::CommandQueueDescriptor&) override
        {
            return m_log.Record("CommandQueue.InitInternal");
        }
        void ShutdownInternal() override { m_log.Record("CommandQueue.ShutdownInternal"); }
        void* GetQueueHandle() override { return this; }

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi
