#pragma once
// A buffer pool over several devices: one DeviceBufferPool per device of its
// mask, made through the factory at Init, and every buffer operation forwarded
// to the device pools of the buffer's devices in ascending device order,
// stopping at the first failure. A buffer with an owner device keeps its
// memory there; its other devices reach it through cross-device
// initialisation.

#include <Lumora/RHI/BufferPoolBase.h>
#include <Lumora/RHI/BufferPoolRequests.h>
#include <Lumora/RHI/DeviceBufferPool.h>

namespace VQ::RHI
{
    class Buffer;

    class BufferPool final : public BufferPoolBase
    {
    public:
        VQ_RTTI(BufferPool, "{2D84B6E1-0F93-4A7C-B5E2-6C19D8A4F3B7}", BufferPoolBase);

        BufferPool() = default;

        using ResourcePool::Init;
        //! One device pool per device of the descriptor's mask; on failure none is kept and the mask is 0.
        ResultCode Init(const BufferPoolDescriptor& descriptor);
        ResultCode InitBuffer(const BufferInitRequest& request);
        //! Adds the devices the request's mask gains and drops those it loses.
        ResultCode UpdateBufferDeviceMask(const BufferDeviceMaskRequest& request);
        //! Gives every device buffer of the buffer new memory through its device pool (host-heap
        //! pools only while validation is on), so the caller can write it anew at once.
        ResultCode OrphanBuffer(Buffer& buffer);
        ResultCode MapBuffer(const BufferMapRequest& request, BufferMapResponse& response);
        void UnmapBuffer(Buffer& buffer);
        ResultCode StreamBuffer(const BufferStreamRequest& request);

        const BufferPoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        void SetDescriptor(const BufferPoolDescriptor& descriptor) { m_descriptor = descriptor; }

        //! The device pool of the index, null when there is none.
        Ptr<DeviceBufferPool> GetDeviceBufferPool(int deviceIndex) const;
        //! Stores the device pool of the index, replacing any earlier one; for initialising code.
        void SetDeviceBufferPool(int deviceIndex, const Ptr<DeviceBufferPool>& devicePool) { m_deviceObjects[deviceIndex] = devicePool.get(); }

        bool ValidatePoolDescriptor(const BufferPoolDescriptor& descriptor) const;
        bool ValidateInitRequest(const BufferInitRequest& request) const;
        bool ValidateIsHostHeap() const;
        bool ValidateMapRequest(const BufferMapRequest& request) const;

        void Shutdown() override { ResourcePool::Shutdown(); }

    private:
        // The descriptor-setting step the request form ends in.
        using BufferPoolBase::InitBuffer;

        BufferPoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
