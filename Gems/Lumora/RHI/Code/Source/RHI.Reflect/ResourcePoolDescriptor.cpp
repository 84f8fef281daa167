/*
 * Registers the pool descriptors with a serialize context; other contexts are ignored.
 */
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void ResourcePoolDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ResourcePoolDescriptor>()->Version(1)->Field("m_budgetInBytes", &ResourcePoolDescriptor::m_budgetInBytes);
        }
    }

    void QueryPoolDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Naming ResourcePoolDescriptor as the base class lets m_budgetInBytes come from the
            // base registration, so it isn't listed again. Adding it here too would describe the
            // same member twice.
            serializeContext->Class<QueryPoolDescriptor, ResourcePoolDescriptor>()
                ->Version(1)
                ->Field("m_count", &QueryPoolDescriptor::m_count)
                ->Field("m_type", &QueryPoolDescriptor::m_type)
                ->Field("m_pipelineStatisticsMask", &QueryPoolDescriptor::m_pipelineStatisticsMask);
        }
    }
} // namespace VQ::RHI
