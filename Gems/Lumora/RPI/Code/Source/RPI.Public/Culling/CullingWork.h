#pragma once
// Helpers shared by the two halves of culling: how a unit of work is started
// (a continuation of the view's parent job, a task of a graph, or at once on
// the calling thread when neither exists), and the geometric tests.

#include <Lumora/RPI.Public/Culling/CullingScene.h>

#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Task/TaskGraph.h>

#include <utility>

namespace VQ::RPI::CullingWork
{
    inline constexpr VQ::TaskDescriptor ProcessWorklistTask{ "VQ::RPI::ProcessWorklist", "Graphics", 2 };

    //! Job mode: a continuation of the parent job, so that whoever waits for the parent waits for it. The unit
    //! that dispatches is itself awaited by that dependent, which therefore has not finished.
    //! Task-graph mode: a task of the given graph, which the caller submits. Neither: runs now.
    template<class Function>
    void Dispatch(const WorklistData& worklistData, VQ::TaskGraph* taskGraph, Function&& function)
    {
        if (worklistData.m_useJobs)
        {
            auto* job = new VQ::JobFunction<std::decay_t<Function>>(std::forward<Function>(function), true, nullptr);
            if (worklistData.m_parentDependent)
            {
                job->SetDependentStarted(worklistData.m_parentDependent);
            }
            job->Start();
        }
        else if (taskGraph)
        {
            taskGraph->AddTask(ProcessWorklistTask, std::forward<Function>(function));
        }
        else
        {
            function();
        }
    }

    //! Entries of either cullable type.
    bool IsCullable(const VqFramework::VisibilityEntry& entry);

    //! The shadow-cascade node test: true when the node, turned with the camera and grown, lies wholly behind a
    //! plane of the camera frustum. False whenever the test is off or lacks a frustum.
    bool IsNodeOutsideShadowCascade(const WorklistData& worklistData, const VQ::Aabb& nodeBounds);

    //! Draws the occluders that overlap the frustum into the buffer, farthest first, and marks the view's buffer
    //! dirty when some part of one showed.
    void DrawOccluders(View& view, MaskedOcclusionCulling& buffer, const VQ::Frustum& frustum, const OcclusionPlaneVector& occlusionPlanes);
} // namespace VQ::RPI::CullingWork
