// libFuzzer entry point for stored material type products: any object stream
// must be refused, or load into an asset whose look-ups, item visits, renames
// and initialisation answer without touching anything outside its lists,
// whatever shaders, payloads, draw item types and tags it claims.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VqFuzz::QuietTrace s_trace;
    static VQ::SerializeContext* s_serialize = []()
    {
        VQ::NameDictionary::Create();
        auto* context = new VQ::SerializeContext();
        VQ::RHI::ReflectSystemComponent::Reflect(context);
        VQ::Data::AssetData::Reflect(context);
        VQ::Name::Reflect(context);
        VQ::RPI::ShaderVariantId::Reflect(context);
        VQ::RPI::ShaderOptionGroupLayout::Reflect(context);
        VQ::RPI::MaterialPropertyDescriptor::Reflect(context);
        VQ::RPI::MaterialPropertiesLayout::Reflect(context);
        VQ::RPI::MaterialPropertyValue::Reflect(context);
        VQ::RPI::MaterialFunctor::Reflect(context);
        VQ::RPI::MaterialTypeAsset::Reflect(context);
        return context;
    }();

    using namespace VQ::RPI;
    MaterialTypeAsset asset;
    VQ::IO::MemoryStream in(data, size);
    if (!VQ::Utils::LoadObjectFromStreamInPlace(in, s_serialize, VQ::VqTypeInfo<MaterialTypeAsset>::Uuid(), &asset))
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
