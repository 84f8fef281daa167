#pragma once
// The test back end's device buffer pool. Each hook records
// "BufferPool<device index>.<Hook>" (cross-device initialisation adds
// " from <source device index>") and fails on request. Buffers get host
// memory of their descriptor's size, so maps hand out real bytes that tests
// read back; a failed map hands out none. Streaming is not offered
// (Unimplemented) unless a test switches it on; a served stream request
// signals its fence at once, or, while completion is held, when the test
// completes the held streams.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/DeviceFence.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace VqTest::Rhi
{
    class TestDeviceBufferPool final : public VQ::RHI::DeviceBufferPool
    {
    public:
        explicit TestDeviceBufferPool(TestCallLog& log)
            : m_log(log)
        {
        }

        //! The bytes of the buffer's memory (those of its source for a cross-device buffer).
        std::vector<uint8_t> Memory(const VQ::RHI::DeviceBuffer& buffer) const;
        void SetStreamingSupported(bool supported) { m_streamingSupported = supported; }
        //! While set, a map that the log lets succeed hands out no pointer, as a back end out of address space may.
        void SetMapsToNothing(bool nothing) { m_mapsToNothing = nothing; }
        //! While held, served stream requests keep their fences unsignalled until CompleteHeldStreams.
        void SetStreamCompletionHeld(bool held) { m_streamCompletionHeld = held; }
        //! Signals the fences of the stream requests served while completion was held.
        void CompleteHeldStreams();
        //! Counts this frame's transfers into and out of the pool, as a back end does when it copies.
        void RecordTransfers(uint64_t pulledBytes, uint64_t pushedBytes)
        {
            m_memoryUsage.m_transferPull.m_bytesPerFrame += pulledBytes;
            ++m_memoryUsage.m_transferPull.m_accessesPerFrame;
            m_memoryUsage.m_transferPush.m_bytesPerFrame += pushedBytes;
            ++m_memoryUsage.m_transferPush.m_accessesPerFrame;
        }

        //! Run, outside the pool's lock, as each buffer of the pool is shut down; empty for none.
        std::function<void()> m_onShutdownResource;

    private:
        std::string Call(const char* hook) const;

        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::BufferPoolDescriptor& descriptor) override;
        VQ::RHI::ResultCode InitBufferInternal(VQ::RHI::DeviceBuffer& buffer, const VQ::RHI::BufferDescriptor& descriptor, bool hasOwnerDevice) override;
        VQ::RHI::ResultCode InitBufferCrossDeviceInternal(VQ::RHI::DeviceBuffer& buffer, VQ::RHI::DeviceBuffer& sourceBuffer) override;
        VQ::RHI::ResultCode OrphanBufferInternal(VQ::RHI::DeviceBuffer& buffer) override;
        VQ::RHI::ResultCode MapBufferInternal(const VQ::RHI::DeviceBufferMapRequest& request, VQ::RHI::DeviceBufferMapResponse& response) override;
        void UnmapBufferInternal(VQ::RHI::DeviceBuffer& buffer) override;
        VQ::RHI::ResultCode StreamBufferInternal(const VQ::RHI::DeviceBufferStreamRequest& request) override;
        void ShutdownResourceInternal(VQ::RHI::DeviceResource& resource) override;
        void ComputeFragmentation() const override {}

        TestCallLog& m_log;
        bool m_streamingSupported = false;
        bool m_mapsToNothing = false;
        bool m_streamCompletionHeld = false;
        std::vector<VQ::RHI::Ptr<VQ::RHI::DeviceFence>> m_heldFences;
        mutable std::mutex m_mutex;
        std::map<const VQ::RHI::DeviceResource*, std::vector<uint8_t>> m_memory;
    };
} // namespace VqTest::Rhi
