#pragma once
// Which live instance owns an entity id. Only instances that hold their
// entities exclusively register them here.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface
    {
    public:
        VQ_RTTI(InstanceEntityMapperInterface, "{B0AF6374-4809-4304-91D6-3C94F670E2A4}");

        virtual InstanceOptionalReference FindOwningInstance(const VQ::EntityId& entityId) const = 0;
        //! Refuses, with a warning, an id that any instance holds already.
        virtual bool RegisterEntityToInstance(const VQ::EntityId& entityId, Instance& instance) = 0;
        //! True when the id was registered; the owner is not checked.
        virtual bool UnregisterEntity(const VQ::EntityId& entityId) = 0;
    };
} // namespace VqToolsFramework::Prefab
