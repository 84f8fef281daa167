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

#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <Common/ReflectionApplicationStub.h>
#include <Spawnable/LinkedTemplates.h>
#include <Spawnable/OwningGame.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>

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

    using VqSpawnTest::LinkComponent;
    using Game = VqSpawnTest::OwningGame;

    std::string TemplateName(std::size_t index) { return "part" + std::to_string(index); }

    VQ::Data::Asset<Spawnable> MakeSpawnable(std::size_t count)
    {
        std::vector<VqSpawnTest::Template> templates;
        for (std::size_t index = 0; index < count; ++index)
        {
            templates.push_back({ TemplateName(index), 1000 + index, index > 0 ? 1000 + index - 1 : 0 });
        }
        return VqSpawnTest::MakeSpawnable(templates);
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
            if (!byManager.empty() || !byHand.empty() || !game.m_entities.empty() || game.m_secondsWithId != 0)
            {
                std::fprintf(stderr, "at %zu entities: the manager: %s; the plain loop: %s%s%s\n", count, byManager.c_str(), byHand.c_str(),
                    game.m_entities.empty() ? "" : "; entities left in the game", game.m_secondsWithId == 0 ? "" : "; two entities with one id");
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
