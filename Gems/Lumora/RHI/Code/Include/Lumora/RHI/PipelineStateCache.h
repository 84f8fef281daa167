#pragma once
// Turns pipeline-state descriptors into shared, compiled pipeline states from
// any number of threads, compiling each distinct descriptor once. Clients
// create a library entry (one per shader) and acquire states through its
// handle every frame; GetMergedLibrary gives everything compiled for a
// handle, to be saved when r_enablePsoCaching is on.
//
// Each library has three tiers: a read-only cache changed only by Compact
// (once per frame, at the frame boundary), one local cache per thread, and a
// pending cache under the library's mutex in which a thread claims a compile.
// Each thread compiles through its own PipelineLibrary per handle.
//
// Locks: AcquirePipelineState holds the cache lock shared for the whole call,
// compile included; every other operation holds it exclusively, so Compact
// waits for the acquires in flight. Order: cache lock, then either the
// thread-local context's lock or one pending mutex. A state handed out from
// the pending cache may still be compiling on another thread (no completion
// signal is given). Pointers returned by AcquirePipelineState stay valid until
// their handle is reset or released, or the cache is destroyed. A state whose
// compile failed stays cached, so that it is not compiled again every frame,
// but is answered with null: callers would otherwise draw with it.

#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI/ThreadLocalContext.h>
#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

VQ_CVAR_EXTERNED(bool, r_enablePsoCaching);

namespace VQ::RHI
{
    using PipelineLibraryHandle = Handle<uint32_t, PipelineLibrary>;
    using PipelineStateHash = HashValue64;

    //! A cached state with a copy of the descriptor it was compiled from.
    struct PipelineStateEntry
    {
        using Descriptor = std::variant<std::monostate, PipelineStateDescriptorForDraw, PipelineStateDescriptorForDispatch,
            PipelineStateDescriptorForRayTracing>;

        PipelineStateEntry(PipelineStateHash hash, ConstPtr<PipelineState> pipelineState, const PipelineStateDescriptor& descriptor);

        //! Same kind and equal descriptors; the hash is not compared, entries without a descriptor never match.
        bool operator==(const PipelineStateEntry& other) const;

        //! How far the state's compile got. Written only under the lock that guards the set the entry is in
        //! (the pending mutex, or the exclusive cache lock); not part of the entry's identity.
        enum class Compile : uint8_t
        {
            InFlight,
            Succeeded,
            Failed
        };

        PipelineStateHash m_hash = 0;
        ConstPtr<PipelineState> m_pipelineState;
        Descriptor m_descriptor;
        mutable Compile m_compile = Compile::Succeeded;
        //! The thread compiling the state while it is in flight: that thread may find it again from inside its own
        //! compile, and must not wait for itself.
        std::thread::id m_compilingThread;
    };

    struct PipelineStateCacheHash
    {
        size_t operator()(const PipelineStateEntry& entry) const { return static_cast<size_t>(entry.m_hash); }
    };

    using PipelineStateSet = VQStd::unordered_set<PipelineStateEntry, PipelineStateCacheHash>;

    class PipelineStateCache final : public VQStd::intrusive_base
    {
    public:
        static constexpr size_t LibraryCountMax = 256;
        //! The library slot a handle names. A handle also carries how often its slot was handed out, so that one
        //! kept past its release names no library of the slot's next owner.
        static constexpr uint32_t SlotOf(PipelineLibraryHandle handle) { return handle.GetIndex() % LibraryCountMax; }

        static VQStd::intrusive_ptr<PipelineStateCache> Create(MultiDevice::DeviceMask deviceMask);

        //! Null when LibraryCountMax libraries are active (with the error).
        PipelineLibraryHandle CreateLibrary(const VQStd::unordered_map<int, VQStd::intrusive_ptr<const PipelineLibraryData>>& serializedData,
            const VQStd::unordered_map<int, std::string>& filePaths);

        //! Frees the handle (its slot is handed out next, under another handle) and everything cached for it.
        void ReleaseLibrary(PipelineLibraryHandle handle);

