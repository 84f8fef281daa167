#pragma once
// The XR rendering interface a host registers with the hardware-interface
// system. The system only stores it; XR swap chains ask it which of their
// images is to be rendered to now.

#include <cstdint>

namespace VQ::RHI
{
    class XRRenderingInterface
    {
    public:
        virtual ~XRRenderingInterface() = default;

        //! The image of the XR view's swap chain to render to now.
        virtual uint32_t GetCurrentImageIndex(uint32_t xrSwapChainIndex) const = 0;
        //! Whether the XR system decides if a viewport's default (non-XR) pipeline renders.
        virtual bool GovernsDefaultPipeline() const { return false; }
        //! When it governs it: whether the default pipeline renders now.
        virtual bool IsDefaultPipelineEnabled() const { return true; }
    };
} // namespace VQ::RHI
