// libFuzzer entry point for stored material type products: any object stream
// must be refused, or load into an asset whose look-ups, item visits, renames
// and initialisation answer without touching anything outside its lists,
// whatever shaders, payloads, draw item types and tags it claims.

#include "ProductFuzzing.h"

#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VQ::SerializeContext* serialize = VqFuzz::ProductContext(
        [](VQ::SerializeContext* context)
        {
            VQ::RPI::ShaderVariantId::Reflect(context);
            VQ::RPI::ShaderOptionGroupLayout::Reflect(context);
            VQ::RPI::MaterialPropertyDescriptor::Reflect(context);
            VQ::RPI::MaterialPropertiesLayout::Reflect(context);
            VQ::RPI::MaterialPropertyValue::Reflect(context);
            VQ::RPI::MaterialFunctor::Reflect(context);
            VQ::RPI::MaterialTypeAsset::Reflect(context);
        });

    using namespace VQ::RPI;
    MaterialTypeAsset asset;
    if (!VqFuzz::LoadProduct(data, size, serialize, asset))
    {
        return 0;
    }

    (void)asset.InitializeNonSerializedData();
    const VQ::Name probe("forward");
    asset.ForAllShaderItems(
        [&](const VQ::Name&, ShaderCollection::Item& item, uint32_t)
        {
            (void)item.MaterialOwnsShaderOption(probe);
            (void)item.GetShaderVariantId();
            return true;
        });
    (void)asset.GetGeneralShaderCollection().HasShaderTag(probe);
    for (const auto& [name, payload] : asset.GetMaterialPipelinePayloads())
    {
        (void)payload.m_shaderCollection.HasShaderTag(probe);
        (void)payload.m_defaultPropertyValues.size();
    }
    for (uint32_t type = 0; type < MaterialTypeAsset::DrawItemTypeCount; ++type)
    {
        (void)asset.GetObjectSrgLayout(static_cast<ShaderCollection::Item::DrawItemType>(type));
    }
    (void)asset.GetMaterialSrgLayout();
    VQ::Name renamed("baseColor.color");
    (void)asset.ApplyPropertyRenames(renamed);
    asset.PostLoadInit();
    return 0;
}
