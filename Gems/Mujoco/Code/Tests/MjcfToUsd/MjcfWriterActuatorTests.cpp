/*
 * Checks the prims and attributes that the actuator, tendon, equality and collision-filter steps
 * write for short MJCF texts. Each test hands its text to a WriterStage, runs steps on the stage
 * it holds, and reads the result back by prim path. Tendon terms and element attributes come out
 * as parallel arrays, so the assertions pin the order of the entries as well as their content. The
 * collision-filter tests first enter prim paths by geom name in the importer's conversion state,
 * because the filter step finds its prims there.
 */
#include "MjcfWriterTestStage.h"
#include "MjcfImporterSteps.h"

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdPhysics/filteredPairsAPI.h>

#include <Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

namespace
{
    using MujocoTest::WriterStage;
    using pxr::VtStringArray;

    // Each call wraps the importer in a new temporary MJCFImporterSteps. What the steps share must
    // therefore live in the importer and the stage, not in the wrapper.
    void WriteAll(WriterStage& s)
    {
        mujoco::MJCFImporterSteps(s.Importer()).addActuators(s.stage);
        mujoco::MJCFImporterSteps(s.Importer()).addTendons(s.stage);
        mujoco::MJCFImporterSteps(s.Importer()).addEqualities(s.stage);
    }

    // The parent prims are made on demand: a model with no such elements must not leave empty
    // /actuators, /tendons or /equalities prims behind.
    TEST(MjcfWriterActuator, NothingToWriteLeavesNoPrims)
    {
        WriterStage s("<mujoco><worldbody><body/></worldbody></mujoco>");
        WriteAll(s);
        for (const char* path : { "/actuators", "/tendons", "/equalities" })
        {
            EXPECT_FALSE(s.Prim(path).IsValid()) << path;
        }
    }

    TEST(MjcfWriterActuator, ActuatorPrims)
    {
        WriterStage s(R"(<mujoco><default><default class="c"><motor gear="2"/></default></default><actuator>
            <motor name="m" joint="hinge" class="c"/><position kp="10"/><adhesion body="b"/></actuator></mujoco>)");
        WriteAll(s);
        ASSERT_TRUE(s.Prim("/actuators").IsValid());
        // An empty type name means that the parent prim is defined without a schema type.
        EXPECT_EQ(pxr::TfToken(), s.Prim("/actuators").GetTypeName());
        // The keys come out in alphabetical order, not in that of the text, and values[i] belongs
        // to keys[i]. The gear is not on the motor itself: it is merged in from default class c.
        // The class attribute is used up by that merge and is not written as a key.
        EXPECT_EQ((VtStringArray{ "gear", "joint", "name" }), s.Get<VtStringArray>("/actuators/actuator_0", "keys"));
        EXPECT_EQ((VtStringArray{ "2", "hinge", "m" }), s.Get<VtStringArray>("/actuators/actuator_0", "values"));
        // The type numbers for motor, position and adhesion, in the order the model lists them.
        // Prim names count from 0 but actuatorIdx counts from 1, so actuator_0 carries index 1.
        const int expectedTypes[] = { 0, 1, 8 };
        for (int n = 0; n < 3; ++n)
        {
            const std::string path = "/actuators/actuator_" + std::to_string(n);
            EXPECT_EQ(expectedTypes[n], s.Get<int>(path, "actuatorType"));
            EXPECT_EQ(n + 1, s.Get<int>(path, "actuatorIdx"));
            // The four are keys, values, actuatorType and actuatorIdx; an attribute added to the
            // writer has to be counted here too.
            EXPECT_EQ(4u, s.AttributeCount(path));
        }
    }

