/*
 * Adds an output size and format straight to the common pass settings, so an RTTI cast of this
 * record to RenderPassData fails.
 */
#pragma once
// The texture a render-to-texture pass renders into.

#include <Lumora/RPI.Reflect/Pass/PassData.h>

#include <Lumora/RHI.Reflect/Format.h>

namespace VQ::RPI
{
    struct RenderToTexturePassData : public PassData
    {
        VQ_RTTI(RenderToTexturePassData, "{A2DEDE8A-C203-4BEA-896F-7F29A58F6978}", PassData)
        static void Reflect(VQ::ReflectContext* context);

        ~RenderToTexturePassData() override = default;

        uint32_t m_outputWidth = 256;
        uint32_t m_outputHeight = 256;
        // Four bytes a texel, so the default 256 by 256 image holds 262144 bytes of texels.
        VQ::RHI::Format m_outputFormat = VQ::RHI::Format::R8G8B8A8_UNORM;
    };
} // namespace VQ::RPI
