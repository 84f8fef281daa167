#pragma once
// The renderer's side of one on-screen viewport: it ties a native window
// (through its window context) to a render scene, holds the viewport's view
// group, keeps for each view slot the scene's render pipeline that draws into
// the window, and makes that pipeline render the group's view. It answers the
// framework's viewport requests for the camera of its default view, follows
// the window's size and DPI changes, and publishes its own changes as events.
//
// Made and registered by the viewport context manager, which holds it only
// weakly and moves view groups onto it. Its destruction takes its window's
// pipelines out of their scene and unregisters it. The size is never below
// 1 × 1. Runs on the thread that owns the window; no lock.

#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/SceneBus.h>
#include <Lumora/RPI.Public/ViewGroup.h>
#include <Lumora/RPI.Public/ViewportContextBus.h>
#include <Lumora/RPI.Public/WindowContext.h>

#include <VqFramework/Render/ViewportRequestBus.h>
#include <VqFramework/Viewport/ViewportId.h>
#include <VqFramework/Windowing/WindowBus.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>

#include <array>
#include <cstddef>
#include <memory>

namespace VQ::RPI
{
    class Scene;
    class ViewportContextManager;
    using ScenePtr = std::shared_ptr<Scene>;

    class ViewportContext final
        : public SceneNotificationBus::Handler
        , public VqFramework::WindowNotificationBus::Handler
        , public VqFramework::ViewportRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(ViewportContext, VQ::SystemAllocator);

        using SizeChangedEvent = VQ::Event<VqFramework::WindowSize>;
        using ScalarChangedEvent = VQ::Event<float>;
        using SceneChangedEvent = VQ::Event<ScenePtr>;
        using PipelineChangedEvent = VQ::Event<RenderPipelinePtr>;
        using ViewChangedEvent = VQ::Event<ViewPtr>;
        using ViewportIdEvent = VQ::Event<VqFramework::ViewportId>;
        using MatrixChangedEvent = ViewGroup::MatrixChangedEvent;

        //! Initialises a window context for the window and takes the window's render resolution and DPI scaling
        //! factor (1 × 1 and 1 when no window answers); the view group starts initialised and empty, then the
        //! scene is set (filling the group from the scene's pipelines for this window).
        ViewportContext(ViewportContextManager* manager, VqFramework::ViewportId id, const VQ::Name& name, RHI::Device& device,
            VqFramework::NativeWindowHandle nativeWindow, ScenePtr renderScene);
        //! Signals the about-to-be-destroyed event, takes the window's pipelines out of their scene, unregisters
        //! from the manager and shuts the window context down.
        ~ViewportContext() override;
        ViewportContext(const ViewportContext&) = delete;
        ViewportContext& operator=(const ViewportContext&) = delete;

        VqFramework::ViewportId GetId() const { return m_id; }
        VQ::Name GetName() const { return m_name; }
        VqFramework::NativeWindowHandle GetWindowHandle() const { return m_windowContext->GetWindowHandle(); }
        WindowContextSharedPtr GetWindowContext() const { return m_windowContext; }
        ScenePtr GetRenderScene() const { return m_renderScene; }
        ViewGroupPtr GetViewGroup() const { return m_viewGroup; }
        //! The group's default view, or null.
        ViewPtr GetDefaultView() const { return GetStereoscopicView(ViewType::Default); }
        //! The group's view of the slot, or null.
        ViewPtr GetStereoscopicView(ViewType viewType) const { return m_viewGroup ? m_viewGroup->GetView(viewType) : nullptr; }
        VqFramework::WindowSize GetViewportSize() const { return m_viewportSize; }
        float GetDpiScalingFactor() const { return m_viewportDpiScalingFactor; }
        //! The pipeline that renders the default view, or null.
        RenderPipelinePtr GetCurrentPipeline() const { return m_currentPipelines[static_cast<size_t>(ViewType::Default)]; }

