#pragma once
// A stand-in for the game's entity context that owns every entity it is given
// until it is told to destroy it, for the spawnable tests and benchmarks. Two
// entities with one id are a fault of whoever sent them: the game keeps the
// first, deletes the second and reports it through OnSecondWithId.

#include <VqFramework/Entity/BehaviorEntity.h>
#include <VqFramework/Entity/GameEntityContextBus.h>

#include <VqCore/Component/Entity.h>

#include <memory>
#include <unordered_map>

namespace VqSpawnTest
{
    class OwningGame : public VqFramework::GameEntityContextRequestBus::Handler
    {
    public:
        OwningGame() { BusConnect(); }
        ~OwningGame() override { BusDisconnect(); }
        OwningGame(const OwningGame&) = delete;
        OwningGame& operator=(const OwningGame&) = delete;

        VqFramework::EntityContextId GetGameContextId() override { return {}; }
        VqFramework::EntityContext* GetGameContext() override { return nullptr; }
        VQ::Entity* CreateGameEntity(const char*) override { return nullptr; }
        // Where the game context also creates entities for scripts.
        VqFramework::BehaviorEntity CreateGameEntityForBehaviorContext(const char*) override { return {}; }
        void AddGameEntity(VQ::Entity* entity) override
        {
            if (!m_entities.try_emplace(entity->GetId(), entity).second)
            {
                OnSecondWithId(*entity);
                delete entity;
            }
        }
        void DestroyGameEntity(const VQ::EntityId& id) override { m_entities.erase(id); }
        void DestroyGameEntityAndDescendants(const VQ::EntityId& id) override { DestroyGameEntity(id); }
        void ActivateGameEntity(const VQ::EntityId&) override {}
        void DeactivateGameEntity(const VQ::EntityId&) override {}
        bool LoadFromStream(VQ::IO::GenericStream&, bool) override { return false; }
        void ResetGameContext() override {}
        VQStd::string GetEntityName(const VQ::EntityId&) override { return {}; }

        bool Has(const VQ::EntityId& id) const { return m_entities.contains(id); }

        std::unordered_map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_entities;
        int m_secondsWithId = 0;

    protected:
        virtual void OnSecondWithId(const VQ::Entity& /*entity*/) { ++m_secondsWithId; }
    };
} // namespace VqSpawnTest
