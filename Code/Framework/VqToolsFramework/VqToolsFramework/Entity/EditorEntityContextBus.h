#pragma once
// The editor entity context's buses: the context that owns the entities being
// edited answers the requests; the notifications tell its listeners of resets
// and of how new children are ordered; per entity context, whether entities
// in its viewport can be picked by id.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class EntityContext;
}

namespace VqToolsFramework
{
    class EditorEntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~EditorEntityContextRequests() = default;

        virtual VqFramework::EntityContextId GetEditorEntityContextId() = 0;
        virtual VqFramework::EntityContext* GetEditorEntityContext() { return nullptr; }
        //! Hands newly made entities to the editor's entity ownership service.
        virtual void HandleEntitiesAdded(const VqFramework::EntityList& /*entities*/) {}
        //! Finishes the set-up of one new editor entity; null is ignored.
        virtual void FinalizeEditorEntity(VQ::Entity* /*entity*/) {}
    };
    using EditorEntityContextRequestBus = VQ::EBus<EditorEntityContextRequests>;

    class EditorEntityContextNotification : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEntityContextNotification() = default;

        virtual void OnPrepareForContextReset() {}
        //! A level was loaded from a stream and its entities are set up.
        virtual void OnEntityStreamLoadSuccess() {}
        //! While set, an entity that gets a new parent goes to the end of that
        //! parent's child order.
        virtual void SetForceAddEntitiesToBackFlag(bool /*forceAddToBack*/) {}
    };
    using EditorEntityContextNotificationBus = VQ::EBus<EditorEntityContextNotification>;

    //! The editor's entity context id; the null id without an editor context.
    VqFramework::EntityContextId GetEntityContextId();

    //! Addressed by entity context id.
    class EditorEntityContextPickingRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VqFramework::EntityContextId;
        virtual ~EditorEntityContextPickingRequests() = default;

        virtual bool SupportsViewportEntityIdPicking() = 0;
    };
    using EditorEntityContextPickingRequestBus = VQ::EBus<EditorEntityContextPickingRequests>;
} // namespace VqToolsFramework