    TEST(MjcfWriterTendon, PulleyDivisorsAreReadAndWrittenWithADecimalPointWhateverTheLocale)
    {
        // Must be in force before the WriterStage is built, since the divisor is parsed as well as
        // printed. If the locale could not be set, the test stops rather than pass without having
        // tried a decimal comma.
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* divisor;
            const char* written;
        };
        // Six decimals are the normal form, so 1.25e1 becomes 12.500000. The shorter form takes
        // over where six decimals would lose the number: 0.0000004 would print as 0.000000, and
        // 0.3333333 would lose its last digit.
        const Case cases[] = { { "2", "2.000000" }, { "0.5", "0.500000" }, { "1.25e1", "12.500000" },
                               // Six decimals would read back as a divisor of 0 or another number.
                               { "0.0000004", "4e-07" }, { "1e-9", "1e-09" }, { "0.3333333", "0.3333333" } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.divisor);
            WriterStage s(std::string(R"(<mujoco><tendon><spatial name="s"><site site="a"/><pulley divisor=")") + c.divisor +
                          R"("/><site site="b"/></spatial></tendon></mujoco>)");
            WriteAll(s);
            // Type 1 is a site and 2 a pulley. Only the pulley has text in attrs; the sites hold
            // empty strings so that the index still matches types.
            EXPECT_EQ((pxr::VtIntArray{ 1, 2, 1 }), s.Get<pxr::VtIntArray>("/tendons/spatial_0", "types"));
            EXPECT_EQ((VtStringArray{ "", c.written, "" }), s.Get<VtStringArray>("/tendons/spatial_0", "attrs"));
        }
    }

    // The counters run on across both tendon sections but are separate for each kind, giving
    // fixed_0, spatial_0, fixed_1 and spatial_1.
    TEST(MjcfWriterTendon, FixedAndSpatialPrimsCountSeparately)
    {
        WriterStage s(R"(<mujoco><tendon>
              <fixed name="f0"><joint joint="a" coef="0.5"/><joint joint="b" coef="-1"/></fixed>
              <spatial name="s0" width="0.01"><geom geom="g" sidesite="s1"/><site site="st"/><pulley divisor="2"/></spatial>
            </tendon><tendon><fixed name="f1"><joint joint="c" coef="0"/></fixed><spatial name="s1"/></tendon></mujoco>)");
        WriteAll(s);
        EXPECT_EQ((VtStringArray{ "a", "b" }), s.Get<VtStringArray>("/tendons/fixed_0", "names"));
        // Parallel to names: joint a has 0.5 and joint b has -1.
        EXPECT_EQ((pxr::VtFloatArray{ 0.5f, -1.0f }), s.Get<pxr::VtFloatArray>("/tendons/fixed_0", "ceofs"));
        EXPECT_EQ(1, s.Get<int>("/tendons/fixed_0", "tendonType"));
        EXPECT_EQ((VtStringArray{ "name" }), s.Get<VtStringArray>("/tendons/fixed_0", "keys"));
        EXPECT_EQ((VtStringArray{ "f0" }), s.Get<VtStringArray>("/tendons/fixed_0", "values"));

        // A pulley names no object, so an empty entry holds its place and keeps names, types and
        // attrs the same length.
        EXPECT_EQ((VtStringArray{ "g", "st", "" }), s.Get<VtStringArray>("/tendons/spatial_0", "names"));
        EXPECT_EQ((pxr::VtIntArray{ 0, 1, 2 }), s.Get<pxr::VtIntArray>("/tendons/spatial_0", "types"));
        // What an entry means depends on its type: the side site for a geom (type 0), nothing for
        // a site, the divisor for a pulley.
        EXPECT_EQ((VtStringArray{ "s1", "", "2.000000" }), s.Get<VtStringArray>("/tendons/spatial_0", "attrs"));
        EXPECT_EQ(0, s.Get<int>("/tendons/spatial_0", "tendonType"));
        EXPECT_EQ((VtStringArray{ "name", "width" }), s.Get<VtStringArray>("/tendons/spatial_0", "keys"));

        // Tendons whose terms were all dropped keep a bare prim.
        ASSERT_TRUE(s.Prim("/tendons/fixed_1").IsValid());
        // Not even keys and values are written, although f1 has a name. The joint with coefficient
        // 0 is a dropped term, and the tendon still uses up its number.
        EXPECT_EQ(0u, s.AttributeCount("/tendons/fixed_1"));
        ASSERT_TRUE(s.Prim("/tendons/spatial_1").IsValid());
        EXPECT_EQ(0u, s.AttributeCount("/tendons/spatial_1"));
        // With one counter for both kinds, f1 would be third in line and land on fixed_2.
        EXPECT_FALSE(s.Prim("/tendons/fixed_2").IsValid());
    }

    // A space in a body name becomes an underscore, so "a b" is written as a_b. An element of an
    // unknown kind still gets a prim, with type 6 and empty arrays, and so keeps its place in the
    // numbering.
    TEST(MjcfWriterEquality, EqualityPrims)
    {
        WriterStage s(R"(<mujoco><equality><connect body1="a b" body2="c"/><unknown/></equality></mujoco>)");
        WriteAll(s);
        EXPECT_EQ((VtStringArray{ "body1", "body2" }), s.Get<VtStringArray>("/equalities/equality_0", "keys"));
        EXPECT_EQ((VtStringArray{ "a_b", "c" }), s.Get<VtStringArray>("/equalities/equality_0", "values"));
        EXPECT_EQ(0, s.Get<int>("/equalities/equality_0", "equalityType"));
        EXPECT_EQ(VtStringArray(), s.Get<VtStringArray>("/equalities/equality_1", "keys"));
        EXPECT_EQ(VtStringArray(), s.Get<VtStringArray>("/equalities/equality_1", "values"));
        EXPECT_EQ(6, s.Get<int>("/equalities/equality_1", "equalityType"));
    }

    // Two geoms collide when the contype of one shares a bit with the conaffinity of the other.
    // For g0 and g1 that is 2 & 4 = 0, so the masks alone would part them and only the explicit
    // pair lets them touch. The geom named visual has no bits and must not turn up in a list.
    TEST(MjcfWriterCollisionFilter, EveryGeomListsTheGeomsItMustNotTouch)
    {
        // g0 and g1 touch only each other (the pair); g2 and g3 touch nothing.
        WriterStage s(R"(<mujoco><worldbody><body name="b">
              <geom name="g0" contype="2" conaffinity="2"/><geom name="g1" contype="4" conaffinity="4"/>
              <geom name="g2" contype="8" conaffinity="0"/><geom name="g3" contype="16" conaffinity="0"/>
              <geom name="visual" contype="0" conaffinity="0"/>
            </body></worldbody><contact><pair geom1="g0" geom2="g1"/></contact></mujoco>)");
        // No geom step runs in this test, so the prims and their entries in the name-to-path map
        // are made by hand before the filter step looks them up.
        for (int i = 0; i < 4; ++i)
        {
            const std::string path = "/rootPrim/b/g" + std::to_string(i);
            s.Define(path);
            mujoco::MJCFImporterSteps(s.Importer()).conversion().collisionPrimPaths["g" + std::to_string(i)] = path;
        }
        mujoco::MJCFImporterSteps(s.Importer()).addCollisionFilters(s.stage);

        const auto targets = [&](int i) {
            pxr::SdfPathVector paths;
            pxr::UsdPhysicsFilteredPairsAPI(s.Prim("/rootPrim/b/g" + std::to_string(i))).GetFilteredPairsRel().GetTargets(&paths);
            return paths;
        };
        const pxr::SdfPath g[] = { pxr::SdfPath("/rootPrim/b/g0"), pxr::SdfPath("/rootPrim/b/g1"), pxr::SdfPath("/rootPrim/b/g2"),
                                   pxr::SdfPath("/rootPrim/b/g3") };
        // Each filtered pair is listed on both of its geoms, and the targets follow the order of
        // the geoms in the model.
        EXPECT_EQ((pxr::SdfPathVector{ g[2], g[3] }), targets(0));
        EXPECT_EQ((pxr::SdfPathVector{ g[2], g[3] }), targets(1));
        EXPECT_EQ((pxr::SdfPathVector{ g[0], g[1], g[3] }), targets(2));
        EXPECT_EQ((pxr::SdfPathVector{ g[0], g[1], g[2] }), targets(3));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE(s.Prim("/rootPrim/b/g" + std::to_string(i)).HasAPI(pxr::TfToken("PhysicsFilteredPairsAPI")));
        }
    }

    // The masks keep a and b apart (1 & 0 = 0), but only a has a registered prim. With b left out,
    // a has nothing to list: it gets the API and no relationship.
    TEST(MjcfWriterCollisionFilter, GeomsWithoutACollisionPrimAreLeftOut)
    {
        WriterStage s(R"(<mujoco><worldbody><body><geom name="a" contype="1" conaffinity="0"/><geom name="b" contype="1" conaffinity="0"/>
            </body></worldbody><contact><exclude body1="x" body2="y"/></contact></mujoco>)");
        s.Define("/rootPrim/a");
        mujoco::MJCFImporterSteps(s.Importer()).conversion().collisionPrimPaths["a"] = "/rootPrim/a";
        mujoco::MJCFImporterSteps(s.Importer()).addCollisionFilters(s.stage);
        EXPECT_TRUE(s.Prim("/rootPrim/a").HasAPI(pxr::TfToken("PhysicsFilteredPairsAPI")));
        EXPECT_FALSE(pxr::UsdPhysicsFilteredPairsAPI(s.Prim("/rootPrim/a")).GetFilteredPairsRel().IsValid());
    }
} // namespace
