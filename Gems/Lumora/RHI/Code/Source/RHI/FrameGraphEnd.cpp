// The end of a frame graph's build cycle: validation, presentation of swap
// chains and the topological sort into the execution order.

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceSwapChain.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>

namespace VQ::RHI
{
    namespace
    {
        //! Unused attachments are reported once per process, not once per frame.
        std::atomic<bool> s_reportedUnusedAttachment{ false };

        struct NodeId
        {
            uint32_t m_nodeIndex = 0;
            uint32_t m_groupIndex = 0;
        };
    } // namespace

    ResultCode FrameGraph::End()
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraph: End");
        if (const ResultCode result = ValidateEnd(); result != ResultCode::Success)
        {
            return result;
        }

        for (SwapChainFrameAttachment* attachment : m_attachmentDatabase.GetSwapChainAttachments())
        {
            SwapChain* swapChain = attachment->GetSwapChain();
            Ptr<DeviceSwapChain> deviceSwapChain = swapChain != nullptr ? swapChain->GetDeviceSwapChain() : nullptr;
            if (!deviceSwapChain)
            {
                continue;
            }
            if (Scope* presenter = attachment->GetLastScope(deviceSwapChain->GetDevice().GetDeviceIndex()))
            {
                presenter->m_swapChainsToPresent.push_back(deviceSwapChain.get());
            }
        }

        m_isBuilding = false;
        const ResultCode result = TopologicalSort();
        if (result != ResultCode::Success)
        {
            Clear();
        }
        return result;
    }

    ResultCode FrameGraph::ValidateEnd()
    {
        if (!m_isBuilding)
        {
            // Refused without clearing: the graph may hold the frame an earlier End sorted and the compiler still
            // works on; the next Begin clears whatever is left. Refused with validation off too: sorting that frame
            // again activates its scopes twice and hands its swap chains to their presenting scope once more.
            VQ_Error("FrameGraph", false, "FrameGraph::End called, but Begin was never called");
            return ResultCode::InvalidOperation;
        }
        if (!Validation::s_isEnabled)
        {
            return ResultCode::Success;
        }
        if (m_currentScope != nullptr)
        {
            VQ_Error("FrameGraph", false, "We are still building a scope %s!", m_currentScope->GetId().GetCStr());
            Clear();
            return ResultCode::InvalidOperation;
        }
        for (const FrameAttachment* attachment : m_attachmentDatabase.GetAttachments())
        {
            if (!attachment->HasScopeAttachments() && !s_reportedUnusedAttachment.exchange(true))
            {
                VQ_Warning("FrameGraph", false, "Invalid State: attachment '%s' was added but never used!", attachment->GetId().GetCStr());
            }
        }
        return ResultCode::Success;
    }

    ResultCode FrameGraph::TopologicalSort()
    {
        const size_t nodeCount = m_graphNodes.size();
        VQStd::vector<VQStd::vector<uint32_t>> edgesByProducer(nodeCount);
        for (uint32_t edgeIndex = 0; edgeIndex < m_graphEdges.size(); ++edgeIndex)
        {
            edgesByProducer[m_graphEdges[edgeIndex].m_producerIndex].push_back(edgeIndex);
        }

        VQStd::vector<NodeId> ready;
        ready.reserve(nodeCount);
        uint32_t pushNumber = 0;
        std::unordered_map<ScopeGroupId, uint32_t, NameHasher> groups;
        const auto push = [&](uint32_t nodeIndex)
        {
            const ScopeGroupId& groupId = m_graphNodes[nodeIndex].m_scopeGroupId;
            const uint32_t groupIndex = groupId.IsEmpty() ? pushNumber : groups.emplace(groupId, pushNumber).first->second;
            ready.push_back({ nodeIndex, groupIndex });
            ++pushNumber;
        };

        for (uint32_t nodeIndex = 0; nodeIndex < nodeCount; ++nodeIndex)
        {
            if (m_graphNodes[nodeIndex].m_unsortedProducerCount == 0)
            {
                push(nodeIndex);
            }
        }

        struct Sorted
        {
            Scope* m_scope;
            uint32_t m_groupIndex;
        };
        VQStd::vector<Sorted> sorted;
        sorted.reserve(nodeCount);
        while (!ready.empty())
        {
            const NodeId node = ready.back();
            ready.pop_back();
            sorted.push_back({ m_graphNodes[node.m_nodeIndex].m_scope, node.m_groupIndex });
            for (uint32_t edgeIndex : edgesByProducer[node.m_nodeIndex])
            {
                const uint32_t consumer = m_graphEdges[edgeIndex].m_consumerIndex;
                if (--m_graphNodes[consumer].m_unsortedProducerCount == 0)
                {
                    push(consumer);
                }
            }
            edgesByProducer[node.m_nodeIndex].clear();
        }

        std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) { return a.m_groupIndex < b.m_groupIndex; });

        m_scopes.resize(sorted.size());
        for (uint32_t position = 0; position < sorted.size(); ++position)
        {
            Scope* scope = sorted[position].m_scope;
            m_scopes[position] = scope;
            const bool grouped = !m_graphNodes[scope->m_graphNodeIndex].m_scopeGroupId.IsEmpty();
            scope->Activate(this, position, GraphGroupId(sorted[position].m_groupIndex),
                grouped ? Scope::ActivationFlags::Grouped : Scope::ActivationFlags::None);
        }

        if (m_scopes.size() == nodeCount)
        {
            return ResultCode::Success;
        }
        if (Validation::s_isEnabled)
        {
            std::string message = "Error, a cycle exists in the graph. Failed to topologically sort. Remaining Edges:\n";
            for (const VQStd::vector<uint32_t>& edges : edgesByProducer)
            {
                for (uint32_t edgeIndex : edges)
                {
                    const GraphEdge& edge = m_graphEdges[edgeIndex];
                    message += "\t[Producer: ";
                    message += m_graphNodes[edge.m_producerIndex].m_scope->GetId().GetStringView();
                    message += "], [Consumer: ";
                    message += m_graphNodes[edge.m_consumerIndex].m_scope->GetId().GetStringView();
                    message += "]\n";
                }
            }
            VQ_Error("FrameGraph", false, "%s", message.c_str());
        }
        return ResultCode::InvalidArgument;
    }
} // namespace VQ::RHI
