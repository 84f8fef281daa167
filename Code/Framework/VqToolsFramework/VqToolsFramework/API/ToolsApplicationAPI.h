#pragma once
// The editor application's buses that tools use to bracket an edit in an undo
// batch and to tell property editors and the entity model what changed. The
// editor host answers the requests; without a host nothing answers and a
// caller keeps its default (a null undo batch).

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace UndoSystem
{
    class URSequencePoint;
}

namespace VqToolsFramework
{
    enum PropertyModificationRefreshLevel : int
    {
        RefreshNone = 0,
        RefreshValues = 1,
        RefreshAttributesAndValues = 2,
        RefreshEntireTree = 3,
    };

    class ToolsApplicationRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~ToolsApplicationRequests() = default;

        //! Opens an undo batch with the label; null when no undo system answers.
        virtual UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) = 0;
        //! Records the entity as changed in the open batch.
        virtual void AddDirtyEntity(VQ::EntityId entityId) = 0;
        virtual void EndUndoBatch() = 0;
    };
    using ToolsApplicationRequestBus = VQ::EBus<ToolsApplicationRequests>;

    class ToolsApplicationEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        virtual ~ToolsApplicationEvents() = default;

        virtual void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair entityComponentIdPair, PropertyModificationRefreshLevel level)
        {
            VQ_UNUSED(entityComponentIdPair);
            VQ_UNUSED(level);
        }
    };
    using ToolsApplicationNotificationBus = VQ::EBus<ToolsApplicationEvents>;

    //! Addressed by entity id: a property of one of the entity's components changed.
    class PropertyEditorEntityChangeNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~PropertyEditorEntityChangeNotifications() = default;

        virtual void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) { VQ_UNUSED(componentId); }
    };
    using PropertyEditorEntityChangeNotificationBus = VQ::EBus<PropertyEditorEntityChangeNotifications>;

    class EditorEntityInfoNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEntityInfoNotifications() = default;

        virtual void OnEntityInfoUpdatedVisibility(VQ::EntityId entityId, bool visible)
        {
            VQ_UNUSED(entityId);
            VQ_UNUSED(visible);
        }
    };
    using EditorEntityInfoNotificationBus = VQ::EBus<EditorEntityInfoNotifications>;
} // namespace VqToolsFramework
