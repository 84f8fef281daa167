#pragma once
// The XR rendering interface a host registers with the hardware-interface
// system. The system only stores it; XR swap chains ask it which of their
// images is to be rendered to now, and the pipeline system brings the display
// up through it. No XR back end ships with the system: the start-up calls
// answer Unimplemented unless a back end overrides them.

#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class Device;

    //! What an XR back end needs to know of the device it renders with.
    class XRDeviceDescriptor : public VQStd::intrusive_base
    {
    public:
        const Device* m_device = nullptr;
    };

    //! The settings of the XR session a back end opens; it carries none of its own.
    class XRSessionDescriptor : public VQStd::intrusive_base
    {
    };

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

        //! Start-up, in this order; Success (0) or the reason it failed.
        virtual ResultCode InitXRDevice([[maybe_unused]] const XRDeviceDescriptor& descriptor) { return ResultCode::Unimplemented; }
        virtual ResultCode InitXRSession([[maybe_unused]] const XRSessionDescriptor& descriptor) { return ResultCode::Unimplemented; }
        virtual ResultCode InitXRSwapChain() { return ResultCode::Unimplemented; }
    };
} // namespace VQ::RHI
