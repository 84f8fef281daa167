/*
 * Lets tests run the device-level ray-tracing bases without hardware work and then look at what
 * reached the back end. The hooks are private overrides, so they run when the base class calls
 * them, and the public getters expose what they stored. Apart from the buffer pools, the objects
 * share one call log by reference, which puts their calls in a single sequence and means the log
 * must outlive them. Resources passed to a hook are kept or ignored, never written to.
 */
#pragma once
// The test back end's ray-tracing objects. Each hook records
// "<Kind><device index>.<Hook>" in the call log (kinds "BufferPool",
// "CompactionQueryPool", "CompactionQuery", "PipelineState", "ShaderTable",
// "Blas", "ClusterBlas", "Tlas" and "DispatchRaysIndirectBuffer") and fails
// on request. A dispatch-rays indirect buffer keeps the pool and the table
// it was given. Acceleration
// structures keep what they were built from; a BLAS answers IsValid as the
// test sets it, a TLAS hands out the device buffers the test gives it. The
// ray-tracing buffer pools answer Constant for the shader table, ShaderRead
// for the TLAS and ShaderReadWrite for the other pools.

#include <RHI/TestBufferPool.h>
#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/DeviceDispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/DeviceRayTracingAccelerationStructure.h>
#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQuery.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>
#include <Lumora/RHI/DeviceRayTracingPipelineState.h>
#include <Lumora/RHI/DeviceRayTracingShaderTable.h>

namespace VqTest::Rhi
{
    // The one type here without a log: its overrides are fixed answers with no state behind them.
    // They are private, so they are reached through the base class and not through this type.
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

    // Keeps no queries and no descriptor. All a test can observe of it is the log, where
    // BeginFrame also writes the frame index so that successive frames can be told apart.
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

    // The pool passed to InitInternal is not remembered, so a test can see that a query was
    // initialised but not from which pool.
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

    // The descriptor passed to InitInternal is ignored. The device index in that entry comes from
    // the device argument, so it does not depend on whether the object already counts as
    // initialised.
    class TestDeviceRayTracingPipelineState final : public VQ::RHI::DeviceRayTracingPipelineState
    {
    public:
        explicit TestDeviceRayTracingPipelineState(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceRayTracingPipelineStateDescriptor* descriptor) override;
        // The entry has no device index, so pipeline states of different devices log the same text
        // here. A failure requested for this call cannot reach the caller, because the hook
        // returns nothing.
        void ShutdownInternal() override { m_log.Record("PipelineState.ShutdownInternal"); }

        TestCallLog& m_log;
    };

    // Writes no shader records. A build only notes which pool it would have used, so a test can
    // check that the table was given the right pools before building.
    class TestDeviceRayTracingShaderTable final : public VQ::RHI::DeviceRayTracingShaderTable
    {
    public:
        explicit TestDeviceRayTracingShaderTable(TestCallLog& log)
            : m_log(log)
        {
        }

        //! The shader-table pool the last build wrote into, read through the table's pools as a back end would.
        const VQ::RHI::DeviceBufferPool* GetWrittenInto() const { return m_writtenInto; }

    private:
        VQ::RHI::ResultCode BuildInternal() override;

        TestCallLog& m_log;
        // Borrowed, not owned: it is valid only while the pool lives. It is null before the first
        // build and after a build without pools.
        const VQ::RHI::DeviceBufferPool* m_writtenInto = nullptr;
    };

    // Initialisation and building are remembered separately: the pool is set by InitInternal and
    // the table by BuildInternal. A buffer that was initialised but not built therefore has a pool
    // and a null table.
    class TestDeviceDispatchRaysIndirectBuffer final : public VQ::RHI::DeviceDispatchRaysIndirectBuffer
    {
    public:
        explicit TestDeviceDispatchRaysIndirectBuffer(TestCallLog& log)
            : m_log(log)
        {
        }

        const VQ::RHI::DeviceBufferPool* GetBufferPool() const { return m_bufferPool; }
        // Names the table of the latest build, even if that build was made to fail. The pointer
        // does not keep the table alive.
        const VQ::RHI::DeviceRayTracingShaderTable* GetBuiltFrom() const { return m_shaderTable; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::DeviceBufferPool& bufferPool) override;
        VQ::RHI::ResultCode BuildInternal(VQ::RHI::DeviceRayTracingShaderTable& shaderTable) override;

