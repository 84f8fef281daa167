#pragma once
// The objects a view's culling found visible this frame, each with its depth.
// Culling threads add records concurrently, each to a list of its own with no
// lock on the common path; once per frame, after culling, FinalizeLists merges
// the lists into one that feature processors read. Records of threads that
// ended since the last FinalizeLists come first (in the order the threads
// ended), then those of living threads by thread (first-registered first);
// within a thread records keep their insertion order, nothing is sorted here.
// FinalizeLists, GetList and Shutdown run while no thread adds.

#include <Lumora/RHI/ThreadLocalContext.h>

#include <VqCore/std/containers.h>

#include <mutex>
#include <span>

namespace VQ::RPI
{
    struct VisibleObjectProperties
    {
        //! The caller's per-object data; never dereferenced here.
        const void* m_userData = nullptr;
        float m_depth = 0.0f;
    };

    using VisibleObjectList = VQStd::vector<VisibleObjectProperties>;
    using VisibleObjectListView = std::span<const VisibleObjectProperties>;

    class VisibleObjectContext
    {
    public:
        //! Records the object for the calling thread; a null user data is reported and dropped.
        void AddVisibleObject(const void* userData, float depth);
        //! Merges every thread's records into the finalised list and empties the threads' lists (keeping their capacity).
        void FinalizeLists();
        //! Valid until the next FinalizeLists or Shutdown.
        VisibleObjectListView GetList() const { return { m_finalizedList.data(), m_finalizedList.size() }; }
        //! Forgets every thread's list and the finalised list.
        void Shutdown();

    private:
        void KeepRecordsOfEndingThread(VisibleObjectList& list);

        // Declared before the thread lists, so that they outlive every thread-end call those lists make.
        std::mutex m_endedThreadsMutex;
        //! What threads that ended found before this frame's FinalizeLists: the objects are visible all the same.
        VisibleObjectList m_endedThreadsRecords;
        VQ::RHI::ThreadLocalContext<VisibleObjectList> m_visibleObjectListContext{ [](VisibleObjectList&) {},
            [this](VisibleObjectList& list) { KeepRecordsOfEndingThread(list); } };
        VisibleObjectList m_finalizedList;
    };
} // namespace VQ::RPI
