// libFuzzer entry point for stored pass products: any object stream must be
// refused, or load into a pass asset whose template, slots, attachment
// descriptions, child requests and pass data can be walked and queried
// whatever names, counts, enum values and pass data classes it claims.

#include "ProductFuzzing.h"

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>
#include <Lumora/RPI.Reflect/Pass/PassRecords.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <cstdint>

namespace
{
    void Walk(const VQ::RPI::PassTemplate& passTemplate)
    {
        using namespace VQ::RPI;
        for (const PassSlot& slot : passTemplate.m_slots)
        {
            (void)ToString(slot.m_slotType);
            (void)slot.GetAttachmentAccess();
        }
        for (const PassImageAttachmentDesc& image : passTemplate.m_imageAttachments)
        {
            (void)image.m_sizeSource.m_multipliers.ApplyModifiers(image.m_imageDescriptor.m_size);
        }
        for (const PassBufferAttachmentDesc& buffer : passTemplate.m_bufferAttachments)
        {
            (void)buffer.m_sizeSource.m_multipliers.ApplyModifiers(VQ::RHI::Size(1920, 1080, 1));
        }
        for (const PassRequest& request : passTemplate.m_passRequests)
        {
            (void)passTemplate.FindPassRequest(request.m_passName);
            if (request.m_passData)
            {
                (void)VQ::RttiCast<RenderPassData>(request.m_passData.get());
            }
        }
        if (passTemplate.m_passData)
        {
            (void)VQ::RttiCast<RenderPassData>(passTemplate.m_passData.get());
        }
        // A copy is what the pass library keeps of a loaded template.
        const PassTemplate copy = passTemplate;
        (void)copy.FindPassRequest(VQ::Name());
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VQ::SerializeContext* serialize = VqFuzz::ProductContext(
        [](VQ::SerializeContext* context)
        {
            VQ::Data::AssetId::Reflect(context);
            VQ::RPI::AssetReference::Reflect(context);
            VQ::RPI::ReflectPassRecords(context);
        });

    VQ::RPI::PassAsset asset;
    if (!VqFuzz::LoadProduct(data, size, serialize, asset) || !asset.GetPassTemplate())
    {
        return 0;
    }
    Walk(*asset.GetPassTemplate());
    return 0;
}
