#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferPoolBase.h>

namespace VQ::RHI
{
    ResultCode BufferPoolBase::InitBuffer(Buffer* buffer, const BufferDescriptor& descriptor, const PlatformMethod& platformInitResourceMethod)
    {
        // Refused before the descriptor changes: a registered buffer's device memory keeps the old size.
        if (!ValidateIsUnregistered(buffer))
        {
            return ResultCode::InvalidArgument;
        }
        buffer->SetDescriptor(descriptor);
        return InitResource(buffer, platformInitResourceMethod);
    }
} // namespace VQ::RHI
