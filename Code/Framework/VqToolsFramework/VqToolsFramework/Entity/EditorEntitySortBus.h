#pragma once
// The child order of an editor entity, kept by the parent's sort component and
// asked by the parent's id.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

#include <algorithm>
#include <cstdint>

namespace VqToolsFramework
{
    class EditorEntitySortRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorEntitySortRequests() = default;

        virtual EntityIdList GetChildEntityOrderArray() = 0;
        virtual void SetChildEntityOrderArray(const EntityIdList& order) = 0;
        //! The child's position in the order.
        virtual std::uint64_t GetChildEntityIndex(const VQ::EntityId& childId) = 0;
        //! Sorts the parent's children in place by their positions in the order.
        virtual void SortEntitiesByChildOrder(EntityList& entities)
        {
            std::sort(entities.begin(), entities.end(),
                [this](const VQ::Entity* lhs, const VQ::Entity* rhs) { return GetChildEntityIndex(lhs->GetId()) < GetChildEntityIndex(rhs->GetId()); });
        }
    };
    using EditorEntitySortRequestBus = VQ::EBus<EditorEntitySortRequests>;
} // namespace VqToolsFramework
