/*
 * Keeps one BufferPool per RayTracingBufferPoolKind, each laid over the pools that the back end
 * makes for each device. Init first fills the device map with a DeviceRayTracingBufferPools per
 * device, then starts each BufferPool by pointing it at the matching device pools from that map.
 * Get hands the pools out by kind between Init and Shutdown. The enum value is used directly as
 * the array index, so its values must stay below RayTracingBufferPoolCount.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RayTracingBufferPools.h>

namespace VQ::RHI
{
    void RayTracingBufferPools::Init(MultiDevice::DeviceMask deviceMask)
    {
        if (m_initialized)
        {
            return;
        }
        // Pools started on no device would count as started, and every later start would be skipped.
        if (!ValidateDeviceMask(deviceMask, "RayTracingBufferPools") || !ValidateNamesPresentDevice(deviceMask, "RayTracingBufferPools"))
        {
            return;
        }
        MultiDeviceObject::Init(deviceMask);
        IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                Ptr<Device> device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                Ptr<DeviceRayTracingBufferPools> devicePools = DeviceRayTracingBufferPools::CreateRHIRayTracingBufferPools();
                // Stored even when null, so that the device stays listed and the set-up of the
                // pools below finds the gap and fails.
                m_deviceObjects[deviceIndex] = devicePools.get();
                if (devicePools && device)
                {
                    devicePools->Init(device);
                }
                return true;
            });
        const VQ::Name name = GetName();
        if (!name.IsEmpty())
        {
            SetName(name);
        }

        for (size_t row = 0; row < RayTracingBufferPoolCount; ++row)
        {
            m_pools[row] = new BufferPool();
            const Ptr<BufferPool> pool = m_pools[row];
            // The pool and the row are captured by value, so the callback does not depend on this
            // loop's variables.
            pool->Init(deviceMask,
                [this, pool, row]()
                {
                    for (auto& [deviceIndex, deviceObject] : m_deviceObjects)
                    {
                        const auto* devicePools = static_cast<const DeviceRayTracingBufferPools*>(deviceObject.get());
                        const Ptr<DeviceBufferPool> devicePool =
                            devicePools ? devicePools->Get(static_cast<RayTracingBufferPoolKind>(row)) : Ptr<DeviceBufferPool>();
                        // A device the back end made no pool for would be listed without one, and a buffer asked of
                        // the pool would be made on it: the pool of this kind is not started, and refuses buffers.
                        if (!devicePool)
                        {
                            return ResultCode::Fail;
                        }
                        pool->SetDeviceBufferPool(deviceIndex, devicePool);
                        pool->SetDescriptor(devicePool->GetDescriptor());
                    }
                    return ResultCode::Success;
                });
        }
        // Set even if the pool of some kind failed to start, so another Init does nothing until
        // Shutdown clears the flag.
        m_initialized = true;
    }

    void RayTracingBufferPools::Shutdown()
    {
        // The pools go before the device objects from which their device pools were taken. Entries
        // are null if Init never got as far as making them.
        for (Ptr<BufferPool>& pool : m_pools)
        {
            if (pool)
            {
                pool->Shutdown();
                pool = nullptr;
            }
        }
        m_initialized = false;
        MultiDeviceObject::Shutdown();
    }

    const Ptr<BufferPool>& RayTracingBufferPools::Get(RayTracingBufferPoolKind kind) const
    {
        VQ_Assert(m_initialized, "RayTracingBufferPools was not initialized");
        return m_pools[static_cast<size_t>(kind)];
    }
} // namespace VQ::RHI
