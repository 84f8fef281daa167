/*
 * Gathers the visible objects that several threads find into one flat list. A thread appends to
 * its own storage without a lock, the records of a thread that ends are saved under a mutex, and
 * FinalizeLists joins both sources and empties them, so the next round starts from nothing.
 */
#include <Lumora/RPI.Public/VisibleObjectContext.h>

#include <Lumora/RPI.Public/RPIBudget.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void VisibleObjectContext::AddVisibleObject(const void* userData, float depth)
    {
        if (!userData)
        {
            VQ_Error("VisibleObjectContext", false, "Null userData was added to a VisibleObjectContext. Visible object will be ignored.");
            return;
        }
        m_visibleObjectListContext.GetThreadStorage().push_back(VisibleObjectProperties{ userData, depth });
    }

    void VisibleObjectContext::KeepRecordsOfEndingThread(VisibleObjectList& list)
    {
        std::lock_guard<std::mutex> lock(m_endedThreadsMutex);
        m_endedThreadsRecords.insert(m_endedThreadsRecords.end(), list.begin(), list.end());
    }

    // The mutex guards only the records of ended threads: a push_back still running in
    // AddVisibleObject would race with the reading and clearing of the lists here, so the adding
    // must be over by now.
    void VisibleObjectContext::FinalizeLists()
    {
        VQ_PROFILE_SCOPE(RPI, "VisibleObjectContext: FinalizeLists");
        // Clearing keeps the capacity, so a frame that finds no more than an earlier one needs no
        // allocation.
        m_finalizedList.clear();
        std::lock_guard<std::mutex> lock(m_endedThreadsMutex);
        size_t total = m_endedThreadsRecords.size();
        m_visibleObjectListContext.ForEachStorage([&total](const VisibleObjectList& list) { total += list.size(); });
        // One allocation at most per frame: exactly what this frame found.
        if (m_finalizedList.capacity() < total)
        {
            VisibleObjectList sized;
            sized.reserve(total);
            m_finalizedList.swap(sized);
        }
        m_finalizedList.insert(m_finalizedList.end(), m_endedThreadsRecords.begin(), m_endedThreadsRecords.end());
        m_endedThreadsRecords.clear();
        m_visibleObjectListContext.ForEachStorage(
            [this](VisibleObjectList& list)
            {
                m_finalizedList.insert(m_finalizedList.end(), list.begin(), list.end());
                list.clear();
            });
    }

    void VisibleObjectContext::Shutdown()
    {
        m_visibleObjectListContext.ClearStorage();
        m_finalizedList.clear();
        std::lock_guard<std::mutex> lock(m_endedThreadsMutex);
        m_endedThreadsRecords.clear();
    }
} // namespace VQ::RPI
