/*
 * Writes the sites of inline models as USD prims and checks their shape, placement, material and
 * scale. SiteStage parses and writes in its constructor, so a test builds one from XML text and
 * then only reads the stage. The checks separate two kinds of result: the transform, radius,
 * height and extent hold computed geometry, while attributes such as pos, from, to and type keep
 * what the model said.
 */
#include "MjcfWriterTestStage.h"

#include <pxr/base/gf/matrix.h>
#include <pxr/base/gf/quat.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using MujocoTest::WriterStage;
    using pxr::GfVec3d;
    using pxr::GfVec3f;

    //! The sites of the model's first body, written below /rootPrim/b.
    struct SiteStage : WriterStage
    {
        // The base class parses the text first. The unit scale has to be set before addSites,
        // which receives this config; set later, it would miss prims already written. The text
        // holds a single body, so bodies.at(0) is b.
        explicit SiteStage(const std::string& sites, const std::string& assets = "", float unitsPerMeter = 1.0f)
            : WriterStage("<mujoco>" + assets + "<worldbody><body name=\"b\">" + sites + "</body></worldbody></mujoco>")
        {
            model.config.units_per_meter = unitsPerMeter;
            const pxr::UsdPrim body = Define("/rootPrim/b");
            mujoco::MJCFImporterSteps(Importer()).addSites(stage, body, *Importer().model().bodies.at(0), "/rootPrim/b", model.config);
        }
        std::string Path(const std::string& name) const { return "/rootPrim/b/" + name; }
        pxr::GfMatrix4d Transform(const std::string& name) const { return Get<pxr::GfMatrix4d>(Path(name), "xformOp:transform"); }
        //! The material bound to the site's prim, or an empty path.
        pxr::SdfPath Bound(const std::string& name) const
        {
            pxr::SdfPathVector targets;
            pxr::UsdShadeMaterialBindingAPI(Prim(Path(name))).GetDirectBindingRel().GetTargets(&targets);
            // Several targets also give the empty path, so a filled path means exactly one
            // binding.
            return targets.size() == 1 ? targets[0] : pxr::SdfPath();
        }
        //! Where the transform takes a direction.
        GfVec3d Turn(const std::string& name, const GfVec3d& direction) const
        {
            const pxr::GfMatrix4d m = Transform(name);
            // Transform moves the vector as a point, so the translation is taken off again. For
            // the capsule "up" below, (1, 0, 0) goes to (0, 0, 1.5), and less (0, 0, 0.5) that
            // leaves (0, 0, 1).
            return m.Transform(direction) - m.ExtractTranslation();
        }
    };

    void ExpectNear(const GfVec3d& expected, const GfVec3d& actual)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(expected[i], actual[i], 1e-6) << "component " << i;
        }
    }

    TEST(MjcfWriterSite, ADefaultSiteIsASmallSphereWithItsAttributes)
    {
        // With no name given, "_site_0" serves both as the prim's name and as its name attribute.
        SiteStage s("<site/>");
        const std::string path = s.Path("_site_0");
        ASSERT_TRUE(s.Prim(path).IsValid());
        EXPECT_EQ(pxr::TfToken("Sphere"), s.Prim(path).GetTypeName());
        EXPECT_NEAR(0.005, s.Get<double>(path, "radius"), 1e-9);
        EXPECT_EQ(pxr::GfMatrix4d(1.0), s.Transform("_site_0"));
        EXPECT_EQ((pxr::VtTokenArray{ pxr::TfToken("xformOp:transform") }), s.Get<pxr::VtTokenArray>(path, "xformOpOrder"));

        EXPECT_EQ(0, s.Get<int>(path, "group"));
        EXPECT_EQ("_site_0", s.Get<std::string>(path, "name"));
        EXPECT_EQ(GfVec3f(0, 0, 0), s.Get<GfVec3f>(path, "pos"));
        EXPECT_EQ(pxr::GfQuatf(1, 0, 0, 0), s.Get<pxr::GfQuatf>(path, "quat"));
        EXPECT_EQ(GfVec3f(0.005f, 0.005f, 0.005f), s.Get<GfVec3f>(path, "siteSize"));
        EXPECT_FALSE(s.Get<bool>(path, "hasFromto"));
        EXPECT_EQ("", s.Get<std::string>(path, "material"));
        EXPECT_EQ(pxr::GfVec4f(0.5f, 0.5f, 0.5f, 1.0f), s.Get<pxr::GfVec4f>(path, "rgba"));
        EXPECT_TRUE(s.Get<bool>(path, "mjcfSite"));
        EXPECT_EQ("sphere", s.Get<std::string>(path, "type"));
        // Without a fromto the two end points are not authored at all, so readers have to look at
        // hasFromto first.
        EXPECT_FALSE(s.Has(path, "from"));
        EXPECT_FALSE(s.Has(path, "to"));
    }

    TEST(MjcfWriterSite, NamesAreValidAndUnique)
    {
        // The second "tip" gets a numbered prim name. "2a" starts with a digit, which a prim name
        // may not, so the prim becomes _2a while the name attribute keeps the model's spelling.
        SiteStage s(R"(<site name="tip"/><site name="tip"/><site name="2a"/>)");
        EXPECT_TRUE(s.Prim(s.Path("tip")).IsValid());
        EXPECT_TRUE(s.Prim(s.Path("tip_1")).IsValid());
        EXPECT_EQ("2a", s.Get<std::string>(s.Path("_2a"), "name"));
    }

    TEST(MjcfWriterSite, CapsulesFollowTheirSegmentOrTheSiteZAxis)
    {
        SiteStage s(R"(<site name="up" type="capsule" size="0.01" fromto="0 0 0 0 0 1"/>
            <site name="along" type="capsule" size="0.01" fromto="0 0 0 1 0 0"/>
            <site name="plain" type="capsule" size="0.01 0.05" pos="1 2 3" euler="90 0 0"/>)");
        const std::string up = s.Path("up");
        EXPECT_EQ(pxr::TfToken("Capsule"), s.Prim(up).GetTypeName());
        // With a fromto the size gives only the radius. The height is the segment's length, here
        // 1, and the centre is its midpoint (0, 0, 0.5).
        EXPECT_NEAR(0.01, s.Get<double>(up, "radius"), 1e-9);
        EXPECT_NEAR(1.0, s.Get<double>(up, "height"), 1e-6);
        EXPECT_EQ(pxr::TfToken("X"), s.Get<pxr::TfToken>(up, "axis"));
        ExpectNear(GfVec3d(0, 0, 0.5), s.Transform("up").ExtractTranslation());
        // The capsule is built along X, so its rotation has to take X onto the segment.
        ExpectNear(GfVec3d(0, 0, 1), s.Turn("up", GfVec3d(1, 0, 0)));
        EXPECT_EQ(GfVec3f(0, 0, 0), s.Get<GfVec3f>(up, "from"));
        EXPECT_EQ(GfVec3f(0, 0, 1), s.Get<GfVec3f>(up, "to"));
        // "pos" keeps the MJCF value, not the placement from the segment.
        EXPECT_EQ(GfVec3f(0, 0, 0), s.Get<GfVec3f>(up, "pos"));
        // The extent is in the prim's own space, before the transform, so the long side is X: half
        // the height plus the cap's radius, 0.5 + 0.01 = 0.51.
        const pxr::VtVec3fArray extent = s.Get<pxr::VtVec3fArray>(up, "extent");
        ASSERT_EQ(2u, extent.size());
        EXPECT_NEAR(-0.51f, extent[0][0], 1e-6f);
        EXPECT_NEAR(0.51f, extent[1][0], 1e-6f);

        // A segment along +X needs no turn, so with the translation cleared the matrix is exactly
        // the identity.
        EXPECT_EQ(pxr::GfMatrix4d(1.0), s.Transform("along").SetTranslateOnly(GfVec3d(0, 0, 0)));

        const std::string plain = s.Path("plain");
        // Without a fromto the second size is the half length: 2 * 0.05 = 0.1.
        EXPECT_NEAR(0.1, s.Get<double>(plain, "height"), 1e-6);
        ExpectNear(GfVec3d(1, 2, 3), s.Transform("plain").ExtractTranslation());
        // The capsule's X axis lies along the site's Z axis, which euler 90 0 0 turns onto -Y.
        ExpectNear(GfVec3d(0, -1, 0), s.Turn("plain", GfVec3d(1, 0, 0)));
    }

    TEST(MjcfWriterSite, CylindersFollowTheShortestArcFromZ)
    {
        // "down" is the opposite of Z, where the shortest arc is not unique: a half-turn about any
        // axis across Z will do. The checks look only at where Z ends up, so each of these is
        // accepted.
        SiteStage s(R"(<site name="down" type="cylinder" size="0.02" fromto="0 0 0 0 0 -1"/>
            <site name="up" type="cylinder" size="0.02" fromto="0 0 0 0 0 1"/>
            <site name="side" type="cylinder" size="0.02" fromto="0 0 0 0 2 0"/>)");
        const std::string down = s.Path("down");
        EXPECT_EQ(pxr::TfToken("Cylinder"), s.Prim(down).GetTypeName());
        EXPECT_EQ(pxr::TfToken("Z"), s.Get<pxr::TfToken>(down, "axis"));
        EXPECT_NEAR(1.0, s.Get<double>(down, "height"), 1e-6);
        EXPECT_NEAR(0.02, s.Get<double>(down, "radius"), 1e-9);
        ExpectNear(GfVec3d(0, 0, -0.5), s.Transform("down").ExtractTranslation());
        ExpectNear(GfVec3d(0, 0, -1), s.Turn("down", GfVec3d(0, 0, 1)));

        EXPECT_EQ(pxr::GfMatrix4d(1.0), s.Transform("up").SetTranslateOnly(GfVec3d(0, 0, 0)));
        // A cylinder has no caps, so Z reaches just half the height, 0.5, and X and Y reach the
        // radius.
        const pxr::VtVec3fArray extent = s.Get<pxr::VtVec3fArray>(s.Path("up"), "extent");
        ASSERT_EQ(2u, extent.size());
        EXPECT_EQ(GfVec3f(-0.02f, -0.02f, -0.5f), extent[0]);
        EXPECT_EQ(GfVec3f(0.02f, 0.02f, 0.5f), extent[1]);

        // The segment runs from the origin to (0, 2, 0), so its direction and its midpoint are
        // both (0, 1, 0).
        ExpectNear(GfVec3d(0, 1, 0), s.Turn("side", GfVec3d(0, 0, 1)));
        ExpectNear(GfVec3d(0, 1, 0), s.Transform("side").ExtractTranslation());
    }

    TEST(MjcfWriterSite, OtherShapesArePlacedByTheirPosAndQuat)
    {
        SiteStage s(R"(<site name="e" type="ellipsoid" size="0.03 0.01 0.02"/>
            <site name="s" type="sphere" pos="1 0 0" fromto="0 0 0 0 0 1" quat="0 0 0 1"/>
            <site name="b" type="box" size="0.5 1 2" pos="0 0 1"/>)");
        // An ellipsoid is drawn as a sphere of its first size, 0.03; only the type attribute still
        // tells the two apart.
        EXPECT_EQ(pxr::TfToken("Sphere"), s.Prim(s.Path("e")).GetTypeName());
        EXPECT_NEAR(0.03, s.Get<double>(s.Path("e"), "radius"), 1e-9);
        EXPECT_EQ("ellipsoid", s.Get<std::string>(s.Path("e"), "type"));

        // For a sphere, pos wins over fromto, whose midpoint would be (0, 0, 0.5). The quaternion
        // has w first, so 0 0 0 1 is a half-turn about Z and takes X to -X. The unused fromto is
        // still recorded.
        ExpectNear(GfVec3d(1, 0, 0), s.Transform("s").ExtractTranslation());
        ExpectNear(GfVec3d(-1, 0, 0), s.Turn("s", GfVec3d(1, 0, 0)));
        EXPECT_TRUE(s.Get<bool>(s.Path("s"), "hasFromto"));
        EXPECT_EQ(GfVec3f(0, 0, 1), s.Get<GfVec3f>(s.Path("s"), "to"));

        EXPECT_EQ(pxr::TfToken("Mesh"), s.Prim(s.Path("b")).GetTypeName());
        const pxr::VtVec3fArray extent = s.Get<pxr::VtVec3fArray>(s.Path("b"), "extent");
        // Box sizes are half lengths, so the extent runs from minus to plus each size.
        EXPECT_EQ((pxr::VtVec3fArray{ GfVec3f(-0.5f, -1, -2), GfVec3f(0.5f, 1, 2) }), extent);
        // Corners are not shared: 6 faces * 2 triangles * 3 corners = 36 points.
        EXPECT_EQ(36u, s.Get<pxr::VtVec3fArray>(s.Path("b"), "points").size());
        ExpectNear(GfVec3d(0, 0, 1), s.Transform("b").ExtractTranslation());
        EXPECT_EQ("box", s.Get<std::string>(s.Path("b"), "type"));
    }

    TEST(MjcfWriterSite, LooksFromTheMaterialOrTheColour)
    {
        SiteStage s(R"(<site name="plain"/><site name="grey" rgba="0.2 0.2 0.2 1"/><site name="tinted" rgba="0.2 0.2 0.3 1"/>
            <site name="red" material="red" rgba="0 1 0 1"/><site name="lost" material="nowhere"/>)",
                    R"(<asset><material name="red" rgba="1 0 0 1"/></asset>)");
        // Without a material the colour decides: the default colour and 0.2 0.2 0.3 each bind a
        // material of their own, while 0.2 0.2 0.2 binds none.
        EXPECT_FALSE(s.Bound("plain").IsEmpty());
        EXPECT_TRUE(s.Bound("grey").IsEmpty());
        EXPECT_FALSE(s.Bound("tinted").IsEmpty());
        EXPECT_NE(s.Bound("plain"), s.Bound("tinted"));
        const pxr::SdfPath red = s.Bound("red");
        ASSERT_FALSE(red.IsEmpty());
        // The bound prim's name need only contain the MJCF name, so the writer may add to it.
        EXPECT_NE(std::string::npos, red.GetName().find("red"));
        pxr::GfVec3f color;
        s.Prim(red.GetString() + "/PBRShader").GetAttribute(pxr::TfToken("inputs:diffuseColor")).Get(&color);
        // The site's own rgba shows over its material's, as MuJoCo shows it.
        EXPECT_EQ(GfVec3f(0, 1, 0), color);
        // A material the model lacks binds nothing; the site keeps its name.
        EXPECT_TRUE(s.Bound("lost").IsEmpty());
        EXPECT_EQ("nowhere", s.Get<std::string>(s.Path("lost"), "material"));
    }

    TEST(MjcfWriterSite, LengthsAreScaledByTheUnitsPerMeter)
    {
        SiteStage s(R"(<site name="s" pos="1 0 0" size="0.5"/><site name="c" type="cylinder" size="0.1" fromto="0 0 0 0 0 2"/>)", "", 100.0f);
        ExpectNear(GfVec3d(100, 0, 0), s.Transform("s").ExtractTranslation());
        EXPECT_NEAR(50.0, s.Get<double>(s.Path("s"), "radius"), 1e-6);
        ExpectNear(GfVec3d(0, 0, 100), s.Transform("c").ExtractTranslation());
        // The length 2 becomes 200. Near 200 a float's step is about 1.5e-5, so this tolerance is
        // wider than the 1e-6 used elsewhere.
        EXPECT_NEAR(200.0, s.Get<double>(s.Path("c"), "height"), 1e-4);
        // The attributes keep the model's own values.
        EXPECT_EQ(GfVec3f(1, 0, 0), s.Get<GfVec3f>(s.Path("s"), "pos"));
    }
} // namespace
