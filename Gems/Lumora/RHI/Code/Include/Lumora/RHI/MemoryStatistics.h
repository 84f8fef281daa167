#pragma once
// One frame's snapshot of where graphics memory goes: per heap, per resource
// pool and, for detailed reports, per buffer and image. Devices and pools fill
// it through MemoryStatisticsBuilder; MemoryCaptures.h writes its pools to
// JSON and reads them back.

#include <Lumora/RHI.Reflect/HeapMemoryUsage.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>

namespace VQ::RHI
{
    //! 1 asks each pool for its buffers and images one by one (fragmentation computed first); other values give totals only.
    enum class MemoryStatisticsReportFlags : uint32_t
    {
        Basic = 0,
        Detail = 1
    };

    struct MemoryStatistics
    {
        struct Heap
        {
            VQ::Name m_name;
            HeapMemoryLevel m_heapMemoryType = HeapMemoryLevel::Host;
            HeapMemoryUsage m_memoryUsage;
        };

        struct Buffer
        {
            VQ::Name m_name;
            uint32_t m_bindFlags = 0;
            uint64_t m_sizeInBytes = 0;
        };

        struct Image
        {
            VQ::Name m_name;
            uint32_t m_bindFlags = 0;
            uint64_t m_sizeInBytes = 0;
        };

        //! A pool's usage per heap level (host first), then its per-frame transfers per level.
        struct PoolMemoryUsage
        {
            HeapMemoryUsage& GetHeapMemoryUsage(HeapMemoryLevel level) { return m_memoryUsagePerLevel[static_cast<size_t>(level)]; }
            const HeapMemoryUsage& GetHeapMemoryUsage(HeapMemoryLevel level) const { return m_memoryUsagePerLevel[static_cast<size_t>(level)]; }

            std::array<HeapMemoryUsage, static_cast<size_t>(HeapMemoryLevel::Count)> m_memoryUsagePerLevel;
            std::array<HeapMemoryTransfer, static_cast<size_t>(HeapMemoryLevel::Count)> m_transferPull;
        };

        struct Pool
        {
            VQ::Name m_name;
            VQStd::vector<Buffer> m_buffers;
            VQStd::vector<Image> m_images;
            PoolMemoryUsage m_memoryUsage;
        };

        VQStd::vector<Heap> m_heaps;
        VQStd::vector<Pool> m_pools;
        //! The flags the record was last compiled with.
        MemoryStatisticsReportFlags m_detailLevel = MemoryStatisticsReportFlags::Basic;
    };
} // namespace VQ::RHI
