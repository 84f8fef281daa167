#pragma once
// How a swap chain is made: its images' count, size and format, the vertical
// sync interval, and (not stored) the native window, the attachment id the
// frame graph imports it under, the XR view it belongs to and the scaling mode.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/Name/Name.h>

namespace VQ::RHI
{
    struct SwapChainDimensions
    {
        VQ_TYPE_INFO(SwapChainDimensions, "{1B1D266F-15FA-4EA6-B28C-B87467844617}")
        static void Reflect(VQ::ReflectContext* context);

        uint32_t m_imageCount = 0;
        uint32_t m_imageWidth = 0;
        uint32_t m_imageHeight = 0;
        Format m_imageFormat = Format::Unknown;
    };

    struct SwapChainDescriptor : ResourcePoolDescriptor
    {
        VQ_RTTI(SwapChainDescriptor, "{214C7DD0-C380-45B6-8021-FD0C43CF5C05}", ResourcePoolDescriptor)
        //! Registers SwapChainDimensions too.
        static void Reflect(VQ::ReflectContext* context);

        SwapChainDimensions m_dimensions;
        uint32_t m_verticalSyncInterval = 0;
        Handle<uint64_t> m_window;
        VQ::Name m_attachmentId;
        bool m_isXrSwapChain = false;
        uint32_t m_xrSwapChainIndex = 0;
        uint32_t m_scalingMode = 0;
    };
} // namespace VQ::RHI
