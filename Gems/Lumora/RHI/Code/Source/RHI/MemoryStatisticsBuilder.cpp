/*
 * Fills a MemoryStatistics step by step: Begin empties it and marks it as being built, heaps and
 * pools are appended, buffers and images go into the open pool, and End lifts the mark. The
 * builder keeps plain pointers to the statistics and the open pool, so the statistics must outlive
 * the build. Adding without Begin, or without an open pool for buffers and images, asserts and
 * returns null.
 */
#include <Lumora/RHI/MemoryStatisticsBuilder.h>

#include "StatisticsInBuild.h"

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* NoStatistics = "MemoryStatistics is null. Did you forget to call Begin?";
    } // namespace

    void MemoryStatisticsBuilder::Begin(MemoryStatistics& statistics, MemoryStatisticsReportFlags reportFlags)
    {
        VQ_Assert(m_statistics == nullptr, "Memory statistics is not null. Did you forget to call End?");
        m_reportFlags = reportFlags;
        // An open pool lies in the pools emptied here: further entries must not reach it.
        m_pool = nullptr;
        // Matters when execution goes on past the assert: the statistics of the unfinished build
        // lose their mark before the pointer to them is replaced.
        if (m_statistics != nullptr && m_statistics != &statistics)
        {
            Internal::EndStatisticsBuild(*m_statistics);
        }
        // Marked before they are emptied: a dump on another thread then leaves them alone until End.
        Internal::BeginStatisticsBuild(statistics);
        m_statistics = &statistics;
        m_statistics->m_pools.clear();
        m_statistics->m_heaps.clear();
    }

    MemoryStatistics::Heap* MemoryStatisticsBuilder::AddHeap()
    {
        if (m_statistics == nullptr)
        {
            VQ_Assert(false, "%s", NoStatistics);
            return nullptr;
        }
        m_statistics->m_heaps.emplace_back();
        // Points into the vector, so the next AddHeap may invalidate it; fill the heap in before
        // adding another.
        return &m_statistics->m_heaps.back();
    }

    MemoryStatistics::Pool* MemoryStatisticsBuilder::BeginPool()
    {
        if (m_statistics == nullptr)
        {
            VQ_Assert(false, "%s", NoStatistics);
            return nullptr;
        }
        VQ_Assert(m_pool == nullptr, "Currently processing a pool! Did you forget to call EndPool?");
        m_statistics->m_pools.emplace_back();
        // Taken after the append, as growing the vector may move its pools. Pointers from an
        // earlier BeginPool may no longer hold.
        m_pool = &m_statistics->m_pools.back();
        return m_pool;
    }

    MemoryStatistics::Buffer* MemoryStatisticsBuilder::AddBuffer()
    {
        if (m_pool == nullptr)
        {
            VQ_Assert(false, "Pool is null. Make sure to call BeginPool before using this method.");
            return nullptr;
        }
        m_pool->m_buffers.emplace_back();
        // Valid until the next AddBuffer on this pool, which may move the buffers.
        return &m_pool->m_buffers.back();
    }

    MemoryStatistics::Image* MemoryStatisticsBuilder::AddImage()
    {
        if (m_pool == nullptr)
        {
            VQ_Assert(false, "Pool is null. Make sure to call BeginPool before using this method.");
            return nullptr;
        }
        m_pool->m_images.emplace_back();
        return &m_pool->m_images.back();
    }

    void MemoryStatisticsBuilder::EndPool()
    {
        VQ_Assert(m_pool != nullptr, "Pool is null. Did you forget to call BeginPool?");
        m_pool = nullptr;
    }

    void MemoryStatisticsBuilder::End()
    {
        VQ_Assert(m_pool == nullptr, "Currently building pool: %s", m_pool != nullptr ? m_pool->m_name.GetCStr() : "");
        VQ_Assert(m_statistics != nullptr, "%s", NoStatistics);
        m_pool = nullptr;
        if (m_statistics != nullptr)
        {
            Internal::EndStatisticsBuild(*m_statistics);
        }
        // Cleared so that the destructor does not end the same build a second time.
        m_statistics = nullptr;
    }

    MemoryStatisticsBuilder::~MemoryStatisticsBuilder()
    {
        // A build left without End must not keep its statistics from every later dump.
        if (m_statistics != nullptr)
        {
            Internal::EndStatisticsBuild(*m_statistics);
        }
    }
} // namespace VQ::RHI
