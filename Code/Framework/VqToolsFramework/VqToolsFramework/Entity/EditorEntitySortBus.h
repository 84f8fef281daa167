#pragma once
// The child order of an editor entity, kept by the parent's sort component and
// asked by the parent's id (at most one handler per id); every change of the
// order is announced at the parent's id. No locks: main thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

#include <algorithm>
#include <cstdint>

namespace VqToolsFramework
{
    //! An entity's children in display order.
    using EntityOrderArray = VQStd::vector<VQ::EntityId>;

    class EditorEntitySortRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorEntitySortRequests() = default;

        virtual EntityIdList GetChildEntityOrderArray() = 0;
        //! False, with nothing sent, when the order is the current one.
        virtual bool SetChildEntityOrderArray(const EntityIdList& order) = 0;
        //! Appends, or inserts right after the earliest selected sibling; false when present.
        virtual bool AddChildEntity(const VQ::EntityId& /*childId*/, bool /*addToBack*/) { return false; }
        //! Inserts before the sibling, or at the front when it is absent; false when present.
        virtual bool AddChildEntityAtPosition(const VQ::EntityId& /*childId*/, const VQ::EntityId& /*beforeEntity*/) { return false; }
        //! False when the child is not in the order.
        virtual bool RemoveChildEntity(const VQ::EntityId& /*childId*/) { return false; }
        //! The child's position in the order; all bits set when absent.
        virtual std::uint64_t GetChildEntityIndex(const VQ::EntityId& childId) = 0;
        virtual bool CanMoveChildEntityUp(const VQ::EntityId& /*childId*/) { return false; }
        virtual void MoveChildEntityUp(const VQ::EntityId& /*childId*/) {}
        virtual bool CanMoveChildEntityDown(const VQ::EntityId& /*childId*/) { return false; }
        virtual void MoveChildEntityDown(const VQ::EntityId& /*childId*/) {}
        //! Sorts the parent's children in place by their positions in the order.
        virtual void SortEntitiesByChildOrder(EntityList& entities)
        {
            std::sort(entities.begin(), entities.end(),
                [this](const VQ::Entity* lhs, const VQ::Entity* rhs) { return GetChildEntityIndex(lhs->GetId()) < GetChildEntityIndex(rhs->GetId()); });
        }
    };
    using EditorEntitySortRequestBus = VQ::EBus<EditorEntitySortRequests>;

    //! At the parent's id, any number of handlers.
    class EditorEntitySortNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorEntitySortNotifications() = default;

        virtual void ChildEntityOrderArrayUpdated() {}
    };
    using EditorEntitySortNotificationBus = VQ::EBus<EditorEntitySortNotifications>;
} // namespace VqToolsFramework
