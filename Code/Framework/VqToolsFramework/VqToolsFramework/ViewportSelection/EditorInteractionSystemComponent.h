#pragma once
// The system component through which an editor viewport hands its mouse input
// and its per-frame drawing to viewport selection. It owns exactly one
// interaction handler at a time, the visible-entity cache that handler reads,
// and the process-wide viewport editor mode tracker. Handlers are swapped
// whole: the old handler and its cache go before the next is built, and no
// handler is reachable over the bus during the swap. The first handler, the
// default selection, is installed once the editor's main window has built its
// central widget. Main thread only.

#include <VqToolsFramework/API/EditorEventsBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemViewportSelectionRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <VqCore/Component/Component.h>

#include <memory>
#include <vector>

namespace VqToolsFramework
{
    class EditorInteractionSystemComponent
        : public VQ::Component
        , private EditorInteractionSystemViewportSelectionRequestBus::Handler
        , private VqFramework::ViewportDebugDisplayEventBus::Handler
        , private EditorEventsBus::Handler
    {
    public:
        VQ_COMPONENT(EditorInteractionSystemComponent, "{146D0317-AF42-45AB-A953-F54198525DD5}", VQ::Component);

        EditorInteractionSystemComponent();
        ~EditorInteractionSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        // EditorInteractionSystemViewportSelection
        const EditorVisibleEntityDataCacheInterface* GetEntityDataCache() const override;
        void SetHandler(const ViewportSelectionRequestsBuilderFn& interactionRequestsBuilder) override;
        void SetDefaultHandler() override;
        bool InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        bool InternalHandleMouseManipulatorInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;

        void Activate() override;
        void Deactivate() override;

    private:
        // ViewportDebugDisplayEvents
        void DisplayViewport(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;
        void DisplayViewport2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

        // EditorEvents
        void NotifyCentralWidgetInitialized() override;

        //! The handler when it may be given traffic: one built on the live cache.
        ViewportInteraction::InternalViewportSelectionRequests* LiveHandler() const;

        //! Marks a call on the handler as under way for its scope.
        class CallUnderWay;

        std::unique_ptr<EditorVisibleEntityDataCache> m_entityDataCache;
        std::unique_ptr<ViewportInteraction::InternalViewportSelectionRequests> m_interactionHandler;
        std::unique_ptr<ViewportEditorModeTracker> m_viewportEditorModeTracker;
        //! A handler replaced from inside one of its own calls (a click that ends pick mode) finishes that call first:
        //! it and the cache it was built on wait here until no call is under way.
        int m_callsUnderWay = 0;
        std::vector<std::unique_ptr<ViewportInteraction::InternalViewportSelectionRequests>> m_replacedHandlers;
        std::vector<std::unique_ptr<EditorVisibleEntityDataCache>> m_replacedCaches;
        //! Set while a handler is swapped; installs asked for meanwhile wait here, in order, until it is over.
        bool m_swapping = false;
        //! Set when the component is deactivated from inside the swap under way (from the builder, say).
        bool m_deactivatedInSwap = false;
        std::vector<ViewportSelectionRequestsBuilderFn> m_pendingBuilders;
    };
} // namespace VqToolsFramework
