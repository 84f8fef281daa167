#pragma once
// A renderer scene: the unit the pipeline system ticks. It owns its feature
// processors and its culling and visibility scenes, holds the render
// pipelines that draw it, keeps the scene shader resource group with the
// scene's time constants, and a lookup from draw-list tag to the formats and
// multisample states of the raster passes that draw that tag (so that
// dynamic draws build matching pipeline states). It answers the scene
// request bus at its id and announces pipeline changes and its frame phases
// on the scene notification bus there.
//
// Frame: Simulate (the simulation tick; with a parallel policy the feature
// processors may still be simulating when it returns), PrepareRender (waits
// for that simulation, gathers the pipelines' views, lets the feature
// processors and culling fill them from job or task-graph workers, and
// finalises and sorts their draw lists before it returns), OnFrameEnd.
// Jobs are used unless the task graph is active ("cl_activateTaskGraph"),
// sampled at every Simulate. Everything else runs on the thread that ticks
// the pipeline system.
//
// Activation and pipeline addition apply the queued pass changes at once
// (the pass system's own queue, and the pipeline's pass tree), so a scene's
// passes are built before its feature processors and views use them.

#include <Lumora/RPI.Public/Culling/CullingScene.h>
#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/SceneBus.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RPI.Reflect/System/SceneDescriptor.h>

#include <Lumora/RHI/FrameSchedulerDescriptor.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI/TagBitRegistry.h>
#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <memory>

namespace VQ
{
    class JobCompletion;
    class TaskGraphEvent;
} // namespace VQ

namespace VqFramework
{
    class IVisibilityScene;
}

namespace VQ::RPI
{
    class DynamicDrawSystem;
    class Scene;
    using ScenePtr = std::shared_ptr<Scene>;

    class Scene final : public SceneRequestBus::Handler
    {
    public:
        VQ_RTTI(Scene, "{29860D3E-D57E-41D9-8624-C39604EF2973}")
        VQ_CLASS_ALLOCATOR(Scene, VQ::SystemAllocator)

        //! The formats and multisample state that the raster passes of one draw-list tag draw with.
        struct PipelineStateData
        {
            VQ::RHI::RenderAttachmentConfiguration m_renderAttachmentConfiguration;
            VQ::RHI::MultisampleState m_multisampleState;

            bool operator==(const PipelineStateData& other) const
            {
                return m_multisampleState == other.m_multisampleState &&
                    m_renderAttachmentConfiguration.IsEqual(other.m_renderAttachmentConfiguration, false);
            }
        };
        using PipelineStateList = VQStd::vector<PipelineStateData>;
        using PrepareSceneSrgEvent = VQ::Event<ShaderResourceGroup*>;

        static ScenePtr CreateScene(const SceneDescriptor& sceneDescriptor);
        //! Null, with the error reported, when the asset does not load or holds no scene descriptor.
        static ScenePtr CreateSceneFromAsset(VQ::Data::Asset<AnyAsset> sceneAsset);
        //! The renderer scene kept (as a ScenePtr subsystem) by the framework scene that holds the entity context.
        static Scene* GetSceneForEntityContextId(const VQ::Uuid& entityContextId);
        //! As GetSceneForEntityContextId, for the context that owns the entity; null for an entity no context owns.
        static Scene* GetSceneForEntityId(const VQ::EntityId& entityId);

        Scene();
        ~Scene();
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        void Activate();
        void Deactivate();
        bool IsActivated() const { return m_activated; }

        // Feature processors ------------------------------------------------------------------------------------

        //! The new processor, or the one already enabled under the id or its interface; null when it cannot be made.
        FeatureProcessor* EnableFeatureProcessor(const FeatureProcessorId& featureProcessorId);
        void EnableAllFeatureProcessors();
        void DisableFeatureProcessor(const FeatureProcessorId& featureProcessorId);
        //! Deactivates every processor (also in a scene never activated), then deletes them all.
        void DisableAllFeatureProcessors();
        FeatureProcessor* GetFeatureProcessor(const FeatureProcessorId& featureProcessorId) const;
        //! The first processor of that type or deriving from it (an interface).
        FeatureProcessor* GetFeatureProcessor(const VQ::Uuid& featureProcessorTypeId) const;
        template<class T>
        T* GetFeatureProcessor() const
        {
            return static_cast<T*>(GetFeatureProcessor(T::RTTI_Type()));
        }
        //! Stops after the first call that returns false.
        void VisitFeatureProcessor(VQStd::function<bool(FeatureProcessor&)> visitor) const;
        void AddFeatureProcessor(std::unique_ptr<FeatureProcessor> featureProcessor);

        // Render pipelines --------------------------------------------------------------------------------------

