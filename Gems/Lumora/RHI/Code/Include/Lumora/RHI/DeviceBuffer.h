#pragma once
// A buffer on one device. This is the part that views and shader resource
// groups read: its descriptor, and (from DeviceResource) its pool, frame
// attachment and version. The buffer pool that creates it fills the descriptor.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI.Reflect/BufferDescriptor.h>

namespace VQ::RHI
{
    class DeviceBuffer : public DeviceResource
    {
    public:
        VQ_RTTI(DeviceBuffer, "{B8E2D4F6-1A3C-4E57-9D0B-6C8F2A4E1D93}", DeviceResource);

        const BufferDescriptor& GetDescriptor() const { return m_descriptor; }

    protected:
        DeviceBuffer() = default;

        // Aliased heaps give the resources they place their descriptors.
        friend class AliasedHeap;

        void SetDescriptor(const BufferDescriptor& descriptor) { m_descriptor = descriptor; }

    private:
        BufferDescriptor m_descriptor;
    };
} // namespace VQ::RHI
