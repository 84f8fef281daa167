#pragma once
// A device pool of buffers, made with a BufferPoolDescriptor that fixes the
// heap its buffers live in, how the CPU may touch them and their bind flags.
// This class holds the validation, the map counting and the calling order;
// the back end does the memory work in the Internal hooks. Device-heap pools
// may map and unmap only outside a frame's processing, and must have no
// buffer mapped when a frame begins.

#include <Lumora/RHI/BufferPoolRequests.h>
#include <Lumora/RHI/DeviceBufferInitRequest.h>
#include <Lumora/RHI/DeviceBufferPoolBase.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <cstddef>

namespace VQ::RHI
{
    class DeviceBufferPool : public DeviceBufferPoolBase
    {
    public:
        VQ_RTTI(DeviceBufferPool, "{9F3C1A58-4E27-4B6D-8C05-D2A71E6B9F40}", DeviceBufferPoolBase);

        //! InvalidArgument when the descriptor fails validation; else the back end's result.
        ResultCode Init(Device& device, const BufferPoolDescriptor& descriptor);

        //! Registers the buffer and, with initial data, uploads it through one map of the whole buffer.
        ResultCode InitBuffer(const DeviceBufferInitRequest& request);
        //! The buffer takes the source's descriptor and reaches the source's memory (owner device).
        ResultCode InitBufferCrossDevice(DeviceBuffer& buffer, DeviceBuffer& sourceBuffer);
        //! New memory for the buffer; host-heap pools only while validation is on.
        ResultCode OrphanBuffer(DeviceBuffer& buffer);
        ResultCode MapBuffer(const DeviceBufferMapRequest& request, DeviceBufferMapResponse& response);
        void UnmapBuffer(DeviceBuffer& buffer);
        ResultCode StreamBuffer(const DeviceBufferStreamRequest& request);

        const BufferPoolDescriptor& GetDescriptor() const override { return m_descriptor; }

        bool ValidatePoolDescriptor(const BufferPoolDescriptor& descriptor) const;
        bool ValidateInitRequest(const DeviceBufferInitRequest& request) const;
        bool ValidateIsHostHeap() const;
        bool ValidateMapRequest(const DeviceBufferMapRequest& request) const;
        //! Device-heap pools: not while the frame is processed; host-heap pools always pass.
        bool ValidateNotProcessingFrame() const;

    protected:
        DeviceBufferPool() = default;

        void OnFrameBegin() override;

        virtual ResultCode InitInternal(Device& device, const BufferPoolDescriptor& descriptor) = 0;
        virtual ResultCode InitBufferInternal(DeviceBuffer& buffer, const BufferDescriptor& descriptor, bool hasOwnerDevice) = 0;
        virtual ResultCode InitBufferCrossDeviceInternal(DeviceBuffer& buffer, DeviceBuffer& sourceBuffer) = 0;
        virtual ResultCode OrphanBufferInternal(DeviceBuffer& buffer) = 0;
        virtual ResultCode MapBufferInternal(const DeviceBufferMapRequest& request, DeviceBufferMapResponse& response) = 0;
        virtual void UnmapBufferInternal(DeviceBuffer& buffer) = 0;
        virtual ResultCode StreamBufferInternal(const DeviceBufferStreamRequest& request);
        //! Copies into mapped memory; a back end may replace it.
        virtual void BufferCopy(void* destination, const void* source, size_t byteCount);

    private:
        friend class BufferPool;

        bool IsDeviceHeap() const { return m_descriptor.m_heapMemoryLevel == HeapMemoryLevel::Device; }

        BufferPoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