        //! Refused (asserted) for a pipeline already in a scene and for an id already used in this one.
        void AddRenderPipeline(RenderPipelinePtr pipeline);
        //! The lookup is rebuilt unless the caller leaves it alone (it will rebuild it later).
        void RemoveRenderPipeline(const RenderPipelineId& pipelineId, bool leavePipelineStateLookup = false);
        RenderPipelinePtr GetRenderPipeline(const RenderPipelineId& pipelineId) const;
        const VQStd::vector<RenderPipelinePtr>& GetRenderPipelines() const { return m_pipelines; }
        //! Sends OnPipelinePersistentViewChanged for a pipeline of this scene (its pipelines tell their view changes
        //! through here); a handler connected meanwhile had the view from its replay and is passed by.
        void TellPersistentViewChanged(RenderPipeline* pipeline, PipelineViewTag viewTag, ViewPtr view, ViewPtr previousView);
        //! Pipelines rendered by the last render preparation.
        uint16_t GetActiveRenderPipelines() const { return m_numActiveRenderPipelines; }
        //! False, keeping the old default, when no pipeline has the id.
        bool SetDefaultRenderPipeline(const RenderPipelineId& pipelineId);
        RenderPipelinePtr GetDefaultRenderPipeline() const { return m_defaultPipeline; }
        RenderPipelinePtr FindRenderPipelineForWindow(NativeWindowHandle windowHandle, ViewType viewType) const;
        //! Lets the feature processors add their passes, once per modifiable pipeline.
        void TryApplyRenderPipelineChanges(RenderPipeline* pipeline);
        //! Asks every modifiable pipeline to rebuild its passes.
        void CheckRecreateRenderPipeline();

        // Pipeline-state lookup ---------------------------------------------------------------------------------

        void RebuildPipelineStatesLookup();
        void PipelineStateLookupNeedsRebuild() override;
        //! Copies the tag's formats and multisample state into the descriptor; false, leaving it alone, for a tag
        //! no raster pass draws. A tag drawn with several states gets the first, with an error.
        bool ConfigurePipelineState(VQ::RHI::DrawListTag drawListTag, VQ::RHI::PipelineStateDescriptorForDraw& outPipelineState) const;
        //! Empty for a tag no raster pass draws.
        const PipelineStateList& GetPipelineStates(VQ::RHI::DrawListTag drawListTag) const;
        bool HasOutputForPipelineState(VQ::RHI::DrawListTag drawListTag) const;

        // Scene shader resource group -----------------------------------------------------------------------------

        VQ::Data::Instance<ShaderResourceGroup> GetShaderResourceGroup() const { return m_srg; }
        //! Null without a scene group.
        VQ::RHI::ShaderResourceGroup* GetRHIShaderResourceGroup() const;
        //! The handler hears every frame's scene group before it is compiled, to write its constants.
        void ConnectEvent(PrepareSceneSrgEvent::Handler& handler);
        void PrepareSceneSrg();
        void UpdateSrgs();

        // Registries and getters --------------------------------------------------------------------------------

        //! Made on first request; the same registry afterwards.
        VQ::RHI::TagBitRegistry<uint32_t>& GetViewTagBitRegistry();
        VQ::RHI::Ptr<DrawFilterTagRegistry> GetDrawFilterTagRegistry() const { return m_drawFilterTagRegistry; }
        const VQ::Uuid& GetId() const { return m_id; }
        VQ::Name GetName() const { return m_name; }
        VqFramework::IVisibilityScene* GetVisibilityScene() const { return m_visibilityScene; }
        CullingScene* GetCullingScene() const { return m_cullingScene; }
        const FeatureProcessor::RenderPacket& GetRenderPacket() const { return m_renderPacket; }

        // Frame -------------------------------------------------------------------------------------------------

        void Simulate(VQ::RHI::JobPolicy jobPolicy, float simulationTime);
        //! The time has no effect; it is taken for symmetry with Simulate.
        void PrepareRender(VQ::RHI::JobPolicy jobPolicy, float time);
        void OnFrameEnd();
        void WaitAndCleanTGEvent();
        void WaitAndCleanCompletionJob(VQ::JobCompletion*& completionJob);

    private:
        // SceneRequest
        void OnSceneNotificationHandlerConnected(SceneNotification* handler) override;

