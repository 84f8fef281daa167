/*
 * Keeps the process-wide list of live allocators, applies tracking and profiling settings to them,
 * and offers console commands that print their totals and records. Allocators enter and leave the
 * list under one mutex, which is not recursive, so code that holds it must not call a method that
 * takes it, and asserts and reports are mostly issued after it is let go. Tracking settings are
 * stored by name and applied both to a registered allocator and to one that registers later. The
 * out-of-memory listener has a mutex of its own. The console commands at the end check their
 * arguments and pass a text sink to the record dump.
 */
#include <VqCore/Memory/AllocatorManager.h>

#include <algorithm>

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Console/ConsoleTypeHelpers.h>
#include <VqCore/Date/DateFormat.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Memory/VQStdAlloc.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/std/allocator_adapter.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace VQ
{
    namespace
    {
        //! Set once this module's first Instance() has its manager.
        std::atomic<AllocatorManager*> s_manager{ nullptr };

        // Holds the allocator list's mutex from construction to destruction. Since std::mutex
        // belongs to the thread that locked it, the object must be destroyed on the thread that
        // created it, and that thread must not call a manager method that takes the list lock in
        // between.
        class AllocatorLockImpl final : public AllocatorManager::AllocatorLock
        {
        public:
            // Keeps a pointer to the mutex rather than a copy, so the manager has to outlive the
            // lock object. The constructor blocks until the mutex is free.
            explicit AllocatorLockImpl(std::mutex& mutex)
                : m_mutex(&mutex)
            {
                m_mutex->lock();
                m_locked = true;
            }
            ~AllocatorLockImpl() override
            {
                if (m_locked)
                {
                    m_mutex->unlock();
                }
            }

        private:
            std::mutex* m_mutex;
            bool m_locked = false;
        };

        // Multiplies by 1/1024, so 1536 bytes become 1.5. A float holds 24 significant bits, so
        // large byte counts are rounded; use the result for display, not for accounting.
        float ToKiB(u64 bytes)
        {
            return static_cast<float>(bytes) * 0.0009765625f;
        }

        // A null name matches nothing, not even an empty one. The check comes first because a
        // string view must not be built from a null pointer.
        bool NamesEqual(const char* a, VQStd::string_view b)
        {
            return a != nullptr && StringFunc::Equal(VQStd::string_view(a), b, false);
        }

        //! Formats one line of at most 1024 characters and hands it to the sink.
        void WriteLine(const AllocatorManager::TextSink& write, const char* format, ...) VQ_PRINTF_FORMAT(2, 3);
        void WriteLine(const AllocatorManager::TextSink& write, const char* format, ...)
        {
            char line[1024];
            va_list args;
            va_start(args, format);
            const int length = std::vsnprintf(line, sizeof(line), format, args);
            va_end(args);
            // vsnprintf returns the length the whole text would have had, not what fitted. A text
            // of 1500 characters returns 1500 while the buffer holds 1023 and the terminator, so
            // the size is capped at 1023; the cut also loses the closing newline. A formatting
            // error (negative) or an empty result writes nothing.
            if (length > 0)
            {
                write(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(line) - 1));
            }
        }
    } // namespace

    // The first call creates the manager, or finds the one another module created under the same
    // id. The function-local static makes concurrent first callers wait until the pointer is set,
    // and later calls just return it.
    AllocatorManager& AllocatorManager::Instance()
    {
        // The handle is built in static storage and never released: allocators
        // and containers with static storage duration still reach the manager
        // while the process exits.
        static AllocatorManager* const s_instance = []
        {
            // Raw bytes with the handle's alignment have no destructor to run at exit, which is
            // what keeps the handle, and with it the manager, alive.
            alignas(EnvironmentVariable<AllocatorManager>) static unsigned char s_handleStorage[sizeof(EnvironmentVariable<AllocatorManager>)];
            auto* handle = new (s_handleStorage) EnvironmentVariable<AllocatorManager>(
                Environment::CreateVariableEx<AllocatorManager>(EnvironmentVariableId, true, true));
            AllocatorManager* manager = &handle->Get();
            // Published only after Get() has returned the manager, so a non-null value tells
            // IsReady that this module can use it.
            s_manager = manager;
            return manager;
        }();
        return *s_instance;
    }

    // Answers without creating the manager, unlike Instance(). A manager found through the
    // environment is not cached here, so the lookup is repeated on each call until this module
    // calls Instance().
    bool AllocatorManager::IsReady()
    {
        if (s_manager.load() != nullptr)
        {
            return true;
        }
        // Another module may have created it.
        return Environment::FindVariable<AllocatorManager>(EnvironmentVariableId).IsConstructed();
    }

    AllocatorManager::AllocatorManager() = default;

    AllocatorManager::~AllocatorManager()
    {
        InternalDestroy();
        RemoveOutOfMemoryListener();
    }

    // Forgets the registered allocators without destroying or notifying them: the list does not
    // own them. It takes no lock.
    void AllocatorManager::InternalDestroy()
    {
        m_allocators.fill(nullptr);
        m_numAllocators = 0;
    }

    // An index outside the list gives null, so a caller can count up from 0 until it gets null. An
    // index is not a lasting handle: removing an allocator moves the last one into the freed slot.
    // The lock covers the lookup alone, not the later use of the pointer.
    IAllocator* AllocatorManager::GetAllocator(int index)
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        return index >= 0 && index < m_numAllocators ? m_allocators[index] : nullptr;
    }

    // Decides under the lock and reports after it. A refused allocator leaves the list and its own
    // settings untouched.
    void AllocatorManager::RegisterAllocator(IAllocator* allocator)
    {
        // A refusal is asserted once the lock is let go: the trace that is told may ask the manager.
        enum class Refusal
        {
            None,
            Full,
            Twice
        };
        Refusal refusal = Refusal::None;
        {
            std::lock_guard<std::mutex> lock(m_allocatorListMutex);
            // Capacity is tested before duplicates, so with a full list even an allocator that is
            // already in it is refused as Full.
            if (m_numAllocators == MaxNumAllocators)
            {
                refusal = Refusal::Full;
            }
            // The loop condition also tests the refusal, so a full list is not searched and the
            // search ends at the first duplicate.
            for (int i = 0; refusal == Refusal::None && i < m_numAllocators; ++i)
            {
                if (m_allocators[i] == allocator)
                {
                    refusal = Refusal::Twice;
                }
            }
            if (refusal == Refusal::None)
            {
                RegisterLocked(allocator);
            }
        }
        if (refusal == Refusal::Full)
        {
            VQ_Assert(false, "Too many allocators %d! Max is %d", MaxNumAllocators, MaxNumAllocators);
        }
        else if (refusal == Refusal::Twice)
        {
            VQ_Assert(false, "Allocator %s (%s) registered twice!", allocator->GetName(), allocator->RTTI_GetTypeName());
        }
    }

    // The caller must hold the list mutex and have checked that there is a free slot. The
    // allocator should have its records by now, as a stored tracking setting is applied only to an
    // allocator that has them.
    void AllocatorManager::RegisterLocked(IAllocator* allocator)
    {
        m_allocators[m_numAllocators++] = allocator;
        // The default comes first and the named setting second, because the latter may switch
        // profiling on. In the opposite order the default could switch it off again.
        allocator->SetProfilingActive(m_defaultProfilingState);

        for (u8 i = 0; i < m_numTrackingConfigs; ++i)
        {
            if (NamesEqual(allocator->GetName(), m_allocatorTrackingConfigs[i].m_allocatorName))
            {
                ConfigureTrackingForAllocator(allocator, m_allocatorTrackingConfigs[i]);
                // Stored names are distinct, since SetTrackingForAllocator reuses the entry of an
                // equal name, so the first match is the only one.
                break;
            }
        }
    }

    // The caller must hold the list mutex. The last entry fills the gap, so removal does not shift
    // the rest but does change the order: taking B out of A, B, C, D leaves A, D, C. An allocator
    // that is not in the list changes nothing.
    void AllocatorManager::RemoveFromList(IAllocator* allocator)
    {
        for (int i = 0; i < m_numAllocators; ++i)
        {
            if (m_allocators[i] == allocator)
            {
                // Decremented first, so that the count is now the index of the last entry. If the
                // removed allocator is itself the last, it is copied onto itself and then cleared
                // by the same two lines.
                --m_numAllocators;
                m_allocators[i] = m_allocators[m_numAllocators];
                m_allocators[m_numAllocators] = nullptr;
                return;
            }
        }
    }

    // Waits for whoever is walking the list under the lock, so an allocator that unregisters
    // before it goes away is not destroyed in the middle of such a walk. Unregistering an unknown
    // allocator, or the same one twice, does nothing.
    void AllocatorManager::UnRegisterAllocator(IAllocator* allocator)
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        RemoveFromList(allocator);
    }

    // Reaches the allocators registered now that have records. It neither changes the stored
    // settings by name nor switches profiling on, so a mode set here yields no new records for an
    // allocator whose profiling is off, and an allocator registered later does not receive it.
    void AllocatorManager::SetTrackingMode(Debug::AllocationRecordMode mode)
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        for (int i = 0; i < m_numAllocators; ++i)
        {
            if (Debug::AllocationRecords* records = m_allocators[i]->GetRecords())
            {
                records->SetMode(mode);
            }
        }
    }

    // Stores the mode under the name, then applies it to a registered allocator of that name. If
    // none is registered yet, the stored entry waits and RegisterLocked applies it, so the call
    // may come before the allocator exists.
    void AllocatorManager::SetTrackingForAllocator(VQStd::string_view allocatorName, Debug::AllocationRecordMode mode)
    {
        // A name that does not fit is refused whole: cut or left empty, the stored name would
        // configure allocators it was never meant for and could not be removed by the name given.
        if (allocatorName.size() > MaxAllocatorNameLength)
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", allocatorName.size(), MaxAllocatorNameLength);
            return;
        }
        std::unique_lock<std::mutex> lock(m_allocatorListMutex);
        AllocatorTrackingConfig* config = nullptr;
        // An equal name reuses its entry: setting a second mode for a name replaces the first and
        // takes no further slot, even when the storage is full.
        for (u8 i = 0; i < m_numTrackingConfigs; ++i)
        {
            if (StringFunc::Equal(VQStd::string_view(m_allocatorTrackingConfigs[i].m_allocatorName), allocatorName, false))
            {
                config = &m_allocatorTrackingConfigs[i];
                break;
            }
        }
        if (config == nullptr)
        {
            if (m_numTrackingConfigs == MaxNumAllocators)
            {
                // Asserted once the lock is let go: the trace that is told may ask the manager.
                lock.unlock();
                VQ_Assert(false, "emplace_back cannot be invoked on full storage");
                return;
            }
            // The name is copied into the entry, so the caller's text need not outlive the call.
            config = &m_allocatorTrackingConfigs[m_numTrackingConfigs++];
            config->m_allocatorName = allocatorName;
        }
        config->m_recordMode = mode;

        for (int i = 0; i < m_numAllocators; ++i)
        {
            if (NamesEqual(m_allocators[i]->GetName(), allocatorName))
            {
                // An allocator without records has nothing to configure now, but the entry stays
                // stored.
                if (m_allocators[i]->GetRecords())
                {
                    ConfigureTrackingForAllocator(m_allocators[i], *config);
                }
                break;
            }
        }
    }

    // Drops the stored setting and closes the gap in place, keeping the order of the others. An
    // allocator already configured keeps its mode and profiling state; the removal affects later
    // registrations. Returns false if no entry had the name.
    bool AllocatorManager::RemoveTrackingForAllocator(VQStd::string_view allocatorName)
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        u8 kept = 0;
        for (u8 i = 0; i < m_numTrackingConfigs; ++i)
        {
            // Kept entries slide down to the next free slot. With three entries and the middle one
            // removed, entry 0 stays, entry 1 is passed over, entry 2 is copied to slot 1, and
            // kept ends at 2, so the count falls from 3 to 2 and the result is true.
            if (!StringFunc::Equal(VQStd::string_view(m_allocatorTrackingConfigs[i].m_allocatorName), allocatorName, false))
            {
                if (kept != i)
                {
                    m_allocatorTrackingConfigs[kept] = m_allocatorTrackingConfigs[i];
                }
                ++kept;
            }
        }
        const bool removed = kept != m_numTrackingConfigs;
        m_numTrackingConfigs = kept;
        return removed;
    }

    // Called with the list mutex held. Does nothing for an allocator without records.
    void AllocatorManager::ConfigureTrackingForAllocator(IAllocator* allocator, const AllocatorTrackingConfig& config)
    {
        if (Debug::AllocationRecords* records = allocator->GetRecords())
        {
            records->SetMode(config.m_recordMode);
            // Records are fed by the profiling hooks, which do nothing while profiling is off, so
            // a mode that records needs the switch on as well. The mode without records leaves the
            // switch as it was, rather than turning it off.
            if (config.m_recordMode != Debug::AllocationRecordMode::RECORD_NO_RECORDS)
            {
                allocator->SetProfilingActive(true);
            }
        }
    }

    // Switches on the allocators registered at this moment. The default state is not changed, so
    // one that registers afterwards starts with the default and its own stored setting.
    void AllocatorManager::EnterProfilingMode()
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        for (int i = 0; i < m_numAllocators; ++i)
        {
            m_allocators[i]->SetProfilingActive(true);
        }
    }

    // Also switches off allocators whose profiling was turned on by a stored tracking setting. The
    // settings and the record modes stay as they are.
    void AllocatorManager::ExitProfilingMode()
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        for (int i = 0; i < m_numAllocators; ++i)
        {
            m_allocators[i]->SetProfilingActive(false);
        }
    }

    void AllocatorManager::GarbageCollect()
    {
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        // Walks from the last entry to the first, which is newest first as long as no removal has
        // moved an entry. Each collection runs under the list mutex, so it must not register or
        // unregister an allocator on this thread.
        for (int i = m_numAllocators - 1; i >= 0; --i)
        {
            m_allocators[i]->GarbageCollect();
        }
    }

    // Keeps the list from changing for as long as any copy of the returned pointer lives;
    // registering and unregistering wait meanwhile. The last copy has to be released on the thread
    // that made the call.
    std::shared_ptr<AllocatorManager::AllocatorLock> AllocatorManager::LockAllocators()
    {
        // Control block and lock object in one block of the OS allocator.
        using LockAllocator = VQStd::allocator_adapter<AllocatorLockImpl, VQStdAlloc<OSAllocator>>;
        // The block is allocated before the lock object is constructed in it and freed after that
        // object is destroyed, so this allocation and its release both happen while this object
        // does not hold the mutex.
        return std::allocate_shared<AllocatorLockImpl>(LockAllocator(), m_allocatorListMutex);
    }

    // Overwrites both totals but appends to outStats, so a caller that reuses a vector must clear
    // it first. A null outStats gives the totals alone.
    void AllocatorManager::GetAllocatorStats(std::size_t& allocatedBytes, std::size_t& capacityBytes, std::vector<AllocatorStats>* outStats)
    {
        allocatedBytes = 0;
        capacityBytes = 0;
        if (outStats)
        {
            // The statistics' strings come from the system allocator; creating
            // it under the lock would register it under the lock.
            AllocatorInstance<SystemAllocator>::Get();
        }
        std::lock_guard<std::mutex> lock(m_allocatorListMutex);
        for (int i = 0; i < m_numAllocators; ++i)
        {
            IAllocator* allocator = m_allocators[i];
            const std::size_t allocated = allocator->NumAllocatedBytes();
            const std::size_t capacity = allocator->max_size();
            allocatedBytes += allocated;
            capacityBytes += capacity;
            if (outStats)
            {
                AllocatorStats stats;
                stats.m_name = allocator->GetName();
                // Only an allocator built on the child schema has a parent to name; for others the
                // parent name keeps its default.
                if (auto* child = RttiCast<ChildAllocatorSchemaBase>(allocator))
                {
                    stats.m_parentName = child->GetParentAllocator()->GetName();
                }
                stats.m_allocatedBytes = allocated;
                stats.m_capacityBytes = capacity;
                outStats->push_back(std::move(stats));
            }
        }
    }

    // The first listener wins: a second one is refused with false until the first is removed. An
    // empty function is turned into a null pointer, so adding one to a free slot returns true yet
    // leaves the slot free for a real listener.
    bool AllocatorManager::AddOutOfMemoryListener(const OutOfMemoryCBType& listener)
    {
        // Built before the lock: the copy allocates, and running out of memory here tells the listener.
        std::shared_ptr<const OutOfMemoryCBType> installed = listener ? std::make_shared<const OutOfMemoryCBType>(listener) : nullptr;
        {
            // Memory runs out on any thread: the listener is read and changed under its own lock, which
            // nothing holds while a listener runs or the warning is told.
            std::lock_guard<std::mutex> lock(m_outOfMemoryListenerMutex);
            if (!m_outOfMemoryListener)
            {
                m_outOfMemoryListener = std::move(installed);
                return true;
            }
        }
        VQ_Warning("Memory", false, "Out of memory listener was already installed!");
        return false;
    }

    // Does nothing when no listener is installed. A notification already running on another thread
    // holds its own reference, so the function object lives until that call is finished.
    void AllocatorManager::RemoveOutOfMemoryListener()
    {
        std::shared_ptr<const OutOfMemoryCBType> removed;
        {
            std::lock_guard<std::mutex> lock(m_outOfMemoryListenerMutex);
            // Moving out of a shared_ptr leaves it null, which is the state AddOutOfMemoryListener
            // takes as free.
            removed = std::move(m_outOfMemoryListener);
        }
        // Destroyed, with its captures, once the lock is let go.
    }

    // True means that a listener was called, not that it freed any memory. The listener runs
    // without the listener mutex, so several threads may be in it at once and it has to cope with
    // that.
    bool AllocatorManager::NotifyOutOfMemory(IAllocator* allocator, std::size_t byteSize, std::size_t alignment)
    {
        // A copy: the listener may remove itself (a one-shot handler) or install another while it runs, and
        // another thread may do either meanwhile.
        std::shared_ptr<const OutOfMemoryCBType> listener;
        {
            std::lock_guard<std::mutex> lock(m_outOfMemoryListenerMutex);
            listener = m_outOfMemoryListener;
        }
        if (!listener)
        {
            return false;
        }
        (*listener)(allocator, byteSize, alignment);
        return true;
    }

    // Stores the break and marks its slot active, one bit for each slot: slot 2 sets 1 << 2, which
    // is 4. Setting a slot that is already in use replaces its break. An index out of range
    // changes nothing.
    void AllocatorManager::SetMemoryBreak(int slot, const MemoryBreak& memoryBreak)
    {
        if (slot < 0 || slot >= MaxNumMemoryBreaks)
        {
            VQ_Assert(false, "Invalid slot index");
            return;
        }
        m_activeBreaks |= static_cast<u8>(1 << slot);
        m_memoryBreak[slot] = memoryBreak;
    }

    // Slot -1 clears all breaks. Otherwise one bit is masked out: with slots 0 and 2 active the
    // mask is 5, and resetting slot 0 leaves 4. The stored break is not erased, but it is no
    // longer looked at.
    void AllocatorManager::ResetMemoryBreak(int slot)
    {
        if (slot == -1)
        {
            m_activeBreaks = 0;
        }
        else if (slot >= 0 && slot < MaxNumMemoryBreaks)
        {
            m_activeBreaks &= static_cast<u8>(~(1 << slot));
        }
        else
        {
            VQ_Assert(false, "Invalid slot index");
        }
    }

    // Compares one allocation with each active break and raises an assertion on a match. The
    // conditions below are therefore written as what must not be the case: an assertion that fails
    // is the breakpoint being hit.
    void AllocatorManager::DebugBreak(void* address, const Debug::AllocationInfo& info)
    {
        // A breakpoint is told to the trace, and what the trace tells may allocate: an allocation the breakpoint
        // matches, made while its report is being made, would report again from inside without end.
        static thread_local bool s_reporting = false;
        // The mask test comes first, so an allocation costs little when no break is set. The flag
        // is per thread: a report on one thread does not silence matches on another.
        if (m_activeBreaks == 0 || s_reporting)
        {
            return;
        }
        // Clears the flag in its destructor, so it is reset however the function is left. A flag
        // left set would silence breakpoints on this thread for good.
        struct Reporting
        {
            Reporting() { s_reporting = true; }
            ~Reporting() { s_reporting = false; }
            Reporting(const Reporting&) = delete;
            Reporting& operator=(const Reporting&) = delete;
        } reporting;
        const char* const overlapMessage = "User triggered breakpoint - address overlap [%p,%p] with [%p,%p]";
        char* const start = static_cast<char*>(address);
        // One past the last byte. An allocation of 0x40 bytes at 0x1000 covers 0x1000 up to but
        // not including 0x1040.
        char* const end = start + info.m_byteSize;
        for (int i = 0; i < MaxNumMemoryBreaks; ++i)
        {
            if ((m_activeBreaks & (1 << i)) == 0)
            {
                continue;
            }
            // The checks on this break are independent, not joined: an address, an alignment, a
            // size, a name or a source position can each match by itself, so one allocation may be
            // reported for several reasons and by several slots.
            const MemoryBreak& memoryBreak = m_memoryBreak[i];
            char* const breakStart = static_cast<char*>(memoryBreak.addressStart);
            char* const breakEnd = static_cast<char*>(memoryBreak.addressEnd);
            // Matches if the break starts inside the allocation, ends inside it, or encloses it.
            // For the allocation 0x1000 to 0x1040, a break from 0x1020 to 0x1060 starts inside and
            // matches, while one from 0x1040 to 0x1080 only touches the end and does not.
            VQ_Assert(!((breakStart >= start && breakStart < end) || (breakEnd > start && breakEnd <= end) ||
                          (start >= breakStart && end <= breakEnd)),
                overlapMessage, address, static_cast<void*>(end), memoryBreak.addressStart, memoryBreak.addressEnd);
            VQ_Assert(!(start >= breakStart && start < breakEnd), overlapMessage, address, static_cast<void*>(end), memoryBreak.addressStart,
                memoryBreak.addressEnd);
            VQ_Assert(!(breakStart < end && end <= breakEnd), overlapMessage, address, static_cast<void*>(end), memoryBreak.addressStart,
                memoryBreak.addressEnd);
            VQ_Assert(memoryBreak.alignment != info.m_alignment, "User triggered breakpoint - alignment (%d)", static_cast<int>(info.m_alignment));
            VQ_Assert(memoryBreak.byteSize != info.m_byteSize, "User triggered breakpoint - allocation size (%d)", static_cast<int>(info.m_byteSize));
            // Both names must be present before strcmp may read them; an allocation without a name
            // does not match by name.
            VQ_Assert(!(memoryBreak.name && info.m_name && std::strcmp(memoryBreak.name, info.m_name) == 0),
                "User triggered breakpoint - name \"%s\"", info.m_name);
            // False if either side has no file name, so the messages below print a file name only
            // where one exists.
            const bool sameFile = memoryBreak.fileName && info.m_fileName && std::strcmp(memoryBreak.fileName, info.m_fileName) == 0;
            if (memoryBreak.lineNum != 0)
            {
                VQ_Assert(!(sameFile && memoryBreak.lineNum == info.m_lineNum), "User triggered breakpoint - file/line number : %s(%d)",
                    info.m_fileName, info.m_lineNum);
            }
            else
            {
                VQ_Assert(!sameFile, "User triggered breakpoint - file name \"%s\"", info.m_fileName);
            }
        }
    }

    // Prints a comma-separated table of the registered allocators, a row of totals and the count.
    void AllocatorManager::DumpAllocators()
    {
        // The rows are read under the lock and printed once it is let go: the trace that is told may ask the
        // manager or register an allocator, which take the lock.
        struct Row
        {
            const char* m_name;
            const char* m_parentName;
            u64 m_used;
            u64 m_reserved;
            u64 m_consumed;
        };
        // A fixed array sized for a full list, so collecting the rows under the lock needs no
        // allocation for them.
        std::array<Row, MaxNumAllocators> rows{};
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(m_allocatorListMutex);
            // Cleared first, so entries from an earlier dump with more allocators do not remain
            // behind the new ones.
            m_dumpInfo.fill(DumpInfo());
            for (; count < m_numAllocators; ++count)
            {
                IAllocator* allocator = m_allocators[count];
                const u64 used = allocator->NumAllocatedBytes();
                const u64 reserved = allocator->max_size();
                // Reserved and consumed are the same figure here, taken from max_size.
                const u64 consumed = reserved;
                const char* parentName = "";
                if (auto* child = RttiCast<ChildAllocatorSchemaBase>(allocator))
                {
                    parentName = child->GetParentAllocator()->GetName();
                }
                rows[count] = { allocator->GetName(), parentName, used, reserved, consumed };
                m_dumpInfo[count] = { allocator->GetName(), used, reserved, consumed };
            }
        }
        VQ_Printf("", "Index,Name,Used KiB,Reserved KiB,Consumed KiB,Parent Allocator\n");
        float totalUsed = 0.0f;
        float totalReserved = 0.0f;
        float totalConsumed = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const Row& row = rows[i];
            VQ_Printf("", "%d,%s,%.2f,%.2f,%.2f,%s\n", i, row.m_name, static_cast<double>(ToKiB(row.m_used)),
                static_cast<double>(ToKiB(row.m_reserved)), static_cast<double>(ToKiB(row.m_consumed)), row.m_parentName);
            totalUsed += ToKiB(row.m_used);
            totalReserved += ToKiB(row.m_reserved);
            totalConsumed += ToKiB(row.m_consumed);
        }
        VQ_Printf("", "-,Totals,%.2f,%.2f,%.2f,\n", static_cast<double>(totalUsed), static_cast<double>(totalReserved),
            static_cast<double>(totalConsumed));
        VQ_Printf("", "%d allocators active\n", count);
    }

    // Writes the records of the named allocators, or of all that have records if no name is given.
    // A name that matches none is passed over without a message. The indices count within each
    // allocator and the upper one is exclusive.
    void AllocatorManager::DumpAllocationRecords(
        const std::vector<VQStd::string_view>& allocatorNames, const TextSink& write, std::size_t minIndex, std::size_t maxIndex)
    {
        // Called before the list lock is taken, because it takes the same mutex itself.
        GarbageCollect();

        std::vector<IAllocator*> allocators;
        {
            // The selection is collected under the lock and walked without it, so an entry may
            // have left the list by the time its turn comes.
            std::lock_guard<std::mutex> lock(m_allocatorListMutex);
            for (int i = 0; i < m_numAllocators; ++i)
            {
                IAllocator* allocator = m_allocators[i];
                if (!allocator->GetRecords())
                {
                    continue;
                }
                bool wanted = allocatorNames.empty();
                for (VQStd::string_view name : allocatorNames)
                {
                    wanted = wanted || NamesEqual(allocator->GetName(), name);
                }
                if (wanted)
                {
                    allocators.push_back(allocator);
                }
            }
        }

        // Every line goes to the sink; the summaries also to the trace.
        auto writeSummary = [&write](const char* format, auto... args)
        {
            char line[1024];
            const int length = std::snprintf(line, sizeof(line), format, args...);
            if (length > 0)
            {
                write(line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(line) - 1));
                Debug::ITrace::Instance().Output("mem", line);
            }
        };

        // The walk runs without the lock, so the sink may write freely; an allocator
        // destroyed meanwhile (by the sink itself or by another thread) has left the
        // list and is skipped rather than read after it is gone. Its records go with
        // it, so after every line the walk asks again and ends that allocator's part
        // of the dump where the sink destroyed it: a closing count would claim
        // records that were never written.
        auto stillRegistered = [this](const IAllocator* allocator)
        {
            // Compares addresses and does not read through the pointer, so it may be asked about
            // an allocator that is already destroyed.
            std::lock_guard<std::mutex> lock(m_allocatorListMutex);
            return std::find(m_allocators.begin(), m_allocators.begin() + m_numAllocators, allocator) !=
                m_allocators.begin() + m_numAllocators;
        };
        for (IAllocator* allocator : allocators)
        {
            if (!stillRegistered(allocator))
            {
                continue;
            }
            Debug::AllocationRecords* records = allocator->GetRecords();
            std::size_t numRecords = 0;
            // Asks for the total alone: the callback stores it and returns false, which ends the
            // enumeration at the first record. If the callback is not called, the count stays 0.
            records->EnumerateAllocations(
                [&numRecords](void*, const Debug::AllocationInfo&, unsigned char, std::size_t total)
                {
                    numRecords = total;
                    return false;
                });
            // The estimate assumes 10000 records a second and rounds up: 25000 records give 34999
            // / 10000, which is 3 seconds, and 0 records give 0.
            writeSummary("Printing allocation records for allocator %s. Estimated time to print all records is %lld seconds\n",
                allocator->GetName(), static_cast<long long>((numRecords + 9999) / 10000));
            // The summary has just been handed to the sink, which may have destroyed this
            // allocator, so its records are not touched before this check.
            bool gone = !stillRegistered(allocator);
            if (gone)
            {
                continue;
            }

            // Each line of a record is checked in turn: the names a record points to
            // live in the records the sink may just have destroyed.
            const auto writeChecked = [&](const char* format, auto... args)
            {
                // Once the allocator is gone, the remaining lines of the record are dropped before
                // their arguments are formatted. The format would otherwise read names that no
                // longer exist.
                if (!gone)
                {
                    WriteLine(write, format, args...);
                    gone = !stillRegistered(allocator);
                }
            };
            const auto startTime = std::chrono::steady_clock::now();
            std::size_t index = 0;
            records->EnumerateAllocations(
                [&](void* address, const Debug::AllocationInfo& info, unsigned char numStackLevels, std::size_t)
                {
                    // Counts each record visited, whether written or not, so the range refers to
                    // positions in the walk. With a range of 10 to 20, records 10 to 19 are
                    // written; the others are skipped by returning true, which goes on to the next
                    // record.
                    const std::size_t current = index++;
                    if (current < minIndex || current >= maxIndex)
                    {
                        return true;
                    }
                    if (info.m_name)
                    {
                        writeChecked("Allocation Name: \"%s\" Addr: 0%p Size: %zu Alignment: %u\n", info.m_name, address,
                            static_cast<std::size_t>(info.m_byteSize), info.m_alignment);
                    }
                    else
                    {
                        writeChecked("Allocation Addr: 0%p Size: %zu Alignment: %u\n", address, static_cast<std::size_t>(info.m_byteSize),
                            info.m_alignment);
                    }
                    if (info.m_stackFrames)
                    {
                        // The frames are the walk's own copy; only the writing stops.
                        const unsigned int numFrames = std::min<unsigned int>(numStackLevels, info.m_stackFramesCount);
                        Debug::ForEachDecodedFrame(info.m_stackFrames, numFrames, 30, [&writeChecked](const char* line) { writeChecked(" %s\n", line); });
                    }
                    else
                    {
                        // Without stack frames the record falls back to its source position. A
                        // missing file name is printed as an empty one, as %s must not be given a
                        // null pointer.
                        writeChecked(" \"%s\" (%d)\n", info.m_fileName ? info.m_fileName : "", info.m_lineNum);
                    }
                    // False ends the walk before it reads the destroyed records again.
                    return !gone;
                });
            if (gone)
            {
                continue;
            }

            const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - startTime).count();
            long long seconds = elapsed / 1000000000;
            // Rounds up once the remainder reaches a millisecond: 2.25 s counts as 3 seconds,
            // 2.0005 s as 2, and 0.4 ms as 0.
            if (elapsed % 1000000000 >= 1000000)
            {
                ++seconds;
            }
            char rate[32];
            // A walk that rounds to 0 seconds has no rate to compute; a fixed symbol takes its
            // place and the division by zero is avoided.
            if (seconds == 0)
            {
                std::snprintf(rate, sizeof(rate), "%s", "\xE2\x88\x9E");
            }
            else
            {
                std::snprintf(rate, sizeof(rate), "%lld", static_cast<long long>(numRecords) / seconds);
            }
            writeSummary("Printed %zu allocations in %lld seconds for allocator \"%s\" (%s records per seconds)\n", numRecords, seconds,
                allocator->GetName(), static_cast<const char*>(rate));
        }
    }
} // namespace VQ

