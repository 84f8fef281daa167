#pragma once
// The contract between an editor viewport and whatever behaviour handles its
// mouse input and draws on top of it. The editor interaction system component
// owns exactly one such handler per editor entity context and swaps it whole:
// the default selection normally, the entity picker while a property picks an
// entity. A handler is built by a builder from the visible-entity cache and the
// viewport editor mode tracker; the tracker outlives every handler, the cache
// does not (it is destroyed just before its handler), so a handler's
// destructor must not read the cache. Mouse operations answer true when the
// event was consumed. Main thread only: none of these buses has a mutex.

#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework
{
    class EditorVisibleEntityDataCacheInterface;
    class ViewportEditorModeTrackerInterface;
} // namespace VqToolsFramework

namespace VqToolsFramework::ViewportInteraction
{
    //! The per-frame drawing a handler may add to a viewport; both do nothing by default.
    class ViewportDisplayNotifications
    {
    public:
        virtual ~ViewportDisplayNotifications() = default;

        //! The 3D pass, after the visible-entity cache was refreshed for this viewport.
        virtual void DisplayViewportSelection(const VqFramework::ViewportInfo& /*viewportInfo*/, VqFramework::DebugDisplayRequests& /*debugDisplay*/) {}
        //! The screen-space pass.
        virtual void DisplayViewportSelection2d(const VqFramework::ViewportInfo& /*viewportInfo*/, VqFramework::DebugDisplayRequests& /*debugDisplay*/) {}
    };

    //! What every interaction handler installed on the interaction system component implements.
    class InternalViewportSelectionRequests
        : public ViewportDisplayNotifications
        , public InternalMouseViewportRequests
    {
    public:
        //! Handlers that do not feed manipulators consume nothing there.
        bool InternalHandleMouseManipulatorInteraction(const MouseInteractionEvent& /*mouseInteraction*/) override { return false; }
    };

    //! What the objects a handler owns and forwards to implement.
    class ViewportSelectionRequests
        : public ViewportDisplayNotifications
        , public MouseViewportRequests
    {
    };
} // namespace VqToolsFramework::ViewportInteraction

namespace VqToolsFramework
{
    using ViewportSelectionRequestsBuilderFn = VQStd::function<std::unique_ptr<ViewportInteraction::InternalViewportSelectionRequests>(
        const EditorVisibleEntityDataCacheInterface*, ViewportEditorModeTrackerInterface*)>;

    class EditorInteractionSystemViewportSelection : public ViewportInteraction::InternalViewportSelectionRequests
    {
    public:
        //! The cache the current handler reads; null before the first handler and after deactivation.
        virtual const EditorVisibleEntityDataCacheInterface* GetEntityDataCache() const = 0;
        //! Destroys the current handler and its cache, then builds the next handler on a fresh cache.
        virtual void SetHandler(const ViewportSelectionRequestsBuilderFn& interactionRequestsBuilder) = 0;
        //! Installs the default selection.
        virtual void SetDefaultHandler() = 0;
    };

    //! Addressed by the editor entity context id; one handler per address.
    class EditorInteractionSystemViewportSelectionRequests
        : public EditorInteractionSystemViewportSelection
        , public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;
    };
    using EditorInteractionSystemViewportSelectionRequestBus = VQ::EBus<EditorInteractionSystemViewportSelectionRequests>;
} // namespace VqToolsFramework
