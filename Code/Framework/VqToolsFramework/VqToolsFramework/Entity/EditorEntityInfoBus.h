#pragma once
// What the editor's entity model knows of one entity, asked by its id.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EditorEntityInfoRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorEntityInfoRequests() = default;

        //! The entity's children in the entity hierarchy, in their sort order.
        virtual EntityIdList GetChildren() = 0;
        //! The entity's parent in the entity hierarchy; the invalid id at the root level.
        virtual VQ::EntityId GetParent() { return VQ::EntityId(); }
        virtual bool IsLocked() { return false; }
        virtual bool IsVisible() { return false; }
    };
    using EditorEntityInfoRequestBus = VQ::EBus<EditorEntityInfoRequests>;
} // namespace VqToolsFramework
