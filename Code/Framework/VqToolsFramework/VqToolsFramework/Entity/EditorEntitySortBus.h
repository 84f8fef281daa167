#pragma once
// The child order of an editor entity, kept by the parent's sort component and
// asked by the parent's id.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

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
    };
    using EditorEntitySortRequestBus = VQ::EBus<EditorEntitySortRequests>;
} // namespace VqToolsFramework
