// Spawning and despawning a spawnable of 10^3, 10^4 and 10^5 entities through
// the spawnable entities manager, beside constructing and destroying the same
// entities in a plain loop, in the same run and in turn. Every template entity
// but the first carries a component that points at the entity before it, so
// that each copy needs its reference remapped to the fresh id of its target's
// copy; the plain loop remaps through an unordered_map, as the manager must.
// Both sides hand their entities to the same stand-in game, which owns them
// until it is told to destroy them. The spawned copies must match the plain
// loop's (names, and links to the copy of the same template): the program exits
// non-zero if not.

#include <VqFramework/Entity/BehaviorEntity.h>
#include <VqFramework/Entity/GameEntityContextBus.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <support/PairedTable.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    using VqFramework::EntitySpawnTicket;
    using VqFramework::Spawnable;
    using VqFramework::SpawnableEntitiesManager;
    using Priority = SpawnableEntitiesManager::CommandQueuePriority;
    using Status = SpawnableEntitiesManager::CommandQueueStatus;

    //! Points at another entity; the id is remapped when the entity is spawned.
    class LinkComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LinkComponent, "{8C2D4E6F-1A3B-4C5D-9E7F-0A1B2C3D4E5F}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<LinkComponent, VQ::Component>()->Field("target", &LinkComponent::m_target);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::EntityId m_target;
    };

    //! Takes every entity it is given and deletes what it is told to destroy.
    class Game : public VqFramework::GameEntityContextRequestBus::Handler
    {
    public:
        Game() { BusConnect(); }
        ~Game() override { BusDisconnect(); }
        Game(const Game&) = delete;
        Game& operator=(const Game&) = delete;

        VqFramework::EntityContextId GetGameContextId() override { return {}; }
        VqFramework::EntityContext* GetGameContext() override { return nullptr; }
        VQ::Entity* CreateGameEntity(const char*) override { return nullptr; }
        VqFramework::BehaviorEntity CreateGameEntityForBehaviorContext(const char*) override { return {}; }
        void AddGameEntity(VQ::Entity* entity) override { m_entities.emplace(entity->GetId(), std::unique_ptr<VQ::Entity>(entity)); }
        void DestroyGameEntity(const VQ::EntityId& id) override { m_entities.erase(id); }
        void DestroyGameEntityAndDescendants(const VQ::EntityId& id) override { DestroyGameEntity(id); }
        void ActivateGameEntity(const VQ::EntityId&) override {}
        void DeactivateGameEntity(const VQ::EntityId&) override {}
        bool LoadFromStream(VQ::IO::GenericStream&, bool) override { return false; }
        void ResetGameContext() override {}
        VQStd::string GetEntityName(const VQ::EntityId&) override { return {}; }

        std::unordered_map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_entities;
    };

    std::string TemplateName(std::size_t index) { return "part" + std::to_string(index); }

    VQ::Data::Asset<Spawnable> MakeSpawnable(std::size_t count)
    {
        auto* spawnable = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Ready);
        for (std::size_t index = 0; index < count; ++index)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(1000 + index), TemplateName(index).c_str());
            if (index > 0)
            {
                auto* link = new LinkComponent();
                link->m_target = VQ::EntityId(1000 + index - 1);
                entity->AddComponent(link);
            }
            spawnable->GetEntities().push_back(std::move(entity));
        }
        return VQ::Data::Asset<Spawnable>(spawnable, VQ::Data::AssetLoadBehavior::Default);
    }

    //! What a program without spawnables would do: make each entity, remap its link, hand it to the game.
    void ConstructByHand(const Spawnable& spawnable, Game& game, std::vector<VQ::EntityId>& made)
    {
        std::unordered_map<VQ::EntityId, VQ::EntityId> fresh;
        fresh.reserve(spawnable.GetEntities().size());
        made.clear();
        for (const auto& source : spawnable.GetEntities())
        {
            auto entity = std::make_unique<VQ::Entity>(source->GetName().c_str());
            fresh.emplace(source->GetId(), entity->GetId());
            if (const auto* sourceLink = source->FindComponent<LinkComponent>())
            {
                auto* link = new LinkComponent();
                const auto target = fresh.find(sourceLink->m_target);
                link->m_target = target != fresh.end() ? target->second : sourceLink->m_target;
                entity->AddComponent(link);
            }
            made.push_back(entity->GetId());
            game.AddGameEntity(entity.release());
        }
    }

    //! Empty when the entities are copies of the templates in order, each link at the copy of its template's target.
    std::string Mismatch(const Game& game, const std::vector<VQ::EntityId>& ids, std::size_t count)
    {
        if (ids.size() != count || game.m_entities.size() != count)
        {
            return std::to_string(ids.size()) + " entities listed, " + std::to_string(game.m_entities.size()) + " in the game";
        }
        for (std::size_t index = 0; index < count; ++index)
        {
            const auto found = game.m_entities.find(ids[index]);
            if (found == game.m_entities.end() || std::string(found->second->GetName().c_str()) != TemplateName(index))
            {
                return "entity " + std::to_string(index) + " is not the copy of its template";
            }
            const auto* link = found->second->FindComponent<LinkComponent>();
            if ((index > 0) != (link != nullptr) || (link && link->m_target != ids[index - 1]))
            {
                return "entity " + std::to_string(index) + " does not point at the copy of its target";
            }
        }
        return {};
    }
} // namespace

