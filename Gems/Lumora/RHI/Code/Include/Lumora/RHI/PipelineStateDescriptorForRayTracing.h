#pragma once
// The pipeline-state description of one ray-tracing shader library: its
// pipeline layout, its specialisation constants and its shader function.
// Copies share the layout and the function.

#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI/SpecializationConstant.h>

#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderStageFunction.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    struct PipelineStateDescriptorForRayTracing
    {
        Ptr<PipelineLayoutDescriptor> m_pipelineLayoutDescriptor;
        VQStd::vector<SpecializationConstant> m_specializationData;
        Ptr<ShaderStageFunction> m_rayTracingFunction;
    };
} // namespace VQ::RHI
