#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferPoolBase.h>

namespace VQ::RHI
{
    ResultCode BufferPoolBase::InitBuffer(Buffer* buffer, const BufferDescriptor& descriptor, const PlatformMethod& platformInitResourceMethod)
    {
        buffer->SetDescriptor(descriptor);
        return InitResource(buffer, platformInitResourceMethod);
    }
} // namespace VQ::RHI
