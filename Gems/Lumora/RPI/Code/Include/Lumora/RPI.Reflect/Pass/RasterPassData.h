#pragma once
// What a raster pass draws (one draw list, sorted one way) and over which
// viewport and scissor.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <Lumora/RHI.Reflect/DrawListSortType.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

namespace VQ::RPI
{
    struct RasterPassData : public RenderPassData
    {
        VQ_RTTI(RasterPassData, "{48AAC4A1-EFD5-46E8-9376-E08243F88F54}", RenderPassData)
        static void Reflect(VQ::ReflectContext* context);

        ~RasterPassData() override = default;

        //! Acquired from the hardware interface's draw-list tag registry.
        VQ::Name m_drawListTag;
        //! The shader that defines the pass's shader resource group.
        AssetReference m_passSrgShaderAsset;
        //! When not null, the pass's fixed viewport and scissor.
        VQ::RHI::Viewport m_viewport = VQ::RHI::Viewport::CreateNull();
        VQ::RHI::Scissor m_scissor = VQ::RHI::Scissor::CreateNull();
        VQ::RHI::DrawListSortType m_drawListSortType = VQ::RHI::DrawListSortType::KeyThenDepth;
        //! When not negative, viewport and scissor cover the whole attachment of the output slot with this index
        //! (or, past the outputs, of the input-output slot with this index) each frame.
        int32_t m_viewportScissorTargetOutputIndex = -1;
        bool m_enableDrawItemsByDefault = true;
    };
} // namespace VQ::RPI
