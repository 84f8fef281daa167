#include <Lumora/RHI/BufferView.h>

namespace VQ::RHI
{
    BufferView::BufferView(const Buffer& buffer, const BufferViewDescriptor& descriptor)
        : ResourceView(buffer)
        , m_descriptor(descriptor)
    {
    }

    Ptr<ResourceView> ResourceViewCacheHelper<BufferViewDescriptor>::CreateView(const Resource& buffer, const BufferViewDescriptor& descriptor)
    {
        return new BufferView(static_cast<const Buffer&>(buffer), descriptor);
    }
} // namespace VQ::RHI
