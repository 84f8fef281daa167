#pragma once
// The descriptors of the image, streaming image and buffer pools: what each
// pool needs to allocate its resources beyond the base budget and devices.

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

namespace VQ::RHI
{
    enum class HeapMemoryLevel : uint32_t
    {
        Host = 0,
        Device,
        Count
    };
    VQ_RHI_ENUM_TYPE_INFO(HeapMemoryLevel, "HeapMemoryLevel", "{32192E65-98F5-4FC9-BF9E-4F99A85DBF72}")

    enum class HostMemoryAccess : uint32_t
    {
        Write = 0, //!< the host writes, the device reads
        Read       //!< the device writes, the host reads back
    };
    VQ_RHI_ENUM_TYPE_INFO(HostMemoryAccess, "HostMemoryAccess", "{27A01E51-4532-42B8-8135-9CF20F9AC119}")

    struct ImagePoolDescriptor : ResourcePoolDescriptor
    {
        VQ_RTTI(ImagePoolDescriptor, "{9828B912-7D7D-4443-8794-E10E0EF34269}", ResourcePoolDescriptor)
        static void Reflect(VQ::ReflectContext* context);

        ImageBindFlags m_bindFlags = ImageBindFlags::Color;
    };

    struct StreamingImagePoolDescriptor : ResourcePoolDescriptor
    {
        VQ_RTTI(StreamingImagePoolDescriptor, "{67F5A1DB-37B9-4959-A04F-4A7C939DD853}", ResourcePoolDescriptor)
        static void Reflect(VQ::ReflectContext* context);
    };

    struct BufferPoolDescriptor : ResourcePoolDescriptor
    {
        VQ_RTTI(BufferPoolDescriptor, "{53074556-41D1-4246-8BF0-E5B096997C65}", ResourcePoolDescriptor)
        //! Registers HeapMemoryLevel and HostMemoryAccess too.
        static void Reflect(VQ::ReflectContext* context);

        HeapMemoryLevel m_heapMemoryLevel = HeapMemoryLevel::Device;
        HostMemoryAccess m_hostMemoryAccess = HostMemoryAccess::Write;
        BufferBindFlags m_bindFlags = BufferBindFlags::None;
        //! Allocations above this size get memory of their own; 0 for none pooled.
        uint64_t m_largestPooledAllocationSizeInBytes = 0;
        HardwareQueueClassMask m_sharedQueueMask = HardwareQueueClassMask::All; //!< not stored
    };
} // namespace VQ::RHI
