/*
 * Checks what scripts and the reflection layer can do with entity ids, the entity bus and the
 * non-uniform scale bus. The fixture reflects the needed types into a BehaviorContext bound to a
 * ScriptContext; a test then runs a piece of Lua that leaves its results in globals, and reads
 * those back in C++. Other tests skip the script and pass hand-built BehaviorArgument values, a
 * type description plus a pointer to the value, to a handler or a bus event. Errors raised by
 * scripts are gathered in a log, which supplies the failure text and is itself checked for calls
 * with nil.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/Component/BehaviorEntityBusHandler.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Reflected as a global function, so that a script can make an id from a plain number.
    VQ::EntityId MakeId(VQ::u64 value) { return VQ::EntityId(value); }

    // Answers the scale bus at one entity id for as long as it lives. The starting scale of 1, 2,
    // 3 differs from the values the test sends, so a call that never arrives shows up.
    struct Scaler : VQ::NonUniformScaleRequestBus::Handler
    {
        explicit Scaler(VQ::EntityId id) { BusConnect(id); }
        ~Scaler() override { BusDisconnect(); }
        VQ::Vector3 GetScale() const override { return m_scale; }
        void SetScale(const VQ::Vector3& scale) override { m_scale = scale; }
        void RegisterScaleChangedEvent(VQ::EventHandler<const VQ::Vector3&>&) override {}
        VQ::Vector3 m_scale{ 1.0f, 2.0f, 3.0f };
    };

    class EntityScriptTest : public ::testing::Test
    {
    protected:
        // The script context is bound before anything is reflected, so these tests also rely on
        // later reflections reaching a context that is already bound.
        EntityScriptTest()
        {
            m_script.BindTo(&m_behavior);
            VQ::MathReflect(&m_behavior);
            VQ::Entity::Reflect(&m_behavior);
            VQ::NonUniformScaleRequests::Reflect(&m_behavior);
            m_behavior.Method("MakeId", &MakeId);
        }
        // Runs before the members are destroyed, so objects a script still holds, such as a bus
        // handler left in a global, can be collected while the behavior context exists.
        ~EntityScriptTest() override { m_script.GarbageCollect(); }

        template<class T>
        T Global(const char* name)
        {
            return VqScriptTest::Global<T>(m_script, name);
        }
        std::string Text(const char* name) { return VqScriptTest::GlobalText(m_script, name); }

        VqTest::RecordingTrace m_trace;
        // Members are destroyed in reverse order: the error log goes before the script context it
        // was built on, and the script context before the behavior context it is bound to. Keep
        // this order.
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        VqScriptTest::ErrorLog m_errors{ m_script };
    };
} // namespace

TEST_F(EntityScriptTest, ScriptsTestPrintAndCompareEntityIds)
{
    ASSERT_TRUE(m_script.Execute(R"(
        allBits = MakeId(0xFFFFFFFFFFFFFFFF):IsValid()
        invalid = MakeId(4294967295):IsValid()
        text = tostring(MakeId(5))
        hasToString = MakeId(5).ToString ~= nil
        printed = tostring(MakeId(7))
        same = MakeId(5) == MakeId(5)
        other = MakeId(5) == MakeId(6)
        system = tostring(SystemEntityId)
        hasConfig = ComponentConfig ~= nil
    )")) << m_errors.First();
    EXPECT_TRUE(Global<bool>("allBits"));
    // Only the 32-bit pattern 4294967295 is the invalid id. An id with all 64 bits set counts as
    // valid, which a comparison cut to 32 bits would get wrong.
    EXPECT_FALSE(Global<bool>("invalid"));
    EXPECT_EQ(Text("text"), "[5]");
    EXPECT_EQ(Text("printed"), "[7]");
    EXPECT_TRUE(Global<bool>("same"));
    EXPECT_FALSE(Global<bool>("other"));
    EXPECT_EQ(Text("system"), "[0]");
    EXPECT_TRUE(Global<bool>("hasConfig"));
    EXPECT_NE(m_behavior.FindGetterByReflectedName("SystemEntityId"), nullptr);
}

TEST_F(EntityScriptTest, AScriptHearsActivationOfTheEntityItConnectedTo)
{
    ASSERT_TRUE(m_script.Execute(R"(
        log = ''
        handler = EntityBus.Connect({
            OnEntityActivated = function(self, id) log = log .. 'on' .. tostring(id) end,
            OnEntityDeactivated = function(self, id) log = log .. 'off' .. tostring(id) end,
        }, MakeId(11))
    )")) << m_errors.First();
    const VQ::EntityId a(11);
    const VQ::EntityId b(12);
    // Sent to id 12 while the script listens at 11, so it must leave no trace in the log.
    VQ::EntityBus::Event(b, &VQ::EntityEvents::OnEntityActivated, b);
    VQ::EntityBus::Event(a, &VQ::EntityEvents::OnEntityActivated, a);
    // This one does reach id 11, but the script's table has no function for it. It has to pass
    // without an entry and without disturbing the deactivation that follows.
    VQ::EntityBus::Event(a, &VQ::EntityEvents::OnEntityDestroyed, a);
    VQ::EntityBus::Event(a, &VQ::EntityEvents::OnEntityDeactivated, a);
    EXPECT_EQ(Text("log"), "on[11]off[11]");

    ASSERT_TRUE(m_script.Execute(R"(
        atA = handler:IsConnectedId(MakeId(11))
        atB = handler:IsConnectedId(MakeId(12))
        handler:Disconnect()
        connected = handler:IsConnected()
    )")) << m_errors.First();
    EXPECT_TRUE(Global<bool>("atA"));
    EXPECT_FALSE(Global<bool>("atB"));
    EXPECT_FALSE(Global<bool>("connected"));
    // After the disconnect the same event that was logged before must add nothing.
    VQ::EntityBus::Event(a, &VQ::EntityEvents::OnEntityActivated, a);
    EXPECT_EQ(Text("log"), "on[11]off[11]");
}

TEST(BehaviorEntityBusHandler, RefusesArgumentsThatAreNoEntityId)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorEntityBusHandler handler;
    EXPECT_EQ(handler.GetFunctionIndex("OnEntityActivated"), 0);
    EXPECT_EQ(handler.GetFunctionIndex("OnEntityDeactivated"), 1);
    // The lookup by name is case sensitive and gives -1 for a name it does not know, including
    // real entity events that this handler does not offer.
    EXPECT_EQ(handler.GetFunctionIndex("onentityactivated"), -1);
    EXPECT_EQ(handler.GetFunctionIndex("OnEntityExists"), -1);
    EXPECT_EQ(handler.GetEvents()[0].m_eventId, VQ::Crc32("onentityactivated"));

    int number = 3;
    VQ::BehaviorArgument wrong;
    wrong.Set(VQ::Internal::DescribeBehaviorParameter<int>());
    wrong.m_value = &number;
    EXPECT_FALSE(handler.Connect(&wrong));
    EXPECT_FALSE(handler.Connect(nullptr));
    EXPECT_FALSE(handler.IsConnected());
    // Connect refuses a wrong or null argument silently, while IsConnectedId reports each one. The
    // two warnings counted below therefore come from the two queries alone.
    EXPECT_TRUE(trace.Warnings().empty());
    EXPECT_FALSE(handler.IsConnectedId(&wrong));
    EXPECT_FALSE(handler.IsConnectedId(nullptr));
    EXPECT_EQ(trace.Warnings().size(), 2u);

    // Disconnecting from another id leaves the handler where it was.
    VQ::EntityId a(11);
    VQ::EntityId b(12);
    VQ::BehaviorArgument atA;
    atA.Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
    atA.m_value = &a;
    // The copy keeps the type description of an entity id; only the pointer to the value is
    // changed.
    VQ::BehaviorArgument atB = atA;
    atB.m_value = &b;
    EXPECT_TRUE(handler.Connect(&atA));
    handler.Disconnect(&atB);
    // An argument of the wrong type must not be taken as a request to disconnect from everything.
    handler.Disconnect(&wrong);
    EXPECT_TRUE(handler.IsConnectedId(&atA));
    handler.Disconnect(&atA);
    EXPECT_FALSE(handler.IsConnected());
    EXPECT_NE(trace.Warnings()[0].find("BehaviorContext: Invalid Id argument. Please make sure the type of Id is correct."), std::string::npos);
}

TEST_F(EntityScriptTest, TheNonUniformScaleBusSendsItsTwoEventsToTheEntitysHandler)
{
    Scaler scaler(VQ::EntityId(4));
    VQ::BehaviorEBus* bus = m_behavior.FindEBusByReflectedName("NonUniformScaleRequestBus");
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->m_events.size(), 2u);
    ASSERT_TRUE(bus->m_events.count("GetScale") && bus->m_events.count("SetScale"));

    VQ::EntityId id(4);
    VQ::Vector3 scale(4.0f, 5.0f, 6.0f);
    // The first argument is the id that addresses the bus, the second the value for SetScale.
    // GetScale below reuses the array but passes a span of one, as it takes the id alone.
    VQ::BehaviorArgument arguments[2];
    arguments[0].Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
    arguments[0].m_value = &id;
    arguments[1].Set(VQ::Internal::DescribeBehaviorParameter<VQ::Vector3>());
    arguments[1].m_value = &scale;
    ASSERT_TRUE(bus->m_events["SetScale"].m_event->Call(VQStd::span<VQ::BehaviorArgument>(arguments, 2), nullptr));
    EXPECT_EQ(scaler.m_scale, scale);

    VQ::Vector3 read;
    VQ::BehaviorArgument result;
    result.Set(VQ::Internal::DescribeBehaviorParameter<VQ::Vector3>());
    result.m_value = &read;
    // Set directly on the handler, so reading 7, 8, 9 proves that the value came from it and not
    // from the 4, 5, 6 sent earlier.
    scaler.m_scale = VQ::Vector3(7.0f, 8.0f, 9.0f);
    ASSERT_TRUE(bus->m_events["GetScale"].m_event->Call(VQStd::span<VQ::BehaviorArgument>(arguments, 1), &result));
    EXPECT_EQ(read, VQ::Vector3(7.0f, 8.0f, 9.0f));
}

// A script may hand nil where an entity id is the object: the call is refused with a report, and the process goes on.
TEST_F(EntityScriptTest, NilForTheEntityIdIsRefusedWithAReport)
{
    // The metamethods are fetched from the metatable and called by hand, because Lua's own
    // tostring(nil) and == would not go through them for a nil first operand.
    ASSERT_TRUE(m_script.Execute(R"(
        local entityId = getmetatable(MakeId(1))
        valid = EntityId.IsValid(nil) == nil
        text = entityId.__tostring(nil) == nil
        same = entityId.__eq(nil, MakeId(1)) == nil
    )")) << m_errors.First();
    EXPECT_TRUE(Global<bool>("valid"));
    EXPECT_TRUE(Global<bool>("text"));
    EXPECT_TRUE(Global<bool>("same"));
    for (const char* method : { "EntityId::IsValid", "EntityId::ToString", "EntityId::Equal" })
    {
        EXPECT_TRUE(m_errors.Has(std::string("Cannot pass nil as 'this' ptr to member function ") + method + ".")) << method;
    }
    // Three refused calls give three reports, so none is reported twice.
    EXPECT_EQ(m_errors.size(), 3u);
}
