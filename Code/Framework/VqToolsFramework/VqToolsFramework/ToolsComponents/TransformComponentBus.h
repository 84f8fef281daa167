#pragma once
// The editor's own transform requests, answered at an entity's id by its editor
// transform component: the editable transform record and the world-space
// nudges that viewport tools apply; and the announcement of values edited in
// the inspector. A request to an id without an editor
// transform does nothing and leaves any result as the caller set it.

#include <VqToolsFramework/ToolsComponents/EditorTransform.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Components
{
    class TransformComponentMessages : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;

        virtual ~TransformComponentMessages() = default;

        virtual const EditorTransform& GetLocalEditorTransform() = 0;
        //! Copies all fields, the lock included.
        virtual void SetLocalEditorTransform(const EditorTransform& transform) = 0;
        //! Moves by a world-space offset; offsets of at most float epsilon on every axis are ignored.
        virtual void TranslateBy(const VQ::Vector3& worldOffset) = 0;
        //! Rotates by world-space angles in degrees; angles of at most float epsilon are ignored.
        virtual void RotateBy(const VQ::Vector3& degrees) = 0;
        virtual bool IsTransformLocked() = 0;
    };
    using TransformComponentMessageBus = VQ::EBus<TransformComponentMessages>;

    //! One address: the user edited the transform values of these entities in the inspector.
    class EditorTransformChangeNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorTransformChangeNotifications() = default;

        virtual void OnEntityTransformChanged(const VQStd::vector<VQ::EntityId>& entityIds) { VQ_UNUSED(entityIds); }
    };
    using EditorTransformChangeNotificationBus = VQ::EBus<EditorTransformChangeNotifications>;
} // namespace VqToolsFramework::Components
