/*
 * Hands out aligned address ranges from one span of bytes by bookkeeping alone, without touching
 * the memory itself. Free ranges form a singly linked list in ascending offset order, whose nodes
 * live in a pool and are named by index. Allocate cuts a range out of the node the search policy
 * picks and records it in the allocation table, while DeAllocate merely queues it. GarbageCollect
 * returns queued ranges to the list once the release latency has passed, merging them with free
 * neighbours. Init must come first: without a list head Allocate returns null.
 */
#include <Lumora/RHI/FreeListAllocator.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>

namespace VQ::RHI
{
    void FreeListAllocator::Init(const Descriptor& descriptor)
    {
        Shutdown();
        m_descriptor = descriptor;
        // The head is a sentinel that stands for no free bytes. It gives the first free node a
        // predecessor, so insertion and removal need no special case for the front of the list.
        m_listHead = CreateNode();
        InsertNode(m_listHead, 0, m_descriptor.m_capacity);
    }

    void FreeListAllocator::Shutdown()
    {
        m_pendingReleases.clear();
        m_queuedOffsets.clear();
        m_cycleCount = 0;
        m_allocatedByteCount = 0;
        m_releasedHandles.clear();
        m_nodePool.clear();
        m_allocationTable.clear();
        m_listHead.Reset();
    }

    uint64_t FreeListAllocator::ComputePadding(const Node& node, uint64_t alignment) const
    {
        if (alignment == 0)
        {
            return 0;
        }
        // The absolute address is aligned, not the offset. With base 4096, offset 100 and
        // alignment 256, 4196 % 256 is 100, so 156 bytes of padding move the block to offset 256.
        const uint64_t remainder = (m_descriptor.m_baseAddress.m_value + node.m_offset) % alignment;
        return remainder ? alignment - remainder : 0;
    }

    size_t FreeListAllocator::GetRequiredSize(size_t byteCount, size_t byteAlignment, size_t offset) const
    {
        Node node;
        node.m_offset = offset;
        return byteCount + static_cast<size_t>(ComputePadding(node, byteAlignment));
    }

    bool FreeListAllocator::IsGarbageReady(const Garbage& garbage) const
    {
        // A block queued in cycle 5 with a latency of 2 becomes ready when the counter reaches 7.
        return m_cycleCount - garbage.m_cycleCount >= m_descriptor.m_releaseLatency;
    }

    bool FreeListAllocator::Fits(const Node& node, const FindNodeRequest& request, uint64_t& remainder) const
    {
        // Compared part by part: byte count plus padding wraps for a request close to 2^64 bytes.
        const uint64_t padding = ComputePadding(node, request.m_byteAlignment);
        // The size test has to come first: it keeps the subtraction on its right from wrapping
        // below zero.
        if (request.m_byteCount > node.m_byteCount || padding > node.m_byteCount - request.m_byteCount)
        {
            return false;
        }
        remainder = node.m_byteCount - request.m_byteCount - padding;
        return true;
    }

    void FreeListAllocator::FindNode(const FindNodeRequest& request, FindNodeResponse& response) const
    {
        switch (m_descriptor.m_policy)
        {
        case FreeListSearchPolicy::BestFit:
            FindNodeBest(request, response);
            break;
        case FreeListSearchPolicy::FirstFit:
            FindNodeFirst(request, response);
            break;
        }
    }

    void FreeListAllocator::FindNodeFirst(const FindNodeRequest& request, FindNodeResponse& response) const
    {
        // A node is unlinked through its predecessor, so the search reports both. When nothing
        // fits, m_handle stays null, which is how Allocate learns of the failure.
        response.m_previousHandle = m_listHead;
        for (NodeHandle handle = GetFirstFreeHandle(); !handle.IsNull(); handle = GetNode(handle).m_next)
        {
            const Node& node = GetNode(handle);
            uint64_t remainder = 0;
            if (Fits(node, request, remainder))
            {
                response.m_handle = handle;
                response.m_remainder = remainder;
                return;
            }
            response.m_previousHandle = handle;
        }
    }

    void FreeListAllocator::FindNodeBest(const FindNodeRequest& request, FindNodeResponse& response) const
    {
        uint64_t bestRemainder = std::numeric_limits<uint64_t>::max();
        NodeHandle previous = m_listHead;
        for (NodeHandle handle = GetFirstFreeHandle(); !handle.IsNull(); previous = handle, handle = GetNode(handle).m_next)
        {
            const Node& node = GetNode(handle);
            uint64_t remainder = 0;
            if (!Fits(node, request, remainder))
            {
                continue;
            }
            // The strict comparison keeps the lowest offset among equal fits: for remainders 64,
            // 16 and 16 the second node wins.
            if (response.m_handle.IsNull() || remainder < bestRemainder)
            {
                bestRemainder = remainder;
                response.m_handle = handle;
                response.m_previousHandle = previous;
                response.m_remainder = remainder;
            }
        }
    }

