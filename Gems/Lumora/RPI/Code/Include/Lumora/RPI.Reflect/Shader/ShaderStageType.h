#pragma once
// The stage a shader entry point is compiled for, as shader sources name it.
// Stored by name, so the numbers may not change.

#include <Lumora/RHI.Reflect/Base.h>

namespace VQ::RPI
{
    enum class ShaderStageType : uint32_t
    {
        Vertex = 0,
        Geometry = 1,
        TessellationControl = 2,
        TessellationEvaluation = 3,
        Fragment = 4,
        Compute = 5,
        RayTracing = 6,
    };
    constexpr uint32_t ShaderStageTypeCount = 7;

    VQ_RHI_ENUM_TYPE_INFO(ShaderStageType, "RPI::ShaderStageType", "{A6408508-748B-4963-B618-E1E6ECA3629A}")

    //! The stage's name; "<Unknown>", after the assertion "Unhandled type", for any other value.
    const char* ToString(ShaderStageType type);

    //! Registers (or, while the context removes reflection, unregisters) the enum with a serialize context.
    void ReflectShaderStageType(VQ::ReflectContext* context);
} // namespace VQ::RPI
