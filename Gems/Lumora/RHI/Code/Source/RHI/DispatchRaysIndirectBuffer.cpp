/*
 * Keeps one indirect buffer for dispatching rays per device of a mask and runs set up and building
 * over all of them. The constructor makes the device buffers, Init ties each to its device and
 * that device's buffer pool, and Build then hands each the shader table of its device. Both look
 * up what every device needs before they change the first device buffer, but a back end failure
 * halfway stops the loop and is not rolled back.
 */
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/DispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    DispatchRaysIndirectBuffer::DispatchRaysIndirectBuffer(MultiDevice::DeviceMask deviceMask)
        : m_deviceMask(deviceMask)
    {
        MultiDeviceObject::IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                Ptr<DeviceDispatchRaysIndirectBuffer> deviceBuffer = Factory::Get().CreateDispatchRaysIndirectBuffer();
                VQ_Error("DispatchRaysIndirectBuffer", deviceBuffer, "Failed to create RHI::DeviceDispatchRaysIndirectBuffer for device %d",
                    deviceIndex);
                // A device whose buffer could not be made gets no entry, so Init and Build pass
                // over it and the getter answers null for it.
                if (deviceBuffer)
                {
                    m_deviceBuffers[deviceIndex] = deviceBuffer;
                }
                return true;
            });
    }

    ResultCode DispatchRaysIndirectBuffer::Init(BufferPool& bufferPool)
    {
        RHISystemInterface* system = RHISystemInterface::Get();
        if (system == nullptr)
        {
            VQ_Error("DispatchRaysIndirectBuffer", false, "DispatchRaysIndirectBuffer needs a registered RHI system.");
            return ResultCode::InvalidOperation;
        }
        // Every device is checked first, so that a refusal leaves no device buffer half set up.
        for (const auto& [deviceIndex, deviceBuffer] : m_deviceBuffers)
        {
            if (!bufferPool.GetDeviceBufferPool(deviceIndex) || system->GetDevice(deviceIndex) == nullptr)
            {
                VQ_Error("DispatchRaysIndirectBuffer", false, "Buffer pool '%s' or the RHI system has nothing for device %d.",
                    bufferPool.GetName().GetCStr(), deviceIndex);
                return ResultCode::InvalidArgument;
            }
        }
        // A device that failed leaves the ones before it set up, and their back ends cannot undo that: a later Init
        // sets up the rest, so the buffer can still be made whole. One that has nothing left to set up is refused.
        if (!m_deviceBuffers.empty() &&
            std::all_of(m_deviceBuffers.begin(), m_deviceBuffers.end(), [](const auto& entry) { return entry.second->IsInitialized(); }))
        {
            // all_of holds for an empty range too, so the test for entries above lets a buffer
            // with no devices through to success rather than calling it already initialized.
            VQ_Error("DispatchRaysIndirectBuffer", false, "DispatchRaysIndirectBuffer is already initialized.");
            return ResultCode::InvalidOperation;
        }
        for (const auto& [deviceIndex, deviceBuffer] : m_deviceBuffers)
        {
            // With devices 0 and 1, where 1 failed last time, this skips 0 and sets up 1 alone.
            if (deviceBuffer->IsInitialized())
            {
                continue;
            }
            const ResultCode result = deviceBuffer->Init(*system->GetDevice(deviceIndex), *bufferPool.GetDeviceBufferPool(deviceIndex));
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        return ResultCode::Success;
    }

    ResultCode DispatchRaysIndirectBuffer::Build(const RayTracingShaderTable& shaderTable)
    {
        // Every device table is looked up first, so that a refusal builds no device buffer.
        VQStd::vector<Ptr<DeviceRayTracingShaderTable>> deviceTables;
        for (const auto& [deviceIndex, deviceBuffer] : m_deviceBuffers)
        {
            // Device 2 is bit 4: a table made for devices 0 and 1 has mask 3, and 3 & 4 is 0, so
            // it is refused.
            if ((shaderTable.GetDeviceMask() & (MultiDevice::DeviceMask(1) << deviceIndex)) == 0)
            {
                VQ_Error("DispatchRaysIndirectBuffer", false, "Shader table '%s' does not live on device %d.", shaderTable.GetName().GetCStr(),
                    deviceIndex);
                return ResultCode::InvalidArgument;
            }
            deviceTables.push_back(shaderTable.GetDeviceObject<DeviceRayTracingShaderTable>(deviceIndex));
            if (!deviceTables.back())
            {
                return ResultCode::InvalidArgument;
            }
        }
        // Both loops walk the same unchanged map, so the tables come in the order of the buffers
        // and the iterator stays in step; adding or removing an entry between them would pair a
        // buffer with another device's table.
        auto deviceTable = deviceTables.begin();
        for (const auto& [deviceIndex, deviceBuffer] : m_deviceBuffers)
        {
            const ResultCode result = deviceBuffer->Build(**deviceTable++);
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        return ResultCode::Success;
    }

    Ptr<DeviceDispatchRaysIndirectBuffer> DispatchRaysIndirectBuffer::GetDeviceDispatchRaysIndirectBuffer(int deviceIndex) const
    {
        const auto found = m_deviceBuffers.find(deviceIndex);
        if (found == m_deviceBuffers.end())
        {
            VQ_Error("DispatchRaysIndirectBuffer", false, "No DeviceDispatchRaysIndirectBuffer for device index %d", deviceIndex);
            return nullptr;
        }
        return found->second;
    }
} // namespace VQ::RHI
