#pragma once
// The programmable stages of a pipeline, and sets of them.

#include <Lumora/RHI.Reflect/Base.h>

namespace VQ::RHI
{
    enum class ShaderStage : uint32_t
    {
        Vertex = 0,
        Geometry,
        Fragment,
        Compute,
        RayTracing,
        Count,
        Unknown = 0xFFFFFFFF
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderStage, "ShaderStage")

    //! Bit 1 << stage for each stage in the set.
    enum class ShaderStageMask : uint32_t
    {
        None = 0,
        Vertex = 1u << static_cast<uint32_t>(ShaderStage::Vertex),
        Geometry = 1u << static_cast<uint32_t>(ShaderStage::Geometry),
        Fragment = 1u << static_cast<uint32_t>(ShaderStage::Fragment),
        Compute = 1u << static_cast<uint32_t>(ShaderStage::Compute),
        RayTracing = 1u << static_cast<uint32_t>(ShaderStage::RayTracing),
        All = Vertex | Geometry | Fragment | Compute | RayTracing
    };
    VQ_RHI_BITWISE_OPERATORS(ShaderStageMask)
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ShaderStageMask, "ShaderStageMask")
} // namespace VQ::RHI
