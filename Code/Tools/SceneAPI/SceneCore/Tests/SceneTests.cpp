/*
 * Checks what a new Scene holds, how it derives the source extension, how it tracks its dimension,
 * and what scripts can see of it. The plain tests need only a Scene, while the script test uses
 * the host fixture to reflect the class and read its properties through the behavior context.
 */
#include "ScriptHostFixture.h"

#include <SceneCore/Containers/Scene.h>

namespace
{
    using VQ::SceneAPI::Containers::Scene;

    // The graph of a new scene already has one node, so "empty" means a count of 1 there but 0 for
    // the manifest.
    TEST(Scene, ANewSceneHoldsOnlyItsName)
    {
        const Scene scene("robot");
        EXPECT_EQ(scene.GetName(), "robot");
        EXPECT_FALSE(scene.HasDimension());
        EXPECT_EQ(scene.GetOriginalSceneOrientation(), Scene::SceneOrientation::YUp);
        EXPECT_EQ(scene.GetGraph().GetNodeCount(), 1u);
        EXPECT_EQ(scene.GetManifest().GetEntryCount(), 0u);
        EXPECT_TRUE(scene.GetSourceGuid().IsNull());
        EXPECT_EQ(scene.GetSceneVertices(), 0u);
    }

    TEST(Scene, TheSourceExtensionIsThatOfTheLastComponent)
    {
        struct Case
        {
            const char* source;
            const char* extension;
        };
        // A dot counts only inside the last path component and not as its first character:
        // robot.arm.fbx gives ".fbx", while .hidden, the dot in models.v2 and the name ".." give
        // nothing.
        for (const Case& c : { Case{ "models/robot.arm.fbx", ".fbx" }, Case{ "models/.hidden", "" }, Case{ "models/noext", "" },
                 Case{ "models.v2/noext", "" }, Case{ "models/..", "" }, Case{ ".", "" }, Case{ "", "" } })
        {
            Scene scene("s");
            scene.SetSource(c.source, VQ::Uuid::CreateString("{1F2E6142-B0D8-42C6-A6E5-CD726DAA9EF0}"));
            EXPECT_EQ(scene.GetSourceExtension(), c.extension) << c.source;
            EXPECT_EQ(scene.GetSourceFilename(), c.source);
        }
    }

    TEST(Scene, AZeroDimensionStillCountsAsSet)
    {
        Scene scene("s");
        // Zero is a legal dimension, so whether one was set cannot be inferred from the value.
        scene.SetSceneDimension(VQ::Vector3::CreateZero());
        EXPECT_TRUE(scene.HasDimension());
        EXPECT_EQ(scene.GetSceneDimension(), VQ::Vector3::CreateZero());
    }

    // A suite of its own, since GoogleTest does not let one suite mix TEST with tests of another
    // fixture.
    class SceneScriptTest : public SceneCoreTest::ScriptHostTest
    {
    };

    TEST_F(SceneScriptTest, ScriptsReadTheOrientationConstants)
    {
        Scene::Reflect(&m_host.Behavior());
        const VQ::BehaviorClass* sceneClass = m_host.Behavior().FindClassByReflectedName("Scene");
        ASSERT_NE(sceneClass, nullptr);
        // The numbers are spelled out because scripts see them as plain integers; reordering the
        // enumerators would change them.
        for (auto [name, value] : { std::pair{ "SceneOrientation_YUp", 0u }, std::pair{ "SceneOrientation_NegXUp", 5u },
                 std::pair{ "SceneOrientation_NegYUp", 3u }, std::pair{ "SceneOrientation_NegZUp", 4u } })
        {
            const VQ::BehaviorProperty* property = sceneClass->FindPropertyByReflectedName(name);
            ASSERT_NE(property, nullptr) << name;
            ASSERT_EQ(property->m_setter, nullptr);
            // 99 matches none of the expected values, so a getter that wrote nothing would be
            // noticed.
            VQ::u32 read = 99;
            VQ::BehaviorArgument result;
            result.Set(*property->m_getter->GetResult());
            result.m_value = &read;
            // The constants belong to the class, so the getter is called with no object and no
            // arguments.
            ASSERT_TRUE(property->m_getter->Call(static_cast<VQ::BehaviorArgument*>(nullptr), 0, &result)) << name;
            EXPECT_EQ(read, value) << name;
        }
        // These must be readable but not assignable from script.
        for (const char* name : { "name", "manifestFilename", "sourceFilename", "sourceGuid", "graph", "manifest", "watchFolder" })
        {
            const VQ::BehaviorProperty* property = sceneClass->FindPropertyByReflectedName(name);
            ASSERT_NE(property, nullptr) << name;
            EXPECT_NE(property->m_getter, nullptr) << name;
            EXPECT_EQ(property->m_setter, nullptr) << name;
        }
        EXPECT_NE(sceneClass->FindMethodByReflectedName("GetOriginalSceneOrientation"), nullptr);
    }
} // namespace
