/*
 * Puts state checks in front of two back-end hooks: Init ties the object to a device and hands the
 * hook a buffer pool, and Build hands it a shader table. Init has to succeed before Build is
 * called.
 */
#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/DeviceDispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/DeviceRayTracingShaderTable.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    ResultCode DeviceDispatchRaysIndirectBuffer::Init(Device& device, DeviceBufferPool& bufferPool)
    {
        // Refused before DeviceObject::Init runs, so a live object keeps its device.
        if (IsInitialized())
        {
            VQ_Error("DeviceDispatchRaysIndirectBuffer", false, "DeviceDispatchRaysIndirectBuffer '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        if (!bufferPool.IsInitialized())
        {
            VQ_Error("DeviceDispatchRaysIndirectBuffer", false, "The buffer pool of DeviceDispatchRaysIndirectBuffer '%s' is not initialized.",
                GetName().GetCStr());
            return ResultCode::InvalidArgument;
        }
        // The device is set before the hook runs, so InitInternal can already ask for it.
        DeviceObject::Init(device);
        const ResultCode result = InitInternal(bufferPool);
        if (result != ResultCode::Success)
        {
            // A buffer the back end could not set up must not be built later.
            DeviceObject::Shutdown();
        }
        return result;
    }

    ResultCode DeviceDispatchRaysIndirectBuffer::Build(DeviceRayTracingShaderTable& shaderTable)
    {
        if (!IsInitialized())
        {
            VQ_Error("DeviceDispatchRaysIndirectBuffer", false, "DeviceDispatchRaysIndirectBuffer '%s' is built before it is initialized.",
                GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        // The table's state is tested first, so its device is asked for only once it has one.
        // Devices are compared by address.
        if (!shaderTable.IsInitialized() || &shaderTable.GetDevice() != &GetDevice())
        {
            VQ_Error("DeviceDispatchRaysIndirectBuffer", false,
                "DeviceDispatchRaysIndirectBuffer '%s' is built from a shader table that does not live on its device.", GetName().GetCStr());
            return ResultCode::InvalidArgument;
        }
        return BuildInternal(shaderTable);
    }
} // namespace VQ::RHI
