#include <Lumora/RPI.Public/GpuQuery/GpuPassProfiler.h>

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/Pass.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace VQ::RPI
{
    GpuPassProfiler::PassEntry::PassEntry(const Pass* pass, PassEntry* parent)
        : m_name(pass->GetName())
        , m_path(pass->GetPathName())
        , m_timestampResult(pass->GetLatestTimestampResult())
        , m_pipelineStatistics(pass->GetLatestPipelineStatisticsResult())
        , m_parent(parent)
        , m_timestampEnabled(pass->IsTimestampQueryEnabled())
        , m_pipelineStatisticsEnabled(pass->IsPipelineStatisticsQueryEnabled())
        , m_enabled(pass->IsEnabled() && (!parent || parent->m_enabled))
        , m_isParent(pass->AsParent() != nullptr)
    {
    }

    void GpuPassProfiler::PassEntry::LinkChild(PassEntry* child)
    {
        m_children.push_back(child);
        if (!m_linked && m_parent)
        {
            m_linked = true;
            m_parent->LinkChild(this);
        }
        child->m_linked = true;
    }

    GpuPassProfiler::PassEntryDatabase GpuPassProfiler::CreatePassEntriesDatabase(Ptr<ParentPass> root)
    {
        PassEntryDatabase database;
        // The pass system has no root before its Init and after its Shutdown: there is no tree to list, and the times
        // the last tree showed stay for the next one.
        if (!root)
        {
            return database;
        }
        database[root->GetPathName()] = PassEntry(root.get(), nullptr);

        const std::function<void(const Pass*, PassEntry*)> visit = [&](const Pass* pass, PassEntry* parentEntry)
        {
            PassEntry* stored = nullptr;
            if (!parentEntry)
            {
                stored = &database[pass->GetPathName()];
            }
            else
            {
                PassEntry entry(pass, parentEntry);
                VQ_Assert(!database.contains(entry.m_path), "There already is an entry with the name \"%s\".", entry.m_path.GetCStr());
                stored = &(database[entry.m_path] = entry);
            }
            if (const ParentPass* parent = pass->AsParent())
            {
                for (const Ptr<Pass>& child : parent->GetChildren())
                {
                    visit(child.get(), stored);
                }
            }
        };
        visit(root.get(), nullptr);

        // Each entry moves on from what its pass showed in the last database; a pass seen for the first time starts
        // at its own duration, so that it is not shown as a fraction of it.
        for (auto& [path, entry] : database)
        {
            const auto last = m_lastInterpolatedTimes.find(path);
            entry.m_interpolatedTimeInNanoseconds =
                last != m_lastInterpolatedTimes.end() ? last->second : entry.m_timestampResult.GetDurationInNanoseconds();
        }
        InterpolatePassEntries(database, 0.2f);
        m_lastInterpolatedTimes.clear();
        for (const auto& [path, entry] : database)
        {
            m_lastInterpolatedTimes.emplace(path, entry.m_interpolatedTimeInNanoseconds);
        }
        return database;
    }

    void GpuPassProfiler::InterpolatePassEntries(PassEntryDatabase& database, float weight) const
    {
        for (auto& [path, entry] : database)
        {
            const double previous = static_cast<double>(entry.m_interpolatedTimeInNanoseconds);
            const double duration = static_cast<double>(entry.m_timestampResult.GetDurationInNanoseconds());
            // Rounded: the weight's float form is a hair off 0.2, and truncating would lose a nanosecond each frame.
            entry.m_interpolatedTimeInNanoseconds = static_cast<uint64_t>(std::round(previous + (duration - previous) * static_cast<double>(weight)));
        }
    }

    VQStd::vector<GpuPassProfiler::PassEntry*> GpuPassProfiler::SortPassEntriesByTimestamps(PassEntryDatabase& database)
    {
        VQStd::vector<PassEntry*> entries;
        entries.reserve(database.size());
        for (auto& [path, entry] : database)
        {
            if (entry.m_timestampResult.GetDurationInTicks() != 0)
            {
                entries.push_back(&entry);
            }
        }
        std::sort(entries.begin(), entries.end(),
            [](const PassEntry* left, const PassEntry* right)
            {
                const TimestampResult& a = left->m_timestampResult;
                const TimestampResult& b = right->m_timestampResult;
                if (a.GetTimestampBeginInTicks() != b.GetTimestampBeginInTicks())
                {
                    return a.GetTimestampBeginInTicks() < b.GetTimestampBeginInTicks();
                }
                return a.GetDurationInTicks() < b.GetDurationInTicks();
            });
        return entries;
    }

    uint64_t GpuPassProfiler::CalculateTotalGpuPassTime(const VQStd::vector<PassEntry*>& entries)
    {
        if (entries.empty())
        {
            return TimestampResult().GetDurationInNanoseconds();
        }
        // Passes of different queues overlap: one begun in between may end after the last one begun, so every
        // entry's end counts, not only the last one's.
        TimestampResult span = entries.front()->m_timestampResult;
        for (const PassEntry* entry : entries)
        {
            span.Add(entry->m_timestampResult);
        }
        return span.GetDurationInNanoseconds();
    }

    uint64_t GpuPassProfiler::MeasureGpuTimeInNanoseconds(const Ptr<ParentPass>& root)
    {
        // No tree (a pass system not started, or shut down): no queries to switch and nothing measured.
        if (!root)
        {
            return 0;
        }
        if (!m_gpuTimeMeasurementEnabled)
        {
            if (root->IsTimestampQueryEnabled())
            {
                root->SetTimestampQueryEnabled(false);
            }
            return 0;
        }
        if (!root->IsTimestampQueryEnabled())
        {
            root->SetTimestampQueryEnabled(true);
        }

        // Begins all bits set, so the first measured pass is the earliest.
        TimestampResult earliest(std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max(), VQ::RHI::HardwareQueueClass::Graphics);
        TimestampResult latest;
        // The span ends with the last pass to end, which need not be the last one to begin.
        uint64_t lastEnd = 0;
        // A pass that joined the tree after the queries were switched on (a rebuilt parent's new children, a pass
        // inserted later) has them off while the root's stay on: switched by the root's flag alone, it would go
        // unmeasured for as long as the measurement runs.
        bool unswitched = false;
        const std::function<void(const Pass&)> visit = [&](const Pass& pass)
        {
            unswitched = unswitched || !pass.IsTimestampQueryEnabled();
            const TimestampResult result = pass.GetLatestTimestampResult();
            if (result.GetDurationInTicks() != 0)
            {
                lastEnd = std::max(lastEnd, result.GetTimestampBeginInTicks() + result.GetDurationInTicks());
                if (result.GetTimestampBeginInTicks() < earliest.GetTimestampBeginInTicks())
                {
                    earliest = result;
                }
                if (result.GetTimestampBeginInTicks() > latest.GetTimestampBeginInTicks() ||
                    (result.GetTimestampBeginInTicks() == latest.GetTimestampBeginInTicks() &&
                        result.GetDurationInTicks() > latest.GetDurationInTicks()))
                {
                    latest = result;
                }
            }
            if (const ParentPass* parent = pass.AsParent())
            {
                for (const Ptr<Pass>& child : parent->GetChildren())
                {
                    visit(*child);
                }
            }
        };
        visit(*root);
        if (unswitched)
        {
            root->SetTimestampQueryEnabled(true);
        }

        if (earliest.GetTimestampBeginInTicks() >= latest.GetTimestampBeginInTicks())
        {
            return 0;
        }
        const TimestampResult span(earliest.GetTimestampBeginInTicks(), lastEnd, earliest.GetHardwareQueueClass());
        return span.GetDurationInNanoseconds();
    }
} // namespace VQ::RPI
