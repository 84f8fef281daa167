#pragma once
// The JSON source of a render pipeline's resource pool: which kind of pool,
// its budget and the heap, host access and bind flags of its buffers or
// images. The whole file format is the reflection: JSON keys are the
// serialized field names.

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::RPI
{
    enum class ResourcePoolAssetType : uint8_t
    {
        BufferPool = 0,
        ImagePool = 1,
        StreamingImagePool = 2,
        Unknown = 3,
    };

    VQ_RHI_ENUM_TYPE_INFO(ResourcePoolAssetType, "RPI::ResourcePoolAssetType", "{85489123-A486-4BAD-BC43-DBDDE0B1E02C}")

    struct ResourcePoolSourceData
    {
        VQ_TYPE_INFO(ResourcePoolSourceData, "{26910DC2-B984-4DAD-9BC9-0E1DD44E08DC}")
        VQ_CLASS_ALLOCATOR(ResourcePoolSourceData, VQ::SystemAllocator)

        //! Registers the pool type enumeration too; the hardware interface's enumerations are its own to reflect.
        static void Reflect(VQ::ReflectContext* context);

        ResourcePoolAssetType m_poolType = ResourcePoolAssetType::Unknown;
        VQStd::string m_poolName = "Unknown";
        uint64_t m_budgetInBytes = 0;
        VQ::RHI::HeapMemoryLevel m_heapMemoryLevel = VQ::RHI::HeapMemoryLevel::Device;
        VQ::RHI::HostMemoryAccess m_hostMemoryAccess = VQ::RHI::HostMemoryAccess::Write;
        VQ::RHI::BufferBindFlags m_bufferPoolBindFlags = VQ::RHI::BufferBindFlags::None;
        VQ::RHI::ImageBindFlags m_imagePoolBindFlags = VQ::RHI::ImageBindFlags::Color;
    };
} // namespace VQ::RPI
