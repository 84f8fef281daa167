#include "MjcfStageTestModel.h"

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdPhysics/filteredPairsAPI.h>

#include <gtest/gtest.h>

namespace
{
    using MujocoTest::ConvertedModel;

    pxr::SdfPathVector FilteredPairs(const ConvertedModel& model, const std::string& path)
    {
        pxr::SdfPathVector targets;
        pxr::UsdPhysicsFilteredPairsAPI(model.Prim(path)).GetFilteredPairsRel().GetTargets(&targets);
        return targets;
    }

    // The whole conversion: the sites, cameras, driving prims and collision
    // filters of a small model land where the other writers put their prims.
    TEST(MjcfConvertDriving, AModelWithEveryFamily)
    {
        ImportConfig config;
        config.write_sites = true;
        ConvertedModel model(R"(<mujoco><worldbody>
              <camera name="eye" pos="0 0 2"/>
              <body name="a"><geom name="ga" size="0.1"/><site name="tip" type="box" size="0.1 0.1 0.1"/>
                <camera name="cam" mode="targetbody" target="b"/><joint name="j"/></body>
              <body name="b" pos="1 0 0"><geom name="gb" size="0.1"/><joint name="k"/></body>
            </worldbody>
            <actuator><motor joint="j"/><position joint="k"/></actuator>
            <tendon><fixed><joint joint="j" coef="1"/><joint joint="k" coef="-1"/></fixed></tendon>
            <equality><joint joint1="j" joint2="k"/></equality>
            <contact><exclude body1="a" body2="b"/></contact></mujoco>)",
                             config);
        ASSERT_TRUE(model.converted);
        // Each top-level body's prim stands below an Xform of its name.
        const std::string a = MujocoTest::RootPrim + "/a/a";
        const std::string b = MujocoTest::RootPrim + "/b/b";
        EXPECT_EQ(a, model.parsed.importer.conversion().bodyPrims.at("a").GetPath().GetString());
        ASSERT_TRUE(model.Prim(a).IsValid());
        EXPECT_TRUE(model.Get<bool>(a + "/tip", "mjcfSite"));
        EXPECT_EQ(b, model.Get<std::string>(a + "/cameras/cam", "target"));
        EXPECT_TRUE(model.Get<bool>(MujocoTest::RootPrim + "/worldBody/cameras/eye", "mjCamera"));
        EXPECT_EQ(2u, model.Prim("/actuators").GetChildrenNames().size());
        EXPECT_EQ((pxr::VtStringArray{ "j", "k" }), model.Get<pxr::VtStringArray>("/tendons/fixed_0", "names"));
        EXPECT_EQ(2, model.Get<int>("/equalities/equality_0", "equalityType"));

