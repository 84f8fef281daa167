#pragma once
// What a shader needs of the geometry it draws: the vertex-stream channels it
// reads, each with its semantic, its component count, whether it may be
// missing, and the option that tells the shader whether the stream is bound.
// The hash covers the semantics and component counts only.

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    struct ShaderInputContract
    {
        VQ_TYPE_INFO(ShaderInputContract, "{7C86110E-2455-45D0-8362-C31CAF6FEE9B}")
        static void Reflect(VQ::ReflectContext* context);

        struct StreamChannelInfo
        {
            VQ_TYPE_INFO(StreamChannelInfo, "{94E66FF9-CF6D-414B-B257-BF2D39CE9220}")

            VQ::RHI::ShaderSemantic m_semantic;
            uint32_t m_componentCount = 0;
            bool m_isOptional = false;
            //! The option telling whether the stream is bound; null when none does.
            ShaderOptionIndex m_streamBoundIndicatorIndex;
        };

        VQ::HashValue64 GetHash() const;

        VQStd::vector<StreamChannelInfo> m_streamChannels;
    };
} // namespace VQ::RPI
