/*
 * Records a GPU measurement in the current frame and reads back those of earlier frames. A query
 * holds a block of hardware query indices cut into one group per buffered frame, each stamped with
 * the pool frame that last used it. Within a frame the calls go AddToFrameGraph, which picks and
 * stamps a group, then BeginQuery and EndQuery, which work on that group and fail once the pool
 * has moved on to another frame. Reads choose a group by its age, and the pool does the device
 * work.
 */
#include <Lumora/RPI.Public/GpuQuery/Query.h>

#include <Lumora/RPI.Public/GpuQuery/QueryPool.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* QueryWindow = "RPI::Query";
        constexpr const char* FrameMismatch =
            "FrameIndex doesn't match the one from the query. The recording of a query needs to happen within one frame";
        // The group read without waiting is three frames old, so the GPU has had three frames to finish it.
        constexpr uint64_t LatestResultMinimumAge = 3;
        // The current frame's group may still be recording, so even a caller willing to wait gets
        // the frame before it at the latest.
        constexpr uint64_t WaitResultMinimumAge = 1;
    } // namespace

    Query::Query(QueryPool* queryPool, VQ::RHI::Interval rhiQueryIndices, VQ::RHI::QueryType queryType,
        VQ::RHI::QueryPoolScopeAttachmentType attachmentType, VQ::RHI::ScopeAttachmentAccess attachmentAccess)
    {
        if (!queryPool)
        {
            VQ_Error(QueryWindow, false, "Query must be initialized with valid queryPool");
            return;
        }
        m_queryPool = queryPool;
        m_rhiQueryIndices = rhiQueryIndices;
        m_queryType = queryType;
        m_attachmentType = attachmentType;
        m_attachmentAccess = attachmentAccess;
        SubdivideRhiQueryIndices(rhiQueryIndices);
    }

    Query::~Query() { UnregisterFromPool(); }

    // Hands the index block back to the pool for another query. If the pool was destroyed first,
    // its destructor has already unregistered this query and set m_queryPool to null, so the dead
    // pool is not touched.
    void Query::UnregisterFromPool()
    {
        if (m_queryPool)
        {
            m_queryPool->UnregisterQuery(this);
        }
    }

    // Cuts the inclusive block into consecutive groups of queriesPerResult indices. With two
    // queries per result and four buffered frames, block 8 to 15 gives 8-9, 10-11, 12-13 and
    // 14-15.
    void Query::SubdivideRhiQueryIndices(VQ::RHI::Interval rhiQueryIndices)
    {
        const uint32_t indexCount = rhiQueryIndices.m_max - rhiQueryIndices.m_min + 1;
        const uint32_t queriesPerResult = m_queryPool->GetQueriesPerResult();
        VQ_Assert(queriesPerResult != 0 && indexCount % queriesPerResult == 0,
            "The amount of RHI::Query indices used for the RPI::Query is not a multiple of the number of RHI::Queries required to "
            "calculate a single result.");
        // Keeps the division below from dividing by zero when the assert does not stop the
        // program.
        if (queriesPerResult == 0)
        {
            return;
        }
        const uint32_t groupCount = indexCount / queriesPerResult;
        VQ_Assert(groupCount == BufferedFrames, "The amount of QueryGroups needs to be equal to the defined BufferedFrames");
        for (uint32_t group = 0; group < std::min(groupCount, BufferedFrames); ++group)
        {
            const uint32_t first = rhiQueryIndices.m_min + group * queriesPerResult;
            m_subQueries[group].m_rhiQueryIndices = VQ::RHI::Interval(first, first + queriesPerResult - 1);
        }
    }

    // Takes a group that was never used, otherwise the oldest, and stamps it with the frame. The
    // stamp gives up the group's earlier result, since its age now counts from this frame.
    bool Query::AssignNewFrameIndexToSubQuery(uint64_t poolFrameIndex)
    {
        m_currentSubQueryIndex = GetOldestOrAvailableSubQueryArrayIndex();
        if (m_currentSubQueryIndex != InvalidQueryIndex)
        {
            m_subQueries[m_currentSubQueryIndex].m_poolFrameIndex = poolFrameIndex;
        }
        return true;
    }

    // Gives indices only while the chosen group carries the pool's current frame, so a group
    // picked last frame cannot be recorded into in this one. BeginQuery and EndQuery also rely on
    // the null pool test here before they use m_queryPool.
    std::optional<VQ::RHI::Interval> Query::GetRhiQueryIndicesFromCurrentFrame() const
    {
        if (m_currentSubQueryIndex == InvalidQueryIndex || !m_queryPool)
        {
            return std::nullopt;
        }
        const SubQuery& subQuery = m_subQueries[m_currentSubQueryIndex];
        if (subQuery.m_poolFrameIndex != m_queryPool->GetPoolFrameIndex())
        {
            VQ_Warning(QueryWindow, false, FrameMismatch);
            return std::nullopt;
        }
        return subQuery.m_rhiQueryIndices;
    }

    // Scans for the oldest or the youngest group that is at least minimumAge frames old;
    // InvalidQueryIndex means none qualifies. At pool frame 10 with groups stamped 9, 8, 7 and 6,
    // the oldest search returns the group of frame 6, and the youngest search with a minimum age
    // of 3 returns that of frame 7. On equal ages the lower index wins.
    uint32_t Query::ReturnSubQueryArrayIndex(bool oldest, bool takeUnused, uint64_t minimumAge) const
    {
        const uint64_t poolFrameIndex = m_queryPool ? m_queryPool->GetPoolFrameIndex() : 0;
        uint32_t found = InvalidQueryIndex;
        uint64_t foundAge = 0;
        for (uint32_t index = 0; index < BufferedFrames; ++index)
        {
            const SubQuery& subQuery = m_subQueries[index];
            // A group that was never stamped has no result: it is the best choice for recording
            // but must be passed over when reading.
            if (subQuery.m_poolFrameIndex == InvalidFrameIndex)
            {
                if (takeUnused)
                {
                    return index;
                }
                continue;
            }
            VQ_Assert(subQuery.m_poolFrameIndex <= poolFrameIndex,
                "The SubQuery's cached FrameIndex is older than the RPI QueryPool's FrameIndex");
            const uint64_t age = poolFrameIndex - subQuery.m_poolFrameIndex;
            if (age < minimumAge)
            {
                continue;
            }
            if (found == InvalidQueryIndex || (oldest ? age > foundAge : age < foundAge))
            {
                found = index;
                foundAge = age;
            }
        }
        return found;
    }

    // The minimum age of 1 keeps a group already stamped this frame from being handed out again.
    uint32_t Query::GetOldestOrAvailableSubQueryArrayIndex() const { return ReturnSubQueryArrayIndex(true, true, 1); }

    uint32_t Query::GetMostRecentSubQueryArrayIndex(uint64_t minimumAge) const { return ReturnSubQueryArrayIndex(false, false, minimumAge); }

    // Has to run in a frame before BeginQuery can succeed there. Further calls in the same frame
    // find the stamp matching and keep the same group.
    QueryResultCode Query::AddToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph)
    {
        if (!m_queryPool)
        {
            return QueryResultCode::Fail;
        }
        const uint64_t poolFrameIndex = m_queryPool->GetPoolFrameIndex();
        if (m_currentSubQueryIndex == InvalidQueryIndex || m_subQueries[m_currentSubQueryIndex].m_poolFrameIndex != poolFrameIndex)
        {
            AssignNewFrameIndexToSubQuery(poolFrameIndex);
        }
        const std::optional<VQ::RHI::Interval> indices = GetRhiQueryIndicesFromCurrentFrame();
        if (!indices)
        {
            return QueryResultCode::Fail;
        }
        const VQ::RHI::ResultCode result = frameGraph.UseQueryPool(m_queryPool->m_rhiQueryPool, *indices, m_attachmentType, m_attachmentAccess);
        VQ_Assert(result == VQ::RHI::ResultCode::Success, "Failed to add the queries to the scope builder");
        m_cachedScopeId = VQ::Name();
        // A group begun and never ended is left behind with its frame: this frame records its own.
        m_recording = false;
        return QueryResultCode::Success;
    }

    QueryResultCode Query::BeginQuery(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // Begun again before its end, the device would begin hardware queries that are already being recorded. A
        // timestamp only writes a tick, which a second write replaces.
        if (m_currentSubQueryIndex == InvalidQueryIndex || (m_recording && m_queryType != VQ::RHI::QueryType::Timestamp))
        {
            return QueryResultCode::Fail;
        }
        const std::optional<VQ::RHI::Interval> indices = GetRhiQueryIndicesFromCurrentFrame();
        if (!indices)
        {
            return QueryResultCode::Fail;
        }
        const VQ::RHI::ResultCode result = m_queryPool->BeginQueryInternal(*indices, context);
        VQ_Assert(result == VQ::RHI::ResultCode::Success, "Failed to begin recording the query");
        // A begin the device refused records nothing: the caller must not take the group as measured.
        if (result != VQ::RHI::ResultCode::Success)
        {
            return QueryResultCode::Fail;
        }
        // EndQuery compares against this scope, so it is stored only once the begin has succeeded.
        m_cachedScopeId = context.GetScopeId();
        m_recording = true;
        return QueryResultCode::Success;
    }

    QueryResultCode Query::EndQuery(const VQ::RHI::FrameGraphExecuteContext& context)
    {
        // Only a begun group ends: a second end, or one without a begin, would end hardware queries not recording.
        // A timestamp ends on its own, by writing its second tick.
        if (m_currentSubQueryIndex == InvalidQueryIndex || (!m_recording && m_queryType != VQ::RHI::QueryType::Timestamp))
        {
            return QueryResultCode::Fail;
        }
        // Timestamps may begin and end in different scopes; every other query measures one scope.
        if (m_queryType != VQ::RHI::QueryType::Timestamp && context.GetScopeId() != m_cachedScopeId)
        {
            VQ_Warning(QueryWindow, false,
                "The FrameGraphExecuteContext's Scope that is used for RPI::Query::BeginQuery is not the same for RPI::Query::EndQuery.");
            return QueryResultCode::Fail;
        }
        const std::optional<VQ::RHI::Interval> indices = GetRhiQueryIndicesFromCurrentFrame();
        if (!indices)
        {
            return QueryResultCode::Fail;
        }
        const VQ::RHI::ResultCode result = m_queryPool->EndQueryInternal(*indices, context);
        VQ_Assert(result == VQ::RHI::ResultCode::Success, "Failed to end recording the query");
        // Cleared even when the device refuses the end, so a query other than a timestamp needs a
        // new begin before it can end again.
        m_recording = false;
        return result == VQ::RHI::ResultCode::Success ? QueryResultCode::Success : QueryResultCode::Fail;
    }

    // Serves both reads, which differ in the youngest age accepted and in whether the device
    // waits. Reading leaves the stamps alone, so a result can be read again until its group is
    // reused.
    QueryResultCode Query::ReadLatest(
        void* data, uint32_t dataSizeInBytes, int deviceIndex, uint64_t minimumAge, VQ::RHI::QueryResultFlagBits flags)
    {
        if (!m_queryPool)
        {
            return QueryResultCode::Fail;
        }
        // The pool is asked for a whole result, which a smaller buffer could not hold. A timestamp
        // needs 16 bytes, for two 64-bit ticks.
        if (dataSizeInBytes < m_queryPool->GetQueryResultSize())
        {
            VQ_Warning(QueryWindow, false, "Not enough space to copy the query result into the provided data container.");
            return QueryResultCode::Fail;
        }
        const uint32_t subQueryIndex = GetMostRecentSubQueryArrayIndex(minimumAge);
        if (subQueryIndex == InvalidQueryIndex)
        {
            return QueryResultCode::Fail;
        }
        return m_queryPool->GetQueryResultFromIndices(
            static_cast<uint64_t*>(data), m_subQueries[subQueryIndex].m_rhiQueryIndices, flags, deviceIndex);
    }

    // Fails until a group is three frames old: a query first recorded in frame 5 has nothing to
    // read here before frame 8.
    QueryResultCode Query::GetLatestResult(void* data, uint32_t dataSizeInBytes, int deviceIndex)
    {
        return ReadLatest(data, dataSizeInBytes, deviceIndex, LatestResultMinimumAge, VQ::RHI::QueryResultFlagBits::None);
    }

    QueryResultCode Query::GetLatestResultAndWait(void* data, uint32_t dataSizeInBytes, int deviceIndex)
    {
        return ReadLatest(data, dataSizeInBytes, deviceIndex, WaitResultMinimumAge, VQ::RHI::QueryResultFlagBits::Wait);
    }
} // namespace VQ::RPI
