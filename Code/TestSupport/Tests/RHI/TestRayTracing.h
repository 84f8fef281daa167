#pragma once
// The test back end's ray-tracing objects. Each hook records
// "<Kind><device index>.<Hook>" in the call log (kinds "BufferPool",
// "CompactionQueryPool", "CompactionQuery", "PipelineState" and
// "ShaderTable") and fails on request. The
// ray-tracing buffer pools answer Constant for the shader table, ShaderRead
// for the TLAS and ShaderReadWrite for the other pools.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQuery.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>
#include <Lumora/RHI/DeviceRayTracingPipelineState.h>
#include <Lumora/RHI/DeviceRayTracingShaderTable.h>

namespace VqTest::Rhi
{
    class TestDeviceBufferPool final : public VQ::RHI::DeviceBufferPool
    {
    public:
        explicit TestDeviceBufferPool(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::BufferPoolDescriptor& descriptor) override;
        void ComputeFragmentation() const override {}

        TestCallLog& m_log;
    };

    class TestDeviceRayTracingBufferPools final : public VQ::RHI::DeviceRayTracingBufferPools
    {
    private:
        using Flags = VQ::RHI::BufferBindFlags;
        Flags GetShaderTableBufferBindFlags() const override { return Flags::Constant; }
        Flags GetScratchBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetAabbStagingBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetBlasBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetDstImplicitBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetDstAddressesArrayBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetDstSizesArrayBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetSrcInfosArrayBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetSrcInfosCountBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetTlasInstancesBufferBindFlags() const override { return Flags::ShaderReadWrite; }
        Flags GetTlasBufferBindFlags() const override { return Flags::ShaderRead; }
    };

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

    class TestDeviceRayTracingPipelineState final : public VQ::RHI::DeviceRayTracingPipelineState
    {
    public:
        explicit TestDeviceRayTracingPipelineState(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceRayTracingPipelineStateDescriptor* descriptor) override;
        void ShutdownInternal() override { m_log.Record("PipelineState.ShutdownInternal"); }

        TestCallLog& m_log;
    };

    class TestDeviceRayTracingShaderTable final : public VQ::RHI::DeviceRayTracingShaderTable
    {
    public:
        explicit TestDeviceRayTracingShaderTable(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode BuildInternal() override;

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi
