#pragma once
// The transform parent each prefab-owned editor entity had when the cache was
// last told about it. Prefab undo records need the parent from before a
// change after the live entity has already changed; the cache keeps that one
// value per entity. Main thread only; no lock.

#include <VqToolsFramework/Undo/UndoCacheInterface.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;

    class PrefabUndoCache : public UndoSystem::UndoCacheInterface
    {
    public:
        PrefabUndoCache();
        //! A cache that goes while registered takes its registration along.
        ~PrefabUndoCache() override;

        //! Takes the services it needs and registers as the editor's undo cache.
        void Initialize();
        //! Withdraws the registration; the entries stay.
        void Destroy();

        //! Only entities that a prefab instance owns are cached.
        void UpdateCache(const VQ::EntityId& entityId) override;
        void PurgeCache(const VQ::EntityId& entityId) override;
        void Clear() override;
        void Validate(const VQ::EntityId& entityId) override;

        //! Hands out the cached parent once: the entry is consumed.
        bool Retrieve(const VQ::EntityId& entityId, VQ::EntityId& parentId);
        void Store(const VQ::EntityId& entityId, const VQ::EntityId& parentId);

    private:
        using EntityIdToParentMap = VQStd::unordered_map<VQ::EntityId, VQ::EntityId>;
        static EntityIdToParentMap MakeEmptyMap();

        EntityIdToParentMap m_parentEntityCache;
        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
