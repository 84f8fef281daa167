#pragma once
// The prefab operations that scripts and automation may send: each forwards
// to the public prefab interface and returns its outcome unchanged.

#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::Prefab
{
    class PrefabPublicRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~PrefabPublicRequests() = default;

        virtual CreatePrefabResult CreatePrefabInMemory(const EntityIdList& entityIds, VQStd::string_view filePath) = 0;
        virtual InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parent, const VQ::Vector3& position) = 0;
        virtual PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds) = 0;
        virtual PrefabOperationResult DetachPrefab(const VQ::EntityId& containerEntityId) = 0;
        virtual PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId) = 0;
        virtual DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList& entityIds) = 0;
        virtual VQStd::string GetOwningInstancePrefabPath(VQ::EntityId entityId) const = 0;
    };
    using PrefabPublicRequestBus = VQ::EBus<PrefabPublicRequests>;
} // namespace VqToolsFramework::Prefab
