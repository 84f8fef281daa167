/*
 * Tests the collision and trigger records, how a simulated body routes them to its events, how it
 * finds its scene, and how scene ids come from names. A minimal body, scene and system give just
 * enough to construct these objects without an engine. A body picks the event by the record's type
 * and passes its own handle along, which a recorder turns into short strings. The saving tests
 * write XML and load it into a fresh object, so that what survives and what does not can be
 * compared field by field.
 */
#include <VqFramework/Physics/Collision/CollisionEvents.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>
#include <VqFramework/Physics/SimulatedBodies/RigidBody.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqPhysics;

    // A back end's body: only its entity matters here.
    class EngineBody : public StaticRigidBody
    {
    public:
        // The entity matters only to tests that read it back; the others leave it at 0.
        explicit EngineBody(VQ::u64 entity = 0)
            : m_entity(entity)
        {
        }
        VQ::Transform GetTransform() const override { return VQ::Transform::CreateIdentity(); }
        void SetTransform(const VQ::Transform&) override {}
        VQ::Aabb GetAabb() const override { return VQ::Aabb::CreateNull(); }
        VQ::EntityId GetEntityId() const override { return VQ::EntityId(m_entity); }
        VQ::Vector3 GetPosition() const override { return VQ::Vector3::CreateZero(); }
        VQ::Quaternion GetOrientation() const override { return VQ::Quaternion::CreateIdentity(); }
        bool IsEnabled() const override { return true; }
        void* GetNativePointer() const override { return nullptr; }
        VQ::Crc32 GetNativeType() const override { return VQ::Crc32(0u); }

    private:
        VQ::u64 m_entity;
    };

    // Makes Scene constructible through its inherited constructors. The simulation calls do
    // nothing, so no test here can depend on time passing.
    class EngineScene : public Scene
    {
    public:
        using Scene::Scene;
        void StartSimulation(float) override {}
        void FinishSimulation() override {}
        void SetEnabled(bool) override {}
        bool IsEnabled() const override { return true; }
        const SceneConfiguration& GetConfiguration() const override { return m_configuration; }
        VQ::Vector3 GetGravity() const override { return m_configuration.m_gravity; }
        void SetGravity(const VQ::Vector3&) override {}
        SceneQueryHits QueryScene(const SceneQueryRequest* request) override
        {
            SceneQueryHits hits;
            // Gives as many default hits as the request allows. The request is read without a
            // check, so it must not be null.
            hits.m_hits.resize(request->m_maxResults);
            return hits;
        }

    private:
        SceneConfiguration m_configuration;
    };

    // Knows one scene, under the handle (Crc32 of "DefaultScene", 0).
    class EngineSystem : public SystemInterface
    {
    public:
        EngineSystem() { VQ::Interface<SystemInterface>::Register(this); }
        ~EngineSystem() override { VQ::Interface<SystemInterface>::Unregister(this); }
        SceneHandle GetSceneHandle(const VQStd::string&) override { return InvalidSceneHandle; }
        // Compares both the Crc and the index. Any other handle, the invalid one included, gives
        // null.
        Scene* GetScene(SceneHandle handle) override { return handle == SceneHandle(VQ::Crc32(DefaultPhysicsSceneId), 0) ? &m_scene : nullptr; }
        VQStd::pair<SceneHandle, SimulatedBodyHandle> GetBodyHandlesForEntity(VQ::EntityId) override { return { InvalidSceneHandle, InvalidSimulatedBodyHandle }; }
        const SystemConfiguration* GetConfiguration() const override { return &m_configuration; }
        const SceneConfiguration& GetDefaultSceneConfiguration() const override { return m_sceneConfiguration; }

        SceneConfiguration m_sceneConfiguration;
        SystemConfiguration m_configuration;
        // Built from m_sceneConfiguration, which must stay declared above it: members are
        // initialised in the order of declaration.
        EngineScene m_scene{ m_sceneConfiguration };
    };

    // Collects the calls of several handlers in one list, so that a test sees both which events
    // fired and in what order.
    struct Recorder
    {
        std::vector<std::string> m_calls;
        // The handler keeps the recorder's address and the bare name pointer. The recorder must
        // therefore stay where it is while events can fire, and names should be literals. A call
        // for body index 42 by the handler named persist is stored as "persist 42".
        VQ::EventHandler<SimulatedBodyHandle, CollisionEvent> Collision(const char* name)
        {
            return VQ::EventHandler<SimulatedBodyHandle, CollisionEvent>(
                [this, name](SimulatedBodyHandle handle, CollisionEvent) { m_calls.push_back(std::string(name) + " " + std::to_string(handle.second)); });
        }
        // Uses the same form as Collision, so collision and trigger calls can be compared in a
        // single list.
        VQ::EventHandler<SimulatedBodyHandle, TriggerEvent> Trigger(const char* name)
        {
            return VQ::EventHandler<SimulatedBodyHandle, TriggerEvent>(
                [this, name](SimulatedBodyHandle handle, TriggerEvent) { m_calls.push_back(std::string(name) + " " + std::to_string(handle.second)); });
        }
    };

    // A new record refers to no body: its handles are invalid, that is a Crc of 0 with index -1,
    // and its body pointers lead nowhere.
    TEST(PhysicsEvents, NewEventsNameNoBody)
    {
        const TriggerEvent trigger;
        EXPECT_EQ(trigger.m_triggerBodyHandle, InvalidSimulatedBodyHandle);
        EXPECT_EQ(trigger.m_otherBodyHandle, SimulatedBodyHandle(VQ::Crc32(0u), -1));
        // With no body set, the getters answer with the invalid entity id, 4294967295, instead of
        // reading through a null pointer.
        EXPECT_EQ(static_cast<VQ::u64>(trigger.GetTriggerEntityId()), 4294967295u);
        EXPECT_EQ(static_cast<VQ::u64>(trigger.GetOtherEntityId()), 4294967295u);

        EngineBody first(11);
        EngineBody second(22);
        CollisionEvent collision;
        EXPECT_TRUE(collision.m_contacts.empty());
        collision.m_body1 = &first;
        collision.m_body2 = &second;
        EXPECT_EQ(collision.GetBody1EntityId(), VQ::EntityId(11));
        EXPECT_EQ(collision.GetBody2EntityId(), VQ::EntityId(22));
        // The getters follow the pointers at each call, so after the swap body 1 answers 22 at
        // once; no id is kept in the record.
        std::swap(collision.m_body1, collision.m_body2);
        EXPECT_EQ(collision.GetBody1EntityId(), VQ::EntityId(22));
    }

    // The handles, the type and the contacts are saved, but the body pointers are not: an address
    // means nothing in another run. Loaded records must find their bodies through the handles.
    TEST(PhysicsEvents, CollisionEventsRoundTripWithoutTheirBodies)
    {
        VQ::SerializeContext context;
        CollisionEvent::Reflect(&context);
        TriggerEvent::Reflect(&context);
        EngineBody body(5);
        CollisionEvent collision;
        collision.m_type = CollisionEvent::Type::End;
        collision.m_bodyHandle1 = { VQ::Crc32(7u), 3 };
        // An index of -1 checks that the sign survives the text form.
        collision.m_bodyHandle2 = { VQ::Crc32(8u), -1 };
        collision.m_body1 = &body;
        Contact contact;
        contact.m_position = VQ::Vector3(1, 2, 3);
        contact.m_normal = VQ::Vector3(0, 0, 1);
        contact.m_impulse = VQ::Vector3(4, 5, 6);
        contact.m_separation = -0.01f;
        collision.m_contacts = { contact, contact };

        const std::string xml = VqPhysicsTest::SaveXml(context, collision);
        // Fixes the order of the fields in the text. If Contacts were missing, find would give
        // npos, the largest value, and the comparison would fail.
        EXPECT_LT(xml.find("field=\"Contacts\""), xml.find("field=\"BodyHandle1\"")) << xml;
        CollisionEvent loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loaded)) << xml;
        EXPECT_EQ(loaded.m_type, CollisionEvent::Type::End);
        EXPECT_EQ(loaded.m_bodyHandle1, collision.m_bodyHandle1);
        EXPECT_EQ(loaded.m_bodyHandle2, collision.m_bodyHandle2);
        EXPECT_EQ(loaded.m_body1, nullptr);
        ASSERT_EQ(loaded.m_contacts.size(), 2u);
        EXPECT_EQ(loaded.m_contacts[1].m_impulse, VQ::Vector3(4, 5, 6));
        // Compared exactly, so the text must hold enough digits to give back the same float.
        EXPECT_EQ(loaded.m_contacts[1].m_separation, -0.01f);

        TriggerEvent trigger;
        trigger.m_type = TriggerEvent::Type::Exit;
        trigger.m_otherBodyHandle = { VQ::Crc32(9u), 12 };
        TriggerEvent loadedTrigger;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, trigger), loadedTrigger));
        EXPECT_EQ(loadedTrigger.m_type, TriggerEvent::Type::Exit);
        EXPECT_EQ(loadedTrigger.m_otherBodyHandle, trigger.m_otherBodyHandle);
    }

    // All six events are connected, so a record sent to the wrong one would leave an extra or a
    // misnamed entry.
    TEST(SimulatedBody, RecordsReachOnlyTheEventOfTheirType)
    {
        VqTest::RecordingTrace trace;
        EngineBody body;
        body.m_bodyHandle = { VQ::Crc32(1u), 42 };
        Recorder recorder;
        auto begin = recorder.Collision("begin");
        auto persist = recorder.Collision("persist");
        auto end = recorder.Collision("end");
        auto enter = recorder.Trigger("enter");
        auto exit = recorder.Trigger("exit");
        std::vector<float> synced;
        VQ::EventHandler<float> sync([&synced](float dt) { synced.push_back(dt); });
        begin.Connect(*body.GetOnCollisionBeginEvent());
        persist.Connect(*body.GetOnCollisionPersistEvent());
        end.Connect(*body.GetOnCollisionEndEvent());
        enter.Connect(*body.GetOnTriggerEnterEvent());
        exit.Connect(*body.GetOnTriggerExitEvent());
        sync.Connect(*body.GetOnSyncTransformEvent());

        CollisionEvent collision;
        collision.m_type = CollisionEvent::Type::Persist;
        // The record carries index 7 while the body has 42. Listeners receive the handle of the
        // body that was processed, whatever the record says.
        collision.m_bodyHandle1 = { VQ::Crc32(9u), 7 };
        body.ProcessCollisionEvent(collision);
        EXPECT_EQ(recorder.m_calls, std::vector<std::string>{ "persist 42" }) << "the body's own handle, not the record's";

        recorder.m_calls.clear();
        // This value and the trigger type 2 below match none of the types the body routes. Such a
        // record fires no event and leaves one warning.
        collision.m_type = static_cast<CollisionEvent::Type>(3);
        body.ProcessCollisionEvent(collision);
        TriggerEvent trigger;
        trigger.m_type = static_cast<TriggerEvent::Type>(2);
        body.ProcessTriggerEvent(trigger);
        EXPECT_TRUE(recorder.m_calls.empty());
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "Physics: [SimulatedBody::ProcessCollisionEvent] Unexpected collison type.",
                                        "Physics: [SimulatedBody::ProcessTriggerEvent] Unexpected trigger type." }));

        // The same body still works after the odd records, and a sync passes its time step on
        // unchanged.
        trigger.m_type = TriggerEvent::Type::Exit;
        body.ProcessTriggerEvent(trigger);
        body.SyncTransform(0.016f);
        EXPECT_EQ(recorder.m_calls, std::vector<std::string>{ "exit 42" });
        EXPECT_EQ(synced, std::vector<float>{ 0.016f });
    }

    // The handler is declared outside the block, so the body and its events go first. The event
    // must then clear the handler's link, or the handler's destructor would reach into freed
    // memory.
    TEST(SimulatedBody, HandlersOutliveTheirBody)
    {
        Recorder recorder;
        auto begin = recorder.Collision("begin");
        {
            EngineBody body;
            begin.Connect(*body.GetOnCollisionBeginEvent());
            EXPECT_TRUE(begin.IsConnected());
        }
        EXPECT_FALSE(begin.IsConnected());
    }

    // The scene is looked up at each call and not stored: null before a system is registered, the
    // scene as soon as one is, and null again for an invalid owner.
    TEST(SimulatedBody, FindsItsSceneThroughTheRegisteredSystem)
    {
        EngineBody body;
        body.m_sceneOwner = { VQ::Crc32(DefaultPhysicsSceneId), 0 };
        EXPECT_EQ(body.GetScene(), nullptr);
        EngineSystem system;
        EXPECT_EQ(body.GetScene(), &system.m_scene);
        body.m_sceneOwner = InvalidSceneHandle;
        EXPECT_EQ(body.GetScene(), nullptr);
    }

    // A body is saved and loaded as the abstract SimulatedBody, which cannot be created by itself,
    // so the caller supplies the concrete object to fill.
    TEST(SimulatedBody, HandlesRoundTripIntoAConcreteBody)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        SimulatedBody::Reflect(&context);
        StaticRigidBody::Reflect(&context);
        EngineBody body;
        body.m_sceneOwner = { VQ::Crc32(5u), 2 };
        body.m_bodyHandle = { VQ::Crc32(5u), 77 };
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        // The pointer is cast to the base and paired with the base's type id, since EngineBody is
        // not reflected into this context.
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, static_cast<SimulatedBody*>(&body), SimulatedBody::RTTI_Type(), &context));
        EngineBody loaded;
        bool syncedDuringLoad = false;
        VQ::EventHandler<float> sync([&syncedDuringLoad](float) { syncedDuringLoad = true; });
        // Connected before the load, to show that loading fills the object in place: its events
        // keep their listeners and none of them fires.
        sync.Connect(*loaded.GetOnSyncTransformEvent());
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, std::string(bytes.begin(), bytes.end()), static_cast<SimulatedBody&>(loaded)));
        EXPECT_EQ(loaded.m_sceneOwner, body.m_sceneOwner);
        EXPECT_EQ(loaded.m_bodyHandle, body.m_bodyHandle);
        EXPECT_TRUE(sync.IsConnected());
        EXPECT_FALSE(syncedDuringLoad);
        // The type information reaches through the inheritance, so the concrete body answers to
        // both of its reflected bases.
        EXPECT_TRUE(loaded.RTTI_IsTypeOf(SimulatedBody::RTTI_Type()));
        EXPECT_TRUE(loaded.RTTI_IsTypeOf(StaticRigidBody::RTTI_Type()));
    }

    // The id is taken from the lower-case form of the name, so names that differ only in case
    // share one id and cannot tell two scenes apart.
    TEST(PhysicsScene, IdsAreTheLowerCaseCrcOfTheName)
    {
        SceneConfiguration configuration;
        configuration.m_sceneName = "DefaultScene";
        EXPECT_EQ(EngineScene(configuration).GetId(), VQ::Crc32(0xC1ADA4C7u));
        configuration.m_sceneName = "defaultscene";
        EXPECT_EQ(EngineScene(configuration).GetId(), VQ::Crc32(0xC1ADA4C7u));
        configuration.m_sceneName = "";
        EXPECT_EQ(EngineScene(configuration).GetId(), VQ::Crc32(0u));
    }
} // namespace
