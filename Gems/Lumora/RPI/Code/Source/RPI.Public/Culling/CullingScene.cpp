// The scene-level half of culling: activation, registration, the frame's
// begin and end, and the per-view entry points that cut the octree walk into
// work lists. The tests of each entry are in CullingWork.cpp.

#include <Lumora/RPI.Public/Culling/CullingScene.h>

#include "CullingConsoleVariables.h"
#include "CullingWork.h"
#include "../TaskGraphSwitch.h"

#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/Scene.h>

#include <VqFramework/Visibility/OcclusionBus.h>

#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Jobs/JobCompletion.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphActiveInterface.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <algorithm>
#include <cstdlib>

// Read only by ProcessCullablesJobs; the other entry points go straight to CullNodes and always
// use node lists.
VQ_CVAR(bool, r_useEntryWorkListsForCulling, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Use entity work lists instead of node work lists for job distribution");
// Serves both kinds of list: the exact length of an entry list, and the entry budget of a node
// list when r_useEntryCountForNodeJobs is on.
VQ_CVAR(uint32_t, r_numEntriesPerCullingJob, 750, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Controls amount of entries to collect for jobs when using entry work lists");
// Also selects the node limit of a list: r_maxNodesWhenUsingEntryCount when on,
// r_numNodesPerCullingJob when off.
VQ_CVAR(bool, r_useEntryCountForNodeJobs, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Use entity count instead of node count when checking whether to spawn job for node work list");
VQ_CVAR(uint32_t, r_maxNodesWhenUsingEntryCount, 100, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Controls max amount of nodes to collect when using entry count");
// With the default of 25 and the entry count off, 60 visited nodes are cut into lists of 25, 25
// and 10.
VQ_CVAR(uint32_t, r_numNodesPerCullingJob, 25, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Controls amount of nodes to collect for jobs when not using the entry count");
VQ_CVAR(int32_t, r_shadowCascadeExtrusionAmount, -1, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The amount of meters to extrude the Obb towards light direction when doing frustum overlap test against camera frustum");

namespace VQ::RPI
{
    namespace
    {
        constexpr VQ::TaskDescriptor BeginCullingViewTask{ "RPI_CullingScene_BeginCullingView", "Graphics", 2 };

        //! Room of a fresh node list.
        uint32_t NodeListCapacity()
        {
            return r_useEntryCountForNodeJobs ? static_cast<uint32_t>(r_maxNodesWhenUsingEntryCount)
                                              : static_cast<uint32_t>(r_numNodesPerCullingJob);
        }

        // The counts come from the console, which takes any value: a list is reserved for no more than the walk can
        // yield (every node it yields holds an entry), or a large count would ask for more memory than there is.
        std::shared_ptr<WorkListType> NewNodeList(std::size_t sceneEntries)
        {
            auto list = std::make_shared<WorkListType>();
            list->m_nodes.reserve(std::min<std::size_t>(NodeListCapacity(), sceneEntries));
            return list;
        }

        std::shared_ptr<EntryListType> NewEntryList(std::size_t sceneEntries)
        {
            auto list = std::make_shared<EntryListType>();
            // The lower bound of 1 matches the capacity that ProcessCullablesJobsEntries works
            // with.
            list->reserve(std::min<std::size_t>(std::max<uint32_t>(1, r_numEntriesPerCullingJob), sceneEntries));
            return list;
        }

        //! Every entry of the list, as a unit of its own (jobs only).
        void DispatchEntryList(const std::shared_ptr<WorklistData>& worklistData, std::shared_ptr<EntryListType> list)
        {
            // The lambda holds both shared pointers by value, so the list and the common data live
            // until the unit has run, even after the walk that filled them has returned.
            CullingWork::Dispatch(*worklistData, nullptr, [worklistData, list]() { ProcessEntryRange(worklistData, *list, false, 0, -1); });
        }

        //! Reads the variable's value through the console and performs it again, so that a value set before the
        //! variable was registered (on the command line or in a settings file) reaches it.
        void ReapplyShadowCascadeExtrusion()
        {
            VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get();
            if (!console)
            {
                return;
            }
            // The fallback when the console does not know the variable or cannot give its value as
            // text.
            int value = r_shadowCascadeExtrusionAmount;
            if (const VQ::ConsoleFunctorBase* command = console->FindCommand("r_shadowCascadeExtrusionAmount"))
            {
                VQ::CVarFixedString text;
                if (command->GetValueAsString(text) == VQ::GetValueResult::Success)
                {
                    // The variable's own text: an int, so it fits.
                    value = static_cast<int>(VQ::Locale::ParseLongLong(text.c_str(), nullptr, 10));
                }
            }
            const VQStd::string commandText = VQStd::string::format("r_shadowCascadeExtrusionAmount %i", value);
            console->PerformCommand(commandText.c_str(), static_cast<VQ::ConsoleSilentMode>(1), VQ::ConsoleInvokedFrom::Default,
                VQ::ConsoleFunctorFlags::Null, VQ::ConsoleFunctorFlags::IsReadOnly);
        }

        //! The world-to-clip frustum of the default view of the view's shadow pipeline, when that pipeline has
        //! exactly one view for its main view tag.
        bool FindShadowPipelineCameraFrustum(const Scene& scene, const View& view, VQ::Frustum& outFrustum)
        {
            // Each early return leaves outFrustum untouched, so the caller may use it only when
            // the result is true.
            const RenderPipelinePtr pipeline = scene.GetRenderPipeline(view.GetShadowPassRenderPipelineId());
            if (!pipeline)
            {
                return false;
            }
            const auto& pipelineViews = pipeline->GetPipelineViews();
            const auto found = pipelineViews.find(pipeline->GetMainViewTag());
            if (found == pipelineViews.end() || found->second.m_views.size() != 1)
            {
                return false;
            }
            outFrustum = VQ::Frustum::CreateFromMatrixColumnMajor(found->second.m_views[0]->GetWorldToClipMatrix(), VQ::Frustum::ReverseDepth::True);
            return true;
        }
    } // namespace

    // Takes the octree from the parent scene and switches culling on. A null parent leaves the
    // scene inactive and without an octree.
    void CullingScene::Activate(const Scene* parentScene)
    {
        m_parentScene = parentScene;
        m_active = parentScene != nullptr;
        m_visibilityScene = parentScene ? parentScene->GetVisibilityScene() : nullptr;
        m_taskGraphActive = VQ::Interface<VQ::TaskGraphActiveInterface>::Get();
        ReapplyShadowCascadeExtrusion();
    }

    // m_parentScene is kept on purpose of the registration calls: through it RegistrationScene
    // still reaches the octree while culling is off.
    void CullingScene::Deactivate()
    {
        m_active = false;
        m_visibilityScene = nullptr;
    }

    // The cached octree while active, otherwise the one of the last parent scene. Null if there
    // has been no parent, in which case registering and unregistering do nothing.
    VqFramework::IVisibilityScene* CullingScene::RegistrationScene() const
    {
        return m_visibilityScene ? m_visibilityScene : (m_parentScene ? m_parentScene->GetVisibilityScene() : nullptr);
    }

    void CullingScene::RegisterOrUpdateCullable(Cullable& cullable)
    {
        // Also while the scene is off: dropped, a registration would leave the cullable out of every later frame,
        // and a move would leave it in the octree where it was.
        if (VqFramework::IVisibilityScene* visibilityScene = RegistrationScene())
        {
            visibilityScene->InsertOrUpdateEntry(cullable.m_visibilityEntry);
        }
    }

    void CullingScene::UnregisterCullable(Cullable& cullable)
    {
        // Also while the scene is off: an entry left in the octree would be walked by the next activation's culling
        // after its owner freed it.
        if (VqFramework::IVisibilityScene* visibilityScene = RegistrationScene())
        {
            visibilityScene->RemoveEntry(cullable.m_visibilityEntry);
        }
    }

    // The octree's own entry count, without looking at the kind of entry; CountObjectsInScene is
    // the one that filters. It is 0 while the scene is inactive.
    uint32_t CullingScene::GetNumCullables() const
    {
        return m_visibilityScene ? m_visibilityScene->GetEntryCount() : 0;
    }

    // Walks the whole octree without a frustum and counts the entries that CullingWork::IsCullable
    // accepts. The cost grows with the size of the scene, unlike the stored count that
    // GetNumCullables returns.
    size_t CullingScene::CountObjectsInScene()
    {
        size_t count = 0;
        if (!m_visibilityScene)
        {
            return count;
        }
        m_visibilityScene->EnumerateNoCull(
            [&count](const VqFramework::IVisibilityScene::NodeData& node)
            {
                for (const VqFramework::VisibilityEntry* entry : node.m_entries)
                {
                    if (CullingWork::IsCullable(*entry))
                    {
                        ++count;
                    }
                }
            });
        return count;
    }

    // The work for one view at the start of culling. With several views it runs on worker threads,
    // one unit per view. The occlusion view is created under the view's name, which is also the
    // key for updating it in ProcessCullablesCommon and destroying it in EndCulling.
    void CullingScene::BeginCullingView(View& view, const VqFramework::EntityContextId& occlusionContextId)
    {
        view.BeginCulling();
        VqFramework::OcclusionRequestBus::Event(occlusionContextId, &VqFramework::OcclusionRequests::CreateOcclusionView, view.GetName());
    }

    // Prepares statistics and occlusion views for the frame, and returns only when every view is
    // ready. A single view is handled on the calling thread, since there is nothing to run beside
    // it; two or more are spread over tasks or jobs.
    void CullingScene::BeginCulling(const Scene& scene, ViewSpan views)
    {
        VQ_PROFILE_SCOPE(RPI, "CullingScene: BeginCulling");
        // Reset before the count is stored, because the reset sets m_numCullablesInScene to 0 as
        // well.
        m_debugContext.ResetCullStats();
        m_debugContext.m_numCullablesInScene = GetNumCullables();
        m_taskGraphActive = VQ::Interface<VQ::TaskGraphActiveInterface>::Get();

        const VqFramework::EntityContextId occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        // Sent once, before any view starts, so that it cannot clear what the views of this frame
        // add.
        VqFramework::OcclusionRequestBus::Event(occlusionContextId, &VqFramework::OcclusionRequests::ClearOcclusionViewDebugInfo);

        if (views.size() == 1)
        {
            BeginCullingView(*views[0], occlusionContextId);
        }
        else if (views.size() > 1)
        {
            if (VQ::RPI::IsTaskGraphActive(m_taskGraphActive))
            {
                BeginCullingTaskGraph(scene, views);
            }
            else
            {
                BeginCullingJobs(scene, views);
            }
        }
    }

    void CullingScene::BeginCullingJobs(const Scene& scene, ViewSpan views)
    {
        const VqFramework::EntityContextId occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        // Without a global job context no job can be started, so the views are done one after
        // another here.
        if (!VQ::JobContext::IsGlobalContextSet())
        {
            for (const std::shared_ptr<View>& view : views)
            {
                BeginCullingView(*view, occlusionContextId);
            }
            return;
        }
        VQ::JobCompletion completion;
        for (const std::shared_ptr<View>& view : views)
        {
            // A raw pointer is enough: the wait at the end keeps this call, and with it the
            // caller's views, in place until the jobs are done.
            View* viewRaw = view.get();
            auto* job = new VQ::JobFunction(
                [this, viewRaw, occlusionContextId]()
                {
                    VQ_PROFILE_SCOPE(RPI, "CullingScene: BeginCullingJob");
                    BeginCullingView(*viewRaw, occlusionContextId);
                },
                true, nullptr);
            // Set before Start, so that the completion counts this job and the wait below covers
            // it.
            job->SetDependent(&completion);
            job->Start();
        }
        completion.StartAndWaitForCompletion();
    }

    void CullingScene::BeginCullingTaskGraph(const Scene& scene, ViewSpan views)
    {
        VQ_PROFILE_SCOPE(RPI, "CullingScene: BeginCullingTaskGraph");
        const VqFramework::EntityContextId occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        VQ::TaskGraph graph("RPI::Culling");
        for (const std::shared_ptr<View>& view : views)
        {
            View* viewRaw = view.get();
            graph.AddTask(BeginCullingViewTask, [this, viewRaw, occlusionContextId]() { BeginCullingView(*viewRaw, occlusionContextId); });
        }
        // BeginCulling comes here with two or more views; the check keeps an empty span from
        // waiting on a graph without tasks.
        if (!graph.IsEmpty())
        {
            VQ::TaskGraphEvent waitEvent("RPI::Culling Wait");
            graph.Submit(&waitEvent);
            // The graph, the event and the raw view pointers are only valid during this call, so
            // it must not return before the tasks are done.
            waitEvent.Wait();
        }
    }

    void CullingScene::ProcessCullablesJobs(const Scene& scene, View& view, VQ::Job* parentJob)
    {
        if (r_useEntryWorkListsForCulling)
        {
            ProcessCullablesJobsEntries(scene, view, parentJob);
        }
        else
        {
            CullNodes(scene, view, parentJob, nullptr, nullptr);
        }
    }

    // Passes no parent job, so the list data is marked as not using jobs and the lists are
    // dispatched with the task graph.
    void CullingScene::ProcessCullablesTG(const Scene& scene, View& view, VQ::TaskGraph& taskGraph, VQ::TaskGraphEvent& taskGraphEvent)
    {
        CullNodes(scene, view, nullptr, &taskGraph, &taskGraphEvent);
    }

    void CullingScene::ProcessCullables(
        const Scene& scene, View& view, VQ::Job* parentJob, VQ::TaskGraph* taskGraph, VQ::TaskGraphEvent* taskGraphEvent)
    {
        VQ_Assert(parentJob || taskGraph, "ProcessCullables must have either a valid parent job or a valid task graph");
        CullNodes(scene, view, parentJob, taskGraph, taskGraphEvent);
    }

    // Walks the octree once for the view, gathers the visible nodes into lists and dispatches each
    // list as soon as it is full. Later lists are still being gathered while earlier ones may
    // already be running, so everything the units share is set up before the walk.
    void CullingScene::CullNodes(
        const Scene& scene, View& view, VQ::Job* parentJob, VQ::TaskGraph* taskGraph, VQ::TaskGraphEvent* taskGraphEvent)
    {
        VQ_PROFILE_SCOPE(RPI, "CullingScene::ProcessCullables() - %s", view.GetName().GetCStr());
        const VQ::Frustum frustum = VQ::Frustum::CreateFromMatrixColumnMajor(view.GetWorldToClipMatrix(), VQ::Frustum::ReverseDepth::True);
        // Comes before the first dispatch, so the occluders or the occlusion view are up to date
        // when the units run.
        ProcessCullablesCommon(scene, view, frustum);

        // Shared by all units of this view. Each dispatched lambda holds a reference, because the
        // units can outlive this call.
        auto worklistData = std::make_shared<WorklistData>();
        worklistData->m_debugContext = &m_debugContext;
        // Scene, view and debug context are held as raw pointers, so they have to stay alive until
        // every dispatched unit has finished.
        worklistData->m_scene = &scene;
        worklistData->m_occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        worklistData->m_view = &view;
        worklistData->m_frustum = frustum;
        worklistData->m_useJobs = parentJob != nullptr;
        worklistData->m_parentDependent = parentJob ? parentJob->GetDependent() : nullptr;
        worklistData->m_taskGraphEvent = taskGraphEvent;
        // Only a view with an exclude matrix gets the exclude frustum, and only for such a view is
        // the camera frustum of its shadow pipeline looked up.
        if (const VQ::Matrix4x4* excludeMatrix = view.GetWorldToClipExcludeMatrix())
        {
            worklistData->m_hasExcludeFrustum = true;
            worklistData->m_excludeFrustum = VQ::Frustum::CreateFromMatrixColumnMajor(*excludeMatrix, VQ::Frustum::ReverseDepth::True);
            worklistData->m_hasCameraFrustum = FindShadowPipelineCameraFrustum(scene, view, worklistData->m_cameraFrustum);
        }
        // No octree while the scene is inactive, so nothing is dispatched; the occlusion step
        // above has run all the same.
        if (!m_visibilityScene)
        {
            return;
        }

        const std::size_t sceneEntries = m_visibilityScene->GetEntryCount();
        std::shared_ptr<WorkListType> worklist = NewNodeList(sceneEntries);
        // Takes the list by value and captures a copy of the shared data in the inner lambda, so a
        // unit never depends on the locals of this function.
        auto dispatch = [&worklistData, taskGraph](std::shared_ptr<WorkListType> list)
        { CullingWork::Dispatch(*worklistData, taskGraph, [worklistData, list]() { ProcessWorklist(worklistData, *list); }); };

        auto nodeVisitor = [&](const VqFramework::IVisibilityScene::NodeData& node)
        {
            VQ_Assert(!node.m_entries.empty(), "should not get called with 0 entries");
            // Rejects the node as a whole, before its entries count towards a list.
            if (CullingWork::IsNodeOutsideShadowCascade(*worklistData, node.m_bounds))
            {
                return;
            }
            const uint32_t nodeEntryCount = static_cast<uint32_t>(node.m_entries.size());
            // Past the entry budget, or the node room is used up; a list is never flushed empty.
            const bool overEntryBudget = r_useEntryCountForNodeJobs && worklist->m_entryCount != 0 &&
                worklist->m_entryCount + nodeEntryCount > r_numEntriesPerCullingJob;
            // The test for an empty list makes a limit of 0 behave like a limit of 1: each node
            // gets a list of its own.
            const bool outOfRoom = !worklist->m_nodes.empty() && worklist->m_nodes.size() >= NodeListCapacity();
            if (overEntryBudget || outOfRoom)
            {
                // A fresh list is in place before the node is added, so a dispatched list is never
                // written to again.
                dispatch(std::exchange(worklist, NewNodeList(sceneEntries)));
            }
            worklist->m_nodes.push_back(node);
            worklist->m_entryCount += nodeEntryCount;
        };

        // With frustum culling switched off for debugging, the walk ignores the exclude frustum
        // too.
        if (!m_debugContext.m_frustumCullingEnabled)
        {
            m_visibilityScene->EnumerateNoCull(nodeVisitor);
        }
        else if (worklistData->m_hasExcludeFrustum)
        {
            m_visibilityScene->Enumerate(frustum, worklistData->m_excludeFrustum, nodeVisitor);
        }
        else
        {
            m_visibilityScene->Enumerate(frustum, nodeVisitor);
        }
        // The last list is usually only partly full and no later node would flush it. After the
        // move worklist is null and must not be used.
        if (!worklist->m_nodes.empty())
        {
            dispatch(std::move(worklist));
        }
    }

    // The variant that cuts by entries and not by nodes: lists are filled to an exact length, even
    // in the middle of a node. With a limit of 750, two nodes of 400 entries give one list of 750
    // and one of 50. This spreads the load evenly when nodes differ much in size.
    void CullingScene::ProcessCullablesJobsEntries(const Scene& scene, View& view, VQ::Job* parentJob)
    {
        VQ_PROFILE_SCOPE(RPI, "CullingScene::ProcessCullablesJobsEntries() - %s", view.GetName().GetCStr());
        const VQ::Frustum frustum = VQ::Frustum::CreateFromMatrixColumnMajor(view.GetWorldToClipMatrix(), VQ::Frustum::ReverseDepth::True);
        ProcessCullablesCommon(scene, view, frustum);

        auto worklistData = std::make_shared<WorklistData>();
        worklistData->m_debugContext = &m_debugContext;
        worklistData->m_scene = &scene;
        worklistData->m_occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        worklistData->m_view = &view;
        worklistData->m_frustum = frustum;
        worklistData->m_useJobs = parentJob != nullptr;
        worklistData->m_parentDependent = parentJob ? parentJob->GetDependent() : nullptr;
        if (const VQ::Matrix4x4* excludeMatrix = view.GetWorldToClipExcludeMatrix())
        {
            worklistData->m_hasExcludeFrustum = true;
            worklistData->m_excludeFrustum = VQ::Frustum::CreateFromMatrixColumnMajor(*excludeMatrix, VQ::Frustum::ReverseDepth::True);
        }
        if (!m_visibilityScene)
        {
            return;
        }

        // At least 1, because with a limit of 0 the assertion in the visitor, that the list has
        // room, could not hold.
        const size_t capacity = std::max<uint32_t>(1, r_numEntriesPerCullingJob);
        const std::size_t sceneEntries = m_visibilityScene->GetEntryCount();
        std::shared_ptr<EntryListType> entryList = NewEntryList(sceneEntries);
        auto nodeVisitor = [&](const VqFramework::IVisibilityScene::NodeData& node)
        {
            VQ_Assert(!node.m_entries.empty(), "should not get called with 0 entries");
            VQ_Assert(entryList->size() < capacity, "we should always have room to push a node on the queue");
            for (VqFramework::VisibilityEntry* entry : node.m_entries)
            {
                entryList->push_back(entry);
                // Dispatched the moment it is full, which keeps the rule asserted above: at the
                // start of each node the list has room for at least one entry.
                if (entryList->size() >= capacity)
                {
                    DispatchEntryList(worklistData, std::exchange(entryList, NewEntryList(sceneEntries)));
                }
            }
        };
        if (m_debugContext.m_frustumCullingEnabled)
        {
            m_visibilityScene->Enumerate(frustum, nodeVisitor);
        }
        else
        {
            m_visibilityScene->EnumerateNoCull(nodeVisitor);
        }
        // Sends the remainder; a list that was just swapped in is empty and is skipped.
        if (!entryList->empty())
        {
            DispatchEntryList(worklistData, std::move(entryList));
        }
    }

    // Brings the occlusion data of the view up to date in one of two ways. Without an occlusion
    // context, the scene's occlusion planes are drawn into the view's own masked buffer; with one,
    // its handler is sent the camera position and clip matrix under the view's name.
    void CullingScene::ProcessCullablesCommon(const Scene& scene, View& view, const VQ::Frustum& frustum)
    {
        VQ_PROFILE_SCOPE(RPI, "CullingScene::ProcessCullablesCommon() - %s", view.GetName().GetCStr());
        const VqFramework::EntityContextId occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        if (occlusionContextId.IsNull())
        {
            MaskedOcclusionCulling* buffer = view.GetMaskedOcclusionCulling();
            // A view may have no buffer, and without planes there is nothing to draw.
            if (buffer && !m_occlusionPlanes.empty())
            {
                CullingWork::DrawOccluders(view, *buffer, frustum, m_occlusionPlanes);
            }
            return;
        }
        VqFramework::OcclusionRequestBus::Event(occlusionContextId, &VqFramework::OcclusionRequests::UpdateOcclusionView, view.GetName(),
            view.GetCameraTransform().GetTranslation(), view.GetWorldToClipMatrix());
    }

    // Destroys the occlusion views by the names under which BeginCullingView requested them. Work
    // that still queries them has to be finished before this call.
    void CullingScene::EndCulling(const Scene& scene, ViewSpan views)
    {
        const VqFramework::EntityContextId occlusionContextId = GetEntityContextIdForOcclusion(&scene);
        if (occlusionContextId.IsNull())
        {
            return;
        }
        for (const std::shared_ptr<View>& view : views)
        {
            VqFramework::OcclusionRequestBus::Event(occlusionContextId, &VqFramework::OcclusionRequests::DestroyOcclusionView, view->GetName());
        }
    }
} // namespace VQ::RPI
