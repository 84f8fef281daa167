#include <Lumora/RHI/FrameGraphExecuteGroup.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    bool FrameGraphExecuteGroup::RefuseSecondInit() const
    {
        // Its contexts may already be recording or ended: more appended behind them would record the scope again,
        // and a fresh ended table would let a context end twice unnoticed.
        if (!m_contexts.empty())
        {
            VQ_Assert(false, "A frame-graph execute group is initialised once.");
            return true;
        }
        return false;
    }

    void FrameGraphExecuteGroup::Init(const InitRequest& request)
    {
        if (RefuseSecondInit())
        {
            return;
        }
        VQ_Assert(request.m_commandListCount != 0, "Must have at least one command list.");
        m_jobPolicy = request.m_jobPolicy;
        const uint32_t count = request.m_commandListCount;
        // Counted in 64 bits: the running sum reaches count times the item count, which passes 32 bits for large counts.
        uint64_t sum = 0;
        for (uint32_t index = 0; index < count; ++index)
        {
            FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_scopeId = request.m_scopeId;
            descriptor.m_deviceIndex = request.m_deviceIndex;
            descriptor.m_commandListIndex = index;
            descriptor.m_commandListCount = count;
            descriptor.m_commandList = request.m_commandLists[index];
            descriptor.m_submitRange.m_startIndex = static_cast<uint32_t>(sum / count);
            sum += request.m_submitCount;
            descriptor.m_submitRange.m_endIndex = static_cast<uint32_t>(sum / count);
            m_contexts.emplace_back(descriptor);
        }
        m_contextBegun = std::make_unique<std::atomic<bool>[]>(m_contexts.size());
        m_contextEnded = std::make_unique<std::atomic<bool>[]>(m_contexts.size());
    }

    void FrameGraphExecuteGroup::Init(const InitMergedRequest& request)
    {
        if (RefuseSecondInit())
        {
            return;
        }
        VQ_Assert(request.m_scopeCount != 0, "Must have at least one scope.");
        m_jobPolicy = JobPolicy::Serial;
        for (uint32_t index = 0; index < request.m_scopeCount; ++index)
        {
            FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_scopeId = request.m_scopeEntries[index].m_scopeId;
            descriptor.m_deviceIndex = request.m_deviceIndex;
            descriptor.m_commandListIndex = 0;
            descriptor.m_commandListCount = 1;
            descriptor.m_commandList = request.m_commandList;
            descriptor.m_submitRange = { 0, request.m_scopeEntries[index].m_submitCount };
            m_contexts.emplace_back(descriptor);
        }
        m_contextBegun = std::make_unique<std::atomic<bool>[]>(m_contexts.size());
        m_contextEnded = std::make_unique<std::atomic<bool>[]>(m_contexts.size());
    }

    FrameGraphExecuteContext* FrameGraphExecuteGroup::BeginContext(uint32_t index)
    {
        // A second begin would have the back end record the context again, into a command list it may have closed,
        // and count it as recording for good: its one end takes back one begin only.
        if (m_contextBegun[index].exchange(true))
        {
            VQ_Assert(false, "A frame-graph execute context is recorded once.");
            return nullptr;
        }
        const int32_t othersActive = m_activeContextCount.fetch_add(1);
        VQ_Assert(othersActive == 0 || m_jobPolicy == JobPolicy::Parallel,
            "Multiple FrameSchedulerExecuteContexts in this batch are being recorded simultaneously, but the job policy forbids it.");
        FrameGraphExecuteContext& context = m_contexts[index];
        BeginContextInternal(context, index);
        return &context;
    }

    void FrameGraphExecuteGroup::EndContext(uint32_t index)
    {
        // Never begun, the context has recorded nothing: counted as ended, it would complete the group, which would be
        // submitted with that command list unrecorded. It stays to be begun.
        if (!m_contextBegun[index].load())
        {
            VQ_Assert(false, "Asymmetric calls to FrameSchedulerExecuteContext:: Begin / End.");
            return;
        }
        if (m_contextEnded[index].exchange(true))
        {
            VQ_Assert(false, "Asymmetric calls to FrameSchedulerExecuteContext:: Begin / End.");
            return;
        }
        EndContextInternal(m_contexts[index], index);
        const int32_t active = m_activeContextCount.fetch_sub(1) - 1;
        VQ_Assert(active >= 0, "Asymmetric calls to FrameSchedulerExecuteContext:: Begin / End.");
        m_endedContextCount.fetch_add(1);
    }
} // namespace VQ::RHI
