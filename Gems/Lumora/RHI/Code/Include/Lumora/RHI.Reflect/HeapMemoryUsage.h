#pragma once
// The counters that every device resource pool keeps per heap level, and its
// per-frame transfer counters. The resident and allocation counters are
// changed concurrently by the threads that create and destroy resources;
// a copy is a set of individually consistent values, not a snapshot.

#include <Lumora/RHI.Reflect/Base.h>

#include <atomic>
#include <string>

namespace VQ::RHI
{
    struct HeapMemoryUsage
    {
        HeapMemoryUsage() = default;
        //! Copies the counters; the text is not copied.
        HeapMemoryUsage(const HeapMemoryUsage& other);
        //! Copies the counters and keeps this record's text.
        HeapMemoryUsage& operator=(const HeapMemoryUsage& other);

        uint64_t m_budgetInBytes = 0; //!< 0 for none
        float m_fragmentation = 0.0f;
        std::atomic<uint64_t> m_totalResidentInBytes{ 0 };  //!< allocated from the device
        std::atomic<uint64_t> m_usedResidentInBytes{ 0 };   //!< of those, in use by resources
        std::atomic<uint64_t> m_uniqueAllocationBytes{ 0 }; //!< in allocations of their own
        std::string m_extraStats;
    };

    struct HeapMemoryTransfer
    {
        HeapMemoryTransfer() = default;
        HeapMemoryTransfer(const HeapMemoryTransfer& other);
        HeapMemoryTransfer& operator=(const HeapMemoryTransfer& other);

        std::atomic<uint64_t> m_bytesPerFrame{ 0 };
        uint64_t m_accessesPerFrame = 0;
    };
} // namespace VQ::RHI