        //! Empties the handle's caches and thread libraries; the handle and its descriptor stay.
        void ResetLibrary(PipelineLibraryHandle handle);
        void Reset();

        //! The compiled state of the descriptor, compiled on first use and given the name; null for a null handle
        //! and for a descriptor whose compile failed (not compiled again until the handle is reset).
        const PipelineState* AcquirePipelineState(PipelineLibraryHandle handle, const PipelineStateDescriptor& descriptor, const VQ::Name& name = {});

        //! A new library from the saved data and every thread's library of the handle; null when nothing needs merging or it fails.
        Ptr<PipelineLibrary> GetMergedLibrary(PipelineLibraryHandle handle) const;

        //! Moves pending states into the read-only caches and empties the thread caches; once per frame.
        void Compact();

        //! For tests and diagnostics: the sizes of the handle's caches.
        size_t GetReadOnlyCacheSize(PipelineLibraryHandle handle) const;
        size_t GetPendingCacheSize(PipelineLibraryHandle handle) const;
        //! The entries the calling thread's local cache holds for the handle.
        size_t GetThreadLocalCacheSize(PipelineLibraryHandle handle);

        static const PipelineState* FindPipelineState(const PipelineStateSet& set, const PipelineStateDescriptor& descriptor);
        //! The same with the descriptor's hash already computed: hashing a descriptor costs about as much as the lookup.
        static const PipelineState* FindPipelineState(const PipelineStateSet& set, const PipelineStateDescriptor& descriptor, PipelineStateHash hash);
        static bool InsertPipelineState(PipelineStateSet& set, PipelineStateEntry&& entry);

    private:
        explicit PipelineStateCache(MultiDevice::DeviceMask deviceMask);

        struct GlobalLibraryEntry
        {
            PipelineStateSet m_readOnlyCache;
            PipelineStateSet m_pendingCache;
            mutable std::mutex m_pendingCacheMutex;
            //! Signalled, under the pending mutex, when a compile in flight has its outcome.
            std::condition_variable m_compileFinished;
            std::atomic<int32_t> m_pendingCompileCount{ 0 };
            PipelineLibraryDescriptor m_pipelineLibraryDescriptor;
            //! Counts the slot's owners; the current owner's handle carries it.
            uint32_t m_generation = 0;
        };

        struct ThreadLibraryEntry
        {
            PipelineStateSet m_threadLocalCache;
            Ptr<PipelineLibrary> m_library;
        };

        using ThreadLibrarySet = std::array<ThreadLibraryEntry, LibraryCountMax>;

        static const PipelineStateEntry* FindEntry(const PipelineStateSet& set, const PipelineStateDescriptor& descriptor, PipelineStateHash hash);
        //! None when the state is compiled on another thread whose compile waits, directly or through others, for
        //! a compile of this thread: waiting for it would never end.
        std::optional<PipelineStateEntry> CompilePipelineState(GlobalLibraryEntry& globalEntry, ThreadLibraryEntry& threadEntry,
            const PipelineStateDescriptor& descriptor, PipelineStateHash hash, const VQ::Name& name);
        void ResetLibraryImpl(uint32_t index);
        void ValidateCacheIntegrity() const;
        bool IsActive(size_t index) const { return index < m_globalLibrarySet.size() && m_libraryActiveBits[index]; }
        //! Whether the handle is the one its slot's present owner was given.
        bool IsCurrent(PipelineLibraryHandle handle) const;
        //! The device indices the library descriptors carry an entry for.
        template<class Function>
        void ForEachCacheDevice(Function&& function) const;

        const MultiDevice::DeviceMask m_deviceMask;
        mutable ThreadLocalContext<ThreadLibrarySet> m_threadLibrarySet;
        mutable VQStd::shared_spin_mutex m_mutex;
        //! Entries never move: a deque grows without relocating them, up to LibraryCountMax.
        std::deque<GlobalLibraryEntry> m_globalLibrarySet;
        std::bitset<LibraryCountMax> m_libraryActiveBits;
        VQStd::vector<PipelineLibraryHandle> m_libraryFreeList;
    };
} // namespace VQ::RHI
