#pragma once
// Fills a MemoryStatistics in the order a device compiles it: Begin, then per
// pool BeginPool ... EndPool (with its buffers and images for detailed
// reports), then End. Calls out of order are reported by assertions and then
// carried out as far as possible. The pointers that the Add and Begin calls
// return stay valid until the next entry is appended to the same list. Used
// by one thread at a time.

#include <Lumora/RHI/MemoryStatistics.h>

namespace VQ::RHI
{
    class MemoryStatisticsBuilder
    {
    public:
        MemoryStatisticsBuilder() = default;
        //! Lets go of statistics left without End, so that dumps may copy them again.
        ~MemoryStatisticsBuilder();
        MemoryStatisticsBuilder(const MemoryStatisticsBuilder&) = delete;
        MemoryStatisticsBuilder& operator=(const MemoryStatisticsBuilder&) = delete;

        //! Starts filling statistics, emptying their pools and heaps; until End, a dump on another thread does not
        //! copy them.
        void Begin(MemoryStatistics& statistics, MemoryStatisticsReportFlags reportFlags);

        MemoryStatisticsReportFlags GetReportFlags() const { return m_reportFlags; }

        //! Only between Begin and End.
        MemoryStatistics::Heap* AddHeap();

        //! Only between Begin and End.
        MemoryStatistics::Pool* BeginPool();
        MemoryStatistics::Buffer* AddBuffer();
        MemoryStatistics::Image* AddImage();
        void EndPool();

        void End();

    private:
        MemoryStatisticsReportFlags m_reportFlags = MemoryStatisticsReportFlags::Basic;
        MemoryStatistics::Pool* m_pool = nullptr;
        MemoryStatistics* m_statistics = nullptr;
    };
} // namespace VQ::RHI