namespace VQ
{
    namespace
    {
        constexpr std::size_t MaxRecordsFilePathLength = 1024;
        // Used in error messages. It has to match the name of the function registered below, since
        // nothing ties the two together.
        const char* const DumpToFileCommand = "sys_DumpAllocationRecordsToFile";

        // write() may take only part of the text, so the loop advances by what was taken until
        // nothing is left. A call interrupted by a signal is repeated; on any other error, or if
        // nothing is taken, the rest is dropped without a message.
        void WriteToDescriptor(int descriptor, const char* text, std::size_t size)
        {
            while (size > 0)
            {
                const ssize_t written = ::write(descriptor, text, size);
                if (written < 0 && errno == EINTR)
                {
                    continue;
                }
                if (written <= 0)
                {
                    return;
                }
                text += written;
                size -= static_cast<std::size_t>(written);
            }
        }

        //! A records file stays under the working directory: an absolute path,
        //! a ".." part or a symbolic link on the way (to a file or a folder
        //! elsewhere) would let a command argument write anywhere.
        bool IsPathInsideWorkingDirectory(VQStd::string_view path)
        {
            if (path.empty() || path.front() == '/')
            {
                return false;
            }
            std::size_t partStart = 0;
            // Goes through the path part by part. For "logs/a.txt" the parts are 0 to 4 and 5 to
            // 10; the next start is 11, past the size of 10, and the loop ends. Only a part that
            // is exactly ".." is refused, so "a..b" passes.
            while (partStart <= path.size())
            {
                // After the last slash find returns npos, and the minimum turns that into the end
                // of the path.
                const std::size_t partEnd = std::min(path.find('/', partStart), path.size());
                if (path.substr(partStart, partEnd - partStart) == "..")
                {
                    return false;
                }
                // Every part that exists already is looked at itself, not at what it points to.
                const std::string prefix(path.substr(0, partEnd));
                struct stat info;
                // An empty part, as in "a//b", is not looked up. A part that does not exist makes
                // lstat fail and is accepted, since the missing folders and the file are created
                // on opening.
                if (partEnd > partStart && ::lstat(prefix.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                {
                    return false;
                }
                partStart = partEnd + 1;
            }
            return true;
        }

        // The result refers to the arguments' text and does not copy it, so the arguments must
        // outlive it. If there are no arguments from the given position on, the list is empty,
        // which the dump takes as all allocators.
        std::vector<VQStd::string_view> NamesFrom(const ConsoleCommandContainer& arguments, std::size_t first)
        {
            std::vector<VQStd::string_view> names;
            for (std::size_t i = first; i < arguments.size(); ++i)
            {
                names.push_back(arguments[i]);
            }
            return names;
        }

        // Writes to the descriptor directly rather than through stdio, so text still waiting in
        // stdio's buffer may appear later than the records.
        void DumpToStdout(const std::vector<VQStd::string_view>& names, std::size_t minIndex, std::size_t maxIndex)
        {
            AllocatorManager::Instance().DumpAllocationRecords(
                names, [](const char* text, std::size_t size) { WriteToDescriptor(STDOUT_FILENO, text, size); }, minIndex, maxIndex);
        }

        //! Whether the path names no file yet or a regular one: opening a pipe for writing waits for a reader
        //! that may never come, and would hang the console on a command argument.
        bool IsRegularOrAbsent(const char* path)
        {
            struct stat info;
            // stat follows symbolic links, so a link to a pipe is judged as the pipe. If stat
            // fails for any reason, the path counts as absent and opening it decides.
            return ::stat(path, &info) != 0 || S_ISREG(info.st_mode);
        }

        //! Writes the records to the file, creating its folders; only an allowed path is opened.
        void DumpToFile(const char* path, bool allowed, const std::vector<VQStd::string_view>& names)
        {
            IO::SystemFile file;
            // The path is tested before anything is opened or created. A refused path leaves the
            // file closed and ends in the same error message as a failed open.
            if (allowed && IsRegularOrAbsent(path))
            {
                file.Open(path, IO::SystemFile::OpenWriteOnly | IO::SystemFile::OpenCreate | IO::SystemFile::OpenCreatePath);
            }
            if (!file.IsOpen())
            {
                VQ_Error("mem", false, "\"%s\" command could not open file path of \"%s\".\n", DumpToFileCommand, path);
                return;
            }
            AllocatorManager::Instance().DumpAllocationRecords(names, [&file](const char* text, std::size_t size) { file.Write(text, size); });
        }

        void sys_DumpAllocators(const ConsoleCommandContainer&)
        {
            AllocatorManager::Instance().DumpAllocators();
        }

        void sys_DumpAllocationRecordsToStdout(const ConsoleCommandContainer& arguments)
        {
            // The largest size_t as the exclusive upper bound takes in all records.
            DumpToStdout(NamesFrom(arguments, 0), 0, std::size_t(-1));
        }

        // The first argument is the target and the rest are allocator names, so the names start at
        // index 1.
        void sys_DumpAllocationRecordsToFile(const ConsoleCommandContainer& arguments)
        {
            if (arguments.empty())
            {
                VQ_Error("mem", false,
                    "\"%s\" command requires the first argument to specify the file path where the allocation records will be written.\n",
                    DumpToFileCommand);
                return;
            }
            if (arguments[0] == "-")
            {
                DumpToStdout(NamesFrom(arguments, 1), 0, std::size_t(-1));
                return;
            }
            // An overlong path is refused by the fixed string and the open fails.
            VQStd::fixed_string<MaxRecordsFilePathLength> path;
            path = arguments[0];
            DumpToFile(path.c_str(), IsPathInsideWorkingDirectory(path), NamesFrom(arguments, 1));
        }

        void sys_DumpAllocationRecordsToDevWriteStorage(const ConsoleCommandContainer& arguments)
        {
            Date::Iso8601TimestampString timestamp;
            Date::GetFilenameCompatibleFormatNow(timestamp);
            char fileName[MaxRecordsFilePathLength];
            // The time and the process id keep dumps of different moments and of processes running
            // side by side in separate files.
            std::snprintf(fileName, sizeof(fileName), "records.%s.%.32s.log", timestamp.c_str(), std::to_string(::getpid()).c_str());
            const IO::FixedMaxPath path = IO::FixedMaxPath(VQStd::string_view(Utils::GetDevWriteStoragePath())) / "allocation_records" / fileName;
            // Passed as allowed because no part of the path comes from the arguments, which here
            // are allocator names only. The test for a regular or absent file still applies.
            DumpToFile(path.c_str(), true, NamesFrom(arguments, 0));
        }

        // Both bounds must convert before anything is dumped; a failed conversion prints an error
        // and stops. If the minimum is not below the maximum, no record is written, though the
        // summary lines still are.
        void sys_DumpAllocationRecordsInRange(const ConsoleCommandContainer& arguments)
        {
            if (arguments.size() < 2)
            {
                VQ_Error("mem", false,
                    "\"sys_DumpAllocationRecordsInRange\" command requires the first two arguments to specify a range of allocation records to dump.\n");
                return;
            }
            u64 minIndex = 0;
            if (!ConsoleTypeHelpers::StringSetToValue(minIndex, ConsoleCommandContainer{ arguments[0] }))
            {
                VQ_Error("mem", false, "Unable to convert the min argument of \"%.*s\" to an integer .\n", static_cast<int>(arguments[0].size()),
                    arguments[0].data());
                return;
            }
            u64 maxIndex = 0;
            if (!ConsoleTypeHelpers::StringSetToValue(maxIndex, ConsoleCommandContainer{ arguments[1] }))
            {
                VQ_Error("mem", false, "Unable to convert the max argument of \"%.*s\" to an integer .\n", static_cast<int>(arguments[1].size()),
                    arguments[1].data());
                return;
            }
            // Names start after the two bounds. The range is applied to each allocator separately,
            // so 0 to 5 writes up to five records for each.
            DumpToStdout(NamesFrom(arguments, 2), static_cast<std::size_t>(minIndex), static_cast<std::size_t>(maxIndex));
        }

        // Each command is registered with the function defined above. The usage texts describe the
        // argument order those functions read by index, so the two have to change together.
        VQ_CONSOLEFREEFUNC(sys_DumpAllocators, ConsoleFunctorFlags::DontDuplicate, "Print memory allocator statistics.");
        VQ_CONSOLEFREEFUNC(sys_DumpAllocationRecordsToStdout, ConsoleFunctorFlags::DontDuplicate,
            "Print ALL individual allocations for the specified allocator to stdout.\n"
            "If no allocator is specified, then all allocations are dumped\n"
            "NOTE: This can be slow depending on the number of active allocations\n"
            "usage: sys_DumpAllocationRecordsToStdout [<allocator name...>]");
        VQ_CONSOLEFREEFUNC(sys_DumpAllocationRecordsToFile, ConsoleFunctorFlags::DontDuplicate,
            "Write ALL individual allocations for the specified allocator to the user specified file path.\n"
            "If no allocator is specified, then all allocations are dumped\n"
            "The path is relative to the working directory and may not leave it; \"-\" writes to stdout\n"
            "usage: sys_DumpAllocationRecordsToFile <file-path> [<allocator name...>]");
        VQ_CONSOLEFREEFUNC(sys_DumpAllocationRecordsToDevWriteStorage, ConsoleFunctorFlags::DontDuplicate,
            "Write ALL individual allocations for the specified allocator to "
            "<dev-write-storage>/allocation_records/records.<iso8601-timestamp>.<process-id>.log.\n"
            "If no allocator is specified, then all allocations are dumped\n"
            "usage: sys_DumpAllocationRecordsToDevWriteStorage [<allocator name...>]");
        VQ_CONSOLEFREEFUNC(sys_DumpAllocationRecordsInRange, ConsoleFunctorFlags::DontDuplicate,
            "Print allocations records in the specified index range of min to max for any allocations.\n"
            "The max index is exclusive\n"
            "usage: sys_DumpAllocationRecordsInRange <min> <max> [<allocator name...>]");
    } // namespace
} // namespace VQ
