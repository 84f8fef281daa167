// libFuzzer entry point for stored material products: any object stream must
// be refused, or load into an asset whose value reads, init-tick finish and
// type preparation answer without a loaded material type and without reading
// outside its value list, whatever count of values it claims.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>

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
        VQ::RPI::MaterialPropertyValue::Reflect(context);
        VQ::RPI::MaterialAsset::Reflect(context);
        return context;
    }();

    using namespace VQ::RPI;
    MaterialAsset asset;
    VQ::IO::MemoryStream in(data, size);
    if (!VQ::Utils::LoadObjectFromStreamInPlace(in, s_serialize, VQ::VqTypeInfo<MaterialAsset>::Uuid(), &asset))
    {
        return 0;
    }

    for (const MaterialPropertyValue& value : asset.GetPropertyValues())
    {
        (void)value.GetTypeId();
    }
    (void)asset.GetMaterialTypeAsset().GetId();
    (void)asset.GetMaterialTypeVersion();
    (void)asset.GetMaterialPropertiesLayout();
    (void)asset.InitializeNonSerializedData();
    (void)asset.PostLoadInit();
    return 0;
}
