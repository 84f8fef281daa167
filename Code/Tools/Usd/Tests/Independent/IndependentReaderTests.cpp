// Opens the library's output with an independent USD implementation
// (tinyusdz under node, installed by scripts/setup) and fails on any error
// it reports.

#include <pxr/base/vt/types.h>
#include <pxr/usd/physxSchema/physxJointAPI.h>
#include <pxr/usd/physxSchema/physxLimitAPI.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usdGeom/capsule.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/scope.h>
#include <pxr/usd/usdGeom/sphere.h>
#include <pxr/usd/usdGeom/subset.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdPhysics/collisionAPI.h>
#include <pxr/usd/usdPhysics/driveAPI.h>
#include <pxr/usd/usdPhysics/filteredPairsAPI.h>
#include <pxr/usd/usdPhysics/fixedJoint.h>
#include <pxr/usd/usdPhysics/massAPI.h>
#include <pxr/usd/usdPhysics/meshCollisionAPI.h>
#include <pxr/usd/usdPhysics/prismaticJoint.h>
#include <pxr/usd/usdPhysics/revoluteJoint.h>
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>
#include <pxr/usd/usdPhysics/scene.h>
#include <pxr/usd/usdPhysics/sphericalJoint.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <Tests/Common/IndependentUsdReader.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace
{
    using namespace pxr;
    namespace fs = std::filesystem;

    // Gives each test its own directory under the system temp path. SetUp empties and recreates it
    // and TearDown deletes it, so the layers, the flattened export and checker.log live only as
    // long as one test. A test added here should write through File() to get the same cleanup.
    class IndependentReader : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The running test's name goes into the path, so OpensRepresentativeStages works in
            // usd_independent_OpensRepresentativeStages and the two tests never see each other's
            // files.
            dir = fs::temp_directory_path() /
                  ("usd_independent_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            // A run that ended before TearDown may have left layers behind, so they are removed
            // before the directory is created again.
            fs::remove_all(dir);
            fs::create_directories(dir);
            // A fatal failure in SetUp makes googletest skip the test body but still call
            // TearDown. A missing package is thus reported once with its remedy, instead of as a
            // puzzling checker status later.
            ASSERT_TRUE(fs::exists(fs::path(USD_NODE_CHECK_DIR) / "node_modules" / "tinyusdz"))
                << "the checker package is not installed: run scripts/setup";
        }
        void TearDown() override { fs::remove_all(dir); }
        std::string File(const char* name) const { return (dir / name).string(); }
        fs::path dir;
    };

    // Builds a four-body chain: hinge joins base to link1, slide joins link1 to link2, ball joins
    // link2 to link3, and rootJoint holds base. Each body gets the same transform, mass and
    // capsule, because the stage is there to put many schema properties into one layer, not to be
    // simulated.
    void WritePhysicsStage(const std::string& path)
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(path);
        UsdGeomSetStageUpAxis(stage, UsdGeomTokens->z);
        UsdGeomSetStageMetersPerUnit(stage, 1.0);
        UsdGeomXform root = UsdGeomXform::Define(stage, SdfPath("/robot"));
        stage->SetDefaultPrim(root.GetPrim());
        UsdPhysicsScene scene = UsdPhysicsScene::Define(stage, SdfPath("/physicsScene"));
        scene.CreateGravityDirectionAttr(VtValue(GfVec3f(0, 0, -1)));
        scene.CreateGravityMagnitudeAttr(VtValue(9.81f));
        const char* bodies[] = { "base", "link1", "link2", "link3" };
        for (const char* name : bodies)
        {
            UsdGeomXform body = UsdGeomXform::Define(stage, root.GetPath().AppendChild(TfToken(name)));
            GfMatrix4d m;
            m.SetTranslateOnly(GfVec3d(0, 0, 0.25));
            // The quaternion is written real part first. 0.7071 is both the cosine and the sine of
            // 45 degrees, half the rotation angle, so this is a 90 degree turn about z.
            m.SetRotateOnly(GfQuatd(0.7071067811865476, 0, 0, 0.7071067811865476));
            // AddTransformOp refuses an op that is already in the order, so the order is cleared
            // before the op is added.
            body.ClearXformOpOrder();
            body.AddTransformOp().Set(m);
            UsdPhysicsRigidBodyAPI::Apply(body.GetPrim());
            UsdPhysicsMassAPI mass = UsdPhysicsMassAPI::Apply(body.GetPrim());
            mass.CreateMassAttr(VtValue(1.5f));
            mass.CreateCenterOfMassAttr(VtValue(GfVec3f(0, 0, 0.1f)));
            mass.CreateDiagonalInertiaAttr(VtValue(GfVec3f(0.01f, 0.01f, 0.02f)));
            mass.CreatePrincipalAxesAttr(VtValue(GfQuatf(1, 0, 0, 0)));
            // This name belongs to no schema and the call passes no custom flag, so the attribute
            // is written as custom. That puts a custom string attribute beside the schema ones for
            // the reader to parse.
            body.GetPrim().CreateAttribute(TfToken("mjcfName"), SdfValueTypeNames->String).Set(std::string(name));
            UsdGeomCapsule geom = UsdGeomCapsule::Define(stage, body.GetPath().AppendChild(TfToken("collision")));
            geom.CreateRadiusAttr(VtValue(0.05));
            geom.CreateHeightAttr(VtValue(0.2));
            geom.CreateAxisAttr(VtValue(UsdGeomTokens->x));
            VtVec3fArray extent;
            // The height leaves out the round caps, so along x the capsule reaches 0.2 / 2 + 0.05
            // = 0.15 each way, and 0.05 along y and z. These arguments must stay equal to the
            // radius, height and axis authored above.
            UsdGeomCapsule::ComputeExtent(0.2, 0.05, UsdGeomTokens->x, &extent);
            geom.CreateExtentAttr(VtValue(extent));
            UsdPhysicsCollisionAPI::Apply(geom.GetPrim());
            UsdPhysicsMeshCollisionAPI::Apply(geom.GetPrim()).CreateApproximationAttr(VtValue(TfToken("convexHull")));
        }
        const SdfPath base("/robot/base"), l1("/robot/link1"), l2("/robot/link2"), l3("/robot/link3");
        // Authors both bodies, both local frames and the break limits that the three moving joints
        // share. The joint is passed by value, but a schema object is only a handle to its prim,
        // so the edits still reach the stage. The break limits use the largest finite float, about
        // 3.4e38, which gives the reader an extreme number to parse.
        auto frames = [](UsdPhysicsJoint j, const SdfPath& b0, const SdfPath& b1) {
            j.CreateBody0Rel().SetTargets({ b0 });
            j.CreateLocalPos0Attr(VtValue(GfVec3f(0, 0, 0.5f)));
            j.CreateLocalRot0Attr(VtValue(GfQuatf(1, 0, 0, 0)));
            j.CreateBody1Rel().SetTargets({ b1 });
            j.CreateLocalPos1Attr(VtValue(GfVec3f(0, 0, 0)));
            j.CreateLocalRot1Attr(VtValue(GfQuatf(1, 0, 0, 0)));
            j.CreateBreakForceAttr(VtValue(std::numeric_limits<float>::max()));
            j.CreateBreakTorqueAttr(VtValue(std::numeric_limits<float>::max()));
        };
        UsdPhysicsRevoluteJoint hinge = UsdPhysicsRevoluteJoint::Define(stage, SdfPath("/robot/joints/hinge"));
        frames(hinge, base, l1);
        hinge.CreateAxisAttr(VtValue(TfToken("X")));
        hinge.CreateLowerLimitAttr(VtValue(-90.0f));
        hinge.CreateUpperLimitAttr(VtValue(90.0f));
        // The explicit false keeps the custom keyword off this attribute, unlike mjcfName above,
        // which is written with it.
        hinge.GetPrim().CreateAttribute(TfToken("physics:axisVector"), SdfValueTypeNames->Float3, false).Set(GfVec3f(1, 0, 0));
        PhysxSchemaPhysxJointAPI::Apply(hinge.GetPrim()).CreateArmatureAttr(VtValue(0.01f));
        // The limit and drive APIs can be applied several times to one prim, so the instance name
        // becomes part of the property name, as in physxLimit:X:damping. The joint API is applied
        // once and writes plain names such as physxJoint:armature.
        PhysxSchemaPhysxLimitAPI limit = PhysxSchemaPhysxLimitAPI::Apply(hinge.GetPrim(), TfToken("X"));
        limit.CreateStiffnessAttr(VtValue(100.0f));
        limit.CreateDampingAttr(VtValue(1.0f));
        UsdPhysicsDriveAPI drive = UsdPhysicsDriveAPI::Apply(hinge.GetPrim(), TfToken("X"));
        drive.CreateTypeAttr(VtValue(TfToken("force")));
        drive.CreateDampingAttr(VtValue(0.5f));
        drive.CreateStiffnessAttr(VtValue(10.0f));
        UsdPhysicsPrismaticJoint slide = UsdPhysicsPrismaticJoint::Define(stage, SdfPath("/robot/joints/slide"));
        frames(slide, l1, l2);
        slide.CreateAxisAttr(VtValue(TfToken("Z")));
        UsdPhysicsSphericalJoint ball = UsdPhysicsSphericalJoint::Define(stage, SdfPath("/robot/joints/ball"));
        frames(ball, l2, l3);
        UsdPhysicsFixedJoint fixed = UsdPhysicsFixedJoint::Define(stage, SdfPath("/robot/joints/rootJoint"));
        // With body0 left unset the joint ties base to the world. It does not go through frames,
        // so it carries no local frames or break limits.
        fixed.CreateBody1Rel().SetTargets({ base });
        // The collision prim is looked up by path, so this has to come after the loop that defines
        // the capsules. Two targets make the relationship a list of paths.
        UsdPhysicsFilteredPairsAPI::Apply(stage->GetPrimAtPath(SdfPath("/robot/base/collision")))
            .CreateFilteredPairsRel()
            .SetTargets({ SdfPath("/robot/link1/collision"), SdfPath("/robot/link2/collision") });
        // The reader runs outside this library and sees only files, so nothing authored above
        // counts until it is saved.
        stage->Save();
    }

    // Writes a pyramid with a square base at z = 0 and its tip at (0.5, 0.5, 1). The default prim
    // set here matters to WriteArcStage, whose reference names no prim and so lands on /box.
    void WriteMeshStage(const std::string& path)
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(path);
        UsdGeomSetStageUpAxis(stage, UsdGeomTokens->z);
        UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/box"));
        stage->SetDefaultPrim(mesh.GetPrim());
        mesh.CreatePointsAttr(VtValue(VtVec3fArray{ GfVec3f(0, 0, 0), GfVec3f(1, 0, 0), GfVec3f(1, 1, 0), GfVec3f(0, 1, 0),
                                                    GfVec3f(0.5f, 0.5f, 1) }));
        mesh.CreateFaceVertexCountsAttr(VtValue(VtIntArray{ 4, 3, 3, 3, 3 }));
        // The counts 4 + 3 + 3 + 3 + 3 add up to these 16 indices. The face-varying normals and
        // the st indices below also need one entry per face corner, so all of them change
        // together.
        mesh.CreateFaceVertexIndicesAttr(VtValue(VtIntArray{ 0, 3, 2, 1, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4 }));
        mesh.CreateNormalsAttr(VtValue(VtVec3fArray(16, GfVec3f(0, 0, 1))));
        mesh.SetNormalsInterpolation(UsdGeomTokens->faceVarying);
        mesh.CreateDoubleSidedAttr(VtValue(true));
        // With no subdivision the mesh stays polygonal, which is the case authored normals are
        // meant for.
        mesh.CreateSubdivisionSchemeAttr(VtValue(UsdGeomTokens->none));
        mesh.CreateExtentAttr(VtValue(VtVec3fArray{ GfVec3f(0, 0, 0), GfVec3f(1, 1, 1) }));
        mesh.CreateDisplayColorAttr(VtValue(VtVec3fArray{ GfVec3f(0.5f, 0.5f, 0.5f) }));
        UsdGeomPrimvarsAPI primvars(mesh);
        UsdGeomPrimvar st = primvars.CreatePrimvar(TfToken("st"), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->faceVarying);
        st.Set(VtVec2fArray{ GfVec2f(0, 0), GfVec2f(1, 0), GfVec2f(1, 1), GfVec2f(0, 1) });
        // Each of the 16 corners picks one of the four coordinates above, so no index may exceed
        // 3.
        st.SetIndices(VtIntArray{ 0, 1, 2, 3, 0, 1, 2, 1, 2, 3, 2, 3, 0, 3, 0, 1 });
        // Vertex interpolation needs one value per point, hence five values for the five points.
        UsdGeomPrimvar weight = primvars.CreatePrimvar(TfToken("weight"), SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex, 1);
        weight.Set(VtFloatArray{ 0, 0.25f, 0.5f, 0.75f, 1 });
        // The two subsets split the five faces without overlap: face 0 is the square base and
        // faces 1 to 4 are the sloping sides.
        UsdGeomSubset::CreateGeomSubset(mesh, TfToken("bottom"), UsdGeomTokens->face, VtIntArray{ 0 }, TfToken("materialBind"));
        UsdGeomSubset::CreateGeomSubset(mesh, TfToken("sides"), UsdGeomTokens->face, VtIntArray{ 1, 2, 3, 4 },
                                        TfToken("materialBind"));
        // These meshes sit beneath /box itself, so a payload or reference to /box brings them
        // along.
        for (const char* lod : { "box_lod0", "box_lod1" })
        {
            UsdGeomMesh level = UsdGeomMesh::Define(stage, SdfPath("/box").AppendChild(TfToken(lod)));
            level.CreatePointsAttr(VtValue(VtVec3fArray{ GfVec3f(0, 0, 0), GfVec3f(1, 0, 0), GfVec3f(0, 1, 0) }));
            level.CreateFaceVertexCountsAttr(VtValue(VtIntArray{ 3 }));
            level.CreateFaceVertexIndicesAttr(VtValue(VtIntArray{ 0, 1, 2 }));
        }
        stage->Save();
    }

    // Builds a textured preview material and binds it to a sphere. Connections are authored on the
    // consuming side: the texture's st reads from stReader, the surface's diffuseColor reads from
    // the texture, and the material's surface output reads from the surface shader.
    void WriteMaterialStage(const std::string& path)
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(path);
        UsdGeomXform world = UsdGeomXform::Define(stage, SdfPath("/World"));
        stage->SetDefaultPrim(world.GetPrim());
        UsdGeomScope::Define(stage, SdfPath("/World/Looks"));
        UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/World/Looks/material_wood"));
        UsdShadeShader surface = UsdShadeShader::Define(stage, material.GetPath().AppendChild(TfToken("PreviewSurface")));
        surface.SetShaderId(TfToken("UsdPreviewSurface"));
        surface.CreateInput(TfToken("roughness"), SdfValueTypeNames->Float).Set(0.5f);
        surface.CreateInput(TfToken("metallic"), SdfValueTypeNames->Float).Set(0.0f);
        surface.CreateInput(TfToken("opacity"), SdfValueTypeNames->Float).Set(1.0f);
        material.CreateSurfaceOutput().ConnectToSource(surface.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token));
        UsdShadeShader reader = UsdShadeShader::Define(stage, material.GetPath().AppendChild(TfToken("stReader")));
        reader.SetShaderId(TfToken("UsdPrimvarReader_float2"));
        reader.CreateInput(TfToken("varname"), SdfValueTypeNames->Token).Set(TfToken("st"));
        UsdShadeShader texture = UsdShadeShader::Define(stage, material.GetPath().AppendChild(TfToken("diffuseTexture")));
        texture.SetShaderId(TfToken("UsdUVTexture"));
        // Only the path is authored and no image is written beside the layer, so this covers
        // parsing an asset value, not loading a texture.
        texture.CreateInput(TfToken("file"), SdfValueTypeNames->Asset).Set(SdfAssetPath("./textures/wood.png"));
        texture.CreateInput(TfToken("wrapS"), SdfValueTypeNames->Token).Set(TfToken("repeat"));
        texture.CreateInput(TfToken("st"), SdfValueTypeNames->Float2)
            .ConnectToSource(reader.CreateOutput(TfToken("result"), SdfValueTypeNames->Float2));
        surface.CreateInput(TfToken("diffuseColor"), SdfValueTypeNames->Color3f)
            .ConnectToSource(texture.CreateOutput(TfToken("rgb"), SdfValueTypeNames->Float3));
        UsdGeomSphere ball = UsdGeomSphere::Define(stage, SdfPath("/World/ball"));
        ball.CreateRadiusAttr(VtValue(0.5));
        // The non-default strength is stored as metadata on the binding relationship, so the
        // reader also meets a relationship that carries metadata.
        UsdShadeMaterialBindingAPI::Apply(ball.GetPrim()).Bind(material, UsdShadeTokens->strongerThanDescendants);
        stage->Save();
    }

    // Covers composition arcs, prim metadata, time samples and layer documentation. A relative
    // meshFile is resolved against the directory of path, so the mesh layer has to be there before
    // the arcs are composed.
    void WriteArcStage(const std::string& path, const std::string& meshFile)
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(path);
        UsdPrim world = stage->DefinePrim(SdfPath("/World"), TfToken("Xform"));
        stage->SetDefaultPrim(world);
        world.SetMetadata(TfToken("kind"), VtValue(TfToken("component")));
        world.SetMetadata(TfToken("customData"), VtValue(VtDictionary{ { "source", VtValue(std::string("mjcf")) } }));
        UsdPrim proto = stage->DefinePrim(SdfPath("/World/proto"), TfToken("Xform"));
        proto.SetMetadata(TfToken("instanceable"), VtValue(true));
        UsdPrim mount = stage->DefinePrim(SdfPath("/World/geom/mount"), TfToken("Xform"));
        // The payload names /box explicitly, while the reference below gives only the file and
        // relies on its default prim. Both lead to the same mesh through different syntax.
        mount.GetPayloads().AddPayload(meshFile, SdfPath("/box"));
        UsdPrim ref = stage->DefinePrim(SdfPath("/World/ref"));
        ref.GetReferences().AddReference(meshFile);
        ref.GetReferences().AddInternalReference(SdfPath("/World/proto"));
        UsdAttribute t = ref.CreateAttribute(TfToken("radius"), SdfValueTypeNames->Double);
        // Only time samples are set and no default value, so the attribute is written as a
        // timeSamples block with keys 0 and 10.
        t.Set(1.0, UsdTimeCode(0));
        t.Set(2.0, UsdTimeCode(10));
        stage->GetRootLayer()->SetDocumentation("written by the tests");
        stage->Save();
    }

    // Writes four layers and a flattened copy of the last, then hands all five to the reader in
    // one run. mesh.usda must be written before arcs.usda is opened, since the payload and
    // reference point to it.
    TEST_F(IndependentReader, OpensRepresentativeStages)
    {
        WritePhysicsStage(File("physics.usda"));
        WriteMeshStage(File("mesh.usda"));
        WriteMaterialStage(File("material.usda"));
        WriteArcStage(File("arcs.usda"), "./mesh.usda");
        UsdStageRefPtr arcs = UsdStage::Open(File("arcs.usda"));
        ASSERT_TRUE(arcs);
        // Export writes the composed stage as one layer, so the mesh data pulled in through the
        // arcs is now inline, a form the four hand-built layers do not cover.
        ASSERT_TRUE(arcs->Export(File("flattened.usda")));
        std::string output;
        // The log is deleted with the directory in TearDown, so the captured output is streamed
        // into the failure message to survive the test.
        const int status = VqTest::RunIndependentUsdReader(USD_NODE_CHECK_DIR,
            { File("physics.usda"), File("mesh.usda"), File("material.usda"), File("arcs.usda"), File("flattened.usda") },
            dir / "checker.log", output);
        EXPECT_EQ(status, 0) << output;
    }

    // The value of x opens a tuple that the closing brace cuts short. The temporary ofstream is
    // destroyed at the end of its statement, so the file is flushed and closed before the reader
    // starts.
    TEST_F(IndependentReader, RejectsAMalformedLayer)
    {
        // The checker itself must report errors, or the test above proves nothing.
        std::ofstream(File("bad.usda")) << "#usda 1.0\ndef \"A\"\n{\n    float x = (\n}\n";
        std::string output;
        EXPECT_EQ(VqTest::RunIndependentUsdReader(USD_NODE_CHECK_DIR, { File("bad.usda") }, dir / "checker.log", output), 1) << output;
        // A status of 1 could come from some other failure, so the output must also name this file
        // as rejected.
        EXPECT_NE(output.find("bad.usda: rejected"), std::string::npos) << output;
    }
} // namespace
