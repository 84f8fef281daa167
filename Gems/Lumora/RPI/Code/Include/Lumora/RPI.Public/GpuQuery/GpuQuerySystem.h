#pragma once
// Owns one query pool per query type the device supports (timestamps and
// pipeline statistics; no occlusion pool is made) and is the only clock of
// the queries: Update, once per frame before the passes, ages every query's
// groups by one frame. Init registers it as the GpuQuerySystemInterface
// instance, Shutdown withdraws it. Runs on the renderer's thread.

#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystemInterface.h>
#include <Lumora/RPI.Public/GpuQuery/QueryPool.h>
#include <Lumora/RPI.Reflect/System/SystemDescriptors.h>

#include <array>
#include <memory>

namespace VQ::RPI
{
    class GpuQuerySystem final : public GpuQuerySystemInterface
    {
    public:
        // No run-time type information of its own: it answers as the interface it implements.
        VQ_CLASS_ALLOCATOR(GpuQuerySystem, VQ::SystemAllocator)

        GpuQuerySystem() = default;
        ~GpuQuerySystem() override;

        //! Caches what device 0 supports, creates the pools of the supported types and registers the interface.
        void Init(const GpuQuerySystemDescriptor& descriptor);
        void Update();
        //! Destroys the pools (occlusion, timestamp, statistics) and unregisters the interface.
        void Shutdown();

        //! Whether the device records the type; an invalid type is an assertion.
        bool IsQueryTypeSupported(VQ::RHI::QueryType queryType) const;
        static bool IsQueryTypeValid(VQ::RHI::QueryType queryType);
        //! Null for an invalid type or a type without a pool.
        QueryPool* GetQueryPoolByType(VQ::RHI::QueryType queryType) const;

        VQ::RHI::Ptr<Query> CreateQuery(VQ::RHI::QueryType queryType, VQ::RHI::QueryPoolScopeAttachmentType attachmentType,
            VQ::RHI::ScopeAttachmentAccess attachmentAccess) override;

    private:
        //! ORs device 0's per-queue-class query-type masks into the supported set.
        void CacheFeatureSupport();

        VQ::RHI::QueryTypeFlags m_supportedQueryTypes = VQ::RHI::QueryTypeFlags::None;
        std::array<std::unique_ptr<QueryPool>, VQ::RHI::QueryTypeCount> m_queryPoolArray;
        bool m_registered = false;
    };
} // namespace VQ::RPI
