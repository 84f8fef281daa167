#pragma once
// A buffer on every device of its mask: one DeviceBuffer per device index.
// This is the part that multi-device views and shader resource groups read:
// the descriptor and the device buffer of an index. The buffer pool that
// creates it fills the descriptor.

#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/Resource.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class BufferView;

    class Buffer : public Resource
    {
    public:
        VQ_RTTI(Buffer, "{06C8E0B2-7D9F-4EA3-9C51-1B3D5F7A9C24}", Resource);

        void SetDescriptor(const BufferDescriptor& descriptor) { m_descriptor = descriptor; }
        const BufferDescriptor& GetDescriptor() const { return m_descriptor; }
        HashValue64 GetHash() const { return m_descriptor.GetHash(HashValue64{ 0 }); }

        //! The device buffer of the index; null, with the error, when the buffer has none there.
        Ptr<DeviceBuffer> GetDeviceBuffer(int deviceIndex) const { return GetDeviceObject<DeviceBuffer>(deviceIndex); }

        //! The cached multi-device view of the descriptor.
        Ptr<BufferView> GetBufferView(const BufferViewDescriptor& descriptor) const;

        //! Drops every device buffer; the device mask stays as it is.
        void Invalidate();

        //! The GPU address of the device buffer of each device of the mask.
        VQStd::unordered_map<int, uint64_t> GetDeviceAddress() const;

        void Shutdown() override { Resource::Shutdown(); }

    protected:
        Buffer() = default;
        // The transient attachment pool makes and fills the transient ones; a TLAS
        // wraps the buffers of its devices in one.
        friend class TransientAttachmentPool;
        friend class RayTracingTlas;
        // The pool creates, replaces and drops the device buffers as masks change.
        friend class BufferPool;

    private:
        BufferDescriptor m_descriptor;
    };
} // namespace VQ::RHI
