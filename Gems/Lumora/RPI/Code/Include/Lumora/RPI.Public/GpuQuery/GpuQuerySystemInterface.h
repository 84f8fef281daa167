#pragma once
// The process-wide GPU query system, found through the interface registry.

#include <Lumora/RPI.Public/GpuQuery/Query.h>

#include <Lumora/RHI/Ptr.h>

#include <VqCore/RTTI/RTTI.h>

namespace VQ::RPI
{
    class GpuQuerySystemInterface
    {
    public:
        VQ_RTTI(GpuQuerySystemInterface, "{6E3B1A7C-2D84-4F19-B5C0-7A9E3D2F1B64}")

        //! The registered instance, or null.
        static GpuQuerySystemInterface* Get();

        virtual ~GpuQuerySystemInterface() = default;

        //! A query of the type from its pool; null for an invalid type, a type without a pool or a full pool.
        virtual VQ::RHI::Ptr<Query> CreateQuery(VQ::RHI::QueryType queryType, VQ::RHI::QueryPoolScopeAttachmentType attachmentType,
            VQ::RHI::ScopeAttachmentAccess attachmentAccess) = 0;
    };
} // namespace VQ::RPI
