// libFuzzer entry point for stored shader products: any object stream must be
// refused, or load into a shader whose API selection, supervariant lookups,
// layout and attribute queries and variant requests answer without touching
// anything outside its lists, whatever counts, names and stages it claims.

#include "ProductFuzzing.h"

#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VQ::SerializeContext* serialize = VqFuzz::ProductContext(
        [](VQ::SerializeContext* context)
        {
            VQ::RPI::ShaderVariantId::Reflect(context);
            VQ::RPI::ShaderOptionGroupLayout::Reflect(context);
            VQ::RPI::ShaderInputContract::Reflect(context);
            VQ::RPI::ShaderOutputContract::Reflect(context);
            VQ::RPI::ShaderVariantAsset::Reflect(context);
            VQ::RPI::ShaderAsset::Reflect(context);
        });

    using namespace VQ::RPI;
    ShaderAsset shader;
    if (!VqFuzz::LoadProduct(data, size, serialize, shader) || !shader.SelectShaderApiData())
    {
        return 0;
    }

    const VQ::Name probe("DrawSrg");
    (void)shader.GetSupervariantIndex(probe);
    (void)shader.GetSupervariantIndex(VQ::Name());
    (void)shader.FindShaderResourceGroupLayout(probe);
    (void)shader.FindShaderResourceGroupLayout(0u);
    // One index past the end, to see the invalid-index answers too.
    const uint32_t count = static_cast<uint32_t>(shader.GetCurrentShaderApiData().m_supervariants.size());
    for (uint32_t index = 0; index <= count; ++index)
    {
        const SupervariantIndex supervariant(index);
        (void)shader.GetSupervariant(supervariant);
        (void)shader.GetSupervariantName(supervariant);
        (void)shader.FindShaderResourceGroupLayout(probe, supervariant);
        (void)shader.FindShaderResourceGroupLayout(index, supervariant);
        (void)shader.FindFallbackShaderResourceGroupLayout(supervariant);
        for (const auto& layout : shader.GetShaderResourceGroupLayouts(supervariant))
        {
            (void)layout;
        }
        (void)shader.GetDrawSrgLayout(supervariant);
        (void)shader.GetPipelineLayoutDescriptor(supervariant);
        (void)shader.GetInputContract(supervariant).m_streamChannels.size();
        (void)shader.GetOutputContract(supervariant).m_requiredColorAttachments.size();
        (void)shader.GetRenderStates(supervariant);
        for (uint32_t stage = 0; stage <= ShaderStageCount; ++stage)
        {
            (void)shader.GetAttribute(static_cast<VQ::RHI::ShaderStage>(stage), VQ::Name("numthreads"), supervariant);
        }
        (void)shader.IsFullySpecialized(supervariant);
        (void)shader.GetRootVariantAsset(supervariant);
        (void)shader.GetVariantAsset(ShaderVariantStableId(5), supervariant);
    }
    (void)shader.GetDefaultShaderOptions();
    (void)shader.FindVariantStableId(ShaderVariantId());
    return 0;
}
