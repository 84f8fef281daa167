#pragma once
// The arguments of an indirect ray dispatch on several devices: one device
// buffer per device of the mask it is created for, made through the factory
// at once. Init gives each device buffer its device's pool of the buffer
// pool; Build writes each from its device's table of the shader table, after
// which the buffer serves as the indirect arguments of dispatches with that
// table.
//
// It is no multi-device object itself: its devices are fixed at creation.

#include <Lumora/RHI/DeviceDispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/Object.h>

#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class BufferPool;
    class RayTracingShaderTable;

    class DispatchRaysIndirectBuffer : public Object
    {
    public:
        VQ_RTTI(DispatchRaysIndirectBuffer, "{D93E5B17-2A6C-4F80-9B4D-61C7E08F3A25}", Object);

        //! One device buffer per device of the mask that the RHI system has; a device the
        //! factory gives none for is reported and left out.
        explicit DispatchRaysIndirectBuffer(MultiDevice::DeviceMask deviceMask);

        //! Initialises every device buffer with the pool's device pool of its device. A device
        //! without one in the pool refuses the whole call before any device buffer is touched;
        //! otherwise the first device that fails gives its result, and a later Init sets up the
        //! device buffers still uninitialised. Refused once every device buffer is initialised.
        ResultCode Init(BufferPool& bufferPool);

        //! Builds every device buffer from the table's device table of its device. A device the
        //! table does not live on refuses the whole call before any device buffer is built;
        //! otherwise the first device that fails gives its result.
        ResultCode Build(const RayTracingShaderTable& shaderTable);

        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }

        //! The device buffer of the index, null with an error when there is none.
        Ptr<DeviceDispatchRaysIndirectBuffer> GetDeviceDispatchRaysIndirectBuffer(int deviceIndex) const;

    private:
        MultiDevice::DeviceMask m_deviceMask = 0;
        // Ordered, so that the devices are initialised and built in ascending order.
        VQStd::map<int, Ptr<DeviceDispatchRaysIndirectBuffer>> m_deviceBuffers;
    };
} // namespace VQ::RHI
