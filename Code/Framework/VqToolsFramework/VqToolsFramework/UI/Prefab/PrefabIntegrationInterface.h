#pragma once
// What other editor parts ask of the prefab integration: new entities in the
// focused prefab (a failure is shown to the user), closing the level's root
// prefab and saving the focused prefab. Found in the interface registry while
// the integration manager exists. User-interface thread only.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class PrefabIntegrationInterface
    {
    public:
        VQ_RTTI(PrefabIntegrationInterface, "{2F4B1C8E-7A3D-4E92-B6F1-0C5D8A9E3B27}");
        virtual ~PrefabIntegrationInterface() = default;

        //! The new entity's id, or the invalid id after the failure was shown.
        virtual VQ::EntityId CreateNewEntityAtPosition(const VQ::Vector3& position, VQ::EntityId parentId) = 0;
        //! The same; the initializer adds components before the creation is recorded.
        virtual VQ::EntityId CreateNewEntityAtPositionWithComponent(
            const VQ::Vector3& position, VQ::EntityId parentId, const VQStd::function<void(VQ::Entity*)>& initializer) = 0;
        //! The close dialog's answer: 0 cancelled, 1 saved, 2 discarded or nothing to save.
        virtual int HandleRootPrefabClosure(TemplateId templateId) = 0;
        virtual void SaveCurrentPrefab() = 0;
    };
} // namespace VqToolsFramework::Prefab
