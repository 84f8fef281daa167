#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        bool HasBit(MultiDevice::DeviceMask mask, int deviceIndex)
        {
            return deviceIndex >= 0 && deviceIndex < 32 && (mask & (MultiDevice::DeviceMask(1) << deviceIndex)) != 0;
        }
    } // namespace

    bool BufferPool::ValidatePoolDescriptor(const BufferPoolDescriptor& descriptor) const
    {
        if (Validation::s_isEnabled && descriptor.m_heapMemoryLevel == HeapMemoryLevel::Device &&
            descriptor.m_hostMemoryAccess == HostMemoryAccess::Read)
        {
            VQ_Error("BufferPool", false, "When HeapMemoryLevel::Device is specified, m_hostMemoryAccess must be HostMemoryAccess::Write.");
            return false;
        }
        return true;
    }

    bool BufferPool::ValidateInitRequest(const BufferInitRequest& request) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        if (request.m_descriptor.m_bindFlags != m_descriptor.m_bindFlags)
        {
            VQ_Error("BufferPool", false, "Buffer bind flags don't match pool bind flags in pool '%s'", GetName().GetCStr());
            return false;
        }
        if (request.m_initialBytes && m_descriptor.m_hostMemoryAccess == HostMemoryAccess::Read)
        {
            VQ_Error("BufferPool", false, "Initial data is not allowed with read-only pools.");
            return false;
        }
        return true;
    }

    bool BufferPool::ValidateIsHostHeap() const
    {
        if (Validation::s_isEnabled && m_descriptor.m_heapMemoryLevel != HeapMemoryLevel::Host)
        {
            VQ_Error("BufferPool", false, "This operation is only permitted for pools on the Host heap.");
            return false;
        }
        return true;
    }

    bool BufferPool::ValidateMapRequest(const BufferMapRequest& request) const
    {
        // The null buffer and the bounds are checked with validation on or off: the back end hands out a pointer at the
        // offset without looking, and past the end it points beyond the buffer's memory. Only the zero-byte warning,
        // a map that reaches no byte, is left to validation.
        if (!request.m_buffer)
        {
            VQ_Error("BufferPool", false, "Trying to map a null buffer.");
            return false;
        }
        if (Validation::s_isEnabled && request.m_size == 0)
        {
            VQ_Warning("BufferPool", false, "Trying to map zero bytes from buffer '%s'.", request.m_buffer->GetName().GetCStr());
            return false;
        }
        const uint64_t bufferSize = request.m_buffer->GetDescriptor().m_byteCount;
        if (request.m_offset > bufferSize || request.m_size > bufferSize - request.m_offset)
        {
            VQ_Error("BufferPool", false, "Unable to map buffer '%s', overrunning the size of the buffer.", request.m_buffer->GetName().GetCStr());
            return false;
        }
        return true;
    }

    Ptr<DeviceBufferPool> BufferPool::GetDeviceBufferPool(int deviceIndex) const
    {
        const auto found = m_deviceObjects.find(deviceIndex);
        return found == m_deviceObjects.end() ? nullptr : Ptr<DeviceBufferPool>(static_cast<DeviceBufferPool*>(found->second.get()));
    }

    ResultCode BufferPool::Init(const BufferPoolDescriptor& descriptor)
    {
        return ResourcePool::Init(descriptor.m_deviceMask,
            [this, &descriptor]()
            {
                if (!ValidatePoolDescriptor(descriptor))
                {
                    return ResultCode::InvalidArgument;
                }
                m_descriptor = descriptor;
                ResultCode result = ResultCode::Success;
                IterateDevices(GetDeviceMask(),
                    [this, &descriptor, &result](int deviceIndex)
                    {
                        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                        Ptr<DeviceBufferPool> devicePool = Factory::Get().CreateBufferPool();
                        if (!device || !devicePool)
                        {
                            result = ResultCode::Fail;
                            return false;
                        }
                        m_deviceObjects[deviceIndex] = devicePool.get();
                        result = devicePool->Init(*device, descriptor);
                        return result == ResultCode::Success;
                    });
                return result;
            });
    }

    ResultCode BufferPool::InitBuffer(const BufferInitRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "BufferPool: InitBuffer");
        if (!ValidateInitRequest(request))
        {
            return ResultCode::InvalidArgument;
        }
        if (!request.m_buffer)
        {
            VQ_Error("BufferPool", false, "Trying to initialize a null buffer.");
            return ResultCode::InvalidArgument;
        }
        // A registered buffer is refused before the owner's device buffer is made, which would replace its memory.
        if (!ValidateIsUnregistered(request.m_buffer))
        {
            return ResultCode::InvalidArgument;
        }
        Buffer& buffer = *request.m_buffer;
        const BufferDescriptor& descriptor = request.m_descriptor;
        const std::optional<int32_t> owner = descriptor.m_ownerDeviceIndex;
        // The device buffers made before a failing one are registered on their device pools and hold memory for a
        // buffer that belongs to no pool, and the next start would find them initialised: they go again.
        const auto dropDeviceBuffers = [&buffer]()
        {
            for (auto& [deviceIndex, deviceObject] : buffer.m_deviceObjects)
            {
                if (deviceObject)
                {
                    deviceObject->Shutdown();
                }
            }
            buffer.m_deviceObjects.clear();
        };

        if (owner)
        {
            const Ptr<DeviceBufferPool> ownerPool = GetDeviceBufferPool(*owner);
            if (!ownerPool)
            {
                // Without the owner's device pool there is no memory for the others to reach.
                VQ_Error("BufferPool", false, "Buffer owner device %d has no device pool in pool '%s'.", *owner, GetName().GetCStr());
                return ResultCode::InvalidArgument;
            }
            // The other devices reach the owner's memory: a mask that leaves the owner out would drop that memory
            // while they are made from it.
            if (!HasBit(request.m_deviceMask, *owner))
            {
                VQ_Error("BufferPool", false, "Buffer owner device %d is not among the devices of the buffer's mask in pool '%s'.", *owner,
                    GetName().GetCStr());
                return ResultCode::InvalidArgument;
            }
            Ptr<DeviceBuffer> ownerBuffer = Factory::Get().CreateBuffer();
            if (!ownerBuffer)
            {
                return ResultCode::Fail;
            }
            buffer.m_deviceObjects[*owner] = ownerBuffer.get();
            DeviceBufferInitRequest ownerRequest;
            ownerRequest.m_buffer = ownerBuffer.get();
            ownerRequest.m_descriptor = descriptor;
            ownerRequest.m_initialBytes = request.m_initialBytes;
            const ResultCode ownerResult = ownerPool->InitBuffer(ownerRequest);
            if (ownerResult != ResultCode::Success)
            {
                dropDeviceBuffers();
                return ownerResult;
            }
        }

        return InitBuffer(&buffer, descriptor,
            [this, &buffer, &request, &descriptor, owner, &dropDeviceBuffers]()
            {
                buffer.MultiDeviceObject::Init(GetDeviceMask() & request.m_deviceMask);
                const MultiDevice::DeviceMask bufferMask = buffer.GetDeviceMask();
                for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
                {
                    auto* devicePool = static_cast<DeviceBufferPool*>(deviceObject.get());
                    if (!HasBit(bufferMask, deviceIndex))
                    {
                        buffer.m_deviceObjects.erase(deviceIndex);
                        continue;
                    }
                    if (buffer.m_deviceObjects.find(deviceIndex) == buffer.m_deviceObjects.end())
                    {
                        // A device the factory gives no buffer for fails the buffer, as a device buffer that fails.
                        Ptr<DeviceBuffer> created = Factory::Get().CreateBuffer();
                        if (!created)
                        {
                            dropDeviceBuffers();
                            return ResultCode::Fail;
                        }
                        buffer.m_deviceObjects[deviceIndex] = created.get();
                    }
                    auto* deviceBuffer = static_cast<DeviceBuffer*>(buffer.m_deviceObjects[deviceIndex].get());
                    ResultCode result = ResultCode::Success;
                    if (!owner)
                    {
                        DeviceBufferInitRequest deviceRequest;
                        deviceRequest.m_buffer = deviceBuffer;
                        deviceRequest.m_descriptor = descriptor;
                        deviceRequest.m_initialBytes = request.m_initialBytes;
                        result = devicePool->InitBuffer(deviceRequest);
                    }
                    else if (deviceIndex != *owner)
                    {
                        result = devicePool->InitBufferCrossDevice(*deviceBuffer, *buffer.GetDeviceBuffer(*owner));
                    }
                    if (result != ResultCode::Success)
                    {
                        dropDeviceBuffers();
                        return result;
                    }
                }
                return ResultCode::Success;
            });
    }

    ResultCode BufferPool::UpdateBufferDeviceMask(const BufferDeviceMaskRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "BufferPool: UpdateBufferDeviceMask");
        if (!request.m_buffer)
        {
            VQ_Error("BufferPool", false, "Trying to update the device mask of a null buffer.");
            return ResultCode::InvalidArgument;
        }
        // Only a resource this pool holds is moved: one shut down, or registered on another pool, would be given
        // device objects on this pool's device pools, or lose those of its own pool, and no pool would shut them down.
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_buffer))
        {
            return ResultCode::InvalidArgument;
        }
        Buffer& buffer = *request.m_buffer;
        // The owner's device buffer holds the memory the others were made from: it stays while they do.
        if (const std::optional<int32_t> owner = buffer.GetDescriptor().m_ownerDeviceIndex;
            owner && buffer.m_deviceObjects.find(*owner) != buffer.m_deviceObjects.end() && !HasBit(request.m_deviceMask, *owner))
        {
            VQ_Error("BufferPool", false, "Buffer owner device %d is not among the devices of the buffer's mask in pool '%s'.", *owner,
                GetName().GetCStr());
            return ResultCode::InvalidArgument;
        }
        // Devices are joined before any is left: when one fails, the ones joined go again and the buffer stays whole
        // on the devices it had, with their data.
        VQStd::vector<int> joined;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!HasBit(request.m_deviceMask, deviceIndex) || buffer.m_deviceObjects.find(deviceIndex) != buffer.m_deviceObjects.end())
            {
                continue;
            }
            auto* devicePool = static_cast<DeviceBufferPool*>(deviceObject.get());
            Ptr<DeviceBuffer> deviceBuffer = Factory::Get().CreateBuffer();
            ResultCode result = ResultCode::Fail;
            if (deviceBuffer)
            {
                buffer.m_deviceObjects[deviceIndex] = deviceBuffer.get();
                DeviceBufferInitRequest deviceRequest;
                deviceRequest.m_buffer = deviceBuffer.get();
                deviceRequest.m_descriptor = buffer.GetDescriptor();
                deviceRequest.m_initialBytes = request.m_initialBytes;
                result = devicePool->InitBuffer(deviceRequest);
            }
            if (result != ResultCode::Success)
            {
                // A device buffer that failed holds no memory: it does not stay with the buffer.
                buffer.m_deviceObjects.erase(deviceIndex);
                for (const int joinedIndex : joined)
                {
                    buffer.m_deviceObjects[joinedIndex]->Shutdown();
                    buffer.m_deviceObjects.erase(joinedIndex);
                }
                return result;
            }
            joined.push_back(deviceIndex);
        }
        MultiDevice::DeviceMask mask = buffer.GetDeviceMask();
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const MultiDevice::DeviceMask bit = MultiDevice::DeviceMask(1) << deviceIndex;
            if (HasBit(request.m_deviceMask, deviceIndex))
            {
                mask |= bit;
            }
            else
            {
                mask &= ~bit;
                buffer.m_deviceObjects.erase(deviceIndex);
            }
        }
        buffer.MultiDeviceObject::Init(mask);
        return ResultCode::Success;
    }

    ResultCode BufferPool::OrphanBuffer(Buffer& buffer)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsHostHeap())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(&buffer))
        {
            return ResultCode::InvalidArgument;
        }
        VQ_PROFILE_SCOPE(RHI, "BufferPool::OrphanBuffer");
        // Each device buffer gets new memory and stays in place: the caller writes the buffer
        // right after orphaning it, so dropping the device buffers would lose that write.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!HasBit(buffer.GetDeviceMask(), deviceIndex))
            {
                continue;
            }
            const Ptr<DeviceBuffer> deviceBuffer = buffer.GetDeviceBuffer(deviceIndex);
            if (!deviceBuffer)
            {
                return ResultCode::InvalidArgument;
            }
            const ResultCode result = static_cast<DeviceBufferPool*>(deviceObject.get())->OrphanBuffer(*deviceBuffer);
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        return ResultCode::Success;
    }

    ResultCode BufferPool::MapBuffer(const BufferMapRequest& request, BufferMapResponse& response)
    {
        VQ_PROFILE_SCOPE(RHI, "BufferPool: MapBuffer");
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_buffer) || !ValidateMapRequest(request) || !request.m_buffer)
        {
            return ResultCode::InvalidArgument;
        }
        Buffer& buffer = *request.m_buffer;
        // Pointers left from a map of another buffer would be handed out as this one's, and undone as this one's.
        response.m_mappedData.clear();
        ResultCode result = ResultCode::Success;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!HasBit(buffer.GetDeviceMask(), deviceIndex))
            {
                continue;
            }
            auto* devicePool = static_cast<DeviceBufferPool*>(deviceObject.get());
            const Ptr<DeviceBuffer> deviceBuffer = buffer.GetDeviceBuffer(deviceIndex);
            if (!deviceBuffer)
            {
                result = ResultCode::InvalidArgument;
                VQ_Error("BufferPool", false, "Unable to map buffer '%s'.", buffer.GetName().GetCStr());
                break;
            }
            DeviceBufferMapResponse deviceResponse;
            result = devicePool->MapBuffer(DeviceBufferMapRequest(*deviceBuffer, request.m_offset, request.m_size), deviceResponse);
            if (result != ResultCode::Success)
            {
                VQ_Error("BufferPool", false, "Unable to map buffer '%s'.", buffer.GetName().GetCStr());
                break;
            }
            response.m_mappedData[deviceIndex] = deviceResponse.m_mappedData;
        }
        VQ_Error("BufferPool", !Validation::s_isEnabled || !response.m_mappedData.empty(), "Failed to map buffer '%s'.", buffer.GetName().GetCStr());
        if (result == ResultCode::Success && response.m_mappedData.empty())
        {
            // A buffer on none of the pool's devices has no memory to hand out: a success here would send the caller
            // to write through a pointer it was never given.
            result = ResultCode::Fail;
        }
        if (result != ResultCode::Success)
        {
            // A failed map is not unmapped by its caller: the devices mapped before the failure are undone here.
            for (const auto& [deviceIndex, mapped] : response.m_mappedData)
            {
                const Ptr<DeviceBuffer> deviceBuffer = buffer.GetDeviceBuffer(deviceIndex);
                if (mapped && deviceBuffer)
                {
                    GetDeviceBufferPool(deviceIndex)->UnmapBuffer(*deviceBuffer);
                }
            }
            response.m_mappedData.clear();
        }
        return result;
    }

    void BufferPool::UnmapBuffer(Buffer& buffer)
    {
        if (!ValidateIsInitialized() || !ValidateIsRegistered(&buffer))
        {
            return;
        }
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!HasBit(buffer.GetDeviceMask(), deviceIndex))
            {
                continue;
            }
            if (const Ptr<DeviceBuffer> deviceBuffer = buffer.GetDeviceBuffer(deviceIndex))
            {
                static_cast<DeviceBufferPool*>(deviceObject.get())->UnmapBuffer(*deviceBuffer);
            }
        }
    }

    ResultCode BufferPool::StreamBuffer(const BufferStreamRequest& request)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_buffer) || !request.m_buffer)
        {
            return ResultCode::InvalidArgument;
        }
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            // A buffer made for fewer devices than the pool has is streamed where it lives.
            if (!HasBit(request.m_buffer->GetDeviceMask(), deviceIndex))
            {
                continue;
            }
            DeviceBufferStreamRequest deviceRequest;
            const Ptr<DeviceFence> deviceFence = request.m_completionFence ? request.m_completionFence->GetDeviceFence(deviceIndex) : nullptr;
            const Ptr<DeviceBuffer> deviceBuffer = request.m_buffer->GetDeviceBuffer(deviceIndex);
            deviceRequest.m_completionFence = deviceFence.get();
            deviceRequest.m_buffer = deviceBuffer.get();
            deviceRequest.m_offset = request.m_offset;
            deviceRequest.m_size = request.m_size;
            deviceRequest.m_source = request.m_source;
            if (!deviceBuffer)
            {
                return ResultCode::InvalidArgument;
            }
            const ResultCode result = static_cast<DeviceBufferPool*>(deviceObject.get())->StreamBuffer(deviceRequest);
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
