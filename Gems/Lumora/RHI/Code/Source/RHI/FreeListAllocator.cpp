#include <Lumora/RHI/FreeListAllocator.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RHI
{
    namespace
    {
        uint64_t AlignUp(uint64_t value, uint64_t alignment)
        {
            return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
        }
    } // namespace

    void FreeListAllocator::Init(const Descriptor& descriptor)
    {
        Shutdown();
        m_descriptor = descriptor;
        if (descriptor.m_capacityInBytes > 0)
        {
            m_freeBlocks.emplace(0, descriptor.m_capacityInBytes);
        }
    }

    VirtualAddress FreeListAllocator::Allocate(uint64_t byteCount, uint64_t byteAlignment)
    {
        if (byteCount == 0)
        {
            return VirtualAddress::CreateNull();
        }
        const uint64_t alignment = std::max(byteAlignment, m_descriptor.m_alignmentInBytes);
        auto chosen = m_freeBlocks.end();
        uint64_t chosenOffset = 0;
        for (auto block = m_freeBlocks.begin(); block != m_freeBlocks.end(); ++block)
        {
            const uint64_t aligned = AlignUp(block->first, alignment);
            const uint64_t end = block->first + block->second;
            if (aligned < block->first || aligned > end || end - aligned < byteCount)
            {
                continue;
            }
            if (chosen == m_freeBlocks.end() || block->second < chosen->second)
            {
                chosen = block;
                chosenOffset = aligned;
                if (m_descriptor.m_policy == Policy::FirstFit)
                {
                    break;
                }
            }
        }
        if (chosen == m_freeBlocks.end())
        {
            return VirtualAddress::CreateNull();
        }

        const uint64_t blockOffset = chosen->first;
        const uint64_t blockEnd = chosen->first + chosen->second;
        m_freeBlocks.erase(chosen);
        if (chosenOffset > blockOffset)
        {
            m_freeBlocks.emplace(blockOffset, chosenOffset - blockOffset);
        }
        if (chosenOffset + byteCount < blockEnd)
        {
            m_freeBlocks.emplace(chosenOffset + byteCount, blockEnd - (chosenOffset + byteCount));
        }
        m_allocations.emplace(chosenOffset, byteCount);
        return VirtualAddress{ m_descriptor.m_addressBase.m_ptr + chosenOffset };
    }

    void FreeListAllocator::DeAllocate(VirtualAddress address)
    {
        if (address.IsNull())
        {
            return;
        }
        const uint64_t offset = address.m_ptr - m_descriptor.m_addressBase.m_ptr;
        const auto allocation = address.m_ptr < m_descriptor.m_addressBase.m_ptr ? m_allocations.end() : m_allocations.find(offset);
        if (allocation == m_allocations.end())
        {
            VQ_Assert(false, "offset is not valid for this allocator");
            return;
        }
        m_garbage.push_back(Garbage{ allocation->first, allocation->second, m_cycle });
        m_allocations.erase(allocation);
    }

    void FreeListAllocator::GarbageCollect()
    {
        const uint64_t cycle = m_cycle;
        const uint64_t latency = m_descriptor.m_garbageCollectLatency;
        auto old = std::stable_partition(m_garbage.begin(), m_garbage.end(),
            [cycle, latency](const Garbage& garbage) { return garbage.m_cycle + latency > cycle; });
        for (auto it = old; it != m_garbage.end(); ++it)
        {
            Free(it->m_offset, it->m_size);
        }
        m_garbage.erase(old, m_garbage.end());
        ++m_cycle;
    }

    void FreeListAllocator::GarbageCollectForce()
    {
        for (const Garbage& garbage : m_garbage)
        {
            Free(garbage.m_offset, garbage.m_size);
        }
        m_garbage.clear();
    }

    float FreeListAllocator::ComputeFragmentation() const
    {
        if (m_allocations.empty() || m_freeBlocks.empty() || m_descriptor.m_capacityInBytes == VirtualAddress::NullValue)
        {
            return 0.0f;
        }
        uint64_t freeBytes = 0;
        uint64_t largest = 0;
        for (const auto& [offset, size] : m_freeBlocks)
        {
            freeBytes += size;
            largest = std::max(largest, size);
        }
        return 1.0f - static_cast<float>(static_cast<double>(largest) / static_cast<double>(freeBytes));
    }

    void FreeListAllocator::Shutdown()
    {
        m_freeBlocks.clear();
        m_allocations.clear();
        m_garbage.clear();
        m_cycle = 0;
    }

    void FreeListAllocator::Free(uint64_t offset, uint64_t size)
    {
        auto inserted = m_freeBlocks.emplace(offset, size).first;
        auto next = std::next(inserted);
        if (next != m_freeBlocks.end() && inserted->first + inserted->second == next->first)
        {
            inserted->second += next->second;
            m_freeBlocks.erase(next);
        }
        if (inserted != m_freeBlocks.begin())
        {
            auto previous = std::prev(inserted);
            if (previous->first + previous->second == inserted->first)
            {
                previous->second += inserted->second;
                m_freeBlocks.erase(inserted);
            }
        }
    }
} // namespace VQ::RHI
