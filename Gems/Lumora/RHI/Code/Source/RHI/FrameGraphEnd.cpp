// The end of a frame graph's build cycle: validation, presentation of swap
// chains and the topological sort into the execution order.

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DeviceSwapChain.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <string>
#include <unordered_map>

namespace VQ::RHI
{
    namespace
    {
        //! Unused attachments are reported once per process, not once per frame.
        std::atomic<bool> s_reportedUnusedAttachment{ false };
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
            // One shut down while its swap chain still holds it (by the back end, or by hand) has no device left to
            // present on.
            if (!deviceSwapChain || !deviceSwapChain->IsInitialized())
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
        const uint32_t nodeCount = static_cast<uint32_t>(m_graphNodes.size());
        VQStd::vector<VQStd::vector<uint32_t>> edgesByProducer(nodeCount);
        for (uint32_t edgeIndex = 0; edgeIndex < m_graphEdges.size(); ++edgeIndex)
        {
            edgesByProducer[m_graphEdges[edgeIndex].m_producerIndex].push_back(edgeIndex);
        }

        // Lists, in producer order, the edges the walk could not pass, when validation is on.
        const auto reportRemainingEdges = [&](const char* what, const auto& remains)
        {
            if (!Validation::s_isEnabled)
            {
                return;
            }
            std::string message = what;
            for (const VQStd::vector<uint32_t>& edges : edgesByProducer)
            {
                for (uint32_t edgeIndex : edges)
                {
                    const GraphEdge& edge = m_graphEdges[edgeIndex];
                    if (remains(edge))
                    {
                        message += "\t[Producer: ";
                        message += m_graphNodes[edge.m_producerIndex].m_scope->GetId().GetStringView();
                        message += "], [Consumer: ";
                        message += m_graphNodes[edge.m_consumerIndex].m_scope->GetId().GetStringView();
                        message += "]\n";
                    }
                }
            }
            VQ_Error("FrameGraph", false, "%s", message.c_str());
        };

        // The scopes on their own first: each becomes ready when its last producer is popped, the most recently
        // readied is popped next. The pop order places every scope after its producers and orders the members of a group.
        VQStd::vector<uint32_t> popOrder;
        popOrder.reserve(nodeCount);
        VQStd::vector<uint32_t> ready;
        ready.reserve(nodeCount);
        for (uint32_t nodeIndex = 0; nodeIndex < nodeCount; ++nodeIndex)
        {
            if (m_graphNodes[nodeIndex].m_unsortedProducerCount == 0)
            {
                ready.push_back(nodeIndex);
            }
        }
        while (!ready.empty())
        {
            const uint32_t node = ready.back();
            ready.pop_back();
            popOrder.push_back(node);
            for (uint32_t edgeIndex : edgesByProducer[node])
            {
                const uint32_t consumer = m_graphEdges[edgeIndex].m_consumerIndex;
                if (--m_graphNodes[consumer].m_unsortedProducerCount == 0)
                {
                    ready.push_back(consumer);
                }
            }
        }
        if (popOrder.size() != nodeCount)
        {
            VQStd::vector<bool> popped(nodeCount, false);
            for (uint32_t node : popOrder)
            {
                popped[node] = true;
            }
            reportRemainingEdges("Error, a cycle exists in the graph. Failed to topologically sort. Remaining Edges:\n",
                [&](const GraphEdge& edge) { return !popped[edge.m_producerIndex]; });
            return ResultCode::InvalidArgument;
        }

        // Then the same walk over units: a named group is one unit, every other scope a unit of its own. Grouped scopes
        // run together, so a group may start only once the producers outside it of all its members have run; placing
        // it at its first ready member would run a member before its own producer.
        VQStd::vector<uint32_t> unitOf(nodeCount);
        VQStd::vector<VQStd::vector<uint32_t>> members;
        std::unordered_map<ScopeGroupId, uint32_t, NameHasher> groupUnits;
        for (uint32_t nodeIndex = 0; nodeIndex < nodeCount; ++nodeIndex)
        {
            const ScopeGroupId& groupId = m_graphNodes[nodeIndex].m_scopeGroupId;
            const uint32_t nextUnit = static_cast<uint32_t>(members.size());
            unitOf[nodeIndex] = groupId.IsEmpty() ? nextUnit : groupUnits.emplace(groupId, nextUnit).first->second;
            if (unitOf[nodeIndex] == nextUnit)
            {
                members.emplace_back();
            }
        }
        for (uint32_t node : popOrder)
        {
            members[unitOf[node]].push_back(node);
        }
        const uint32_t unitCount = static_cast<uint32_t>(members.size());
        VQStd::vector<uint32_t> unitProducerCount(unitCount, 0);
        for (const GraphEdge& edge : m_graphEdges)
        {
            if (unitOf[edge.m_producerIndex] != unitOf[edge.m_consumerIndex])
            {
                ++unitProducerCount[unitOf[edge.m_consumerIndex]];
            }
        }

        // A unit's push number is its place in the order and its members' group handle.
        VQStd::vector<uint32_t> pushOrder;
        pushOrder.reserve(unitCount);
        VQStd::vector<bool> unitPopped(unitCount, false);
        for (uint32_t unit = 0; unit < unitCount; ++unit)
        {
            if (unitProducerCount[unit] == 0)
            {
                ready.push_back(unit);
                pushOrder.push_back(unit);
            }
        }
        while (!ready.empty())
        {
            const uint32_t unit = ready.back();
            ready.pop_back();
            unitPopped[unit] = true;
            for (uint32_t node : members[unit])
            {
                for (uint32_t edgeIndex : edgesByProducer[node])
                {
                    const uint32_t consumerUnit = unitOf[m_graphEdges[edgeIndex].m_consumerIndex];
                    if (consumerUnit != unit && --unitProducerCount[consumerUnit] == 0)
                    {
                        ready.push_back(consumerUnit);
                        pushOrder.push_back(consumerUnit);
                    }
                }
            }
        }
        if (pushOrder.size() != unitCount)
        {
            // Acyclic scopes, yet a group waits for a scope outside it that waits for the group: there is no place
            // where the group could run as one.
            reportRemainingEdges("Error, a scope group depends on itself through scopes outside it. Failed to topologically sort. Remaining Edges:\n",
                [&](const GraphEdge& edge)
                {
                    const uint32_t producerUnit = unitOf[edge.m_producerIndex];
                    return !unitPopped[producerUnit] && producerUnit != unitOf[edge.m_consumerIndex];
                });
            return ResultCode::InvalidArgument;
        }

        m_scopes.resize(nodeCount);
        uint32_t position = 0;
        for (uint32_t pushNumber = 0; pushNumber < unitCount; ++pushNumber)
        {
            for (uint32_t node : members[pushOrder[pushNumber]])
            {
                Scope* scope = m_graphNodes[node].m_scope;
                m_scopes[position] = scope;
                const bool grouped = !m_graphNodes[node].m_scopeGroupId.IsEmpty();
                scope->Activate(this, position, GraphGroupId(pushNumber), grouped ? Scope::ActivationFlags::Grouped : Scope::ActivationFlags::None);
                ++position;
            }
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
