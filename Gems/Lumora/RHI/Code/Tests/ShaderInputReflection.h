#pragma once
// The records every layout test stores: the sampler state with its enums and
// the seven shader input descriptors with their index types.

#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>

namespace RhiTest
{
    inline void ReflectShaderInputs(VQ::ReflectContext* context)
    {
        using namespace VQ::RHI;
        ReflectSamplerStateEnums(context);
        SamplerState::Reflect(context);
        ShaderInputBufferDescriptor::Reflect(context);
        ShaderInputImageDescriptor::Reflect(context);
        ShaderInputBufferUnboundedArrayDescriptor::Reflect(context);
        ShaderInputImageUnboundedArrayDescriptor::Reflect(context);
        ShaderInputSamplerDescriptor::Reflect(context);
        ShaderInputConstantDescriptor::Reflect(context);
        ShaderInputStaticSamplerDescriptor::Reflect(context);
    }
} // namespace RhiTest
