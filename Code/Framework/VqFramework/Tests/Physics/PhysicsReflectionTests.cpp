/*
 * Checks what ReflectPhysicsApi registers, first in a serialize context and then in behavior
 * contexts. Each test builds a fresh context, reflects into it and looks up types, buses, events
 * or methods by type id or reflected name. A RecordingTrace created ahead of the context collects
 * what reflection complains about, so a registration that succeeds but raises an assert or warning
 * still fails its test. The last test goes further: it binds the behavior context to a script
 * context and lets a short script judge what scripts see.
 */
#include <VqFramework/Physics/Collision/CollisionEvents.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>
#include <VqFramework/Physics/Configuration/ColliderConfiguration.h>
#include <VqFramework/Physics/PhysicsReflection.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include "Common/RecordingTrace.h"

#include <VqCore/Component/Entity.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Reflection has to work in both directions: the call that adds the records must also take
    // them out again, without raising an assert either way.
    TEST(PhysicsReflection, EverySerializedRecordIsReflectedAndRemovedAgain)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        Physics::ReflectionUtils::ReflectPhysicsApi(&serialize);
        // The list mixes RTTI_Type and TYPEINFO_Uuid because the two kinds of type publish their
        // id differently; the lookup takes either as a plain Uuid.
        for (const VQ::Uuid& type : { Physics::ShapeConfiguration::RTTI_Type(), Physics::ColliderConfiguration::RTTI_Type(),
                 Physics::BoxShapeConfiguration::RTTI_Type(), Physics::NativeShapeConfiguration::RTTI_Type(), VqPhysics::CollisionLayer::TYPEINFO_Uuid(),
                 VqPhysics::CollisionConfiguration::TYPEINFO_Uuid(), VqPhysics::CollisionEvent::TYPEINFO_Uuid(), VqPhysics::Contact::TYPEINFO_Uuid(),
                 VqPhysics::TriggerEvent::TYPEINFO_Uuid(), VqPhysics::SceneConfiguration::TYPEINFO_Uuid(), VqPhysics::SimulatedBody::RTTI_Type() })
        {
            EXPECT_NE(serialize.FindClassData(type), nullptr) << type.ToString<VQStd::string>().c_str();
        }
        // While removal is enabled, the same ReflectPhysicsApi call unregisters what it registered
        // before. The mode is switched off before the lookup, and ColliderConfiguration, found by
        // the loop above, must now be gone.
        serialize.EnableRemoveReflection();
        Physics::ReflectionUtils::ReflectPhysicsApi(&serialize);
        serialize.DisableRemoveReflection();
        EXPECT_EQ(serialize.FindClassData(Physics::ColliderConfiguration::RTTI_Type()), nullptr);
        // GoogleTest evaluates a streamed message only when its check fails, so element 0 is read
        // only when the list holds at least one assert.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts()[0];
    }

    // The character controller's events are offered to script tools under a readable name beside their own.
    TEST(PhysicsReflection, CharacterControllerEventsCarryTheirDisplayNames)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        // Math types and the entity are reflected ahead of the physics API, whose scripted
        // signatures use them, for instance the Transform and Vector3 a cast request is built
        // from.
        VQ::MathReflect(&behavior);
        VQ::Entity::Reflect(&behavior);
        Physics::ReflectionUtils::ReflectPhysicsApi(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("CharacterControllerRequestBus");
        ASSERT_NE(bus, nullptr);
        const struct
        {
            const char* m_event;
            const char* m_displayName;
        } events[] = {
            { "GetBasePosition", "Get Base Position" },
            { "SetBasePosition", "Set Base Position" },
            { "GetCenterPosition", "Get Center Position" },
            { "GetStepHeight", "Get Step Height" },
            { "SetStepHeight", "Set Step Height" },
            { "GetUpDirection", "Get Up Direction" },
            { "GetSlopeLimitDegrees", "Get Slope Limit (Degrees)" },
            { "SetSlopeLimitDegrees", "Set Slope Limit (Degrees)" },
            { "GetMaximumSpeed", "Get Maximum Speed" },
            { "SetMaximumSpeed", "Set Maximum Speed" },
            { "GetVelocity", "Get Velocity" },
            { "AddVelocity", "Add Velocity" },
            { "AddVelocityForTick", "Add Velocity For Tick" },
            { "AddVelocityForPhysicsTimestep", "Add Velocity For Physics Timestep" },
        };
        for (const auto& expected : events)
        {
            // Events are keyed by their own name, so this lookup proves that the original name
            // still works; ASSERT_NE stops the test before a missing entry would be dereferenced.
            const auto found = bus->m_events.find(expected.m_event);
            ASSERT_NE(found, bus->m_events.end()) << expected.m_event;
            // The readable name is held in m_deprecatedName: the entry found under
            // "GetSlopeLimitDegrees" must carry "Get Slope Limit (Degrees)" there. An event added
            // to the bus is not noticed by this loop; the count check in the next test catches
            // that.
            EXPECT_EQ(found->second.m_deprecatedName, VQStd::string(expected.m_displayName)) << expected.m_event;
        }
        EXPECT_TRUE(trace.Warnings().empty()) << trace.Warnings()[0];
    }

    // No physics system is registered here, so the script side must get nil for the system while
    // the constants and classes are still there.
    TEST(PhysicsReflection, ScriptsFindNoSystemAndTheSceneNameConstants)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        VQ::MathReflect(&behavior);
        VQ::Entity::Reflect(&behavior);
        Physics::ReflectionUtils::ReflectPhysicsApi(&behavior);
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts()[0];

        const VQ::BehaviorClass* system = behavior.FindClassByReflectedName("PhysicsSystemInterface");
        ASSERT_NE(system, nullptr);
        for (const char* method : { "GetOnPresimulateEvent", "GetOnPostsimulateEvent", "GetSceneHandle", "GetScene" })
        {
            EXPECT_NE(system->FindMethodByReflectedName(method), nullptr) << method;
        }
        ASSERT_NE(behavior.FindClassByReflectedName("PhysicsScene"), nullptr);
        EXPECT_NE(behavior.FindClassByReflectedName("PhysicsScene")->FindMethodByReflectedName("GetOnGravityChangeEvent"), nullptr);
        EXPECT_NE(behavior.FindClassByReflectedName("PhysicsScene")->FindMethodByReflectedName("QueryScene"), nullptr);
        struct Bus
        {
            const char* m_name;
            std::vector<std::string> m_events;
        };
        const Bus buses[] = {
            { "SimulatedBodyComponentRequestBus", { "EnablePhysics", "DisablePhysics", "IsPhysicsEnabled", "GetAabb", "RayCast" } },
            { "WindRequestsBus", { "GetGlobalWind", "GetWindAtPosition", "GetWindInsideAabb" } },
            { "CollisionFilteringBus",
                { "SetCollisionLayer", "GetCollisionLayerName", "SetCollisionGroup", "GetCollisionGroupName", "ToggleCollisionLayer" } },
            { "CharacterControllerRequestBus",
                { "GetBasePosition", "SetBasePosition", "GetCenterPosition", "GetStepHeight", "SetStepHeight", "GetUpDirection", "GetSlopeLimitDegrees",
                    "SetSlopeLimitDegrees", "GetMaximumSpeed", "SetMaximumSpeed", "GetVelocity", "AddVelocity", "AddVelocityForTick",
                    "AddVelocityForPhysicsTimestep" } },
        };
        // Equal counts together with a successful lookup of each listed name make this an exact
        // match: an event added to or dropped from one of these buses fails until the table is
        // changed too.
        for (const Bus& expected : buses)
        {
            const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(expected.m_name);
            ASSERT_NE(bus, nullptr) << expected.m_name;
            EXPECT_EQ(bus->m_events.size(), expected.m_events.size()) << expected.m_name;
            for (const std::string& event : expected.m_events)
            {
                EXPECT_NE(bus->m_events.find(event.c_str()), bus->m_events.end()) << expected.m_name << " " << event;
            }
        }
        for (const char* name : { "TriggerEvent", "Contact", "CollisionEvent", "CollisionGroup", "SceneQueries", "RayCastRequest", "SimulatedBody" })
        {
            EXPECT_NE(behavior.FindClassByReflectedName(name), nullptr) << name;
        }

        // Binding happens after all reflection is done. The trace is checked a second time because
        // binding can raise asserts of its own, which the earlier check came too soon to see.
        VQ::ScriptContext script;
        script.BindTo(&behavior);
        EXPECT_TRUE(trace.Asserts().empty()) << "every scripted method's types are known to scripts: " << trace.Asserts()[0];
        std::vector<std::string> errors;
        script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors.emplace_back(message); });
        // The script raises an error for a wrong result, which makes Execute fail; the hook has
        // then stored the text, and the first one becomes the failure message.
        ASSERT_TRUE(script.Execute(R"(
            if GetPhysicsSystem() ~= nil then error("a system without a back end") end
            if DefaultPhysicsSceneName ~= "DefaultScene" or EditorPhysicsSceneName ~= "EditorScene" then error("scene names") end
        )")) << (errors.empty() ? "" : errors[0]);
        // Errors are checked apart from the return value, so a message that reached the hook
        // without failing Execute counts as well.
        EXPECT_TRUE(errors.empty()) << errors[0];
        script.GarbageCollect();
    }
} // namespace
