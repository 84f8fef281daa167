/*
 * Checks the physics scene and system settings: how they compare, how editing the maximum step
 * affects the fixed step, and how both types are stored and shown in the editor. The comparison
 * tests apply a table of single-field changes to a default object and state whether the result
 * still counts as equal. The stream tests reflect both types into a serialize context, then save,
 * load and compare through those same equality operators, so a change in tolerance also changes
 * what a round trip proves. The editor test pins the labels and their order.
 */
#include <VqFramework/Physics/Configuration/SceneConfiguration.h>
#include <VqFramework/Physics/Configuration/SystemConfiguration.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SceneSystemConfigurationTests
{
    using VqPhysics::SceneConfiguration;
    using VqPhysics::SystemConfiguration;

    // Raw CRC values of the two visibility answers. They are kept as integers and wrapped in
    // VQ::Crc32 where GetCcdVisibility is compared.
    constexpr VQ::u32 Show = 0xA43C82DD;
    constexpr VQ::u32 Hide = 0x32AB90F7;

    // Lowering the maximum pulls the fixed step down with it: 0.05 against a maximum of 0.02
    // becomes 0.02, while the maximum keeps its value. The handler never raises the fixed step
    // here: 0.01 under a maximum of 0.1 stays 0.01. The fields are set directly, so the clamp
    // happens when OnMaxTimeStepChanged is called, not on assignment.
    TEST(SystemConfiguration, TheFixedStepFollowsALoweredMaximum)
    {
        SystemConfiguration system;
        system.m_fixedTimestep = 0.05f;
        system.m_maxTimestep = 0.02f;
        EXPECT_EQ(system.OnMaxTimeStepChanged(), VQ::Crc32(0xCBC2147Cu));
        EXPECT_EQ(system.m_fixedTimestep, 0.02f);
        EXPECT_EQ(system.m_maxTimestep, 0.02f);
        EXPECT_EQ(system.GetFixedTimeStepMax(), 0.02f);

        SystemConfiguration raised;
        raised.m_fixedTimestep = 0.01f;
        raised.m_maxTimestep = 0.1f;
        raised.OnMaxTimeStepChanged();
        EXPECT_EQ(raised.m_fixedTimestep, 0.01f);
    }

    // Time steps compare with a tolerance that lies between the two tried offsets: 0.0005 still
    // counts as equal and 0.002 does not. Buffer sizes, flags and the nested collision layer names
    // get no such slack; one more overlap entry or one renamed layer is enough to differ.
    TEST(SystemConfiguration, EqualityToleratesSmallTimeStepDifferences)
    {
        const SystemConfiguration base;
        EXPECT_EQ(base.m_fixedTimestep, 0.0166667f);
        EXPECT_EQ(base.m_raycastBufferSize, 32u);
        struct Case
        {
            // A plain function pointer is enough because the lambdas in the table capture nothing.
            void (*m_change)(SystemConfiguration&);
            bool m_equal;
        };
        const Case cases[] = {
            { [](SystemConfiguration& s) { s.m_maxTimestep += 0.0005f; }, true },
            { [](SystemConfiguration& s) { s.m_maxTimestep += 0.002f; }, false },
            { [](SystemConfiguration& s) { s.m_fixedTimestep -= 0.002f; }, false },
            { [](SystemConfiguration& s) { s.m_overlapBufferSize += 1; }, false },
            { [](SystemConfiguration& s) { s.m_autoManageSimulationUpdate = false; }, false },
            { [](SystemConfiguration& s) { s.m_collisionConfig.m_collisionLayers.SetName(VQ::u64(1), "Water"); }, false },
        };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            // A new object for each row keeps the changes from adding up, so a failure points to
            // one field.
            SystemConfiguration changed;
            cases[i].m_change(changed);
            EXPECT_EQ(changed == base, cases[i].m_equal) << "case " << i;
            // Both operators are checked, so that a field added to one comparison but not to the
            // other shows up.
            EXPECT_EQ(changed != base, !cases[i].m_equal) << "case " << i;
        }
    }

    // Gravity and the bounce threshold accept a drift of 0.0005, but the same drift in one corner
    // of the world bounds makes the scenes differ. Names compare exactly, down to a trailing
    // space.
    TEST(SceneConfiguration, EqualityToleratesGravityButNotBoundsOrNames)
    {
        const SceneConfiguration base = SceneConfiguration::CreateDefault();
        EXPECT_EQ(base.m_gravity, VQ::Vector3(0, 0, -9.81f));
        EXPECT_EQ(base.m_worldBoundingBox.GetMin(), VQ::Vector3(-1000.0f));
        EXPECT_EQ(base.m_maxCcdPasses, 1u);
        EXPECT_EQ(base.m_bounceThresholdVelocity, 2.0f);
        struct Case
        {
            void (*m_change)(SceneConfiguration&);
            bool m_equal;
        };
        // The float step near 1000 is about 0.00006, so -1000.0005 stays distinct from -1000 and
        // the bounds row tests the comparison, not rounding. The user data row needs just a
        // pointer that differs from the one in the base; the address is compared and nothing is
        // read through it.
        const Case cases[] = {
            { [](SceneConfiguration& s) { s.m_gravity.SetZ(s.m_gravity.GetZ() + 0.0005f); }, true },
            { [](SceneConfiguration& s) { s.m_gravity.SetX(0.002f); }, false },
            { [](SceneConfiguration& s) { s.m_bounceThresholdVelocity += 0.0005f; }, true },
            { [](SceneConfiguration& s) { s.m_worldBoundingBox = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-1000.0005f, -1000, -1000), VQ::Vector3(1000.0f)); }, false },
            { [](SceneConfiguration& s) { s.m_sceneName = "Default "; }, false },
            { [](SceneConfiguration& s) { s.m_backEndOption2 = false; }, false },
            { [](SceneConfiguration& s) { s.m_customUserData = &s; }, false },
            { [](SceneConfiguration& s) { s.m_maxCcdPasses = 2; }, false },
        };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            SceneConfiguration changed = base;
            cases[i].m_change(changed);
            EXPECT_EQ(changed == base, cases[i].m_equal) << "case " << i;
        }
    }

    // CCD starts switched off, so a new scene hides the dependent rows. The answer is worked out
    // from m_enableCcd at the time of the call.
    TEST(SceneConfiguration, CcdRowsShowOnlyWithCcd)
    {
        SceneConfiguration scene;
        EXPECT_EQ(scene.GetCcdVisibility(), VQ::Crc32(Hide));
        scene.m_enableCcd = true;
        EXPECT_EQ(scene.GetCcdVisibility(), VQ::Crc32(Show));
    }

    TEST(SceneSystemConfiguration, RoundTripAndHandWrittenStreams)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        VqPhysicsTest::ReflectCollisionTypes(&context);
        SceneConfiguration::Reflect(&context);
        SystemConfiguration::Reflect(&context);

        SceneConfiguration scene;
        scene.m_sceneName = "Main";
        scene.m_gravity = VQ::Vector3(0, -9.8f, 0);
        scene.m_enableCcd = true;
        scene.m_maxCcdPasses = 3;
        // Set to the opposite of its default so that the load below can show that the value did
        // not travel through the stream.
        scene.m_backEndOption1 = false; // not stored
        SceneConfiguration loadedScene;
        const std::string sceneXml = VqPhysicsTest::SaveXml(context, scene);
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, sceneXml, loadedScene)) << sceneXml;
        EXPECT_EQ(loadedScene.m_sceneName, "Main");
        EXPECT_EQ(loadedScene.m_maxCcdPasses, 3u);
        // The loaded object keeps the value from its constructor, true, as the stream holds
        // nothing to replace it.
        EXPECT_TRUE(loadedScene.m_backEndOption1);
        // Brought in line by hand, so that the whole-object comparison that follows judges the
        // fields that are stored.
        loadedScene.m_backEndOption1 = false;
        EXPECT_EQ(loadedScene, scene);

        // Written by hand so that the stored field names, type ids and version are pinned
        // independently of what SaveXml produces. ShapecastBufferSize is left out on purpose of
        // the check below: an absent element leaves the default of 32 in place.
        const std::string systemXml = R"(<ObjectStream version="3">
	<Class name="VqPhysics::SystemConfiguration" version="3" type="{24697CAF-AC00-443D-9C27-28D58734A84C}">
		<Class name="bool" field="AutoManageSimulationUpdate" value="false" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
		<Class name="float" field="MaxTimestep" value="0.0500000" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
		<Class name="float" field="FixedTimeStep" value="0.0200000" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
		<Class name="unsigned int" field="RaycastBufferSize" value="0" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
		<Class name="unsigned int" field="OverlapBufferSize" value="64" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
	</Class>
