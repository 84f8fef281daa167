/*
 * Tests two ways of listening to a simulated body's events: the registration functions that take a
 * scene and a body handle, and the automation handlers that pass events on to script hooks. Small
 * scene and system classes register themselves as the global interfaces while they live. An entity
 * becomes a handle pair through the system, and the pair becomes a body through the scene
 * interface, so a test that connects by entity needs both objects first. Events are fired by
 * calling the body's own Process functions, and a hook records what the script would see. The last
 * group destroys bodies and handlers while an event is still running.
 */
#include <VqFramework/Physics/Common/PhysicsEventTypeInfo.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyAutomation.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBodyEvents.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>
#include <VqFramework/Physics/SimulatedBodies/RigidBody.h>

#include "Common/RecordingTrace.h"

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace
{
    using namespace VqPhysics;

    // A concrete RigidBody with fixed answers, so that the events inherited from the base can be
    // used without a physics engine. Its entity is 7, the same id that System maps to TheBody;
    // change one and the entity lookups stop matching.
    class Body : public RigidBody
    {
    public:
        VQ::Transform GetTransform() const override { return VQ::Transform::CreateIdentity(); }
        void SetTransform(const VQ::Transform&) override {}
        VQ::Aabb GetAabb() const override { return VQ::Aabb::CreateNull(); }
        VQ::EntityId GetEntityId() const override { return VQ::EntityId(7); }
        VQ::Vector3 GetPosition() const override { return VQ::Vector3::CreateZero(); }
        VQ::Quaternion GetOrientation() const override { return VQ::Quaternion::CreateIdentity(); }
        bool IsEnabled() const override { return true; }
        void* GetNativePointer() const override { return nullptr; }
        VQ::Crc32 GetNativeType() const override { return VQ::Crc32(0u); }
    };

    // The one handle pair for which the scene classes here return a body. Both parts of a handle
    // are compared, so a body handle of (1, 6) misses although its Crc is the same.
    const SceneHandle TheScene{ VQ::Crc32(1u), 0 };
    const SimulatedBodyHandle TheBody{ VQ::Crc32(1u), 5 };

    // Holds one body, attached to entity 7.
    class Scenes : public SceneInterface
    {
    public:
        // Registering in the constructor ties the interface to the object's scope: whatever a test
        // does above the declaration runs with no scene interface at all.
        Scenes() { VQ::Interface<SceneInterface>::Register(this); }
        // The destructor's own lines run before m_body is destroyed, so the interface is already
        // gone when the body's events end.
        ~Scenes() override { VQ::Interface<SceneInterface>::Unregister(this); }
        SimulatedBody* FindSimulatedBody(SceneHandle scene, SimulatedBodyHandle body) override
        {
            return scene == TheScene && body == TheBody ? &m_body : nullptr;
        }
        Body m_body;
    };

    // Supplies the step from an entity to its handles. Scene lookups by name or handle give
    // nothing, which these tests do not need.
    class System : public SystemInterface
    {
    public:
        System() { VQ::Interface<SystemInterface>::Register(this); }
        ~System() override { VQ::Interface<SystemInterface>::Unregister(this); }
        SceneHandle GetSceneHandle(const VQStd::string&) override { return InvalidSceneHandle; }
        Scene* GetScene(SceneHandle) override { return nullptr; }
        VQStd::pair<SceneHandle, SimulatedBodyHandle> GetBodyHandlesForEntity(VQ::EntityId entity) override
        {
            // Entity 7 gives the known pair; any other id gives both invalid handles.
            return entity == VQ::EntityId(7) ? VQStd::pair(TheScene, TheBody) : VQStd::pair(InvalidSceneHandle, InvalidSimulatedBodyHandle);
        }
        const SystemConfiguration* GetConfiguration() const override { return &m_configuration; }
        const SceneConfiguration& GetDefaultSceneConfiguration() const override { return m_scene; }
        SystemConfiguration m_configuration;
        SceneConfiguration m_scene;
    };

    // Registration looks the body up during the call and connects only if one is found. A missing
    // interface and an unknown body both leave the handler unconnected, and nothing is retried
    // later.
    TEST(SimulatedBodyEvents, RegistrationConnectsOnlyToAKnownBody)
    {
        VqTest::RecordingTrace trace;
        int calls = 0;
        SimulatedBodyEvents::OnSyncTransformHandler sync([&calls](float) { ++calls; });
        SimulatedBodyEvents::RegisterOnSyncTransformHandler(TheScene, TheBody, sync);
        EXPECT_FALSE(sync.IsConnected()) << "no scene interface";

        Scenes scenes;
        SimulatedBodyEvents::RegisterOnSyncTransformHandler(TheScene, SimulatedBodyHandle(VQ::Crc32(1u), 6), sync);
        EXPECT_FALSE(sync.IsConnected());
        // A lookup that finds no body is an ordinary result here, so it must leave no report in
        // the trace.
        EXPECT_TRUE(trace.Reports().empty());

        // The second call finds the handler already connected: it raises the assert and leaves the
        // first binding alone. One SyncTransform therefore gives one call, not two or none.
        SimulatedBodyEvents::RegisterOnSyncTransformHandler(TheScene, TheBody, sync);
        SimulatedBodyEvents::RegisterOnSyncTransformHandler(TheScene, TheBody, sync);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Handler is already registered to an event, binding a handler to multiple events is unsupported" });
        scenes.m_body.SyncTransform(0.5f);
        EXPECT_EQ(calls, 1);

        SimulatedBodyEvents::OnTriggerExitHandler exit([](SimulatedBodyHandle, TriggerEvent) {});
        SimulatedBodyEvents::RegisterOnTriggerExitHandler(TheScene, TheBody, exit);
        EXPECT_TRUE(exit.IsConnected());
    }

    // Each script method takes an entity id and hands back a pointer to an event of that entity's
    // body, or null when no body can be found.
    TEST(SimulatedBodyEvents, ScriptMethodsFindTheEventsOfAnEntitysBody)
    {
        VQ::BehaviorContext behavior;
        SimulatedBodyEvents::ReflectScriptClass(&behavior);
        const VQ::BehaviorClass* script = behavior.FindClassByReflectedName("SimulatedBody");
        ASSERT_NE(script, nullptr);
        // Pins the number of methods scripts can see; reflecting another one means changing this
        // count too.
        EXPECT_EQ(script->m_methods.size(), 5u);
        VQ::BehaviorMethod* exit = script->FindMethodByReflectedName("GetOnTriggerExitEvent");
        ASSERT_NE(exit, nullptr);

        // Calls the method as a script binding does, through arguments that carry a type
        // description and the address of a value. For the result that address is &event, a pointer
        // to the pointer, so the method's answer lands in event itself.
        const auto call = [exit](VQ::u64 entity) -> SimulatedBody::TriggerEventSignal*
        {
            VQ::EntityId id(entity);
            VQ::BehaviorArgument argument;
            argument.Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
            argument.m_value = &id;
            SimulatedBody::TriggerEventSignal* event = nullptr;
            VQ::BehaviorArgument result;
            result.Set(VQ::Internal::DescribeBehaviorParameter<SimulatedBody::TriggerEventSignal*>());
            result.m_value = &event;
            EXPECT_TRUE(exit->Call(VQStd::span<VQ::BehaviorArgument>(&argument, 1), &result));
            return event;
        };
        // The order matters: with the scenes alone the entity cannot be turned into handles, so
        // even entity 7 gives null. Once the system exists, the same call returns the very event
        // object of m_body.
        Scenes scenes;
        EXPECT_EQ(call(7), nullptr) << "no physics system";
        System system;
        EXPECT_EQ(call(7), scenes.m_body.GetOnTriggerExitEvent());
        EXPECT_EQ(call(8), nullptr);
    }

    // What one hook call carried, copied out while the arguments are still valid.
    struct ScriptCall
    {
        std::string m_event;
        // Entity id of the other body as a plain number; 4294967295 stands for no entity.
        VQ::u64 m_other = 0;
        int m_arguments = 0;
        // Stays 0 when the event passes a single argument, as the end of a collision does.
        std::size_t m_contacts = 0;
    };

    // Has the signature of a generic hook. The userData must be the vector given to
    // InstallGenericHook, and it has to live as long as events can still arrive.
    void RecordScriptCall(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        ScriptCall call;
        call.m_event = eventName;
        call.m_arguments = numArgs;
        // Read without a check of count or type, so this hook fits only events whose first
        // argument is an entity id.
        call.m_other = static_cast<VQ::u64>(*static_cast<const VQ::EntityId*>(arguments[0].GetValueAddress()));
        if (numArgs > 1)
        {
            // A second argument is taken to be the contact list. On an event that passes something
            // else there, this cast would misread it.
            call.m_contacts = static_cast<const VQStd::vector<Contact>*>(arguments[1].GetValueAddress())->size();
        }
        static_cast<std::vector<ScriptCall>*>(userData)->push_back(call);
    }

    // Wraps the id in the typed form in which a handler receives its address. The argument points
    // at a local, so the id has to be read before Connect returns. The result tells whether a body
    // was found and bound.
    bool ConnectTo(VQ::BehaviorEBusHandler& handler, VQ::u64 entity)
    {
        VQ::EntityId id(entity);
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
        argument.m_value = &id;
        return handler.Connect(&argument);
    }

    // Asks about one particular entity, where IsConnected asks about any binding. After a failed
    // connect to 8 this must be false for 8 as well, even though the handler has stored that id.
    bool IsConnectedTo(VQ::BehaviorEBusHandler& handler, VQ::u64 entity)
    {
        VQ::EntityId id(entity);
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
        argument.m_value = &id;
        return handler.IsConnectedId(&argument);
    }

    // Follows collisions from the body through the handler to the hooks, and checks which
    // arguments each kind of event passes.
    TEST(SimulatedBodyAutomation, CollisionsReachTheScriptWithTheOtherBody)
    {
        Automation::SimulatedBodyCollisionAutomationHandler handler;
        // Names are matched without regard to case, and the index counts within this handler's own
        // functions: persist is 1, while a trigger function is unknown here and gives -1.
        EXPECT_EQ(handler.GetFunctionIndex("oNcOLLISIONpERSIST"), 1);
        EXPECT_EQ(handler.GetFunctionIndex("OnTriggerEnter"), -1);
        std::vector<ScriptCall> calls;
        for (const char* event : { "OnCollisionBegin", "OnCollisionPersist", "OnCollisionEnd" })
        {
            ASSERT_TRUE(handler.InstallGenericHook(event, &RecordScriptCall, &calls)) << event;
        }

        Scenes scenes;
        System system;
        // A failed connect still stores the entity id, so m_connectedEntityId on its own does not
        // tell whether the handler is bound.
        EXPECT_FALSE(ConnectTo(handler, 8)) << "entity 8 has no body";
        EXPECT_EQ(handler.m_connectedEntityId, VQ::EntityId(8));
        EXPECT_FALSE(IsConnectedTo(handler, 8));

        ASSERT_TRUE(ConnectTo(handler, 7));
        EXPECT_TRUE(handler.IsConnected());
        EXPECT_TRUE(IsConnectedTo(handler, 7));
        Body other;
        CollisionEvent collision;
        // The end event goes first with two contacts in the record, yet the hook gets one
        // argument: an end passes on only the entity. The begin event that follows passes the
        // contacts too.
        collision.m_type = CollisionEvent::Type::End;
        collision.m_body2 = &other;
        collision.m_contacts.resize(2);
        scenes.m_body.ProcessCollisionEvent(collision);
        collision.m_type = CollisionEvent::Type::Begin;
        // Without a second body the script receives the invalid entity id, 4294967295, and the
        // call still happens.
        collision.m_body2 = nullptr;
        scenes.m_body.ProcessCollisionEvent(collision);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].m_event, "OnCollisionEnd");
        // The other body is also of type Body, so its entity is 7 like that of the body the
        // handler is bound to.
        EXPECT_EQ(calls[0].m_other, 7u);
        EXPECT_EQ(calls[0].m_arguments, 1);
        EXPECT_EQ(calls[1].m_event, "OnCollisionBegin");
        EXPECT_EQ(calls[1].m_other, 4294967295u);
        EXPECT_EQ(calls[1].m_contacts, 2u);

        handler.Disconnect();
        EXPECT_FALSE(handler.IsConnected());
        EXPECT_FALSE(IsConnectedTo(handler, 7));
    }

    // Connecting replaces the earlier binding, whether the new connect succeeds or fails.
    TEST(SimulatedBodyAutomation, ConnectingAgainDropsTheEarlierBinding)
    {
        Scenes scenes;
        System system;
        Automation::SimulatedBodyCollisionAutomationHandler collision;
        Automation::SimulatedBodyTriggerAutomationHandler trigger;
        std::vector<ScriptCall> calls;
        ASSERT_TRUE(collision.InstallGenericHook("OnCollisionEnd", &RecordScriptCall, &calls));
        // Both kinds of handler go through the same steps by way of their common base, each round
        // with a fresh trace.
        for (VQ::BehaviorEBusHandler* handler : { static_cast<VQ::BehaviorEBusHandler*>(&collision), static_cast<VQ::BehaviorEBusHandler*>(&trigger) })
        {
            VqTest::RecordingTrace trace;
            ASSERT_TRUE(ConnectTo(*handler, 7));
            // The failed connect to 8 must also give up entity 7. Otherwise the script would go on
            // receiving events of a body it had asked to leave.
            EXPECT_FALSE(ConnectTo(*handler, 8)) << "entity 8 has no body";
            EXPECT_FALSE(handler->IsConnected()) << "still bound to entity 7's body";
            EXPECT_FALSE(IsConnectedTo(*handler, 8));
            EXPECT_FALSE(IsConnectedTo(*handler, 7));

            // Connecting twice in a row must release the old binding before registering again;
            // registering a handler that is still connected would raise the assert seen in the
            // first test.
            ASSERT_TRUE(ConnectTo(*handler, 7));
            EXPECT_TRUE(ConnectTo(*handler, 7));
            EXPECT_TRUE(IsConnectedTo(*handler, 7));
            EXPECT_TRUE(trace.Asserts().empty());
        }
        // The collision handler has connected to entity 7 three times by now. One event giving one
        // call shows that no earlier binding is left over.
        CollisionEvent end;
        end.m_type = CollisionEvent::Type::End;
        scenes.m_body.ProcessCollisionEvent(end);
        EXPECT_EQ(calls.size(), 1u);
    }

    // Both trigger functions are hooked to the same list, so a call to the wrong one would show up
    // as a second entry or another name.
    TEST(SimulatedBodyAutomation, TriggerExitsCallOnlyTheExitFunction)
    {
        Scenes scenes;
        System system;
        Automation::SimulatedBodyTriggerAutomationHandler handler;
        std::vector<ScriptCall> calls;
        ASSERT_TRUE(handler.InstallGenericHook("OnTriggerEnter", &RecordScriptCall, &calls));
        ASSERT_TRUE(handler.InstallGenericHook("OnTriggerExit", &RecordScriptCall, &calls));
        ASSERT_TRUE(ConnectTo(handler, 7));
        TriggerEvent trigger;
        trigger.m_type = TriggerEvent::Type::Exit;
        scenes.m_body.ProcessTriggerEvent(trigger);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].m_event, "OnTriggerExit");
        EXPECT_EQ(handler.GetFunctionIndex("ontriggerexit"), 1);

        VQ::BehaviorContext behavior;
        Automation::SimulatedBodyCollisionAutomationHandler::Reflect(&behavior);
        Automation::SimulatedBodyTriggerAutomationHandler::Reflect(&behavior);
        // Scripts find the handlers by these bus names, which differ from the class names, so
        // renaming one breaks the scripts that use it.
        EXPECT_NE(behavior.FindEBusByReflectedName("CollisionNotificationBus"), nullptr);
        EXPECT_NE(behavior.FindEBusByReflectedName("TriggerNotificationBus"), nullptr);
    }
} // namespace

