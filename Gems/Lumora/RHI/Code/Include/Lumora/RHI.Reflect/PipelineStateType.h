#pragma once
// The kinds of pipeline state: draw, dispatch and ray tracing. Shader
// products store the kind their shader compiles to as its number.

#include <cstdint>

namespace VQ::RHI
{
    enum class PipelineStateType : uint32_t
    {
        Draw = 0,
        Dispatch,
        RayTracing,
        //! No type yet: a pipeline state before its first successful Init.
        Count
    };
} // namespace VQ::RHI
