/*
 * Parses small models and checks what the reader keeps of their options, keyframes, key counts and
 * sensors. Repeated sections and included files run through the tests: option attributes are
 * overridden one at a time by the last one read, while keyframes and sensors add up in reading
 * order. Values that cannot be used either leave the default in place or refuse the model with an
 * error that names the file and line. Where a test needs an included file, it writes that file
 * into the model's folder before it parses.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
    using MujocoTest::ParsedModel;
    using testing::ElementsAre;
    using testing::Pair;

    // Covers the defaults and how several option sections combine.
    TEST(MjcfReaderOption, Options)
    {
        struct Case
        {
            const char* model;
            float timestep;
            float density;
            const char* integrator;
        };
        // Expected values are in the order timestep, density, integrator. In the third row "fast"
        // is no number, so the timestep stays at 0.001, whereas the empty integrator does replace
        // "Euler". In the last row the second section sets only the timestep, so density 2 and
        // "RK4" survive from the first.
        const Case cases[] = {
            { "<mujoco/>", 0.001f, 0, "Euler" },
            { R"(<mujoco><option timestep="0.002" integrator="RK4"/></mujoco>)", 0.002f, 0, "RK4" },
            { R"(<mujoco><option timestep="fast" density="1.2" integrator=""/></mujoco>)", 0.001f, 1.2f, "" },
            // Every option section counts; per attribute the last one read wins.
            { R"(<mujoco><option density="2"/><option density="3"/></mujoco>)", 0.001f, 3, "Euler" },
            { R"(<mujoco><option density="2" integrator="RK4"/><option timestep="0.005"/></mujoco>)", 0.005f, 2, "RK4" },
        };
        for (const Case& c : cases)
        {
            ParsedModel model(c.model);
            SCOPED_TRACE(c.model);
            EXPECT_FLOAT_EQ(c.timestep, model.importer.model().option.timestep);
            EXPECT_FLOAT_EQ(c.density, model.importer.model().option.density);
            EXPECT_EQ(c.integrator, model.importer.model().option.integrator);
            // No row sets viscosity, so it must stay at its default of zero in each of them.
            EXPECT_FLOAT_EQ(0.0f, model.importer.model().option.viscosity);
        }
    }

    // Each component of 3e38 fits a float, whose largest value is about 3.4e38, but the vector's
    // length is about 5.2e38 and does not.
    TEST(MjcfReaderOption, GravityPastFloatRangeIsRefusedNamingTheOption)
    {
        ParsedModel model;
        EXPECT_EQ(model.folder.Path().string() + "/model.xml:1: option: the gravity's magnitude is out of float range",
                  MujocoTest::RefusalOf(model, R"(<mujoco><option gravity="3e38 3e38 3e38"/></mujoco>)"));
        // The accepted counterpart: the length is about 1.4e38, which fits, although the squares
        // of the components (1e76) are far beyond float range. An empty refusal text means the
        // model was read.
        ParsedModel read;
        EXPECT_EQ("", MujocoTest::RefusalOf(read, R"(<mujoco><option gravity="1e38 0 -1e38"/></mujoco>)"));
        EXPECT_FLOAT_EQ(-1e38f, read.importer.model().option.gravity[2]);
    }

    TEST(MjcfReaderOption, IncludedOptionsAreOverriddenPerAttribute)
    {
        ParsedModel model;
        model.folder.Write("inc.xml", R"(<mujoco><option timestep="0.005" viscosity="0.1"/><keyframe><key name="first"/></keyframe></mujoco>)");
        // The include stands first, so its timestep of 0.005 gives way to 0.01, while its
        // viscosity survives because the later section doesn't mention it. The keyframes of both
        // files are kept, the included one first.
        model.Parse(R"(<mujoco><include file="inc.xml"/><option timestep="0.01"/><keyframe><key name="second"/></keyframe></mujoco>)");
        EXPECT_FLOAT_EQ(0.01f, model.importer.model().option.timestep);
        EXPECT_FLOAT_EQ(0.1f, model.importer.model().option.viscosity);
        ASSERT_EQ(2u, model.importer.model().keyframes.size());
        EXPECT_EQ("first", model.importer.model().keyframes[0].name);
    }

    TEST(MjcfReaderOption, Keyframes)
    {
        // The unknown element between the keys is skipped without taking a place, so the bare key
        // is at index 1 and "second" at index 2.
        ParsedModel model(R"(<mujoco><keyframe><key qpos=" 0 0 1 " ctrl="1" time="2.5" mquat="1 0 0 0"/><other/><key/></keyframe>
            <keyframe><key name="second"/></keyframe></mujoco>)");
        // MuJoCo merges every keyframe section: this model has three keys.
        const auto& keys = model.importer.model().keyframes;
        ASSERT_EQ(3u, keys.size());
        EXPECT_EQ("second", keys[2].name);
        // The text is kept as written, outer spaces included; it is not trimmed or parsed at this
        // point.
        EXPECT_EQ(" 0 0 1 ", keys[0].qpos);
        EXPECT_EQ("1", keys[0].ctrl);
        EXPECT_EQ("1 0 0 0", keys[0].mquat);
        EXPECT_FLOAT_EQ(2.5f, keys[0].time);
        EXPECT_FLOAT_EQ(0.0f, keys[1].time);
        EXPECT_EQ("", keys[1].qpos);
    }

    // As MuJoCo 3 compiles these models: size's nkey (the last given) is the
    // least number of keys, those not given holding MuJoCo's defaults.
    TEST(MjcfReaderOption, SizeNkeyGivesTheLeastNumberOfKeys)
    {
        const struct
        {
            const char* model;
            std::size_t keys;
        } cases[] = {
            { R"(<mujoco><size nkey="3"/><keyframe><key name="k" qpos="0.5"/></keyframe></mujoco>)", 3 },
            { R"(<mujoco><size nkey="1"/><keyframe><key name="k" qpos="0.5"/><key/></keyframe></mujoco>)", 2 },
            { R"(<mujoco><size nkey="2"/><size nkey="1" nconmax="5"/><keyframe><key name="k"/></keyframe></mujoco>)", 1 },
            { R"(<mujoco><size nkey="2"/><size njmax="5"/></mujoco>)", 2 },
            { R"(<mujoco><size nkey="0"/><keyframe><key name="k"/></keyframe></mujoco>)", 1 },
            // Text that is no integer gives no count (MuJoCo refuses it before
            // the reader sees it); "2.5" is refused below.
            { R"(<mujoco><size nkey="x"/><keyframe><key name="k"/></keyframe></mujoco>)", 1 },
            { R"(<mujoco><size nkey=""/><keyframe><key name="k"/></keyframe></mujoco>)", 1 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.model);
            ParsedModel model(c.model);
            const auto& keys = model.importer.model().keyframes;
            // Asserted because the checks below index the keys; every row expects at least one, so
            // the first is there to look at.
            ASSERT_EQ(c.keys, keys.size());
            // A model without any key element holds only filled-in keys, so even its first name is
            // empty.
            EXPECT_EQ(std::string(c.model).find("<key") == std::string::npos ? "" : "k", keys[0].name);
            // Keys after the first are either filled in up to nkey or written as a bare key, and
            // both must hold the same defaults.
            for (std::size_t i = 1; i < keys.size(); ++i)
            {
                EXPECT_EQ("", keys[i].name);
                EXPECT_EQ("", keys[i].qpos);
                EXPECT_FLOAT_EQ(0.0f, keys[i].time);
            }
        }
    }

    TEST(MjcfReaderOption, AnNkeyOutsideZeroToTheElementLimitIsRefusedAtItsLine)
    {
        // 20001 is the first value past the limit. 2147483647 still fits a 32-bit integer and so
        // fails on the range, while 2147483648 does not fit and is refused earlier with another
        // message.
        const struct
        {
            const char* nkey;
            const char* reason;
        } cases[] = {
            { "-1", "size: nkey -1 lies outside 0 to 20000" },
            { "20001", "size: nkey 20001 lies outside 0 to 20000" },
            { "2147483647", "size: nkey 2147483647 lies outside 0 to 20000" },
            { "2147483648", "size: nkey value '2147483648' is out of integer range" },
            { "2.5", "size: nkey value '2.5' is not a number" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.nkey);
            ParsedModel model;
            try
            {
                model.Parse(std::string("<mujoco>\n<size nkey=\"") + c.nkey + "\"/></mujoco>");
                // Reached only if the parse did not throw, which would otherwise let the case pass
                // unnoticed.
                ADD_FAILURE() << "parsed";
            }
            catch (const mujoco::MJCFError& error)
            {
                EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":2: " + c.reason, error.what());
            }
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    TEST(MjcfReaderOption, Sensors)
    {
        ParsedModel model;
        model.folder.Write("more.xml", R"(<mujoco><gyro name="more"/></mujoco>)");
        model.Parse(R"(<mujoco><sensor>
            <touch name="t" site="s"/>
            <user sensorType="fake"><config key="a" value="1"/><config key="b"/><config value="3"/><config key="a" value="2"/></user>
            <accelerometer/></sensor><sensor><include file="more.xml"/></sensor></mujoco>)");
        const auto& sensors = model.importer.model().sensors;
        ASSERT_EQ(4u, sensors.size());
        // A sensor is kept as pairs of attribute name and text, sorted by name, with its tag
        // stored as "sensorType". The matcher demands exactly these pairs in this order.
        EXPECT_THAT(sensors[0], ElementsAre(Pair("name", "t"), Pair("sensorType", "touch"), Pair("site", "s")));
        // The tag "user" wins over the written sensorType "fake". Of the two configs with key "a"
        // the later value 2 stays, and a config lacking its key or its value leaves no entry.
        EXPECT_THAT(sensors[1], ElementsAre(Pair("config:a", "2"), Pair("sensorType", "user")));
        EXPECT_THAT(sensors[2], ElementsAre(Pair("sensorType", "accelerometer")));
        // A second section counts, and so do the sensors of a file it includes.
        EXPECT_THAT(sensors[3], ElementsAre(Pair("name", "more"), Pair("sensorType", "gyro")));
    }
} // namespace
