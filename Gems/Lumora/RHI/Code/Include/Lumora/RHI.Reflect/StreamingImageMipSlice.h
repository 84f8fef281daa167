#pragma once
// The upload data of one mip level of a streaming image, as image mip-chain
// products hand it to the streaming pools: its layout and where the texels of
// each array slice lie. The pools read it during a call and keep nothing.

#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    //! The texels of one array slice of a mip level.
    struct StreamingImageSubresourceData
    {
        const void* m_data = nullptr;
    };

    //! The upload data of one mip level: its layout and one entry per array slice.
    struct StreamingImageMipSlice
    {
        VQStd::vector<StreamingImageSubresourceData> m_subresources;
        DeviceImageSubresourceLayout m_subresourceLayout;
    };
} // namespace VQ::RHI
