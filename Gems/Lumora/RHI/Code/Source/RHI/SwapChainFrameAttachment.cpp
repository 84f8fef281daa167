/*
 * Builds an image attachment on the swap chain's current image, read before the member takes the
 * pointer over.
 */
#include <Lumora/RHI/SwapChainFrameAttachment.h>

namespace VQ::RHI
{
    SwapChainFrameAttachment::SwapChainFrameAttachment(const AttachmentId& attachmentId, Ptr<SwapChain> swapChain)
        : ImageFrameAttachment(attachmentId, Ptr<Image>(swapChain ? swapChain->GetCurrentImage() : nullptr))
        , m_swapChain(std::move(swapChain))
    {
    }
} // namespace VQ::RHI