        void MarkModifiablePipelinesForRebuild();
        //! Walks the processors on the thread that owns the scene; the calls may enable or disable processors.
        template<class Call>
        bool ForEachFeatureProcessor(Call&& call) const;
        //! The list's entry of the processor added under that number; the end when it was disabled meanwhile, also
        //! when one enabled since has taken its place in memory.
        VQStd::vector<std::unique_ptr<FeatureProcessor>>::const_iterator FindFeatureProcessor(
            const FeatureProcessor* processor, uint64_t addedAs) const;
        void WaitForSimulation();
        void SimulateTaskGraph();
        void SimulateJobs();
        void CollectDrawPacketsTaskGraph();
        void CollectDrawPacketsJobs();
        void FinalizeDrawListsTaskGraph();
        void FinalizeDrawListsJobs();

        VQStd::vector<std::unique_ptr<FeatureProcessor>> m_featureProcessors;
        VQStd::vector<RenderPipelinePtr> m_pipelines;
        std::unique_ptr<VQ::TaskGraphEvent> m_simulationFinishedTGEvent;
        VQ::JobCompletion* m_simulationCompletion = nullptr;
        VqFramework::IVisibilityScene* m_visibilityScene = nullptr;
        CullingScene* m_cullingScene = nullptr;
        FeatureProcessor::SimulatePacket m_simulatePacket;
        FeatureProcessor::RenderPacket m_renderPacket;
        VQ::Data::Instance<ShaderResourceGroup> m_srg;
        PrepareSceneSrgEvent m_prepareSrgEvent;
        VQ::Uuid m_id;
        VQ::Name m_name;
        bool m_activated = false;
        //! While the processors are deactivated: one enabled meanwhile waits for the scene's next activation.
        bool m_deactivating = false;
        //! Set while the scene group is offered to its preparation handlers.
        bool m_preparingSrg = false;
        uint64_t m_featureProcessorsAdded = 0;
        bool m_taskGraphActive = false;
        RenderPipelinePtr m_defaultPipeline;
        bool m_pipelineStatesLookupNeedsRebuild = false;
        VQStd::map<VQ::RHI::DrawListTag, PipelineStateList> m_pipelineStatesLookup;
        //! The lookup whose rebuild is being told, while it is; null otherwise. A rebuild meanwhile is told after it.
        const VQStd::map<VQ::RHI::DrawListTag, PipelineStateList>* m_lookupBeingTold = nullptr;
        //! The registered dynamic draw service while activated; null otherwise.
        DynamicDrawSystem* m_dynamicDrawSystem = nullptr;
        VQ::RHI::Ptr<VQ::RHI::TagBitRegistry<uint32_t>> m_viewTagBitRegistry;
        VQ::RHI::Ptr<DrawFilterTagRegistry> m_drawFilterTagRegistry;
        VQ::RHI::ShaderInputNameIndex m_timeInputIndex = "m_time";
        float m_simulationTime = 0.0f;
        VQ::RHI::ShaderInputNameIndex m_prevTimeInputIndex = "m_prevTime";
        float m_prevSimulationTime = 0.0f;
        uint16_t m_numActiveRenderPipelines = 0;

        //! A pipeline whose addition, removal or persistent view change is being told, the notification being sent,
        //! and the handlers that connected meanwhile: their replay told them the scene as it is, so the notifications
        //! of that change pass them by (of an addition, those already under way).
        struct ChangeBeingTold
        {
            enum class Kind
            {
                Addition,
                Removal,
                View,
            };
            //! A view change made from inside the telling of another, told after it, and how many handlers had
            //! been replayed when it was made: those replayed later heard its outcome from their replay.
            struct ViewChange
            {
                RenderPipeline* m_pipeline = nullptr;
                PipelineViewTag m_tag;
                ViewPtr m_view;
                ViewPtr m_previousView;
                std::size_t m_replayedBefore = 0;
            };
            RenderPipeline* m_pipeline = nullptr;
            Kind m_kind = Kind::Addition;
            bool m_tellingChange = false;
            //! Of an addition or removal: the pipeline was taken out or put back by a listener meanwhile, which
            //! told every listener; the rest of this telling would leave those after it believing the opposite.
            bool m_superseded = false;
            VQStd::vector<SceneNotification*> m_replayed;
            ChangeBeingTold* m_outer = nullptr;
            //! Of the outermost view change being told only.
            VQStd::vector<ViewChange> m_viewChangesMeanwhile;

            bool Replayed(SceneNotification* handler) const;
        };
        //! Makes `telling` the innermost change being told until the guard ends.
        class TellingGuard;
        //! The additions and removals of `pipeline` being told end: it has just been added or removed again.
        void SupersedeTellingsOf(const RenderPipeline* pipeline);
        //! The innermost change being told; a listener may make another change from inside.
        ChangeBeingTold* m_changeBeingTold = nullptr;
        //! Expires with the scene: a listener may let go of the last reference to the scene it is told of, and the call
        //! that told it must then touch the scene no more.
        std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
    };
} // namespace VQ::RPI
