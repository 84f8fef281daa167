#pragma once
// The prefab document that a live instance, or one entity of it, should have
// according to the templates, as seen from the focused prefab. Reached through
// the interface registry; a failure leaves the output document null.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class Instance;

    class InstanceDomGeneratorInterface
    {
    public:
        VQ_RTTI(InstanceDomGeneratorInterface, "{269DE807-64B2-4157-93B0-BEDA4133C9A0}");
        virtual ~InstanceDomGeneratorInterface() = default;

        //! Fills the empty output with the instance's document.
        virtual void GetInstanceDomFromTemplate(PrefabDom& instanceDom, const Instance& instance) const = 0;
        //! Fills the empty output with the entity's document.
        virtual void GetEntityDomFromTemplate(PrefabDom& entityDom, const VQ::Entity& entity) const = 0;
    };
} // namespace VqToolsFramework::Prefab
