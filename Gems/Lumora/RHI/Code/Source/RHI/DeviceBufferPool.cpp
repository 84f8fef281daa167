/*
 * Puts checks in front of the back end's buffer hooks, the methods whose names end in Internal.
 * Init stores the pool descriptor that the later checks read, so it has to succeed first.
 * InitBuffer registers a buffer through DeviceBufferPoolBase and, given initial data, fills it by
 * mapping, copying and unmapping. MapBuffer and UnmapBuffer keep a shared count of open maps,
 * which OnFrameBegin reads to report maps left open on a device-heap pool. Some checks run only
 * with validation on, while those that guard memory ranges run regardless.
 */
#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/RHIBudget.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::RHI
{
    // Called by Init before the descriptor is stored. Both enums are compared as unsigned numbers,
    // so one upper bound is enough to refuse a value outside the enum.
    bool DeviceBufferPool::ValidatePoolDescriptor(const BufferPoolDescriptor& descriptor) const
    {
        // With validation on or off: a stored descriptor may hold any number here, and the back end would take it as
        // it is, as would the memory usage kept per level.
        if (static_cast<uint32_t>(descriptor.m_heapMemoryLevel) >= static_cast<uint32_t>(HeapMemoryLevel::Count))
        {
            VQ_Error("DeviceBufferPool", false, "The heap memory level %u names no level.", static_cast<uint32_t>(descriptor.m_heapMemoryLevel));
            return false;
        }
        // Read is the highest access that passes, so an enumerator added after it would be refused
        // until this bound is changed.
        if (static_cast<uint32_t>(descriptor.m_hostMemoryAccess) > static_cast<uint32_t>(HostMemoryAccess::Read))
        {
            VQ_Error("DeviceBufferPool", false, "The host memory access %u names no access.", static_cast<uint32_t>(descriptor.m_hostMemoryAccess));
            return false;
        }
        // Both values are in range here and only their combination is refused, which is why this
        // test, unlike the two above, depends on validation.
        if (Validation::s_isEnabled && descriptor.m_heapMemoryLevel == HeapMemoryLevel::Device &&
            descriptor.m_hostMemoryAccess == HostMemoryAccess::Read)
        {
            VQ_Error("DeviceBufferPool", false, "When HeapMemoryLevel::Device is specified, m_hostMemoryAccess must be HostMemoryAccess::Write.");
            return false;
        }
        return true;
    }

    // Compares the request with the descriptor that Init stored. With validation off it passes
    // without reading the request.
    bool DeviceBufferPool::ValidateInitRequest(const DeviceBufferInitRequest& request) const
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
        // The flags must be equal, not merely a subset: a buffer that asks for fewer flags than
        // the pool has is refused too.
        if (request.m_descriptor.m_bindFlags != m_descriptor.m_bindFlags)
        {
            VQ_Error("DeviceBufferPool", false, "DeviceBuffer bind flags don't match pool bind flags in pool '%s'", GetName().GetCStr());
            return false;
        }
        // Null initial bytes mean that no upload is wanted, so a pool with read access still
        // accepts such a buffer.
        if (request.m_initialBytes && m_descriptor.m_hostMemoryAccess == HostMemoryAccess::Read)
        {
            VQ_Error("DeviceBufferPool", false, "Initial data is not allowed with read-only pools.");
            return false;
        }
        return true;
    }

    // With validation off this passes for a pool on either heap, so a caller that depends on the
    // heap needs another test for that case, as OrphanBuffer has.
    bool DeviceBufferPool::ValidateIsHostHeap() const
    {
        if (Validation::s_isEnabled && m_descriptor.m_heapMemoryLevel != HeapMemoryLevel::Host)
        {
            VQ_Error("DeviceBufferPool", false, "This operation is only permitted for pools on the Host heap.");
            return false;
        }
        return true;
    }

    bool DeviceBufferPool::ValidateMapRequest(const DeviceBufferMapRequest& request) const
    {
        // The null buffer and the bounds are checked with validation on or off: the back end hands out a pointer at the
        // offset without looking, and past the end it points beyond the buffer's memory. Only the zero-byte warning,
        // a map that reaches no byte, is left to validation.
        if (!request.m_buffer)
        {
            VQ_Error("DeviceBufferPool", false, "Trying to map a null buffer.");
            return false;
        }
        // With validation off an empty map goes on to the bounds test, which it passes at offsets
        // up to and including the buffer's size.
        if (Validation::s_isEnabled && request.m_size == 0)
        {
            VQ_Warning("DeviceBufferPool", false, "Trying to map zero bytes from buffer '%s'.", request.m_buffer->GetName().GetCStr());
            return false;
        }
        // For a buffer of 256 bytes, offset 192 with size 64 passes, since 64 is not greater than
        // 256 - 192, and size 65 is refused. The offset has to be tested first: an offset past the
        // end would make the unsigned subtraction wrap to a huge number.
        const uint64_t bufferSize = request.m_buffer->GetDescriptor().m_byteCount;
        // Compared without adding, so that an offset near the top of the range cannot wrap past the check.
        if (request.m_offset > bufferSize || request.m_size > bufferSize - request.m_offset)
        {
            VQ_Error("DeviceBufferPool", false, "Unable to map buffer '%s', overrunning the size of the buffer.",
                request.m_buffer->GetName().GetCStr());
            return false;
        }
        return true;
    }

    // Frame processing restricts device-heap pools only. A host-heap pool passes at once, without
    // the base being asked.
    bool DeviceBufferPool::ValidateNotProcessingFrame() const
    {
        return !IsDeviceHeap() || DeviceResourcePool::ValidateNotProcessingFrame();
    }

    // The callback captures its arguments by reference, so it may run only during this call.
    ResultCode DeviceBufferPool::Init(Device& device, const BufferPoolDescriptor& descriptor)
    {
        return DeviceResourcePool::Init(device, descriptor,
            [this, &device, &descriptor]()
            {
                if (!ValidatePoolDescriptor(descriptor))
                {
                    return ResultCode::InvalidArgument;
                }
                // Stored after the check, so a refused descriptor leaves the old one in place, and
                // before the hook, so InitInternal can already read the pool's own descriptor.
                m_descriptor = descriptor;
                return InitInternal(device, descriptor);
            });
    }

    // Success means that the buffer is registered and that initial data, if given, has been
    // copied. The copy takes the descriptor's full byte count, so m_initialBytes must point to at
    // least that many readable bytes.
    ResultCode DeviceBufferPool::InitBuffer(const DeviceBufferInitRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceBufferPool: InitBuffer");
        if (!ValidateInitRequest(request))
        {
            return ResultCode::InvalidArgument;
        }
        DeviceBuffer& buffer = *request.m_buffer;
        const BufferDescriptor& descriptor = request.m_descriptor;
        // The last argument tells the hook whether the descriptor names an owner device at all,
        // which an optional index without a value does not.
        const ResultCode result = DeviceBufferPoolBase::InitBuffer(&buffer, descriptor,
            [this, &buffer, &descriptor]() { return InitBufferInternal(buffer, descriptor, descriptor.m_ownerDeviceIndex.has_value()); });
        if (result != ResultCode::Success || !request.m_initialBytes)
        {
            return result;
        }

        // The upload goes straight to the hooks: it is not an open map of the caller's.
        DeviceBufferMapRequest mapRequest(buffer, 0, descriptor.m_byteCount);
        DeviceBufferMapResponse mapResponse;
        const ResultCode mapResult = MapBufferInternal(mapRequest, mapResponse);
        // A map that succeeds without handing out a pointer has nowhere to put the data: it fails the buffer too.
        if (mapResult != ResultCode::Success || mapResponse.m_mappedData == nullptr)
        {
            // The caller is told the buffer failed: left registered with memory but without its data, it would hold
            // that memory and refuse the caller's next Init of it.
            buffer.Shutdown();
            // The hook's own error is passed on. A success without a pointer must not be returned
            // as it is, or the caller would take the buffer for a filled one.
            if (mapResult != ResultCode::Success)
            {
                return mapResult;
            }
            VQ_Error("DeviceBufferPool", false, "Failed to map buffer '%s' for its initial data.", buffer.GetName().GetCStr());
            return ResultCode::Fail;
        }
        BufferCopy(mapResponse.m_mappedData, request.m_initialBytes, static_cast<size_t>(descriptor.m_byteCount));
        UnmapBufferInternal(buffer);
        return ResultCode::Success;
    }

    // The new buffer takes over the source's descriptor, so later maps of it are checked against
    // the source's byte count.
    ResultCode DeviceBufferPool::InitBufferCrossDevice(DeviceBuffer& buffer, DeviceBuffer& sourceBuffer)
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceBufferPool: InitBufferCrossDevice");
        return DeviceBufferPoolBase::InitBuffer(&buffer, sourceBuffer.GetDescriptor(),
            [this, &buffer, &sourceBuffer]() { return InitBufferCrossDeviceInternal(buffer, sourceBuffer); });
    }

    ResultCode DeviceBufferPool::OrphanBuffer(DeviceBuffer& buffer)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        // With validation on the pool must be on the host heap, and such a pool passes the frame
        // test anyway. With validation off the heap is not checked, so the frame test is made
        // instead.
        if (Validation::s_isEnabled)
        {
            if (!ValidateIsHostHeap())
            {
                return ResultCode::InvalidOperation;
            }
        }
        else if (!ValidateNotProcessingFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(&buffer))
        {
            return ResultCode::InvalidArgument;
        }
        VQ_PROFILE_SCOPE(RHI, "DeviceBufferPool::OrphanBuffer");
        return OrphanBufferInternal(buffer);
    }

    ResultCode DeviceBufferPool::MapBuffer(const DeviceBufferMapRequest& request, DeviceBufferMapResponse& response)
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceBufferPool: MapBuffer");
        if (!ValidateIsInitialized() || !ValidateNotProcessingFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_buffer) || !ValidateMapRequest(request))
        {
            return ResultCode::InvalidArgument;
        }
        const ResultCode result = MapBufferInternal(request, response);
        // ValidateMapRequest has refused a null buffer by now, so the dereference holds. The count
        // follows the pointer and not the result code: a map that handed out null is not counted.
        ValidateBufferMap(*request.m_buffer, response.m_mappedData != nullptr);
        return result;
    }

    void DeviceBufferPool::UnmapBuffer(DeviceBuffer& buffer)
    {
        // The order matters: ValidateBufferUnmap takes one off the open-map counts, so it runs
        // last, when no other check can still refuse the unmap.
        if (ValidateIsInitialized() && ValidateNotProcessingFrame() && ValidateIsRegistered(&buffer) && ValidateBufferUnmap(buffer))
        {
            UnmapBufferInternal(buffer);
        }
    }

    // Hands the request on unchanged once the pool and the buffer pass. A back end that does not
    // override StreamBufferInternal answers Unimplemented.
    ResultCode DeviceBufferPool::StreamBuffer(const DeviceBufferStreamRequest& request)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_buffer))
        {
            return ResultCode::InvalidArgument;
        }
        return StreamBufferInternal(request);
    }

    // Open maps are reported but do not hold up the frame: the base is called either way.
    // Host-heap pools may stay mapped across frames.
    void DeviceBufferPool::OnFrameBegin()
    {
        if (Validation::s_isEnabled && m_mapCount.load() != 0 && IsDeviceHeap())
        {
            VQ_Error("DeviceBufferPool", false,
                "There are currently buffers mapped on buffer pool '%s'. All buffers must be unmapped when the frame is processing.",
                GetName().GetCStr());
        }
        DeviceResourcePool::OnFrameBegin();
    }

    ResultCode DeviceBufferPool::StreamBufferInternal(const DeviceBufferStreamRequest&)
    {
        return ResultCode::Unimplemented;
    }

    // The two ranges must not overlap, and both must span byteCount bytes.
    void DeviceBufferPool::BufferCopy(void* destination, const void* source, size_t byteCount)
    {
        std::memcpy(destination, source, byteCount);
    }
} // namespace VQ::RHI
