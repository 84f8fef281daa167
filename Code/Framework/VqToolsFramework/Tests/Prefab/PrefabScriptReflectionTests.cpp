/*
 * Reflects two prefab components into a fresh behavior context and checks that the buses and
 * constants meant for scripts can be found there by name.
 */
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <Common/NameDictionaryScope.h>

#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::Prefab;

    TEST(PrefabScriptReflection, ScriptsSeeThePrefabBusesAndConstants)
    {
        // Declared before the behavior context, so it is set up first and destroyed last.
        VqTest::NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        PrefabSystemComponent::Reflect(&behavior);
        EditorPrefabComponent::Reflect(&behavior);
        for (const char* bus : { "PrefabLoaderScriptingBus", "PrefabSystemScriptingBus", "PrefabOverridePublicRequestBus" })
        {
            // Streaming the name tells which entry of the loop was not found.
            EXPECT_NE(behavior.FindEBusByReflectedName(bus), nullptr) << bus;
        }
        for (const char* property : { "InvalidTemplateId", "EditorPrefabComponentTypeId" })
        {
            EXPECT_NE(behavior.FindPropertyByReflectedName(property), nullptr) << property;
        }
    }
} // namespace
