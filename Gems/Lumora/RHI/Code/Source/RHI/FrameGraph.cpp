/*
 * Records the scopes of a frame and derives from their declarations which scope has to run before
 * which. After Begin, scopes are recorded one at a time between BeginScope and EndScope, and the
 * declarations in between act on m_currentScope. A use of an attachment is stored in the
 * attachment database and listed on the scope, and the last scope that used the attachment on the
 * same device becomes a producer of the current one through InsertEdge. Scopes find their node by
 * m_graphNodeIndex, which is meaningful only until Clear empties the nodes.
 */
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <initializer_list>

namespace VQ::RHI
{
    namespace
    {
        using Usage = ScopeAttachmentUsage;

        bool IsIn(Usage usage, std::initializer_list<Usage> usages)
        {
            return std::find(usages.begin(), usages.end(), usage) != usages.end();
        }

        //! Whether an earlier overlapping use of the usage cannot go with a new use of newUsage.
        bool IsMixed(Usage newUsage, Usage earlier)
        {
            // The answer depends on which use came first: a Shader use after a RenderTarget use is
            // not mixed, while a RenderTarget use after a Shader use is. Callers must therefore
            // keep the order of the two arguments.
            switch (newUsage)
            {
            case Usage::RenderTarget:
                return earlier != Usage::RenderTarget;
            case Usage::DepthStencil:
                return IsIn(earlier, { Usage::RenderTarget, Usage::Resolve, Usage::Predication, Usage::InputAssembly, Usage::ShadingRate });
            case Usage::Shader:
            case Usage::SubpassInput:
                return IsIn(earlier, { Usage::Resolve, Usage::Predication, Usage::InputAssembly });
            case Usage::Resolve:
                return IsIn(earlier, { Usage::RenderTarget, Usage::DepthStencil, Usage::Shader, Usage::Predication, Usage::SubpassInput,
                                         Usage::InputAssembly, Usage::ShadingRate });
            case Usage::Predication:
                return IsIn(earlier, { Usage::RenderTarget, Usage::DepthStencil, Usage::Shader, Usage::Resolve, Usage::SubpassInput,
                                         Usage::InputAssembly, Usage::ShadingRate });
            case Usage::InputAssembly:
                // Clashes with whatever came before, a second InputAssembly use included.
                return true;
            case Usage::ShadingRate:
                return IsIn(earlier, { Usage::Resolve, Usage::Predication, Usage::Indirect, Usage::InputAssembly });
            default:
                // Usages without a case, such as Copy and Indirect, are not mixed when they are
                // the new use. As the earlier use they can still clash: Indirect followed by
                // ShadingRate is mixed.
                return false;
            }
        }

        //! The usages of which two overlapping uses in one scope are reported.
        bool IsExclusive(Usage usage)
        {
            // Two overlapping Shader uses are thus allowed as far as usage goes. InputAssembly
            // needs no entry, because IsMixed already reports the repeated use.
            return IsIn(usage, { Usage::RenderTarget, Usage::DepthStencil, Usage::Resolve, Usage::Predication });
        }

        // This overload pair lets ValidateOverlap be written once for buffers and images.
        const BufferViewDescriptor& ViewOf(const BufferScopeAttachmentDescriptor& descriptor) { return descriptor.m_bufferViewDescriptor; }
        const ImageViewDescriptor& ViewOf(const ImageScopeAttachmentDescriptor& descriptor) { return descriptor.m_imageViewDescriptor; }

        // The unnamed descriptor parameter serves only to pick the overload. The result is null
        // when the earlier use is of the other kind, and the caller then skips it.
        const BufferViewDescriptor* EarlierViewOf(const ScopeAttachment& use, const BufferScopeAttachmentDescriptor&)
        {
            const auto* bufferUse = RttiCast<const BufferScopeAttachment>(&use);
            return bufferUse != nullptr ? &bufferUse->GetDescriptor().m_bufferViewDescriptor : nullptr;
        }
        const ImageViewDescriptor* EarlierViewOf(const ScopeAttachment& use, const ImageScopeAttachmentDescriptor&)
        {
            const auto* imageUse = RttiCast<const ImageScopeAttachment>(&use);
            return imageUse != nullptr ? &imageUse->GetDescriptor().m_imageViewDescriptor : nullptr;
        }
    } // namespace

