/*
 * Collects draw items by tag from many threads and merges them into one list per tag. Init picks
 * the tags that are taken, AddDrawPacket and AddDrawItem put items into lists of the calling
 * thread, FinalizeLists gathers those together with the lists kept from ended threads, and GetList
 * reads the result. Items added after a FinalizeLists show up with the next one. Nothing is sorted
 * here.
 */
#include <Lumora/RHI/DrawListContext.h>
#include <Lumora/RHI/DrawPacket.h>
#include <Lumora/RHI/RHIBudget.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    void DrawListContext::Init(DrawListMask drawListMask)
    {
        VQ_Assert(!IsInitialized(), "You must call Shutdown() before re-initializing DrawListContext.");
        // An empty mask changes nothing, whatever the context held before.
        if (drawListMask.any())
        {
            // What the first Init collected is let go, as Shutdown would: its merged lists outside the new
            // mask are never cleared again, so they would list draw items of a past frame for good.
            if (IsInitialized())
            {
                Shutdown();
            }
            m_drawListMask = drawListMask;
        }
    }

    void DrawListContext::KeepListsOfEndingThread(DrawListsByTag& lists)
    {
        std::lock_guard<std::mutex> lock(m_endedThreadsMutex);
        for (size_t tag = 0; tag < DrawListTagCountMax; ++tag)
        {
            // Appended rather than assigned, as several threads may end before the next
            // FinalizeLists takes their items.
            m_endedThreadsLists[tag].insert(m_endedThreadsLists[tag].end(), lists[tag].begin(), lists[tag].end());
        }
    }

    void DrawListContext::Shutdown()
    {
        m_threadListsByTag.ClearStorage();
        {
            std::lock_guard<std::mutex> lock(m_endedThreadsMutex);
            for (DrawList& list : m_endedThreadsLists)
            {
                list.clear();
            }
        }
        for (DrawList& list : m_mergedDrawListsByTag)
        {
            list.clear();
        }
        // With no tag set, both add methods drop what they are given until Init sets a mask.
        m_drawListMask.reset();
    }

    void DrawListContext::AddDrawPacket(const DrawPacket* drawPacket, float depth)
    {
        if (!drawPacket)
        {
            VQ_Error("DrawListContext", false, "Null draw packet was added to a draw list context. Visible object will be ignored.");
            return;
        }
        DrawListsByTag& threadLists = m_threadListsByTag.GetThreadStorage();
        for (size_t i = 0; i < drawPacket->GetDrawItemCount(); ++i)
        {
            const DrawListTag tag = drawPacket->GetDrawListTag(i);
            if (tag.GetIndex() >= DrawListTagCountMax || !m_drawListMask.test(tag.GetIndex()))
            {
                continue;
            }
            DrawItemProperties properties = drawPacket->GetDrawItemProperties(i);
            if (properties.m_item->IsEnabled())
            {
                // Written to a copy: the same packet can go into several contexts with a different
                // depth in each, and all its items share the one given here.
                properties.m_depth = depth;
                threadLists[tag.GetIndex()].push_back(properties);
            }
        }
    }

    void DrawListContext::AddDrawItem(DrawListTag drawListTag, DrawItemProperties drawItemProperties)
    {
        if (!drawItemProperties.m_item || !drawItemProperties.m_item->IsEnabled())
        {
            return;
        }
        if (drawListTag.IsNull())
        {
            // Reported only with validation on; the item is dropped either way.
            VQ_Error("DrawListContext", !Validation::s_isEnabled,
                "Null draw list tag specified in AddDrawItem. This is not permitted and will crash if validation is disabled..");
            return;
        }
        if (drawListTag.GetIndex() >= DrawListTagCountMax)
        {
            // Past the mask's bits; testing it would end the program.
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(drawListTag.GetIndex()), static_cast<int>(DrawListTagCountMax));
            return;
        }
        // A tag outside the mask is dropped without a report, which lets callers add items for
        // lists this context does not collect.
        if (m_drawListMask.test(drawListTag.GetIndex()))
        {
            m_threadListsByTag.GetThreadStorage()[drawListTag.GetIndex()].push_back(drawItemProperties);
        }
    }

    // No thread may be adding meanwhile: this reads and clears the lists of the other threads, and
    // the adds take no lock it could wait for. With 2 items kept from ended threads and live
    // threads holding 3 and 1, the merged list gets 6, the kept ones first.
    void DrawListContext::FinalizeLists()
    {
        VQ_PROFILE_SCOPE(RHI, "DrawListContext: FinalizeLists");
        std::lock_guard<std::mutex> lock(m_endedThreadsMutex);
        for (size_t tag = 0; tag < DrawListTagCountMax; ++tag)
        {
            if (m_drawListMask.test(tag))
            {
                DrawList& merged = m_mergedDrawListsByTag[tag];
                merged.clear();
                merged.insert(merged.end(), m_endedThreadsLists[tag].begin(), m_endedThreadsLists[tag].end());
            }
            // Emptied for tags outside the mask too, so that nothing left from them turns up under
            // a later mask.
            m_endedThreadsLists[tag].clear();
        }
        m_threadListsByTag.ForEachStorage(
            [this](DrawListsByTag& threadLists)
            {
                for (size_t tag = 0; tag < DrawListTagCountMax; ++tag)
                {
                    if (m_drawListMask.test(tag))
                    {
                        DrawList& merged = m_mergedDrawListsByTag[tag];
                        merged.insert(merged.end(), threadLists[tag].begin(), threadLists[tag].end());
                        threadLists[tag].clear();
                    }
                }
            });
    }

    std::span<const DrawItemProperties> DrawListContext::GetList(DrawListTag drawListTag) const
    {
        if (drawListTag.GetIndex() >= DrawListTagCountMax)
        {
            return {};
        }
        // The span views the merged list and is good until the next FinalizeLists or Shutdown. A
        // tag outside the mask gives an empty one.
        return m_mergedDrawListsByTag[drawListTag.GetIndex()];
    }
} // namespace VQ::RHI
