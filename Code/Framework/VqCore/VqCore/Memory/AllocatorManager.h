#pragma once
// The one process-wide registry of allocators. Every allocator that completes
// PostCreate with registration enabled is listed here; through it the system
// collects memory statistics, prints the allocator table, dumps allocation
// records, switches tracking per allocator name, collects garbage over all
// allocators, reaches one out-of-memory listener and arms memory breakpoints.
// The manager lives in an environment variable, so every module that shares
// the environment sees the same one.

#include <VqCore/Debug/AllocationRecords.h>
#include <VqCore/Memory/IAllocator.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VQ
{
    class AllocatorManager
    {
    public:
        static constexpr int MaxNumAllocators = 100;
        static constexpr int MaxNumMemoryBreaks = 5;
        static constexpr std::size_t MaxAllocatorNameLength = 128;
        //! Id of the environment variable that holds the manager.
        static constexpr u32 EnvironmentVariableId = 0x6BDD908C;

        using OutOfMemoryCBType = std::function<void(IAllocator* allocator, std::size_t byteSize, std::size_t alignment)>;

        struct AllocatorTrackingConfig
        {
            VQStd::fixed_string<MaxAllocatorNameLength> m_allocatorName;
            Debug::AllocationRecordMode m_recordMode = Debug::AllocationRecordMode::RECORD_NO_RECORDS;
        };

        //! A slot armed with the defaults fires only for zero-size allocations.
        struct MemoryBreak
        {
            void* addressStart = nullptr;
            void* addressEnd = nullptr;
            std::size_t byteSize = 0;
            u32 alignment = 0xFFFFFFFF;
            const char* name = nullptr;
            const char* fileName = nullptr;
            s32 lineNum = -1;
        };

        struct AllocatorStats
        {
            VQStd::string m_name;
            VQStd::string m_parentName; //!< empty unless the allocator is a child allocator
            std::size_t m_allocatedBytes = 0;
            std::size_t m_capacityBytes = 0;
        };

        //! Holds the manager's mutex for its lifetime.
        class AllocatorLock
        {
        public:
            virtual ~AllocatorLock() = default;
        };

        //! One row of the last allocator table.
        struct DumpInfo
        {
            const char* m_name = nullptr;
            u64 m_used = 0;
            u64 m_reserved = 0;
            u64 m_consumed = 0;
        };

        //! Created in its environment variable on the first call.
        static AllocatorManager& Instance();
        //! True once a manager exists; never creates one.
        static bool IsReady();

        AllocatorManager();
        ~AllocatorManager();
        AllocatorManager(const AllocatorManager&) = delete;
        AllocatorManager& operator=(const AllocatorManager&) = delete;

        void Destroy() {}

        int GetNumAllocators() const { return m_numAllocators; }
        IAllocator* GetAllocator(int index);
        void RegisterAllocator(IAllocator* allocator);
        //! Moves the last entry into the removed one's place.
        void UnRegisterAllocator(IAllocator* allocator);

        void SetTrackingMode(Debug::AllocationRecordMode mode);
        void SetTrackingForAllocator(VQStd::string_view allocatorName, Debug::AllocationRecordMode mode);
        bool RemoveTrackingForAllocator(VQStd::string_view allocatorName);
        //! Takes no lock.
        void ConfigureTrackingForAllocator(IAllocator* allocator, const AllocatorTrackingConfig& config);
        void EnterProfilingMode();
        void ExitProfilingMode();

        void GarbageCollect();
        //! The holder must not call other locking operations of the manager on the same thread.
        std::shared_ptr<AllocatorLock> LockAllocators();
        void GetAllocatorStats(std::size_t& allocatedBytes, std::size_t& capacityBytes, std::vector<AllocatorStats>* outStats = nullptr);

        bool AddOutOfMemoryListener(const OutOfMemoryCBType& listener);
        void RemoveOutOfMemoryListener();
        //! Reaches the listener; false when none is installed.
        bool NotifyOutOfMemory(IAllocator* allocator, std::size_t byteSize, std::size_t alignment);

        void SetMemoryBreak(int slot, const MemoryBreak& memoryBreak);
        //! -1 disarms every slot.
        void ResetMemoryBreak(int slot = -1);
        //! Checks one recorded allocation against the armed slots.
        void DebugBreak(void* address, const Debug::AllocationInfo& info);

        //! Prints the allocator table through the trace.
        void DumpAllocators();
        const DumpInfo& GetDumpInfo(int index) const { return m_dumpInfo[index]; }

        //! Writes the records of the named allocators (all when empty) whose
        //! per-allocator index lies in [minIndex, maxIndex) to 'write'.
        using TextSink = std::function<void(const char* text, std::size_t size)>;
        void DumpAllocationRecords(const std::vector<VQStd::string_view>& allocatorNames, const TextSink& write,
            std::size_t minIndex = 0, std::size_t maxIndex = std::size_t(-1));

        //! The mode every new set of allocation records starts in.
        Debug::AllocationRecordMode m_defaultTrackingRecordMode = Debug::AllocationRecordMode::RECORD_NO_RECORDS;

    private:
        void InternalDestroy();
        void RemoveFromList(IAllocator* allocator);
        //! Lists the allocator; the caller holds the list's lock and has found it neither full nor listing it.
        void RegisterLocked(IAllocator* allocator);
        friend class AllocatorBase;

        std::array<IAllocator*, MaxNumAllocators> m_allocators{};
        s32 m_numAllocators = 0;
        //! Shared, so that a notification holds the listener it runs without copying it (which
        //! could allocate while memory is short) while the listener removes or replaces itself.
        std::shared_ptr<const OutOfMemoryCBType> m_outOfMemoryListener;
        std::mutex m_outOfMemoryListenerMutex;
        bool m_defaultProfilingState = false;
        std::array<MemoryBreak, MaxNumMemoryBreaks> m_memoryBreak{};
        u8 m_activeBreaks = 0;
        std::mutex m_allocatorListMutex;
        std::array<DumpInfo, MaxNumAllocators> m_dumpInfo{};
        std::array<AllocatorTrackingConfig, MaxNumAllocators> m_allocatorTrackingConfigs{};
        u8 m_numTrackingConfigs = 0;
    };
} // namespace VQ
