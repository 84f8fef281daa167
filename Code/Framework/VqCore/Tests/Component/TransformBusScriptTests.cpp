/*
 * Checks the transform buses and TransformConfig both directly from C++ and through scripts that
 * reach them by reflection. The fixture reflects math types, entities and the transform bindings
 * into a behavior context that a script context is bound to. A script test runs a chunk that sets
 * globals or connects handlers; C++ then sends events and reads the globals back, with handlers
 * leaving their trace in a global string named log. Later tests let handlers disconnect, move or
 * be collected while a notification is being delivered, and the last one connects and asks from
 * two threads at once.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/Component/BehaviorTransformNotificationBusHandler.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Script/ScriptContext.h>

#include "Component/TransformStandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <string>

namespace
{
    VQ::EntityId MakeId(VQ::u64 value) { return VQ::EntityId(value); }

    // googletest builds a new fixture for each test, so script globals and reported errors do not
    // carry over. The buses are reached through static calls instead, and the handler tests each
    // use entity ids of their own (11, 21, 31, 51).
    class TransformBusScriptTest : public ::testing::Test
    {
    protected:
        TransformBusScriptTest()
        {
            // The script is bound while the behavior context is still empty. What is reflected in
            // the lines after it must still become visible to scripts, since the tests use exactly
            // those names.
            m_script.BindTo(&m_behavior);
            VQ::MathReflect(&m_behavior);
            VQ::Entity::Reflect(&m_behavior);
            VQ::ReflectTransformScriptBindings(&m_behavior);
            // Gives scripts a way to build an entity id from a plain number: MakeId(9) in a script
            // equals VQ::EntityId(9) in C++.
            m_behavior.Method("MakeId", &MakeId);
        }
        // A destructor body runs before the members are destroyed, so this collection still finds
        // the error log, the script context and the behavior context alive.
        ~TransformBusScriptTest() override { m_script.GarbageCollect(); }

        // Fetches a script global as a TransformConfig pointer. A failed read is only a non-fatal
        // failure here, so callers assert on the pointer before they use it. The tests never
        // delete it and read it while the global still refers to the object.
        VQ::TransformConfig* Config(const char* name)
        {
            VQ::TransformConfig* config = nullptr;
            EXPECT_TRUE(VqScriptTest::ReadGlobal(m_script, name, config)) << name;
            return config;
        }
        std::string Text(const char* name) { return VqScriptTest::GlobalText(m_script, name); }

        // Declaration order matters for these members: the trace is built first and destroyed
        // last, so it spans the life of both contexts, the script goes before the behavior context
        // it is bound to, and the error log, which takes the script in its constructor, goes
        // before the script.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        VqScriptTest::ErrorLog m_errors{ m_script };
    };

    // One is a pure translation and the other a pure rotation, so a test that puts one in the
    // local slot and the other in the world slot notices if the two are swapped.
    const VQ::Transform Moved = VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f));
    const VQ::Transform Turned = VQ::Transform::CreateRotationZ(0.5f);
} // namespace

TEST(TransformBus, ARequestToAnEntityWithoutTransformLeavesTheResultAsItWas)
{
    // The starting value is a marker: no transform is connected for entity 42, so nothing may
    // write to x. A result reset to 0 would show up as a failure, which a starting value of 0
    // would hide. The parent id 5 below plays the same part.
    float x = 7.0f;
    VQ::TransformBus::EventResult(x, VQ::EntityId(42), &VQ::TransformInterface::GetWorldX);
    EXPECT_EQ(x, 7.0f);
    VQ::EntityId parent(5);
    VQ::TransformBus::EventResult(parent, VQ::EntityId(42), &VQ::TransformInterface::GetParentId);
    EXPECT_EQ(parent, VQ::EntityId(5));
}

TEST(TransformConfig, StartsAtIdentityWithoutParentAndCopiesOneTransformIntoBoth)
{
    const VQ::TransformConfig plain;
    EXPECT_EQ(plain.m_worldTransform, VQ::Transform::CreateIdentity());
    EXPECT_EQ(plain.m_localTransform, VQ::Transform::CreateIdentity());
    EXPECT_FALSE(plain.m_parentId.IsValid());
    EXPECT_EQ(plain.m_parentActivationTransformMode, VQ::TransformConfig::ParentActivationTransformMode::MaintainOriginalRelativeTransform);
    EXPECT_FALSE(plain.m_isStatic);
    EXPECT_EQ(alignof(VQ::TransformConfig), 16u);

    const VQ::TransformConfig placed(Moved);
    EXPECT_EQ(placed.m_worldTransform, Moved);
    EXPECT_EQ(placed.m_localTransform, Moved);
    // Deleting through the base pointer relies on ComponentConfig having a virtual destructor, and
    // the cast has to find the derived type from the base pointer alone.
    VQ::ComponentConfig* base = new VQ::TransformConfig(placed);
    EXPECT_NE(VQ::RttiCast<VQ::TransformConfig>(base), nullptr);
    delete base;
}

TEST_F(TransformBusScriptTest, ScriptsBuildConfigurationsWithNoneOrOneTransform)
{
    ASSERT_TRUE(m_script.Execute(R"(
        plain = TransformConfig()
        placed = TransformConfig(Transform.CreateTranslation(Vector3(1, 2, 3)))
        mode = TransformConfig.MaintainCurrentWorldTransform
        placed.parentActivationTransformMode = TransformConfig.MaintainCurrentWorldTransform
        placed.isStatic = true
        placed.parentId = MakeId(9)
    )")) << m_errors.First();
    // Execute returning true is not enough: a wrong constructor call is reported to the error log
    // while the chunk still runs to its end, so the log has to be checked separately.
    EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    VQ::TransformConfig* plain = Config("plain");
    VQ::TransformConfig* placed = Config("placed");
    ASSERT_TRUE(plain && placed);
    EXPECT_EQ(plain->m_worldTransform, VQ::Transform::CreateIdentity());
    // The script computed this transform itself, so it is compared within a tolerance, while the
    // untouched identity above is compared exactly.
    EXPECT_TRUE(placed->m_worldTransform.IsClose(Moved));
    EXPECT_TRUE(placed->m_localTransform.IsClose(Moved));
    EXPECT_EQ(placed->m_parentActivationTransformMode, VQ::TransformConfig::ParentActivationTransformMode::MaintainCurrentWorldTransform);
    EXPECT_TRUE(placed->m_isStatic);
    EXPECT_EQ(placed->m_parentId, VQ::EntityId(9));
    // The enumerator reaches the script as a plain number, read back here as an int. Renumbering
    // the enum would change what scripts see, and this line would fail.
    EXPECT_EQ(VqScriptTest::Global<int>(m_script, "mode"), 1);
}

TEST_F(TransformBusScriptTest, AConstructorCallOfAnotherShapeIsReportedAndYieldsTheDefault)
{
    struct Case
    {
        const char* call;
    };
    const Case cases[] = {
        { "bad = TransformConfig(Transform.CreateIdentity(), Transform.CreateIdentity())" },
        { "bad = TransformConfig(5)" },
    };
    for (const Case& c : cases)
    {
        // Without clearing, the message from the first case would still be in the log and the
        // second case would pass even if it reported nothing.
        m_errors.clear();
        // The call must not stop the script: it reports the error and still assigns an object to
        // bad, which each round replaces with a new one.
        ASSERT_TRUE(m_script.Execute(c.call)) << c.call;
        EXPECT_TRUE(m_errors.Has("Invalid constructor call. Valid overrides are: TransformConfig(), TransfomConfig(Transform)"))
            << c.call << ": " << m_errors.First();
        VQ::TransformConfig* bad = Config("bad");
        ASSERT_NE(bad, nullptr) << c.call;
        EXPECT_EQ(bad->m_worldTransform, VQ::Transform::CreateIdentity()) << c.call;
        EXPECT_EQ(bad->m_localTransform, VQ::Transform::CreateIdentity()) << c.call;
    }
}

TEST_F(TransformBusScriptTest, DeprecatedSettersWriteLocalThenWorld)
{
    // The first argument is the local transform and the second the world one. SetTransform takes a
    // single transform and writes it to both.
    ASSERT_TRUE(m_script.Execute(R"(
        config = TransformConfig()
        config:SetLocalAndWorldTransform(Transform.CreateTranslation(Vector3(1, 2, 3)), Transform.CreateRotationZ(0.5))
        both = TransformConfig()
        both:SetTransform(Transform.CreateRotationZ(0.5))
    )")) << m_errors.First();
    VQ::TransformConfig* config = Config("config");
    VQ::TransformConfig* both = Config("both");
    ASSERT_TRUE(config && both);
    EXPECT_TRUE(config->m_localTransform.IsClose(Moved));
    EXPECT_TRUE(config->m_worldTransform.IsClose(Turned));
    EXPECT_TRUE(both->m_localTransform.IsClose(Turned));
    EXPECT_TRUE(both->m_worldTransform.IsClose(Turned));
}

TEST_F(TransformBusScriptTest, AScriptHearsTheNotificationsOfTheEntityItConnectedTo)
{
    ASSERT_TRUE(m_script.Execute(R"(
        log = ''
        handler = TransformNotificationBus.Connect({
            OnTransformChanged = function(self, l, w) log = log .. 'moved' .. tostring(w.translation.x) .. ';' end,
            OnParentChanged = function(self, old, new) log = log .. 'parent' .. tostring(old) .. tostring(new) .. ';' end,
            OnChildAdded = function(self, child) log = log .. 'add' .. tostring(child) .. ';' end,
            OnChildRemoved = function(self, child) log = log .. 'remove' .. tostring(child) .. ';' end,
        }, MakeId(11))
    )")) << m_errors.First();
    const VQ::EntityId id(11);
    // Sent to entity 12 while the handler listens at 11. If the address were ignored, the log
    // would begin with add[1].
    VQ::TransformNotificationBus::Event(VQ::EntityId(12), &VQ::TransformNotification::OnChildAdded, VQ::EntityId(1));
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnParentChanged, VQ::EntityId(3), VQ::EntityId(4));
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnChildAdded, VQ::EntityId(5));
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnChildRemoved, VQ::EntityId(5));
    // The script handler has no function for this notification, so the event must pass without an
    // error and without adding to the log.
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnStaticStateChanged, true);
    // The log proves order and arguments at once: the x of the world translation prints as 1.0,
    // the old parent comes before the new one, and ids print in square brackets.
    EXPECT_EQ(Text("log"), "moved1.0;parent[3][4];add[5];remove[5];");

    // A native handler that is not connected is enough to look up indices. The scripted functions
    // run from 0 to 3, and -1 means that the name has no script counterpart.
    VQ::BehaviorTransformNotificationBusHandler handler;
    EXPECT_EQ(handler.GetFunctionIndex("OnTransformChanged"), 0);
    EXPECT_EQ(handler.GetFunctionIndex("OnChildRemoved"), 3);
    EXPECT_EQ(handler.GetFunctionIndex("OnStaticStateChanged"), -1);
}

TEST_F(TransformBusScriptTest, TheRequestBusShowsItsOperationsExceptTheNativeOnes)
{
    VQ::BehaviorEBus* bus = m_behavior.FindEBusByReflectedName("TransformBus");
    ASSERT_NE(bus, nullptr);
    // The count is exact, so adding an event to the scripted bus or taking one away means changing
    // this number too. The names checked below tell which kind of event moved.
    EXPECT_EQ(bus->m_events.size(), 45u);
    for (const char* hidden : { "GetParent", "GetOnParentChangedBehavior", "SetIsStaticTransform" })
    {
        EXPECT_EQ(bus->m_events.count(hidden), 0u) << hidden;
    }
    for (const char* shown : { "GetLocalAndWorld", "MoveEntity", "RotateAroundLocalZ", "GetWorldUniformScale", "SetOnParentChangedBehavior" })
    {
        EXPECT_EQ(bus->m_events.count(shown), 1u) << shown;
    }
    ASSERT_EQ(bus->m_virtualProperties.size(), 3u);
    // A virtual property holds the address of the event's own entry in m_events, not a copy, so
    // pointers are compared. Position and Rotation go to the local operations, not the world ones.
    EXPECT_EQ(bus->m_virtualProperties.at("Position").m_getter, &bus->m_events.at("GetLocalTranslation"));
    EXPECT_EQ(bus->m_virtualProperties.at("Rotation").m_setter, &bus->m_events.at("SetLocalRotationQuaternion"));
    EXPECT_EQ(bus->m_virtualProperties.at("Uniform Scale").m_getter, &bus->m_events.at("GetLocalUniformScale"));
    EXPECT_NE(m_behavior.FindEBusByReflectedName("TransformNotificationBus")->m_createHandler, nullptr);
}

// A script handler may let go of itself and of another handler from inside a notification: the one let go
// before its turn hears nothing more, and neither hears the next notification.
TEST_F(TransformBusScriptTest, AScriptHandlerThatDisconnectsItselfAndAnotherInsideANotificationEndsBoth)
{
    // Both functions read the globals first and second when they run, not when they are connected,
    // so each can reach the other although second is filled last. Whichever runs first disconnects
    // the other and then itself.
    ASSERT_TRUE(m_script.Execute(R"(
        log = ''
        first = nil
        second = nil
        first = TransformNotificationBus.Connect({
            OnTransformChanged = function(self, l, w)
                log = log .. 'first;'
                if second then second:Disconnect() end
                first:Disconnect()
            end,
        }, MakeId(21))
        second = TransformNotificationBus.Connect({
            OnTransformChanged = function(self, l, w)
                log = log .. 'second;'
                if first then first:Disconnect() end
                second:Disconnect()
            end,
        }, MakeId(21))
    )")) << m_errors.First();
    const VQ::EntityId id(21);
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    const std::string once = Text("log");
    // The test leaves open which of the two handlers is called first, but exactly one may write. A
    // log of "first;second;" would mean that a handler was called after it had been disconnected.
    EXPECT_TRUE(once == "first;" || once == "second;") << once;
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    EXPECT_EQ(Text("log"), once) << "nobody is left to hear";
    EXPECT_FALSE(VQ::TransformNotificationBus::HasHandlers(id));
    // Dropping the last references and collecting destroys both handlers after they were
    // disconnected from inside a call. The constructor call that follows shows that the script
    // context still works, and that a nil argument gives the default configuration.
    ASSERT_TRUE(m_script.Execute("first = nil second = nil")) << m_errors.First();
    m_script.GarbageCollect();
    ASSERT_TRUE(m_script.Execute("none = TransformConfig(nil)")) << m_errors.First();
    VQ::TransformConfig* none = Config("none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_worldTransform, VQ::Transform::CreateIdentity());
}

// A script may let go of its handler from inside the handler's own notification, and have it collected there (a
// script object that cleans up as it hears its entity move); another handler connected there hears what follows.
TEST_F(TransformBusScriptTest, AScriptHandlerCollectedInsideItsOwnNotificationIsNotUsedAfterwards)
{
    // The handler gives up its only global reference and forces a collection while its own
    // function is still running. It then connects a new handler at the same entity and collects
    // again, so that freed memory may already be in use when the bus goes on with the
    // notification.
    ASSERT_TRUE(m_script.Execute(R"(
        log = ''
        later = nil
        first = TransformNotificationBus.Connect({
            OnTransformChanged = function(self, l, w)
                log = log .. 'first;'
                first:Disconnect()
                first = nil
                collectgarbage()
                later = TransformNotificationBus.Connect({
                    OnTransformChanged = function(self, l, w) log = log .. 'later;' end,
                    OnParentChanged = function(self, old, new) log = log .. 'parent;' end,
                }, MakeId(31))
                collectgarbage()
            end,
        }, MakeId(31))
    )")) << m_errors.First();
    const VQ::EntityId id(31);
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    m_script.GarbageCollect();
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnParentChanged, VQ::EntityId(1), VQ::EntityId(2));
    const std::string log = Text("log");
    // A handler connected during a notification may or may not hear that same one, so both logs
    // are accepted. The first event gives "first;" and perhaps "later;", the second gives "later;"
    // and the parent change gives "parent;".
    EXPECT_TRUE(log == "first;later;parent;" || log == "first;later;later;parent;") << log;
    ASSERT_TRUE(m_script.Execute("later:Disconnect() later = nil")) << m_errors.First();
    m_script.GarbageCollect();
    EXPECT_FALSE(VQ::TransformNotificationBus::HasHandlers(id));
}

// A script's handler may be pointed at another entity (a camera script that follows a new target): it then hears
// that entity alone, and connecting it again where it is changes nothing.
TEST_F(TransformBusScriptTest, AScriptHandlerConnectedAtAnotherEntityHearsThatOneAlone)
{
    // The handler starts at 51, is connected to 51 again, which must change nothing, and is then
    // moved to 52 without a Disconnect in between.
    ASSERT_TRUE(m_script.Execute(R"(
        log = ''
        follower = TransformNotificationBus.Connect({
            OnTransformChanged = function(self, l, w) log = log .. 'moved;' end,
        }, MakeId(51))
        follower:Connect(MakeId(51))
        follower:Connect(MakeId(52))
    )")) << m_errors.First();
    VQ::TransformNotificationBus::Event(VQ::EntityId(51), &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    EXPECT_EQ(Text("log"), "") << "the entity it left is not heard";
    VQ::TransformNotificationBus::Event(VQ::EntityId(52), &VQ::TransformNotification::OnTransformChanged, Moved, Moved);
    EXPECT_EQ(Text("log"), "moved;");
    // Moving the handler must not trip the assert about connecting to a different id, so the
    // recorded asserts are searched for its text and others are left alone.
    for (const std::string& reported : m_trace.Asserts())
    {
        EXPECT_EQ(reported.find("Connecting to a different id"), std::string::npos) << "a script pointing its handler elsewhere is no misuse";
    }
    ASSERT_TRUE(m_script.Execute("follower:Disconnect() follower = nil")) << m_errors.First();
    m_script.GarbageCollect();
    EXPECT_FALSE(VQ::TransformNotificationBus::HasHandlers(VQ::EntityId(52)));
}

// The transform request bus takes its lock for connection and look-up: a transform coming and going on one thread
// while another asks it gives the asker either the answer or its own initial value, never a freed handler.
TEST(TransformBus, ATransformComingAndGoingWhileAnotherThreadAsksGivesTheAnswerOrTheInitialValue)
{
    const VQ::EntityId entity(61);
    constexpr int Rounds = 2000;
    // Both threads wait here until the other has arrived, so that neither finishes its rounds
    // before the other has begun.
    std::latch start(2);
    std::atomic<int> wrong{ 0 };
    std::thread comings(
        [&]
        {
            start.arrive_and_wait();
            for (int i = 0; i < Rounds; ++i)
            {
                // The object lives for one pass of the loop only, so every round connects the
                // transform and takes it away again.
                const VqTest::TransformStandIn transform(entity);
            }
        });
    std::thread askings(
        [&]
        {
            start.arrive_and_wait();
            for (int i = 0; i < Rounds; ++i)
            {
                float x = 7.0f; // the stand-in answers 0
                VQ::TransformBus::EventResult(x, entity, &VQ::TransformInterface::GetWorldX);
                wrong += x != 7.0f && x != 0.0f ? 1 : 0;
            }
        });
    // Both threads use locals of this function by reference, so they have to be joined before the
    // results are read and before the function returns.
    comings.join();
    askings.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(VQ::TransformBus::HasHandlers(entity));
}
