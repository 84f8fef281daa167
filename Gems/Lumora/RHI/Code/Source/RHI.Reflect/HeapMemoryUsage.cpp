/*
 * Copies the heap usage and transfer records, whose byte counters are read with load and written
 * with exchange because an atomic has no copy of its own. Each counter is copied separately, so a
 * copy taken while other threads are counting is not a picture of one single moment.
 */
#include <Lumora/RHI.Reflect/HeapMemoryUsage.h>

namespace VQ::RHI
{
    HeapMemoryUsage::HeapMemoryUsage(const HeapMemoryUsage& other)
        : m_budgetInBytes(other.m_budgetInBytes)
        , m_fragmentation(other.m_fragmentation)
        , m_totalResidentInBytes(other.m_totalResidentInBytes.load())
        , m_usedResidentInBytes(other.m_usedResidentInBytes.load())
        , m_uniqueAllocationBytes(other.m_uniqueAllocationBytes.load())
    {
    }

    // The budget and fragmentation are assigned plainly, so unlike the counters they need the
    // caller to keep other threads from writing them meanwhile.
    HeapMemoryUsage& HeapMemoryUsage::operator=(const HeapMemoryUsage& other)
    {
        m_budgetInBytes = other.m_budgetInBytes;
        m_fragmentation = other.m_fragmentation;
        m_totalResidentInBytes.exchange(other.m_totalResidentInBytes.load());
        m_usedResidentInBytes.exchange(other.m_usedResidentInBytes.load());
        m_uniqueAllocationBytes.exchange(other.m_uniqueAllocationBytes.load());
        return *this;
    }

    HeapMemoryTransfer::HeapMemoryTransfer(const HeapMemoryTransfer& other)
        : m_bytesPerFrame(other.m_bytesPerFrame.load())
        , m_accessesPerFrame(other.m_accessesPerFrame)
    {
    }

    HeapMemoryTransfer& HeapMemoryTransfer::operator=(const HeapMemoryTransfer& other)
    {
        m_bytesPerFrame.exchange(other.m_bytesPerFrame.load());
        m_accessesPerFrame = other.m_accessesPerFrame;
        return *this;
    }
} // namespace VQ::RHI
