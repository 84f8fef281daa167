/*
 * Cuts large reads into sub-reads for the next stage and sends reads with an unaligned output or
 * offset through slots of one shared buffer, from which the data is copied to its destination.
 * QueueRequest picks the path, and a PendingRead tracks how far a read has got. When slots or the
 * parent's dependencies run out, the read stays in m_pendingReads, held open by a wait request,
 * and the completion callback of a sub-read resumes the oldest one. Slot list, copy records and
 * pending queue are shared by these callbacks and the queueing methods without a lock, so they all
 * have to run on the same thread.
 */
#include <VqCore/IO/Streamer/ReadSplitter.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    namespace
    {
        // Clearing the lowest set bit leaves 0 only when there was a single one: 4096 & 4095 is 0,
        // while 6 & 5 is 4. Zero is refused because the alignment masks are built as alignment
        // minus 1.
        bool IsPowerOfTwo(u64 value)
        {
            return value != 0 && (value & (value - 1)) == 0;
        }
    } // namespace

    VQStd::shared_ptr<StreamStackEntry> ReadSplitterConfig::AddStreamStackEntry(const HardwareInformation& hardware,
                                                                                VQStd::shared_ptr<StreamStackEntry> parent)
    {
        const u64 splitSize = StreamerConfigSizes::Resolve(static_cast<u32>(m_splitSize), hardware, false);
        // Widened before multiplying, since 4096 MiB and more would not fit in 32 bits.
        u64 bufferSize = static_cast<u64>(m_bufferSizeMib) * 1024 * 1024;
        // The slot count is the buffer size divided by the split size: 1 MiB of buffer with splits
        // of 2 MiB would give 0 slots, and no unaligned read could be buffered.
        if (bufferSize < splitSize)
        {
            VQ_Warning("Streamer", false,
                       "The buffer size for the Read Splitter is smaller than the individual split size. It will be increased to fit at least one split.");
            bufferSize = splitSize;
        }
        auto stackEntry = VQStd::make_shared<ReadSplitter>(splitSize, static_cast<u32>(hardware.m_memoryAlignment),
                                                            static_cast<u32>(hardware.m_sizeAlignment), bufferSize, m_adjustOffset, m_splitAlignedRequests);
        // The new stage goes on top of the given one and becomes the top that the next config
        // builds on.
        stackEntry->SetNext(std::move(parent));
        return stackEntry;
    }

    void ReadSplitterConfig::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Enum<SplitSize>()
                ->Version(1)
                ->Value("MaxTransfer", SplitSize::MaxTransfer)
                ->Value("MemoryAlignment", SplitSize::MemoryAlignment);
            serialize->Class<ReadSplitterConfig, IStreamerStackConfig>()
                ->Version(1)
                ->Field("BufferSizeMib", &ReadSplitterConfig::m_bufferSizeMib)
                ->Field("SplitSize", &ReadSplitterConfig::m_splitSize)
                ->Field("AdjustOffset", &ReadSplitterConfig::m_adjustOffset)
                ->Field("SplitAlignedRequests", &ReadSplitterConfig::m_splitAlignedRequests);
        }
    }

    ReadSplitter::ReadSplitter(u64 maxReadSize, u32 memoryAlignment, u32 sizeAlignment, u64 bufferSize, bool adjustOffset, bool splitAlignedRequests)
        : StreamStackEntry("Read splitter")
        , m_bufferSize(bufferSize)
        , m_maxReadSize(maxReadSize)
        , m_memoryAlignment(memoryAlignment)
        , m_sizeAlignment(sizeAlignment)
        , m_adjustOffset(adjustOffset)
        , m_splitAlignedRequests(splitAlignedRequests)
    {
        VQ_Assert(IsPowerOfTwo(memoryAlignment), "Memory alignment needs to be a power of 2");
        VQ_Assert(IsPowerOfTwo(sizeAlignment), "Size alignment needs to be a power of 2");
        // The mask test only means "is a multiple" for a power of two, so that condition is
        // checked again here.
        VQ_Assert(IsPowerOfTwo(sizeAlignment) && (maxReadSize & (static_cast<u64>(sizeAlignment) - 1)) == 0,
                  "Maximum read size isn't aligned to a multiple of the size alignment.");
        if (m_maxReadSize == 0)
        {
            // Every split and the slot count divide by it.
            VQ_Assert(false, "The maximum read size of the Read Splitter can't be 0.");
            m_maxReadSize = std::max<u64>(sizeAlignment, 1);
        }

        // Rounded down so that each slot lies wholly inside the buffer: 5 MiB with reads of 2 MiB
        // gives 2 slots and leaves 1 MiB unused. The copy records and the free list are both sized
        // by this count.
        const u32 slotCount = static_cast<u32>(std::min<u64>(m_bufferSize / m_maxReadSize, MaxBufferSlots));
        m_bufferSlotCopies.resize(slotCount);
        m_availableBufferSlots.reserve(slotCount);
        // Filled from the highest index down, because slots are taken from the back: with 3 slots
        // the list is 2, 1, 0 and slot 0 goes out first.
        for (u32 i = slotCount; i > 0; --i)
        {
            m_availableBufferSlots.push_back(i - 1);
        }
    }

    ReadSplitter::~ReadSplitter()
    {
        // The buffer exists only if an unaligned read once needed it. m_bufferSize still has the
        // allocated size here, as it is set to 0 only when the allocation failed.
        if (m_buffer)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(m_buffer, m_bufferSize, m_memoryAlignment);
        }
    }

    void ReadSplitter::QueueRequest(FileRequest* request)
    {
        if (request == nullptr)
        {
            VQ_Assert(false, "QueueRequest was provided a null request.");
            return;
        }
        // With no stage below, nothing could ever serve the request, and the code further down
        // uses m_next without testing it again.
        if (!m_next)
        {
            request->SetStatus(IStreamerTypes::RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(request);
            return;
        }
        auto* read = std::get_if<Requests::ReadData>(&request->GetCommand());
        if (read == nullptr)
        {
            // A report gets this stage's entries first and then travels on, so that the stages
            // below can add theirs.
            if (auto* report = std::get_if<Requests::ReportData>(&request->GetCommand()))
            {
                Report(*report);
            }
            StreamStackEntry::QueueRequest(request);
            return;
        }

        m_averageNumSubReads.PushSample(static_cast<double>(read->m_size / m_maxReadSize + 1));
        // The low bits have to be clear: with an alignment of 4096, an address ending in 0x1010
        // leaves 0x10 and counts as unaligned.
        const bool outputAligned = (reinterpret_cast<std::uintptr_t>(read->m_output) & (static_cast<u64>(m_memoryAlignment) - 1)) == 0;
        // When offsets are not adjusted, a buffered read would keep its offset anyway, so a
        // misaligned one is no reason to take a slot.
        const bool offsetAligned = !m_adjustOffset || (read->m_offset & (static_cast<u64>(m_sizeAlignment) - 1)) == 0;
        if (outputAligned && offsetAligned)
        {
            m_alignedReads.PushSample(1.0);
        }
        else
        {
            m_alignedReads.PushSample(0.0);
            // A buffer smaller than one read has no slot: buffered, the read would wait for one for good.
            if (!m_bufferSlotCopies.empty() && InitializeBuffer())
            {
                QueueBufferedRead(request);
                return;
            }
        }
        // Aligned reads arrive here, and so do unaligned ones for which there is no usable buffer;
        // the latter are split or passed on with their misalignment.
        if (m_splitAlignedRequests)
        {
            QueueAlignedRead(request);
        }
        else
        {
            StreamStackEntry::QueueRequest(request);
        }
    }

    // Progress is kept in this copy, so the parent's command keeps the full range while the
    // cursors advance.
    ReadSplitter::PendingRead ReadSplitter::MakePendingRead(FileRequest* request, const Requests::ReadData& read, bool buffered)
    {
        PendingRead pending;
        pending.m_parentRequest = request;
        pending.m_outputCursor = static_cast<u8*>(read.m_output);
        pending.m_outputRemaining = read.m_outputSize;
        pending.m_sizeRemaining = read.m_size;
        pending.m_fileOffset = read.m_offset;
        pending.m_buffered = buffered;
        return pending;
    }

    void ReadSplitter::QueueAlignedRead(FileRequest* request)
    {
        auto* read = std::get_if<Requests::ReadData>(&request->GetCommand());
        if (read == nullptr)
        {
            VQ_Assert(false, "Provided request to queue by the Read Splitter did not contain a read command.");
            return;
        }
        // A read that fits into one chunk needs no sub-read or bookkeeping and goes straight on,
        // even while larger reads are pending. Reads of size 0 leave here too.
        if (read->m_size <= m_maxReadSize)
        {
            StreamStackEntry::QueueRequest(request);
            return;
        }
        PendingRead pending = MakePendingRead(request, *read, false);
        // A new read never overtakes older pending ones.
        if (!m_pendingReads.empty() || !QueueAlignedRead(pending))
        {
            m_pendingReads.push_back(pending);
        }
    }

    void ReadSplitter::QueueBufferedRead(FileRequest* request)
    {
        auto* read = std::get_if<Requests::ReadData>(&request->GetCommand());
        if (read == nullptr)
        {
            VQ_Assert(false, "Provided request to queue by the Read Splitter did not contain a read command.");
            return;
        }
        if (read->m_size == 0)
        {
            // Nothing to put through a slot: no sub-read would be issued, and without one nothing
            // would ever complete the read.
            StreamStackEntry::QueueRequest(request);
            return;
        }
        PendingRead pending = MakePendingRead(request, *read, true);
        // As on the aligned path, the record is queued either untouched behind older reads or with
        // the progress made before the stall.
        if (!m_pendingReads.empty() || !QueueBufferedRead(pending))
        {
            m_pendingReads.push_back(pending);
        }
    }

    // Returns true when the record is finished with, meaning that all its sub-reads are issued,
    // and false when it has to stay pending. The caller keeps or drops the record accordingly, so
    // a later call carries on from the stored cursors.
    bool ReadSplitter::QueueAlignedRead(PendingRead& pending)
    {
        const auto* parentRead = std::get_if<Requests::ReadData>(&pending.m_parentRequest->GetCommand());
        if (parentRead == nullptr)
        {
            VQ_Assert(false, "Provided request to queue by the Read Splitter did not contain a read command.");
            return true;
        }
        while (pending.m_sizeRemaining != 0)
        {
            // One dependency stays free for the wait request.
            if (pending.m_parentRequest->GetNumDependencies() >= FileRequest::MaxDependencies - 1)
            {
                return Stall(pending);
            }
            // With a maximum of 1024 KiB, a read of 2560 KiB becomes chunks of 1024, 1024 and 512
            // KiB.
            const u64 chunk = std::min(pending.m_sizeRemaining, m_maxReadSize);
            // A full chunk is offered exactly its own part of the output, so it cannot run into
            // the next chunk's. A shorter last chunk gets all that is left: with an output of 2600
            // KiB for that read of 2560, the last 512 KiB may use 552.
            const u64 outputSize = pending.m_sizeRemaining < m_maxReadSize ? pending.m_outputRemaining : m_maxReadSize;
            FileRequest* subRead = m_context->GetNewInternalRequest();
            // Being a child of the original read, the sub-read passes its status up to it and
            // keeps it open until done.
            subRead->CreateRead(pending.m_parentRequest, pending.m_outputCursor, outputSize, parentRead->m_path, pending.m_fileOffset, chunk,
                                parentRead->m_sharedRead);
            // Each finished sub-read gives the oldest pending read another try.
            subRead->SetCompletionCallback([this](FileRequest&) { QueuePendingRequest(); });
            m_next->QueueRequest(subRead);

            pending.m_fileOffset += chunk;
            pending.m_outputRemaining -= outputSize;
            pending.m_outputCursor += chunk;
            pending.m_sizeRemaining -= chunk;
        }
        // Reached only once all sub-reads are issued; from here on they alone keep the parent
        // open.
        CompleteWait(pending);
        return true;
    }

    // Has the same contract as the aligned version, but each sub-read also takes a slot, which
    // only its completion callback gives back.
    bool ReadSplitter::QueueBufferedRead(PendingRead& pending)
    {
        const auto* parentRead = std::get_if<Requests::ReadData>(&pending.m_parentRequest->GetCommand());
        if (parentRead == nullptr)
        {
            VQ_Assert(false, "Provided request to queue by the Read Splitter did not contain a read command.");
            return true;
        }
        while (pending.m_sizeRemaining != 0)
        {
            // There may be as many slots as the parent may have dependencies: one stays free for the wait request.
            if (m_availableBufferSlots.empty() || pending.m_parentRequest->GetNumDependencies() >= FileRequest::MaxDependencies - 1)
            {
                return Stall(pending);
            }
            const u32 slot = m_availableBufferSlots.back();
            m_availableBufferSlots.pop_back();
            BufferSlotCopy& copy = m_bufferSlotCopies[slot];
            copy.m_destination = pending.m_outputCursor;
            copy.m_slotOffset = 0;

            u64 readOffset = pending.m_fileOffset;
            u64 readSize = std::min(pending.m_sizeRemaining, m_maxReadSize);
            if (m_adjustOffset)
            {
                // With a size alignment of 4096 and slots of 65536, a read of 100000 bytes at
                // offset 5000 starts at 4096 with a slot offset of 904. It reads 65536 bytes, of
                // which 64632 are wanted. The next round begins at 69632, which is aligned, and
                // takes the remaining 35368 bytes with no slot offset.
                const u64 alignedOffset = pending.m_fileOffset & ~(static_cast<u64>(m_sizeAlignment) - 1);
                const u64 slotOffset = pending.m_fileOffset - alignedOffset;
                // A slot smaller than the size alignment cannot hold the bytes in front of the offset.
                if (slotOffset < m_maxReadSize)
                {
                    readOffset = alignedOffset;
                    copy.m_slotOffset = slotOffset;
                    readSize = std::min(pending.m_sizeRemaining + slotOffset, m_maxReadSize);
                }
            }
            // At least 1, because the slot offset is below the slot size and bytes remain to be
            // read; the loop therefore moves forward each round.
            copy.m_copySize = readSize - copy.m_slotOffset;

            FileRequest* subRead = m_context->GetNewInternalRequest();
            // The whole slot is offered as output even for a shorter read, so that the stages
            // below have room beyond the requested bytes.
            subRead->CreateRead(pending.m_parentRequest, GetBufferSlot(slot), m_maxReadSize, parentRead->m_path, readOffset, readSize,
                                parentRead->m_sharedRead);
            // Captures the slot number rather than the pending record, which may be a local of the
            // queueing method and gone by the time the sub-read completes.
            subRead->SetCompletionCallback(
                [this, slot](FileRequest&)
                {
                    // Copied whatever the status: a failure reaches the parent through the request tree.
                    const BufferSlotCopy& done = m_bufferSlotCopies[slot];
                    // The copy has to come before the slot is freed, and the slot has to be freed
                    // before pending reads are resumed: the resumed read takes slots from the back
                    // of the list and may get this very one for new data.
                    memcpy(done.m_destination, GetBufferSlot(slot) + done.m_slotOffset, done.m_copySize);
                    m_availableBufferSlots.push_back(slot);
                    QueuePendingRequest();
                });
            m_next->QueueRequest(subRead);

            const u64 copied = copy.m_copySize;
            pending.m_fileOffset += copied;
            pending.m_outputRemaining -= copied;
            pending.m_outputCursor += copied;
            pending.m_sizeRemaining -= copied;
        }
        CompleteWait(pending);
        return true;
    }

    // Keeps the parent from completing when the sub-reads issued so far finish while part of the
    // range is still unread. A read that stalls repeatedly keeps its first wait request. The
    // returned false is handed on by the queueing methods to mean "still pending".
    bool ReadSplitter::Stall(PendingRead& pending)
    {
        if (pending.m_waitRequest == nullptr)
        {
            pending.m_waitRequest = m_context->GetNewInternalRequest();
            pending.m_waitRequest->CreateWait(pending.m_parentRequest);
        }
        return false;
    }

    // Does nothing for a read that never stalled. The pointer is cleared so that the same wait
    // request cannot be completed twice.
    void ReadSplitter::CompleteWait(PendingRead& pending)
    {
        if (pending.m_waitRequest != nullptr)
        {
            // The parent takes the status of its last finished child, so the wait finishes as completed.
            pending.m_waitRequest->SetStatus(IStreamerTypes::RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(pending.m_waitRequest);
            pending.m_waitRequest = nullptr;
        }
    }

    bool ReadSplitter::InitializeBuffer()
    {
        // Allocated at the first unaligned read, so a stack that sees only aligned ones never pays
        // for the buffer. Later calls just report that it exists.
        if (m_bufferSize != 0 && m_buffer == nullptr)
        {
            m_buffer = static_cast<u8*>(AllocatorInstance<SystemAllocator>::Get().allocate(m_bufferSize, m_memoryAlignment).GetAddress());
            if (m_buffer == nullptr)
            {
                // The size comes from the settings. Slots at a null buffer would have the stages below read
                // into it and the completions copy out of it: the splitter goes on as one without a buffer.
                VQ_Warning("Streamer", false, "The Read Splitter could not allocate its buffer of %llu bytes; unaligned reads are passed on.",
                           static_cast<unsigned long long>(m_bufferSize));
                // With no slots left, QueueRequest stops before calling this method again, so the
                // allocation is not retried. Clearing the lists loses nothing, since slots are
                // handed out only once the buffer exists.
                m_bufferSize = 0;
                m_bufferSlotCopies.clear();
                m_availableBufferSlots.clear();
            }
        }
        return m_buffer != nullptr;
    }

    u8* ReadSplitter::GetBufferSlot(std::size_t index)
    {
        VQ_Assert(m_buffer != nullptr, "A buffer slot was requested by the Read Splitter before the buffer was initialized.");
        // Slots lie back to back: with reads of 65536 bytes, slot 3 starts at byte 196608.
        return m_buffer + index * m_maxReadSize;
    }

    void ReadSplitter::QueuePendingRequest()
    {
        if (m_pendingReads.empty())
        {
            return;
        }
        PendingRead& oldest = m_pendingReads.front();
        // The oldest read is advanced in place, so its progress is kept if it stalls again. Only
        // this one is tried per completion, which preserves the order; once it is popped, the
        // sub-reads it has just issued bring the completions that start the next one.
        if (oldest.m_buffered ? QueueBufferedRead(oldest) : QueueAlignedRead(oldest))
        {
            m_pendingReads.pop_front();
        }
    }

    void ReadSplitter::UpdateStatus(Status& status) const
    {
        StreamStackEntry::UpdateStatus(status);
        if (!m_bufferSlotCopies.empty())
        {
            // Narrows the status left by the base call instead of replacing it: 8 slots reported
            // there and 3 free here give 3. The stage counts as idle only if it did so before and
            // no read is pending here.
            status.m_numAvailableSlots = std::min(status.m_numAvailableSlots, static_cast<s32>(m_availableBufferSlots.size()));
            status.m_isIdle = status.m_isIdle && m_pendingReads.empty();
        }
    }

    void ReadSplitter::Report(const Requests::ReportData& data) const
    {
        // Only the configuration report has entries from this stage; for other kinds the output is
        // left as it is.
        if (data.m_reportType != IStreamerTypes::ReportType::Config)
        {
            return;
        }
        const VQStd::string_view owner(m_name);
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Max read size", m_maxReadSize,
            "The maximum size in kilobytes of an individual read. A larger size means less splitting, but may impact the performance of nodes "
            "that can't cancel.",
            2));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Memory alignment", m_memoryAlignment,
            "The alignment for memory allocations in kilobytes. This is used to reduce the number of temporary buffers later nodes need to have "
            "in order to meet memory alignment requirements.",
            2));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Size alignment", m_sizeAlignment,
            "The size reads are aligned to in bytes. This is used to reduce the number of temporary buffers later nodes need to have in order to "
            "meet size alignment requirements.",
            2));
        data.m_output.push_back(Statistic::CreateBoolean(owner, "Adjust offset", m_adjustOffset,
            "Whether or not offsets are adjusted to meet alignment requirements. If this isn't enabled this node will have to do less work, but "
            "depending on the types of nodes that follow, more overall work may need to be done.",
            2));
        data.m_output.push_back(Statistic::CreateBoolean(owner, "Split aligned requests", m_splitAlignedRequests,
            "Whether or not to split requests that meet alignment requirements. If set to true the entire read will be split in smaller blocks, "
            "if set to false then only requests that don't meet the alignment will be split where needed. It's recommended to enable this if "
            "later nodes don't have support for canceling, otherwise it's better to disable it.",
            2));
        data.m_output.push_back(NextNodeStatistic());
    }

    void ReadSplitter::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        const VQStd::string_view owner(m_name);
        statistics.push_back(Statistic::CreateFloatRange(owner, "Avg. num sub reads", m_averageNumSubReads.GetAverage(),
            m_averageNumSubReads.GetMinimum(), m_averageNumSubReads.GetMaximum(),
            "The average number of splits. A value of 3 would for instance indicate that on average files are split into 3 smaller reads.", 1));
        // The samples are 1.0 for aligned and 0.0 for unaligned reads, so their average is the
        // aligned share: 3 aligned reads out of 4 give 0.75. Reads passed on for lack of a buffer
        // count as unaligned too.
        statistics.push_back(Statistic::CreatePercentageRange(owner, "Aligned reads", m_alignedReads.GetAverage(), m_alignedReads.GetMinimum(),
            m_alignedReads.GetMaximum(),
            "The percentage or reads that meet the alignment requirements and therefore don't need to use a buffer slot. Higher values are "
            "better as it means more requests that require fewer overhead.",
            1));
        // This is a snapshot of the free list, not the total: slots whose sub-reads are still
        // under way are missing from it.
        statistics.push_back(Statistic::CreateInteger(owner, "Num available buffer slots", static_cast<s64>(m_availableBufferSlots.size()),
            "The total number or available slots to buffer unaligned reads to. If this is frequently low it means there are too many requests "
            "that need to be aligned at the same time. Making sure more requests are aligned correctly will help improve performance as "
            "intermediate storage is avoided. If aligning isn't possible the allocated memory for this node can be increased so more slots "
            "are available.",
            1));
        statistics.push_back(Statistic::CreateInteger(owner, "Num pending reads", static_cast<s64>(m_pendingReads.size()),
            "The number of read requests that are waiting for an opportunity to read. Having a small number is good as it means more requests "
            "are ready for processing. If the number is large then it may mean that later nodes in the stack are saturated or that there are "
            "not enough blocks available.",
            1));
        StreamStackEntry::CollectStatistics(statistics);
    }
} // namespace VQ::IO
