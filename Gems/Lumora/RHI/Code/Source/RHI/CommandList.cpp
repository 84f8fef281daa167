#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    void CommandList::ValidateTotalSubmits(const ScopeProducer& scopeProducer)
    {
        const uint32_t expected = m_submitRange.GetCount();
        if (expected == 0)
        {
            // No estimate was given for the scope: there is nothing to hold the count against. The count still
            // restarts, or the next scope recorded into this list would be held against this one's submits too.
            m_totalSubmits = 0;
            return;
        }
        VQ_Assert( m_totalSubmits <= expected,
            "Incorrect number of submit items detected in scope %s (%d expected, %d submitted). Call "
            "RHI::FrameGraphInterface::SetEstimatedItemCount to set the expected number of submits. The number of submits in "
            "BuildCommandListInternal must not exceed this value.",
            scopeProducer.GetScopeId().GetCStr(), int(expected), int(m_totalSubmits));
        m_totalSubmits = 0;
    }
} // namespace VQ::RHI
