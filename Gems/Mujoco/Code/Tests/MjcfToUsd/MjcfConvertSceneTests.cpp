/*
 * Checks what a conversion writes beside the bodies: the physics scene, the stage's units and up
 * axis, keyframes and sensors. Each test builds a ConvertedModel from inline MJCF, some with an
 * ImportConfig, and reads values back by prim path and attribute name. Floating-point results are
 * compared exactly, so expected numbers are the single-precision values, not rounded decimals.
 */
#include "MjcfStageTestModel.h"

#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdPhysics/scene.h>

#include <gtest/gtest.h>

namespace
{
    using MujocoTest::ConvertedModel;

    const std::string Scene = "/physicsScene";

    // Even an empty model gets a scene prim, filled with defaults; the default config leaves
    // gravity at 9.81, unscaled.
    TEST(MjcfConvertScene, DefaultsWithoutOption)
    {
        const ConvertedModel model("<mujoco/>");
        ASSERT_TRUE(model.Prim(Scene).IsA<pxr::UsdPhysicsScene>());
        EXPECT_EQ(pxr::GfVec3f(0, 0, -1), model.Get<pxr::GfVec3f>(Scene, "physics:gravityDirection"));
        EXPECT_EQ(9.81f, model.Get<float>(Scene, "physics:gravityMagnitude"));
        // The next test sets 0.002, so a value taken from the model can be told from this default.
        EXPECT_EQ(0.001f, model.Get<float>(Scene, "timestep"));
        EXPECT_EQ("Euler", model.Get<std::string>(Scene, "integrator"));
        EXPECT_EQ(0.0f, model.Get<float>(Scene, "density"));
        EXPECT_EQ(0.0f, model.Get<float>(Scene, "viscosity"));
        EXPECT_FALSE(model.Get<bool>(Scene, "generateGlobalConfig"));
        // The time step is not part of the UsdPhysicsScene schema, so it has to be authored as a
        // custom attribute.
        EXPECT_TRUE(model.Prim(Scene).GetAttribute(pxr::TfToken("timestep")).IsCustom());
    }

    TEST(MjcfConvertScene, OptionsAndUnits)
    {
        ImportConfig config;
        config.units_per_meter = 100;
        config.generate_global_config = true;
        const ConvertedModel model(
            R"(<mujoco><option timestep="0.002" integrator="RK4" density="1.2" viscosity="0.5" gravity="0 0 -3"/></mujoco>)", config);
        // The model's own gravity, in the stage's units.
        EXPECT_EQ(pxr::GfVec3f(0, 0, -1), model.Get<pxr::GfVec3f>(Scene, "physics:gravityDirection"));
        // Length units scale the magnitude: 3 in the model times 100 units per meter gives 300.
        EXPECT_EQ(300.0f, model.Get<float>(Scene, "physics:gravityMagnitude"));
        EXPECT_EQ(0.002f, model.Get<float>(Scene, "timestep"));
        EXPECT_EQ("RK4", model.Get<std::string>(Scene, "integrator"));
        // Density and viscosity come through as the model writes them, even at 100 units per
        // meter.
        EXPECT_EQ(1.2f, model.Get<float>(Scene, "density"));
        EXPECT_EQ(0.5f, model.Get<float>(Scene, "viscosity"));
        EXPECT_TRUE(model.Get<bool>(Scene, "generateGlobalConfig"));
        // This is 0.01 rounded to float and widened to double; the literal 0.01 would not compare
        // equal.
        EXPECT_EQ(0.009999999776482582, pxr::UsdGeomGetStageMetersPerUnit(model.stage));
        EXPECT_EQ(pxr::TfToken("Z"), pxr::UsdGeomGetStageUpAxis(model.stage));
    }

