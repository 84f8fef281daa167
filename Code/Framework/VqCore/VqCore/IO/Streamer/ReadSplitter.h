#pragma once
// A stage that bounds the reads the stages below see: a read larger than the
// maximum read size is cut into sub-reads of at most that size, and a read
// whose output (or, with offset adjustment, whose file offset) misses the
// hardware alignment goes through aligned buffer slots, from which the wanted
// bytes are copied as each sub-read completes. The sub-reads are children of
// the caller's read, so it completes with its last sub-read. Reads that
// cannot be issued yet (no free slot, or the parent's dependency count is
// full) wait in order behind a wait request that keeps the parent open.

#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>
#include <VqCore/Statistics/RunningStatistic.h>

#include <deque>

namespace VQ::IO
{
    class ReadSplitterConfig final : public IStreamerStackConfig
    {
    public:
        VQ_RTTI(VQ::IO::ReadSplitterConfig, "{EDDD6CE5-D7BC-4FAB-8EBA-68F5C0390B05}", IStreamerStackConfig);
        VQ_CLASS_ALLOCATOR(ReadSplitterConfig, SystemAllocator);

        //! A byte count, or a hardware size named by its value.
        enum class SplitSize : u32
        {
            MaxTransfer = StreamerConfigSizes::MaxTransfer,
            MemoryAlignment = StreamerConfigSizes::MemoryAlignment,
        };
        friend Uuid GetZenoTypeId(Adl, VQStd::type_identity<SplitSize>)
        {
            static const Uuid s_id = Uuid::CreateString("{2D6B3695-3F62-42EB-9DFE-FBABED395C58}");
            return s_id;
        }
        friend TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<SplitSize>) { return TypeNameString("VQ::IO::ReadSplitterConfig::SplitSize"); }

        VQStd::shared_ptr<StreamStackEntry> AddStreamStackEntry(const HardwareInformation& hardware,
                                                                VQStd::shared_ptr<StreamStackEntry> parent) override;
        static void Reflect(ReflectContext* context);

        u32 m_bufferSizeMib = 5;
        SplitSize m_splitSize = static_cast<SplitSize>(20);
        bool m_adjustOffset = true;
        bool m_splitAlignedRequests = true;
    };

    class ReadSplitter final : public StreamStackEntry
    {
    public:
        ReadSplitter(u64 maxReadSize, u32 memoryAlignment, u32 sizeAlignment, u64 bufferSize, bool adjustOffset, bool splitAlignedRequests);
        ~ReadSplitter() override;

        void QueueRequest(FileRequest* request) override;
        void UpdateStatus(Status& status) const override;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) const override;

    private:
        struct BufferSlotCopy
        {
            u8* m_destination = nullptr;
            u64 m_copySize = 0;
            u64 m_slotOffset = 0;
        };

        struct PendingRead
        {
            FileRequest* m_parentRequest = nullptr;
            FileRequest* m_waitRequest = nullptr;
            u8* m_outputCursor = nullptr;
            u64 m_outputRemaining = 0;
            u64 m_sizeRemaining = 0;
            u64 m_fileOffset = 0;
            bool m_buffered = false;
        };

        //! The largest slot count: the parent's dependency limit.
        static constexpr u32 MaxBufferSlots = 0xFF00;

        void Report(const Requests::ReportData& data) const;
        void QueueAlignedRead(FileRequest* request);
        bool QueueAlignedRead(PendingRead& pending);
        void QueueBufferedRead(FileRequest* request);
        bool QueueBufferedRead(PendingRead& pending);
        //! Makes the pending read's wait request, once; answers false.
        bool Stall(PendingRead& pending);
        void CompleteWait(PendingRead& pending);
        //! False when there is no buffer to put slots in: the splitter then has no slots from now on.
        bool InitializeBuffer();
        u8* GetBufferSlot(std::size_t index);
        void QueuePendingRequest();
        static PendingRead MakePendingRead(FileRequest* request, const Requests::ReadData& read, bool buffered);

        Statistics::RunningStatistic m_averageNumSubReads;
        Statistics::RunningStatistic m_alignedReads;
        VQStd::vector<BufferSlotCopy> m_bufferSlotCopies;
        std::deque<PendingRead, VQStd::allocator_adapter<PendingRead>> m_pendingReads;
        VQStd::vector<u32> m_availableBufferSlots;
        u8* m_buffer = nullptr;
        u64 m_bufferSize;
        u64 m_maxReadSize;
        u32 m_memoryAlignment;
        u32 m_sizeAlignment;
        bool m_adjustOffset;
        bool m_splitAlignedRequests;
    };
} // namespace VQ::IO
