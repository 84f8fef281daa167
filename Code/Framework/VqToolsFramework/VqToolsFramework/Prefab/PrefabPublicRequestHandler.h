#pragma once
// Serves the prefab request bus for scripts by forwarding to the public prefab
// interface. The prefab system component holds it and connects it while it is
// active.

#include <VqToolsFramework/Prefab/PrefabPublicRequestBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class PrefabPublicRequestHandler final : public PrefabPublicRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabPublicRequestHandler, VQ::SystemAllocator);
        VQ_RTTI(PrefabPublicRequestHandler, "{83FBDDF9-10BE-4373-B1DC-44B47EE4805C}");

        ~PrefabPublicRequestHandler() override { Disconnect(); }

        //! Reflects the request bus for scripts (scope 2, category "Prefab", module "prefab").
        static void Reflect(VQ::ReflectContext* context);

        //! Asserts when no public prefab interface is registered.
        void Connect();
        void Disconnect();

        CreatePrefabResult CreatePrefabInMemory(const EntityIdList& entityIds, VQStd::string_view filePath) override;
        InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parent, const VQ::Vector3& position) override;
        PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds) override;
        PrefabOperationResult DetachPrefab(const VQ::EntityId& containerEntityId) override;
        PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId) override;
        DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList& entityIds) override;
        VQStd::string GetOwningInstancePrefabPath(VQ::EntityId entityId) const override;

    private:
        PrefabPublicInterface* m_prefabPublicInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
