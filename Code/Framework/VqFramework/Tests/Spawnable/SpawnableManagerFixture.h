#pragma once
// A spawnable entities manager over a reflection stub, a running asset manager
// and a stand-in game that owns what it is given: spawnables are built from a
// few lines of template entities, each of which may point at another through a
// link component (Spawnable/LinkedTemplates.h of the shared test support), and
// the game logs every entity it receives or destroys.

#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Spawnable/LinkedTemplates.h>
#include <Spawnable/OwningGame.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VqSpawnTest
{
    using VqFramework::EntitySpawnTicket;
    using VqFramework::Spawnable;
    using VqFramework::SpawnableEntitiesManager;
    using Priority = SpawnableEntitiesManager::CommandQueuePriority;
    using Status = SpawnableEntitiesManager::CommandQueueStatus;

    //! The owning game of the shared test support, logging every entity it receives or destroys.
    class FakeGame : public OwningGame
    {
    public:
        void AddGameEntity(VQ::Entity* entity) override
        {
            m_log.push_back("add " + std::string(entity->GetName().c_str()) + " #" + std::to_string(entity->GetEntitySpawnTicketId()));
            OwningGame::AddGameEntity(entity);
        }
        void DestroyGameEntity(const VQ::EntityId& id) override
        {
            const auto found = m_entities.find(id);
            m_log.push_back("destroy " + (found != m_entities.end() ? std::string(found->second->GetName().c_str()) : std::string("?")));
            if (m_onDestroy)
            {
                m_onDestroy(id);
            }
            OwningGame::DestroyGameEntity(id);
        }

        std::vector<std::string> m_log;
        //! Called as the game destroys an entity, before it goes: a test may take others down with it.
        std::function<void(const VQ::EntityId&)> m_onDestroy;

    protected:
        void OnSecondWithId(const VQ::Entity& entity) override
        {
            ADD_FAILURE() << "two entities with id " << static_cast<VQ::u64>(entity.GetId());
        }
    };

    class SpawnableManagerTest : public ::testing::Test
    {
    protected:
        SpawnableManagerTest()
        {
            VQ::Entity::Reflect(&m_application.Serialize());
            LinkComponent::Reflect(&m_application.Serialize());
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_handler, VQ::VqTypeInfo<Spawnable>::Uuid());
            m_manager = std::make_unique<SpawnableEntitiesManager>();
        }

        ~SpawnableManagerTest() override
        {
            // Tickets the test still holds go now; their destruction commands run before the manager does.
            m_tickets.clear();
            Drain();
            m_manager.reset();
            m_game.m_entities.clear();
            VQ::Data::AssetManager::Instance().UnregisterHandler(&m_handler);
            VQ::Data::AssetManager::Destroy();
        }

        //! A spawnable of the templates, in the given status, with an id of its own.
        VQ::Data::Asset<Spawnable> Make(const std::vector<Template>& templates, VQ::Data::AssetStatus status = VQ::Data::AssetStatus::Ready)
        {
            return MakeSpawnable(templates, status);
        }

        EntitySpawnTicket& Ticket(const VQ::Data::Asset<Spawnable>& spawnable)
        {
            m_tickets.push_back(std::make_unique<EntitySpawnTicket>(spawnable));
            return *m_tickets.back();
        }

        Status Process(Priority priority = Priority::High | Priority::Regular) { return m_manager->ProcessQueue(priority); }

        void Drain()
        {
            for (int pass = 0; pass < 16 && Process() == Status::HasCommandsLeft; ++pass)
            {
            }
        }

        //! The names of the spawned entities that the callback saw, in order.
        static VqFramework::EntitySpawnCallback Collect(std::vector<const VQ::Entity*>& into)
        {
            return [&into](EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView view)
            {
                into.assign(view.begin(), view.end());
            };
        }

        static VQ::EntityId LinkOf(const VQ::Entity* entity)
        {
            const auto* link = entity->FindComponent<LinkComponent>();
            return link ? link->m_target : VQ::EntityId();
        }

        //! Everything the ticket holds now, listed through the manager.
        std::vector<std::pair<std::string, VQ::u32>> Listed(EntitySpawnTicket& ticket)
        {
            std::vector<std::pair<std::string, VQ::u32>> listed;
            m_manager->ListIndicesAndEntities(ticket,
                [&listed](EntitySpawnTicket::Id, VqFramework::SpawnableConstIndexEntityContainerView view)
                {
                    for (const auto& pair : view)
                    {
                        listed.emplace_back(pair.GetEntity()->GetName().c_str(), pair.GetIndex());
                    }
                });
            Process();
            return listed;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VqFramework::SpawnableAssetHandler m_handler;
        FakeGame m_game;
        std::unique_ptr<SpawnableEntitiesManager> m_manager;
        std::vector<std::unique_ptr<EntitySpawnTicket>> m_tickets;
    };
} // namespace VqSpawnTest
