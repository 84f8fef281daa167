#pragma once
// The lock and visibility flags the user stores on an editor entity. The
// requests reach the entity's own flag; the notifications tell the entity's
// listeners when the stored flag changed and, sent by the editor's entity
// model, when the effective state (combined with parents and layers) did.

#include <VqCore/Component/ComponentBus.h>

#include <mutex>

namespace VqToolsFramework
{
    class EditorLockComponentRequests : public VQ::ComponentBus
    {
    public:
        virtual void SetLocked(bool locked) = 0;
        virtual bool GetLocked() = 0;
    };
    using EditorLockComponentRequestBus = VQ::EBus<EditorLockComponentRequests>;

    class EditorVisibilityRequests : public VQ::ComponentBus
    {
    public:
        // Recursive: setting the flag announces the change from inside the dispatch, and the
        // listeners (the entity model, the outliner) ask for the flag again on this same bus.
        using MutexType = std::recursive_mutex;

        virtual void SetVisibilityFlag(bool visible) = 0;
        virtual bool GetVisibilityFlag() = 0;
    };
    using EditorVisibilityRequestBus = VQ::EBus<EditorVisibilityRequests>;

    class EditorEntityLockComponentNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnEntityLockFlagChanged(bool /*locked*/) {}
        virtual void OnEntityLockChanged(bool /*locked*/) {}
    };
    using EditorEntityLockComponentNotificationBus = VQ::EBus<EditorEntityLockComponentNotifications>;

    class EditorEntityVisibilityNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnEntityVisibilityChanged(bool /*visible*/) {}
        virtual void OnEntityVisibilityFlagChanged(bool /*visible*/) {}
    };
    using EditorEntityVisibilityNotificationBus = VQ::EBus<EditorEntityVisibilityNotifications>;
} // namespace VqToolsFramework
