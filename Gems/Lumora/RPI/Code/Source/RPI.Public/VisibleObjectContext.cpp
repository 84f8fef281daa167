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

    void VisibleObjectContext::FinalizeLists()
    {
        VQ_PROFILE_SCOPE(RPI, "VisibleObjectContext: FinalizeLists");
        m_finalizedList.clear();
        size_t total = 0;
        m_visibleObjectListContext.ForEachStorage([&total](const VisibleObjectList& list) { total += list.size(); });
        // One allocation at most per frame: exactly what this frame found.
        if (m_finalizedList.capacity() < total)
        {
            VisibleObjectList sized;
            sized.reserve(total);
            m_finalizedList.swap(sized);
        }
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
    }
} // namespace VQ::RPI
