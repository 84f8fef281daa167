/*
 * Keeps one slot per query type for a query pool, hands out queries from the filled slots and
 * publishes itself through the interface registry. Init finds which types the device supports and
 * fills the timestamp and pipeline statistics slots accordingly; the others stay null, which
 * Update and CreateQuery treat as a normal case. Shutdown drops both pools and registration, after
 * which Init can build them again.
 */
#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystem.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RPI.Public/RPIBudget.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>

namespace VQ::RPI
{
    GpuQuerySystemInterface* GpuQuerySystemInterface::Get() { return VQ::Interface<GpuQuerySystemInterface>::Get(); }

    GpuQuerySystem::~GpuQuerySystem() { Shutdown(); }

    void GpuQuerySystem::CacheFeatureSupport()
    {
        VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
        const VQ::RHI::Device* device = rhiSystem ? rhiSystem->GetDevice(0) : nullptr;
        if (!device)
        {
            // The flags stay as they were, and Init still goes on to register the system.
            return;
        }
        for (const VQ::RHI::QueryTypeFlags mask : device->GetFeatures().m_queryTypesMask)
        {
            // Merged with OR, so a type counts as supported once one entry of the array has it:
            // masks 1 and 2 give 3.
            m_supportedQueryTypes |= mask;
        }
    }

    void GpuQuerySystem::Init(const GpuQuerySystemDescriptor& descriptor)
    {
        // New pools would detach every query the old ones handed out.
        const bool hasPools = std::any_of(m_queryPoolArray.begin(), m_queryPoolArray.end(), [](const auto& pool) { return pool != nullptr; });
        // Either sign counts as initialized, since they can differ: a device with neither query
        // type leaves a registration without pools, a refused registration leaves pools without
        // one.
        if (hasPools || m_registered)
        {
            VQ_Warning("GpuQuerySystem", false, "Init called while initialized; it keeps its pools");
        }
        else
        {
            CacheFeatureSupport();
            if (VQ::RHI::CheckBitsAny(m_supportedQueryTypes, VQ::RHI::QueryTypeFlags::Timestamp))
            {
                // The slot index is the enum value, which GetQueryPoolByType relies on to find the
                // pool again.
                m_queryPoolArray[static_cast<uint32_t>(VQ::RHI::QueryType::Timestamp)] =
                    TimestampQueryPool::CreateTimestampQueryPool(descriptor.m_timestampQueryCount);
            }
            if (VQ::RHI::CheckBitsAny(m_supportedQueryTypes, VQ::RHI::QueryTypeFlags::PipelineStatistics))
            {
                m_queryPoolArray[static_cast<uint32_t>(VQ::RHI::QueryType::PipelineStatistics)] = QueryPool::CreateQueryPool(
                    descriptor.m_statisticsQueryCount, 1, VQ::RHI::QueryType::PipelineStatistics,
                    static_cast<VQ::RHI::PipelineStatisticsFlags>(descriptor.m_statisticsQueryFlags));
            }
            // No occlusion pool: nothing in the renderer records occlusion queries through the system.
        }
        // A start whose registration was refused tries it again: the system registered then may be gone.
        if (!m_registered)
        {
            m_registered = VQ::Interface<GpuQuerySystemInterface>::Register(this).IsSuccess();
            VQ_Assert(m_registered, "Another GPU query system is already registered");
        }
    }

    void GpuQuerySystem::Update()
    {
        VQ_PROFILE_SCOPE(RPI, "GpuQuerySystem: Update");
        for (const auto& pool : m_queryPoolArray)
        {
            if (pool)
            {
                pool->Update();
            }
        }
    }

    // May run twice, as when the destructor follows an explicit call: resetting a null pool does
    // nothing, and the flag guards the unregistering.
    void GpuQuerySystem::Shutdown()
    {
        for (auto& pool : m_queryPoolArray)
        {
            pool.reset();
        }
        if (m_registered)
        {
            VQ::Interface<GpuQuerySystemInterface>::Unregister(this);
            m_registered = false;
        }
    }

    bool GpuQuerySystem::IsQueryTypeValid(VQ::RHI::QueryType queryType)
    {
        return static_cast<uint32_t>(queryType) < VQ::RHI::QueryTypeCount;
    }

    // Answers for the device, not for the pools: occlusion may be supported here while
    // GetQueryPoolByType returns null for it.
    bool GpuQuerySystem::IsQueryTypeSupported(VQ::RHI::QueryType queryType) const
    {
        VQ_Assert(IsQueryTypeValid(queryType), "Provided QueryType is invalid");
        if (!IsQueryTypeValid(queryType))
        {
            return false;
        }
        // Type n is tested as bit n, so a type of value 2 checks 1 << 2 = 4.
        const auto bit = static_cast<VQ::RHI::QueryTypeFlags>(1u << static_cast<uint32_t>(queryType));
        return VQ::RHI::CheckBitsAny(m_supportedQueryTypes, bit);
    }

    QueryPool* GpuQuerySystem::GetQueryPoolByType(VQ::RHI::QueryType queryType) const
    {
        return IsQueryTypeValid(queryType) ? m_queryPoolArray[static_cast<uint32_t>(queryType)].get() : nullptr;
    }

    // Returns null when the type is out of range or has no pool, so callers must check the result.
    VQ::RHI::Ptr<Query> GpuQuerySystem::CreateQuery(
        VQ::RHI::QueryType queryType, VQ::RHI::QueryPoolScopeAttachmentType attachmentType, VQ::RHI::ScopeAttachmentAccess attachmentAccess)
    {
        QueryPool* pool = GetQueryPoolByType(queryType);
        return pool ? pool->CreateQuery(attachmentType, attachmentAccess) : nullptr;
    }
} // namespace VQ::RPI