        TestCallLog& m_log;
        const VQ::RHI::DeviceBufferPool* m_bufferPool = nullptr;
        const VQ::RHI::DeviceRayTracingShaderTable* m_shaderTable = nullptr;
    };

    // Can be created in two ways, each filling its own fields. CreateBuffersInternal sets the
    // descriptor, and CreateCompactedBuffersInternal sets the source and the size. After a plain
    // build, CompactedFrom is null and CompactedSize is 0.
    class TestDeviceRayTracingBlas final : public VQ::RHI::DeviceRayTracingBlas
    {
    public:
        explicit TestDeviceRayTracingBlas(TestCallLog& log)
            : m_log(log)
        {
        }

        bool IsValid() const override { return m_valid; }
        // Validity is independent of the hooks: neither creating nor compacting changes it, so a
        // test can hold a BLAS invalid for as long as it needs.
        void SetValid(bool valid) { m_valid = valid; }
        const VQ::RHI::DeviceRayTracingBlasDescriptor& BuiltFrom() const { return m_descriptor; }
        const VQ::RHI::DeviceRayTracingBlas* CompactedFrom() const { return m_source.get(); }
        uint64_t CompactedSize() const { return m_compactedSize; }

    private:
        VQ::RHI::ResultCode CreateBuffersInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceRayTracingBlasDescriptor* descriptor,
            const VQ::RHI::DeviceRayTracingBufferPools& bufferPools) override;
        VQ::RHI::ResultCode CreateCompactedBuffersInternal(VQ::RHI::Device& device, VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingBlas> sourceBlas,
            uint64_t compactedBufferSize, const VQ::RHI::DeviceRayTracingBufferPools& bufferPools) override;

        TestCallLog& m_log;
        // Starts true, so tests that do not care about validity need no setup.
        bool m_valid = true;
        VQ::RHI::DeviceRayTracingBlasDescriptor m_descriptor;
        // An owning reference, so the source stays alive at least as long as this BLAS unless a
        // later compaction replaces it.
        VQ::RHI::Ptr<VQ::RHI::DeviceRayTracingBlas> m_source;
        uint64_t m_compactedSize = 0;
    };

    // Has only the plain build path, with no compaction hook and no validity switch of its own.
    class TestDeviceRayTracingClusterBlas final : public VQ::RHI::DeviceRayTracingClusterBlas
    {
    public:
        explicit TestDeviceRayTracingClusterBlas(TestCallLog& log)
            : m_log(log)
        {
        }

        const VQ::RHI::DeviceRayTracingClusterBlasDescriptor& BuiltFrom() const { return m_descriptor; }

    private:
        VQ::RHI::ResultCode CreateBuffersInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceRayTracingClusterBlasDescriptor* descriptor,
            const VQ::RHI::DeviceRayTracingBufferPools& bufferPools) override;

        TestCallLog& m_log;
        // Default-constructed until CreateBuffersInternal copies the caller's descriptor in, so
        // BuiltFrom can be called before a build.
        VQ::RHI::DeviceRayTracingClusterBlasDescriptor m_descriptor;
    };

    // The descriptor given to CreateBuffersInternal is not kept. What a test controls here is the
    // pair of buffers the getters return.
    class TestDeviceRayTracingTlas final : public VQ::RHI::DeviceRayTracingTlas
    {
    public:
        explicit TestDeviceRayTracingTlas(TestCallLog& log)
            : m_log(log)
        {
        }

        // Replaces both buffers together, so pass the current one again to change only the other.
        // The arguments are taken by value and moved, which hands over the caller's references
        // without extra counting.
        void SetBuffers(VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> tlasBuffer, VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> instancesBuffer)
        {
            m_tlasBuffer = std::move(tlasBuffer);
            m_instancesBuffer = std::move(instancesBuffer);
        }
        // Null until SetBuffers is called, even after CreateBuffersInternal succeeded, because
        // that hook creates no buffers.
        VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> GetTlasBuffer() const override { return m_tlasBuffer; }
        VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> GetTlasInstancesBuffer() const override { return m_instancesBuffer; }

    private:
        VQ::RHI::ResultCode CreateBuffersInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceRayTracingTlasDescriptor* descriptor,
            const VQ::RHI::DeviceRayTracingBufferPools& bufferPools) override;

        TestCallLog& m_log;
        VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> m_tlasBuffer;
        VQ::RHI::Ptr<VQ::RHI::DeviceBuffer> m_instancesBuffer;
    };
} // namespace VqTest::Rhi
