/*
 * Checks that starting the fixture's application is enough to reflect the buses, classes and
 * properties looked up by name, then that a script in the fixture's context sees some of them as
 * globals.
 */
#include "ScriptApplicationFixture.h"

#include <VqCore/RTTI/BehaviorContext.h>

#include <string>

using VqScriptTest::ScriptApplicationTest;

TEST_F(ScriptApplicationTest, StartUpReflectsWhatScriptsNeed)
{
    VQ::BehaviorContext* behavior = m_application.GetBehaviorContext();
    ASSERT_NE(behavior, nullptr);
    for (const char* bus : { "TraceMessageBus", "ProfilerNotificationBus", "EntityBus", "AssetBus", "AssetCatalogRequestBus", "TickBus" })
    {
        // A failed expectation does not end the loop, so one run names every missing bus.
        EXPECT_NE(behavior->FindEBusByReflectedName(bus), nullptr) << bus;
    }
    for (const char* name : { "Spline", "PolygonPrism", "SettingsRegistryInterface", "Specializations", "EntityId", "Quaternion", "Name", "Matrix3x4", "MatrixMxN" })
    {
        EXPECT_NE(behavior->FindClassByReflectedName(name), nullptr) << name;
    }
    EXPECT_NE(behavior->FindPropertyByReflectedName("g_SettingsRegistry"), nullptr);
    EXPECT_NE(behavior->FindPropertyByReflectedName("g_ProfilerSystem"), nullptr);

    // TraceMessageBus must be nil here although the lookup above finds it: being reflected does
    // not alone make a name visible to Lua.
    ASSERT_TRUE(m_context.Execute(R"(
        seen = SettingsRegistryInterface ~= nil and EntityBus ~= nil and Spline ~= nil and TraceMessageBus == nil
        system = tostring(SystemEntityId)
    )"));
    EXPECT_TRUE(VqScriptTest::Global<bool>(m_context, "seen"));
    EXPECT_EQ(VqScriptTest::GlobalText(m_context, "system"), "[0]");
}