    VirtualAddress FreeListAllocator::Allocate(size_t byteCount, size_t byteAlignment)
    {
        if (byteCount == 0 || m_listHead.IsNull())
        {
            return VirtualAddress::Null;
        }
        FindNodeRequest request;
        request.m_byteCount = byteCount;
        // A caller may pass 0 and still gets the descriptor's minimum alignment.
        request.m_byteAlignment = std::max<uint64_t>(byteAlignment, m_descriptor.m_minimumAlignment);
        FindNodeResponse response;
        FindNode(request, response);
        if (response.m_handle.IsNull())
        {
            return VirtualAddress::Null;
        }

        // Copied rather than referenced, because InsertNode below can grow the node pool and move
        // its nodes.
        const Node chosen = GetNode(response.m_handle);
        // For 200 bytes at alignment 256 from a node at offset 100 holding 924, with base 4096,
        // padding is 156 and the remainder 568. The padded size is then 356, the block starts at
        // 256, and the leftover node covers 456 up to 1024.
        const uint64_t paddedSize = chosen.m_byteCount - response.m_remainder;
        const uint64_t padding = paddedSize - byteCount;
        const uint64_t alignedOffset = chosen.m_offset + padding;
        m_allocationTable[alignedOffset] = Allocation{ byteCount, padding };
        if (response.m_remainder != 0)
        {
            // The leftover goes in behind the chosen node before that node is unlinked, so it
            // inherits its place and the list stays sorted by offset.
            InsertNode(response.m_handle, chosen.m_offset + paddedSize, response.m_remainder);
        }
        RemoveNode(response.m_previousHandle, response.m_handle);

        m_allocatedByteCount += paddedSize;
        VQ_Assert(m_allocatedByteCount <= m_descriptor.m_capacity, "Allocator overflow. Allocated more memory than allowed.");
        return VirtualAddress{ m_descriptor.m_baseAddress.m_value + alignedOffset };
    }

    void FreeListAllocator::DeAllocate(VirtualAddress address)
    {
        if (address.IsNull())
        {
            return;
        }
        // An address below the base wraps to a huge offset, so the one comparison with the
        // capacity covers both ends of the range.
        const uint64_t offset = address.m_value - m_descriptor.m_baseAddress.m_value;
        if (offset >= m_descriptor.m_capacity)
        {
            VQ_Assert(false, "offset is not valid for this allocator");
            return;
        }
        // Tested now rather than at collection: by then the block may have been handed to a new holder.
        if (!m_allocationTable.contains(offset) || !m_queuedOffsets.insert(offset).second)
        {
            VQ_Assert(false, "address not valid for allocator");
            return;
        }
        // The block stays in the allocation table and in the allocated byte count until it is
        // collected, so its range cannot be handed out meanwhile.
        m_pendingReleases.push_back(Garbage{ offset, m_cycleCount });
    }

    void FreeListAllocator::GarbageCollect()
    {
        // Entries are queued in cycle order, so the first one that is not ready ends the search.
        // The counter moves on afterwards: with a latency of 2, a block is freed by the third call
        // after it was queued.
        while (!m_pendingReleases.empty() && IsGarbageReady(m_pendingReleases.front()))
        {
            GarbageCollectInternal(m_pendingReleases.front());
            m_pendingReleases.pop_front();
        }
        ++m_cycleCount;
    }

    // Ignores the latency, so the caller must know that nothing uses the queued ranges any more.
    // The cycle counter stays as it is.
    void FreeListAllocator::GarbageCollectForce()
    {
        while (!m_pendingReleases.empty())
        {
            GarbageCollectInternal(m_pendingReleases.front());
            m_pendingReleases.pop_front();
        }
    }

    void FreeListAllocator::GarbageCollectInternal(const Garbage& garbage)
    {
        m_queuedOffsets.erase(garbage.m_offset);
        const auto found = m_allocationTable.find(garbage.m_offset);
        if (found == m_allocationTable.end())
        {
            VQ_Assert(false, "address not valid for allocator");
            return;
        }
        // The table entry is erased last because its offset, size and padding are still read here
        // and below.
        FreeInternal(found->first, found->second);
        const uint64_t total = found->second.m_byteCount + found->second.m_padding;
        VQ_Assert(m_allocatedByteCount >= total, "Allocator underflow. Freeing more memory than allowed.");
        m_allocatedByteCount -= std::min(total, m_allocatedByteCount);
        m_allocationTable.erase(found);
    }

