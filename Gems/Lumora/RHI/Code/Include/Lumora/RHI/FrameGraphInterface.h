/*
 * Gives a scope producer the declaring half of the frame graph without handing it the graph
 * itself. The scheduler's producers receive it by value in SetupFrameGraphDependencies. No call
 * names the scope being declared, so the frame graph has to know which one is current, and the
 * order of calls across scopes matters. Attachment and query declarations return the graph's
 * ResultCode, while the ordering, fence and queue calls return no such code.
 */
#pragma once
// The handle through which a scope producer declares its scope's uses and
// dependencies: it forwards every call unchanged to the frame graph, adding no
// state and no checks. Copyable; valid while the frame graph builds.

#include <Lumora/RHI/FrameGraph.h>

namespace VQ::RHI
{
    class FrameGraphInterface
    {
    public:
        // Taking a reference means there is always a graph to point at, so the methods dereference
        // the pointer without a null test. Being explicit, it keeps a FrameGraph from turning
        // silently into an interface at a call site.
        explicit FrameGraphInterface(FrameGraph& frameGraph)
            : m_frameGraph(&frameGraph)
        {
        }

        ResultCode UseAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
            ScopeAttachmentUsage usage, ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseAttachment(descriptor, access, usage, stage);
        }
        ResultCode UseAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
            ScopeAttachmentUsage usage, ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseAttachment(descriptor, access, usage, stage);
        }
        // One access, usage and stage cover the whole span. The span only views the caller's
        // descriptors, so their storage must last until the call returns.
        ResultCode UseAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors, ScopeAttachmentAccess access,
            ScopeAttachmentUsage usage, ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseAttachments(descriptors, access, usage, stage);
        }
        // There is no access, usage or stage to pass here; a use that needs a particular one goes
        // through UseAttachments.
        ResultCode UseColorAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors)
        {
            return m_frameGraph->UseColorAttachments(descriptors);
        }
        ResultCode UseDepthStencilAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
            ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseDepthStencilAttachment(descriptor, access, stage);
        }
        ResultCode UseSubpassInputAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors, ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseSubpassInputAttachments(descriptors, stage);
        }
        ResultCode UseShaderAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseShaderAttachment(descriptor, access, stage);
        }
        ResultCode UseShaderAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage)
        {
            return m_frameGraph->UseShaderAttachment(descriptor, access, stage);
        }
        ResultCode UseCopyAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access)
        {
            return m_frameGraph->UseCopyAttachment(descriptor, access);
        }
        ResultCode UseCopyAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access)
        {
            return m_frameGraph->UseCopyAttachment(descriptor, access);
        }
        ResultCode UseResolveAttachment(const ResolveScopeAttachmentDescriptor& descriptor) { return m_frameGraph->UseResolveAttachment(descriptor); }
        // The pool pointer is taken by value and moved on, so a caller that passes its own Ptr
        // keeps its reference, and one that moves it in gives it up.
        ResultCode UseQueryPool(Ptr<QueryPool> queryPool, const Interval& interval, QueryPoolScopeAttachmentType type,
            ScopeAttachmentAccess access)
        {
            return m_frameGraph->UseQueryPool(std::move(queryPool), interval, type, access);
        }

        // The scope being declared is the implied other end: if B calls this with the id of A, the
        // order is A, then B.
        void ExecuteAfter(const ScopeId& producerScopeId) { m_frameGraph->ExecuteAfter(producerScopeId); }
        void ExecuteBefore(const ScopeId& consumerScopeId) { m_frameGraph->ExecuteBefore(consumerScopeId); }
        uint32_t ExecuteAfterScopesWithIdPrefix(const VQ::Name& prefix) { return m_frameGraph->ExecuteAfterScopesWithIdPrefix(prefix); }
        uint32_t ExecuteBeforeScopesWithIdPrefix(const VQ::Name& prefix) { return m_frameGraph->ExecuteBeforeScopesWithIdPrefix(prefix); }
        void SignalFence(Fence& fence) { m_frameGraph->SignalFence(fence); }
        void WaitFence(Fence& fence) { m_frameGraph->WaitFence(fence); }
        void SetEstimatedItemCount(uint32_t itemCount) { m_frameGraph->SetEstimatedItemCount(itemCount); }
        void SetHardwareQueueClass(HardwareQueueClass hardwareQueueClass) { m_frameGraph->SetHardwareQueueClass(hardwareQueueClass); }
        void SetGroupId(const ScopeGroupId& groupId) { m_frameGraph->SetGroupId(groupId); }

        FrameGraphAttachmentDatabase& GetAttachmentDatabase() { return m_frameGraph->GetAttachmentDatabase(); }

    private:
        // Not owned, and shared by every copy of the interface. A pointer rather than a reference
        // keeps the class assignable.
        FrameGraph* m_frameGraph;
    };
} // namespace VQ::RHI
