/*
 * Keeps a vector of host bytes per buffer and lets the call log decide whether a hook succeeds
 * before those bytes are touched. Initialising a buffer creates its entry, map and stream requests
 * work on it, and shutting the resource down erases it. The pool's mutex guards both the entries
 * and the held fences. It is never held while the log, a test's callback or a fence signal runs,
 * since these may lead back into the pool.
 */
#include <RHI/TestBufferPool.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceBuffer.h>

#include <cstring>
#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    std::string TestDeviceBufferPool::Call(const char* hook) const
    {
        // The index is -1 until the pool is initialised, because there is no device to ask yet:
        // "BufferPool-1.MapBufferInternal" before, "BufferPool0.MapBufferInternal" on device 0
        // after.
        return "BufferPool" + std::to_string(IsInitialized() ? GetDevice().GetDeviceIndex() : -1) + "." + hook;
    }

    std::vector<uint8_t> TestDeviceBufferPool::Memory(const DeviceBuffer& buffer) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_memory.find(&buffer);
        return found == m_memory.end() ? std::vector<uint8_t>{} : found->second;
    }

    ResultCode TestDeviceBufferPool::InitInternal(Device& device, const BufferPoolDescriptor&)
    {
        // Takes the index from the argument rather than through Call, which relies on the pool
        // already being initialised.
        return m_log.Record("BufferPool" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }

    ResultCode TestDeviceBufferPool::InitBufferInternal(DeviceBuffer& buffer, const BufferDescriptor& descriptor, bool hasOwnerDevice)
    {
        // The suffix is part of the text the log matches, so a failure for a buffer with an owner
        // device must be set on "BufferPool0.InitBufferInternal owned".
        const ResultCode result = m_log.Record(Call("InitBufferInternal") + (hasOwnerDevice ? " owned" : ""));
        if (result == ResultCode::Success)
        {
            std::lock_guard lock(m_mutex);
            m_memory[&buffer].assign(static_cast<size_t>(descriptor.m_byteCount), 0);
        }
        return result;
    }

    ResultCode TestDeviceBufferPool::InitBufferCrossDeviceInternal(DeviceBuffer& buffer, DeviceBuffer& sourceBuffer)
    {
        (void)buffer;
        return m_log.Record(Call("InitBufferCrossDeviceInternal") + " from " + std::to_string(sourceBuffer.GetDevice().GetDeviceIndex()));
    }

    ResultCode TestDeviceBufferPool::OrphanBufferInternal(DeviceBuffer& buffer)
    {
        const ResultCode result = m_log.Record(Call("OrphanBufferInternal"));
        if (result == ResultCode::Success)
        {
            std::lock_guard lock(m_mutex);
            std::vector<uint8_t>& memory = m_memory[&buffer];
            // Zeroes the bytes but keeps the size.
            memory.assign(memory.size(), 0);
        }
        return result;
    }

    ResultCode TestDeviceBufferPool::MapBufferInternal(const DeviceBufferMapRequest& request, DeviceBufferMapResponse& response)
    {
        const ResultCode result = m_log.Record(Call("MapBufferInternal"));
        if (result == ResultCode::Success && !m_mapsToNothing)
        {
            std::lock_guard lock(m_mutex);
            // The pointer is used after the lock is gone; it stays good until the buffer's entry
            // is erased or its vector reallocated.
            response.m_mappedData = m_memory[request.m_buffer].data() + request.m_offset;
        }
        return result;
    }

    void TestDeviceBufferPool::UnmapBufferInternal(DeviceBuffer&)
    {
        m_log.Record(Call("UnmapBufferInternal"));
    }

    ResultCode TestDeviceBufferPool::StreamBufferInternal(const DeviceBufferStreamRequest& request)
    {
        if (!m_streamingSupported)
        {
            return DeviceBufferPool::StreamBufferInternal(request);
        }
        const ResultCode result = m_log.Record(Call("StreamBufferInternal"));
        if (result == ResultCode::Success && request.m_source)
        {
            std::lock_guard lock(m_mutex);
            std::vector<uint8_t>& memory = m_memory[request.m_buffer];
            // With 16 bytes of memory, offset 8 and size 8 end at 16 and are copied; offset 12 and
            // size 8 end at 20 and nothing is copied.
            if (request.m_offset + request.m_size <= memory.size())
            {
                std::memcpy(memory.data() + request.m_offset, request.m_source, static_cast<size_t>(request.m_size));
            }
        }
        // A request the log fails leaves its fence unsignalled, held or not.
        if (result == ResultCode::Success && request.m_completionFence)
        {
            if (m_streamCompletionHeld)
            {
                std::lock_guard lock(m_mutex);
                m_heldFences.emplace_back(request.m_completionFence);
            }
            else
            {
                request.m_completionFence->SignalOnCpu();
            }
        }
        return result;
    }

    void TestDeviceBufferPool::CompleteHeldStreams()
    {
        std::vector<Ptr<DeviceFence>> fences;
        {
            std::lock_guard lock(m_mutex);
            // Swapping empties the list, so each held entry is signalled once, and requests served
            // meanwhile wait for the next call.
            fences.swap(m_heldFences);
        }
        for (const Ptr<DeviceFence>& fence : fences)
        {
            fence->SignalOnCpu();
        }
    }

    void TestDeviceBufferPool::ShutdownResourceInternal(DeviceResource& resource)
    {
        // Runs before the erase, so the callback can still read the buffer's bytes through Memory.
        if (m_onShutdownResource)
        {
            m_onShutdownResource();
        }
        std::lock_guard lock(m_mutex);
        m_memory.erase(&resource);
    }
} // namespace VqTest::Rhi
