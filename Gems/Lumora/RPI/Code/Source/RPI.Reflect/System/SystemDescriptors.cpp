/*
 * Registers the settings records of the RPI system and its parts with the serializer. The Reflect
 * functions cast the context first and add fields only if it is a SerializeContext, so a pass over
 * another kind of context changes nothing. RPISystemDescriptor is the outer record: its Reflect
 * first forwards to the dynamic draw and ray tracing descriptors, then lists them as fields beside
 * the image and GPU query descriptors. GpuQuerySystemDescriptor alone also describes its fields
 * for an editor.
 */
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void GpuQuerySystemDescriptor::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        // Leaves early instead of nesting, because the pointer is needed twice below: for the
        // fields and for the edit context.
        if (!serialize)
        {
            return;
        }
        // The quoted strings, not the member names, identify the values in saved data. A member
        // can be renamed freely, but a changed string no longer matches older data.
        serialize->Class<GpuQuerySystemDescriptor>()
            ->Version(0)
            ->Field("OcclusionQueryCount", &GpuQuerySystemDescriptor::m_occlusionQueryCount)
            ->Field("StatisticsQueryCount", &GpuQuerySystemDescriptor::m_statisticsQueryCount)
            ->Field("TimestampQueryCount", &GpuQuerySystemDescriptor::m_timestampQueryCount)
            ->Field("StatisticsQueryFlags", &GpuQuerySystemDescriptor::m_statisticsQueryFlags);
        // The edit context is optional: when it is null, the fields above are still registered and
        // only the labels and tooltips are left out.
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<GpuQuerySystemDescriptor>("Gpu Query System Settings", "Settings for the Gpu Query System")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("AutoExpand"), true)
                ->DataElement(VQ::Crc32("Default"), &GpuQuerySystemDescriptor::m_occlusionQueryCount, "Occlusion GPU Query Count",
                    "The amount of available queries for Occlusion")
                ->DataElement(VQ::Crc32("Default"), &GpuQuerySystemDescriptor::m_statisticsQueryCount, "Statistics GPU Query Count",
                    "The amount of available queries for Pipeline Statistics")
                ->DataElement(VQ::Crc32("Default"), &GpuQuerySystemDescriptor::m_timestampQueryCount, "Timestamp GPU Query Count",
                    "The amount of available queries for Timestamps")
                ->DataElement(VQ::Crc32("Default"), &GpuQuerySystemDescriptor::m_statisticsQueryFlags, "StatisticsQueryFlags",
                    "Flags that determine which values to readback from the Pipeline Statistics queries");
        }
    }

    void DynamicDrawSystemDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<DynamicDrawSystemDescriptor>()
                ->Version(0)
                ->Field("DynamicBufferPoolSize", &DynamicDrawSystemDescriptor::m_dynamicBufferPoolSize);
        }
    }

    void RayTracingSystemDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<RayTracingSystemDescriptor>()
                ->Version(0)
                ->Field("EnableBlasCompaction", &RayTracingSystemDescriptor::m_enableBlasCompaction)
                ->Field("MaxBlasCreatedPerFrame", &RayTracingSystemDescriptor::m_maxBlasCreatedPerFrame)
                ->Field("RayTracingCompactionQueryPoolSize", &RayTracingSystemDescriptor::m_rayTracingCompactionQueryPoolSize);
        }
    }

    void FeatureProcessorDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FeatureProcessorDescriptor>()
                ->Version(0)
                ->Field("MaxRenderGraphLatency", &FeatureProcessorDescriptor::m_maxRenderGraphLatency);
        }
    }

    void RPISystemDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // The image system's reflection registers its own record.
        DynamicDrawSystemDescriptor::Reflect(context);
        // Both nested calls come before the cast because they check the context themselves, so
        // they can be passed one of any kind.
        RayTracingSystemDescriptor::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Version 7 counts changes to this record only. The nested descriptors carry their own
            // numbers, so a new field in RayTracingSystemDescriptor is a matter for its version 0,
            // not for this one. The key "NullRenderer" shows that key and member name
            // (m_isNullRenderer) may differ.
            serialize->Class<RPISystemDescriptor>()
                ->Version(7)
                ->Field("CommonSrgsShaderAssetPath", &RPISystemDescriptor::m_commonSrgsShaderAssetPath)
                ->Field("ImageSystemDescriptor", &RPISystemDescriptor::m_imageSystemDescriptor)
                ->Field("GpuQuerySystemDescriptor", &RPISystemDescriptor::m_gpuQuerySystemDescriptor)
                ->Field("DynamicDrawSystemDescriptor", &RPISystemDescriptor::m_dynamicDrawSystemDescriptor)
                ->Field("RayTracingSystemDescriptor", &RPISystemDescriptor::m_rayTracingSystemDescriptor)
                ->Field("NullRenderer", &RPISystemDescriptor::m_isNullRenderer);
        }
    }
} // namespace VQ::RPI
