#pragma once
// The per-frame graph of scopes and the attachments they use. Each frame the
// frame scheduler opens a build cycle (Begin), lets every scope producer
// declare its scope's uses and dependencies between BeginScope and EndScope,
// and closes it (End), which validates, hands swap chains to the scopes that
// present them and sorts the scopes into one execution order.
//
// Edges run producer -> consumer. A scope that uses a frame attachment an
// earlier scope of the same device used depends on that scope; query pools
// shared by the frame's scopes and ExecuteAfter/ExecuteBefore add more. Only
// scopes begun already can be named. Fences are recorded on the scope and make
// no edges. Built, sorted and cleared on one thread; no lock.

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/QueryPoolScopeAttachmentType.h>
#include <Lumora/RHI/Scope.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>
#include <unordered_map>

namespace VQ::RHI
{
    class FrameGraph
    {
    public:
        struct GraphEdge
        {
            uint32_t m_producerIndex = 0;
            uint32_t m_consumerIndex = 0;
        };

        struct GraphNode
        {
            Scope* m_scope = nullptr;
            VQStd::vector<Scope*> m_producers;
            VQStd::vector<Scope*> m_consumers;
            uint32_t m_unsortedProducerCount = 0;
            ScopeGroupId m_scopeGroupId;
        };

        FrameGraph() = default;
        ~FrameGraph();

        FrameGraph(const FrameGraph&) = delete;
        FrameGraph& operator=(const FrameGraph&) = delete;

        //! Clears the last frame and opens a build cycle.
        void Begin();
        //! Validates the cycle, hands swap chains to their presenting scopes and
        //! sorts and activates the scopes. A failure leaves the graph cleared.
        ResultCode End();
        //! Deactivates the sorted scopes and empties the graph and its attachments.
        void Clear();
        //! Clears the graph and closes a build cycle that was never ended, so that the next Begin starts afresh.
        void Abandon();

        bool IsBuilding() const { return m_isBuilding; }
        bool IsCompiled() const { return m_isCompiled; }
        void SetCompiled() { m_isCompiled = true; }
        uint64_t GetFrameCount() const { return m_frameCount; }

        FrameGraphAttachmentDatabase& GetAttachmentDatabase() { return m_attachmentDatabase; }
        const FrameGraphAttachmentDatabase& GetAttachmentDatabase() const { return m_attachmentDatabase; }

        //! The scopes in execution order; empty before End.
        const VQStd::vector<Scope*>& GetScopes() const { return m_scopes; }
        Scope* GetRootScope() const { return m_scopes.front(); }
        const VQStd::vector<GraphNode>& GetGraphNodes() const { return m_graphNodes; }
        const VQStd::vector<GraphEdge>& GetGraphEdges() const { return m_graphEdges; }

        void BeginScope(Scope& scope);
        void EndScope();
        void SetEstimatedItemCount(uint32_t itemCount);
        void SetHardwareQueueClass(HardwareQueueClass hardwareQueueClass);
        void SetGroupId(const ScopeGroupId& groupId);
        //! The first scope begun this frame under the id, or null.
        Scope* FindScope(const ScopeId& scopeId);
        const Scope* FindScope(const ScopeId& scopeId) const;
        const VQStd::vector<Scope*>& GetProducers(const Scope& scope) const;
        const VQStd::vector<Scope*>& GetConsumers(const Scope& scope) const;

        //! InvalidArgument, with an error, when the id names no attachment of the kind.
        ResultCode UseAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
            ScopeAttachmentUsage usage, ScopeAttachmentStage stage);
        ResultCode UseAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
            ScopeAttachmentUsage usage, ScopeAttachmentStage stage);
        //! Stops at the first failure, keeping the uses recorded before it.
        ResultCode UseAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors, ScopeAttachmentAccess access,
            ScopeAttachmentUsage usage, ScopeAttachmentStage stage);
        ResultCode UseColorAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors);
        ResultCode UseDepthStencilAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
            ScopeAttachmentStage stage);
        ResultCode UseSubpassInputAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors, ScopeAttachmentStage stage);
        ResultCode UseShaderAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage);
        ResultCode UseShaderAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage);
        ResultCode UseCopyAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access);
        ResultCode UseCopyAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access);
        ResultCode UseResolveAttachment(const ResolveScopeAttachmentDescriptor& descriptor);
        ResultCode UseQueryPool(Ptr<QueryPool> queryPool, const Interval& interval, QueryPoolScopeAttachmentType type,
            ScopeAttachmentAccess access);

        void ExecuteAfter(const ScopeId& producerScopeId);
        void ExecuteBefore(const ScopeId& consumerScopeId);
        //! The number of begun scopes whose ids start with the prefix; 0 for an empty prefix.
        uint32_t ExecuteAfterScopesWithIdPrefix(const VQ::Name& prefix);
        uint32_t ExecuteBeforeScopesWithIdPrefix(const VQ::Name& prefix);

        void SignalFence(Fence& fence);
        void WaitFence(Fence& fence);

    private:
        void InsertEdge(Scope& producer, Scope& consumer);
        //! Whether a scope is being recorded; reports the operation as an error when none is.
        bool IsRecording(const char* operation) const;
        template<class ScopeAttachmentT, class FrameAttachmentT, class DescriptorT>
        ResultCode UseAttachmentInternal(FrameAttachmentT& frameAttachment, ScopeAttachmentUsage usage, ScopeAttachmentAccess access,
            ScopeAttachmentStage stage, const DescriptorT& descriptor);
        template<class DescriptorT>
        void ValidateOverlap(const DescriptorT& descriptor, ScopeAttachmentAccess access, ScopeAttachmentUsage usage) const;
        template<class Link>
        uint32_t ForScopesWithIdPrefix(const VQ::Name& prefix, Link&& link);

        ResultCode ValidateEnd();
        ResultCode TopologicalSort();

        FrameGraphAttachmentDatabase m_attachmentDatabase;
        VQStd::vector<GraphEdge> m_graphEdges;
        VQStd::vector<GraphNode> m_graphNodes;
        VQStd::vector<Scope*> m_scopes;
        std::unordered_map<ScopeId, Scope*, NameHasher> m_scopeLookup;
        Scope* m_currentScope = nullptr;
        bool m_isCompiled = false;
        bool m_isBuilding = false;
        uint64_t m_frameCount = 0;
    };
} // namespace VQ::RHI
