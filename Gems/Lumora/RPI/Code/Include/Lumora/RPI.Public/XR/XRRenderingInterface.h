#pragma once
// A head-mounted display's rendering side, registered with the pipeline
// system by an XR back end. No back end ships with the system; what the
// pipeline asks of one is listed here.

#include <Lumora/RHI.Reflect/Format.h>

#include <cstdint>

namespace VQ::RHI
{
    class XRRenderingInterface;
}

namespace VQ::RPI
{
    class XRRenderingInterface
    {
    public:
        virtual ~XRRenderingInterface() = default;

        //! The number of eye views the display renders (two for a headset).
        virtual uint32_t GetXRViewCount() const = 0;
        //! The hardware-interface side of the display, which the pipeline system registers with the RHI; may be null.
        virtual VQ::RHI::XRRenderingInterface* GetHardwareXRInterface() const = 0;
        //! The size and format of the swap chain an eye view presents into.
        virtual uint32_t GetSwapChainWidth(uint32_t viewIndex) const = 0;
        virtual uint32_t GetSwapChainHeight(uint32_t viewIndex) const = 0;
        virtual VQ::RHI::Format GetSwapChainFormat(uint32_t viewIndex) const = 0;
        //! Told at the start of a frame which eye view's swap-chain image the frame renders into (0 left, 1 right).
        virtual void AcquireSwapChainImage(uint32_t viewIndex) = 0;
    };
} // namespace VQ::RPI
