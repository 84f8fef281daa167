#include <Lumora/RPI.Public/Scene.h>
#include "FeatureProcessorWalk.h"
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/FeatureProcessorFactory.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>

#include <Lumora/RHI/RHISystemInterface.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Visibility/IVisibilitySystem.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Jobs/JobCompletion.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        VqFramework::IVisibilitySystem* VisibilitySystem()
        {
            return VQ::Interface<VqFramework::IVisibilitySystem>::Get();
        }
    } // namespace

    ScenePtr Scene::CreateScene(const SceneDescriptor& sceneDescriptor)
    {
        ScenePtr scene = std::make_shared<Scene>();
        scene->m_name = sceneDescriptor.m_nameId;
        if (VqFramework::IVisibilitySystem* visibility = VisibilitySystem())
        {
            char visibilityName[256];
            std::snprintf(visibilityName, sizeof(visibilityName), "RenderCullScene[%s]", scene->m_name.GetCStr());
            scene->m_visibilityScene = visibility->CreateVisibilityScene(VQ::Name(visibilityName));
        }
        for (const VQStd::string& featureProcessorName : sceneDescriptor.m_featureProcessorNames)
        {
            scene->EnableFeatureProcessor(VQ::Name(featureProcessorName.c_str()));
        }
        if (RPISystemInterface* system = RPISystemInterface::Get())
        {
            if (auto layout = system->GetSceneSrgLayout())
            {
                scene->m_srg = ShaderResourceGroup::Create(system->GetCommonShaderAssetForSrgs(), layout->GetName());
            }
        }
        return scene;
    }

    ScenePtr Scene::CreateSceneFromAsset(VQ::Data::Asset<AnyAsset> sceneAsset)
    {
        const SceneDescriptor* descriptor = GetDataFromAnyAsset<SceneDescriptor>(sceneAsset);
        if (!descriptor)
        {
            return nullptr;
        }
        ScenePtr scene = CreateScene(*descriptor);
        if (!scene)
        {
            VQ_Error("RPISystem", false, "Failed to create scene from asset %s", sceneAsset.GetHint().c_str());
            return nullptr;
        }
        return scene;
    }

    Scene* Scene::GetSceneForEntityContextId(const VQ::Uuid& entityContextId)
    {
        VQStd::shared_ptr<VqFramework::Scene> frameworkScene = VqFramework::EntityContext::FindContainingScene(entityContextId);
        if (!frameworkScene)
        {
            return nullptr;
        }
        const ScenePtr* renderScene = frameworkScene->FindSubsystem<ScenePtr>();
        return renderScene ? renderScene->get() : nullptr;
    }

    Scene* Scene::GetSceneForEntityId(const VQ::EntityId& entityId)
    {
        VqFramework::EntityContextId contextId;
        VqFramework::EntityIdContextQueryBus::EventResult(contextId, entityId, &VqFramework::EntityIdContextQueries::GetOwningContextId);
        return contextId.IsNull() ? nullptr : GetSceneForEntityContextId(contextId);
    }

    Scene::Scene()
        : m_cullingScene(new CullingScene())
        , m_id(VQ::Uuid::CreateRandom())
        , m_drawFilterTagRegistry(DrawFilterTagRegistry::Create())
    {
        SceneRequestBus::Handler::BusConnect(m_id);
    }

    Scene::~Scene()
    {
        WaitForSimulation();
        SceneRequestBus::Handler::BusDisconnect();
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            pipeline->OnRemovedFromScene(this);
        }
        m_pipelines.clear();
        Deactivate();
        // Contexts and packets aimed at this scene would otherwise be taken for those of the next scene made here.
        if (auto* dynamicDraw = VQ::RttiCast<DynamicDrawSystem>(DynamicDrawInterface::Get()))
        {
            dynamicDraw->OnSceneDestroyed(this);
        }
        if (m_visibilityScene)
        {
            if (VqFramework::IVisibilitySystem* visibility = VisibilitySystem())
            {
                visibility->DestroyVisibilityScene(m_visibilityScene);
            }
            m_visibilityScene = nullptr;
        }
        delete m_cullingScene;
        m_cullingScene = nullptr;
        m_viewTagBitRegistry = nullptr;
        m_drawFilterTagRegistry = nullptr;
        m_defaultPipeline = nullptr;
        m_srg = nullptr;
        // Out of the list first: a processor's destructor that looks the scene's processors up finds none.
        FeatureProcessorList processors = std::move(m_featureProcessors);
        m_featureProcessors.clear();
        processors.clear();
    }

    void Scene::Activate()
    {
        // Going on would activate every feature processor a second time with no deactivation between.
        if (m_activated)
        {
            VQ_Assert(false, "Already activated");
            return;
        }
        m_activated = true;
        m_cullingScene->Activate(this);
        // Passes queued while the scene was inactive are built before its feature processors start using them.
        if (PassSystemInterface* passSystem = PassSystemInterface::Get())
        {
            passSystem->ProcessQueuedChanges();
        }
        // The lookup the last deactivation cleared serves the pipelines the scene kept: without it their draws would
        // find no pipeline state until a pipeline changed. Rebuilt before the processors start, which ask it.
        if (m_pipelineStatesLookupNeedsRebuild)
        {
            RebuildPipelineStatesLookup();
        }
        // A processor may deactivate the scene from its Activate: the processors after it then stay inactive
        // with the scene, rather than be started in a scene that has stopped.
        ForEachFeatureProcessor([this](FeatureProcessor& processor) {
            processor.m_deactivatedWithScene = false;
            processor.Activate();
            return m_activated;
        });
        if (!m_activated)
        {
            return;
        }
        m_dynamicDrawSystem = VQ::RttiCast<DynamicDrawSystem>(DynamicDrawInterface::Get());
    }

    void Scene::Deactivate()
    {
        // A deactivation asked from a processor's Deactivate is the one already under way.
        if (!m_activated || m_deactivating)
        {
            return;
        }
        // The tick's simulation may still be running the processors.
        WaitForSimulation();
        m_deactivating = true;
        ForEachFeatureProcessor([](FeatureProcessor& processor) {
            processor.m_deactivatedWithScene = true;
            processor.Deactivate();
            return true;
        });
        m_deactivating = false;
        m_cullingScene->Deactivate();
        m_activated = false;
        m_pipelineStatesLookup.clear();
        m_pipelineStatesLookupNeedsRebuild = true;
        m_dynamicDrawSystem = nullptr;
    }

    // Feature processors ------------------------------------------------------------------------------------------

    FeatureProcessor* Scene::EnableFeatureProcessor(const FeatureProcessorId& featureProcessorId)
    {
        if (FeatureProcessor* existing = GetFeatureProcessor(featureProcessorId))
        {
            VQ_Warning("Scene", false, "FeatureProcessor '%s' is already enabled for this scene. Will not re-enable.", featureProcessorId.GetCStr());
            return existing;
        }
        FeatureProcessorFactory* factory = FeatureProcessorFactory::Get();
        if (factory)
        {
            const VQ::Uuid interfaceTypeId = factory->GetFeatureProcessorInterfaceTypeId(featureProcessorId);
            if (!interfaceTypeId.IsNull())
            {
                if (FeatureProcessor* sameInterface = GetFeatureProcessor(interfaceTypeId))
                {
                    VQ_Error("Scene", false,
                        "FeatureProcessor '%s' is already enabled for this scene, which implements the same interface as %s. You cannot have "
                        "more than one implementation of the same feature processor interface in a scene.",
                        sameInterface->RTTI_GetTypeName(), featureProcessorId.GetCStr());
                    return sameInterface;
                }
            }
        }
        std::unique_ptr<FeatureProcessor> created = factory ? factory->CreateFeatureProcessor(featureProcessorId) : nullptr;
        if (!created)
        {
            VQ_Error("Scene", false,
                "FeatureProcessor '%s' could not be created. Check to make sure it has been registered with the FeatureProcessorFactory.",
                featureProcessorId.GetCStr());
            return nullptr;
        }
        FeatureProcessor* processor = created.get();
        const uint64_t addedAs = m_featureProcessorsAdded + 1;
        AddFeatureProcessor(std::move(created));
        // One that disables itself from its Activate is gone by now: handed out, it would be used after its deletion.
        return FindFeatureProcessor(processor, addedAs) != m_featureProcessors.end() ? processor : nullptr;
    }

    VQStd::vector<std::unique_ptr<FeatureProcessor>>::const_iterator Scene::FindFeatureProcessor(
        const FeatureProcessor* processor, uint64_t addedAs) const
    {
        return std::find_if(m_featureProcessors.begin(), m_featureProcessors.end(),
            [processor, addedAs](const auto& held) { return held.get() == processor && held->m_addedAs == addedAs; });
    }

    void Scene::AddFeatureProcessor(std::unique_ptr<FeatureProcessor> featureProcessor)
    {
        if (!featureProcessor)
        {
            VQ_Assert(false, "Scene::AddFeatureProcessor was given no feature processor");
            return;
        }
        featureProcessor->m_parentScene = this;
        featureProcessor->m_addedAs = ++m_featureProcessorsAdded;
        // In the list before it activates: what it looks up or enables from its Activate finds it there, rather
        // than a second processor of its name being made.
        FeatureProcessor* processor = featureProcessor.get();
        m_featureProcessors.push_back(std::move(featureProcessor));
        // One enabled while the scene deactivates would stay active in an inactive scene, and be activated again
        // with the scene.
        if (m_activated && !m_deactivating)
        {
            processor->Activate();
            MarkModifiablePipelinesForRebuild();
        }
    }

    void Scene::EnableAllFeatureProcessors()
    {
        if (FeatureProcessorFactory* factory = FeatureProcessorFactory::Get())
        {
            factory->EnableAllForScene(this);
        }
    }

    void Scene::DisableFeatureProcessor(const FeatureProcessorId& featureProcessorId)
    {
        auto found = std::find_if(m_featureProcessors.begin(), m_featureProcessors.end(),
            [&featureProcessorId](const auto& processor) { return VQ::Name(processor->RTTI_GetTypeName()) == featureProcessorId; });
        if (found == m_featureProcessors.end())
        {
            VQ_Warning("Scene", false, "FeatureProcessor '%s' is already disabled for this scene. Will not re-disable.", featureProcessorId.GetCStr());
            return;
        }
        // Not deactivated or deleted under the Simulate of the tick's simulation still in flight.
        WaitForSimulation();
        // Not when its deactivation is already under way: one that disables itself from its Deactivate, whoever
        // called it, would be deactivated a second time.
        if (m_activated && !(*found)->m_deactivatedWithScene)
        {
            FeatureProcessor* processor = found->get();
            const uint64_t addedAs = processor->m_addedAs;
            processor->m_deactivatedWithScene = true;
            processor->Deactivate();
            MarkModifiablePipelinesForRebuild();
            // Its deactivation may have enabled or disabled others: it is looked up again.
            const auto listed = FindFeatureProcessor(processor, addedAs);
            found = m_featureProcessors.begin() + (listed - m_featureProcessors.cbegin());
            if (found == m_featureProcessors.end())
            {
                return;
            }
        }
        // Deleted once out of the list: deleted inside the erase, its destructor would find the list half shifted,
        // with an empty slot where the next processor was.
        const std::unique_ptr<FeatureProcessor> removed = std::move(*found);
        m_featureProcessors.erase(found);
    }

    void Scene::DisableAllFeatureProcessors()
    {
        WaitForSimulation();
        // Also those of a scene that never ran, which may hold what they made before an activation; but not those
        // the scene's own deactivation already stopped.
        ForEachFeatureProcessor([](FeatureProcessor& processor) {
            if (!processor.m_deactivatedWithScene)
            {
                processor.m_deactivatedWithScene = true;
                processor.Deactivate();
            }
            return true;
        });
        // As in the destructor: out of the list first, so that a processor's destructor that looks the scene's
        // processors up finds none rather than the empty slots of those already deleted.
        FeatureProcessorList processors = std::move(m_featureProcessors);
        m_featureProcessors.clear();
        processors.clear();
    }

    FeatureProcessor* Scene::GetFeatureProcessor(const FeatureProcessorId& featureProcessorId) const
    {
        for (const auto& featureProcessor : m_featureProcessors)
        {
            if (VQ::Name(featureProcessor->RTTI_GetTypeName()) == featureProcessorId)
            {
                return featureProcessor.get();
            }
        }
        return nullptr;
    }

    FeatureProcessor* Scene::GetFeatureProcessor(const VQ::Uuid& featureProcessorTypeId) const
    {
        for (const auto& featureProcessor : m_featureProcessors)
        {
            if (featureProcessor->RTTI_IsTypeOf(featureProcessorTypeId))
            {
                return featureProcessor.get();
            }
        }
        return nullptr;
    }

    void Scene::VisitFeatureProcessor(VQStd::function<bool(FeatureProcessor&)> visitor) const
    {
        ForEachFeatureProcessor([&visitor](FeatureProcessor& processor) { return visitor(processor); });
    }

    void Scene::MarkModifiablePipelinesForRebuild()
    {
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            if (pipeline->GetDescriptor().m_allowModification)
            {
                pipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PassesAddedByFeatureProcessors);
            }
        }
    }

    void Scene::CheckRecreateRenderPipeline()
    {
        MarkModifiablePipelinesForRebuild();
    }

    // Render pipelines --------------------------------------------------------------------------------------------

    bool Scene::ChangeBeingTold::Replayed(SceneNotification* handler) const
    {
        return std::find(m_replayed.begin(), m_replayed.end(), handler) != m_replayed.end();
    }

    class Scene::TellingGuard
    {
    public:
        TellingGuard(Scene& scene, ChangeBeingTold& telling)
            : m_scene(scene)
            , m_telling(telling)
            , m_sceneLives(scene.m_lifetime)
        {
            m_telling.m_outer = std::exchange(m_scene.m_changeBeingTold, &m_telling);
        }
        ~TellingGuard()
        {
            if (!m_sceneLives.expired())
            {
                m_scene.m_changeBeingTold = m_telling.m_outer;
            }
        }
        TellingGuard(const TellingGuard&) = delete;
        TellingGuard& operator=(const TellingGuard&) = delete;

        bool SceneLives() const { return !m_sceneLives.expired(); }

    private:
        Scene& m_scene;
        ChangeBeingTold& m_telling;
        std::weak_ptr<const bool> m_sceneLives;
    };

    void Scene::SupersedeTellingsOf(const RenderPipeline* pipeline)
    {
        for (ChangeBeingTold* telling = m_changeBeingTold; telling; telling = telling->m_outer)
        {
            if (telling->m_kind != ChangeBeingTold::Kind::View && telling->m_pipeline == pipeline)
            {
                telling->m_superseded = true;
            }
        }
    }

    void Scene::AddRenderPipeline(RenderPipelinePtr pipeline)
    {
        if (!pipeline)
        {
            VQ_Assert(false, "Scene::AddRenderPipeline was given no pipeline");
            return;
        }
        if (pipeline->GetScene())
        {
            VQ_Assert(false, "Pipeline was added to another scene");
            return;
        }
        if (GetRenderPipeline(pipeline->GetId()))
        {
            VQ_Assert(false, "Pipeline with same name id is already added to this scene. Please set the pipeline with a different id");
            return;
        }
        pipeline->SetDrawFilterTags(m_drawFilterTagRegistry.get());
        m_pipelines.push_back(pipeline);
        SupersedeTellingsOf(pipeline.get());
        if (!m_defaultPipeline)
        {
            m_defaultPipeline = pipeline;
        }
        // The pipeline's root joins the pass hierarchy, and its queued passes are built at once.
        pipeline->OnAddedToScene(this);
        // Feature processors insert their passes into a built tree, and what they queue is built before the views are.
        pipeline->GetPassTree().ProcessQueuedChanges();
        TryApplyRenderPipelineChanges(pipeline.get());
        pipeline->GetPassTree().ProcessQueuedChanges();
        pipeline->BuildPipelineViews();
        RebuildPipelineStatesLookup();
        // A listener may take the pipeline out again: once its removal is told, its addition is told no more.
        if (pipeline->GetScene() != this)
        {
            return;
        }
        // A handler that a listener connects meanwhile is told of the addition by its replay; whether the running
        // notification would still reach it depends on where that listener stands, so it passes it by.
        ChangeBeingTold telling;
        telling.m_pipeline = pipeline.get();
        const TellingGuard guard(*this, telling);
        // The address is the scene's, which a listener may end.
        const VQ::Uuid id = m_id;
        SceneNotificationBus::Event(id,
            [&](SceneNotification* handler)
            {
                if (guard.SceneLives() && !telling.m_superseded && !telling.Replayed(handler))
                {
                    handler->OnPipelineAdded(pipeline);
                }
            });
        if (!guard.SceneLives() || pipeline->GetScene() != this || telling.m_superseded)
        {
            return;
        }
        telling.m_tellingChange = true;
        telling.m_replayed.clear();
        SceneNotificationBus::Event(id,
            [&](SceneNotification* handler)
            {
                if (guard.SceneLives() && !telling.m_superseded && !telling.Replayed(handler))
                {
                    handler->OnRenderPipelineChanged(pipeline.get(), SceneNotification::RenderPipelineChangeType::Added);
                }
            });
    }

    void Scene::TellPersistentViewChanged(RenderPipeline* pipeline, PipelineViewTag viewTag, ViewPtr view, ViewPtr previousView)
    {
        // A listener that changes a view from inside the telling of a view change would have the listeners after it
        // hear its change before the one it answers, and leave them with a view the pipeline no longer holds: its
        // change is told once the outermost telling's walk is over, in the order the changes were made.
        ChangeBeingTold* outermostView = nullptr;
        for (ChangeBeingTold* running = m_changeBeingTold; running; running = running->m_outer)
        {
            if (running->m_kind == ChangeBeingTold::Kind::View)
            {
                outermostView = running;
            }
        }
        if (outermostView)
        {
            outermostView->m_viewChangesMeanwhile.push_back(
                { pipeline, viewTag, std::move(view), std::move(previousView), outermostView->m_replayed.size() });
            return;
        }
        // A pipeline taken out of the scene, by a listener meanwhile, had its removal told: nothing more of it is.
        const std::weak_ptr<const bool> sceneLives = m_lifetime;
        const auto inScene = [this, &sceneLives](const RenderPipeline* told)
        {
            return !sceneLives.expired() &&
                std::any_of(m_pipelines.begin(), m_pipelines.end(), [told](const RenderPipelinePtr& held) { return held.get() == told; });
        };
        const VQ::Uuid id = m_id;
        // A handler that a listener connects meanwhile had the pipeline's views as they are now from its replay.
        ChangeBeingTold telling;
        telling.m_pipeline = pipeline;
        telling.m_kind = ChangeBeingTold::Kind::View;
        const TellingGuard guard(*this, telling);
        SceneNotificationBus::Event(id,
            [&](SceneNotification* handler)
            {
                if (!telling.Replayed(handler) && inScene(pipeline))
                {
                    handler->OnPipelinePersistentViewChanged(pipeline, viewTag, view, previousView);
                }
            });
        // Listeners that answer every change with another would keep this going for ever: past a bound it stops.
        constexpr std::size_t MaxChangesMeanwhile = 1024;
        for (std::size_t i = 0; i < telling.m_viewChangesMeanwhile.size() && !sceneLives.expired(); ++i)
        {
            if (i == MaxChangesMeanwhile)
            {
                VQ_Error("Scene", false, "The listeners of persistent view changes still change views after %zu changes; the rest are told no more",
                    MaxChangesMeanwhile);
                break;
            }
            // A copy: changes made while this one is told are added to the list.
            const ChangeBeingTold::ViewChange change = telling.m_viewChangesMeanwhile[i];
            if (!inScene(change.m_pipeline))
            {
                continue;
            }
            ChangeBeingTold meanwhile;
            meanwhile.m_pipeline = change.m_pipeline;
            meanwhile.m_kind = ChangeBeingTold::Kind::View;
            meanwhile.m_replayed.assign(telling.m_replayed.begin() + static_cast<std::ptrdiff_t>(change.m_replayedBefore), telling.m_replayed.end());
            const TellingGuard inner(*this, meanwhile);
            SceneNotificationBus::Event(id,
                [&](SceneNotification* handler)
                {
                    if (!meanwhile.Replayed(handler) && inScene(change.m_pipeline))
                    {
                        handler->OnPipelinePersistentViewChanged(change.m_pipeline, change.m_tag, change.m_view, change.m_previousView);
                    }
                });
        }
    }

    void Scene::TryApplyRenderPipelineChanges(RenderPipeline* pipeline)
    {
        if (!pipeline->GetDescriptor().m_allowModification || pipeline->m_wasModifiedByScene)
        {
            return;
        }
        pipeline->m_wasModifiedByScene = true;
        // Numbers another scene added its processors under say nothing of this one's.
        if (pipeline->m_partlyContributedBy != m_id)
        {
            pipeline->m_partialContributions.clear();
        }
        using Partial = RenderPipeline::PartialContribution;
        VQStd::vector<Partial>& partial = pipeline->m_partialContributions;
        // A processor may take the pipeline out of the scene from inside: those after it, told of the removal,
        // would be asked to build into a pipeline they believe gone. What was done is kept, so that the pipeline,
        // added again, is not left without the passes of the rest.
        const bool whole = ForEachFeatureProcessor(
            [this, pipeline, &partial](FeatureProcessor& processor)
            {
                const uint64_t addedAs = processor.m_addedAs;
                auto done = std::find_if(partial.begin(), partial.end(), [addedAs](const Partial& p) { return p.m_addedAs == addedAs; });
                if (done == partial.end())
                {
                    partial.push_back(Partial{ addedAs, false });
                    processor.ContributePipelinePasses(pipeline);
                    if (pipeline->GetScene() != this)
                    {
                        return false;
                    }
                    done = std::find_if(partial.begin(), partial.end(), [addedAs](const Partial& p) { return p.m_addedAs == addedAs; });
                }
                if (done->m_told)
                {
                    return true;
                }
                done->m_told = true;
                processor.OnPipelinePassesContributed(pipeline);
                return pipeline->GetScene() == this;
            });
        if (whole && pipeline->GetScene() == this)
        {
            partial.clear();
        }
        else
        {
            pipeline->m_partlyContributedBy = m_id;
            pipeline->m_wasModifiedByScene = false;
        }
        pipeline->GetPassTree().ProcessQueuedChanges();
    }

    void Scene::RemoveRenderPipeline(const RenderPipelineId& pipelineId, bool leavePipelineStateLookup)
    {
        auto found = std::find_if(m_pipelines.begin(), m_pipelines.end(), [&pipelineId](const auto& pipeline) { return pipeline->GetId() == pipelineId; });
        if (found == m_pipelines.end())
        {
            VQ_Assert(false, "Pipeline %s is not added to this Scene", pipelineId.GetCStr());
            return;
        }
        RenderPipelinePtr pipeline = *found;
        if (m_defaultPipeline == pipeline)
        {
            m_defaultPipeline = nullptr;
        }
        pipeline->ReleaseDrawFilterTags(m_drawFilterTagRegistry.get());
        pipeline->OnRemovedFromScene(this);
        m_pipelines.erase(found);
        SupersedeTellingsOf(pipeline.get());
        {
            // A handler that a listener connects meanwhile never heard of the pipeline: nothing of its removal is
            // told to it.
            ChangeBeingTold telling;
            telling.m_pipeline = pipeline.get();
            telling.m_kind = ChangeBeingTold::Kind::Removal;
            const TellingGuard guard(*this, telling);
            // The address is the scene's, which a listener may end.
            const VQ::Uuid id = m_id;
            SceneNotificationBus::Event(id,
                [&](SceneNotification* handler)
                {
                    if (guard.SceneLives() && !telling.m_superseded && !telling.Replayed(handler))
                    {
                        handler->OnPipelineRemoved(pipeline.get());
                    }
                });
            if (!guard.SceneLives())
            {
                return;
            }
            // A listener may put the pipeline back: once its addition is told, its removal is told no more.
            if (pipeline->GetScene() != this && !telling.m_superseded)
            {
                SceneNotificationBus::Event(id,
                    [&](SceneNotification* handler)
                    {
                        if (guard.SceneLives() && !telling.m_superseded && !telling.Replayed(handler))
                        {
                            handler->OnRenderPipelineChanged(pipeline.get(), SceneNotification::RenderPipelineChangeType::Removed);
                        }
                    });
            }
            if (!guard.SceneLives())
            {
                return;
            }
        }
        if (!m_defaultPipeline && !m_pipelines.empty())
        {
            m_defaultPipeline = m_pipelines.front();
        }
        if (!leavePipelineStateLookup)
        {
            RebuildPipelineStatesLookup();
        }
    }

    RenderPipelinePtr Scene::GetRenderPipeline(const RenderPipelineId& pipelineId) const
    {
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            if (pipeline->GetId() == pipelineId)
            {
                return pipeline;
            }
        }
        return nullptr;
    }

    bool Scene::SetDefaultRenderPipeline(const RenderPipelineId& pipelineId)
    {
        if (RenderPipelinePtr pipeline = GetRenderPipeline(pipelineId))
        {
            m_defaultPipeline = pipeline;
            return true;
        }
        return false;
    }

    RenderPipelinePtr Scene::FindRenderPipelineForWindow(NativeWindowHandle windowHandle, ViewType viewType) const
    {
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            if (pipeline->GetWindowHandle() == windowHandle && pipeline->GetViewType() == viewType)
            {
                return pipeline;
            }
        }
        return nullptr;
    }

    // Pipeline-state lookup ---------------------------------------------------------------------------------------

    void Scene::RebuildPipelineStatesLookup()
    {
        VQ_PROFILE_SCOPE(RPI, "Scene: RebuildPipelineStatesLookup");
        m_pipelineStatesLookup.clear();
        for (const RenderPipelinePtr& pipeline : m_pipelines)
        {
            std::deque<const ParentPass*> parents;
            if (pipeline->GetRootPass())
            {
                parents.push_back(pipeline->GetRootPass().get());
            }
            while (!parents.empty())
            {
                const ParentPass* parent = parents.front();
                parents.pop_front();
                for (const Ptr<Pass>& child : parent->GetChildren())
                {
                    if (const ParentPass* asParent = child->AsParent())
                    {
                        parents.push_back(asParent);
                        continue;
                    }
                    if (!child->HasDrawListTag())
                    {
                        continue;
                    }
                    RasterPass* rasterPass = VQ::RttiCast<RasterPass>(child.get());
                    if (!rasterPass)
                    {
                        continue;
                    }
                    const PipelineStateData data{ rasterPass->GetRenderAttachmentConfiguration(), rasterPass->GetMultisampleState() };
                    PipelineStateList& states = m_pipelineStatesLookup[rasterPass->GetDrawListTag()];
                    auto equal = std::find(states.begin(), states.end(), data);
                    if (equal == states.end())
                    {
                        states.push_back(data);
                        equal = states.end() - 1;
                    }
                    rasterPass->SetPipelineStateDataIndex(static_cast<uint32_t>(equal - states.begin()));
                }
            }
        }
        m_pipelineStatesLookupNeedsRebuild = false;
        // A listener that rebuilds from inside the telling has its lookup told once the walk is over, and only when
        // it differs from the one told: told from inside, each rebuild would go one call deeper, and a listener that
        // changes the passes on every rebuild would never come back.
        if (m_lookupBeingTold)
        {
            return;
        }
        // Listeners that answer every rebuild with another lookup would keep this going for ever: past a bound it stops.
        constexpr std::size_t MaxTellings = 1024;
        for (std::size_t tellings = 0;; ++tellings)
        {
            if (tellings == MaxTellings)
            {
                VQ_Error("Scene", false, "The listeners of the pipeline-state lookup still change it after %zu tellings; the rest are told no more",
                    MaxTellings);
                return;
            }
            const VQStd::map<VQ::RHI::DrawListTag, PipelineStateList> told = m_pipelineStatesLookup;
            m_lookupBeingTold = &told;
            // The address is the scene's, which a listener may end; the listeners after it hear of the rebuild.
            const std::weak_ptr<const bool> sceneLives = m_lifetime;
            const VQ::Uuid id = m_id;
            SceneNotificationBus::Event(id, &SceneNotification::OnPipelineStateLookupRebuilt);
            if (sceneLives.expired())
            {
                return;
            }
            m_lookupBeingTold = nullptr;
            if (told == m_pipelineStatesLookup)
            {
                return;
            }
        }
    }

    void Scene::PipelineStateLookupNeedsRebuild()
    {
        m_pipelineStatesLookupNeedsRebuild = true;
    }

    bool Scene::ConfigurePipelineState(VQ::RHI::DrawListTag drawListTag, VQ::RHI::PipelineStateDescriptorForDraw& outPipelineState) const
    {
        auto found = m_pipelineStatesLookup.find(drawListTag);
        if (found == m_pipelineStatesLookup.end())
        {
            return false;
        }
        const PipelineStateList& states = found->second;
        if (states.size() != 1)
        {
            VQ::Name tagName;
            if (VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get(); rhi && rhi->GetDrawListTagRegistry())
            {
                tagName = rhi->GetDrawListTagRegistry()->GetName(drawListTag);
            }
            VQ_Error("RPI", false,
                "Scene::ConfigurePipelineState called for drawListTag [%s] which has [%zu] different pipeline states.Using first pipeline "
                "state by default.",
                tagName.GetCStr(), states.size());
            if (states.empty())
            {
                VQ_Assert(false, "Scene::ConfigurePipelineState called for drawListTag [%s] which has [%zu] pipeline states.", tagName.GetCStr(),
                    states.size());
                return false;
            }
        }
        outPipelineState.m_renderAttachmentConfiguration = states.front().m_renderAttachmentConfiguration;
        outPipelineState.m_renderStates.m_multisampleState = states.front().m_multisampleState;
        return true;
    }

    const Scene::PipelineStateList& Scene::GetPipelineStates(VQ::RHI::DrawListTag drawListTag) const
    {
        static const PipelineStateList empty;
        auto found = m_pipelineStatesLookup.find(drawListTag);
        return found == m_pipelineStatesLookup.end() ? empty : found->second;
    }

    bool Scene::HasOutputForPipelineState(VQ::RHI::DrawListTag drawListTag) const
    {
        return m_pipelineStatesLookup.find(drawListTag) != m_pipelineStatesLookup.end();
    }

    // Scene shader resource group ---------------------------------------------------------------------------------

    VQ::RHI::ShaderResourceGroup* Scene::GetRHIShaderResourceGroup() const
    {
        return m_srg ? m_srg->GetRHIShaderResourceGroup() : nullptr;
    }

    void Scene::ConnectEvent(PrepareSceneSrgEvent::Handler& handler)
    {
        handler.Connect(m_prepareSrgEvent);
    }

    void Scene::PrepareSceneSrg()
    {
        // A handler that prepares the group again from its own preparation would be offered the group from inside
        // its own call, and again from that one, without end: the preparation under way is the one it asked for.
        if (!m_srg || m_preparingSrg)
        {
            return;
        }
        m_preparingSrg = true;
        if (m_timeInputIndex.ValidateOrFindConstantIndex(m_srg->GetLayout()))
        {
            m_srg->SetConstant(m_timeInputIndex.GetConstantIndex(), m_simulationTime);
        }
        if (m_prevTimeInputIndex.ValidateOrFindConstantIndex(m_srg->GetLayout()))
        {
            m_srg->SetConstant(m_prevTimeInputIndex.GetConstantIndex(), m_prevSimulationTime);
        }
        m_prepareSrgEvent.Signal(m_srg.get());
        m_preparingSrg = false;
        m_srg->Compile();
    }

    void Scene::UpdateSrgs()
    {
        if (!m_activated)
        {
            return;
        }
        PrepareSceneSrg();
        for (const ViewPtr& view : m_renderPacket.m_views)
        {
            view->UpdateSrg();
        }
    }

    // Registries and replay ---------------------------------------------------------------------------------------

    VQ::RHI::TagBitRegistry<uint32_t>& Scene::GetViewTagBitRegistry()
    {
        if (!m_viewTagBitRegistry)
        {
            m_viewTagBitRegistry = VQ::RHI::TagBitRegistry<uint32_t>::Create();
        }
        return *m_viewTagBitRegistry;
    }

    void Scene::OnSceneNotificationHandlerConnected(SceneNotification* handler)
    {
        for (ChangeBeingTold* telling = m_changeBeingTold; telling; telling = telling->m_outer)
        {
            if (telling->m_kind != ChangeBeingTold::Kind::Addition)
            {
                telling->m_replayed.push_back(handler);
            }
        }
        // The handler is connected already and may add or remove pipelines while it listens: the replay walks
        // the pipelines of the moment it connected, skips those gone since, and leaves later ones to the live
        // notifications it hears itself.
        const VQStd::vector<RenderPipelinePtr> pipelines = m_pipelines;
        for (const RenderPipelinePtr& pipeline : pipelines)
        {
            if (pipeline->GetScene() != this)
            {
                continue;
            }
            // A pipeline whose addition is being told: the handler hears now what has been told and what is being
            // told, and from the notifications still to come the rest.
            ChangeBeingTold* telling = m_changeBeingTold;
            while (telling && (telling->m_kind != ChangeBeingTold::Kind::Addition || telling->m_pipeline != pipeline.get()))
            {
                telling = telling->m_outer;
            }
            handler->OnPipelineAdded(pipeline);
            if (pipeline->GetScene() != this)
            {
                continue;
            }
            if (!telling || telling->m_tellingChange)
            {
                handler->OnRenderPipelineChanged(pipeline.get(), SceneNotification::RenderPipelineChangeType::Added);
            }
            if (telling)
            {
                telling->m_replayed.push_back(handler);
            }
            // Its views as they are now; a view the handler sets meanwhile reaches it live.
            const RenderPipeline::PipelineViewMap views = pipeline->GetPipelineViews();
            for (const auto& [tag, record] : views)
            {
                if (record.m_type == PipelineViewType::Persistent && record.m_views.size() == 1)
                {
                    handler->OnPipelinePersistentViewChanged(pipeline.get(), tag, record.m_views.front(), nullptr);
                }
            }
        }
    }
} // namespace VQ::RPI