    FrameGraph::~FrameGraph()
    {
        // The graph holds its scopes by plain pointer and does not delete them, so they are
        // released from the frame before the graph goes.
        Clear();
    }

    void FrameGraph::Begin()
    {
        VQ_PROFILE_SCOPE(RHI, "void VQ::RHI::FrameGraph::Begin()");
        VQ_Assert(!m_isBuilding, "FrameGraph::Begin called, but End was never called on the previous build cycle!");
        VQ_Assert(!m_isCompiled, "FrameGraph::Clear must be called before reuse.");
        // Should an assert above let execution go on, this still empties the graph and resets the
        // compiled flag and the current scope.
        Clear();
        // Set after Clear, which leaves this flag alone; that is why Abandon has to reset it
        // itself.
        m_isBuilding = true;
        ++m_frameCount;
    }

    void FrameGraph::Clear()
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraph: Clear");
        for (Scope* scope : m_scopes)
        {
            scope->Deactivate();
        }
        // A frame that failed its End or was abandoned activated none or only some of its scopes: what recording
        // put into the others (uses of the attachments cleared below, swap chains to present) would be found by
        // their next frame.
        for (const GraphNode& node : m_graphNodes)
        {
            if (node.m_scope != nullptr && !node.m_scope->IsActive())
            {
                node.m_scope->ClearFrame();
            }
        }
        // The lists are emptied only after both loops, which need them to reach the scopes.
        m_scopes.clear();
        m_graphNodes.clear();
        m_graphEdges.clear();
        m_scopeLookup.clear();
        // Scopes hold pointers to the scope attachments emplaced in this database, so it is
        // cleared only after the loops above have dealt with the scopes.
        m_attachmentDatabase.Clear();
        m_isCompiled = false;
        // A scope left recording by a refused End is no longer part of the graph, and may be destroyed before the
        // next frame: the next BeginScope must not find it still recording.
        m_currentScope = nullptr;
    }

    void FrameGraph::Abandon()
    {
        Clear();
        // Left set, the flag would trip the assert in the next Begin, as no End closes an
        // abandoned build.
        m_isBuilding = false;
    }

    void FrameGraph::BeginScope(Scope& scope)
    {
        VQ_Assert(m_currentScope == nullptr,
            "Cannot begin scope: %s, because scope %s is still recording! Only one scope can be recorded at a time.", scope.GetId().GetCStr(),
            m_currentScope != nullptr ? m_currentScope->GetId().GetCStr() : "");
        // A second node for the same scope would have the sort list it twice, activate it twice and miss the cycle
        // that its second declarations close: the scope is refused, and what is declared until its EndScope with it.
        if (scope.m_graphNodeIndex < m_graphNodes.size() && m_graphNodes[scope.m_graphNodeIndex].m_scope == &scope)
        {
            VQ_Error("FrameGraph", false, "Scope %s was already begun in this frame.", scope.GetId().GetCStr());
            // With no current scope, IsRecording turns away the declarations that follow, so they
            // cannot be added to the scope's first node.
            m_currentScope = nullptr;
            return;
        }
        m_currentScope = &scope;
        m_scopeLookup.emplace(scope.GetId(), &scope);
        // Taken before the node is added, so with two nodes present the scope gets index 2. The
        // test above compares the node's scope as well as the range, because an index left from
        // earlier use could fall on another scope's node.
        scope.m_graphNodeIndex = uint32_t(m_graphNodes.size());
        GraphNode& node = m_graphNodes.emplace_back();
        node.m_scope = &scope;
    }

    void FrameGraph::EndScope()
    {
        m_currentScope = nullptr;
    }

    bool FrameGraph::IsRecording(const char* operation) const
    {
        // A producer's interface is a copyable handle: one kept past its scope's end would otherwise write through
        // a null scope.
        VQ_Error("FrameGraph", m_currentScope != nullptr, "%s was called with no scope being recorded.", operation);
        // On false the caller must return before it touches m_currentScope. The error is already
        // reported here, so callers add none of their own.
        return m_currentScope != nullptr;
    }

    void FrameGraph::SetEstimatedItemCount(uint32_t itemCount)
    {
        if (!IsRecording("SetEstimatedItemCount"))
        {
            return;
        }
        m_currentScope->m_estimatedItemCount = itemCount;
    }

    void FrameGraph::SetHardwareQueueClass(HardwareQueueClass hardwareQueueClass)
    {
        if (!IsRecording("SetHardwareQueueClass"))
        {
            return;
        }
        m_currentScope->m_hardwareQueueClass = hardwareQueueClass;
    }

    void FrameGraph::SetGroupId(const ScopeGroupId& groupId)
    {
        if (m_currentScope == nullptr)
        {
            VQ_Assert(false, "Current scope is null while setting the group id");
            return;
        }
        // Guards the subscript below, which is used to write into the node.
        if (m_currentScope->m_graphNodeIndex == Scope::InvalidIndex || m_currentScope->m_graphNodeIndex >= m_graphNodes.size())
        {
            VQ_Assert(false, "Current scope doesn't have a valid node graph index");
            return;
        }
        // The group id is kept on the node and not on the scope, so it is dropped with the nodes
        // in Clear.
        m_graphNodes[m_currentScope->m_graphNodeIndex].m_scopeGroupId = groupId;
    }

    Scope* FrameGraph::FindScope(const ScopeId& scopeId)
    {
        // Finds only scopes already begun in this frame, since BeginScope is what fills the
        // lookup.
        const auto found = m_scopeLookup.find(scopeId);
        return found != m_scopeLookup.end() ? found->second : nullptr;
    }

    const Scope* FrameGraph::FindScope(const ScopeId& scopeId) const
    {
        return const_cast<FrameGraph*>(this)->FindScope(scopeId);
    }

    const VQStd::vector<Scope*>& FrameGraph::GetProducers(const Scope& scope) const
    {
        // The list belongs to the node, so the reference must not be kept past Clear. The scope
        // must have been begun in this frame for its index to name its own node.
        return m_graphNodes.at(scope.m_graphNodeIndex).m_producers;
    }

    const VQStd::vector<Scope*>& FrameGraph::GetConsumers(const Scope& scope) const
    {
        return m_graphNodes.at(scope.m_graphNodeIndex).m_consumers;
    }

    void FrameGraph::InsertEdge(Scope& producer, Scope& consumer)
    {
        // A scope that uses an attachment twice is itself the last user at the second use. An edge
        // to itself would be a cycle that no order can satisfy.
        if (&producer == &consumer)
        {
            return;
        }
        // Every edge into the consumer put its producer on the consumer's list and nothing else does, so the
        // edge is present exactly when the producer is listed: that list is searched, not every edge of the frame,
        // which made building a frame of many scopes quadratic.
        GraphNode& consumerNode = m_graphNodes[consumer.m_graphNodeIndex];
        if (std::find(consumerNode.m_producers.begin(), consumerNode.m_producers.end(), &producer) != consumerNode.m_producers.end())
        {
            return;
        }
        // The edge, both neighbour lists and the count are updated together and have to stay in
        // step. If scope B uses two attachments last used by scope A, the second call returns
        // above, so there is one edge and B's count goes up by 1, not 2.
        m_graphEdges.push_back(GraphEdge{ producer.m_graphNodeIndex, consumer.m_graphNodeIndex });
        consumerNode.m_producers.push_back(&producer);
        ++consumerNode.m_unsortedProducerCount;
        m_graphNodes[producer.m_graphNodeIndex].m_consumers.push_back(&consumer);
    }

    // Compares a new use with the earlier uses of the same attachment in the current scope. It
    // runs before the new use is stored, so the use is not compared with itself. Conflicts are
    // only asserted: nothing is returned, and recording carries on.
    template<class DescriptorT>
    void FrameGraph::ValidateOverlap(const DescriptorT& descriptor, ScopeAttachmentAccess access, ScopeAttachmentUsage usage) const
    {
        const VQStd::vector<ScopeAttachment*>* earlierUses =
            m_attachmentDatabase.FindScopeAttachmentList(m_currentScope->GetId(), descriptor.m_attachmentId);
        if (earlierUses == nullptr)
        {
            return;
        }
        const char* id = descriptor.m_attachmentId.GetCStr();
        for (const ScopeAttachment* earlier : *earlierUses)
        {
            const auto* earlierView = EarlierViewOf(*earlier, descriptor);
            // Uses of separate parts of one resource do not conflict, so only overlapping views go
            // on to the checks.
            if (earlierView == nullptr || !earlierView->OverlapsSubResource(ViewOf(descriptor)))
            {
                continue;
            }
            // A write on either side is enough. Two reads pass, while a read after a write and a
            // write after a read are both reported.
            const bool writes = CheckBitsAny(access, ScopeAttachmentAccess::Write) || CheckBitsAny(earlier->GetAccess(), ScopeAttachmentAccess::Write);
            VQ_Assert(!writes,
                "When adding two overlapping attachments in a scope, neither should have write access,            but a write access was "
                "detected when adding overlapping attachment %s.",
                id);
            // The usage checks exclude each other, so a pair gets at most one usage message:
            // RenderTarget after Shader is reported as mixed, RenderTarget after RenderTarget as a
            // repeated use. The write check above is separate and can report the same pair too.
            if (IsMixed(usage, earlier->GetUsage()))
            {
                VQ_Assert(false, "ScopeAttachmentUsage::%s usage mixed with ScopeAttachmentUsage::%s for resource %s", ToString(usage),
                    ToString(earlier->GetUsage(), earlier->GetAccess()), id);
            }
            else if (usage == earlier->GetUsage() && IsExclusive(usage))
            {
                VQ_Assert(false, "Multiple usages of same type %s getting added for resource %s", ToString(usage), id);
            }
        }
    }

    // Shared path of buffer and image uses: validate, link the producer, store the use, then list
    // it on the scope. Callers have checked that a scope is recording, since m_currentScope is
    // dereferenced without a test.
    template<class ScopeAttachmentT, class FrameAttachmentT, class DescriptorT>
    ResultCode FrameGraph::UseAttachmentInternal(FrameAttachmentT& frameAttachment, ScopeAttachmentUsage usage, ScopeAttachmentAccess access,
        ScopeAttachmentStage stage, const DescriptorT& descriptor)
    {
        VQ_Assert(usage != ScopeAttachmentUsage::Uninitialized, "ScopeAttachmentUsage is Uninitialized");
        VQ_Assert(stage != ScopeAttachmentStage::Uninitialized, "ScopeAttachmentStage is Uninitialized");
        if (Validation::s_isEnabled)
        {
            ValidateOverlap(descriptor, access, usage);
        }
        // Asked before the new use is stored, so that the answer is an earlier user. Access plays
        // no part: if A writes and then B and C read, the edges are A to B and B to C, so the two
        // readers are ordered as well. Null means no earlier user on this device, and no edge is
        // needed.
        if (Scope* producer = frameAttachment.GetLastScope(m_currentScope->GetDeviceIndex()))
        {
            InsertEdge(*producer, *m_currentScope);
        }
        auto* scopeAttachment = m_attachmentDatabase.template EmplaceScopeAttachment<ScopeAttachmentT>(
            *m_currentScope, frameAttachment, usage, access, stage, descriptor);
        // The scope lists a pointer to an object emplaced in the database. The same pointer goes
        // into the list for its kind and, for a transient attachment, into a third list.
        m_currentScope->m_attachments.push_back(scopeAttachment);
        // Decided at compile time, because the two lists hold different pointer types and the
        // branch not taken would not compile.
        if constexpr (std::is_same_v<ScopeAttachmentT, BufferScopeAttachment>)
        {
            m_currentScope->m_bufferAttachments.push_back(scopeAttachment);
        }
        else
        {
            m_currentScope->m_imageAttachments.push_back(scopeAttachment);
        }
        if (frameAttachment.GetLifetimeType() == AttachmentLifetimeType::Transient)
        {
            m_currentScope->m_transientAttachments.push_back(scopeAttachment);
        }
        return ResultCode::Success;
    }

    ResultCode FrameGraph::UseAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
        ScopeAttachmentUsage usage, ScopeAttachmentStage stage)
    {
        if (!IsRecording("UseAttachment"))
        {
            return ResultCode::InvalidOperation;
        }
        VQ_Assert(!descriptor.m_attachmentId.IsEmpty(), "Calling FrameGraph::UseAttachment with an empty attachment ID");
        // The attachment has to be in the database as a buffer before a scope can use it.
        // Otherwise nothing is recorded, and neither an edge nor a scope attachment is left
        // behind.
        auto* attachment = m_attachmentDatabase.FindAttachment<BufferFrameAttachment>(descriptor.m_attachmentId);
        if (attachment == nullptr)
        {
            VQ_Error("FrameGraph", false, "No compatible buffer attachment found for id: '%s'", descriptor.m_attachmentId.GetCStr());
            return ResultCode::InvalidArgument;
        }
        // The internal call takes usage before access, the reverse of this signature.
        return UseAttachmentInternal<BufferScopeAttachment>(*attachment, usage, access, stage, descriptor);
    }

    ResultCode FrameGraph::UseAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access,
        ScopeAttachmentUsage usage, ScopeAttachmentStage stage)
    {
        if (!IsRecording("UseAttachment"))
        {
            return ResultCode::InvalidOperation;
        }
        VQ_Assert(!descriptor.m_attachmentId.IsEmpty(), "Calling FrameGraph::UseAttachment with an empty attachment ID");
        // The same steps as for a buffer, but the id has to name an image attachment.
        auto* attachment = m_attachmentDatabase.FindAttachment<ImageFrameAttachment>(descriptor.m_attachmentId);
        if (attachment == nullptr)
        {
            VQ_Error("FrameGraph", false, "No compatible image attachment found for id: '%s'", descriptor.m_attachmentId.GetCStr());
            return ResultCode::InvalidArgument;
        }
        return UseAttachmentInternal<ImageScopeAttachment>(*attachment, usage, access, stage, descriptor);
    }

    ResultCode FrameGraph::UseAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors, ScopeAttachmentAccess access,
        ScopeAttachmentUsage usage, ScopeAttachmentStage stage)
    {
        // Stops at the first failure without undoing anything: if the second of three fails, the
        // first stays recorded and the third is not tried. An empty span succeeds.
        for (const ImageScopeAttachmentDescriptor& descriptor : descriptors)
        {
            const ResultCode result = UseAttachment(descriptor, access, usage, stage);
            if (result != ResultCode::Success)
            {
                VQ_Error("FrameGraph", false, "Error loading image scope attachment array. Attachment that errored is '%s'",
                    descriptor.m_attachmentId.GetCStr());
                return result;
            }
        }
        return ResultCode::Success;
    }

    ResultCode FrameGraph::UseColorAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors)
    {
        // Access is fixed to write, so with validation on, overlapping color attachments in one
        // scope are reported.
        return UseAttachments(descriptors, ScopeAttachmentAccess::Write, ScopeAttachmentUsage::RenderTarget,
            ScopeAttachmentStage::ColorAttachmentOutput);
    }

    ResultCode FrameGraph::UseDepthStencilAttachment(
        const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage)
    {
        return UseAttachment(descriptor, access, ScopeAttachmentUsage::DepthStencil, stage);
    }

    ResultCode FrameGraph::UseSubpassInputAttachments(std::span<const ImageScopeAttachmentDescriptor> descriptors, ScopeAttachmentStage stage)
    {
        // Declared as reads, so two overlapping subpass inputs in one scope pass validation.
        return UseAttachments(descriptors, ScopeAttachmentAccess::Read, ScopeAttachmentUsage::SubpassInput, stage);
    }

    ResultCode FrameGraph::UseShaderAttachment(
        const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage)
    {
        return UseAttachment(descriptor, access, ScopeAttachmentUsage::Shader, stage);
    }

    ResultCode FrameGraph::UseShaderAttachment(
        const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access, ScopeAttachmentStage stage)
    {
        return UseAttachment(descriptor, access, ScopeAttachmentUsage::Shader, stage);
    }

    ResultCode FrameGraph::UseCopyAttachment(const BufferScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access)
    {
        // As the new use, Copy has no case in IsMixed and is not exclusive, so within a scope only
        // the write check can report it.
        return UseAttachment(descriptor, access, ScopeAttachmentUsage::Copy, ScopeAttachmentStage::Copy);
    }

    ResultCode FrameGraph::UseCopyAttachment(const ImageScopeAttachmentDescriptor& descriptor, ScopeAttachmentAccess access)
    {
        return UseAttachment(descriptor, access, ScopeAttachmentUsage::Copy, ScopeAttachmentStage::Copy);
    }

    ResultCode FrameGraph::UseResolveAttachment(const ResolveScopeAttachmentDescriptor& descriptor)
    {
        if (!IsRecording("UseResolveAttachment"))
        {
            return ResultCode::InvalidOperation;
        }
        // Follows the steps of UseAttachmentInternal, with a check of the attachment to resolve in
        // place of ValidateOverlap.
        auto* attachment = m_attachmentDatabase.FindAttachment<ImageFrameAttachment>(descriptor.m_attachmentId);
        if (attachment == nullptr)
        {
            VQ_Error("FrameGraph", false, "No compatible image attachment found for id: '%s'", descriptor.m_attachmentId.GetCStr());
            return ResultCode::InvalidArgument;
        }
        if (Validation::s_isEnabled)
        {
            // The attachment named by m_resolveAttachmentId must already be an image use of this
            // scope, so it has to be declared before the resolve.
            const auto& images = m_currentScope->m_imageAttachments;
            const bool found = std::any_of(images.begin(), images.end(), [&descriptor](const ImageScopeAttachment* use)
                { return use->GetFrameAttachment().GetId() == descriptor.m_resolveAttachmentId; });
            VQ_Assert(found, "Could not find resolve attachment id '%s' when adding a ResolveScopeAttachment '%s'",
                descriptor.m_resolveAttachmentId.GetCStr(), descriptor.m_attachmentId.GetCStr());
        }
        // Only m_attachmentId is linked here; the other attachment got its edge when its own use
        // was declared.
        if (Scope* producer = attachment->GetLastScope(m_currentScope->GetDeviceIndex()))
        {
            InsertEdge(*producer, *m_currentScope);
        }
        auto* resolve = m_attachmentDatabase.EmplaceScopeAttachment<ResolveScopeAttachment>(*m_currentScope, *attachment, descriptor);
        // The resolve is listed as a general, an image and a resolve attachment, so code walking
        // the image list meets it too.
        m_currentScope->m_attachments.push_back(resolve);
        m_currentScope->m_imageAttachments.push_back(resolve);
        m_currentScope->m_resolveAttachments.push_back(resolve);
        if (attachment->GetLifetimeType() == AttachmentLifetimeType::Transient)
        {
            m_currentScope->m_transientAttachments.push_back(resolve);
        }
        return ResultCode::Success;
    }

    ResultCode FrameGraph::UseQueryPool(
        Ptr<QueryPool> queryPool, const Interval& interval, QueryPoolScopeAttachmentType type, ScopeAttachmentAccess access)
    {
        if (!IsRecording("UseQueryPool"))
        {
            return ResultCode::InvalidOperation;
        }
        // Only the Global type orders scopes by their use of a pool; with another type the use is
        // recorded without an edge.
        if (type == QueryPoolScopeAttachmentType::Global)
        {
            const ScopeId previous = m_attachmentDatabase.EmplaceResourcePoolUse(*queryPool, m_currentScope->GetId());
            // An id that names no scope begun in this frame gives null, and no edge is added.
            if (Scope* producer = FindScope(previous))
            {
                InsertEdge(*producer, *m_currentScope);
            }
        }
        // Comes last because the move empties queryPool, which is dereferenced above.
        m_currentScope->AddQueryPoolUse(std::move(queryPool), interval, access);
        return ResultCode::Success;
    }

    void FrameGraph::ExecuteAfter(const ScopeId& producerScopeId)
    {
        if (!IsRecording("ExecuteAfter"))
        {
            return;
        }
        // A producer that has not begun yet is passed over without a report. While B is recorded,
        // naming A adds the edge A to B only if A was begun earlier; otherwise A has to declare
        // the order itself with ExecuteBefore.
        if (Scope* producer = FindScope(producerScopeId))
        {
            InsertEdge(*producer, *m_currentScope);
        }
    }

    void FrameGraph::ExecuteBefore(const ScopeId& consumerScopeId)
    {
        if (!IsRecording("ExecuteBefore"))
        {
            return;
        }
        // The consumer was begun before the current scope yet has to run after it. Such edges go
        // against the order of recording, and together with an attachment edge the other way they
        // can close a cycle.
        if (Scope* consumer = FindScope(consumerScopeId))
        {
            InsertEdge(*m_currentScope, *consumer);
        }
    }

    // Calls link for the scopes begun so far whose id starts with the prefix, and returns how many
    // matched, not how many edges were added. While ShadowBlur is recorded after ShadowA and
    // ShadowB, the prefix Shadow gives 3 but at most two new edges, because InsertEdge ignores the
    // scope itself.
    template<class Link>
    uint32_t FrameGraph::ForScopesWithIdPrefix(const VQ::Name& prefix, Link&& link)
    {
        if (!IsRecording("A declaration by scope id prefix"))
        {
            return 0;
        }
        if (prefix.IsEmpty())
        {
            // An empty prefix would match every scope of the frame.
            return 0;
        }
        uint32_t count = 0;
        const std::string_view prefixText = prefix.GetStringView();
        for (const auto& [scopeId, scope] : m_scopeLookup)
        {
            // For an id shorter than the prefix, substr returns the whole id, which cannot equal
            // the longer prefix.
            if (scopeId.GetStringView().substr(0, prefixText.size()) == prefixText && scopeId.GetStringView().size() >= prefixText.size())
            {
                // The link must not add or remove scopes while the lookup is being walked.
                // InsertEdge touches only nodes and edges.
                link(*scope);
                ++count;
            }
        }
        return count;
    }

    uint32_t FrameGraph::ExecuteAfterScopesWithIdPrefix(const VQ::Name& prefix)
    {
        // The lambda can dereference m_currentScope because it is called only after IsRecording
        // has passed.
        return ForScopesWithIdPrefix(prefix, [this](Scope& producer) { InsertEdge(producer, *m_currentScope); });
    }

    uint32_t FrameGraph::ExecuteBeforeScopesWithIdPrefix(const VQ::Name& prefix)
    {
        return ForScopesWithIdPrefix(prefix, [this](Scope& consumer) { InsertEdge(*m_currentScope, consumer); });
    }

    void FrameGraph::SignalFence(Fence& fence)
    {
        if (!IsRecording("SignalFence"))
        {
            return;
        }
        // Nothing is signalled here; the fence is only put on the scope's list. A fence declared
        // twice is listed twice.
        m_currentScope->m_fencesToSignal.emplace_back(&fence);
    }

    void FrameGraph::WaitFence(Fence& fence)
    {
        if (!IsRecording("WaitFence"))
        {
            return;
        }
        // Adds no edge: a scope that waits for a fence is not ordered after the scope that signals
        // it by this declaration alone.
        m_currentScope->m_fencesToWaitFor.emplace_back(&fence);
    }
} // namespace VQ::RHI
