#pragma once
// The immutable submission form of a task graph: its tasks, one flat array of
// successor links and the count of references still held (one per task not
// finished, plus one for a retained graph's owner).

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Task/Internal/Task.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <atomic>

namespace VQ
{
    class TaskGraph;
    class TaskGraphEvent;

    namespace Internal
    {
        class CompiledTaskGraph
        {
        public:
            VQ_CLASS_ALLOCATOR(CompiledTaskGraph, SystemAllocator)

            CompiledTaskGraph(VQStd::vector<Task>&& tasks, const VQStd::unordered_map<u32, VQStd::vector<u32>>& links, u32 linkCount,
                TaskGraph* parent, const VQStd::string& name);

            //! Marks the remaining count once the owner of a retained graph has let go
            //! of it in flight: the graph then completes like one that is not retained.
            static constexpr s32 DetachedFlag = s32(1) << 30;

            //! A finished task drops its reference. The release that completes the
            //! submission sets 'completedSubmission'; the last one of a graph nobody
            //! owns frees it. Returns the count left.
            u32 Release(bool* completedSubmission = nullptr);
            //! The owner of a retained graph drops its reference: frees the graph when
            //! no task holds it any more, else leaves that to the last task.
            void ReleaseRetained();

            VQStd::vector<Task> m_tasks;
            VQStd::vector<Task*> m_links;
            TaskGraphEvent* m_waitEvent = nullptr;
            TaskGraph* m_parent = nullptr; //!< set for retained graphs
            std::atomic<s32> m_remaining{ 0 };
            VQStd::string m_name;
        };

        using CompiledTaskGraphTracker = CompiledTaskGraph;
    } // namespace Internal
} // namespace VQ