        //! Moves the group's views into the new scene's pipelines for this window; the same scene only signals
        //! the scene-changed event again.
        void SetRenderScene(ScenePtr scene);
        //! Hands each of the group's views to the pipeline of its slot and republishes its matrices.
        void SetViewGroup(ViewGroupPtr viewGroup);
        //! Makes the window's pipelines render in the next tick (the XR system decides for its own).
        void RenderTick();

        void ConnectSizeChangedHandler(SizeChangedEvent::Handler& handler) { handler.Connect(m_sizeChangedEvent); }
        void ConnectDpiScalingFactorChangedHandler(ScalarChangedEvent::Handler& handler) { handler.Connect(m_dpiScalingFactorChangedEvent); }
        void ConnectViewMatrixChangedHandler(MatrixChangedEvent::Handler& handler, ViewType viewType = ViewType::Default)
        {
            m_viewGroup->ConnectViewMatrixChangedEvent(handler, viewType);
        }
        void ConnectProjectionMatrixChangedHandler(MatrixChangedEvent::Handler& handler, ViewType viewType = ViewType::Default)
        {
            m_viewGroup->ConnectProjectionMatrixChangedEvent(handler, viewType);
        }
        void ConnectSceneChangedHandler(SceneChangedEvent::Handler& handler) { handler.Connect(m_sceneChangedEvent); }
        void ConnectCurrentPipelineChangedHandler(PipelineChangedEvent::Handler& handler) { handler.Connect(m_currentPipelineChangedEvent); }
        void ConnectDefaultViewChangedHandler(ViewChangedEvent::Handler& handler)
        {
            handler.Connect(m_defaultViewChangedEvents[static_cast<size_t>(ViewType::Default)]);
        }
        void ConnectAboutToBeDestroyedHandler(ViewportIdEvent::Handler& handler) { handler.Connect(m_aboutToBeDestroyedEvent); }

        // SceneNotification
        void OnRenderPipelineChanged(RenderPipeline* pipeline, RenderPipelineChangeType changeType) override;
        void OnBeginPrepareRender() override;
        void OnEndPrepareRender() override;

        // WindowNotifications
        //! Signals when either side differs from the stored size (compared before a 0 is raised to 1).
        void OnResolutionChanged(uint32_t width, uint32_t height) override;
        //! Stores and signals without comparing (a listener setting the held factor again is not told again).
        void OnDpiScaleFactorChanged(float dpiScaleFactor) override;

        // ViewportRequests, on the default view; without one the getters answer identity and the setters do nothing.
        const VQ::Matrix4x4& GetCameraViewMatrix() const override;
        VQ::Matrix3x4 GetCameraViewMatrixAsMatrix3x4() const override;
        void SetCameraViewMatrix(const VQ::Matrix4x4& matrix) override;
        const VQ::Matrix4x4& GetCameraProjectionMatrix() const override;
        void SetCameraProjectionMatrix(const VQ::Matrix4x4& matrix) override;
        VQ::Transform GetCameraTransform() const override;
        void SetCameraTransform(const VQ::Transform& transform) override;

    private:
        // The manager names the context when it registers or renames it.
        friend class ViewportContextManager;
        void SetName(const VQ::Name& name) { m_name = name; }

        //! Makes the slot's pipeline (found again when the slot has none) render the slot's view. False when a
        //! listener let the context go meanwhile: nothing of it may be touched then.
        bool UpdatePipelineView(ViewType viewType);
        //! UpdatePipelineView, then republishes the slot's view and its matrices (the group's, the one held when it
        //! began) and reconnects that group's handlers. False as UpdatePipelineView.
        bool UpdateContextPipelineView(ViewType viewType);
        //! Held over a call that announces something: tells it whether a listener destroyed the context meanwhile.
        class Presence;
        RenderPipelinePtr& CurrentPipeline(ViewType viewType) { return m_currentPipelines[static_cast<size_t>(viewType)]; }

