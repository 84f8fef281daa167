// The per-frame half of the scene: simulation, render preparation and frame
// end, fanned out to jobs or to the task graph. Every task graph here is
// submitted once and not retained, so that its tasks outlive the graph
// object when the wait happens elsewhere.

#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/Scene.h>

#include "FeatureProcessorWalk.h"
#include "TaskGraphSwitch.h"

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Jobs/JobCompletion.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <algorithm>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        //! Starts an auto-deleting job that runs the function and that the completion waits for.
        template<class Function>
        void StartJobFor(VQ::JobCompletion& completion, Function&& function)
        {
            auto* job = new VQ::JobFunction<std::decay_t<Function>>(std::forward<Function>(function), true, nullptr);
            job->SetDependent(&completion);
            job->Start();
        }

        //! An auto-deleting job whose work is given the job itself, to run children under it.
        template<class Function>
        class ParentJob final : public VQ::Job
        {
        public:
            explicit ParentJob(Function&& function)
                : VQ::Job(true, nullptr)
                , m_function(std::move(function))
            {
            }

        protected:
            void Process() override { m_function(this); }

        private:
            Function m_function;
        };

        template<class Function>
        VQ::Job* MakeParentJob(Function&& function)
        {
            return new ParentJob<std::decay_t<Function>>(std::forward<Function>(function));
        }

        constexpr VQ::TaskDescriptor SimulateTask{ "RPI::Scene::Simulate", "Graphics", 2 };
        constexpr VQ::TaskDescriptor CollectDrawPacketsTask{ "RPI_Scene_PrepareRender_CollectDrawPackets", "Graphics", 2 };
        constexpr VQ::TaskDescriptor ProcessCullablesTask{ "VQ::RPI::Scene::ProcessCullables", "Graphics", 2 };
        constexpr VQ::TaskDescriptor FinalizeDrawListsTask{ "RPI_Scene_PrepareRender_FinalizeDrawLists", "Graphics", 2 };

        //! The scene whose simulation the calling thread is running: waiting for that simulation from inside
        //! it would never return.
        thread_local const Scene* t_simulatingScene = nullptr;

        //! A processor that stops the scene lets go of its draw packets in its Deactivate: what it queued this frame
        //! points into them. Every list of the view, each thread's and the merged ones, is emptied instead of being
        //! finalised, so that neither this frame's lists nor the next frame's hold a freed packet's items; the view
        //! keeps its tags.
        void DropDrawLists(View& view)
        {
            const VQ::RHI::DrawListMask mask = view.GetDrawListMask();
            view.SetDrawListMask(VQ::RHI::DrawListMask());
            view.SetDrawListMask(mask);
        }

        void SimulateOnThisThread(const Scene& scene, FeatureProcessor& processor, const FeatureProcessor::SimulatePacket& packet)
        {
            const Scene* outer = std::exchange(t_simulatingScene, &scene);
            processor.Simulate(packet);
            t_simulatingScene = outer;
        }
    } // namespace

    void Scene::WaitAndCleanCompletionJob(VQ::JobCompletion*& completionJob)
    {
        if (!completionJob)
        {
            return;
        }
        VQ_PROFILE_SCOPE(RPI, "Scene: WaitAndCleanCompletionJob");
        completionJob->StartAndWaitForCompletion();
        delete completionJob;
        completionJob = nullptr;
    }

    void Scene::WaitAndCleanTGEvent()
    {
        VQ_PROFILE_SCOPE(RPI, "Scene: WaitAndCleanTGEvent");
        if (m_simulationFinishedTGEvent)
        {
            m_simulationFinishedTGEvent->Wait();
            m_simulationFinishedTGEvent.reset();
        }
    }

    void Scene::WaitForSimulation()
    {
        if (t_simulatingScene == this)
        {
            return;
        }
        if (m_taskGraphActive)
        {
            WaitAndCleanTGEvent();
        }
        else
        {
            WaitAndCleanCompletionJob(m_simulationCompletion);
        }
    }

    void Scene::Simulate(VQ::RHI::JobPolicy jobPolicy, float simulationTime)
    {
        VQ_PROFILE_SCOPE(RPI, "Scene: Simulate");
        if (!m_activated)
        {
            return;
        }
        m_prevSimulationTime = m_simulationTime;
        m_simulationTime = simulationTime;
        WaitForSimulation();
        m_taskGraphActive = IsTaskGraphActive();
        if (jobPolicy == VQ::RHI::JobPolicy::Parallel && (m_taskGraphActive || VQ::JobContext::IsGlobalContextSet()))
        {
            if (m_taskGraphActive)
            {
                SimulateTaskGraph();
            }
            else
            {
                SimulateJobs();
            }
            return;
        }
        // Serial, or parallel without a job manager to run the jobs: on this thread, where a processor may enable or
        // disable processors from its Simulate, or stop the scene, whose deactivated processors then simulate no more.
        ForEachFeatureProcessor([this](FeatureProcessor& processor) { return processor.Simulate(m_simulatePacket), m_activated; });
    }

    void Scene::SimulateTaskGraph()
    {
        VQ::TaskGraph graph("RPI::Scene::Simulate");
        for (const auto& featureProcessor : m_featureProcessors)
        {
            FeatureProcessor* processor = featureProcessor.get();
            graph.AddTask(SimulateTask, [this, processor]() { SimulateOnThisThread(*this, *processor, m_simulatePacket); });
        }
        m_simulationFinishedTGEvent = std::make_unique<VQ::TaskGraphEvent>("RPI::Scene::Simulate Wait");
        graph.SetRetained(false);
        graph.Submit(m_simulationFinishedTGEvent.get());
    }

    void Scene::SimulateJobs()
    {
        m_simulationCompletion = new VQ::JobCompletion();
        for (const auto& featureProcessor : m_featureProcessors)
        {
            FeatureProcessor* processor = featureProcessor.get();
            VQ::Job* job = MakeParentJob(
                [this, processor](VQ::Job* self)
                {
                    FeatureProcessor::SimulatePacket packet;
                    packet.m_parentJob = self;
                    SimulateOnThisThread(*this, *processor, packet);
                });
            job->SetDependent(m_simulationCompletion);
            job->Start();
        }
    }

    void Scene::PrepareRender(VQ::RHI::JobPolicy jobPolicy, float time)
    {
        VQ_PROFILE_SCOPE(RPI, "Scene: PrepareRender");
        if (!m_activated)
        {
            return;
        }
        WaitForSimulation();
        // Listeners, pipelines rebuilt at their frame start and processors may stop the scene while it prepares
        // the frame: its processors, deactivated, are then asked for nothing more, and the preparation ends there.
        const auto stopped = [this]()
        {
            if (m_activated)
            {
                return false;
            }
            m_numActiveRenderPipelines = 0;
            SceneNotificationBus::Event(m_id, &SceneNotification::OnEndPrepareRender);
            return true;
        };
        {
            VQ_PROFILE_SCOPE(RPI, "Scene: OnBeginPrepareRender");
            SceneNotificationBus::Event(m_id, &SceneNotification::OnBeginPrepareRender);
        }
        if (stopped())
        {
            return;
        }
        VQStd::vector<RenderPipeline*> activePipelines;
        // A frame start may tell listeners that a pipeline's passes were rebuilt, and they may add or remove
        // pipelines: the frame takes part with the pipelines of its start, held until it is prepared, skips those
        // removed meanwhile, and leaves added ones to the next frame.
        const VQStd::vector<RenderPipelinePtr> framePipelines = m_pipelines;
        {
            VQ_PROFILE_SCOPE(RPI, "Scene: OnStartFrame");
            for (const RenderPipelinePtr& pipeline : framePipelines)
            {
                if (!m_activated)
                {
                    break;
                }
                if (pipeline->GetScene() == this && pipeline->GetRenderMode() != RenderPipeline::RenderMode::Off)
                {
                    activePipelines.push_back(pipeline.get());
                    pipeline->OnStartFrame(time);
                }
            }
            std::erase_if(activePipelines, [this](const RenderPipeline* pipeline) { return pipeline->GetScene() != this; });
        }
        if (stopped())
        {
            return;
        }
        m_numActiveRenderPipelines = static_cast<uint16_t>(activePipelines.size());
        if (m_pipelineStatesLookupNeedsRebuild)
        {
            RebuildPipelineStatesLookup();
        }
        if (activePipelines.empty())
        {
            SceneNotificationBus::Event(m_id, &SceneNotification::OnEndPrepareRender);
            return;
        }

        // The draw-list mask is never cleared: it keeps every tag any view has used since the scene was made.
        m_renderPacket.m_views.clear();
        VQ_Assert(m_cullingScene, "m_cullingScene is not initialized");
        m_renderPacket.m_cullingScene = m_cullingScene;
        m_renderPacket.m_jobPolicy = jobPolicy;
        {
            VQ_PROFILE_SCOPE(RPI, "Setup Views");
            FeatureProcessor::PersistentViewMap persistentViews;
            for (RenderPipeline* pipeline : activePipelines)
            {
                pipeline->CollectPersistentViews(persistentViews);
            }
            for (const auto& [view, mask] : persistentViews)
            {
                view->SetDrawListMask(mask);
                m_renderPacket.m_views.push_back(view);
                m_renderPacket.m_drawListMask |= mask;
            }
            FeatureProcessor::TransientViewList transientViews;
            const FeatureProcessor::PrepareViewsPacket prepareViewsPacket{ persistentViews };
            ForEachFeatureProcessor(
                [&](FeatureProcessor& processor) { return processor.CollectTransientViews(prepareViewsPacket, transientViews), m_activated; });
            if (stopped())
            {
                return;
            }
            for (const auto& [tag, view] : transientViews)
            {
                // A processor's list is its own code's: an empty entry would be culled, finalised and drawn into
                // as a view, and read as one here.
                if (!view)
                {
                    VQ_Error("Scene", false, "A feature processor listed an empty transient view for the view tag [%s]; it is left out",
                        tag.GetCStr());
                    continue;
                }
                // A view listed again (by another processor, for another pipeline, or persistent already) is prepared
                // once: finalising its lists a second time would empty them, and two finalisations at once would race.
                if (std::find(m_renderPacket.m_views.begin(), m_renderPacket.m_views.end(), view) == m_renderPacket.m_views.end())
                {
                    m_renderPacket.m_views.push_back(view);
                }
                m_renderPacket.m_drawListMask |= view->GetDrawListMask();
                for (RenderPipeline* pipeline : activePipelines)
                {
                    pipeline->AddTransientView(tag, view);
                }
            }
        }

        if (m_taskGraphActive)
        {
            CollectDrawPacketsTaskGraph();
        }
        else
        {
            CollectDrawPacketsJobs();
        }
        if (!m_activated)
        {
            // A processor rendering on this thread stopped the scene. What the processors queued before is dropped;
            // the deactivated processors and culling scene are asked for nothing more.
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                DropDrawLists(*view);
            }
            stopped();
            return;
        }
        m_cullingScene->EndCulling(*this, m_renderPacket.m_views);
        if (m_dynamicDrawSystem)
        {
            m_dynamicDrawSystem->SubmitDrawData(this, m_renderPacket.m_views);
        }

        {
            VQ_PROFILE_SCOPE(RPI, "Scene FinalizeVisibleObjectLists");
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                view->FinalizeVisibleObjectList();
            }
        }
        {
            VQ_PROFILE_SCOPE(RPI, "Scene OnEndCulling");
            ForEachFeatureProcessor([this](FeatureProcessor& processor) { return processor.OnEndCulling(m_renderPacket), m_activated; });
        }
        if (!m_activated)
        {
            // Stopped from a processor's OnEndCulling: as from its Render, nothing queued is finalised.
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                DropDrawLists(*view);
            }
            stopped();
            return;
        }
        {
            VQ_PROFILE_SCOPE(RPI, "FinalizeDrawLists");
            if (jobPolicy == VQ::RHI::JobPolicy::Parallel && m_renderPacket.m_views.size() > 1)
            {
                if (m_taskGraphActive)
                {
                    FinalizeDrawListsTaskGraph();
                }
                else
                {
                    FinalizeDrawListsJobs();
                }
            }
            else
            {
                for (const ViewPtr& view : m_renderPacket.m_views)
                {
                    view->FinalizeDrawListsJob(nullptr);
                }
            }
        }
        // Stopped while the lists were sorted (by a pass): the frame ends as a stopped one.
        if (stopped())
        {
            return;
        }
        {
            VQ_PROFILE_SCOPE(RPI, "Scene OnEndPrepareRender");
            SceneNotificationBus::Event(m_id, &SceneNotification::OnEndPrepareRender);
        }
    }

    void Scene::CollectDrawPacketsTaskGraph()
    {
        VQ_PROFILE_SCOPE(RPI, "CollectDrawPacketsTaskGraph");
        VQ::TaskGraphEvent collectDrawPacketsEvent("CollectDrawPackets Wait");
        VQ::TaskGraph collectDrawPackets("CollectDrawPackets");
        for (const auto& featureProcessor : m_featureProcessors)
        {
            FeatureProcessor* processor = featureProcessor.get();
            collectDrawPackets.AddTask(CollectDrawPacketsTask, [this, processor]() { processor->Render(m_renderPacket); });
        }
        collectDrawPackets.SetRetained(false);
        collectDrawPackets.Submit(&collectDrawPacketsEvent);

        m_cullingScene->BeginCulling(*this, m_renderPacket.m_views);
        VQ::TaskGraphEvent processCullablesEvent("ProcessCullables Wait");
        VQ::TaskGraph processCullables("ProcessCullables");
        bool hasCullingTasks = false;
        if (m_cullingScene->GetDebugContext().m_cullViewsInParallel)
        {
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                View* viewRaw = view.get();
                processCullables.AddTask(ProcessCullablesTask,
                    [this, viewRaw, &processCullablesEvent]()
                    {
                        VQ::TaskGraph subgraph("ProcessCullables Subgraph");
                        m_cullingScene->ProcessCullablesTG(*this, *viewRaw, subgraph, processCullablesEvent);
                        if (!subgraph.IsEmpty())
                        {
                            subgraph.SetRetained(false);
                            subgraph.Submit(&processCullablesEvent);
                        }
                    });
                hasCullingTasks = true;
            }
        }
        else
        {
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                m_cullingScene->ProcessCullablesTG(*this, *view, processCullables, processCullablesEvent);
            }
            hasCullingTasks = !processCullables.IsEmpty();
        }
        if (hasCullingTasks)
        {
            processCullables.SetRetained(false);
            processCullables.Submit(&processCullablesEvent);
        }
        collectDrawPacketsEvent.Wait();
        if (hasCullingTasks)
        {
            processCullablesEvent.Wait();
        }
    }

    void Scene::CollectDrawPacketsJobs()
    {
        VQ_PROFILE_SCOPE(RPI, "CollectDrawPacketsJobs");
        if (!VQ::JobContext::IsGlobalContextSet())
        {
            // No job manager to run the jobs: the same steps, in order, on this thread, where a processor may enable
            // or disable processors from its Render as from its Simulate.
            if (!ForEachFeatureProcessor([this](FeatureProcessor& processor) { return processor.Render(m_renderPacket), m_activated; }))
            {
                // Stopped by a processor's Render: its culling scene is deactivated with it.
                return;
            }
            m_cullingScene->BeginCulling(*this, m_renderPacket.m_views);
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                m_cullingScene->ProcessCullablesJobs(*this, *view, nullptr);
            }
            return;
        }
        VQ::JobCompletion* completion = new VQ::JobCompletion();
        for (const auto& featureProcessor : m_featureProcessors)
        {
            FeatureProcessor* processor = featureProcessor.get();
            StartJobFor(*completion, [this, processor]() { processor->Render(m_renderPacket); });
        }
        m_cullingScene->BeginCulling(*this, m_renderPacket.m_views);
        const bool parallelViews = m_cullingScene->GetDebugContext().m_cullViewsInParallel;
        for (const ViewPtr& view : m_renderPacket.m_views)
        {
            View* viewRaw = view.get();
            VQ::Job* job = MakeParentJob([this, viewRaw](VQ::Job* self) { m_cullingScene->ProcessCullablesJobs(*this, *viewRaw, self); });
            if (parallelViews)
            {
                job->SetDependent(completion);
                job->Start();
            }
            else
            {
                // Culling hangs its units on the view's job as continuations, which only a dependent waits for.
                VQ::JobCompletion viewCulled;
                job->SetDependent(&viewCulled);
                job->Start();
                viewCulled.StartAndWaitForCompletion();
            }
        }
        WaitAndCleanCompletionJob(completion);
    }

    void Scene::FinalizeDrawListsTaskGraph()
    {
        VQ::TaskGraphEvent finalizeDrawListsEvent("FinalizeDrawLists Wait");
        VQ::TaskGraph finalizeDrawLists("FinalizeDrawLists");
        for (const ViewPtr& view : m_renderPacket.m_views)
        {
            finalizeDrawLists.AddTask(FinalizeDrawListsTask, [view, &finalizeDrawListsEvent]() { view->FinalizeDrawListsTG(finalizeDrawListsEvent); });
        }
        finalizeDrawLists.SetRetained(false);
        finalizeDrawLists.Submit(&finalizeDrawListsEvent);
        finalizeDrawListsEvent.Wait();
    }

    void Scene::FinalizeDrawListsJobs()
    {
        if (!VQ::JobContext::IsGlobalContextSet())
        {
            for (const ViewPtr& view : m_renderPacket.m_views)
            {
                view->FinalizeDrawListsJob(nullptr);
            }
            return;
        }
        VQ::JobCompletion* completion = new VQ::JobCompletion();
        for (const ViewPtr& view : m_renderPacket.m_views)
        {
            VQ::Job* job = MakeParentJob([view](VQ::Job* self) { view->FinalizeDrawListsJob(self); });
            job->SetDependent(completion);
            job->Start();
        }
        WaitAndCleanCompletionJob(completion);
    }

    void Scene::OnFrameEnd()
    {
        VQ_PROFILE_SCOPE(RPI, "Scene: OnFrameEnd");
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            pipeline->OnFrameEnd();
        }
        // On the owner's thread: a processor may enable or disable others as its frame ends, or stop the scene,
        // whose processors, deactivated then or never activated, have no frame to end.
        if (m_activated)
        {
            ForEachFeatureProcessor([this](FeatureProcessor& processor) { return processor.OnFrameEnd(), m_activated; });
        }
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            for (const auto& [tag, record] : pipeline->GetPipelineViews())
            {
                for (const ViewPtr& view : record.m_views)
                {
                    view->ClearAllFlags();
                }
            }
        }
    }
} // namespace VQ::RPI
