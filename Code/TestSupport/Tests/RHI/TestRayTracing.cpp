/*
 * Implements the ray-tracing hooks as bookkeeping: a hook stores the arguments a test may want to
 * inspect, then records its name, and the hooks with a result return what Record gives back, so a
 * failure set up in the log becomes the hook's own. Hooks that receive a Device take the index
 * from it, while the others go through CallName, which asks the object itself. Storing comes
 * before recording, so the arguments can be read even after a failed call.
 */
#include <RHI/TestRayTracing.h>
#include <RHI/TestResources.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    void TestDeviceRayTracingCompactionQueryPool::BeginFrame(int frameIndex)
    {
        // For device 1 and frame 2 the entry reads "CompactionQueryPool1.BeginFrame 2". The method
        // returns nothing, so Record's result is dropped.
        m_log.Record(CallName("CompactionQueryPool", *this, "BeginFrame") + " " + std::to_string(frameIndex));
    }

    VQ::RHI::ResultCode TestDeviceRayTracingCompactionQueryPool::InitInternal(VQ::RHI::RayTracingCompactionQueryPoolDescriptor)
    {
        return m_log.Record(CallName("CompactionQueryPool", *this, "InitInternal"));
    }

    VQ::RHI::ResultCode TestDeviceRayTracingCompactionQuery::InitInternal(VQ::RHI::DeviceRayTracingCompactionQueryPool*)
    {
        return m_log.Record(CallName("CompactionQuery", *this, "InitInternal"));
    }

    VQ::RHI::ResultCode TestDeviceRayTracingPipelineState::InitInternal(VQ::RHI::Device& device, const VQ::RHI::DeviceRayTracingPipelineStateDescriptor*)
    {
        return m_log.Record("PipelineState" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }

    VQ::RHI::ResultCode TestDeviceRayTracingShaderTable::BuildInternal()
    {
        // Looked up again on each build, so a table whose pools were replaced reports the new
        // pool, and one without pools goes back to null.
        m_writtenInto = m_bufferPools != nullptr ? m_bufferPools->GetShaderTableBufferPool().get() : nullptr;
        return m_log.Record(CallName("ShaderTable", *this, "BuildInternal"));
    }

    ResultCode TestDeviceDispatchRaysIndirectBuffer::InitInternal(DeviceBufferPool& bufferPool)
    {
        m_bufferPool = &bufferPool;
        return m_log.Record(CallName("DispatchRaysIndirectBuffer", *this, "InitInternal"));
    }

    ResultCode TestDeviceDispatchRaysIndirectBuffer::BuildInternal(DeviceRayTracingShaderTable& shaderTable)
    {
        m_shaderTable = &shaderTable;
        return m_log.Record(CallName("DispatchRaysIndirectBuffer", *this, "BuildInternal"));
    }

    ResultCode TestDeviceRayTracingBlas::CreateBuffersInternal(
        Device& device, const DeviceRayTracingBlasDescriptor* descriptor, const DeviceRayTracingBufferPools&)
    {
        // The descriptor must not be null. Keeping a copy lets BuiltFrom answer after the caller's
        // descriptor is gone.
        m_descriptor = *descriptor;
        return m_log.Record("Blas" + std::to_string(device.GetDeviceIndex()) + ".CreateBuffersInternal");
    }

    ResultCode TestDeviceRayTracingBlas::CreateCompactedBuffersInternal(
        Device& device, Ptr<DeviceRayTracingBlas> sourceBlas, uint64_t compactedBufferSize, const DeviceRayTracingBufferPools&)
    {
        // The Ptr keeps the source BLAS alive for CompactedFrom. m_descriptor is left alone here,
        // so BuiltFrom does not describe the source of a compacted BLAS.
        m_source = sourceBlas;
        m_compactedSize = compactedBufferSize;
        return m_log.Record("Blas" + std::to_string(device.GetDeviceIndex()) + ".CreateCompactedBuffersInternal");
    }

    ResultCode TestDeviceRayTracingClusterBlas::CreateBuffersInternal(
        Device& device, const DeviceRayTracingClusterBlasDescriptor* descriptor, const DeviceRayTracingBufferPools&)
    {
        m_descriptor = *descriptor;
        return m_log.Record("ClusterBlas" + std::to_string(device.GetDeviceIndex()) + ".CreateBuffersInternal");
    }

    ResultCode TestDeviceRayTracingTlas::CreateBuffersInternal(Device& device, const DeviceRayTracingTlasDescriptor*, const DeviceRayTracingBufferPools&)
    {
        return m_log.Record("Tlas" + std::to_string(device.GetDeviceIndex()) + ".CreateBuffersInternal");
    }
} // namespace VqTest::Rhi
