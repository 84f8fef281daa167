/*
 * Exercises the USD schema classes on small in-memory stages, checking both what the API returns
 * and what is written to the layer. Each test builds its own stage and shares no state with the
 * others, but inside a test later checks often rely on what earlier lines authored. The text
 * checks go through one helper that serializes the root layer, which shows the exact spelling and
 * also that nothing extra was written. Several refused calls run under a TfErrorMark, and two
 * tests look at the errors it collected.
 */
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/physxSchema/physxJointAPI.h>
#include <pxr/usd/physxSchema/physxLimitAPI.h>
#include <pxr/usd/usdGeom/capsule.h>
#include <pxr/usd/usdGeom/cylinder.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/sphere.h>
#include <pxr/usd/usdGeom/subset.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdPhysics/driveAPI.h>
#include <pxr/usd/usdPhysics/massAPI.h>
#include <pxr/usd/usdPhysics/revoluteJoint.h>
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

namespace
{
    using namespace pxr;

    // Returns the root layer as usda text. That is the authored data only, so schema fallbacks do
    // not show up, and several tests use this to prove that something was not written.
    std::string Text(const UsdStageRefPtr& stage)
    {
        std::string out;
        stage->GetRootLayer()->ExportToString(&out);
        return out;
    }

    // Checks the type hierarchy through three routes: IsA with a type name, IsA with a C++ class,
    // and the truth value of a schema object wrapped around a prim.
    TEST(Schemas, TypedSchemasDefineTheirTypeAndFollowTheDerivation)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/W/mesh"));
        UsdPhysicsRevoluteJoint joint = UsdPhysicsRevoluteJoint::Define(stage, SdfPath("/W/joint"));
        UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/W/mat"));
        UsdGeomXform xform = UsdGeomXform::Define(stage, SdfPath("/W/x"));
        // A schema object is true only when its prim is valid and fits the schema, so this
        // confirms that all four definitions worked before their prims are used.
        ASSERT_TRUE(mesh && joint && material && xform);
        struct Case
        {
            UsdPrim prim;
            const char* type;
            bool isA;
        };
        // Names are the schema type names, not C++ class names, so the revolute joint is tested
        // against PhysicsJoint. The true rows climb through base types, while the false rows pick
        // a sibling or a type off the branch: an Xform can be transformed but is not Boundable.
        const Case cases[] = {
            { mesh.GetPrim(), "Mesh", true },       { mesh.GetPrim(), "PointBased", true },
            { mesh.GetPrim(), "Gprim", true },      { mesh.GetPrim(), "Boundable", true },
            { mesh.GetPrim(), "Xformable", true },  { mesh.GetPrim(), "Imageable", true },
            { mesh.GetPrim(), "Xform", false },     { joint.GetPrim(), "PhysicsJoint", true },
            { joint.GetPrim(), "Imageable", true }, { joint.GetPrim(), "PhysicsPrismaticJoint", false },
            { material.GetPrim(), "NodeGraph", true }, { xform.GetPrim(), "Boundable", false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.prim.IsA(TfToken(c.type)), c.isA) << c.prim.GetPath() << " " << c.type;
        }
        EXPECT_TRUE(mesh.GetPrim().IsA<UsdGeomGprim>());
        // Wrapping a prim never converts it. An Xform viewed as a mesh is false, while a mesh
        // viewed through its base class Xformable is true.
        EXPECT_FALSE(UsdGeomMesh(xform.GetPrim()));
        EXPECT_TRUE(UsdGeomXformable(mesh.GetPrim()));
        EXPECT_TRUE(UsdGeomMesh::Get(stage, SdfPath("/W/mesh")));
        EXPECT_FALSE(UsdGeomMesh::Get(stage, SdfPath("/W/x")));
        // Nobody defined /W. It came into being as the parent of /W/mesh and so has no type.
        EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/W")).GetTypeName(), TfToken());
    }

    // Pins the name, value type and variability of each listed attribute, then the list of applied
    // APIs and the resulting text.
    TEST(Schemas, AttributesHaveTheirSchemaNamesTypesAndVariability)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdPhysicsRevoluteJoint joint = UsdPhysicsRevoluteJoint::Define(stage, SdfPath("/j"));
        UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/m"));
        UsdPhysicsMassAPI mass = UsdPhysicsMassAPI::Apply(mesh.GetPrim());
        UsdPhysicsDriveAPI drive = UsdPhysicsDriveAPI::Apply(joint.GetPrim(), TfToken("angular"));
        PhysxSchemaPhysxLimitAPI limit = PhysxSchemaPhysxLimitAPI::Apply(joint.GetPrim(), TfToken("X"));
        PhysxSchemaPhysxJointAPI physx = PhysxSchemaPhysxJointAPI::Apply(joint.GetPrim());
        ASSERT_TRUE(mass && drive && limit && physx);
        struct Case
        {
            UsdAttribute attr;
            const char* name;
            const char* type;
            bool uniform;
        };
        // Building this table is what authors the attributes, so the stiffness and text checks
        // further down depend on its rows. Rows without a value create only the declaration. For
        // the drive and limit APIs the instance name, angular or X, must appear inside the
        // property name.
        const Case cases[] = {
            { joint.CreateAxisAttr(VtValue(TfToken("X"))), "physics:axis", "token", true },
            { joint.CreateLowerLimitAttr(VtValue(-90.0f)), "physics:lowerLimit", "float", false },
            { joint.CreateLocalRot0Attr(), "physics:localRot0", "quatf", false },
            { joint.CreateLocalPos1Attr(), "physics:localPos1", "point3f", false },
            { drive.CreateStiffnessAttr(VtValue(10.0f)), "drive:angular:physics:stiffness", "float", false },
            { drive.CreateTypeAttr(VtValue(TfToken("force"))), "drive:angular:physics:type", "token", true },
            { limit.CreateDampingAttr(), "physxLimit:X:damping", "float", false },
            { physx.CreateArmatureAttr(VtValue(0.5f)), "physxJoint:armature", "float", false },
            { mass.CreateDiagonalInertiaAttr(), "physics:diagonalInertia", "float3", false },
            { mass.CreatePrincipalAxesAttr(), "physics:principalAxes", "quatf", false },
            { mesh.CreateFaceVertexCountsAttr(), "faceVertexCounts", "int[]", false },
            { mesh.CreatePointsAttr(), "points", "point3f[]", false },
            { mesh.CreateNormalsAttr(), "normals", "normal3f[]", false },
            { mesh.CreateDisplayColorAttr(), "primvars:displayColor", "color3f[]", false },
            { mesh.CreateDoubleSidedAttr(VtValue(true)), "doubleSided", "bool", true },
            { mesh.CreateExtentAttr(), "extent", "float3[]", false },
        };
        for (const Case& c : cases)
        {
            // Fatal on purpose, because the checks after it query the attribute and would say
            // little about an invalid one.
            ASSERT_TRUE(c.attr) << c.name;
            EXPECT_EQ(c.attr.GetName(), TfToken(c.name));
            EXPECT_EQ(c.attr.GetTypeName().GetAsToken(), TfToken(c.type)) << c.name;
            EXPECT_EQ(c.attr.GetVariability() == SdfVariabilityUniform, c.uniform) << c.name;
            // Attributes that belong to a schema must not carry the custom flag, even though they
            // were created by an explicit call.
            EXPECT_FALSE(c.attr.IsCustom()) << c.name;
        }
        float stiffness = 0;
        EXPECT_TRUE(drive.GetStiffnessAttr().Get(&stiffness));
        EXPECT_EQ(stiffness, 10.0f);
        // The list follows the order of the Apply calls above, with the instance name added after
        // a colon where there is one. The mass API is absent because it went on the mesh prim.
        EXPECT_EQ(joint.GetPrim().GetAppliedSchemas(),
                  (TfTokenVector{ TfToken("PhysicsDriveAPI:angular"), TfToken("PhysxLimitAPI:X"), TfToken("PhysxJointAPI") }));
        EXPECT_TRUE(UsdPhysicsDriveAPI(joint.GetPrim(), TfToken("angular")));
        // The instance name is part of the match: the drive was applied as angular, so asking for
        // linear on the same prim gives a false object.
        EXPECT_FALSE(UsdPhysicsDriveAPI(joint.GetPrim(), TfToken("linear")));
        EXPECT_FALSE(UsdPhysicsRigidBodyAPI(joint.GetPrim()));
        const std::string text = Text(stage);
        EXPECT_NE(text.find("uniform token drive:angular:physics:type = \"force\""), std::string::npos) << text;
        EXPECT_NE(text.find("float physics:lowerLimit = -90"), std::string::npos);
    }

    // An attribute getter hands back a usable attribute before anything is authored. The first Set
    // then writes it with the type and variability the schema declares.
    TEST(Schemas, SchemaAttributesCanBeSetBeforeTheyAreAuthored)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/m"));
        UsdAttribute points = mesh.GetPointsAttr();
        ASSERT_TRUE(points);
        EXPECT_FALSE(points.HasAuthoredValue());
        EXPECT_EQ(points.GetTypeName(), SdfValueTypeNames->Point3fArray);
        EXPECT_TRUE(points.Set(VtVec3fArray{ GfVec3f(1, 2, 3) }));
        EXPECT_TRUE(mesh.GetDoubleSidedAttr().Set(true));
        EXPECT_TRUE(mesh.GetExtentAttr().Set(VtVec3fArray{ GfVec3f(0, 0, 0), GfVec3f(1, 2, 3) }));
        {
            // The refused Set must leave no trace, not even an empty declaration. The search for
            // faceVertexCounts in the text below verifies that.
            TfErrorMark mark;
            EXPECT_FALSE(mesh.GetFaceVertexCountsAttr().Set(VtFloatArray{ 3 })); // the schema type is int[]
        }
        const std::string text = Text(stage);
        // The four leading spaces are the indentation inside a root prim, so matching them
        // directly before the type proves that no other keyword precedes it. The closing newline
        // proves that no metadata follows.
        EXPECT_NE(text.find("    point3f[] points = [(1, 2, 3)]\n"), std::string::npos) << text;
        EXPECT_NE(text.find("    uniform bool doubleSided = 1\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("custom"), std::string::npos) << text;
        EXPECT_EQ(text.find("faceVertexCounts"), std::string::npos) << text;
        // An empty schema object has no prim, so its getter has to return an invalid attribute.
        EXPECT_FALSE(UsdGeomMesh().GetPointsAttr());
    }

    // Follows one radius through its states: fallback 1.0, authored 2.5, then blocked and back to
    // 1.0.
    TEST(Schemas, UnauthoredSchemaAttributesReadTheirFallbacks)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdGeomSphere sphere = UsdGeomSphere::Define(stage, SdfPath("/s"));
        UsdPhysicsRevoluteJoint joint = UsdPhysicsRevoluteJoint::Define(stage, SdfPath("/j"));
        UsdPhysicsDriveAPI drive = UsdPhysicsDriveAPI::Apply(joint.GetPrim(), TfToken("angular"));
        double radius = 0;
        EXPECT_TRUE(sphere.GetRadiusAttr().Get(&radius));
        EXPECT_EQ(radius, 1.0);
        // HasAuthoredValue looks only for opinions in the layers, while HasValue also accepts the
        // schema fallback, so the two differ here.
        EXPECT_FALSE(sphere.GetRadiusAttr().HasAuthoredValue());
        EXPECT_TRUE(sphere.GetRadiusAttr().HasValue());
        // Starts as true, the opposite of the fallback, so the check below proves that Get really
        // wrote to it.
        bool doubleSided = true;
        EXPECT_TRUE(sphere.GetDoubleSidedAttr().Get(&doubleSided));
        EXPECT_FALSE(doubleSided);
        TfToken axis, type;
        EXPECT_TRUE(joint.GetAxisAttr().Get(&axis));
        EXPECT_EQ(axis, TfToken("X"));
        EXPECT_TRUE(drive.GetTypeAttr().Get(&type));
        EXPECT_EQ(type, TfToken("force"));
        sphere.GetRadiusAttr().Set(2.5);
        EXPECT_TRUE(sphere.GetRadiusAttr().Get(&radius));
        EXPECT_EQ(radius, 2.5);
        // A block hides the authored 2.5 without putting another value in its place, so the
        // attribute counts as unauthored and reads its fallback again.
        sphere.GetRadiusAttr().Block();
        EXPECT_FALSE(sphere.GetRadiusAttr().HasAuthoredValue());
        EXPECT_TRUE(sphere.GetRadiusAttr().Get(&radius));
        EXPECT_EQ(radius, 1.0);
        // Attributes that are not the schema's have no fallback.
        UsdAttribute custom = sphere.GetPrim().CreateAttribute(TfToken("radius2"), SdfValueTypeNames->Double);
        EXPECT_FALSE(custom.Get(&radius));
        // Reading the drive type through its fallback must not author it.
        EXPECT_EQ(Text(stage).find("angular:physics:type"), std::string::npos);
    }

    // Ops apply in the order kept in xformOpOrder, and one op name may appear there only once.
    TEST(Schemas, TransformOpsAreOrderedAndNotAddedTwice)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdGeomXform xform = UsdGeomXform::Define(stage, SdfPath("/x"));
        UsdGeomXformOp op = xform.AddTransformOp();
        ASSERT_TRUE(op);
        GfMatrix4d m;
        m.SetTranslate(GfVec3d(1, 2, 3));
        EXPECT_TRUE(op.Set(m));
        EXPECT_TRUE(xform.AddScaleOp());
        {
            // The transform op is already in the order, so the second request must return an
            // invalid op and also raise an error. The size check that follows shows the order
            // still holds just the two earlier ops.
            TfErrorMark mark;
            EXPECT_FALSE(xform.AddTransformOp());
            EXPECT_FALSE(mark.IsClean());
        }
        ASSERT_EQ(xform.GetOrderedXformOps().size(), 2u);
        EXPECT_EQ(xform.GetOrderedXformOps()[0].GetOpType(), UsdGeomXformOp::TypeTransform);
        const std::string text = Text(stage);
        // Matrices use row vectors, so the translation (1, 2, 3) is in the fourth row, not the
        // fourth column.
        EXPECT_NE(text.find("matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (1, 2, 3, 1))"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("uniform token[] xformOpOrder = [\"xformOp:transform\", \"xformOp:scale\"]"), std::string::npos);
        EXPECT_TRUE(xform.ClearXformOpOrder());
        EXPECT_TRUE(xform.GetOrderedXformOps().empty());
        EXPECT_TRUE(xform.AddTransformOp()); // allowed again once the order is cleared
    }

    // Covers three things on one mesh: flattening of indexed primvars, interpolation defaults, and
    // collecting subsets among the children.
    TEST(Schemas, IndexedPrimvarsFlattenAndSubsetsAreFound)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/m"));
        UsdGeomPrimvarsAPI primvars(mesh);
        UsdGeomPrimvar st = primvars.CreatePrimvar(TfToken("st"), SdfValueTypeNames->TexCoord2fArray,
                                                   UsdGeomTokens->faceVarying);
        ASSERT_TRUE(st);
        EXPECT_EQ(st.GetInterpolation(), UsdGeomTokens->faceVarying);
        EXPECT_EQ(st.GetPrimvarName(), TfToken("st"));
        st.Set(VtVec2fArray{ GfVec2f(0, 0), GfVec2f(1, 0) });
        VtVec2fArray flat;
        // Without indices, flattening simply gives back the two authored values.
        EXPECT_TRUE(st.ComputeFlattened(&flat));
        EXPECT_EQ(flat.size(), 2u);
        st.SetIndices(VtIntArray{ 1, 0, 1 });
        EXPECT_TRUE(st.IsIndexed());
        EXPECT_TRUE(st.ComputeFlattened(&flat));
        // Each index picks a value: 1 gives (1, 0), 0 gives (0, 0) and 1 gives (1, 0) again, so
        // three results come from two values.
        EXPECT_EQ(flat, (VtVec2fArray{ GfVec2f(1, 0), GfVec2f(0, 0), GfVec2f(1, 0) }));
        // Only indices 0 and 1 exist, so index 2 is out of range and flattening must fail as a
        // whole.
        st.SetIndices(VtIntArray{ 0, 2 });
        {
            TfErrorMark mark;
            EXPECT_FALSE(st.ComputeFlattened(&flat));
        }
        // The index attribute is not a primvar of its own.
        EXPECT_EQ(primvars.GetPrimvars().size(), 1u);
        // The name already carries the primvars: prefix here, and no interpolation is passed, so
        // reading it gives constant.
        UsdGeomPrimvar color = primvars.CreatePrimvar(TfToken("primvars:displayColor"), SdfValueTypeNames->Color3fArray);
        EXPECT_EQ(color.GetInterpolation(), UsdGeomTokens->constant);
        {
            // sideways is not an interpolation USD defines, so the primvar is refused instead of
            // being created with a bad value.
            TfErrorMark mark;
            EXPECT_FALSE(primvars.CreatePrimvar(TfToken("bad"), SdfValueTypeNames->FloatArray, TfToken("sideways")));
        }
        // Nothing has been authored for the normals yet, so this is the default, and the setter
        // below then replaces it.
        EXPECT_EQ(mesh.GetNormalsInterpolation(), UsdGeomTokens->vertex);
        mesh.SetNormalsInterpolation(UsdGeomTokens->faceVarying);
        EXPECT_EQ(mesh.GetNormalsInterpolation(), UsdGeomTokens->faceVarying);

        // b is created before a so that the result shows the order of the children and not an
        // alphabetical one. The Xform added after them must be left out, which keeps the count at
        // two.
        UsdGeomSubset::CreateGeomSubset(mesh, TfToken("b"), UsdGeomTokens->face, VtIntArray{ 1 }, TfToken("materialBind"));
        UsdGeomSubset::CreateGeomSubset(mesh, TfToken("a"), UsdGeomTokens->face, VtIntArray{ 0 }, TfToken("materialBind"));
        UsdGeomXform::Define(stage, SdfPath("/m/notASubset"));
        const std::vector<UsdGeomSubset> subsets = UsdGeomSubset::GetAllGeomSubsets(mesh);
        ASSERT_EQ(subsets.size(), 2u);
        EXPECT_EQ(subsets[0].GetPath(), SdfPath("/m/b"));
        VtIntArray indices;
        subsets[1].GetIndicesAttr().Get(&indices);
        EXPECT_EQ(indices, VtIntArray{ 0 });
        TfToken elementType;
        subsets[1].GetElementTypeAttr().Get(&elementType);
        EXPECT_EQ(elementType, UsdGeomTokens->face);
    }

    // Checks extents computed from shape parameters, then the stage's up axis and unit metadata
    // with their defaults and refusals.
    TEST(Schemas, ShapeExtentsAndStageMetrics)
    {
        struct Case
        {
            VtVec3fArray extent;
            GfVec3f max;
        };
        VtVec3fArray sphere, capsule, cylinder;
        ASSERT_TRUE(UsdGeomSphere::ComputeExtent(2.0, &sphere));
        // A capsule's height leaves out its caps, so along x it reaches 4 / 2 + 1 = 3. The
        // cylinder below has no caps and reaches only 4 / 2 = 2 along z.
        ASSERT_TRUE(UsdGeomCapsule::ComputeExtent(4.0, 1.0, TfToken("X"), &capsule));
        ASSERT_TRUE(UsdGeomCylinder::ComputeExtent(4.0, 1.0, TfToken("Z"), &cylinder));
        // The refused axis gets the same array that holds the good cylinder result. The table
        // below copies it afterwards, so the cylinder row also proves that a failed call leaves
        // its output alone.
        EXPECT_FALSE(UsdGeomCylinder::ComputeExtent(4.0, 1.0, TfToken("W"), &cylinder));
        const Case cases[] = {
            { sphere, GfVec3f(2, 2, 2) },
            { capsule, GfVec3f(3, 1, 1) },
            { cylinder, GfVec3f(1, 1, 2) },
        };
        for (const Case& c : cases)
        {
            // An extent is a minimum and a maximum corner. The shapes are centred on the origin,
            // so one corner is the negative of the other.
            ASSERT_EQ(c.extent.size(), 2u);
            EXPECT_EQ(c.extent[1], c.max);
            EXPECT_EQ(c.extent[0], -c.max);
        }

        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        // No up axis has been authored yet, so this reads the default.
        EXPECT_EQ(UsdGeomGetStageUpAxis(stage), TfToken("Y"));
        EXPECT_TRUE(UsdGeomSetStageUpAxis(stage, TfToken("Z")));
        EXPECT_TRUE(UsdGeomSetStageMetersPerUnit(stage, 1.0));
        {
            // Both calls must be refused without touching the stage. The two checks after this
            // block confirm that Z and 1.0 are still in place.
            TfErrorMark mark;
            EXPECT_FALSE(UsdGeomSetStageUpAxis(stage, TfToken("X")));
            EXPECT_FALSE(UsdGeomSetStageMetersPerUnit(stage, 0.0));
        }
        EXPECT_EQ(UsdGeomGetStageUpAxis(stage), TfToken("Z"));
        EXPECT_EQ(UsdGeomGetStageMetersPerUnit(stage), 1.0);
        // The match runs from the opening to the closing parenthesis, so these two entries must be
        // the only stage metadata, in this order.
        EXPECT_NE(Text(stage).find("(\n    metersPerUnit = 1\n    upAxis = \"Z\"\n)\n"), std::string::npos);
    }

    // Error text should not vary with the user's locale, so the messages are compared in full
    // while a decimal comma is in force.
    TEST(Schemas, RefusedMetersPerUnitAreNamedWithADecimalPointWhateverTheLocale)
    {
        // Must stay in scope for the whole test, since the messages are built inside the loop. If
        // no such locale could be activated, the assertion below stops the test, because a decimal
        // point would then prove nothing.
        const VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            double metersPerUnit;
            const char* message;
        };
        // Numbers appear in fixed notation with six decimals. 1e20 is exactly representable as a
        // double, so its 21 digits print without rounding noise, and no grouping marks may appear
        // either.
        const Case cases[] = {
            { 0.0, "Cannot set metersPerUnit to 0.000000" },
            { -0.25, "Cannot set metersPerUnit to -0.250000" },
            { -1e20, "Cannot set metersPerUnit to -100000000000000000000.000000" },
        };
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.message);
            // A new mark for each case means it holds only that case's error. The comparison with
            // a one-element list also fails if a second error is raised.
            TfErrorMark mark;
            EXPECT_FALSE(UsdGeomSetStageMetersPerUnit(stage, c.metersPerUnit));
            EXPECT_EQ(std::vector<std::string>{ c.message }, mark.GetErrors());
        }
    }

    // First follows a material's output back to its shader, then works through binding strength on
    // a parent, its child and an unrelated prim.
    TEST(Schemas, MaterialsBindAndResolveThroughAncestors)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdShadeMaterial red = UsdShadeMaterial::Define(stage, SdfPath("/Looks/red"));
        UsdShadeMaterial blue = UsdShadeMaterial::Define(stage, SdfPath("/Looks/blue"));
        UsdShadeShader surface = UsdShadeShader::Define(stage, SdfPath("/Looks/red/surface"));
        surface.SetShaderId(TfToken("UsdPreviewSurface"));
        surface.CreateInput(TfToken("diffuseColor"), SdfValueTypeNames->Color3f).Set(GfVec3f(1, 0, 0));
        EXPECT_TRUE(red.CreateSurfaceOutput().ConnectToSource(
            surface.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token)));
        TfToken sourceName;
        // Resolving the surface follows the connection to the shader and also reports which output
        // was used, by its base name without the outputs: prefix.
        EXPECT_EQ(red.ComputeSurfaceSource(TfToken(), &sourceName).GetPath(), surface.GetPath());
        EXPECT_EQ(sourceName, TfToken("surface"));

        UsdPrim parent = stage->DefinePrim(SdfPath("/W"));
        UsdPrim child = stage->DefinePrim(SdfPath("/W/c"));
        UsdPrim other = stage->DefinePrim(SdfPath("/Other"));
        UsdShadeMaterialBindingAPI::Apply(parent).Bind(red);
        // The child has no binding and no applied API of its own, so the answer must come from its
        // parent.
        EXPECT_EQ(UsdShadeMaterialBindingAPI(child).ComputeBoundMaterial().GetPath(), red.GetPath());
        UsdShadeMaterialBindingAPI::Apply(child).Bind(blue);
        // With default strength the nearest binding wins, so the child's own blue now hides the
        // parent's red.
        EXPECT_EQ(UsdShadeMaterialBindingAPI(child).ComputeBoundMaterial().GetPath(), blue.GetPath());
        // The same parent binding is written again with a strength that overrides descendants, so
        // the child resolves to red although its blue binding is still authored.
        UsdShadeMaterialBindingAPI(parent).Bind(red, UsdShadeTokens->strongerThanDescendants);
        EXPECT_EQ(UsdShadeMaterialBindingAPI(child).ComputeBoundMaterial().GetPath(), red.GetPath());
        EXPECT_FALSE(UsdShadeMaterialBindingAPI(other).ComputeBoundMaterial());
        EXPECT_TRUE(child.HasAPI(TfToken("MaterialBindingAPI")));
        const std::string text = Text(stage);
        EXPECT_NE(text.find("rel material:binding = </Looks/red> (\n        bindMaterialAs = \"strongerThanDescendants\""),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("token outputs:surface.connect = </Looks/red/surface.outputs:surface>"), std::string::npos);
    }
} // namespace
