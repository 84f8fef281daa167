#pragma once
// The capabilities a device offers for a data format, as a 32-bit set.

#include <Lumora/RHI.Reflect/Base.h>

#include <cstdint>

namespace VQ::RHI
{
    enum class FormatCapabilities : uint32_t
    {
        None = 0,
        RenderTarget = 1u << 2,
        DepthStencil = 1u << 3,
        Sample = 1u << 5,
        TypedLoadBuffer = 1u << 6,
        TypedStoreBuffer = 1u << 7
    };
    VQ_RHI_BITWISE_OPERATORS(FormatCapabilities)
} // namespace VQ::RHI
