// libFuzzer entry point for stored material products: any object stream must
// be refused, or load into an asset whose value reads, init-tick finish and
// type preparation answer without a loaded material type and without reading
// outside its value list, whatever count of values it claims.

#include "ProductFuzzing.h"

#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VQ::SerializeContext* serialize = VqFuzz::ProductContext(
        [](VQ::SerializeContext* context)
        {
            VQ::RPI::MaterialPropertyValue::Reflect(context);
            VQ::RPI::MaterialAsset::Reflect(context);
        });

    using namespace VQ::RPI;
    MaterialAsset asset;
    if (!VqFuzz::LoadProduct(data, size, serialize, asset))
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
