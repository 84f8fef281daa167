#pragma once
// One GPU measurement that a pass repeats every frame. Behind it lie four
// groups of hardware queries, one per buffered frame, used in rotation: the
// pass records into one group while the result of a group written three
// frames earlier is read without waiting for the GPU. The pool's frame index,
// advanced once per frame by the query system, is the only clock. Per frame:
// AddToFrameGraph while the scope declares its frame-graph use, BeginQuery and
// EndQuery around the measured commands, GetLatestResult at any later time.
// The bookkeeping takes no locks; it runs on the frame graph's threads after
// the frame's update.

#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>

#include <Lumora/RHI.Reflect/Interval.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/QueryPoolScopeAttachmentType.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <array>
#include <limits>
#include <optional>

namespace VQ::RPI
{
    class QueryPool;

    class Query : public VQStd::intrusive_base
    {
        friend class QueryPool;

    public:
        VQ_CLASS_ALLOCATOR(Query, VQ::SystemAllocator)

        static constexpr uint32_t BufferedFrames = 4;
        static constexpr uint32_t InvalidQueryIndex = std::numeric_limits<uint32_t>::max();
        static constexpr uint64_t InvalidFrameIndex = std::numeric_limits<uint64_t>::max();

        //! Hands the query's block back to its pool when the pool still holds it.
        ~Query() override;

        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;

        //! Picks this frame's group (the oldest or an unused one) and declares it on the frame graph; Fail when the
        //! query has no group for the current frame.
        QueryResultCode AddToFrameGraph(VQ::RHI::FrameGraphInterface frameGraph);
        //! Fail when AddToFrameGraph did not run in this frame; records nothing then.
        QueryResultCode BeginQuery(const VQ::RHI::FrameGraphExecuteContext& context);
        //! As BeginQuery; a query other than a timestamp must also end in the scope it began in.
        QueryResultCode EndQuery(const VQ::RHI::FrameGraphExecuteContext& context);

        //! Copies the result of the youngest group recorded at least three frames ago, without waiting; Fail when
        //! the buffer is smaller than one result, no group is old enough, or the device has no result yet.
        QueryResultCode GetLatestResult(void* data, uint32_t dataSizeInBytes, int deviceIndex);
        //! As GetLatestResult with groups recorded at least one frame ago, waiting until the GPU has written them.
        QueryResultCode GetLatestResultAndWait(void* data, uint32_t dataSizeInBytes, int deviceIndex);

        VQ::RHI::QueryType GetQueryType() const { return m_queryType; }
        //! Gives the query's block back to its pool; a query already taken back is left alone.
        void UnregisterFromPool();

    private:
        struct SubQuery
        {
            uint64_t m_poolFrameIndex = InvalidFrameIndex;
            VQ::RHI::Interval m_rhiQueryIndices;
        };

        Query(QueryPool* queryPool, VQ::RHI::Interval rhiQueryIndices, VQ::RHI::QueryType queryType,
            VQ::RHI::QueryPoolScopeAttachmentType attachmentType, VQ::RHI::ScopeAttachmentAccess attachmentAccess);

        void SubdivideRhiQueryIndices(VQ::RHI::Interval rhiQueryIndices);
        bool AssignNewFrameIndexToSubQuery(uint64_t poolFrameIndex);
        std::optional<VQ::RHI::Interval> GetRhiQueryIndicesFromCurrentFrame() const;
        uint32_t GetMostRecentSubQueryArrayIndex(uint64_t minimumAge) const;
        uint32_t GetOldestOrAvailableSubQueryArrayIndex() const;
        //! The one scan of the groups: an unused group at once when asked for; else the oldest (or youngest) group of at
        //! least the minimum age, ties going to the lower index.
        uint32_t ReturnSubQueryArrayIndex(bool oldest, bool takeUnused, uint64_t minimumAge) const;
        QueryResultCode ReadLatest(void* data, uint32_t dataSizeInBytes, int deviceIndex, uint64_t minimumAge,
            VQ::RHI::QueryResultFlagBits flags);

        VQ::RHI::QueryPoolScopeAttachmentType m_attachmentType = VQ::RHI::QueryPoolScopeAttachmentType::Local;
        VQ::RHI::ScopeAttachmentAccess m_attachmentAccess = VQ::RHI::ScopeAttachmentAccess::Read;
        VQ::RHI::QueryType m_queryType = static_cast<VQ::RHI::QueryType>(VQ::RHI::QueryTypeCount);
        uint32_t m_currentSubQueryIndex = InvalidQueryIndex;
        std::array<SubQuery, BufferedFrames> m_subQueries{};
        VQ::RHI::Interval m_rhiQueryIndices;
        VQ::Name m_cachedScopeId;
        //! Between a begin the device took and its end: the hardware queries of the group are being recorded.
        bool m_recording = false;
        //! Not owned; null once the pool has taken the query back.
        QueryPool* m_queryPool = nullptr;
    };
} // namespace VQ::RPI
