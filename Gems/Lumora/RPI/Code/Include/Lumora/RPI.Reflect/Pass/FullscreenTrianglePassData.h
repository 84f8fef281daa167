#pragma once
// The shader a fullscreen-triangle pass draws with, and its stencil reference.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

namespace VQ::RPI
{
    struct FullscreenTrianglePassData : public RenderPassData
    {
        VQ_RTTI(FullscreenTrianglePassData, "{564738A1-9690-4446-8CC1-615EA2567434}", RenderPassData)
        static void Reflect(VQ::ReflectContext* context);

        ~FullscreenTrianglePassData() override = default;

        AssetReference m_shaderAsset;
        //! The draw item keeps the low 8 bits.
        uint32_t m_stencilRef = 0;
    };
} // namespace VQ::RPI
