#pragma once
// A store of named running statistics addressed by an id (a string, a Crc32,
// ...). The manager owns its statistics: pointers it hands out stay valid
// until the statistic is removed or the manager is destroyed. Not locked:
// one owner thread uses a manager.

#include <VqCore/Math/Crc.h>
#include <VqCore/Statistics/NamedRunningStatistic.h>
#include <VqCore/std/containers.h>

#include <functional>
#include <memory>

namespace VQ::Statistics
{
    template<class StatIdType>
    struct StatisticIdHash : std::hash<StatIdType>
    {
    };

    template<>
    struct StatisticIdHash<Crc32>
    {
        std::size_t operator()(Crc32 id) const { return std::hash<u32>()(static_cast<u32>(id)); }
    };

    template<class StatIdType = VQStd::string>
    class StatisticsManager
    {
    public:
        StatisticsManager() { m_statistics.max_load_factor(4.0f); }
        virtual ~StatisticsManager() = default;
        StatisticsManager(const StatisticsManager&) = delete;
        StatisticsManager& operator=(const StatisticsManager&) = delete;

        //! Null when failIfExisting is set and the id is taken; otherwise a fresh
        //! statistic. One already stored under the id is started afresh in place with
        //! the new name and units, so that the pointers handed out for it stay valid.
        NamedRunningStatistic* AddStatistic(const StatIdType& statId, const VQStd::string& name, const VQStd::string& units,
            bool failIfExisting = true)
        {
            auto found = m_statistics.find(statId);
            if (found != m_statistics.end())
            {
                if (failIfExisting)
                {
                    return nullptr;
                }
                *found->second = NamedRunningStatistic(name, units);
                return found->second.get();
            }
            auto inserted = m_statistics.emplace(statId, std::make_unique<NamedRunningStatistic>(name, units));
            return inserted.first->second.get();
        }

        NamedRunningStatistic* GetStatistic(const StatIdType& statId)
        {
            auto found = m_statistics.find(statId);
            return found == m_statistics.end() ? nullptr : found->second.get();
        }

        //! An absent id changes nothing.
        virtual void RemoveStatistic(const StatIdType& statId) { m_statistics.erase(statId); }

        void ResetAllStatistics()
        {
            for (auto& entry : m_statistics)
            {
                entry.second->Reset();
            }
        }

        //! Appends every statistic in the store's iteration order.
        void GetAllStatistics(VQStd::vector<NamedRunningStatistic*>& statistics)
        {
            for (auto& entry : m_statistics)
            {
                statistics.push_back(entry.second.get());
            }
        }

    private:
        VQStd::unordered_map<StatIdType, std::unique_ptr<NamedRunningStatistic>, StatisticIdHash<StatIdType>> m_statistics;
    };
} // namespace VQ::Statistics
