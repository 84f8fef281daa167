#pragma once
// Collects a view's draw items per draw-list tag in one frame. Any number of
// threads add at once, each into lists of its own (no lock per item once a
// thread has its lists); FinalizeLists then joins the threads' lists into one
// merged list per tag, in the order the threads first added. A thread that
// ends before the merge leaves its lists to it: they come first, in the order
// the threads ended. FinalizeLists, Shutdown, GetList and sorting must not run
// while adds are in progress.

#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/ThreadLocalContext.h>

#include <array>
#include <mutex>
#include <span>

namespace VQ::RHI
{
    class DrawPacket;

    using DrawListsByTag = std::array<DrawList, DrawListTagCountMax>;

    class DrawListContext
    {
    public:
        DrawListContext() = default;
        DrawListContext(const DrawListContext&) = delete;
        DrawListContext& operator=(const DrawListContext&) = delete;

        bool IsInitialized() const { return m_drawListMask.any(); }
        //! The tags collected from now on; a zero mask leaves the mask as it is.
        void Init(DrawListMask drawListMask);
        //! Drops every thread's lists, empties the merged lists and clears the mask.
        void Shutdown();

        //! The packet's enabled items whose tags are in the mask, each with the depth.
        void AddDrawPacket(const DrawPacket* drawPacket, float depth = 0.0f);
        //! One entry with the depth it carries; an item that is not enabled is left out.
        void AddDrawItem(DrawListTag drawListTag, DrawItemProperties drawItemProperties);

        void FinalizeLists();

        //! The merged list of the tag; empty for the null tag.
        std::span<const DrawItemProperties> GetList(DrawListTag drawListTag) const;
        const DrawListsByTag& GetMergedDrawListsByTag() const { return m_mergedDrawListsByTag; }
        //! For sorting the merged lists in place once they are final.
        DrawListsByTag& GetMergedDrawListsByTag() { return m_mergedDrawListsByTag; }
        DrawListMask GetDrawListMask() const { return m_drawListMask; }

    private:
        void KeepListsOfEndingThread(DrawListsByTag& lists);

        // Before the thread lists: a thread that ends while the context is destroyed still finds them.
        std::mutex m_endedThreadsMutex;
        DrawListsByTag m_endedThreadsLists;
        ThreadLocalContext<DrawListsByTag> m_threadListsByTag{ [](DrawListsByTag&) {},
            [this](DrawListsByTag& lists) { KeepListsOfEndingThread(lists); } };
        DrawListsByTag m_mergedDrawListsByTag;
        DrawListMask m_drawListMask;
    };
} // namespace VQ::RHI
