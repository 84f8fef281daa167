#pragma once
// Ray-tracing acceleration structures over the devices of a mask: one device
// structure per device, made through the factory and built from the
// multi-device descriptor converted for that device. A creation that fails on
// one device leaves the object empty (mask 0) and returns the failure. A BLAS
// can be made as a compacted copy of another and gain or lose single
// devices; a TLAS presents the TLAS and instance buffers of all its devices
// as multi-device buffers, made on first request and dropped by every
// CreateBuffers. With r_rayTracingBlasLifetimeLog on, BLAS shut-downs and TLAS
// buffer wrappers are logged.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/DeviceRayTracingAccelerationStructure.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/RayTracingBufferPools.h>

#include <VqCore/std/containers.h>

#include <mutex>
#include <optional>

namespace VQ::RHI
{
    //! Indexed triangles over multi-device buffers.
    struct RayTracingGeometry
    {
        Format m_vertexFormat = Format::Unknown;
        StreamBufferView m_vertexBuffer;
        IndexBufferView m_indexBuffer;
    };

    struct RayTracingBlasDescriptor
    {
        //! The descriptor of one device: the geometries over that device's buffers, the box and the
        //! build flags. Triangles and a box together are asserted; both are still converted.
        DeviceRayTracingBlasDescriptor GetDeviceRayTracingBlasDescriptor(int deviceIndex) const;

        VQStd::vector<RayTracingGeometry> m_geometries;
        std::optional<VQ::Aabb> m_aabb;
        uint32_t m_buildFlags = 0;
    };

    struct RayTracingClusterBlasDescriptor
    {
        //! The parameters and the device views of the index; the first view is required.
        DeviceRayTracingClusterBlasDescriptor GetDeviceRayTracingClusterBlasDescriptor(int deviceIndex) const;

        RayTracingClusterBlasParameters m_parameters;
        Ptr<BufferView> m_srcInfosArrayBufferView;
        Ptr<BufferView> m_srcInfosCountBufferView;
    };

    class RayTracingBlas : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingBlas, "{D17E050F-ECC2-4C20-A073-F43008F2D168}", MultiDeviceObject);

        RayTracingBlas() = default;

        ResultCode CreateBuffers(MultiDevice::DeviceMask deviceMask, const RayTracingBlasDescriptor* descriptor, const RayTracingBufferPools& bufferPools);
        //! A compacted copy of the source on every device of the mask; a device without a size fails with InvalidArgument.
        ResultCode CreateCompactedBuffers(MultiDevice::DeviceMask deviceMask, const RayTracingBlas& sourceBlas,
            const VQStd::unordered_map<int, uint64_t>& compactedSizes, const RayTracingBufferPools& bufferPools);

        //! Builds the BLAS on one more device; a failure keeps the device's bit and object.
        ResultCode AddDevice(int deviceIndex, const RayTracingBufferPools& bufferPools);
        ResultCode AddDeviceCompacted(int deviceIndex, const RayTracingBlas& sourceBlas, uint64_t compactedBufferSize,
            const RayTracingBufferPools& bufferPools);
        void RemoveDevice(int deviceIndex);

        //! False without device structures; else whether every one is valid.
        bool IsValid() const;

        const RayTracingBlasDescriptor& GetDescriptor() const { return m_descriptor; }
        Ptr<DeviceRayTracingBlas> GetDeviceRayTracingBlas(int deviceIndex) const { return GetDeviceObject<DeviceRayTracingBlas>(deviceIndex); }

        void Shutdown() override;

    private:
        ResultCode BuildOnDevice(int deviceIndex, const RayTracingBufferPools& bufferPools);
        ResultCode BuildCompactedOnDevice(int deviceIndex, const RayTracingBlas& sourceBlas, uint64_t compactedBufferSize,
            const RayTracingBufferPools& bufferPools);

        RayTracingBlasDescriptor m_descriptor;
    };

    class RayTracingClusterBlas : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingClusterBlas, "{4E2A9C17-6B3D-4F80-95C1-8D7E0B2A6F39}", MultiDeviceObject);

        RayTracingClusterBlas() = default;

        ResultCode CreateBuffers(
            MultiDevice::DeviceMask deviceMask, const RayTracingClusterBlasDescriptor* descriptor, const RayTracingBufferPools& bufferPools);
        ResultCode AddDevice(int deviceIndex, const RayTracingBufferPools& bufferPools);

        const RayTracingClusterBlasDescriptor& GetDescriptor() const { return m_descriptor; }

    private:
        ResultCode BuildOnDevice(int deviceIndex, const RayTracingBufferPools& bufferPools);

        RayTracingClusterBlasDescriptor m_descriptor;
    };

    class RayTracingTlas : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingTlas, "{3C5F8B26-9E1A-4D47-A02B-6E4D1F7C8A95}", MultiDeviceObject);

        RayTracingTlas() = default;

        //! Keeps the device structures of devices it already has; a device of the mask without a descriptor fails.
        ResultCode CreateBuffers(MultiDevice::DeviceMask deviceMask, const VQStd::unordered_map<int, DeviceRayTracingTlasDescriptor>& descriptors,
            const RayTracingBufferPools& bufferPools);

        //! Every device's buffer in one multi-device buffer; empty when a device has none.
        Ptr<Buffer> GetTlasBuffer() const;
        Ptr<Buffer> GetTlasInstancesBuffer() const;

        Ptr<DeviceRayTracingTlas> GetDeviceRayTracingTlas(int deviceIndex) const { return GetDeviceObject<DeviceRayTracingTlas>(deviceIndex); }

    private:
        void LogTlasBufferWrapper(const char* action) const;
        //! A multi-device buffer over the buffer each device structure gives; null when one gives none.
        Ptr<Buffer> WrapDeviceBuffers(Ptr<DeviceBuffer> (DeviceRayTracingTlas::*getDeviceBuffer)() const) const;

        mutable std::mutex m_tlasBufferMutex;
        mutable std::mutex m_tlasInstancesBufferMutex;
        mutable Ptr<Buffer> m_tlasBuffer;
        mutable Ptr<Buffer> m_tlasInstancesBuffer;
    };
} // namespace VQ::RHI
