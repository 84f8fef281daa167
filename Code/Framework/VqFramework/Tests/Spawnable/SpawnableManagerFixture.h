#pragma once
// A spawnable entities manager over a reflection stub, a running asset manager
// and a stand-in game that owns what it is given: spawnables are built from a
// few lines of template entities, each of which may point at another through a
// link component, and the game logs every entity it receives or destroys.

#include <VqFramework/Entity/GameEntityContextBus.h>
#include <VqFramework/Entity/BehaviorEntity.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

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

    //! Points at another entity; the id is remapped when the entity is spawned.
    class LinkComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LinkComponent, "{3A7E51C0-4B1D-4F0A-9E2C-5D8B6A1F0C11}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<LinkComponent, VQ::Component>()->Field("target", &LinkComponent::m_target)->Field("tag", &LinkComponent::m_tag);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::EntityId m_target;
        int m_tag = 0;
    };

    //! Takes every entity it is given and deletes what it is told to destroy.
    class FakeGame : public VqFramework::GameEntityContextRequestBus::Handler
    {
    public:
        FakeGame() { BusConnect(); }
        ~FakeGame() override { BusDisconnect(); }

        VqFramework::EntityContextId GetGameContextId() override { return {}; }
        VqFramework::EntityContext* GetGameContext() override { return nullptr; }
        VQ::Entity* CreateGameEntity(const char*) override { return nullptr; }
        // Where the game context also creates entities for scripts.
        VqFramework::BehaviorEntity CreateGameEntityForBehaviorContext(const char*) override { return {}; }
        void AddGameEntity(VQ::Entity* entity) override
        {
            m_log.push_back("add " + std::string(entity->GetName().c_str()) + " #" + std::to_string(entity->GetEntitySpawnTicketId()));
            auto [slot, added] = m_entities.try_emplace(entity->GetId(), entity);
            if (!added)
            {
                ADD_FAILURE() << "two entities with id " << static_cast<VQ::u64>(entity->GetId());
                delete entity;
            }
        }
        void DestroyGameEntity(const VQ::EntityId& id) override
        {
            const auto found = m_entities.find(id);
            m_log.push_back("destroy " + (found != m_entities.end() ? std::string(found->second->GetName().c_str()) : std::string("?")));
            if (found != m_entities.end())
            {
                m_entities.erase(found);
            }
        }
        void DestroyGameEntityAndDescendants(const VQ::EntityId& id) override { DestroyGameEntity(id); }
        void ActivateGameEntity(const VQ::EntityId&) override {}
        void DeactivateGameEntity(const VQ::EntityId&) override {}
        bool LoadFromStream(VQ::IO::GenericStream&, bool) override { return false; }
        void ResetGameContext() override {}
        VQStd::string GetEntityName(const VQ::EntityId&) override { return {}; }

        bool Has(const VQ::EntityId& id) const { return m_entities.contains(id); }

        std::vector<std::string> m_log;
        std::map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_entities;
    };

    //! One template entity: its name, its own id and the id its link points at (0: no link component).
    struct Template
    {
        std::string m_name;
        VQ::u64 m_id;
        VQ::u64 m_link = 0;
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
            auto* spawnable = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), status);
            for (const Template& entry : templates)
            {
                auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(entry.m_id), entry.m_name);
                if (entry.m_link != 0)
                {
                    auto* link = new LinkComponent();
                    link->m_target = VQ::EntityId(entry.m_link);
                    entity->AddComponent(link);
                }
                spawnable->GetEntities().push_back(std::move(entity));
            }
            return VQ::Data::Asset<Spawnable>(spawnable, VQ::Data::AssetLoadBehavior::Default);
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
