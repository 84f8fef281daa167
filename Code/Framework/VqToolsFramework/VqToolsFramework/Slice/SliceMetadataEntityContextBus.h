#pragma once
// The editor's entity context of slice metadata entities: which metadata
// entity describes an editor entity or a slice instance. Answered by the
// SliceMetadataEntityContextComponent while it is active.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework
{
    class SliceMetadataEntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~SliceMetadataEntityContextRequests() = default;

        virtual VQ::Uuid GetSliceMetadataEntityContextId() = 0;
        //! Forgets every metadata entity; no entity is touched.
        virtual void ResetContext() = 0;
        virtual bool IsSliceMetadataEntity(const VQ::EntityId entityId) = 0;
        //! Null for an id that is not registered.
        virtual VQ::Entity* GetMetadataEntity(const VQ::EntityId entityId) = 0;
        //! Appends the component types every metadata entity carries.
        virtual void GetRequiredComponentTypes(VQStd::vector<VQ::Uuid>& required) = 0;
        //! The invalid id when no metadata entity names the editor entity.
        virtual VQ::EntityId GetMetadataEntityIdFromEditorEntity(const VQ::EntityId editorEntityId) = 0;
        //! Asserts and gives the invalid id for an instance without a top-level metadata entity.
        virtual VQ::EntityId GetMetadataEntityIdFromSliceAddress(const VQ::SliceComponent::SliceInstanceAddress& address) = 0;
        //! Gives the entity its required components, activates it and registers it.
        virtual void AddMetadataEntityToContext(const VQ::SliceComponent::SliceInstanceAddress& address, VQ::Entity& entity) = 0;
    };
    using SliceMetadataEntityContextRequestBus = VQ::EBus<SliceMetadataEntityContextRequests>;

    class SliceMetadataEntityContextNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~SliceMetadataEntityContextNotifications() = default;

        virtual void OnMetadataContextReset() {}
        virtual void OnMetadataEntityRegistered(VQ::EntityId /*entityId*/) {}
        //! The entity is still found through GetMetadataEntity while this runs.
        virtual void OnMetadataEntityUnregistered(const VQ::EntityId& /*entityId*/) {}
    };
    using SliceMetadataEntityContextNotificationBus = VQ::EBus<SliceMetadataEntityContextNotifications>;
} // namespace VqToolsFramework
