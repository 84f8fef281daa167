#pragma once
// The viewport context manager as the rest of the renderer reaches it, and
// what viewports announce.
//
// ViewportContextRequestsInterface is published in the interface registry by
// the manager for its whole life; Get answers null without one. Contexts are
// found by viewport id, by name (several contexts may share a name: the first
// registered wins) and by render scene; every lookup gives null when nothing
// matches. Each context name has a stack of view groups whose top is the
// camera the context of that name renders with; its bottom, the root group, is
// made by the manager and is never popped.
//
// Notifications: the manager's broadcast of added and removed contexts, and
// per-viewport notifications addressed once by the context's name and once by
// its id. Handlers may call back into the manager.

#include <Lumora/RPI.Public/ViewGroup.h>

#include <VqFramework/Viewport/ViewportId.h>
#include <VqFramework/Windowing/WindowBus.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <mutex>

namespace VQ::RHI
{
    class Device;
}

namespace VQ::RPI
{
    class Scene;
    using ScenePtr = std::shared_ptr<Scene>;
    class ViewportContext;
    using ViewportContextPtr = std::shared_ptr<ViewportContext>;

    class ViewportContextRequestsInterface
    {
    public:
        VQ_RTTI(ViewportContextRequestsInterface, "{6C8A4E1F-3B27-4D95-A1C6-82F0D5B3E947}");

        static ViewportContextRequestsInterface* Get() { return VQ::Interface<ViewportContextRequestsInterface>::Get(); }

        struct CreationParameters
        {
            RHI::Device* m_device = nullptr;
            VqFramework::NativeWindowHandle m_windowHandle = nullptr;
            ScenePtr m_renderScene;
            //! The invalid id asks the manager to choose one.
            VqFramework::ViewportId m_id = VqFramework::InvalidViewportId;
        };

        virtual VQ::Name GetDefaultViewportContextName() const = 0;
        //! The context registered under the default name, or null.
        virtual ViewportContextPtr GetDefaultViewportContext() const = 0;
        //! Null, after a report, when an explicit id is held by a live context or there is no device. An empty
        //! name becomes "ViewportContext<id>".
        virtual ViewportContextPtr CreateViewportContext(const VQ::Name& contextName, const CreationParameters& params) = 0;
        virtual ViewportContextPtr GetViewportContextByName(const VQ::Name& contextName) const = 0;
        virtual ViewportContextPtr GetViewportContextById(VqFramework::ViewportId id) const = 0;
        virtual ViewportContextPtr GetViewportContextByScene(const Scene* scene) const = 0;
        //! Refused, with a report, when any context (itself included) already has the new name.
        virtual void RenameViewportContext(ViewportContextPtr viewportContext, const VQ::Name& newContextName) = 0;
        //! Once per registered id, with null for a context that has expired but is not yet unregistered.
        virtual void EnumerateViewportContexts(VQStd::function<void(ViewportContextPtr)> visitor) = 0;
        //! Puts the group on top of the name's stack, taking it out of wherever it was below; the root pushed
        //! goes on top and also stays at the bottom.
        virtual void PushViewGroup(const VQ::Name& contextName, ViewGroupPtr viewGroup) = 0;
        //! False when the group is on the stack only as its root, is not on it, or the name has no stack.
        virtual bool PopViewGroup(const VQ::Name& contextName, ViewGroupPtr viewGroup) = 0;
        //! The top of the name's stack, or null when the name has none.
        virtual ViewGroupPtr GetCurrentViewGroup(const VQ::Name& contextName) = 0;

    protected:
        // Never deleted through the interface: its owner destroys the manager.
        ~ViewportContextRequestsInterface() = default;
    };

    class ViewportContextManagerNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~ViewportContextManagerNotifications() = default;

        virtual void OnViewportContextAdded([[maybe_unused]] ViewportContextPtr viewportContext) {}
        virtual void OnViewportContextRemoved([[maybe_unused]] VqFramework::ViewportId viewportId) {}
    };
    using ViewportContextManagerNotificationsBus = VQ::EBus<ViewportContextManagerNotifications>;

    class ViewportContextNotifications
    {
    public:
        virtual ~ViewportContextNotifications() = default;

        virtual void OnViewportSizeChanged([[maybe_unused]] VqFramework::WindowSize size) {}
        virtual void OnViewportDpiScalingChanged([[maybe_unused]] float dpiScale) {}
        virtual void OnViewportDefaultViewChanged([[maybe_unused]] ViewPtr view) {}
        //! Sent by the context around its scene's render preparation.
        virtual void OnViewportPrepareRenderBegin() {}
        virtual void OnViewportPrepareRenderEnd() {}
    };

    struct NotifyByViewportNameTraits : public VQ::EBusTraits
    {
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        // Names have no standard hash, so the addresses are kept ordered by the name's own hash.
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ByOrderedId;
        using BusIdType = VQ::Name;
        using AddressOrderCompare = VQ::NameHashLess;
        using MutexType = std::recursive_mutex;
    };

    struct NotifyByViewportIdTraits : public VQ::EBusTraits
    {
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::ViewportId;
        using MutexType = std::recursive_mutex;
    };

    using ViewportContextNotificationBus = VQ::EBus<ViewportContextNotifications, NotifyByViewportNameTraits>;
    using ViewportContextIdNotificationBus = VQ::EBus<ViewportContextNotifications, NotifyByViewportIdTraits>;
} // namespace VQ::RPI
