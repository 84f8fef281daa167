/*
 * Keeps one shared list of the statistics now being built, each entry pairing an object's address
 * with the thread that marked it. One mutex guards the list and is also held while a copy runs, so
 * that no build can be marked as begun in the middle of a copy.
 */
#include "StatisticsInBuild.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

namespace VQ::RHI::Internal
{
    namespace
    {
        struct Builds
        {
            std::mutex m_mutex;
            VQStd::vector<std::pair<const MemoryStatistics*, std::thread::id>> m_inBuild;
        };

        Builds& TheBuilds()
        {
            // Local to the function, so the list is made on first use, and once only even when
            // several threads arrive together.
            static Builds s_builds;
            return s_builds;
        }
    } // namespace

    void BeginStatisticsBuild(const MemoryStatistics& statistics)
    {
        Builds& builds = TheBuilds();
        std::lock_guard lock(builds.m_mutex);
        // A Begin without End before it: the statistics stay marked, for the thread that builds them now.
        std::erase_if(builds.m_inBuild, [&statistics](const auto& entry) { return entry.first == &statistics; });
        builds.m_inBuild.emplace_back(&statistics, std::this_thread::get_id());
    }

    void EndStatisticsBuild(const MemoryStatistics& statistics)
    {
        Builds& builds = TheBuilds();
        std::lock_guard lock(builds.m_mutex);
        std::erase_if(builds.m_inBuild, [&statistics](const auto& entry) { return entry.first == &statistics; });
    }

    bool CopyUnlessBuilt(const MemoryStatistics& statistics, const std::function<void()>& copy)
    {
        Builds& builds = TheBuilds();
        std::lock_guard lock(builds.m_mutex);
        const auto building = std::find_if(
            builds.m_inBuild.begin(), builds.m_inBuild.end(), [&statistics](const auto& entry) { return entry.first == &statistics; });
        // The building thread itself changes nothing under its own copy.
        if (building != builds.m_inBuild.end() && building->second != std::this_thread::get_id())
        {
            return false;
        }
        // Runs with the mutex held: the copy must not call back into these functions, as a
        // std::mutex cannot be locked again by the thread that holds it.
        copy();
        return true;
    }
} // namespace VQ::RHI::Internal
