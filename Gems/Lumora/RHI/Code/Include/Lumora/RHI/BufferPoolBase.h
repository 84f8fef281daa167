#pragma once
// The base of the multi-device pools whose resources are buffers: a buffer
// joins such a pool with its descriptor already set, so every device buffer
// made for it afterwards is made from that descriptor.

#include <Lumora/RHI/ResourcePool.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>

namespace VQ::RHI
{
    class Buffer;

    class BufferPoolBase : public ResourcePool
    {
    public:
        VQ_RTTI(BufferPoolBase, "{4B7E19A2-C05D-4F83-9E61-2A8D7C3B0F54}", ResourcePool);

    protected:
        BufferPoolBase() = default;

        //! Gives the buffer the descriptor and registers it through the function.
        ResultCode InitBuffer(Buffer* buffer, const BufferDescriptor& descriptor, const PlatformMethod& platformInitResourceMethod);
    };
} // namespace VQ::RHI
