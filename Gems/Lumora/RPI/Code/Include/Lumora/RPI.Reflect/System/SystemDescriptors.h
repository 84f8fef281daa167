#pragma once
// The serialised start-up settings of the renderer pipeline: the record a host
// hands the pipeline system, and the records of the services it embeds (GPU
// queries, dynamic drawing, ray tracing), plus the feature processors'
// settings. Defaults are those of a new object; Reflect registers each with a
// serialize context and does nothing for other reflection contexts.

#include <Lumora/RPI.Reflect/Image/ImageSystemDescriptor.h>

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct GpuQuerySystemDescriptor
    {
        VQ_TYPE_INFO(GpuQuerySystemDescriptor, "{952FE9DA-96EA-473E-BED5-1B12088BABD0}")
        //! Also its editor presentation when the context has an edit context.
        static void Reflect(VQ::ReflectContext* context);

        uint32_t m_occlusionQueryCount = 128;
        uint32_t m_statisticsQueryCount = 256;
        uint32_t m_timestampQueryCount = 256;
        //! Bits of the hardware interface's pipeline-statistics flags, stored as a plain number.
        uint64_t m_statisticsQueryFlags = 1255;
    };

    struct DynamicDrawSystemDescriptor
    {
        VQ_TYPE_INFO(DynamicDrawSystemDescriptor, "{BC1F1C0A-4A87-4D30-A331-BE8358A23F6D}")
        static void Reflect(VQ::ReflectContext* context);

        //! Bytes of each of the dynamic buffer allocator's three buffers.
        uint32_t m_dynamicBufferPoolSize = 16u * 1024u * 1024u;
    };

    struct RayTracingSystemDescriptor
    {
        VQ_TYPE_INFO(RayTracingSystemDescriptor, "{EC80D645-561D-4207-98BB-6C07A774A02A}")
        static void Reflect(VQ::ReflectContext* context);

        bool m_enableBlasCompaction = true;
        //! -1 for no limit.
        int32_t m_maxBlasCreatedPerFrame = -1;
        uint32_t m_rayTracingCompactionQueryPoolSize = 256;
    };

    struct FeatureProcessorDescriptor
    {
        VQ_TYPE_INFO(FeatureProcessorDescriptor, "{3A7FFA35-9D92-4AAC-BA2B-0A90268F563C}")
        static void Reflect(VQ::ReflectContext* context);

        uint32_t m_maxRenderGraphLatency = 1;
    };

    struct RPISystemDescriptor
    {
        VQ_TYPE_INFO(RPISystemDescriptor, "{96DAC3DA-40D4-4C03-8D6A-3181E843262A}")
        //! Registers the dynamic-draw and ray-tracing records first, then itself; the
        //! image system's reflection registers the image record.
        static void Reflect(VQ::ReflectContext* context);

        //! The shader asset whose layouts define the scene, view and bindless resource groups.
        VQStd::string m_commonSrgsShaderAssetPath = "shaders/sceneandviewsrgs.vqshader";
        ImageSystemDescriptor m_imageSystemDescriptor;
        GpuQuerySystemDescriptor m_gpuQuerySystemDescriptor;
        DynamicDrawSystemDescriptor m_dynamicDrawSystemDescriptor;
        RayTracingSystemDescriptor m_rayTracingSystemDescriptor;
        bool m_isNullRenderer = false;
    };
} // namespace VQ::RPI