int main()
{
    VqTest::ReflectionApplicationStub application;
    VQ::Entity::Reflect(&application.Serialize());
    LinkComponent::Reflect(&application.Serialize());
    VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
    VqFramework::SpawnableAssetHandler handler;
    VQ::Data::AssetManager::Instance().RegisterHandler(&handler, VQ::VqTypeInfo<Spawnable>::Uuid());
    bool same = true;
    {
        Game game;
        auto manager = std::make_unique<SpawnableEntitiesManager>();
        const auto drain = [&]()
        {
            while (manager->ProcessQueue(Priority::High | Priority::Regular) == Status::HasCommandsLeft)
            {
            }
        };
        std::vector<VqBenchmark::PairedRow> rows;
        for (const std::size_t count : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
        {
            const int rounds = count >= 100000 ? 3 : 7;
            const VQ::Data::Asset<Spawnable> spawnable = MakeSpawnable(count);
            auto ticketOwner = std::make_unique<EntitySpawnTicket>(spawnable);
            EntitySpawnTicket& ticket = *ticketOwner;
            std::vector<VQ::EntityId> spawned;
            std::vector<VQ::EntityId> made;
            const auto spawn = [&]()
            {
                manager->SpawnAllEntities(ticket,
                    { {}, [&spawned](EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView view)
                        {
                            spawned.clear();
                            for (const VQ::Entity* entity : view)
                            {
                                spawned.push_back(entity->GetId());
                            }
                        } });
                drain();
            };
            const auto despawn = [&]()
            {
                manager->DespawnAllEntities(ticket);
                drain();
            };
            const auto construct = [&]() { ConstructByHand(*spawnable.Get(), game, made); };
            const auto destroy = [&]()
            {
                for (const VQ::EntityId& id : made)
                {
                    game.DestroyGameEntity(id);
                }
            };
            const auto clearAll = [&]()
            {
                despawn();
                destroy();
                made.clear();
            };
            const auto fillAll = [&]()
            {
                clearAll();
                spawn();
                construct();
            };
            // Each side is timed on an empty game for the spawn and on its own full set for the despawn.
            rows.push_back(VqBenchmark::TimeInTurn("spawn", double(count), rounds, clearAll, { spawn, construct }));
            rows.push_back(VqBenchmark::TimeInTurn("despawn", double(count), rounds, fillAll, { despawn, destroy }));
            clearAll();
            spawn();
            const std::string byManager = Mismatch(game, spawned, count);
            clearAll();
            construct();
            const std::string byHand = Mismatch(game, made, count);
            clearAll();
            if (!byManager.empty() || !byHand.empty() || !game.m_entities.empty())
            {
                std::fprintf(stderr, "at %zu entities: the manager: %s; the plain loop: %s%s\n", count, byManager.c_str(), byHand.c_str(),
                    game.m_entities.empty() ? "" : "; entities left in the game");
                same = false;
            }
            // A ticket let go queues its own release, which runs before the manager goes.
            ticketOwner.reset();
            drain();
        }
        manager.reset();
        VqBenchmark::PrintTable("Spawning and despawning every entity of a spawnable (median ms of runs in turn)",
            { "spawnable entities manager", "plain loop" }, rows);
    }
    VQ::Data::AssetManager::Instance().UnregisterHandler(&handler);
    VQ::Data::AssetManager::Destroy();
    return same ? EXIT_SUCCESS : EXIT_FAILURE;
}
