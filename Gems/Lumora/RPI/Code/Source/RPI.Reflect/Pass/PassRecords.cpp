/*
 * Registers the pass records with one call, by passing the same context to the Reflect function of
 * each type in turn.
 */
#include <Lumora/RPI.Reflect/Pass/PassRecords.h>

#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>
#include <Lumora/RPI.Reflect/Pass/CopyPassData.h>
#include <Lumora/RPI.Reflect/Pass/DownsampleMipChainPassData.h>
#include <Lumora/RPI.Reflect/Pass/EnvironmentCubeMapPassData.h>
#include <Lumora/RPI.Reflect/Pass/FullscreenTrianglePassData.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>
#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>
#include <Lumora/RPI.Reflect/Pass/RenderToTexturePassData.h>
#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

namespace VQ::RPI
{
    // A record type that is not reached from this list is not registered by this call, so a new
    // kind of pass data needs its own line. PipelineGlobalConnection has none because
    // PassData::Reflect registers it; a line here would register it twice.
    void ReflectPassRecords(VQ::ReflectContext* context)
    {
        PassAttachmentRef::Reflect(context);
        PassConnection::Reflect(context);
        PassFallbackConnection::Reflect(context);
        PassAttachmentSizeMultipliers::Reflect(context);
        PassAttachmentSizeSource::Reflect(context);
        PassAttachmentDesc::Reflect(context);
        PassImageAttachmentDesc::Reflect(context);
        PassBufferAttachmentDesc::Reflect(context);
        PassSlot::Reflect(context);
        PassData::Reflect(context);
        SlowClearPassData::Reflect(context);
        CopyPassData::Reflect(context);
        RenderPassData::Reflect(context);
        ComputePassData::Reflect(context);
        DownsampleMipChainPassData::Reflect(context);
        // RasterPassData names RenderPassData as its base, which in turn names PassData. Both have
        // been registered by this point.
        RasterPassData::Reflect(context);
        FullscreenTrianglePassData::Reflect(context);
        EnvironmentCubeMapPassData::Reflect(context);
        RenderToTexturePassData::Reflect(context);
        PassAsset::Reflect(context);
        PassTemplate::Reflect(context);
        PassRequest::Reflect(context);
    }
} // namespace VQ::RPI
