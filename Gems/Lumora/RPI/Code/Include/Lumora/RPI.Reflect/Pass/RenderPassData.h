#pragma once
// Settings every render pass shares: which view resource group it binds and
// the constants it writes into its pass resource group when it creates it.

#include <Lumora/RPI.Reflect/Pass/PassData.h>

#include <Lumora/RHI.Reflect/ShaderDataMappings.h>

namespace VQ::RPI
{
    struct RenderPassData : public PassData
    {
        VQ_RTTI(RenderPassData, "{37DE2402-5BAA-48E5-AAC5-3625DFC06BD6}", PassData)
        static void Reflect(VQ::ReflectContext* context);

        ~RenderPassData() override = default;

        VQ::RHI::ShaderDataMappings m_shaderDataMappings;
        //! Binds the pipeline view's resource group even without a view tag of the pass's own.
        bool m_bindViewSrg = false;
    };
} // namespace VQ::RPI
