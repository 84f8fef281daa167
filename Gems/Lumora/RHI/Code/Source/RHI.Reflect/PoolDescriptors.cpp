/*
 * Registers the image, streaming image and buffer pool descriptors for serialization. Each
 * registration names ResourcePoolDescriptor as the base class, so only the members a descriptor
 * adds itself are listed here.
 */
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void ImagePoolDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ImagePoolDescriptor, ResourcePoolDescriptor>()->Version(1)->Field("m_bindFlags", &ImagePoolDescriptor::m_bindFlags);
        }
    }

    void StreamingImagePoolDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // This type lists no fields of its own; the registration still ties it to its base and
            // gives it a version.
            serializeContext->Class<StreamingImagePoolDescriptor, ResourcePoolDescriptor>()->Version(1);
        }
    }

    void BufferPoolDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The two enums are registered next to the class whose fields use them. Each value is
            // paired with a name, so a new enumerator has to be added to this list as well.
            serializeContext->Enum<HeapMemoryLevel>()->Value("Host", HeapMemoryLevel::Host)->Value("Device", HeapMemoryLevel::Device);
            serializeContext->Enum<HostMemoryAccess>()->Value("Write", HostMemoryAccess::Write)->Value("Read", HostMemoryAccess::Read);
            serializeContext->Class<BufferPoolDescriptor, ResourcePoolDescriptor>()
                ->Version(2)
                ->Field("m_heapMemoryLevel", &BufferPoolDescriptor::m_heapMemoryLevel)
                ->Field("m_hostMemoryAccess", &BufferPoolDescriptor::m_hostMemoryAccess)
                ->Field("m_bindFlags", &BufferPoolDescriptor::m_bindFlags)
                ->Field("m_largestPooledAllocationSizeInBytes", &BufferPoolDescriptor::m_largestPooledAllocationSizeInBytes);
        }
    }
} // namespace VQ::RHI