namespace
{
    // Holds its one body on the heap, so that a script can destroy it.
    class HeldScenes : public SceneInterface
    {
    public:
        HeldScenes() { VQ::Interface<SceneInterface>::Register(this); }
        ~HeldScenes() override { VQ::Interface<SceneInterface>::Unregister(this); }
        SimulatedBody* FindSimulatedBody(SceneHandle scene, SimulatedBodyHandle body) override
        {
            // Gives null once the body is reset, even from inside its destructor, because
            // unique_ptr clears its pointer before it deletes the object.
            return scene == TheScene && body == TheBody ? m_body.get() : nullptr;
        }
        std::unique_ptr<Body> m_body = std::make_unique<Body>();
    };

    // A hook's state: a call count and an action to run in the middle of the event. With an empty
    // action it only counts.
    struct Hook
    {
        std::function<void()> m_action;
        int m_calls = 0;
    };
    void RunHook(void* userData, const char*, int, VQ::BehaviorArgument*, int, VQ::BehaviorArgument*)
    {
        auto* hook = static_cast<Hook*>(userData);
        // Counted before the action runs, because the action may destroy the body or a handler.
        // The Hook itself belongs to the test and outlives both.
        ++hook->m_calls;
        if (hook->m_action)
        {
            hook->m_action();
        }
    }

