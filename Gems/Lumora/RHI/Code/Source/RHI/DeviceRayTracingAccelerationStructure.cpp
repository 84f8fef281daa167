/*
 * Creates ray tracing acceleration structure objects through the factory and wraps the back end's
 * buffer creation for them. Creating an object and creating its buffers are separate steps: the
 * CreateBuffers variants call the back end first and initialize the device object only when it
 * succeeds. The bottom-level type also keeps the geometries it was built from, and a compacted one
 * takes them over from its source.
 */
#include <Lumora/RHI/DeviceRayTracingAccelerationStructure.h>
#include <Lumora/RHI/Factory.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    Ptr<DeviceRayTracingBlas> DeviceRayTracingBlas::CreateRHIRayTracingBlas()
    {
        Ptr<DeviceRayTracingBlas> blas = Factory::Get().CreateRayTracingBlas();
        // Reports only when the factory gave back null. The null pointer is still returned, so the
        // caller has to test it.
        VQ_Error("DeviceRayTracingBlas", blas, "Failed to create RHI::DeviceRayTracingBlas");
        return blas;
    }

    ResultCode DeviceRayTracingBlas::CreateBuffers(
        Device& device, const DeviceRayTracingBlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools)
    {
        // The descriptor is read again below for its geometries, so null is refused before the
        // back end is called.
        if (descriptor == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        const ResultCode result = CreateBuffersInternal(device, descriptor, bufferPools);
        if (result == ResultCode::Success)
        {
            // Reached only on success: after a failure the object stays uninitialized and its
            // geometries keep their earlier value.
            DeviceObject::Init(device);
            m_geometries = descriptor->m_geometries;
        }
        return result;
    }

    // There is no descriptor here, so the geometries can come only from the source structure.
    ResultCode DeviceRayTracingBlas::CreateCompactedBuffers(
        Device& device, Ptr<DeviceRayTracingBlas> sourceBlas, uint64_t compactedBufferSize, const DeviceRayTracingBufferPools& bufferPools)
    {
        const ResultCode result = CreateCompactedBuffersInternal(device, sourceBlas, compactedBufferSize, bufferPools);
        if (result == ResultCode::Success)
        {
            DeviceObject::Init(device);
            // A null source is passed to the back end as it is; if that succeeds, just the
            // geometry step is skipped.
            if (sourceBlas)
            {
                m_geometries = sourceBlas->m_geometries;
            }
        }
        return result;
    }

    Ptr<DeviceRayTracingClusterBlas> DeviceRayTracingClusterBlas::CreateRHIRayTracingClusterBlas()
    {
        Ptr<DeviceRayTracingClusterBlas> blas = Factory::Get().CreateRayTracingClusterBlas();
        VQ_Error("DeviceRayTracingClusterBlas", blas, "Failed to create RHI::DeviceRayTracingClusterBlas");
        return blas;
    }

    ResultCode DeviceRayTracingClusterBlas::CreateBuffers(
        Device& device, const DeviceRayTracingClusterBlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools)
    {
        // The back end's result decides alone, and no geometries are kept for this type.
        const ResultCode result = CreateBuffersInternal(device, descriptor, bufferPools);
        if (result == ResultCode::Success)
        {
            DeviceObject::Init(device);
        }
        return result;
    }

    Ptr<DeviceRayTracingTlas> DeviceRayTracingTlas::CreateRHIRayTracingTlas()
    {
        Ptr<DeviceRayTracingTlas> tlas = Factory::Get().CreateRayTracingTlas();
        VQ_Error("DeviceRayTracingTlas", tlas, "Failed to create RHI::DeviceRayTracingTlas");
        return tlas;
    }

    ResultCode DeviceRayTracingTlas::CreateBuffers(
        Device& device, const DeviceRayTracingTlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools)
    {
        // As with the other structures, the back end's failure code is returned unchanged and the
        // device is not tied to the object.
        const ResultCode result = CreateBuffersInternal(device, descriptor, bufferPools);
        if (result == ResultCode::Success)
        {
            DeviceObject::Init(device);
        }
        return result;
    }
} // namespace VQ::RHI
