#pragma once
// What a ray-tracing pass traces with and how its dispatch is sized. Up to
// four shaders give the ray generation, miss and closest-hit entries (a
// second closest hit serves procedural geometry; without its entry name the
// pass builds no procedural hit groups); a fifth is only watched for reloads.
// The dispatch covers fixed thread counts, the size of an image slot, or
// arguments in a buffer; fullscreen and indirect exclude each other, and the
// pass reports both. Made in code, not read from files.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::Render
{
    struct RayTracingPassData : public VQ::RPI::RenderPassData
    {
        VQ_RTTI(RayTracingPassData, "{26C2E2FD-D30A-4142-82A3-0167BC94B3EE}", VQ::RPI::RenderPassData)

        ~RayTracingPassData() override = default;

        VQ::RPI::AssetReference m_rayGenerationShaderAsset;
        VQStd::string m_rayGenerationShaderName;
        VQ::RPI::AssetReference m_closestHitShaderAsset;
        VQStd::string m_closestHitShaderName;
        VQ::RPI::AssetReference m_proceduralClosestHitShaderAsset;
        //! Empty: no procedural geometry.
        VQStd::string m_proceduralClosestHitShaderName;
        VQ::RPI::AssetReference m_missShaderAsset;
        VQStd::string m_missShaderName;
        //! Not loaded; its reload rebuilds the pass.
        VQ::RPI::AssetReference m_reloadWatchedShaderAsset;
        VQStd::string m_reloadWatchedShaderName;

        uint32_t m_maxPayloadSize = 64;
        uint32_t m_maxAttributeSize = 32;
        uint32_t m_maxRecursionDepth = 1;
        float m_maxRayLength = 1e27f;

        uint32_t m_threadCountX = 1;
        uint32_t m_threadCountY = 1;
        uint32_t m_threadCountZ = 1;

        bool m_fullscreenDispatch = false;
        //! Empty: the first output slot, else the first input-output slot.
        VQ::Name m_fullscreenSizeSourceSlotName;
        bool m_indirectDispatch = false;
        //! Empty: the first slot whose usage is Indirect.
        VQ::Name m_indirectDispatchBufferSlotName;
    };
} // namespace VQ::Render
