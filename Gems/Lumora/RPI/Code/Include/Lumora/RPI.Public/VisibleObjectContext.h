#pragma once
// The objects a view's culling found visible this frame, each with its depth.
// Culling threads add records concurrently, each to a list of its own with no
// lock on the common path; once per frame, after culling, FinalizeLists merges
// the lists into one that feature processors read. Records are ordered by
// thread (first-registered first) and, within a thread, by insertion; nothing
// is sorted here. FinalizeLists, GetList and Shutdown run while no thread adds.

#include <Lumora/RHI/ThreadLocalContext.h>

#include <VqCore/std/containers.h>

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
        VQ::RHI::ThreadLocalContext<VisibleObjectList> m_visibleObjectListContext;
        VisibleObjectList m_finalizedList;
    };
} // namespace VQ::RPI
