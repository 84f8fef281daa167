#include <Lumora/RPI.Public/ViewportContext.h>

#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/ViewportContextManager.h>
#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>

#include <Lumora/RHI/XRRenderingInterface.h>

#include <VqCore/Math/Matrix3x4.h>

#include <algorithm>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        constexpr ViewType AllViewTypes[] = { ViewType::Default, ViewType::XrLeft, ViewType::XrRight };
    } // namespace

    // A listener may let go of the last reference to the context from inside what it hears, and the scene's bus holds
    // none while it tells the context of a pipeline: the call that announced must then return without touching the
    // context again, and so must every call of the context it was nested in.
    class ViewportContext::Presence
    {
    public:
        explicit Presence(ViewportContext& context)
            : m_context(context)
            , m_outer(std::exchange(context.m_gone, &m_contextGone))
        {
        }
        ~Presence()
        {
            if (!m_contextGone)
            {
                m_context.m_gone = m_outer;
            }
            else if (m_outer)
            {
                *m_outer = true;
            }
        }
        Presence(const Presence&) = delete;
        Presence& operator=(const Presence&) = delete;

        bool ContextGone() const { return m_contextGone; }

    private:
        ViewportContext& m_context;
        bool* m_outer;
        bool m_contextGone = false;
    };

    void ViewportContext::ChangeTelling::ReportEndless(const char* what, std::size_t changes)
    {
        VQ_Error("ViewportContext", false, "The listeners of the %s still change it after %zu changes; the rest are told no more", what, changes);
    }

    ViewportContext::ViewportContext(ViewportContextManager* manager, VqFramework::ViewportId id, const VQ::Name& name,
        RHI::Device& device, VqFramework::NativeWindowHandle nativeWindow, ScenePtr renderScene)
        : m_windowContext(std::make_shared<WindowContext>())
        , m_viewGroup(std::make_shared<ViewGroup>())
        , m_manager(manager)
        , m_name(name)
        , m_id(id)
    {
        m_windowContext->Initialize(device, nativeWindow);
        VqFramework::WindowRequestBus::EventResult(m_viewportSize, nativeWindow, &VqFramework::WindowRequests::GetRenderResolution);
        VqFramework::WindowRequestBus::EventResult(m_viewportDpiScalingFactor, nativeWindow, &VqFramework::WindowRequests::GetDpiScaleFactor);
        VqFramework::WindowNotificationBus::Handler::BusConnect(nativeWindow);
        VqFramework::ViewportRequestBus::Handler::BusConnect(id);
        m_viewportSize.m_width = std::max(m_viewportSize.m_width, 1u);
        m_viewportSize.m_height = std::max(m_viewportSize.m_height, 1u);
        m_viewGroup->Init(ViewGroup::Descriptor());
        SetRenderScene(std::move(renderScene));
    }

    ViewportContext::~ViewportContext()
    {
        if (m_gone)
        {
            *m_gone = true;
        }
        m_aboutToBeDestroyedEvent.Signal(m_id);
        VqFramework::WindowNotificationBus::Handler::BusDisconnect();
        VqFramework::ViewportRequestBus::Handler::BusDisconnect();
        for (RenderPipelinePtr& pipeline : m_currentPipelines)
        {
            if (pipeline)
            {
                // Taken out of the scene first: removing it sends a notification back to this context.
                RenderPipelinePtr leaving = std::exchange(pipeline, nullptr);
                leaving->RemoveFromRenderTick();
                leaving->RemoveFromScene();
            }
        }
        // This context's entry has expired with it. A live context under the id is another one, registered while this
        // one was going (a listener of its end may make its successor): that registration is not this context's to end.
        if (m_manager && !m_manager->GetViewportContextById(m_id))
        {
            m_manager->UnregisterViewportContext(m_id);
        }
        m_windowContext->Shutdown();
        SceneNotificationBus::Handler::BusDisconnect();
    }

    void ViewportContext::SetRenderScene(ScenePtr scene)
    {
        Presence presence(*this); // not const: the destructor writes into it
        const bool changes = scene != m_renderScene;
        if (changes)
        {
            if (m_renderScene)
            {
                SceneNotificationBus::Handler::BusDisconnect();
            }
            else if (scene)
            {
                // The first scene: the group starts from the main views of the window's pipelines.
                for (ViewType viewType : AllViewTypes)
                {
                    RenderPipelinePtr pipeline = scene->FindRenderPipelineForWindow(GetWindowHandle(), viewType);
                    if (pipeline)
                    {
                        if (ViewPtr view = pipeline->GetFirstView(pipeline->GetMainViewTag()))
                        {
                            m_viewGroup->SetView(view, viewType);
                        }
                    }
                }
            }
            m_renderScene = scene;
            if (m_renderScene)
            {
                // The scene tells a handler that connects of the pipelines it has: the context hears of its own.
                SceneNotificationBus::Handler::BusConnect(m_renderScene->GetId());
                if (presence.ContextGone())
                {
                    return;
                }
            }
            for (ViewType viewType : AllViewTypes)
            {
                CurrentPipeline(viewType) = nullptr;
                if (!UpdatePipelineView(viewType))
                {
                    return;
                }
                // A listener of the pipeline change moved the context on to another scene, which it has announced:
                // this one is no longer shown.
                if (m_renderScene != scene)
                {
                    return;
                }
            }
        }
        // Each pass tells the scene it began on: a listener may move the context on while the others hear of it.
        m_sceneTelling.Tell(changes, [this](const auto&) { m_sceneChangedEvent.Signal(ScenePtr(m_renderScene)); });
    }

    bool ViewportContext::UpdatePipelineView(ViewType viewType)
    {
        const ViewPtr view = m_viewGroup->GetView(viewType);
        if (!view || !m_renderScene)
        {
            return true;
        }
        RenderPipelinePtr& current = CurrentPipeline(viewType);
        if (!current)
        {
            current = m_renderScene->FindRenderPipelineForWindow(GetWindowHandle(), viewType);
            if (!current)
            {
                return true;
            }
            if (m_tellingPipeline)
            {
                m_pipelinesChangedMeanwhile.push_back(current);
            }
            else
            {
                Presence presence(*this); // not const: the destructor writes into it
                m_tellingPipeline = true;
                const RenderPipelinePtr announced = current;
                m_currentPipelineChangedEvent.Signal(announced);
                if (presence.ContextGone())
                {
                    return false;
                }
                // Listeners that answer every change with another would keep this going for ever: past a bound it stops.
                constexpr std::size_t MaxChangesMeanwhile = 1024;
                for (std::size_t told = 0; !m_pipelinesChangedMeanwhile.empty(); ++told)
                {
                    if (told == MaxChangesMeanwhile)
                    {
                        VQ_Error("ViewportContext", false,
                            "The listeners of the current pipeline still change it after %zu changes; the rest are told no more", MaxChangesMeanwhile);
                        m_pipelinesChangedMeanwhile.clear();
                        break;
                    }
                    const RenderPipelinePtr next = m_pipelinesChangedMeanwhile.front();
                    m_pipelinesChangedMeanwhile.erase(m_pipelinesChangedMeanwhile.begin());
                    m_currentPipelineChangedEvent.Signal(next);
                    if (presence.ContextGone())
                    {
                        return false;
                    }
                }
                m_tellingPipeline = false;
            }
            if (!current)
            {
                return true;
            }
        }
        // Both calls tell the scene's listeners, and one of them may let the context go, and with it the pipeline:
        // each pipeline is held for its call, and once the context is gone nothing more is done.
        Presence presence(*this); // not const: the destructor writes into it
        if (const RenderPipelinePtr pipeline = current)
        {
            pipeline->UnregisterView(view);
        }
        if (presence.ContextGone())
        {
            return false;
        }
        if (const RenderPipelinePtr pipeline = current)
        {
            pipeline->SetPersistentView(pipeline->GetMainViewTag(), view);
        }
        return !presence.ContextGone();
    }

    bool ViewportContext::UpdateContextPipelineView(ViewType viewType)
    {
        // A listener may give the context another group meanwhile: after the notice only this group, whose view it
        // is, is told. A listener that lets the context go ends the call.
        const ViewGroupPtr group = m_viewGroup;
        const ViewPtr view = group->GetView(viewType);
        if (!view)
        {
            return true;
        }
        group->DisconnectProjectionMatrixHandler(viewType);
        group->DisconnectViewMatrixHandler(viewType);
        if (!UpdatePipelineView(viewType))
        {
            return false;
        }
        Presence presence(*this); // not const: the destructor writes into it
        m_defaultViewChangedEvents[static_cast<size_t>(viewType)].Signal(view);
        if (presence.ContextGone())
        {
            return false;
        }
        group->SignalViewMatrixChangedEvent(view->GetWorldToViewMatrix(), viewType);
        if (presence.ContextGone())
        {
            return false;
        }
        group->SignalProjectionMatrixChangedEvent(view->GetViewToClipMatrix(), viewType);
        if (presence.ContextGone())
        {
            return false;
        }
        group->ConnectViewMatrixChangedHandler(viewType);
        group->ConnectProjectionMatrixChangedHandler(viewType);
        return true;
    }

    void ViewportContext::SetViewGroup(ViewGroupPtr viewGroup)
    {
        // Every change of scene, pipeline or camera goes through the group: without one the next would read nothing.
        if (!viewGroup)
        {
            VQ_Error("ViewportContext", false, "A viewport context needs a view group; it keeps the one it has");
            return;
        }
        const bool changes = viewGroup != m_viewGroup;
        m_viewGroup = std::move(viewGroup);
        m_viewGroupTelling.Tell(changes,
            [this](const auto& stale)
            {
                for (ViewType viewType : AllViewTypes)
                {
                    // A listener gave the context another group (the walk starts again on that one) or let it go.
                    if (!UpdateContextPipelineView(viewType) || stale())
                    {
                        return;
                    }
                }
            });
    }

    void ViewportContext::RenderTick()
    {
        const RPISystemInterface* system = RPISystemInterface::Get();
        XRRenderingInterface* xrSystem = system ? system->GetXRSystem() : nullptr;
        const RenderPipelinePtr& defaultPipeline = CurrentPipeline(ViewType::Default);
        if (!xrSystem)
        {
            if (defaultPipeline)
            {
                defaultPipeline->AddToRenderTickOnce();
            }
            return;
        }
        const VQ::RHI::XRRenderingInterface* hardwareXr = xrSystem->GetHardwareXRInterface();
        if (hardwareXr && hardwareXr->GovernsDefaultPipeline() && defaultPipeline)
        {
            if (hardwareXr->IsDefaultPipelineEnabled())
            {
                defaultPipeline->AddToRenderTickOnce();
            }
            else
            {
                defaultPipeline->RemoveFromRenderTick();
            }
        }
        const uint32_t xrViews = xrSystem->GetXRViewCount();
        if (xrViews >= 1 && CurrentPipeline(ViewType::XrLeft))
        {
            CurrentPipeline(ViewType::XrLeft)->AddToRenderTickOnce();
        }
        if (xrViews >= 2 && CurrentPipeline(ViewType::XrRight))
        {
            CurrentPipeline(ViewType::XrRight)->AddToRenderTickOnce();
        }
    }

    void ViewportContext::OnRenderPipelineChanged(RenderPipeline* pipeline, RenderPipelineChangeType changeType)
    {
        if (!pipeline)
        {
            return;
        }
        const ViewType viewType = pipeline->GetViewType();
        if (static_cast<uint32_t>(viewType) >= static_cast<uint32_t>(ViewType::Count))
        {
            return;
        }
        switch (changeType)
        {
        case RenderPipelineChangeType::Added:
            if (pipeline->GetWindowHandle() == GetWindowHandle())
            {
                CurrentPipeline(viewType) = nullptr;
                UpdatePipelineView(viewType);
            }
            break;
        case RenderPipelineChangeType::Removed:
            if (CurrentPipeline(viewType).get() == pipeline)
            {
                CurrentPipeline(viewType) = nullptr;
                UpdatePipelineView(viewType);
            }
            break;
        case RenderPipelineChangeType::PassesChanged:
            break;
        }
    }

    void ViewportContext::OnBeginPrepareRender()
    {
        VQ_PROFILE_SCOPE(RPI, "virtual void VQ::RPI::ViewportContext::OnBeginPrepareRender()");
        // A listener by name may let go of the last reference to the context: the listeners by id are told with what
        // was taken before.
        const VQ::Name name = m_name;
        const VqFramework::ViewportId id = m_id;
        ViewportContextNotificationBus::Event(name, &ViewportContextNotifications::OnViewportPrepareRenderBegin);
        ViewportContextIdNotificationBus::Event(id, &ViewportContextNotifications::OnViewportPrepareRenderBegin);
    }

    void ViewportContext::OnEndPrepareRender()
    {
        VQ_PROFILE_SCOPE(RPI, "virtual void VQ::RPI::ViewportContext::OnEndPrepareRender()");
        const VQ::Name name = m_name;
        const VqFramework::ViewportId id = m_id;
        ViewportContextNotificationBus::Event(name, &ViewportContextNotifications::OnViewportPrepareRenderEnd);
        ViewportContextIdNotificationBus::Event(id, &ViewportContextNotifications::OnViewportPrepareRenderEnd);
    }

    void ViewportContext::OnResolutionChanged(uint32_t width, uint32_t height)
    {
        if (width == m_viewportSize.m_width && height == m_viewportSize.m_height)
        {
            return;
        }
        const VqFramework::WindowSize before = m_viewportSize;
        m_viewportSize.m_width = std::max(width, 1u);
        m_viewportSize.m_height = std::max(height, 1u);
        // Each listener is told the size of its own pass, not the one a listener before it set meanwhile.
        m_sizeTelling.Tell(m_viewportSize != before,
            [this](const auto&) { m_sizeChangedEvent.Signal(VqFramework::WindowSize(m_viewportSize)); });
    }

    void ViewportContext::OnDpiScaleFactorChanged(float dpiScaleFactor)
    {
        const bool changes = dpiScaleFactor != m_viewportDpiScalingFactor;
        m_viewportDpiScalingFactor = dpiScaleFactor;
        m_dpiScalingFactorTelling.Tell(changes, [this](const auto&) { m_dpiScalingFactorChangedEvent.Signal(float(m_viewportDpiScalingFactor)); });
    }

    namespace
    {
        const VQ::Matrix4x4& Identity()
        {
            static const VQ::Matrix4x4 s_identity = VQ::Matrix4x4::CreateIdentity();
            return s_identity;
        }
    } // namespace

    const VQ::Matrix4x4& ViewportContext::GetCameraViewMatrix() const
    {
        const ViewPtr view = GetDefaultView();
        return view ? view->GetWorldToViewMatrix() : Identity();
    }

    VQ::Matrix3x4 ViewportContext::GetCameraViewMatrixAsMatrix3x4() const
    {
        const ViewPtr view = GetDefaultView();
        return view ? view->GetWorldToViewMatrixAsMatrix3x4() : VQ::Matrix3x4::CreateIdentity();
    }

    void ViewportContext::SetCameraViewMatrix(const VQ::Matrix4x4& matrix)
    {
        if (const ViewPtr view = GetDefaultView())
        {
            // The view tells its change to the group's listeners first, and one of them may let the context go: the
            // request then ends there.
            Presence presence(*this); // not const: the destructor writes into it
            view->SetWorldToViewMatrix(matrix);
            if (presence.ContextGone())
            {
                return;
            }
            m_viewGroup->SignalViewMatrixChangedEvent(matrix, ViewType::Default);
        }
    }

    const VQ::Matrix4x4& ViewportContext::GetCameraProjectionMatrix() const
    {
        const ViewPtr view = GetDefaultView();
        return view ? view->GetViewToClipMatrix() : Identity();
    }

    void ViewportContext::SetCameraProjectionMatrix(const VQ::Matrix4x4& matrix)
    {
        if (const ViewPtr view = GetDefaultView())
        {
            view->SetViewToClipMatrix(matrix);
        }
    }

    VQ::Transform ViewportContext::GetCameraTransform() const
    {
        const ViewPtr view = GetDefaultView();
        return view ? view->GetCameraTransform() : VQ::Transform::CreateIdentity();
    }

    void ViewportContext::SetCameraTransform(const VQ::Transform& transform)
    {
        if (const ViewPtr view = GetDefaultView())
        {
            Presence presence(*this); // not const: the destructor writes into it
            // The transform's scale is not applied: a camera has none.
            view->SetCameraTransform(VQ::Matrix3x4::CreateFromQuaternionAndTranslation(transform.GetRotation(), transform.GetTranslation()));
            if (presence.ContextGone())
            {
                return;
            }
            m_viewGroup->SignalViewMatrixChangedEvent(view->GetWorldToViewMatrix(), ViewType::Default);
        }
    }
} // namespace VQ::RPI
