#pragma once
// A swap chain used by the scopes of one frame: its resource is the image that
// was current when the swap chain was imported.

#include <Lumora/RHI/ImageFrameAttachment.h>
#include <Lumora/RHI/SwapChain.h>

#include <VqCore/Memory/PoolAllocator.h>

namespace VQ::RHI
{
    class SwapChainFrameAttachment final : public ImageFrameAttachment
    {
    public:
        VQ_RTTI(SwapChainFrameAttachment, "{6DBAE3A9-45F9-4B0A-AFF4-0965C456D4C0}", ImageFrameAttachment);
        VQ_CLASS_ALLOCATOR(SwapChainFrameAttachment, VQ::PoolAllocator)

        SwapChainFrameAttachment(const AttachmentId& attachmentId, Ptr<SwapChain> swapChain);

        SwapChain* GetSwapChain() { return m_swapChain.get(); }
        const SwapChain* GetSwapChain() const { return m_swapChain.get(); }

    private:
        Ptr<SwapChain> m_swapChain;
    };
} // namespace VQ::RHI