</ObjectStream>
)";
        SystemConfiguration system;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, systemXml, system));
        EXPECT_FALSE(system.m_autoManageSimulationUpdate);
        EXPECT_EQ(system.m_maxTimestep, 0.05f);
        EXPECT_EQ(system.m_fixedTimestep, 0.02f);
        EXPECT_EQ(system.m_raycastBufferSize, 0u) << "the editor's minimum does not constrain stored data";
        EXPECT_EQ(system.m_shapecastBufferSize, 32u);
        EXPECT_EQ(system.m_overlapBufferSize, 64u);

        // Saves what came from the hand-written text and reads it into a new object, which shows
        // that values such as the zero buffer size survive writing as well as reading.
        SystemConfiguration again;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, system), again));
        EXPECT_EQ(again, system);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(SceneSystemConfiguration, EditRows)
    {
        // Built with both flags set, unlike the context in the stream test, because this test
        // reads the edit data of the classes.
        VQ::SerializeContext context(true, true);
        VqPhysicsTest::ReflectCollisionTypes(&context);
        SceneConfiguration::Reflect(&context);
        SystemConfiguration::Reflect(&context);
        // Collects the row labels in order. An element may have a null name, which must not reach
        // the std::string constructor, so it becomes an empty string and keeps its place in the
        // list. The class must already be reflected with edit data, since both lookups are
        // dereferenced directly.
        const auto labels = [&context](const VQ::Uuid& type)
        {
            std::vector<std::string> names;
            for (const auto& element : context.FindClassData(type)->m_editData->m_elements)
            {
                names.push_back(element.m_name ? element.m_name : "");
            }
            return names;
        };
        EXPECT_STREQ(context.FindClassData(SceneConfiguration::TYPEINFO_Uuid())->m_editData->m_name, "场景配置");
        // The whole list is compared, so adding, removing or moving a row needs a matching change
        // here, including the unnamed entries.
        EXPECT_EQ(labels(SceneConfiguration::TYPEINFO_Uuid()),
            (std::vector<std::string>{ "", "世界边界", "重力", "", "开启CCD", "最大CCD通道", "开启CCD二次扫掠", "", "持续接触流形", "回弹速度阈值" }));
        EXPECT_EQ(labels(SystemConfiguration::RTTI_Type()),
            (std::vector<std::string>{ "", "最大时间步长", "固定时间步长", "光线查询缓存大小", "形状扫掠缓存大小", "重叠查询缓存大小" }));
    }
} // namespace SceneSystemConfigurationTests
