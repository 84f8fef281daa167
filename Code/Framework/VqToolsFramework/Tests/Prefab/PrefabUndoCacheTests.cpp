/*
 * Checks a cache that remembers the transform parent of prefab entities until it is retrieved. The
 * fixture activates a prefab system component, which publishes the cache in the interface
 * registry, and the tests fetch it from there. Entities built by the fixture reach the cache
 * through a stubbed application lookup, while a recording trace captures warnings and asserts for
 * comparison with exact messages. Two tests do without the fixture, so they drive a cache's
 * Initialize and Destroy with no prefab system present.
 */
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>
#include <VqToolsFramework/Prefab/PrefabUndoCache.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Common/NameDictionaryScope.h>
#include "PrefabTestSettings.h"
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqToolsFramework::UndoSystem::UndoCacheInterface;

    //! Answers FindEntity for the entities the test names.
    class EntityLookupApplication : public VqTest::ReflectionApplicationStub
    {
    public:
        // An unknown id gives null. Erasing an id from the map therefore makes a living entity
        // look unavailable.
        VQ::Entity* FindEntity(const VQ::EntityId& id) override
        {
            auto found = m_entities.find(id);
            return found == m_entities.end() ? nullptr : found->second;
        }
        // Not owning: the instance or m_loose holds each entity, so an entry is usable only while
        // that owner keeps it.
        std::map<VQ::EntityId, VQ::Entity*> m_entities;
    };

    class PrefabUndoCacheTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Activation publishes the cache, so it has to come before the registry is asked for
            // it below.
            m_system.Activate();
            m_instance = std::make_unique<Instance>();
            // The system component's public handler initialises its cache on activation.
            m_cache = static_cast<PrefabUndoCache*>(VQ::Interface<UndoCacheInterface>::Get());
            // A fatal failure here skips the test body, which is why the tests use m_cache without
            // checking it.
            ASSERT_NE(m_cache, nullptr);
        }
        void TearDown() override
        {
            // Entities go first, while the prefab system is still active and the transform
            // descriptor has not been released.
            m_instance.reset();
            m_loose.clear();
            m_system.Deactivate();
            m_descriptor->ReleaseDescriptor();
        }

        //! An active entity with a transform under the parent; owned by the
        //! test's instance unless asked otherwise.
        VQ::Entity& Make(VQ::u64 id, VQ::EntityId parent, bool inPrefab = true, bool withTransform = true)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "e" + std::to_string(id));
            if (withTransform)
            {
                // The parent goes in through the configuration before Init and Activate, so the
                // transform starts with it. Without a transform the parent argument has no effect.
                auto* transform = entity->CreateComponent<VqFramework::TransformComponent>();
                VQ::TransformConfig config(VQ::Transform::CreateIdentity());
                config.m_parentId = parent;
                EXPECT_TRUE(transform->SetConfiguration(config));
            }
            entity->Init();
            entity->Activate();
            // Taken before the pointer is moved away; the entity keeps its address, so the
            // reference and the map entry stay good under the new owner.
            VQ::Entity& result = *entity;
            m_app.m_entities[result.GetId()] = &result;
            if (inPrefab)
            {
                EXPECT_TRUE(m_instance->AddEntity(std::move(entity)));
            }
            else
            {
                m_loose.push_back(std::move(entity));
            }
            return result;
        }

        // Declaration order matters: members are built from the top and destroyed from the bottom,
        // so the trace, settings and application exist before the system component and outlive it.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ScopedSettingsRegistry m_settings{ "/project" };
        EntityLookupApplication m_app;
        VQ::ComponentDescriptor* m_descriptor = VqFramework::TransformComponent::CreateDescriptor();
        PrefabSystemComponent m_system;
        std::unique_ptr<Instance> m_instance;
        std::vector<std::unique_ptr<VQ::Entity>> m_loose;
        PrefabUndoCache* m_cache = nullptr;
    };

    TEST_F(PrefabUndoCacheTest, RegistersAsTheEditorsUndoCacheUnderTheInterfacesIdentity)
    {
        EXPECT_STREQ(m_cache->RTTI_GetTypeName(), "UndoCacheInterface");
        EXPECT_TRUE(m_trace.Asserts().empty());
        // The fixture's TearDown deactivates once more, so the component is activated again before
        // the test ends.
        m_system.Deactivate();
        EXPECT_EQ(VQ::Interface<UndoCacheInterface>::Get(), nullptr);
        m_system.Activate();
        EXPECT_EQ(VQ::Interface<UndoCacheInterface>::Get(), m_cache) << "the same cache comes back";
    }

    // With no fixture nothing publishes the two services, and Initialize asserts once for each, in
    // this order. Destroy then withdraws the local cache before it goes out of scope.
    TEST(PrefabUndoCacheServices, MissingPrefabServicesAreAssertedAtInitialization)
    {
        VqTest::RecordingTrace trace;
        PrefabUndoCache cache;
        cache.Initialize();
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "PrefabUndoCache - Could not retrieve instance of InstanceToTemplateInterface",
                                       "PrefabUndoCache - Could not retrieve instance of InstanceEntityMapperInterface" }));
        cache.Destroy();
    }

    TEST_F(PrefabUndoCacheTest, CachesTheTransformParentOfPrefabEntitiesOnlyAndHandsItOutOnce)
    {
        struct Case
        {
            VQ::u64 m_id;
            VQ::u64 m_parent;
            bool m_inPrefab;
            bool m_withTransform;
            bool m_cached;
            VQ::EntityId m_expected;
        };
        // Entity 11 is in the prefab and yields parent 5. Entity 12 has the same parent but is
        // outside the instance, so nothing is cached. Entity 13 has no transform, yet is cached
        // with an invalid parent. A parent of 0 is turned into a default EntityId.
        const Case cases[] = {
            { 11, 5, true, true, true, VQ::EntityId(5) },
            { 12, 5, false, true, false, VQ::EntityId() },
            { 13, 0, true, false, true, VQ::EntityId() },
        };
        for (const Case& testCase : cases)
        {
            Make(testCase.m_id, testCase.m_parent ? VQ::EntityId(testCase.m_parent) : VQ::EntityId(), testCase.m_inPrefab,
                testCase.m_withTransform);
            m_cache->UpdateCache(VQ::EntityId(testCase.m_id));
            // A marker value: if Retrieve fails, 777 must still be there, which shows that the
            // output is left alone.
            VQ::EntityId parent(777);
            EXPECT_EQ(m_cache->Retrieve(VQ::EntityId(testCase.m_id), parent), testCase.m_cached) << testCase.m_id;
            EXPECT_EQ(parent, testCase.m_cached ? testCase.m_expected : VQ::EntityId(777)) << testCase.m_id;
            EXPECT_FALSE(m_cache->Retrieve(VQ::EntityId(testCase.m_id), parent)) << "consumed: " << testCase.m_id;
        }
        // Skipping entity 12 is silent; only an entity that cannot be found is warned about.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(PrefabUndoCacheTest, ALaterUpdateReplacesTheParentAndUnknownEntitiesAreWarnedAbout)
    {
        VQ::Entity& entity = Make(21, VQ::EntityId(5));
        m_cache->UpdateCache(entity.GetId());
        // Only the lookup forgets the entity; it stays alive in the instance and is put back
        // below.
        m_app.m_entities.erase(entity.GetId());
        m_cache->UpdateCache(entity.GetId());
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "Undo: PrefabUndoCache was told to update the cache for entity of id 21, "
                                                                 "but that entity is not available in FindEntity" }));
        m_app.m_entities[entity.GetId()] = &entity;
        // The parent changes from 5 to 6 while 5 has not been retrieved, so the next update has to
        // overwrite the entry.
        VQ::TransformBus::Event(entity.GetId(), &VQ::TransformInterface::SetParent, VQ::EntityId(6));
        m_cache->UpdateCache(entity.GetId());
        VQ::EntityId parent;
        EXPECT_TRUE(m_cache->Retrieve(entity.GetId(), parent));
        EXPECT_EQ(parent, VQ::EntityId(6));
    }

    TEST_F(PrefabUndoCacheTest, StoredPurgedAndClearedEntriesNeedNoEntity)
    {
        m_cache->Store(VQ::EntityId(100), VQ::EntityId(200));
        m_cache->Store(VQ::EntityId(101), VQ::EntityId(201));
        m_cache->Store(VQ::EntityId(102), VQ::EntityId(202));
        m_cache->Validate(VQ::EntityId(100));
        m_cache->PurgeCache(VQ::EntityId(101));
        // Purging an id that was never stored must be harmless.
        m_cache->PurgeCache(VQ::EntityId(999));
        VQ::EntityId parent;
        EXPECT_TRUE(m_cache->Retrieve(VQ::EntityId(100), parent));
        EXPECT_EQ(parent, VQ::EntityId(200));
        EXPECT_FALSE(m_cache->Retrieve(VQ::EntityId(101), parent));
        // Entry 100 was consumed and 101 purged, so 102 is the one left for Clear to drop.
        m_cache->Clear();
        EXPECT_FALSE(m_cache->Retrieve(VQ::EntityId(102), parent));
    }

    TEST_F(PrefabUndoCacheTest, ASecondCacheCannotTakeTheRegistration)
    {
        PrefabUndoCache second;
        second.Initialize();
        EXPECT_EQ(VQ::Interface<UndoCacheInterface>::Get(), m_cache);
        // The prefab services exist here, so the refused registration is the sole assert.
        // Destroying the refused cache adds a second and leaves the first cache registered.
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("already registered"), std::string::npos);
        second.Destroy();
        EXPECT_EQ(m_trace.Asserts().size(), 2u);
        EXPECT_EQ(VQ::Interface<UndoCacheInterface>::Get(), m_cache);
    }

    TEST(PrefabUndoCacheLifecycle, InitializeAndDestroyInEveryOrderLeaveThisCacheRegisteredOnceOrNotAtAll)
    {
        VqTest::RecordingTrace trace; // the prefab services are absent here, and refused registrations assert
        VqTest::LifecycleCalls<PrefabUndoCache> calls;
        calls.make = [] { return std::make_unique<PrefabUndoCache>(); };
        // Reports success only if this very cache ended up registered, so a refused registration
        // counts as a failed start.
        calls.start = [](PrefabUndoCache& cache)
        {
            cache.Initialize();
            return VQ::Interface<UndoCacheInterface>::Get() == &cache;
        };
        calls.stop = [](PrefabUndoCache& cache) { cache.Destroy(); };
        calls.state = [](PrefabUndoCache& cache)
        {
            UndoCacheInterface* registered = VQ::Interface<UndoCacheInterface>::Get();
            // "another" separates a cache that was refused from one that was never registered or
            // has been withdrawn.
            return std::string(registered == &cache ? "registered" : registered == nullptr ? "none" : "another");
        };
        VqTest::RunLifecycleMatrix(calls);
        // A cache destroyed while registered takes its registration along: the undo system is never handed it.
        EXPECT_EQ(VQ::Interface<UndoCacheInterface>::Get(), nullptr);

        PrefabUndoCache survivor;
        survivor.Initialize();
        EXPECT_EQ(VQ::Interface<UndoCacheInterface>::Get(), &survivor) << "a later cache registers as the first did";
        survivor.Destroy();
    }
} // namespace