    void FreeListAllocator::FreeInternal(uint64_t offset, const Allocation& allocation)
    {
        const uint64_t start = offset - allocation.m_padding;
        const uint64_t length = allocation.m_byteCount + allocation.m_padding;

        NodeHandle previous = m_listHead;
        NodeHandle next = GetFirstFreeHandle();
        // Stops with previous on the last free node starting at or before the block, or on the
        // head, and next on the first one after it.
        while (!next.IsNull() && GetNode(next).m_offset <= start)
        {
            previous = next;
            next = GetNode(next).m_next;
        }

        // The head is excluded because searches start behind it: bytes merged into it would be
        // lost. With 0-100 and 456-1024 free, returning 100-456 first grows the lower node to 456,
        // then the step below absorbs the upper one, leaving a single node 0-1024.
        if (previous != m_listHead && GetNode(previous).m_offset + GetNode(previous).m_byteCount == start)
        {
            GetNode(previous).m_byteCount += length;
        }
        else
        {
            previous = InsertNode(previous, start, length);
        }

        if (!next.IsNull())
        {
            // These references are taken only after InsertNode, which may have moved the nodes;
            // the handles stay valid because they are indices.
            Node& lower = GetNode(previous);
            const Node& upper = GetNode(next);
            VQ_Assert(lower.m_offset < upper.m_offset, "Allocations not sorted");
            if (lower.m_offset + lower.m_byteCount == upper.m_offset)
            {
                lower.m_byteCount += upper.m_byteCount;
                RemoveNode(previous, next);
            }
        }
    }

    float FreeListAllocator::ComputeFragmentation() const
    {
        const uint64_t capacity = m_descriptor.m_capacity;
        // An allocator that is full leaves no free bytes to divide by, and one with nothing
        // allocated counts as unfragmented.
        if (m_allocatedByteCount == 0 || m_allocatedByteCount == capacity || capacity == std::numeric_limits<uint64_t>::max() ||
            m_listHead.IsNull())
        {
            return 0.0f;
        }
        uint64_t largest = 0;
        for (NodeHandle handle = GetFirstFreeHandle(); !handle.IsNull(); handle = GetNode(handle).m_next)
        {
            largest = std::max(largest, GetNode(handle).m_byteCount);
        }
        const uint64_t freeBytes = capacity - m_allocatedByteCount;
        // The share of free bytes outside the largest free node: with 668 bytes free and 568 in
        // the largest, about 0.15. Queued blocks still count as allocated.
        return 1.0f - static_cast<float>(largest) / static_cast<float>(freeBytes);
    }

    void FreeListAllocator::Clone(Allocator* target)
    {
        auto* other = dynamic_cast<FreeListAllocator*>(target);
        if (!other)
        {
            VQ_Assert(false, "A free-list allocator clones only into another free-list allocator");
            return;
        }
        if (other == this)
        {
            return;
        }
        // Node handles are indices, so the links hold in the copy as long as the pool, head and
        // released handles are copied together. The target keeps its own descriptor, and the
        // copied offsets count from its base address.
        other->m_listHead = m_listHead;
        other->m_releasedHandles = m_releasedHandles;
        other->m_nodePool = m_nodePool;
        other->m_allocationTable = m_allocationTable;
        other->m_pendingReleases = m_pendingReleases;
        other->m_queuedOffsets = m_queuedOffsets;
        other->m_cycleCount = m_cycleCount;
        other->m_allocatedByteCount = m_allocatedByteCount;
    }

    FreeListAllocator::NodeHandle FreeListAllocator::CreateNode()
    {
        if (!m_releasedHandles.empty())
        {
            const NodeHandle handle = m_releasedHandles.back();
            m_releasedHandles.pop_back();
            // A recycled node keeps its old offset and size, which InsertNode overwrites; its link
            // was reset when it was removed.
            return handle;
        }
        m_nodePool.push_back(Node{});
        return NodeHandle{ m_nodePool.size() - 1 };
    }

    FreeListAllocator::NodeHandle FreeListAllocator::InsertNode(NodeHandle previous, uint64_t offset, uint64_t byteCount)
    {
        // Created before any reference is taken, since growing the pool can move the nodes.
        const NodeHandle handle = CreateNode();
        Node& node = GetNode(handle);
        node.m_offset = offset;
        node.m_byteCount = byteCount;
        node.m_next = GetNode(previous).m_next;
        GetNode(previous).m_next = handle;
        return handle;
    }

    void FreeListAllocator::RemoveNode(NodeHandle previous, NodeHandle handle)
    {
        // The given previous node must be the direct predecessor, or the nodes in between drop out
        // of the list.
        GetNode(previous).m_next = GetNode(handle).m_next;
        GetNode(handle).m_next.Reset();
        ReleaseNode(handle);
    }

    void FreeListAllocator::ReleaseNode(NodeHandle handle)
    {
        m_releasedHandles.push_back(handle);
    }
} // namespace VQ::RHI