    TEST(MjcfConvertScene, GravityIsTheModelsOwn)
    {
        // Direction is the normalized vector and magnitude its length times unitsPerMeter: "3 0 4"
        // has length 5, so at 2 units per meter the row expects (0.6, 0, 0.8) and 10. The
        // 981.00006 of the first row comes from scaling in float, where 9.81 is already slightly
        // too large.
        const struct
        {
            const char* gravity;
            float unitsPerMeter;
            pxr::GfVec3f direction;
            double magnitude;
            // Rows that leave this out get an option element without a flag child.
            const char* flags = "";
        } cases[] = {
            { "0 0 -9.81", 100, { 0, 0, -1 }, 981.0000610351562 },
            // Zero-g: nothing pulls, whichever way the direction points.
            { "0 0 0", 1, { 0, 0, -1 }, 0 },
            { "0 -9.81 0", 1, { 0, -1, 0 }, 9.8100004196166992 },
            { "3 0 4", 2, { 0.6f, 0, 0.8f }, 10 },
            { "0 0 1.62", 1, { 0, 0, 1 }, 1.6200000047683716 },
            // A flag that turns gravity off outweighs the vector.
            { "0 -9.81 0", 1, { 0, 0, -1 }, 0, R"(<flag gravity="disable"/>)" },
            { "0 -9.81 0", 1, { 0, -1, 0 }, 9.8100004196166992, R"(<flag gravity="enable" contact="enable"/>)" },
        };
        for (const auto& c : cases)
        {
            // Three rows share "0 -9.81 0", so a failure under that label is told apart by its
            // expected values.
            SCOPED_TRACE(c.gravity);
            ImportConfig config;
            config.units_per_meter = c.unitsPerMeter;
            const ConvertedModel model(std::string(R"(<mujoco><option gravity=")") + c.gravity + R"(">)" + c.flags + "</option></mujoco>", config);
            EXPECT_EQ(c.direction, model.Get<pxr::GfVec3f>(Scene, "physics:gravityDirection"));
            EXPECT_EQ(c.magnitude, static_cast<double>(model.Get<float>(Scene, "physics:gravityMagnitude")));
        }
    }

    // Units and up axis are stage metadata, so they must be written even when the config turns the
    // scene prim off.
    TEST(MjcfConvertScene, UnitsAreSetWithoutScene)
    {
        ImportConfig config;
        config.add_physics_scene = false;
        config.units_per_meter = 100;
        const ConvertedModel model("<mujoco/>", config);
        EXPECT_FALSE(model.Prim(Scene).IsValid());
        EXPECT_EQ(0.009999999776482582, pxr::UsdGeomGetStageMetersPerUnit(model.stage));
        EXPECT_EQ(pxr::TfToken("Z"), pxr::UsdGeomGetStageUpAxis(model.stage));
    }

    // One key with every attribute tested here and one with none; both must yield a prim, numbered
    // from zero in document order.
    TEST(MjcfConvertScene, Keyframes)
    {
        const ConvertedModel model(R"(<mujoco><keyframe>
            <key name="home" time="0.5" qpos=" 0 0 1 " qvel="1" act="2" ctrl="3" mpos="4 5 6" mquat="1 0 0 0"/>
            <key/></keyframe></mujoco>)");
        ASSERT_TRUE(model.Prim("/keyframe").IsValid());
        // The parent only groups the keys, so it has no schema type.
        EXPECT_TRUE(model.Prim("/keyframe").GetTypeName().IsEmpty());
        const std::string first = "/keyframe/key_0";
        EXPECT_EQ("home", model.Get<std::string>(first, "name"));
        EXPECT_EQ(0.5f, model.Get<float>(first, "time"));
        // Number lists are kept as the text of the model, outer spaces included; only time is read
        // as a float.
        EXPECT_EQ(" 0 0 1 ", model.Get<std::string>(first, "qpos"));
        EXPECT_EQ("1", model.Get<std::string>(first, "qvel"));
        EXPECT_EQ("2", model.Get<std::string>(first, "act"));
        EXPECT_EQ("3", model.Get<std::string>(first, "ctrl"));
        EXPECT_EQ("4 5 6", model.Get<std::string>(first, "mpos"));
        EXPECT_EQ("1 0 0 0", model.Get<std::string>(first, "mquat"));
        const std::string second = "/keyframe/key_1";
        // Attributes the key omits read back as empty text, and the time as zero.
        for (const char* text : { "name", "qpos", "qvel", "act", "ctrl", "mpos", "mquat" })
        {
            EXPECT_EQ("", model.Get<std::string>(second, text)) << text;
        }
        EXPECT_EQ(0.0f, model.Get<float>(second, "time"));
        EXPECT_FALSE(model.Prim("/keyframe/key_2").IsValid());
    }

    TEST(MjcfConvertScene, SensorsNumberedFromOne)
    {
        const ConvertedModel model(R"(<mujoco><sensor>
            <touch name="t" site="s"/>
            <user name="u" dim="2"><config key="gain" value="4"/><config key="bad key" value="1"/></user>
            </sensor></mujoco>)");
        // Unlike keyframes, sensors count from one, and a single count runs across the element
        // kinds: touch takes 1, user takes 2.
        EXPECT_FALSE(model.Prim("/sensor/sensor_0").IsValid());
        const std::string touch = "/sensor/sensor_1";
        EXPECT_EQ("t", model.Get<std::string>(touch, "name"));
        EXPECT_EQ("touch", model.Get<std::string>(touch, "sensorType"));
        EXPECT_EQ("s", model.Get<std::string>(touch, "site"));
        const std::string user = "/sensor/sensor_2";
        // The dimension is stored as text, not as an integer.
        EXPECT_EQ("2", model.Get<std::string>(user, "dim"));
        // A config child becomes an attribute named by its key behind the "config:" prefix.
        EXPECT_EQ("4", model.Get<std::string>(user, "config:gain"));
        EXPECT_EQ("user", model.Get<std::string>(user, "sensorType"));
        // A key that cannot name an attribute is reported by the stage and costs only its own entry.
        EXPECT_FALSE(model.Has(user, "config:bad key"));
    }
} // namespace
