#pragma once
// Variable-sized blocks from an address-ordered free list, searched first fit
// or best fit. Alignment is taken on the absolute address (base plus offset);
// the bytes skipped to reach it stay with the allocation until it is freed.
// Nodes live in one vector linked by index and released indices are reused
// before it grows, so steady-state allocation allocates no nodes. Freed
// blocks are merged with free neighbours when their garbage is collected.

#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI/Allocator.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VQ::RHI
{
    enum class FreeListSearchPolicy : uint32_t
    {
        FirstFit = 0,
        BestFit = 1
    };

    class FreeListAllocator final : public Allocator
    {
    public:
        VQ_CLASS_ALLOCATOR(FreeListAllocator, ::VQ::SystemAllocator);

        struct Descriptor : Allocator::Descriptor
        {
            FreeListSearchPolicy m_policy = FreeListSearchPolicy::FirstFit;
        };

        using NodeHandle = Handle<uint64_t>;

        struct Node
        {
            NodeHandle m_next;
            uint64_t m_offset = 0;
            uint64_t m_byteCount = 0;
        };

        struct Allocation
        {
            uint64_t m_byteCount = 0;
            uint64_t m_padding = 0;
        };

        struct Garbage
        {
            uint64_t m_offset = 0;
            uint64_t m_cycleCount = 0;
        };

        struct FindNodeRequest
        {
            uint64_t m_byteCount = 0;
            uint64_t m_byteAlignment = 0;
        };

        struct FindNodeResponse
        {
            uint64_t m_remainder = 0;
            NodeHandle m_previousHandle;
            NodeHandle m_handle;
        };

        //! Shuts down, then makes the whole range one free node.
        void Init(const Descriptor& descriptor);

        void Shutdown() override;
        VirtualAddress Allocate(size_t byteCount, size_t byteAlignment) override;
        //! Only queues the release; whether the address was allocated is checked at collection.
        void DeAllocate(VirtualAddress address) override;
        void GarbageCollect() override;
        void GarbageCollectForce() override;
        //! Queued garbage still counts.
        size_t GetAllocationCount() const override { return m_allocationTable.size(); }
        size_t GetAllocatedByteCount() const override { return static_cast<size_t>(m_allocatedByteCount); }
        const Allocator::Descriptor& GetDescriptor() const override { return m_descriptor; }
        //! 1 minus the largest free node over the free bytes: 0 for one free block, near 1 for many small ones.
        float ComputeFragmentation() const override;
        void Clone(Allocator* target) override;

        //! The byte count plus the padding that aligns base plus offset.
        size_t GetRequiredSize(size_t byteCount, size_t byteAlignment, size_t offset) const;
        bool IsGarbageReady(const Garbage& garbage) const;
        void FindNode(const FindNodeRequest& request, FindNodeResponse& response) const;

        const Node& GetNode(NodeHandle handle) const { return m_nodePool[handle.GetIndex()]; }
        Node& GetNode(NodeHandle handle) { return m_nodePool[handle.GetIndex()]; }
        NodeHandle GetFirstFreeHandle() const { return GetNode(m_listHead).m_next; }

        NodeHandle CreateNode();
        NodeHandle InsertNode(NodeHandle previous, uint64_t offset, uint64_t byteCount);
        void RemoveNode(NodeHandle previous, NodeHandle handle);
        void ReleaseNode(NodeHandle handle);

    private:
        uint64_t ComputePadding(const Node& node, uint64_t alignment) const;
        //! Whether the node holds the request with its padding; the bytes left over go to remainder.
        bool Fits(const Node& node, const FindNodeRequest& request, uint64_t& remainder) const;
        void FindNodeFirst(const FindNodeRequest& request, FindNodeResponse& response) const;
        void FindNodeBest(const FindNodeRequest& request, FindNodeResponse& response) const;
        void GarbageCollectInternal(const Garbage& garbage);
        void FreeInternal(uint64_t offset, const Allocation& allocation);

        Descriptor m_descriptor;
        NodeHandle m_listHead;
        std::vector<NodeHandle> m_releasedHandles;
        std::vector<Node> m_nodePool;
        std::unordered_map<uint64_t, Allocation> m_allocationTable;
        std::deque<Garbage> m_pendingReleases;
        //! Offsets of the allocations whose release is queued: a block released again before its first release
        //! is collected could be handed to a new holder in between and freed under it.
        std::unordered_set<uint64_t> m_queuedOffsets;
        uint64_t m_cycleCount = 0;
        uint64_t m_allocatedByteCount = 0;
    };
} // namespace VQ::RHI