        //! The telling of one kind of change. A listener that changes the context again from inside the telling
        //! would have the listeners after it hear the new value before the one it left: that change is noted and
        //! told once the walk is over, so the last value every listener hears is the one the context holds. Setting
        //! again the value held changes nothing and is not told again.
        class ChangeTelling
        {
        public:
            //! What is told, for the report of listeners that never let it stand still.
            explicit ChangeTelling(const char* what)
                : m_what(what)
            {
            }
            ChangeTelling(const ChangeTelling&) = delete;
            ChangeTelling& operator=(const ChangeTelling&) = delete;
            //! A listener may let the context go from inside the walk: the walk then touches nothing of it.
            ~ChangeTelling()
            {
                if (m_gone)
                {
                    *m_gone = true;
                }
            }

            //! Outside a walk, runs tell until no listener changed the context meanwhile; inside one, notes the
            //! change when it is one. Tell is given a test that says when what is left of its pass is stale: a
            //! listener changed the context meanwhile, or let it go.
            template <class Walk>
            void Tell(bool changes, Walk&& tell)
            {
                if (m_walking)
                {
                    m_changedMeanwhile = m_changedMeanwhile || changes;
                    return;
                }
                bool gone = false;
                m_gone = &gone;
                m_walking = true;
                const auto stale = [this, &gone] { return gone || m_changedMeanwhile; };
                // Listeners that answer every change with another would keep this going for ever: past a bound it stops.
                for (std::size_t changesMeanwhile = 0;; ++changesMeanwhile)
                {
                    if (changesMeanwhile == MaxChangesMeanwhile)
                    {
                        ReportEndless(m_what, MaxChangesMeanwhile);
                        break;
                    }
                    m_changedMeanwhile = false;
                    tell(stale);
                    if (gone)
                    {
                        return;
                    }
                    if (!m_changedMeanwhile)
                    {
                        break;
                    }
                }
                m_changedMeanwhile = false;
                m_walking = false;
                m_gone = nullptr;
            }

        private:
            static constexpr std::size_t MaxChangesMeanwhile = 1024;
            static void ReportEndless(const char* what, std::size_t changes);

            const char* m_what;
            bool m_walking = false;
            bool m_changedMeanwhile = false;
            bool* m_gone = nullptr;
        };

        ScenePtr m_renderScene;
        WindowContextSharedPtr m_windowContext;
        ViewGroupPtr m_viewGroup;
        VqFramework::WindowSize m_viewportSize{ 1, 1 };
        float m_viewportDpiScalingFactor = 1.0f;
        SizeChangedEvent m_sizeChangedEvent;
        ScalarChangedEvent m_dpiScalingFactorChangedEvent;
        SceneChangedEvent m_sceneChangedEvent;
        ChangeTelling m_sceneTelling{ "render scene" };
        ChangeTelling m_viewGroupTelling{ "view group" };
        ChangeTelling m_dpiScalingFactorTelling{ "DPI scaling factor" };
        ChangeTelling m_sizeTelling{ "viewport size" };
        PipelineChangedEvent m_currentPipelineChangedEvent;
        //! A listener that makes another pipeline current from inside the telling of a pipeline change would have the
        //! listeners after it hear its pipeline first and the one it replaced last: its pipeline is told once the
        //! walk is over, and each telling passes a pipeline of its own, not the slot a listener may change.
        bool m_tellingPipeline = false;
        VQStd::vector<RenderPipelinePtr> m_pipelinesChangedMeanwhile;
        std::array<ViewChangedEvent, static_cast<size_t>(ViewType::Count)> m_defaultViewChangedEvents;
        ViewportIdEvent m_aboutToBeDestroyedEvent;
        ViewportContextManager* m_manager = nullptr;
        std::array<RenderPipelinePtr, static_cast<size_t>(ViewType::Count)> m_currentPipelines;
        VQ::Name m_name;
        VqFramework::ViewportId m_id = VqFramework::InvalidViewportId;
        //! The innermost presence held; the destructor marks it.
        bool* m_gone = nullptr;
    };
} // namespace VQ::RPI
