#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemComponent.h>

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/ViewportSelection/EditorDefaultSelection.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    EditorInteractionSystemComponent::EditorInteractionSystemComponent()
        : m_viewportEditorModeTracker(std::make_unique<ViewportEditorModeTracker>())
    {
        VQ_Assert(!VQ::Interface<ViewportEditorModeTrackerInterface>::Get(), "Unexpected registration of viewport editor mode tracker.");
        VQ::Interface<ViewportEditorModeTrackerInterface>::Register(m_viewportEditorModeTracker.get());
    }

    EditorInteractionSystemComponent::~EditorInteractionSystemComponent()
    {
        // The handler goes first: the default selection leaves its editor mode on a tracker that is still registered.
        m_interactionHandler.reset();

        VQ_Assert(VQ::Interface<ViewportEditorModeTrackerInterface>::Get(), "Unexpected unregistration of viewport editor mode tracker.");
        VQ::Interface<ViewportEditorModeTrackerInterface>::Unregister(m_viewportEditorModeTracker.get());
        m_viewportEditorModeTracker.reset();

        m_entityDataCache.reset();
        VqFramework::ViewportDebugDisplayEventBus::Handler::BusDisconnect();
        EditorEventsBus::Handler::BusDisconnect();
        EditorInteractionSystemViewportSelectionRequestBus::Handler::BusDisconnect();
    }

    void EditorInteractionSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorInteractionSystemComponent, VQ::Component>()->Version(0);
        }
    }

    void EditorInteractionSystemComponent::Activate()
    {
        EditorInteractionSystemViewportSelectionRequestBus::Handler::BusConnect(GetEntityContextId());
        EditorEventsBus::Handler::BusConnect();
    }

    void EditorInteractionSystemComponent::Deactivate()
    {
        // A deactivation from inside a handler's call or a cache refresh leaves the cache to that call, as a
        // handler installed there does: the handler goes on reading it, the refresh goes on filling it.
        if (m_callsUnderWay > 0 || m_swapping)
        {
            m_replacedCaches.push_back(std::move(m_entityDataCache));
        }
        // From the builder: the swap under way must not connect the component again once the builder is done.
        m_deactivatedInSwap = m_deactivatedInSwap || m_swapping;
        m_entityDataCache.reset();
        VqFramework::ViewportDebugDisplayEventBus::Handler::BusDisconnect();
        EditorEventsBus::Handler::BusDisconnect();
        EditorInteractionSystemViewportSelectionRequestBus::Handler::BusDisconnect();
    }

    const EditorVisibleEntityDataCacheInterface* EditorInteractionSystemComponent::GetEntityDataCache() const
    {
        return m_entityDataCache.get();
    }

    void EditorInteractionSystemComponent::SetHandler(const ViewportSelectionRequestsBuilderFn& interactionRequestsBuilder)
    {
        // Asked for from the builder or from the old handler's destructor: swapping now would free the cache the
        // builder is building on, or lose this install to the one under way. It follows that one instead.
        if (m_swapping)
        {
            m_pendingBuilders.push_back(interactionRequestsBuilder);
            return;
        }
        m_swapping = true;
        m_deactivatedInSwap = false;
        const VQ::Uuid entityContextId = GetEntityContextId();
        if (!VqFramework::ViewportDebugDisplayEventBus::Handler::BusIsConnected())
        {
            VqFramework::ViewportDebugDisplayEventBus::Handler::BusConnect(entityContextId);
        }
        EditorInteractionSystemViewportSelectionRequestBus::Handler::BusDisconnect();

        if (m_callsUnderWay > 0)
        {
            m_replacedHandlers.push_back(std::move(m_interactionHandler));
            m_replacedCaches.push_back(std::move(m_entityDataCache));
        }
        m_entityDataCache = std::make_unique<EditorVisibleEntityDataCache>();
        m_interactionHandler.reset();
        if (interactionRequestsBuilder)
        {
            m_interactionHandler = interactionRequestsBuilder(m_entityDataCache.get(), m_viewportEditorModeTracker.get());
        }
        m_swapping = false;

        if (m_deactivatedInSwap)
        {
            // The builder deactivated the component: it stays off, with no cache, as after any deactivation.
            m_entityDataCache.reset();
            if (m_callsUnderWay == 0)
            {
                m_replacedCaches.clear();
            }
        }
        else
        {
            EditorInteractionSystemViewportSelectionRequestBus::Handler::BusConnect(entityContextId);
        }

        while (!m_pendingBuilders.empty())
        {
            const ViewportSelectionRequestsBuilderFn next = std::move(m_pendingBuilders.front());
            m_pendingBuilders.erase(m_pendingBuilders.begin());
            SetHandler(next);
        }
    }

    void EditorInteractionSystemComponent::SetDefaultHandler()
    {
        SetHandler(
            [](const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
            { return std::make_unique<EditorDefaultSelection>(entityDataCache, viewportEditorModeTracker); });
    }

    ViewportInteraction::InternalViewportSelectionRequests* EditorInteractionSystemComponent::LiveHandler() const
    {
        // After a deactivation the kept handler still points at the destroyed cache: it gets nothing until the next SetHandler.
        return m_entityDataCache ? m_interactionHandler.get() : nullptr;
    }

    class EditorInteractionSystemComponent::CallUnderWay
    {
    public:
        explicit CallUnderWay(EditorInteractionSystemComponent& component)
            : m_component(component)
        {
            ++m_component.m_callsUnderWay;
        }
        ~CallUnderWay()
        {
            if (--m_component.m_callsUnderWay == 0)
            {
                // Handlers first: one may still reach the cache it was built on while it goes.
                m_component.m_replacedHandlers.clear();
                m_component.m_replacedCaches.clear();
            }
        }
        CallUnderWay(const CallUnderWay&) = delete;
        CallUnderWay& operator=(const CallUnderWay&) = delete;

    private:
        EditorInteractionSystemComponent& m_component;
    };

    bool EditorInteractionSystemComponent::InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        auto* handler = LiveHandler();
        const CallUnderWay call(*this);
        return handler && handler->InternalHandleMouseViewportInteraction(mouseInteraction);
    }

    bool EditorInteractionSystemComponent::InternalHandleMouseManipulatorInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        auto* handler = LiveHandler();
        const CallUnderWay call(*this);
        return handler && handler->InternalHandleMouseManipulatorInteraction(mouseInteraction);
    }

    void EditorInteractionSystemComponent::DisplayViewport(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EditorInteractionSystemComponent::DisplayViewport");
        if (!m_entityDataCache)
        {
            return;
        }
        // The viewport answers the refresh, and what it does there (a handler installed) must not free the
        // cache being refreshed: a replaced handler and cache go when the frame is drawn.
        const CallUnderWay call(*this);
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewport::CalculateVisibleEntityDatas");
            m_entityDataCache->CalculateVisibleEntityDatas(viewportInfo);
        }
        VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewport::DisplayViewportSelection");
        if (auto* handler = LiveHandler())
        {
            handler->DisplayViewportSelection(viewportInfo, debugDisplay);
        }
    }

    void EditorInteractionSystemComponent::DisplayViewport2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        if (auto* handler = LiveHandler())
        {
            const CallUnderWay call(*this);
            handler->DisplayViewportSelection2d(viewportInfo, debugDisplay);
        }
    }

    void EditorInteractionSystemComponent::NotifyCentralWidgetInitialized()
    {
        SetDefaultHandler();
    }

    void ViewportEditorModeNotifications::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<ViewportEditorModeNotificationsBus>("ViewportEditorModeNotificationsBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Event("OnEditorModeActivated", &ViewportEditorModeNotifications::OnEditorModeActivated)
                ->Event("OnEditorModeDeactivated", &ViewportEditorModeNotifications::OnEditorModeDeactivated);
        }
    }
} // namespace VqToolsFramework
