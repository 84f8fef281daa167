#pragma once
// Keeps one entry per activated entity with a transform in the default
// visibility scene: the entity's local bounds union moved by its world
// transform, re-sent when the entity moves (changes of 0.001 or less on every
// axis are not sent) and recomputed at the next tick after a refresh. Owned
// by the game entity context: connected in its activation, disconnected in
// its deactivation. Entities already active when it connects get no entry
// until they activate again. One thread at a time; the scene locks itself.

#include <VqFramework/Visibility/IEntityBoundsUnion.h>
#include <VqFramework/Visibility/VisibilityEntry.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/TickBus.h>

#include <set>
#include <unordered_map>

namespace VqFramework
{
    class EntityVisibilityBoundsUnionSystem
        : public IEntityBoundsUnionRequestBus::Handler
        , public VQ::TickBus::Handler
    {
    public:
        EntityVisibilityBoundsUnionSystem();
        ~EntityVisibilityBoundsUnionSystem() override;

        void Connect();
        //! Entries of entities still active stay in the scene and point into this
        //! system's records, so they are taken out here.
        void Disconnect();

        void RefreshEntityLocalBoundsUnion(VQ::EntityId entityId) override;
        VQ::Aabb GetEntityLocalBoundsUnion(VQ::EntityId entityId) const override;
        //! The local union moved by the translation only.
        VQ::Aabb GetEntityWorldBoundsUnion(VQ::EntityId entityId) const override;
        void ProcessEntityBoundsUnionRequests() override;
        void OnTransformUpdated(VQ::Entity* entity) override;

        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

        void OnEntityActivated(VQ::Entity* entity);
        void OnEntityDeactivated(VQ::Entity* entity);

    private:
        struct EntityVisibilityBoundsUnionInstance
        {
            VQ::Aabb m_localBoundsUnion = VQ::Aabb::CreateNull();
            VisibilityEntry m_visibilityEntry;
        };

        void UpdateVisibilitySystem(VQ::Entity* entity, EntityVisibilityBoundsUnionInstance& instance);
        const EntityVisibilityBoundsUnionInstance* FindInstance(VQ::EntityId entityId, VQ::Entity** entity = nullptr) const;

        // Node-based: a record's address never changes while it is in the map.
        std::unordered_map<VQ::Entity*, EntityVisibilityBoundsUnionInstance> m_entityVisibilityBoundsUnionInstanceMapping;
        std::set<VQ::Entity*> m_entityVisibilityBoundsUnionDirtyEntities;
        VQ::EntityActivatedEvent::Handler m_entityActivatedEventHandler;
        VQ::EntityDeactivatedEvent::Handler m_entityDeactivatedEventHandler;
        bool m_registered = false;
    };
} // namespace VqFramework
