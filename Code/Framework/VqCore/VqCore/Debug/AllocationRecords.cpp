/*
 * Keeps a table of live blocks by address, with running totals of requested bytes, their peak and
 * the registrations. A change normally takes three steps: the table is edited under
 * m_recordsMutex, the lock is dropped while AllocatorManager's DebugBreak looks at a copy of the
 * entry, and CountUnlessDiscarded takes the lock again to update the totals. m_discards ties these
 * steps together: its value is noted during the edit, and a different value later means that
 * SetMode emptied the table in between. Entries hold raw pointers to their stack frames, so code
 * that drops an entry has to pass it to ReleaseEntry.
 */
#include <VqCore/Debug/AllocationRecords.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorManager.h>
#include <VqCore/std/time.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace VQ::Debug
{
    namespace
    {
        // Both the size of the line buffer in ForEachDecodedFrame and the upper limit for its
        // batch size, so the two cannot drift apart.
        constexpr unsigned int DecodeBatchSize = 40;
        constexpr unsigned char UnallocatedMemoryMark = 0xCD;
    } // namespace

    void ForEachDecodedFrame(
        const StackFrame* frames, unsigned int numFrames, unsigned int batchSize, const std::function<void(const char* line)>& sink)
    {
        // Reused for each batch, so a line handed to the sink is good only during that call; a
        // sink that wants to keep the text must copy it.
        SymbolStorage::StackLine lines[DecodeBatchSize];
        // The upper bound keeps a batch inside the buffer; the lower one turns 0 into 1, since a
        // step of 0 would never end the loop. With 100 frames and a batch of 40 the rounds decode
        // 40, 40 and 20.
        batchSize = std::clamp(batchSize, 1u, DecodeBatchSize);
        for (unsigned int first = 0; first < numFrames; first += batchSize)
        {
            const unsigned int count = std::min(batchSize, numFrames - first);
            SymbolStorage::DecodeFrames(frames + first, count, lines);
            for (unsigned int i = 0; i < count; ++i)
            {
                if (lines[i][0] != '\0')
                {
                    sink(lines[i]);
                }
            }
        }
    }

    bool PrintAllocationsCB::operator()(void* address, const AllocationInfo& info, unsigned char numStackLevels, std::size_t numRecords) const
    {
        if (m_includeNameAndFilename && info.m_name)
        {
            VQ_Printf("Memory", "Allocation Name: \"%s\" Addr: 0%p Size: %zu Alignment: %u\n", info.m_name, address,
                static_cast<std::size_t>(info.m_byteSize), info.m_alignment);
        }
        else
        {
            VQ_Printf("Memory", "Allocation Addr: 0%p Size: %zu Alignment: %u\n", address, static_cast<std::size_t>(info.m_byteSize),
                info.m_alignment);
        }

        if (m_isDetailed)
        {
            if (info.m_stackFrames)
            {
                // The smaller of the two counts is used, so the loop does not read past the frames
                // this entry holds, whatever level count the caller passes.
                const unsigned int numFrames = std::min<unsigned int>(numStackLevels, info.m_stackFramesCount);
                ForEachDecodedFrame(info.m_stackFrames, numFrames, DecodeBatchSize, [](const char* line) { VQ_Printf("Memory", " %s\n", line); });
            }
            else
            {
                // Without frames the source position is the only origin left to print. A null file
                // name becomes an empty string because %s must not receive null.
                VQ_Printf("Memory", " %s (%d)\n", info.m_fileName ? info.m_fileName : "", info.m_lineNum);
            }
            VQ_Printf("Memory", "Total number of allocation records %zu\n", numRecords);
        }
        // True asks EnumerateAllocations to go on, so used as its callback this prints the whole
        // copy.
        return true;
    }

    AllocationRecords::AllocationRecords(
        unsigned char stackRecordLevels, bool /*isMemoryGuard*/, bool isMarkUnallocatedMemory, const char* allocatorName)
        : m_records(1, AddressHash(), std::equal_to<void*>(), Allocator())
        , m_mode(AllocatorManager::Instance().m_defaultTrackingRecordMode)
        , m_isMarkUnallocatedMemory(isMarkUnallocatedMemory)
        , m_numStackLevels(stackRecordLevels)
        , m_allocatorName(allocatorName)
    {
        // Lets the table average four entries per bucket before it grows, which trades somewhat
        // longer lookups for a smaller bucket array.
        m_records.max_load_factor(4.0f);
    }

    AllocationRecords::~AllocationRecords()
    {
        // AllocationInfo has no destructor that frees its frames, so destroying the map alone
        // would leak them; the discard in SetMode releases them first.
        SetMode(AllocationRecordMode::RECORD_NO_RECORDS);
    }

    // Frees what the entry owns and clears the pointers in the struct passed in, so other copies
    // of the same entry still hold the old addresses and must not be released again. Entries
    // without names or frames pass null to deallocate.
    void AllocationRecords::ReleaseEntry(AllocationInfo& info)
    {
        VQStd::stateless_allocator().deallocate(info.m_namesBlock, info.m_namesBlockSize);
        info.m_namesBlock = nullptr;
        info.m_namesBlockSize = 0;
        VQStd::stateless_allocator().deallocate(info.m_stackFrames);
        info.m_stackFrames = nullptr;
    }

    // Kept out of line so that it really occupies a stack frame of its own, the one that the + 1
    // below skips. Callers add 1 for themselves in the same way; inlining here would shift the
    // count and drop a frame of the real caller.
    __attribute__((noinline)) void AllocationRecords::RecordStack(AllocationInfo& info, unsigned int stackSuppressCount)
    {
        StackRecorder::Record(info.m_stackFrames, m_numStackLevels, stackSuppressCount + 1);
        if (m_decodeImmediately)
        {
            // Only proves the frames decode; the text is not kept.
            ForEachDecodedFrame(info.m_stackFrames, m_numStackLevels, DecodeBatchSize, [](const char*) {});
        }
    }

    void AllocationRecords::RaisePeak(std::size_t requested)
    {
        std::size_t peak = m_requestedBytesPeak.load();
        // A failed exchange loads the current peak into `peak`, so the condition is judged afresh:
        // wanting 600 over 500 but finding 700 ends the loop, and the peak never goes down here.
        while (requested > peak && !m_requestedBytesPeak.compare_exchange_weak(peak, requested))
        {
        }
    }

    const AllocationInfo* AllocationRecords::RegisterAllocation(void* address, u64 byteSize, u64 alignment, unsigned int stackSuppressCount)
    {
        // A first look without the lock, which spares the cost of building an entry when nothing
        // is recorded. It does not settle the matter: the mode is tested again once the lock is
        // held.
        if (address == nullptr || m_mode == AllocationRecordMode::RECORD_NO_RECORDS)
        {
            return nullptr;
        }

        // The entry is filled before it is published, so a concurrent
        // enumeration never sees it half written.
        AllocationInfo newInfo;
        newInfo.m_byteSize = byteSize;
        newInfo.m_alignment = static_cast<u32>(alignment);
        newInfo.m_timeStamp = static_cast<u64>(VQStd::GetTimeNowMicroSecond());
        // Relies on the numeric order of the modes. No file or line is supplied here, so the "if
        // missing" mode records a stack just as the full mode does.
        if (m_mode >= AllocationRecordMode::RECORD_STACK_IF_NO_FILE_LINE && m_numStackLevels != 0)
        {
            newInfo.m_stackFrames = new (VQStd::stateless_allocator().allocate(sizeof(StackFrame) * m_numStackLevels, alignof(StackFrame)))
                StackFrame[m_numStackLevels];
            newInfo.m_stackFramesCount = m_numStackLevels;
            RecordStack(newInfo, stackSuppressCount + 1);
        }

        m_recordsMutex.lock();
        if (m_mode == AllocationRecordMode::RECORD_NO_RECORDS)
        {
            // The records were discarded since the mode was read: the entry would outlive them unseen.
            m_recordsMutex.unlock();
            ReleaseEntry(newInfo);
            return nullptr;
        }
        // Noted in the same locked section as the insertion, so any discard that removes this
        // entry is sure to change the number.
        const u64 discards = m_discards;
        // emplace leaves an entry already stored at this address untouched and reports it, so the
        // old one can still be read below before it is overwritten.
        auto inserted = m_records.emplace(address, newInfo);
        const AllocationInfo* stored = &inserted.first->second;
        u64 replacedBytes = 0;
        if (!inserted.second)
        {
            // Once the table holds the new entry, this copy is the sole owner of the old frames.
            // That is why it can be printed after the lock is released, and why it is released
            // only after printing.
            const AllocationInfo existing = inserted.first->second;
            inserted.first->second = newInfo;
            const std::size_t numRecords = m_records.size();
            m_recordsMutex.unlock();
            PrintAllocationsCB(true, m_saveNames || m_mode == AllocationRecordMode::RECORD_FULL)(
                address, existing, m_numStackLevels, numRecords);
            VQ_Assert(false, "Memory address 0x%p is already allocated and in the records!", address);
            // The replaced entry no longer counts.
            replacedBytes = existing.m_byteSize;
            AllocationInfo released = existing;
            ReleaseEntry(released);
        }
        else
        {
            m_recordsMutex.unlock();
        }

        // Called without the lock, so whoever reacts to the breakpoint can use these records
        // without waiting on a lock this thread holds.
        AllocatorManager::Instance().DebugBreak(address, newInfo);

        // The pointer leads into the map's node, which stays in place when the table grows but
        // dies with the entry. After a discard the node is gone, hence null.
        return CountUnlessDiscarded(discards, replacedBytes, byteSize, 1) ? stored : nullptr;
    }

    bool AllocationRecords::CountUnlessDiscarded(u64 discards, u64 removedBytes, u64 addedBytes, std::size_t registrations)
    {
        // Whoever hears the breakpoint report, or another thread meanwhile, may have discarded every entry and
        // zeroed the counters: counted now, the entry that went with them would leave its bytes behind (and a
        // resize would take its old size from zero). The discards are counted under the lock, so the check and
        // the counting are one step.
        std::lock_guard<VQStd::spin_mutex> lock(m_recordsMutex);
        if (discards != m_discards)
        {
            return false;
        }
        // The old bytes leave before the new ones arrive, so the peak sees just the result:
        // resizing 100 bytes to 160 with 1000 requested raises the total to 1060, not 1160.
        m_requestedBytes -= removedBytes;
        RaisePeak(m_requestedBytes += addedBytes);
        // A running total: removing a block does not lower it, and it returns to 0 only with a
        // discard.
        m_maxNumAllocations += registrations;
        return true;
    }

    void AllocationRecords::UnregisterAllocation(void* address, u64 byteSize, u64 alignment, AllocationInfo* info)
    {
        if (address == nullptr || m_mode == AllocationRecordMode::RECORD_NO_RECORDS)
        {
            return;
        }

        m_recordsMutex.lock();
        auto it = m_records.find(address);
        // Blocks allocated while nothing was recorded, or before a discard, have no entry. Their
        // release is normal, so it passes without an assertion, and the block is not marked
        // either.
        if (it == m_records.end())
        {
            m_recordsMutex.unlock();
            return;
        }
        // The copy takes over the frames from the erased node, so they stay readable during the
        // breakpoint check and are freed further down.
        AllocationInfo removed = it->second;
        m_records.erase(it);
        const u64 discards = m_discards;
        m_recordsMutex.unlock();

        AllocatorManager::Instance().DebugBreak(address, removed);

        VQ_Assert(byteSize == 0 || byteSize == removed.m_byteSize, "Mismatched byteSize at deallocation! You supplied an invalid value!");
        VQ_Assert(alignment == 0 || alignment == removed.m_alignment, "Mismatched alignment at deallocation! You supplied an invalid value!");

        CountUnlessDiscarded(discards, removed.m_byteSize, 0, 0);
        ReleaseEntry(removed);
        // Copied after the release, so the caller receives null for the frames and the names block
        // and has nothing to free, though m_stackFramesCount keeps its old value.
        if (info)
        {
            *info = removed;
            info->m_name = nullptr;
        }

        // Writes into the block itself, so the memory must still be accessible when this is
        // called. An unknown size of 0 leaves it unmarked; 64 supplied for a block recorded with
        // 48 marks 48 bytes.
        if (m_isMarkUnallocatedMemory && byteSize != 0)
        {
            // A size the check above refused is not the block's: past the recorded size lies
            // memory the block never owned.
            std::memset(address, UnallocatedMemoryMark, std::min<u64>(byteSize, removed.m_byteSize));
        }
    }

    void AllocationRecords::ResizeAllocation(void* address, u64 newSize)
    {
        if (m_mode == AllocationRecordMode::RECORD_NO_RECORDS)
        {
            return;
        }

        m_recordsMutex.lock();
        auto it = m_records.find(address);
        if (it == m_records.end())
        {
            m_recordsMutex.unlock();
            VQ_Assert(false, "Could not find address 0x%p in the allocator!", address);
            return;
        }
        const u64 oldSize = it->second.m_byteSize;
        // Only the size changes: the entry keeps the time and the call stack of its original
        // allocation.
        it->second.m_byteSize = newSize;
        const AllocationInfo resized = it->second;
        const u64 discards = m_discards;
        m_recordsMutex.unlock();

        AllocatorManager::Instance().DebugBreak(address, resized);
        CountUnlessDiscarded(discards, oldSize, newSize, 1);
    }

    void AllocationRecords::RegisterReallocation(void* address, void* newAddress, u64 byteSize, u64 alignment, unsigned int stackSuppressCount)
    {
        // No block ever lives at null: a reallocation that returned null failed and
        // left the old block, whose entry stays where it is.
        if (m_mode == AllocationRecordMode::RECORD_NO_RECORDS || newAddress == nullptr)
        {
            return;
        }

        if (address != nullptr)
        {
            m_recordsMutex.lock();
            // Taking the node out allows its key to be changed and the entry to move to the new
            // address without allocating another node.
            auto node = m_records.extract(address);
            if (!node.empty())
            {
                AllocationInfo& info = node.mapped();
                // Has to be read before the next line overwrites it, since the byte total still
                // contains the old size.
                const u64 oldSize = info.m_byteSize;
                info.m_byteSize = byteSize;
                info.m_alignment = static_cast<u32>(alignment);
                info.m_name = nullptr;
                info.m_fileName = nullptr;
                info.m_lineNum = 0;
                VQStd::stateless_allocator().deallocate(info.m_namesBlock, info.m_namesBlockSize);
                info.m_namesBlock = nullptr;
                info.m_namesBlockSize = 0;
                info.m_timeStamp = static_cast<u64>(VQStd::GetTimeNowMicroSecond());
                // The existing frame array is refilled in place. An entry made while stacks were
                // not recorded has no array and goes on without one, even if the mode has been
                // raised since.
                if (m_mode >= AllocationRecordMode::RECORD_STACK_IF_NO_FILE_LINE && info.m_stackFrames)
                {
                    // The node is out of the map, so nobody else reads its frames.
                    RecordStack(info, stackSuppressCount + 1);
                }
                node.key() = newAddress;
                // An entry still stored at the new address is stale and would make the insertion
                // fail. A block that was resized in place does not find itself here, because its
                // node is already out of the map.
                auto replaced = m_records.find(newAddress);
                if (replaced != m_records.end())
                {
                    // Subtracted directly because the lock is still held and no discard can come
                    // between. The moved entry's own change in size is counted further down.
                    m_requestedBytes -= replaced->second.m_byteSize;
                    ReleaseEntry(replaced->second);
                    m_records.erase(replaced);
                }
                const AllocationInfo updated = m_records.insert(std::move(node)).position->second;
                const u64 discards = m_discards;
                m_recordsMutex.unlock();

                AllocatorManager::Instance().DebugBreak(address, updated);
                CountUnlessDiscarded(discards, oldSize, byteSize, 0);
                return;
            }
            m_recordsMutex.unlock();
        }
        // Reached when the old address is null or has no entry: the block is then recorded as a
        // new one, with one more frame to skip for this function.
        RegisterAllocation(newAddress, byteSize, alignment, stackSuppressCount + 1);
    }

    void AllocationRecords::SetMode(AllocationRecordMode mode)
    {
        // The mode is stored under the lock, with the discard it may bring: a registration checks it there again.
        m_recordsMutex.lock();
        if (mode == AllocationRecordMode::RECORD_NO_RECORDS)
        {
            // The frames are freed before the map goes, while the entries still hold the pointers
            // to them.
            for (auto& entry : m_records)
            {
                ReleaseEntry(entry.second);
            }
            AllocationInfoMap fresh(1, AddressHash(), std::equal_to<void*>(), Allocator());
            fresh.max_load_factor(4.0f);
            // Swapping in a fresh map also gives back the grown bucket array, which clear() would
            // usually keep.
            m_records.swap(fresh);
            m_requestedBytes = 0;
            m_requestedBytesPeak = 0;
            m_maxNumAllocations = 0;
            // Tells operations that have edited the table but not yet counted that their entry is
            // gone; without it they would add to or subtract from totals that were just set to
            // zero.
            ++m_discards;
        }
        m_mode = mode;
        m_recordsMutex.unlock();
    }

    void AllocationRecords::EnumerateAllocations(AllocationInfoCBType cb)
    {
        if (!cb)
        {
            VQ_Assert(false, "Bad function call!");
            return;
        }

        // The copy owns copies of the stack frames: the callback runs without
        // the lock, while other threads may free the entries it is reading.
        using Entry = std::pair<void*, AllocationInfo>;
        std::vector<Entry, VQStd::allocator_adapter<Entry, VQStd::stateless_allocator>> copy;
        m_recordsMutex.lock();
        copy.reserve(m_records.size());
        for (const auto& entry : m_records)
        {
            AllocationInfo info = entry.second;
            // The names block still belongs to the entry in the table, so the copy gives up its
            // pointer to it; the frames get a block of their own instead.
            info.m_namesBlock = nullptr;
            info.m_namesBlockSize = 0;
            if (info.m_stackFrames)
            {
                void* frames = VQStd::stateless_allocator().allocate(sizeof(StackFrame) * info.m_stackFramesCount, alignof(StackFrame));
                std::memcpy(frames, info.m_stackFrames, sizeof(StackFrame) * info.m_stackFramesCount);
                info.m_stackFrames = static_cast<StackFrame*>(frames);
            }
            copy.emplace_back(entry.first, info);
        }
        // Read while the records are known to live: a callback may destroy them with their allocator.
        const unsigned char numStackLevels = m_numStackLevels;
        m_recordsMutex.unlock();

        bool keepGoing = true;
        for (Entry& entry : copy)
        {
            if (keepGoing)
            {
                // The count passed is that of the copy, so it stays the same through the whole run
                // even if blocks come and go meanwhile.
                keepGoing = cb(entry.first, entry.second, numStackLevels, copy.size());
            }
            // Runs for the remaining entries even after the callback has asked to stop, since each
            // copied frame array must be freed. The callback may therefore not keep the frames
            // pointer beyond its call.
            VQStd::stateless_allocator().deallocate(entry.second.m_stackFrames);
        }
    }
} // namespace VQ::Debug
