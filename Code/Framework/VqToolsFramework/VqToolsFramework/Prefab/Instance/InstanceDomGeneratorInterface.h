#pragma once
// Documents of entities and instances as their templates hold them, that is
// before the live objects were changed. Found in the interface registry.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class InstanceDomGeneratorInterface
    {
    public:
        VQ_RTTI(InstanceDomGeneratorInterface, "{3C8E4E0B-6D7A-4B8F-A1D2-5E9F07C3B612}");
        virtual ~InstanceDomGeneratorInterface() = default;

        //! Leaves the output a null value when the entity is not found.
        virtual void GetEntityDomFromTemplate(PrefabDom& entityDom, const VQ::Entity& entity) const = 0;
    };
} // namespace VqToolsFramework::Prefab
