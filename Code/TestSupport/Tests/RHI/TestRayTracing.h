#pragma once
// The test back end's ray-tracing objects. Each hook records
// "<Kind><device index>.<Hook>" in the call log (kinds "CompactionQueryPool"
// and "CompactionQuery") and fails on request.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceRayTracingCompactionQuery.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>

namespace VqTest::Rhi
{
    class TestDeviceRayTracingCompactionQueryPool final : public VQ::RHI::DeviceRayTracingCompactionQueryPool
    {
    public:
        explicit TestDeviceRayTracingCompactionQueryPool(TestCallLog& log)
            : m_log(log)
        {
        }
        void BeginFrame(int frameIndex) override;

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::RayTracingCompactionQueryPoolDescriptor descriptor) override;

        TestCallLog& m_log;
    };

    class TestDeviceRayTracingCompactionQuery final : public VQ::RHI::DeviceRayTracingCompactionQuery
    {
    public:
        explicit TestDeviceRayTracingCompactionQuery(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::DeviceRayTracingCompactionQueryPool* pool) override;

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi
