#pragma once
// The debugging memory of an allocator: one entry per live block with its
// size, alignment, time and, on request, the call stack that allocated it.
// The allocator manager switches the mode, dumps the entries and checks each
// one against its memory breakpoints. The bookkeeping memory comes from the
// stateless allocator, never from the allocators being observed.

#include <VqCore/Debug/StackTracer.h>
#include <VqCore/base.h>
#include <VqCore/std/allocator_adapter.h>
#include <VqCore/std/allocator_stateless.h>
#include <VqCore/std/parallel/spin_mutex.h>

#include <atomic>
#include <functional>
#include <unordered_map>

namespace VQ::Debug
{
    namespace AllocationRecordModeNamespace
    {
        enum AllocationRecordMode : u32
        {
            RECORD_NO_RECORDS = 0, //!< "No records": entering it discards every entry
            RECORD_STACK_NEVER = 1, //!< "No stack trace"
            RECORD_STACK_IF_NO_FILE_LINE = 2, //!< "Stack trace when file/line missing"
            RECORD_FULL = 3, //!< "Stack trace always"
            RECORD_MAX
        };
    } // namespace AllocationRecordModeNamespace
    using AllocationRecordMode = AllocationRecordModeNamespace::AllocationRecordMode;

    //! What is kept per live block. Names and file names are never supplied by
    //! the allocators; the fields exist for callers that attach them.
    struct AllocationInfo
    {
        u64 m_byteSize = 0;
        const char* m_name = nullptr;
        const char* m_fileName = nullptr;
        s32 m_lineNum = 0;
        u32 m_alignment = 0;
        void* m_namesBlock = nullptr;
        u64 m_namesBlockSize = 0;
        StackFrame* m_stackFrames = nullptr; //!< owned by the entry
        u32 m_stackFramesCount = 0;
        u64 m_timeStamp = 0; //!< microseconds
    };

    //! Decodes the frames at most 'batchSize' (up to 40) at a time and hands
    //! each non-empty line to 'sink'.
    void ForEachDecodedFrame(
        const StackFrame* frames, unsigned int numFrames, unsigned int batchSize, const std::function<void(const char* line)>& sink);

    //! (address, info, number of stack levels, total number of entries); false stops.
    using AllocationInfoCBType = std::function<bool(void*, const AllocationInfo&, unsigned char, std::size_t)>;

    //! Prints one entry through the trace in the window "Memory".
    struct PrintAllocationsCB
    {
        explicit PrintAllocationsCB(bool isDetailed = false, bool includeNameAndFilename = false)
            : m_isDetailed(isDetailed)
            , m_includeNameAndFilename(includeNameAndFilename)
        {
        }

        bool operator()(void* address, const AllocationInfo& info, unsigned char numStackLevels, std::size_t numRecords) const;

        bool m_isDetailed;
        bool m_includeNameAndFilename;
    };

    class AllocationRecords
    {
    public:
        struct AddressHash
        {
            // Spreads the low bits that alignment leaves at zero.
            std::size_t operator()(void* address) const
            {
                const auto value = reinterpret_cast<std::uintptr_t>(address);
                return value + value / 8;
            }
        };
        using Allocator = VQStd::allocator_adapter<std::pair<void* const, AllocationInfo>, VQStd::stateless_allocator>;
        using AllocationInfoMap = std::unordered_map<void*, AllocationInfo, AddressHash, std::equal_to<void*>, Allocator>;

        //! The memory-guard flag is accepted and ignored: the guard size stays 0.
        AllocationRecords(unsigned char stackRecordLevels, bool isMemoryGuard, bool isMarkUnallocatedMemory, const char* allocatorName);
        ~AllocationRecords();
        AllocationRecords(const AllocationRecords&) = delete;
        AllocationRecords& operator=(const AllocationRecords&) = delete;

        void lock() { m_recordsMutex.lock(); }
        bool try_lock() { return m_recordsMutex.try_lock(); }
        void unlock() { m_recordsMutex.unlock(); }

        //! Null when the address is null or nothing is recorded.
        const AllocationInfo* RegisterAllocation(void* address, u64 byteSize, u64 alignment, unsigned int stackSuppressCount);
        //! byteSize and alignment 0 mean unknown; 'info' receives the removed entry.
        void UnregisterAllocation(void* address, u64 byteSize, u64 alignment, AllocationInfo* info);
        void ResizeAllocation(void* address, u64 newSize);
        void RegisterReallocation(void* address, void* newAddress, u64 byteSize, u64 alignment, unsigned int stackSuppressCount);

        void SetMode(AllocationRecordMode mode);
        AllocationRecordMode GetMode() const { return m_mode; }

        void SetSaveNames(bool saveNames) { m_saveNames = saveNames; }
        bool IsSaveNames() const { return m_saveNames; }
        void SetDecodeImmediately(bool decodeImmediately) { m_decodeImmediately = decodeImmediately; }
        bool IsDecodeImmediately() const { return m_decodeImmediately; }
        void AutoIntegrityCheck(bool enable) { m_isAutoIntegrityCheck = enable; }
        bool IsAutoIntegrityCheck() const { return m_isAutoIntegrityCheck; }
        void MarkUallocatedMemory(bool enable) { m_isMarkUnallocatedMemory = enable; }
        bool IsMarkUnallocatedMemory() const { return m_isMarkUnallocatedMemory; }

        //! Kept for callers; it checks nothing.
        void IntegrityCheck() const {}

        //! Runs the callback on a copy of the entries, without the lock held.
        void EnumerateAllocations(AllocationInfoCBType cb);

        std::size_t GetMaxNumAllocations() const { return m_maxNumAllocations.load(); }
        std::size_t GetRequestedBytes() const { return m_requestedBytes.load(); }
        std::size_t GetRequestedBytesPeak() const { return m_requestedBytesPeak.load(); }
        unsigned char GetNumStackLevels() const { return m_numStackLevels; }
        u32 MemoryGuardSize() const { return m_memoryGuardSize; }
        const char* GetName() const { return m_allocatorName; }

    private:
        void RecordStack(AllocationInfo& info, unsigned int stackSuppressCount);
        void RaisePeak(std::size_t requested);
        //! Updates the counters for a change made while `discards` discards had happened; false, and nothing
        //! counted, when the records were discarded since.
        bool CountUnlessDiscarded(u64 discards, u64 removedBytes, u64 addedBytes, std::size_t registrations);
        static void ReleaseEntry(AllocationInfo& info);

        AllocationInfoMap m_records;
        VQStd::spin_mutex m_recordsMutex;
        std::atomic<AllocationRecordMode> m_mode; //!< read without the lock, written under it
        u64 m_discards = 0; //!< entries to mode 0 so far; under the lock
        // Any application in the process may set these while other threads register and remove blocks.
        std::atomic<bool> m_isAutoIntegrityCheck{ false };
        std::atomic<bool> m_isMarkUnallocatedMemory;
        std::atomic<bool> m_saveNames{ false };
        std::atomic<bool> m_decodeImmediately{ false };
        unsigned char m_numStackLevels;
        u32 m_memoryGuardSize = 0;
        std::atomic<std::size_t> m_maxNumAllocations{ 0 };
        std::atomic<std::size_t> m_requestedBytes{ 0 };
        std::atomic<std::size_t> m_requestedBytesPeak{ 0 };
        const char* m_allocatorName;
    };
} // namespace VQ::Debug
