#pragma once
// Turns the GPU measurements every pass keeps (its latest timestamp and
// pipeline-statistics results) into what a profiling view shows: a flat
// database of entries keyed by pass path with parent links, the measured
// entries in GPU order, the time they span, and the GPU time of a whole tree.
// It draws nothing; between calls it keeps only each path's interpolated time,
// from which the next database's entries move on. It runs on the thread that
// owns the pass tree and takes no locks.

#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>

#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class Pass;
    class ParentPass;

    class GpuPassProfiler
    {
    public:
        //! One pass of a tree. Parent and children point into the same database, not owning.
        struct PassEntry
        {
            PassEntry() = default;
            //! Copies the pass's identity, flags and latest results; enabled also needs an enabled parent entry.
            PassEntry(const Pass* pass, PassEntry* parent);

            //! Appends the child and links this entry's chain of ancestors, each once.
            void LinkChild(PassEntry* child);

            bool IsTimestampEnabled() const { return m_enabled && m_timestampEnabled; }
            bool IsPipelineStatisticsEnabled() const { return m_enabled && m_pipelineStatisticsEnabled; }

            VQ::Name m_name;
            VQ::Name m_path;
            TimestampResult m_timestampResult;
            uint64_t m_interpolatedTimeInNanoseconds = 0;
            PipelineStatisticsResult m_pipelineStatistics;
            PassEntry* m_parent = nullptr;
            VQStd::vector<PassEntry*> m_children;
            bool m_timestampEnabled = false;
            bool m_pipelineStatisticsEnabled = false;
            bool m_enabled = false;
            bool m_linked = false;
            bool m_isParent = false;
        };

        //! Keyed by pass path. Its node-based storage keeps entries in place, which the links rely on:
        //! do not copy a database whose links are to stay valid.
        using PassEntryDatabase = VQStd::unordered_map<VQ::Name, PassEntry, VQ::NameHash>;

        //! One entry per pass of the tree under (and including) the root. Its interpolated time moves from
        //! the one its path had in the last database made here towards its duration, with weight 0.2; a
        //! path new to the profiler starts at its duration. A path seen twice is an assertion; the later pass's entry replaces the earlier one. Children stay unlinked.
        //! Empty for a null root, which leaves the times of the last database as they were.
        PassEntryDatabase CreatePassEntriesDatabase(Ptr<ParentPass> root);

        //! Moves every entry's interpolated time towards its measured duration by the weight.
        void InterpolatePassEntries(PassEntryDatabase& database, float weight) const;

        //! The entries with a measured duration, by GPU begin, then shorter first.
        VQStd::vector<PassEntry*> SortPassEntriesByTimestamps(PassEntryDatabase& database);

        //! The span from the first entry's begin to the latest end of any entry, in nanoseconds; the
        //! list is expected in the order SortPassEntriesByTimestamps gives.
        uint64_t CalculateTotalGpuPassTime(const VQStd::vector<PassEntry*>& entries);

        //! The GPU time the measured passes of the tree span, switching the tree's timestamp queries on
        //! or off to follow m_gpuTimeMeasurementEnabled. 0 while disabled, until results arrive and for a null root.
        uint64_t MeasureGpuTimeInNanoseconds(const Ptr<ParentPass>& root);

        bool m_gpuTimeMeasurementEnabled = false;

    private:
        //! The interpolated time of each path of the last database made.
        VQStd::unordered_map<VQ::Name, uint64_t, VQ::NameHash> m_lastInterpolatedTimes;
    };
} // namespace VQ::RPI