    // A script may destroy the body, or another script's handler, from inside the body's event: the event ends
    // there for those gone, and nothing is left bound to what was destroyed.
    TEST(SimulatedBodyAutomation, ABodyOrHandlerDestroyedFromInsideAnEventEndsItsCalls)
    {
        System system;
        {
            // Each block has its own scenes, so a single scene interface is registered at a time
            // and each case starts with a living body.
            HeldScenes scenes;
            Automation::SimulatedBodyCollisionAutomationHandler handler;
            ASSERT_TRUE(ConnectTo(handler, 7));
            // Outside any event, the end of the body alone must unbind the handler. A new connect
            // then finds no body, and a Disconnect with nothing bound must be accepted.
            scenes.m_body.reset();
            EXPECT_FALSE(handler.IsConnected());
            EXPECT_FALSE(ConnectTo(handler, 7));
            handler.Disconnect();
        }
        {
            HeldScenes scenes;
            auto handler = std::make_unique<Automation::SimulatedBodyCollisionAutomationHandler>();
            auto second = std::make_unique<Automation::SimulatedBodyCollisionAutomationHandler>();
            Hook hook;
            Hook secondHook;
            // The first to be called destroys the body its event belongs to.
            hook.m_action = [&] { scenes.m_body.reset(); };
            // Both actions are the same, so the test does not depend on which handler is called
            // first.
            secondHook.m_action = [&] { scenes.m_body.reset(); };
            ASSERT_TRUE(handler->InstallGenericHook("OnCollisionEnd", &RunHook, &hook));
            ASSERT_TRUE(second->InstallGenericHook("OnCollisionEnd", &RunHook, &secondHook));
            ASSERT_TRUE(ConnectTo(*handler, 7));
            ASSERT_TRUE(ConnectTo(*second, 7));
            CollisionEvent end;
            end.m_type = CollisionEvent::Type::End;
            // The body is deleted while this call is still on the stack, so after signalling, the
            // function must not touch its members again.
            scenes.m_body->ProcessCollisionEvent(end);
            // Exactly one hook ran: the first one ended the body, and the event did not go on to
            // the other handler.
            EXPECT_EQ(hook.m_calls + secondHook.m_calls, 1);
            EXPECT_FALSE(handler->IsConnected());
            EXPECT_FALSE(second->IsConnected());
            // These handlers outlive their body, so their destructors must not reach for the event
            // they were once connected to.
            handler.reset();
            second.reset();
        }
        {
            HeldScenes scenes;
            auto handler = std::make_unique<Automation::SimulatedBodyCollisionAutomationHandler>();
            auto second = std::make_unique<Automation::SimulatedBodyCollisionAutomationHandler>();
            Hook hook;
            Hook secondHook;
            // Whichever is called first destroys the other (and the first connects itself again).
            hook.m_action = [&] { second.reset(); ConnectTo(*handler, 7); };
            // If this one runs first, the handler that would reconnect is gone, and the counts
            // below come out the same.
            secondHook.m_action = [&] { handler.reset(); };
            ASSERT_TRUE(handler->InstallGenericHook("OnCollisionBegin", &RunHook, &hook));
            ASSERT_TRUE(second->InstallGenericHook("OnCollisionBegin", &RunHook, &secondHook));
            ASSERT_TRUE(ConnectTo(*handler, 7));
            ASSERT_TRUE(ConnectTo(*second, 7));
            CollisionEvent begin;
            begin.m_type = CollisionEvent::Type::Begin;
            scenes.m_body->ProcessCollisionEvent(begin);
            // The destroyed handler is not called, and one that reconnects during the event is not
            // called again by that same event.
            EXPECT_EQ(hook.m_calls + secondHook.m_calls, 1);
            // Whichever handler is left now only counts: the other action would merely reset a
            // pointer that is already null. The second event raises the sum from 1 to 2.
            hook.m_action = {};
            scenes.m_body->ProcessCollisionEvent(begin);
            EXPECT_EQ(hook.m_calls + secondHook.m_calls, 2) << "the one left is still bound";
        }
    }
} // namespace
