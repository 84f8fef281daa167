#pragma once
// The two buses of a renderer scene, both addressed by the scene's id.
// SceneRequest has one handler per address, the scene itself. SceneNotification
// has many: the scene and its render pipelines announce pipeline changes and the
// frame's prepare phase there. A handler that connects is first given, alone,
// a replay of the scene's current pipelines and persistent views (the scene
// answers OnSceneNotificationHandlerConnected), so a late listener sees the same
// state as an early one. No bus mutex: all of it runs on the thread that ticks
// the pipeline system.

#include <Lumora/RPI.Public/View.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>

#include <memory>

namespace VQ::RPI
{
    class RenderPipeline;
    using RenderPipelinePtr = std::shared_ptr<RenderPipeline>;
    //! Names a group of views inside a render pipeline.
    using PipelineViewTag = VQ::Name;

    class SceneNotification;

    class SceneRequest : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;

        //! Replays the scene's pipelines and persistent views to that handler only.
        virtual void OnSceneNotificationHandlerConnected(SceneNotification* handler) = 0;
        //! The scene rebuilds its pipeline-state lookup at the next render preparation.
        virtual void PipelineStateLookupNeedsRebuild() = 0;

    protected:
        ~SceneRequest() = default;
    };

    using SceneRequestBus = VQ::EBus<SceneRequest>;

    //! Asks the scene at the address to replay its state to the handler that just connected.
    struct SceneNotificationConnectionPolicy
    {
        template<class Interface, class BusIdType>
        static void Connect(Interface* handler, const BusIdType& sceneId)
        {
            SceneRequestBus::Event(sceneId, &SceneRequest::OnSceneNotificationHandlerConnected, handler);
        }
    };

    class SceneNotification : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::Uuid;
        using ConnectionPolicy = SceneNotificationConnectionPolicy;

        enum class RenderPipelineChangeType
        {
            Added = 0,
            PassesChanged = 1,
            Removed = 2,
        };

        virtual void OnPipelineAdded([[maybe_unused]] RenderPipelinePtr pipeline) {}
        virtual void OnPipelinePassesRebuilt([[maybe_unused]] RenderPipeline* pipeline) {}
        virtual void OnPipelineRemoved([[maybe_unused]] RenderPipeline* pipeline) {}
        virtual void OnRenderPipelineChanged([[maybe_unused]] RenderPipeline* pipeline, [[maybe_unused]] RenderPipelineChangeType changeType) {}
        virtual void OnPipelinePersistentViewChanged([[maybe_unused]] RenderPipeline* pipeline, [[maybe_unused]] PipelineViewTag viewTag,
            [[maybe_unused]] ViewPtr newView, [[maybe_unused]] ViewPtr previousView)
        {
        }
        virtual void OnPipelineStateLookupRebuilt() {}
        virtual void OnBeginPrepareRender() {}
        virtual void OnEndPrepareRender() {}

    protected:
        ~SceneNotification() = default;
    };

    using SceneNotificationBus = VQ::EBus<SceneNotification>;
} // namespace VQ::RPI
