#include <Lumora/RHI/PipelineStateCache.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

// Flag 1 is the flag the renderer's settings tools expect on this variable.
VQ_CVAR(bool, r_enablePsoCaching, false, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "If true the active RHI backend will try to write out PSO cache (as long as it is able to). By default it is false.");

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "PipelineStateCache";

        //! The caches the thread is acquiring from, innermost last. Their lock is held shared through the compile,
        //! so an operation that takes it exclusively from inside (a back end's compile hook) would wait on itself.
        thread_local VQStd::vector<const PipelineStateCache*> t_acquiringFrom;

        class AcquireScope
        {
        public:
            explicit AcquireScope(const PipelineStateCache* cache)
                : m_cache(cache)
            {
                t_acquiringFrom.push_back(cache);
            }
            ~AcquireScope() { t_acquiringFrom.erase(std::find(t_acquiringFrom.begin(), t_acquiringFrom.end(), m_cache)); }
            AcquireScope(const AcquireScope&) = delete;
            AcquireScope& operator=(const AcquireScope&) = delete;

        private:
            const PipelineStateCache* m_cache;
        };

        //! The caches whose lock the thread holds exclusively. Their operations let pipeline states and libraries go
        //! under it, and a release is the back end's code: asked from there for the cache again, in any way, the
        //! thread would wait on the lock it holds itself.
        thread_local VQStd::vector<const PipelineStateCache*> t_changing;

        //! True, after the assertion, when the thread holds the cache's lock exclusively.
        bool RefusedInsideChange(const PipelineStateCache* cache, const char* operation)
        {
            if (std::find(t_changing.begin(), t_changing.end(), cache) == t_changing.end())
            {
                return false;
            }
            VQ_Assert(false, "%s is refused while the thread changes the cache.", operation);
            return true;
        }

        //! True, after the assertion, when the thread is inside an acquire from the cache, or changes it.
        bool RefusedInsideAcquire(const PipelineStateCache* cache, const char* operation)
        {
            if (RefusedInsideChange(cache, operation))
            {
                return true;
            }
            if (std::find(t_acquiringFrom.begin(), t_acquiringFrom.end(), cache) == t_acquiringFrom.end())
            {
                return false;
            }
            VQ_Assert(false, "%s is refused while the thread acquires a pipeline state from the cache.", operation);
            return true;
        }

        //! The cache's lock held exclusively, with the thread noted as changing the cache while it is held.
        template<class Mutex>
        class ExclusiveLock
        {
        public:
            ExclusiveLock(const PipelineStateCache* cache, std::unique_lock<Mutex>&& lock)
                : m_cache(cache)
                , m_lock(std::move(lock))
            {
                if (m_lock.owns_lock())
                {
                    t_changing.push_back(m_cache);
                }
            }
            ~ExclusiveLock()
            {
                if (m_lock.owns_lock())
                {
                    t_changing.erase(std::find(t_changing.begin(), t_changing.end(), m_cache));
                }
            }
            ExclusiveLock(const ExclusiveLock&) = delete;
            ExclusiveLock& operator=(const ExclusiveLock&) = delete;

            bool owns_lock() const { return m_lock.owns_lock(); }

        private:
            const PipelineStateCache* m_cache;
            std::unique_lock<Mutex> m_lock;
        };

        //! What each blocked thread waits for, across every cache: the compile another thread runs, or a cache's
        //! lock taken exclusively. A compile may ask for states, or compact or reset a cache, from inside (a back
        //! end's hook): two threads whose compiles each ask for the state the other compiles would wait on each
        //! other for ever, and so would a compile that takes a cache's lock while the holder of that lock, shared
        //! for an acquire, waits for the compile. The wait that would close such a circle is refused.
        class CompileWaits
        {
        public:
            static CompileWaits& Get()
            {
                static CompileWaits s_waits;
                return s_waits;
            }

            //! False, and nothing noted, when the compiling thread waits, through any chain of waits, on this one.
            bool Begin(std::thread::id compiling, const void* entry)
            {
                Waiter waiter;
                waiter.m_compiling = compiling;
                waiter.m_entry = entry;
                return Note(std::move(waiter));
            }

            //! False, and nothing noted, when a holder of the cache's lock waits, through any chain, on this thread.
            bool BeginLock(const PipelineStateCache* cache)
            {
                Waiter waiter;
                waiter.m_lockOf = cache;
                return Note(std::move(waiter));
            }

            //! The compile of the entry ended: who waits for it waits no more, even before it wakes.
            void Finished(const void* entry)
            {
                std::lock_guard lock(m_mutex);
                std::erase_if(m_waiters, [entry](const auto& waiter) { return waiter.second.m_entry == entry; });
            }

            void End()
            {
                std::lock_guard lock(m_mutex);
                m_waiters.erase(std::this_thread::get_id());
            }

        private:
            struct Waiter
            {
                std::thread::id m_compiling;
                const void* m_entry = nullptr;
                const PipelineStateCache* m_lockOf = nullptr;
                //! The caches whose lock the thread holds shared while it waits.
                VQStd::vector<const PipelineStateCache*> m_holding;
            };

            bool Note(Waiter&& waiter)
            {
                const std::thread::id self = std::this_thread::get_id();
                waiter.m_holding = t_acquiringFrom;
                std::lock_guard lock(m_mutex);
                // Noted before the walk so that a lock waited for by another thread leads back here too. Every wait
                // noted was checked the same way, so a circle the new one closes passes through this thread.
                m_waiters[self] = std::move(waiter);
                VQStd::vector<std::thread::id> toVisit = WaitedOn(m_waiters[self]);
                VQStd::vector<std::thread::id> visited;
                while (!toVisit.empty())
                {
                    const std::thread::id next = toVisit.back();
                    toVisit.pop_back();
                    if (next == self)
                    {
                        m_waiters.erase(self);
                        return false;
                    }
                    if (std::find(visited.begin(), visited.end(), next) != visited.end())
                    {
                        continue;
                    }
                    visited.push_back(next);
                    if (const auto found = m_waiters.find(next); found != m_waiters.end())
                    {
                        const VQStd::vector<std::thread::id> further = WaitedOn(found->second);
                        toVisit.insert(toVisit.end(), further.begin(), further.end());
                    }
                }
                return true;
            }

            //! A running holder of a lock is not noted: it waits on nobody, and is checked once it does.
            VQStd::vector<std::thread::id> WaitedOn(const Waiter& waiter) const
            {
                VQStd::vector<std::thread::id> waitedOn;
                if (waiter.m_lockOf == nullptr)
                {
                    waitedOn.push_back(waiter.m_compiling);
                    return waitedOn;
                }
                for (const auto& [thread, other] : m_waiters)
                {
                    if (&other != &waiter && std::find(other.m_holding.begin(), other.m_holding.end(), waiter.m_lockOf) != other.m_holding.end())
                    {
                        waitedOn.push_back(thread);
                    }
                }
                return waitedOn;
            }

            std::mutex m_mutex;
            std::unordered_map<std::thread::id, Waiter> m_waiters;
        };

        //! The cache's lock taken exclusively, or not owned, after the error, when waiting for it would close a circle.
        template<class Mutex>
        ExclusiveLock<Mutex> LockExclusive(const PipelineStateCache* cache, Mutex& mutex, const char* operation)
        {
            if (!CompileWaits::Get().BeginLock(cache))
            {
                VQ_Error(Window, false,
                    "%s is refused: an acquire from the cache waits for a compile that this thread runs.", operation);
                return ExclusiveLock<Mutex>(cache, std::unique_lock<Mutex>(mutex, std::defer_lock));
            }
            std::unique_lock lock(mutex);
            CompileWaits::Get().End();
            return ExclusiveLock<Mutex>(cache, std::move(lock));
        }

        //! The state an entry answers with: none for a failed compile, which would otherwise be drawn with.
        const PipelineState* Usable(const PipelineStateEntry& entry)
        {
            return entry.m_compile != PipelineStateEntry::Compile::Failed ? entry.m_pipelineState.get() : nullptr;
        }

        PipelineStateEntry::Descriptor CopyDescriptor(const PipelineStateDescriptor& descriptor)
        {
            switch (descriptor.GetType())
            {
            case PipelineStateType::Draw:
                return static_cast<const PipelineStateDescriptorForDraw&>(descriptor);
            case PipelineStateType::Dispatch:
                return static_cast<const PipelineStateDescriptorForDispatch&>(descriptor);
            case PipelineStateType::RayTracing:
                return static_cast<const PipelineStateDescriptorForRayTracing&>(descriptor);
            default:
                return std::monostate{};
            }
        }
    } // namespace

    PipelineStateEntry::PipelineStateEntry(PipelineStateHash hash, ConstPtr<PipelineState> pipelineState, const PipelineStateDescriptor& descriptor)
        : m_hash(hash)
        , m_pipelineState(std::move(pipelineState))
        , m_descriptor(CopyDescriptor(descriptor))
    {
    }

    bool PipelineStateEntry::operator==(const PipelineStateEntry& other) const
    {
        if (m_descriptor.index() != other.m_descriptor.index() || std::holds_alternative<std::monostate>(m_descriptor))
        {
            return false;
        }
        return std::visit(
            [&other](const auto& mine) -> bool
            {
                using Kind = std::decay_t<decltype(mine)>;
                if constexpr (std::is_same_v<Kind, std::monostate>)
                {
                    return false;
                }
                else
                {
                    return mine == std::get<Kind>(other.m_descriptor);
                }
            },
            m_descriptor);
    }

    VQStd::intrusive_ptr<PipelineStateCache> PipelineStateCache::Create(MultiDevice::DeviceMask deviceMask)
    {
        return VQStd::intrusive_ptr<PipelineStateCache>(new PipelineStateCache(deviceMask));
    }

    PipelineStateCache::PipelineStateCache(MultiDevice::DeviceMask deviceMask)
        : m_deviceMask(deviceMask)
    {
    }

    template<class Function>
    void PipelineStateCache::ForEachCacheDevice(Function&& function) const
    {
        const RHISystemInterface* system = RHISystemInterface::Get();
        const int deviceCount = system != nullptr ? system->GetDeviceCount() : 0;
        for (int deviceIndex = 0; deviceIndex < deviceCount && deviceIndex < 32; ++deviceIndex)
        {
            if ((m_deviceMask & (MultiDevice::DeviceMask(1) << deviceIndex)) != 0)
            {
                function(deviceIndex);
            }
        }
    }

    const PipelineState* PipelineStateCache::FindPipelineState(const PipelineStateSet& set, const PipelineStateDescriptor& descriptor)
    {
        return FindPipelineState(set, descriptor, descriptor.GetHash());
    }

    const PipelineStateEntry* PipelineStateCache::FindEntry(
        const PipelineStateSet& set, const PipelineStateDescriptor& descriptor, PipelineStateHash hash)
    {
        const PipelineStateEntry probe(hash, nullptr, descriptor);
        const auto found = set.find(probe);
        return found != set.end() ? &*found : nullptr;
    }

    const PipelineState* PipelineStateCache::FindPipelineState(
        const PipelineStateSet& set, const PipelineStateDescriptor& descriptor, PipelineStateHash hash)
    {
        const PipelineStateEntry* entry = FindEntry(set, descriptor, hash);
        return entry != nullptr ? Usable(*entry) : nullptr;
    }

    bool PipelineStateCache::InsertPipelineState(PipelineStateSet& set, PipelineStateEntry&& entry)
    {
        return set.insert(std::move(entry)).second;
    }

    PipelineLibraryHandle PipelineStateCache::CreateLibrary(
        const VQStd::unordered_map<int, VQStd::intrusive_ptr<const PipelineLibraryData>>& serializedData,
        const VQStd::unordered_map<int, std::string>& filePaths)
    {
        if (RefusedInsideAcquire(this, "CreateLibrary"))
        {
            return {};
        }
        auto lock = LockExclusive(this, m_mutex, "CreateLibrary");
        if (!lock.owns_lock())
        {
            return {};
        }
        uint32_t index = 0;
        if (!m_libraryFreeList.empty())
        {
            index = SlotOf(m_libraryFreeList.back());
            m_libraryFreeList.pop_back();
            // Wraps before a handle could reach the null value.
            constexpr uint32_t GenerationCount = std::numeric_limits<uint32_t>::max() / LibraryCountMax;
            m_globalLibrarySet[index].m_generation = (m_globalLibrarySet[index].m_generation + 1) % GenerationCount;
        }
        else if (m_globalLibrarySet.size() >= LibraryCountMax)
        {
            VQ_Error(Window, false, "Exceeded maximum number of allowed pipeline libraries in cache. You must update LibraryCountMax to add more.");
            return {};
        }
        else
        {
            index = static_cast<uint32_t>(m_globalLibrarySet.size());
            m_globalLibrarySet.emplace_back();
        }
        const PipelineLibraryHandle handle(index + m_globalLibrarySet[index].m_generation * static_cast<uint32_t>(LibraryCountMax));

        VQ_Assert(!m_libraryActiveBits[index], "Attempted to allocate active library entry!");
        m_libraryActiveBits[index] = true;

        GlobalLibraryEntry& entry = m_globalLibrarySet[index];
        ForEachCacheDevice(
            [&](int deviceIndex)
            {
                DevicePipelineLibraryDescriptor& device = entry.m_pipelineLibraryDescriptor.m_devicePipelineLibraryDescriptor[deviceIndex];
                const auto data = serializedData.find(deviceIndex);
                device.m_serializedData = data != serializedData.end() ? data->second : nullptr;
                const auto path = filePaths.find(deviceIndex);
                device.m_filePath = path != filePaths.end() ? path->second : std::string();
            });
        VQ_Assert(entry.m_readOnlyCache.empty() && entry.m_pendingCache.empty(), "Library entry has entries in its caches!");
        return handle;
    }

    void PipelineStateCache::ReleaseLibrary(PipelineLibraryHandle handle)
    {
        if (handle.IsNull() || RefusedInsideAcquire(this, "ReleaseLibrary"))
        {
            return;
        }
        auto lock = LockExclusive(this, m_mutex, "ReleaseLibrary");
        if (!lock.owns_lock())
        {
            return;
        }
        const uint32_t index = SlotOf(handle);
        // A handle that is not current is already on the free list (or never left it), or its slot has a new
        // owner: pushing it again would hand the slot out to two owners, and resetting it would empty another's.
        const bool active = IsCurrent(handle);
        VQ_Assert(active, "Releasing a library that is no longer valid.");
        if (!active)
        {
            return;
        }
        ResetLibraryImpl(index);
        GlobalLibraryEntry& entry = m_globalLibrarySet[index];
        entry.m_readOnlyCache.clear();
        ForEachCacheDevice([&entry](int deviceIndex) { entry.m_pipelineLibraryDescriptor.m_devicePipelineLibraryDescriptor[deviceIndex] = {}; });
        m_libraryActiveBits[index] = false;
        m_libraryFreeList.push_back(PipelineLibraryHandle(index));
    }

    bool PipelineStateCache::IsCurrent(PipelineLibraryHandle handle) const
    {
        const uint32_t index = SlotOf(handle);
        return IsActive(index) && m_globalLibrarySet[index].m_generation == handle.GetIndex() / LibraryCountMax;
    }

    void PipelineStateCache::ResetLibraryImpl(uint32_t index)
    {
        m_threadLibrarySet.ForEachStorage(
            [index](ThreadLibrarySet& threadSet)
            {
                threadSet[index].m_library = nullptr;
                threadSet[index].m_threadLocalCache.clear();
            });
        GlobalLibraryEntry& entry = m_globalLibrarySet[index];
        VQ_Assert(entry.m_pendingCompileCount.load() == 0, "Reseting library while compiles are still pending!");
        entry.m_readOnlyCache.clear();
        std::lock_guard pendingLock(entry.m_pendingCacheMutex);
        entry.m_pendingCache.clear();
    }

    void PipelineStateCache::ResetLibrary(PipelineLibraryHandle handle)
    {
        if (handle.IsNull() || RefusedInsideAcquire(this, "ResetLibrary"))
        {
            return;
        }
        auto lock = LockExclusive(this, m_mutex, "ResetLibrary");
        if (!lock.owns_lock())
        {
            return;
        }
        if (SlotOf(handle) >= m_globalLibrarySet.size())
        {
            VQ_Assert(false, "Library handle %u is out of range.", handle.GetIndex());
            return;
        }
        // A released handle whose slot has a new owner would empty that owner's caches.
        if (m_libraryActiveBits[SlotOf(handle)] && !IsCurrent(handle))
        {
            VQ_Assert(false, "Library handle %u is not active.", handle.GetIndex());
            return;
        }
        ResetLibraryImpl(SlotOf(handle));
    }

    void PipelineStateCache::Reset()
    {
        if (RefusedInsideAcquire(this, "Reset"))
        {
            return;
        }
        auto lock = LockExclusive(this, m_mutex, "Reset");
        if (!lock.owns_lock())
        {
            return;
        }
        for (size_t index = 0; index < m_globalLibrarySet.size(); ++index)
        {
            if (m_libraryActiveBits[index])
            {
                ResetLibraryImpl(static_cast<uint32_t>(index));
            }
        }
    }

    const PipelineState* PipelineStateCache::AcquirePipelineState(
        PipelineLibraryHandle handle, const PipelineStateDescriptor& descriptor, const VQ::Name& name)
    {
        if (handle.IsNull() || RefusedInsideChange(this, "AcquirePipelineState"))
        {
            return nullptr;
        }
        std::shared_lock lock(m_mutex);
        const AcquireScope acquiring(this);
        const uint32_t index = SlotOf(handle);
        if (index >= m_globalLibrarySet.size())
        {
            VQ_Assert(false, "Library handle %u is out of range.", handle.GetIndex());
            return nullptr;
        }
        if (!IsCurrent(handle))
        {
            // A released handle: what it compiled would never be compacted and would pass to the handle's next owner.
            VQ_Assert(false, "Library handle %u is not active.", index);
            return nullptr;
        }
        GlobalLibraryEntry& globalEntry = m_globalLibrarySet[index];
        const PipelineStateHash hash = descriptor.GetHash();
        // Compact runs under the exclusive lock, after every compile: what the read-only cache holds is final.
        if (const PipelineStateEntry* found = FindEntry(globalEntry.m_readOnlyCache, descriptor, hash))
        {
            return Usable(*found);
        }

        ThreadLibraryEntry& threadEntry = m_threadLibrarySet.GetThreadStorage()[index];
        if (const PipelineStateEntry* found = FindEntry(threadEntry.m_threadLocalCache, descriptor, hash))
        {
            if (found->m_compile == PipelineStateEntry::Compile::InFlight)
            {
                // Taken from the pending cache while another thread compiled it: that entry knows by now whether
                // it failed. It is there until the next Compact or reset, which also empties this cache.
                std::lock_guard pendingLock(globalEntry.m_pendingCacheMutex);
                if (const PipelineStateEntry* pending = FindEntry(globalEntry.m_pendingCache, descriptor, hash))
                {
                    found->m_compile = pending->m_compile;
                }
            }
            return Usable(*found);
        }

        if (!threadEntry.m_library)
        {
            Ptr<PipelineLibrary> library = new PipelineLibrary();
            if (library->Init(m_deviceMask, globalEntry.m_pipelineLibraryDescriptor) != ResultCode::Success)
            {
                VQ_Warning(Window, false, "Failed to initialize pipeline library. PipelineLibrary usage is disabled.");
            }
            threadEntry.m_library = library;
        }

        std::optional<PipelineStateEntry> claimed = CompilePipelineState(globalEntry, threadEntry, descriptor, hash, name);
        if (!claimed)
        {
            // Refused for this call only: the state is cached, compiled, by the thread that compiles it.
            return nullptr;
        }
        PipelineStateEntry& compiled = *claimed;
        const PipelineState* pipelineState = Usable(compiled);
        const PipelineStateEntry::Compile outcome = compiled.m_compile;
        if (!InsertPipelineState(threadEntry.m_threadLocalCache, std::move(compiled)))
        {
            // A compile that asked for its own state (a back end looking it up) cached it while it was in flight.
            const PipelineStateEntry* cached = FindEntry(threadEntry.m_threadLocalCache, descriptor, hash);
            if (cached != nullptr && cached->m_compile == PipelineStateEntry::Compile::InFlight)
            {
                cached->m_compile = outcome;
            }
            else
            {
                VQ_Assert(false, "PipelineStateEntry already exists in the thread cache.");
            }
        }
        return pipelineState;
    }

    std::optional<PipelineStateEntry> PipelineStateCache::CompilePipelineState(GlobalLibraryEntry& globalEntry, ThreadLibraryEntry& threadEntry,
        const PipelineStateDescriptor& descriptor, PipelineStateHash hash, const VQ::Name& name)
    {
        Ptr<PipelineState> pipelineState;
        {
            std::unique_lock pendingLock(globalEntry.m_pendingCacheMutex);
            if (const PipelineStateEntry* pending = FindEntry(globalEntry.m_pendingCache, descriptor, hash))
            {
                // Another thread compiles it: handed out now, the state would be read while that thread writes it,
                // and drawn with before its compile is done, or failed. The pending cache keeps the entry while
                // this thread holds the cache lock: only a holder of the exclusive lock empties it.
                if (pending->m_compilingThread != std::this_thread::get_id() && pending->m_compile == PipelineStateEntry::Compile::InFlight)
                {
                    if (!CompileWaits::Get().Begin(pending->m_compilingThread, pending))
                    {
                        pendingLock.unlock();
                        VQ_Error(Window, false,
                            "A pipeline state compiling on another thread was asked for from a compile that thread waits for: it is not given.");
                        return std::nullopt;
                    }
                    globalEntry.m_compileFinished.wait(
                        pendingLock, [pending] { return pending->m_compile != PipelineStateEntry::Compile::InFlight; });
                    CompileWaits::Get().End();
                }
                PipelineStateEntry found(hash, pending->m_pipelineState, descriptor);
                found.m_compile = pending->m_compile;
                return found;
            }
            pipelineState = new PipelineState();
            // Its device objects exist before another thread can find it.
            pipelineState->PreInitialize(m_deviceMask);
            PipelineStateEntry claimed(hash, pipelineState.get(), descriptor);
            claimed.m_compile = PipelineStateEntry::Compile::InFlight;
            claimed.m_compilingThread = std::this_thread::get_id();
            if (!InsertPipelineState(globalEntry.m_pendingCache, std::move(claimed)))
            {
                VQ_Assert(false, "PipelineStateEntry already exists in the pending cache.");
            }
        }

        const bool counted = Validation::s_isEnabled;
        if (counted)
        {
            globalEntry.m_pendingCompileCount.fetch_add(1, std::memory_order_acq_rel);
        }
        PipelineLibrary* library = threadEntry.m_library && threadEntry.m_library->IsInitialized() ? threadEntry.m_library.get() : nullptr;
        const ResultCode result = pipelineState->Init(m_deviceMask, descriptor, library);
        pipelineState->SetName(name);
        if (counted)
        {
            globalEntry.m_pendingCompileCount.fetch_sub(1, std::memory_order_acq_rel);
        }
        const PipelineStateEntry::Compile outcome = result == ResultCode::Success ? PipelineStateEntry::Compile::Succeeded : PipelineStateEntry::Compile::Failed;
        {
            std::lock_guard pendingLock(globalEntry.m_pendingCacheMutex);
            if (const PipelineStateEntry* pending = FindEntry(globalEntry.m_pendingCache, descriptor, hash))
            {
                pending->m_compile = outcome;
                CompileWaits::Get().Finished(pending);
            }
            globalEntry.m_compileFinished.notify_all();
        }
        if (outcome == PipelineStateEntry::Compile::Failed)
        {
            VQ_Error(Window, false, "Failed to compile pipeline state. It will remain in an initialized state.");
        }
        PipelineStateEntry compiled(hash, pipelineState.get(), descriptor);
        compiled.m_compile = outcome;
        return compiled;
    }

    void PipelineStateCache::Compact()
    {
        VQ_PROFILE_SCOPE(RHI, "PipelineStateCache: Compact");
        if (RefusedInsideAcquire(this, "Compact"))
        {
            return;
        }
        auto lock = LockExclusive(this, m_mutex, "Compact");
        if (!lock.owns_lock())
        {
            return;
        }
        bool compacted = false;
        for (size_t index = 0; index < m_globalLibrarySet.size(); ++index)
        {
            GlobalLibraryEntry& entry = m_globalLibrarySet[index];
            if (!m_libraryActiveBits[index] || entry.m_pendingCache.empty())
            {
                continue;
            }
            PipelineStateSet merged;
            merged.reserve(entry.m_readOnlyCache.size() + entry.m_pendingCache.size());
            for (const PipelineStateEntry& cached : entry.m_readOnlyCache)
            {
                merged.insert(cached);
            }
            // A failure is refused for the rest of its frame, so that the threads drawing it do not compile it over
            // and over; kept past the frame, it would refuse the descriptor for as long as the library lives, though
            // what failed (a shader being rebuilt, a device short of memory) may well compile the next time.
            for (const PipelineStateEntry& pending : entry.m_pendingCache)
            {
                if (pending.m_compile != PipelineStateEntry::Compile::Failed)
                {
                    merged.insert(pending);
                }
            }
            entry.m_readOnlyCache = std::move(merged);
            entry.m_pendingCache.clear();
            compacted = true;
        }

        if (compacted)
        {
            const size_t librarySetSize = m_globalLibrarySet.size();
            m_threadLibrarySet.ForEachStorage(
                [this, librarySetSize](ThreadLibrarySet& threadSet)
                {
                    for (size_t index = 0; index < librarySetSize; ++index)
                    {
                        if (m_libraryActiveBits[index])
                        {
                            threadSet[index].m_threadLocalCache.clear();
                        }
                    }
                });
        }
        ValidateCacheIntegrity();
    }

    void PipelineStateCache::ValidateCacheIntegrity() const
    {
        const size_t librarySetSize = m_globalLibrarySet.size();
        for (size_t index = 0; index < librarySetSize; ++index)
        {
            const GlobalLibraryEntry& entry = m_globalLibrarySet[index];
            VQ_Assert(entry.m_pendingCompileCount.load() == 0, "Compiles are pending for pipeline library");
            VQ_Assert(entry.m_pendingCache.empty(), "Pending cache is not empty.");
            VQ_Assert(m_libraryActiveBits[index] || entry.m_readOnlyCache.empty(), "Inactive library has pipeline states in its global entry.");
        }
        m_threadLibrarySet.ForEachStorage(
            [this, librarySetSize](const ThreadLibrarySet& threadSet)
            {
                for (size_t index = 0; index < librarySetSize; ++index)
                {
                    VQ_Assert(m_libraryActiveBits[index] || !threadSet[index].m_library, "Inactive library has a valid RHI::PipelineLibrary instance.");
                    VQ_Assert(threadSet[index].m_threadLocalCache.empty(), "Thread library should not have any items in its local cache.");
                }
            });
    }

    Ptr<PipelineLibrary> PipelineStateCache::GetMergedLibrary(PipelineLibraryHandle handle) const
    {
        if (handle.IsNull() || RefusedInsideAcquire(this, "GetMergedLibrary"))
        {
            return nullptr;
        }
        auto lock = LockExclusive(this, m_mutex, "GetMergedLibrary");
        if (!lock.owns_lock())
        {
            return nullptr;
        }
        const uint32_t index = SlotOf(handle);
        if (index >= m_globalLibrarySet.size())
        {
            VQ_Assert(false, "Library handle %u is out of range.", handle.GetIndex());
            return nullptr;
        }
        // What the slot's next owner compiled is not a released handle's to save.
        if (m_libraryActiveBits[index] && !IsCurrent(handle))
        {
            return nullptr;
        }
        // Counted: a thread may end once the walk is over, taking its storage and, with it, its library.
        VQStd::vector<ConstPtr<PipelineLibrary>> heldLibraries;
        m_threadLibrarySet.ForEachStorage(
            [index, &heldLibraries](const ThreadLibrarySet& threadSet)
            {
                const Ptr<PipelineLibrary>& library = threadSet[index].m_library;
                if (library && library->IsInitialized())
                {
                    heldLibraries.emplace_back(library.get());
                }
            });
        VQStd::vector<const PipelineLibrary*> threadLibraries;
        threadLibraries.reserve(heldLibraries.size());
        for (const ConstPtr<PipelineLibrary>& library : heldLibraries)
        {
            threadLibraries.push_back(library.get());
        }

        const GlobalLibraryEntry& entry = m_globalLibrarySet[index];
        bool mergeRequired = std::any_of(entry.m_pipelineLibraryDescriptor.m_devicePipelineLibraryDescriptor.begin(),
            entry.m_pipelineLibraryDescriptor.m_devicePipelineLibraryDescriptor.end(),
            [](const auto& device) { return device.second.m_serializedData != nullptr; });
        mergeRequired = mergeRequired ||
            std::any_of(threadLibraries.begin(), threadLibraries.end(), [](const PipelineLibrary* library) { return library->IsMergeRequired(); });
        if (!mergeRequired)
        {
            return nullptr;
        }

        Ptr<PipelineLibrary> merged = new PipelineLibrary();
        if (merged->Init(m_deviceMask, entry.m_pipelineLibraryDescriptor) != ResultCode::Success ||
            merged->MergeInto(threadLibraries) != ResultCode::Success)
        {
            return nullptr;
        }
        return merged;
    }

    size_t PipelineStateCache::GetReadOnlyCacheSize(PipelineLibraryHandle handle) const
    {
        if (RefusedInsideChange(this, "GetReadOnlyCacheSize"))
        {
            return 0;
        }
        std::shared_lock lock(m_mutex);
        return IsCurrent(handle) ? m_globalLibrarySet[SlotOf(handle)].m_readOnlyCache.size() : 0;
    }

    size_t PipelineStateCache::GetPendingCacheSize(PipelineLibraryHandle handle) const
    {
        if (RefusedInsideChange(this, "GetPendingCacheSize"))
        {
            return 0;
        }
        std::shared_lock lock(m_mutex);
        if (!IsCurrent(handle))
        {
            return 0;
        }
        const GlobalLibraryEntry& entry = m_globalLibrarySet[SlotOf(handle)];
        std::lock_guard pendingLock(entry.m_pendingCacheMutex);
        return entry.m_pendingCache.size();
    }

    size_t PipelineStateCache::GetThreadLocalCacheSize(PipelineLibraryHandle handle)
    {
        if (RefusedInsideChange(this, "GetThreadLocalCacheSize"))
        {
            return 0;
        }
        std::shared_lock lock(m_mutex);
        return IsCurrent(handle) ? m_threadLibrarySet.GetThreadStorage()[SlotOf(handle)].m_threadLocalCache.size() : 0;
    }
} // namespace VQ::RHI
