/*
 * Checks the writing of flex components, the resolving of MJCF orientations and the marking of SPH
 * connector geoms. FlexStage writes the components of a model's first body while it is
 * constructed, so most flex tests just read meshes, extents, material bindings and transforms
 * back. One test instead runs the whole import on files in a temporary folder and has the stage
 * checker compare the poses with MuJoCo's. The SPH tests lay out geom prims by hand, run the
 * connector step over them and compare both the attributes and the exact console messages.
 */
#include "MjcfStageChecker.h"
#include "MjcfImporterSteps.h"
#include "MjcfWriterTestStage.h"

#include <Importer/MjcfToUsd/Mjcf.h>

#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>

#include <pxr/base/gf/matrix.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using MujocoTest::WriterStage;
    using pxr::GfVec3f;

    //! The flex components of the model's first body, written below /rootPrim/b.
    struct FlexStage : WriterStage
    {
        // Members are built after the base class, so the trace does not exist yet while the
        // WriterStage constructor runs. The writer step in the constructor body below falls within
        // its lifetime.
        VqTest::RecordingTrace trace;

        // The header goes in front of the worldbody, where a test can put assets or compiler
        // settings. The config is taken by reference, so the name is set on the model's own
        // configuration.
        explicit FlexStage(const std::string& flexComps, const std::string& header = "")
            : WriterStage("<mujoco>" + header + "<worldbody><body name=\"b\">" + flexComps + "</body></worldbody></mujoco>")
        {
            ImportConfig& config = model.config;
            config.model_name = "robot";
            mujoco::MJCFImporterSteps(Importer()).addFlexComps(stage, Define("/rootPrim/b"), *Importer().model().bodies.at(0), config);
        }
        pxr::GfMatrix4d Transform(const std::string& path) const { return Get<pxr::GfMatrix4d>(path, "xformOp:transform"); }
    };

    TEST(MjcfWriterFlex, ComponentsBecomeMeshesWithTheirText)
    {
        FlexStage s(R"(<flexcomp name="cloth" pos="1 2 3"/><flexcomp name="line" dim="1"/><flexcomp name="ring" type="circle"/>)");
        ASSERT_EQ(pxr::TfToken("Xform"), s.Prim("/rootPrim/b/flexComps").GetTypeName());
        const std::string cloth = "/rootPrim/b/flexComps/cloth";
        EXPECT_EQ(pxr::TfToken("Mesh"), s.Prim(cloth).GetTypeName());
        EXPECT_EQ("flexcomp", s.Get<std::string>(cloth, "mujoco:type"));
        // The component's MJCF text is kept word for word, as the reader stored it.
        EXPECT_EQ(s.Importer().model().bodies[0]->flexcomps[0].xml, s.Get<std::string>(cloth, "mujoco:xml"));
        // Only components that come from a mesh file name one.
        EXPECT_FALSE(s.Has(cloth, "mujoco:file"));
        const pxr::GfMatrix4d m = s.Transform(cloth);
        EXPECT_EQ(pxr::GfVec3d(1, 2, 3), m.ExtractTranslation());
        // No orientation is given, so the x axis must come through unturned.
        EXPECT_EQ(pxr::GfVec3d(1, 0, 0), m.Transform(pxr::GfVec3d(1, 0, 0)) - m.ExtractTranslation());

        // Chains without a surface get no prim (the reader leaves them out, counted) and no warning of the writer's.
        for (const char* name : { "line", "ring" })
        {
            EXPECT_FALSE(s.Prim(std::string("/rootPrim/b/flexComps/") + name).IsValid()) << name;
        }
        EXPECT_TRUE(s.trace.Reports().empty());
    }

    // Only red names a material that the model defines. An unknown material name gives no binding,
    // and neither does a plain rgba colour.
    TEST(MjcfWriterFlex, OnlyMaterialsOfTheModelGiveALook)
    {
        FlexStage s(R"(<flexcomp name="red" material="red"/><flexcomp name="lost" material="nowhere"/><flexcomp name="plain" rgba="1 0 0 1"/>)",
                    R"(<asset><material name="red" rgba="1 0 0 1"/></asset>)");
        // Counts the targets bound directly on the prim; a material inherited from a parent would
        // not show up here.
        const auto bound = [&](const std::string& name) {
            pxr::SdfPathVector targets;
            pxr::UsdShadeMaterialBindingAPI(s.Prim("/rootPrim/b/flexComps/" + name)).GetDirectBindingRel().GetTargets(&targets);
            return targets.size();
        };
        EXPECT_EQ(1u, bound("red"));
        EXPECT_EQ(0u, bound("lost"));
        EXPECT_EQ(0u, bound("plain"));
    }

    TEST(MjcfWriterFlex, ProceduralSurfacesSpanTheLattice)
    {
        // Plane and solid give no count or spacing and so test the defaults. The last two are
        // there to fail: odd has an unknown type and flat a dimension of 4.
        FlexStage s(R"(<flexcomp name="plane"/><flexcomp name="solid" dim="3"/><flexcomp name="box" type="box" dim="3" count="3 5 2" spacing="1 1 1"/>
            <flexcomp name="cyl" type="cylinder" count="5 5 5" spacing="0.1 0.1 0.1"/>
            <flexcomp name="ell" type="ellipsoid" count="5 5 5" spacing="0.1 0.1 0.1"/>
            <flexcomp name="odd" type="lattice"/><flexcomp name="flat" dim="4"/>)");
        const auto extent = [&](const std::string& name) {
            return s.Get<pxr::VtVec3fArray>("/rootPrim/b/flexComps/" + name, "extent");
        };
        // A failed ASSERT leaves only this lambda, so the extents of the other shapes are still
        // checked.
        const auto expectExtent = [&](const std::string& name, const GfVec3f& low, const GfVec3f& high) {
            const pxr::VtVec3fArray e = extent(name);
            ASSERT_EQ(2u, e.size()) << name;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(low[i], e[0][i], 1e-5f) << name << " low " << i;
                EXPECT_NEAR(high[i], e[1][i], 1e-5f) << name << " high " << i;
            }
        };
        // The plane writer takes full lengths: hx = 9 * 0.02 * 0.5 spans +-hx/2.
        expectExtent("plane", GfVec3f(-0.045f, -0.045f, 0), GfVec3f(0.045f, 0.045f, 0));
        // The solid takes half lengths where the plane takes full ones, so the same 9 * 0.02 * 0.5
        // = 0.09 reaches twice as far from the centre here.
        expectExtent("solid", GfVec3f(-0.09f, -0.09f, -0.09f), GfVec3f(0.09f, 0.09f, 0.09f));
        // The half size is (count - 1) * spacing / 2 on each axis: 3, 5 and 2 points one unit
        // apart give 1, 2 and 0.5.
        expectExtent("box", GfVec3f(-1, -2, -0.5f), GfVec3f(1, 2, 0.5f));
        // The box rule does not carry over to the cylinder: 4 gaps of 0.1 would make +-0.2 there,
        // while the cylinder spans +-0.1.
        expectExtent("cyl", GfVec3f(-0.1f, -0.1f, -0.1f), GfVec3f(0.1f, 0.1f, 0.1f));
        // A 5 5 5 lattice has 125 points, so 197 and 169 are the vertices of the generated
        // surfaces, not lattice points. A change in how finely these are divided shows up here.
        EXPECT_EQ(197u, s.Get<pxr::VtVec3fArray>("/rootPrim/b/flexComps/cyl", "points").size());
        EXPECT_EQ(169u, s.Get<pxr::VtVec3fArray>("/rootPrim/b/flexComps/ell", "points").size());
        // Types without a surface keep their text and placement only.
        for (const char* name : { "odd", "flat" })
        {
            const std::string path = std::string("/rootPrim/b/flexComps/") + name;
            EXPECT_FALSE(s.Has(path, "points")) << name;
            EXPECT_TRUE(s.Has(path, "xformOp:transform")) << name;
        }
    }

    TEST(MjcfWriterFlex, MeshComponentsNameTheirCopiedFile)
    {
        // The model is empty on purpose: the component is put together by hand, so no reader has
        // loaded geometry for it.
        WriterStage s("<mujoco/>");
        mujoco::MJCFBody body;
        mujoco::MJCFFlexComp flex;
        flex.name = "skin";
        flex.type = "mesh";
        flex.file = "parts/skin.obj";
        flex.meshPath = "/models/meshes/parts/skin.obj";
        body.flexcomps.push_back(flex);
        ImportConfig config;
        config.model_name = "robot";
        mujoco::MJCFImporterSteps(s.Importer()).addFlexComps(s.stage, s.Define("/rootPrim/b"), body, config);
        // The path is built from the model name, the meshes folder and the bare file name; the
        // parts/ folder of the source is dropped.
        EXPECT_EQ("robot/meshes/skin.obj", s.Get<std::string>("/rootPrim/b/flexComps/skin", "mujoco:file"));
        EXPECT_TRUE(s.Has("/rootPrim/b/flexComps/skin", "xformOp:transform"));
        // Not loaded: no geometry.
        EXPECT_FALSE(s.Has("/rootPrim/b/flexComps/skin", "points"));

        // A loaded mesh is written through the mesh-prim writer.
        MujocoTest::ParsedModel loaded;
        // One triangle is enough: its three vertices must come back unchanged and in this order.
        loaded.folder.Write("parts/skin.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // The pipeline gives the reader the model's path, which mesh components are found from.
        loaded.config.mjcf_path =
            loaded.folder.Write("model.xml", R"(<mujoco><worldbody><body name="b"><flexcomp name="loaded" type="mesh" file="parts/skin.obj"/></body></worldbody></mujoco>)");
        loaded.importer.parse(loaded.config.mjcf_path);
        ASSERT_TRUE(loaded.importer.parsed());
        // This second importer was not set up by the WriterStage, so it has to be pointed at the
        // stage before it writes there.
        mujoco::MJCFImporterSteps(loaded.importer).setStage(s.stage);
        mujoco::MJCFImporterSteps(loaded.importer).addFlexComps(s.stage, s.Prim("/rootPrim/b"), *loaded.importer.model().bodies.at(0), config);
        EXPECT_EQ((pxr::VtVec3fArray{ GfVec3f(0, 0, 0), GfVec3f(1, 0, 0), GfVec3f(0, 1, 0) }),
                  s.Get<pxr::VtVec3fArray>("/rootPrim/b/flexComps/loaded", "points"));
        // The prefix is still robot, because the step was given the local config and not the one
        // in loaded.
        EXPECT_EQ("robot/meshes/skin.obj", s.Get<std::string>("/rootPrim/b/flexComps/loaded", "mujoco:file"));
    }

    // MuJoCo places a flex component by its own pose in its body: the frames
    // around it move nothing. Its own turn is read in the model's angle unit.
    TEST(MjcfWriterFlex, ComponentsInFramesSitWhereMujocoPutsThem)
    {
        // The loop runs once in degrees, the default angle unit, and once in radians.
        const char* const headers[] = { "", R"(<compiler angle="radian"/>)" };
        for (const std::string header : headers)
        {
            SCOPED_TRACE(header);
            const bool radians = !header.empty();
            // Both spellings mean nearly the same turn: 28.6 degrees is about 0.499 rad and 17.2
            // degrees about 0.300 rad. Reading one in the other's unit would give a very different
            // pose.
            const std::string turn = radians ? "0.5 0 0.3" : "28.6 0 17.2";
            const std::string quarter = radians ? "1.5707963" : "90";
            // Made anew for each unit, so the second run cannot pick up output of the first.
            MujocoTest::TempFolder folder;
            ImportConfig config;
            config.mjcf_path = folder.Write("model/flex.xml", "<mujoco>" + header + R"(<worldbody>
  <body name="b" pos="0 0 1"><geom size="0.1"/>
    <frame pos="0.5 0 0" euler="0 0 )" + quarter + R"(">
      <flexcomp name="framed" type="grid" count="3 2 1" spacing="0.1 0.1 0.1" euler=")" + turn + R"(" pos="0.1 0 0" radius="0.01" dim="2"/>
      <frame axisangle="1 0 0 )" + quarter + R"("><flexcomp name="nested" type="grid" count="2 3 1" spacing="0.1 0.2 0.1" axisangle="0 1 0 )" + quarter + R"(" radius="0.01" dim="2"/></frame>
    </frame>
    <flexcomp name="plain" type="grid" count="3 3 1" spacing="0.1 0.1 0.1" euler=")" + turn + R"(" pos="0 0.2 0" radius="0.01" dim="2"/>
  </body>
  <frame pos="0 0 3" euler="0 )" + quarter + R"( 0"><flexcomp name="world" type="grid" count="2 2 1" spacing="0.1 0.1 0.1" pos="0 1 0" radius="0.01" dim="2"/></frame>
</worldbody></mujoco>)");
            config.output_dir = (folder.Path() / "out").string();
            config.model_name = "flex";
            config.root_prim_path = "/rootPrim";
            QString error;
            // Runs the complete import rather than a single step, so the reader's handling of
            // frames is tested along with the writer. The checker below needs the finished output
            // folder.
            ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
            // The bodies MuJoCo makes for the vertices stay with each component's one prim.
            const std::vector<std::string> lines = MujocoTest::StageCheckerLines({ "check", config.mjcf_path, config.output_dir }, { 0, 1 });
            // The checker reports on many things; only the line on flex poses is wanted. It must
            // be found before it is dereferenced below, hence the ASSERT.
            const auto found = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.find(" flex poses: ") != std::string::npos; });
            ASSERT_NE(lines.end(), found);
            // The four are framed, nested, plain and world, so a component that was dropped would
            // change the count and fail the comparison.
            EXPECT_EQ("ok   flex poses: 4 as MuJoCo computes them", *found);
            EXPECT_EQ(std::vector<std::string>{}, MujocoTest::FailedChecks(lines));
        }
    }

    //! A flex component's turn follows the rule of every element kind: of
    //! several forms (which MuJoCo refuses) quat wins, then zaxis, xyaxes,
    //! axisangle and euler.
    TEST(MjcfWriterFlex, TheTurnFollowsTheRuleOfEveryElementKind)
    {
        // Each competing form would give another result. For e, the euler alone would take the x
        // axis onto y, while the quat is a half turn about x. Component q has only a quat, a half
        // turn about z, and shows that quats are read at all.
        FlexStage s(R"(<flexcomp name="e" euler="0 0 90" quat="0 1 0 0"/><flexcomp name="q" quat="0 0 0 1"/>
            <flexcomp name="z" euler="0 0 180" zaxis="0 1 0"/>)");
        // Gives the direction in which the component's x axis points after its turn, with the
        // translation taken off.
        const auto xAxis = [&](const std::string& name) {
            const pxr::GfMatrix4d m = s.Transform("/rootPrim/b/flexComps/" + name);
            return m.Transform(pxr::GfVec3d(1, 0, 0)) - m.ExtractTranslation();
        };
        // Half a turn about x leaves the x axis where it is.
        const pxr::GfVec3d e = xAxis("e");
        EXPECT_NEAR(1.0, e[0], 1e-9);
        EXPECT_NEAR(0.0, e[1], 1e-9);
        // +Z onto +Y: a quarter turn about -x, which leaves x too; the euler's half turn about z would not.
        const pxr::GfVec3d z = xAxis("z");
        EXPECT_NEAR(1.0, z[0], 1e-9);
        EXPECT_NEAR(0.0, z[1], 1e-9);
        const pxr::GfVec3d q = xAxis("q");
        EXPECT_NEAR(-1.0, q[0], 1e-9);
        EXPECT_NEAR(0.0, q[1], 1e-9);
    }

    //! MuJoCo turns by the unit quaternion of what the model writes: a quat
    //! of another length turns the component without scaling it.
    TEST(MjcfWriterFlex, AQuatNotOfUnitLengthTurnsWithoutScaling)
    {
        // The length is 2. Put into the usual matrix formula as it stands, 1 - 2 * (y * y + z * z)
        // would give 1 - 8 = -7 for the first entry instead of -1.
        FlexStage s(R"(<flexcomp name="q" quat="0 0 0 2"/>)");
        const pxr::GfMatrix4d m = s.Transform("/rootPrim/b/flexComps/q");
        const pxr::GfVec3d x = m.Transform(pxr::GfVec3d(1, 0, 0)) - m.ExtractTranslation();
        EXPECT_NEAR(-1.0, x[0], 1e-9);
        EXPECT_NEAR(0.0, x[1], 1e-9);
        EXPECT_NEAR(0.0, x[2], 1e-9);
    }

    TEST(MjcfWriterFlex, ResolvedOrientations)
    {
        using mujoco::MJCFOrientation;
        // The sine and cosine of 45 degrees. A quarter turn about an axis has w = h and h times
        // the axis as its vector part.
        const double h = std::sqrt(0.5);
        struct Case
        {
            MJCFOrientation orientation;
            const char* eulerseq;
            std::array<double, 4> expected;
        };
        // Builds an orientation with exactly one form: type selects it and the matching bit in
        // given marks it as present. A type not named below falls through to euler, and the list
        // must fit the array it is copied into.
        const auto make = [](std::int32_t type, std::initializer_list<double> values) {
            MJCFOrientation o;
            o.type = type;
            o.given = 1u << type;
            double* target = type == MJCFOrientation::AxisAngle ? o.axisangle.data()
                : type == MJCFOrientation::XYAxes               ? o.xyaxes.data()
                : type == MJCFOrientation::ZAxis                ? o.zaxis.data()
                                                                : o.euler.data();
            std::copy(values.begin(), values.end(), target);
            return o;
        };
        // The default orientation resolves to no turn. Lengths do not matter: the axis 0 0 2 acts
        // as 0 0 1. In the second xyaxes case x shrinks to (0, 1, 0) and y loses its part along x,
        // (-1, 5, 0) - 5 * (0, 1, 0) = (-1, 0, 0), which is the case before it. For a zaxis of 0 0
        // -1 any half turn across z would do, and the one about x is expected. The last two both
        // work out as qz * qx, so all four components are 0.5.
        const Case cases[] = {
            { MJCFOrientation{}, "xyz", { 1, 0, 0, 0 } },
            { make(MJCFOrientation::AxisAngle, { 0, 0, 2, 90 }), "xyz", { h, 0, 0, h } },
            { make(MJCFOrientation::XYAxes, { 0, 1, 0, -1, 0, 0 }), "xyz", { h, 0, 0, h } },
            { make(MJCFOrientation::XYAxes, { 0, 2, 0, -1, 5, 0 }), "xyz", { h, 0, 0, h } },
            { make(MJCFOrientation::ZAxis, { 1, 0, 0 }), "xyz", { h, 0, h, 0 } },
            { make(MJCFOrientation::ZAxis, { 0, 0, -1 }), "xyz", { 0, 1, 0, 0 } },
            { make(MJCFOrientation::Euler, { 0, 0, 90 }), "xyz", { h, 0, 0, h } },
            // Moving axes: z then the new x; fixed axes: x first in the world.
            { make(MJCFOrientation::Euler, { 90, 90, 0 }), "zxy", { 0.5, 0.5, 0.5, 0.5 } },
            { make(MJCFOrientation::Euler, { 90, 90, 0 }), "XZY", { 0.5, 0.5, 0.5, 0.5 } },
        };
        for (const Case& c : cases)
        {
            mujoco::MJCFCompiler compiler;
            // False means degrees here; the cases above write a quarter turn as 90.
            compiler.angle = false;
            compiler.eulerseq = c.eulerseq;
            const mujoco::QuatD r = mujoco::resolveOrientation(c.orientation, compiler, mujoco::QuatD{});
            // Put in the order of expected, w first. The signs count too: q and -q are the same
            // turn, but only the one listed passes.
            const double q[4] = { r.w, r.x, r.y, r.z };
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_NEAR(c.expected[i], q[i], 1e-9) << "type " << c.orientation.type << " " << c.eulerseq << " component " << i;
            }
        }
    }

    //! A body with collision-geom prims as the geom writer leaves them.
    struct SphStage : WriterStage
    {
        explicit SphStage(const std::string& mjcf)
            : WriterStage(mjcf)
        {
        }
        // The marker mjcfGeom is written even when false. A prim that is not a geom thus differs
        // from a geom in the value of the attribute, not in its absence.
        void Geom(const std::string& path, const std::string& mesh, bool isGeom = true)
        {
            const pxr::UsdPrim prim = Define(path);
            mujoco::setCustomAttribute(prim, "mjcfGeom", pxr::SdfValueTypeNames->Bool, pxr::VtValue(isGeom));
            mujoco::setCustomAttribute(prim, "mesh", pxr::SdfValueTypeNames->String, pxr::VtValue(mesh));
        }
    };

    TEST(MjcfWriterSph, TheFirstMatchingConnectorGeomIsMarked)
    {
        // Geoms of this class are collected by the reader as connectors, with the user value as
        // radius. Body lost is never registered in bodyPrims, so its connector has nowhere to go.
        SphStage s(R"(<mujoco><worldbody><body name="hand">
              <geom class="SPH_MULTI_POINT_CONNECTOR" mesh="tip" user="0.25"/></body>
            <body name="lost"><geom class="SPH_MULTI_POINT_CONNECTOR"/></body></worldbody></mujoco>)");
        ASSERT_EQ(2u, s.Importer().model().sphConnectors.size());
        mujoco::MJCFImporterSteps(s.Importer()).conversion().bodyPrims["hand"] = s.Define("/rootPrim/hand");
        // Of the four prims, this one lacks "connector" in its name and the next is not marked as
        // a geom. The last two both fit and lie one level deeper, so the search has to go below
        // the body's direct children, and only the first of them may be marked.
        s.Geom("/rootPrim/hand/left_sph_0", "tip");
        s.Geom("/rootPrim/hand/visual_sph_connector", "tip", false);
        s.Geom("/rootPrim/hand/link/left_sph_connector_0", "tip");
        s.Geom("/rootPrim/hand/link/left_sph_connector_1", "tip");

        // Both streams are captured around the one call and released before the assertions, so the
        // test's own failure messages stay visible.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        mujoco::MJCFImporterSteps(s.Importer()).addSphConnectors();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(s.Get<bool>("/rootPrim/hand/link/left_sph_connector_0", "mjcfSphConnector"));
        EXPECT_EQ(0.25f, s.Get<float>("/rootPrim/hand/link/left_sph_connector_0", "tetrahedronRadius"));
        for (const char* other : { "/rootPrim/hand/left_sph_0", "/rootPrim/hand/visual_sph_connector", "/rootPrim/hand/link/left_sph_connector_1" })
        {
            EXPECT_FALSE(s.Has(other, "mjcfSphConnector")) << other;
        }
        EXPECT_EQ("[SPH Connector] Added marker attributes to existing geom 'left_sph_connector_0' in body 'hand', mesh='tip', radius=0.25\n", out);
        // A body without a prim costs a warning on stderr; the connector of hand is still marked.
        EXPECT_EQ("[SPH Connector] Warning: Body 'lost' not found for SPH connector\n", err);
    }

    TEST(MjcfWriterSph, TheRadiusIsPrintedWithADecimalPointWhateverTheLocale)
    {
        // Set up before the stages are built, because the radius is read from text and later
        // printed, and a decimal comma could spoil either. The test stops if the setting did not
        // take effect.
        const VqTest::ScopedDecimalCommaStreams comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* user;
            float radius;
            const char* printed;
        };
        // The message shows six significant digits, so 12345.678 is printed as 12345.7. The
        // attribute must still hold the full float, which is why radius and printed are listed
        // apart.
        const Case cases[] = { { "0.25", 0.25f, "0.25" }, { "1.5e-3", 1.5e-3f, "0.0015" }, { "12345.678", 12345.678f, "12345.7" } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.user);
            SphStage s(std::string(R"(<mujoco><worldbody><body name="hand"><geom class="SPH_MULTI_POINT_CONNECTOR" mesh="tip" user=")") + c.user +
                       R"("/></body></worldbody></mujoco>)");
            // A new stage for each case needs its own body prim and geom, as nothing carries over
            // from the case before.
            mujoco::MJCFImporterSteps(s.Importer()).conversion().bodyPrims["hand"] = s.Define("/rootPrim/hand");
            s.Geom("/rootPrim/hand/link/left_sph_connector_0", "tip");
            testing::internal::CaptureStdout();
            mujoco::MJCFImporterSteps(s.Importer()).addSphConnectors();
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(c.radius, s.Get<float>("/rootPrim/hand/link/left_sph_connector_0", "tetrahedronRadius"));
            EXPECT_EQ(std::string("[SPH Connector] Added marker attributes to existing geom 'left_sph_connector_0' in body 'hand', ") +
                          "mesh='tip', radius=" + c.printed + "\n",
                      out);
        }
    }

    // The geom's name fits but its mesh is other instead of tip, so a name alone is not enough for
    // a match. The step then warns with the body and the mesh it looked for and leaves the geom
    // unmarked.
    TEST(MjcfWriterSph, NoMatchingGeomIsReported)
    {
        SphStage s(R"(<mujoco><worldbody><body name="hand"><geom class="SPH_MULTI_POINT_CONNECTOR" mesh="tip"/></body></worldbody></mujoco>)");
        mujoco::MJCFImporterSteps(s.Importer()).conversion().bodyPrims["hand"] = s.Define("/rootPrim/hand");
        s.Geom("/rootPrim/hand/sph_connector", "other");
        testing::internal::CaptureStderr();
        mujoco::MJCFImporterSteps(s.Importer()).addSphConnectors();
        EXPECT_EQ("[SPH Connector] Warning: Could not find SPH connector geom for body 'hand', mesh='tip'\n", testing::internal::GetCapturedStderr());
        EXPECT_FALSE(s.Has("/rootPrim/hand/sph_connector", "mjcfSphConnector"));
    }
} // namespace
