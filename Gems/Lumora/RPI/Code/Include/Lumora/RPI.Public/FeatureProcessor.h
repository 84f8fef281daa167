#pragma once
// A renderer feature that lives in a scene (meshes, lights and the like).
// The scene owns its processors, activates them with itself and calls them
// every frame: Simulate in the simulation tick (possibly on job workers, all
// processors at once), then, while preparing the render, CollectTransientViews
// on the main thread, Render on job workers concurrently with culling,
// OnEndCulling once the views' lists are complete, and OnFrameEnd. A processor
// also hears the scene's notifications it overrides. Render submits draw
// packets and visible objects to the packet's views, which accept them from
// many threads at once.

#include <Lumora/RPI.Public/SceneBus.h>
#include <Lumora/RPI.Public/View.h>

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/FrameSchedulerDescriptor.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <utility>

namespace VQ
{
    class Job;
}

namespace VQ::RPI
{
    class CullingScene;
    class Scene;

    //! A feature processor's type name.
    using FeatureProcessorId = VQ::Name;

    class FeatureProcessor : public SceneNotificationBus::Handler
    {
    public:
        VQ_RTTI(FeatureProcessor, "{B8027170-C65C-4237-964D-B557FC9D7575}")

        //! Filled by nobody in the scene; processors read what their host put there.
        struct SimulatePacket
        {
            //! The simulate job itself, so that the processor can hang further jobs on it; null inline and in
            //! task-graph mode.
            VQ::Job* m_parentJob = nullptr;
        };

        struct RenderPacket
        {
            VQStd::vector<ViewPtr> m_views;
            //! Every draw-list tag used by any view of the scene so far.
            VQ::RHI::DrawListMask m_drawListMask;
            VQ::RHI::JobPolicy m_jobPolicy = VQ::RHI::JobPolicy::Serial;
            CullingScene* m_cullingScene = nullptr;
        };

        //! The scene's persistent views ordered by address, each once, with the union of its pipelines' draw-list masks.
        using PersistentViewMap = VQStd::map<ViewPtr, VQ::RHI::DrawListMask>;
        struct PrepareViewsPacket
        {
            PersistentViewMap m_persistentViews;
        };
        using TransientViewList = VQStd::vector<std::pair<PipelineViewTag, ViewPtr>>;

        FeatureProcessor() = default;
        FeatureProcessor(const FeatureProcessor&) = delete;
        FeatureProcessor& operator=(const FeatureProcessor&) = delete;
        virtual ~FeatureProcessor() = default;

        Scene* GetParentScene() const { return m_parentScene; }

        //! Connects to the scene notifications of the parent scene; nothing without a parent scene or with a null id.
        void EnableSceneNotification();
        //! Nothing when not connected.
        void DisableSceneNotification();

        virtual void Activate() = 0;
        virtual void Deactivate() = 0;
        virtual void OnPipelinePassesContributed([[maybe_unused]] RenderPipeline* pipeline) {}
        //! Called once per modifiable pipeline added to the scene, so that the processor can insert its passes.
        virtual void ContributePipelinePasses([[maybe_unused]] RenderPipeline* pipeline) {}
        virtual void CollectTransientViews([[maybe_unused]] const PrepareViewsPacket& packet, [[maybe_unused]] TransientViewList& transientViews) {}
        virtual void Simulate(const SimulatePacket& packet) = 0;
        virtual void Render(const RenderPacket& packet) = 0;
        virtual void OnEndCulling([[maybe_unused]] const RenderPacket& packet) {}
        virtual void OnFrameEnd() {}

    private:
        friend class Scene;
        Scene* m_parentScene = nullptr;
        //! Counts the scene's additions: the scene's walks tell a new processor from one gone at the same address.
        uint64_t m_addedAs = 0;
        //! A deactivation by the scene (its own, a disabling, disabling all) reached it and no activation since:
        //! disabling it, also from inside that Deactivate, must not deactivate it twice.
        bool m_deactivatedWithScene = false;
    };
} // namespace VQ::RPI
