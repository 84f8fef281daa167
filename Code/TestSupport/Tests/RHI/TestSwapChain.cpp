/*
 * Stands in for a platform swap chain by writing each hook to the call log and answering from the
 * optional values a test has set. The log's result is what the initialisation and resize hooks
 * return, which is how a test makes them fail.
 */
#include <RHI/TestResources.h>
#include <RHI/TestSwapChain.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    ResultCode TestDeviceSwapChain::InitInternal(Device& device, const SwapChainDescriptor&, SwapChainDimensions* nativeDimensions)
    {
        // Only the width is overwritten; the other dimensions stay as the caller filled them in.
        if (m_nativeWidth)
        {
            nativeDimensions->m_imageWidth = *m_nativeWidth;
        }
        return m_log.Record("SwapChain" + std::to_string(device.GetDeviceIndex()) + ".InitInternal");
    }

    ResultCode TestDeviceSwapChain::InitImageInternal(const InitImageRequest& request)
    {
        return m_log.Record(CallName("SwapChain", *this, "InitImageInternal") + " " + std::to_string(request.m_imageIndex));
    }

    ResultCode TestDeviceSwapChain::ResizeInternal(const SwapChainDimensions&, SwapChainDimensions* nativeDimensions)
    {
        if (m_nativeWidth)
        {
            nativeDimensions->m_imageWidth = *m_nativeWidth;
        }
        return m_log.Record(CallName("SwapChain", *this, "ResizeInternal"));
    }

    // By default the index wraps round: with three images, after image 2 comes (2 + 1) % 3 = 0.
    uint32_t TestDeviceSwapChain::PresentInternal()
    {
        // Answered before the call is recorded: an action run on it may let go of this swap chain.
        const uint32_t next = m_nextImageIndex ? *m_nextImageIndex : (GetCurrentImageIndex() + 1) % GetImageCount();
        m_log.Record(CallName("SwapChain", *this, "PresentInternal"));
        return next;
    }

    void TestDeviceSwapChain::SetVerticalSyncIntervalInternal(uint32_t previousVerticalSyncInterval)
    {
        m_log.Record(CallName("SwapChain", *this, "SetVerticalSyncIntervalInternal") + " " + std::to_string(previousVerticalSyncInterval));
    }

    bool TestDeviceSwapChain::ProcessRecreation()
    {
        m_log.Record(CallName("SwapChain", *this, "ProcessRecreation"));
        if (!m_recreateAs)
        {
            return false;
        }
        // Copied out because reset destroys the stored value. The request is used up before Resize
        // runs, so a failed resize returns false and is not retried by the next call.
        const SwapChainDimensions dimensions = *m_recreateAs;
        m_recreateAs.reset();
        return Resize(dimensions) == ResultCode::Success;
    }
} // namespace VqTest::Rhi