        // The exclude separates the two bodies' geoms: each filters the other.
        EXPECT_EQ((pxr::SdfPathVector{ pxr::SdfPath(b) }), FilteredPairs(model, a));
        EXPECT_EQ((pxr::SdfPathVector{ pxr::SdfPath(a) }), FilteredPairs(model, b));
    }

    // Models as they are written in the wild: a floor paired with a foot, a
    // pair that an exclude of its bodies must not undo, a pad on its own
    // collision bit beside the body's hull, an excluded hand that collides
    // through its contype alone. The stage lists, per body, the bodies it
    // must not touch.
    TEST(MjcfConvertDriving, BodiesFilterOnlyWhatNoneOfTheirGeomsMayTouch)
    {
        struct Case
        {
            const char* name;
            const char* geomOfA;
            const char* contact;
            std::vector<std::vector<std::string>> filtered; // of bodies a, b, c
        };
        const Case cases[] = {
            { "a world geom in a pair", "", R"(<pair geom1="floor" geom2="ga"/><exclude body1="a" body2="b"/>)", { { "b" }, { "a" }, {} } },
            // Excluded from the world, a body is parted from the world's geoms too.
            { "the world in an exclude", "", R"(<exclude body1="world" body2="c"/><exclude body1="b" body2="c"/>)",
              { {}, { "c" }, { "b", "worldBody/floor" } } },
            { "the world second in an exclude", "", R"(<exclude body1="a" body2="world"/>)", { { "worldBody/floor" }, {}, {} } },
            { "a pair with the floor holds against the world's exclude", R"(<geom name="pad" size="0.05"/>)",
              R"(<exclude body1="world" body2="a"/><pair geom1="ga" geom2="floor"/>)", { {}, {}, {} } },
            { "a pair before an exclude", "", R"(<pair geom1="ga" geom2="gb"/><exclude body1="a" body2="b"/>)", { {}, {}, {} } },
            { "a pad on its own bit", R"(<geom name="pad" size="0.05" contype="2" conaffinity="2"/>)", R"(<exclude body1="b" body2="c"/>)",
              { {}, { "c" }, { "b" } } },
            { "a hand that only strikes", R"(<geom name="hand" size="0.05" contype="1" conaffinity="0"/>)", R"(<exclude body1="a" body2="b"/>)",
              { { "b" }, { "a" }, {} } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const ConvertedModel model(std::string(R"(<mujoco><worldbody><geom name="floor" type="plane" size="5 5 0.1"/>
                <body name="a"><freejoint/><geom name="ga" size="0.1"/>)") + c.geomOfA + R"(</body>
                <body name="b" pos="1 0 0"><freejoint/><geom name="gb" size="0.1"/></body>
                <body name="c" pos="2 0 0"><freejoint/><geom name="gc" size="0.1"/></body></worldbody><contact>)" + c.contact + "</contact></mujoco>");
            ASSERT_TRUE(model.converted);
            const char* bodies[] = { "a", "b", "c" };
            for (std::size_t i = 0; i < 3; ++i)
            {
                pxr::SdfPathVector expected;
                for (const std::string& other : c.filtered[i])
                {
                    // A body's prim, or a world geom's by its path below the root.
                    expected.emplace_back(MujocoTest::RootPrim + "/" + (other.find('/') == std::string::npos ? other + "/" + other : other));
                }
                const std::string body = MujocoTest::RootPrim + "/" + bodies[i] + "/" + bodies[i];
                EXPECT_EQ(expected, FilteredPairs(model, body)) << body;
            }
        }
    }
    // The masks part bodies and world geoms in every model; a contact section
    // only adds to them. Here a (2/2) and b (2/0) meet each other and nothing
    // else, and the floor meets c only.
    TEST(MjcfConvertDriving, MasksPartBodiesWithOrWithoutAContactSection)
    {
        for (const char* contact : { "", "<contact/>" })
        {
            SCOPED_TRACE(contact);
            const ConvertedModel model(std::string(R"(<mujoco><worldbody><geom name="floor" type="plane" size="5 5 0.1"/>
                <body name="a"><freejoint/><geom name="ga" size="0.1" contype="2" conaffinity="2"/></body>
                <body name="b" pos="1 0 0"><freejoint/><geom name="gb" size="0.1" contype="2" conaffinity="0"/></body>
                <body name="c" pos="2 0 0"><freejoint/><geom name="gc" size="0.1"/></body></worldbody>)") + contact + "</mujoco>");
            ASSERT_TRUE(model.converted);
            const std::string root = MujocoTest::RootPrim;
            const pxr::SdfPath floor(root + "/worldBody/floor");
            EXPECT_EQ((pxr::SdfPathVector{ pxr::SdfPath(root + "/c/c"), floor }), FilteredPairs(model, root + "/a/a"));
            EXPECT_EQ((pxr::SdfPathVector{ pxr::SdfPath(root + "/c/c"), floor }), FilteredPairs(model, root + "/b/b"));
            EXPECT_EQ((pxr::SdfPathVector{ pxr::SdfPath(root + "/a/a"), pxr::SdfPath(root + "/b/b") }), FilteredPairs(model, root + "/c/c"));
        }
    }

    // A body without a joint is welded to its parent, and MuJoCo keeps the
    // bodies of one weld from colliding, and a weld from its parent's weld
    // unless that is the world's; a pair brings two geoms together anyway.
    // The stage's joints part only the two bodies they join, so the rest are
    // filtered, and a joint to a body welded to the world lets the two collide.
    // Each row's contacts are those MuJoCo finds in the model (overlapping geoms).
    TEST(MjcfConvertDriving, BodiesCollideAsTheirWeldsAllow)
    {
        struct Case
        {
            const char* name;
            const char* bodies;
            const char* contact;
            std::vector<std::pair<std::string, std::vector<std::string>>> filtered; //!< below the root prim
            std::vector<std::pair<std::string, bool>> collisionEnabled;           //!< joint prims, none: not written
        };
        const Case cases[] = {
            { "siblings welded to their parent", R"(<body name="B" pos="0 0 1"><joint name="jb"/><geom name="gb" size=".1"/>
                <body name="C1" pos=".05 0 0"><geom name="gc1" size=".1"/></body><body name="C2" pos="-.05 0 0"><geom name="gc2" size=".1"/></body></body>)",
              "", { { "B/B", { "B/B/C1", "B/B/C2" } }, { "B/B/C1", { "B/B", "B/B/C2" } }, { "B/B/C2", { "B/B", "B/B/C1" } } },
              { { "B/B/joints/jb", false } } },
            { "a weld of two bodies", R"(<body name="B" pos="0 0 1"><joint name="jb"/><geom name="gb" size=".1"/>
                <body name="C" pos=".05 0 0"><geom name="gc" size=".1" contype="0" conaffinity="0"/><body name="E" pos=".05 0 0"><geom name="ge" size=".1"/></body></body></body>)",
              "", { { "B/B", { "B/B/C/E" } }, { "B/B/C/E", { "B/B" } } }, {} },
            { "a child of a weld", R"(<body name="B" pos="0 0 1"><joint name="jb"/><geom name="gb" type="capsule" fromto="0 0 0 0 0 .3" size=".05"/>
                <body name="C" pos="0 0 .3"><geom name="gc" size=".02" contype="0" conaffinity="0"/>
                <body name="D"><joint name="jd" axis="0 1 0"/><geom name="gd" type="capsule" fromto="0 0 -.05 0 0 .3" size=".05"/></body></body></body>)",
              "", { { "B/B", { "B/B/C/D" } }, { "B/B/C/D", { "B/B" } } }, { { "B/B/C/D/joints/jd", false } } },
            { "a pair across a weld", R"(<body name="B" pos="0 0 1"><joint name="jb"/><geom name="gb" size=".1"/>
                <body name="C1" pos=".05 0 0"><geom name="gc1" size=".1"/></body><body name="C2" pos="-.05 0 0"><geom name="gc2" size=".1"/></body></body>)",
              R"(<contact><pair geom1="gc1" geom2="gc2"/></contact>)",
              { { "B/B", { "B/B/C1", "B/B/C2" } }, { "B/B/C1", { "B/B" } }, { "B/B/C2", { "B/B" } } }, {} },
            { "a base welded to the world", R"(<body name="T" pos="0 0 .05"><geom name="gt" size=".1"/>
                <body name="J" pos=".05 0 0"><joint name="jj"/><geom name="gj" size=".1"/></body></body>)",
              "", { { "T/T", { "worldBody/floor" } }, { "T/T/J", {} } }, { { "T/T/J/joints/jj", true } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const ConvertedModel model(std::string(R"(<mujoco><worldbody><geom name="floor" type="plane" size="5 5 0.1"/>)") + c.bodies +
                                       "</worldbody>" + c.contact + "</mujoco>");
            ASSERT_TRUE(model.converted);
            for (const auto& [body, others] : c.filtered)
            {
                pxr::SdfPathVector expected;
                for (const std::string& other : others)
                {
                    expected.emplace_back(MujocoTest::RootPrim + "/" + other);
                }
                EXPECT_EQ(expected, FilteredPairs(model, MujocoTest::RootPrim + "/" + body)) << body;
            }
            for (const auto& [joint, enabled] : c.collisionEnabled)
            {
                const std::string path = MujocoTest::RootPrim + "/" + joint;
                ASSERT_TRUE(model.Prim(path).IsValid()) << path;
                EXPECT_EQ(enabled, model.Has(path, "physics:collisionEnabled")) << path;
                if (enabled)
                {
                    EXPECT_TRUE(model.Get<bool>(path, "physics:collisionEnabled")) << path;
                }
            }
        }
    }

    // World geoms carry no filters of their own: a body's prim filters those
    // none of its geoms may touch, by masks or pairs, or by masks only where
    // no exclude parts the body from the world.
    TEST(MjcfConvertDriving, BodiesFilterTheWorldGeomsTheyMayNotTouch)
    {
        struct Case
        {
            const char* name;
            const char* contact;
            std::vector<std::string> leg;
            std::vector<std::string> arm;
        };
        const char* const pairs = R"(<pair geom1="floor" geom2="sole"/><pair geom1="sole" geom2="mat"/>)";
        const Case cases[] = {
            { "masks and pairs", pairs, { "arm/arm", "worldBody/wall" }, { "leg/leg", "worldBody/mat", "worldBody/wall" } },
            { "the arm excluded from the world", R"(<exclude body1="world" body2="arm"/>)",
              { "arm/arm", "worldBody/wall" }, { "leg/leg", "worldBody/floor", "worldBody/mat", "worldBody/wall" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const ConvertedModel model(std::string(R"(<mujoco><worldbody><geom name="floor" type="plane" size="5 5 0.1"/>
                <geom name="mat" contype="0" conaffinity="0" size="1"/><geom name="wall" contype="2" conaffinity="2" size="1" pos="4 0 0"/>
                <body name="leg"><freejoint/><geom name="sole" contype="0" conaffinity="0" size="0.1"/></body>
                <body name="arm" pos="1 0 0"><freejoint/><geom name="hand" size="0.1"/></body></worldbody><contact>)") + pairs +
                                       (c.contact == pairs ? "" : c.contact) + "</contact></mujoco>");
            ASSERT_TRUE(model.converted);
            const auto paths = [](const std::vector<std::string>& names) {
                pxr::SdfPathVector result;
                for (const std::string& name : names)
                {
                    result.emplace_back(MujocoTest::RootPrim + "/" + name);
                }
                return result;
            };
            EXPECT_EQ(paths(c.leg), FilteredPairs(model, MujocoTest::RootPrim + "/leg/leg"));
            EXPECT_EQ(paths(c.arm), FilteredPairs(model, MujocoTest::RootPrim + "/arm/arm"));
        }
    }
} // namespace
