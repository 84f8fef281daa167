#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferView.h>

namespace VQ::RHI
{
    Ptr<BufferView> Buffer::GetBufferView(const BufferViewDescriptor& descriptor) const
    {
        Ptr<ResourceView> view = GetResourceView(descriptor);
        return Ptr<BufferView>(static_cast<BufferView*>(view.get()));
    }
} // namespace VQ::RHI
