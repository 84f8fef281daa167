/*
 * Keeps culling statistics for each view, created on first request and owned by the context. The
 * mutex guards the map itself; it is released before a caller uses the returned statistics.
 */
#include <Lumora/RPI.Public/Culling/CullingScene.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    CullingDebugContext::CullingDebugContext()
    {
        m_perViewCullStats.max_load_factor(4.0f);
    }

    CullingDebugContext::~CullingDebugContext()
    {
        std::lock_guard<std::mutex> lock(m_perViewCullStatsMutex);
        // The map holds raw pointers that GetCullStatsForView allocated, so they are deleted here.
        for (auto& [view, stats] : m_perViewCullStats)
        {
            delete stats;
        }
        m_perViewCullStats.clear();
    }

    CullingDebugContext::CullStats& CullingDebugContext::GetCullStatsForView(View* view)
    {
        std::lock_guard<std::mutex> lock(m_perViewCullStatsMutex);
        auto found = m_perViewCullStats.find(view);
        if (found != m_perViewCullStats.end())
        {
            VQ_Assert(found->second->m_name == view->GetName(), "stored view name does not match");
            return *found->second;
        }
        // Allocated separately, so the returned reference stays valid when the map grows or
        // rehashes.
        CullStats* stats = new CullStats(view->GetName());
        m_perViewCullStats.emplace(view, stats);
        return *stats;
    }

    void CullingDebugContext::ResetCullStats()
    {
        m_numCullablesInScene = 0;
        std::lock_guard<std::mutex> lock(m_perViewCullStatsMutex);
        // Counters are zeroed in place; references handed out earlier remain valid.
        for (auto& [view, stats] : m_perViewCullStats)
        {
            stats->m_numVisibleDrawPackets = 0;
            stats->m_numVisibleCullables = 0;
            stats->m_numJobs = 0;
        }
    }
} // namespace VQ::RPI
