#pragma once
// What a runtime material keeps per material pipeline of its type: its own
// copy of the pipeline's shaders (so options and enable flags are set per
// material) and the values of the pipeline's internal properties, which the
// material's properties and functors write and the pipeline's functors read.

#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <Lumora/RHI.Reflect/NameHasher.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    struct MaterialPipelineState
    {
        ShaderCollection m_shaderCollectionCopy;
        MaterialPropertyCollection m_materialProperties;
    };

    using MaterialPipelineStateMap = VQStd::unordered_map<VQ::Name, MaterialPipelineState, VQ::RHI::NameHasher>;
} // namespace VQ::RPI
