/*
 * Checks the triangle meshes built for planes, cylinders, ellipsoids, boxes and height fields,
 * first as plain arrays and then as written to a USD mesh prim. The first group calls the Create
 * functions with tiny segment counts, so expected vertices, uvs and indices can be worked out by
 * hand. The second group writes into an in-memory stage through WrittenMesh and reads the
 * attributes back. Vertex order is part of what is checked, since many expectations address a
 * vertex or triangle by its position in the array.
 */
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshPrims.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshes.h>

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    using V3 = std::array<float, 3>;
    using V2 = std::array<float, 2>;

    // The tolerance is absolute, 1e-5 per axis, so it suits coordinates of the small sizes used
    // here. The index i serves only the failure message; callers check array sizes before they
    // index. When the expected value is a braced list, the type of the actual value picks between
    // this overload and the uv one.
    void ExpectNear(const V3& expected, const V3& actual, const char* what, std::size_t i)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(expected[k], actual[k], 1e-5f) << what << " " << i << " axis " << k;
        }
    }

    void ExpectNear(const V2& expected, const V2& actual, const char* what, std::size_t i)
    {
        EXPECT_NEAR(expected[0], actual[0], 1e-5f) << what << " " << i;
        EXPECT_NEAR(expected[1], actual[1], 1e-5f) << what << " " << i;
    }

    // Takes the cross product of edges ab and ac, so the direction follows the winding:
    // counter-clockwise seen from the tip of the normal. The result is not normalised; its length
    // is twice the triangle's area. Callers use its sign only, and a degenerate triangle gives
    // zero, which fails their strict comparisons. The triangle number must be below indices.size()
    // / 3.
    V3 GeometricNormal(const mujoco::Mesh& mesh, std::size_t triangle)
    {
        const V3& a = mesh.vertices[mesh.indices[3 * triangle]];
        const V3& b = mesh.vertices[mesh.indices[3 * triangle + 1]];
        const V3& c = mesh.vertices[mesh.indices[3 * triangle + 2]];
        const V3 ab{ b[0] - a[0], b[1] - a[1], b[2] - a[2] };
        const V3 ac{ c[0] - a[0], c[1] - a[1], c[2] - a[2] };
        return { ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0] };
    }

    TEST(MjcfPrimitiveMeshes, PlaneGrids)
    {
        struct Case
        {
            int segmentsX, segmentsY;
            // Full sizes, not half sizes: a width of 4 puts x between -2 and 2.
            float width, height;
            std::vector<V3> vertices;
            std::vector<V2> uvs;
            std::vector<std::uint32_t> indices;
        };
        // Vertices run row by row from +y to -y, with x rising in a row, and v grows as y falls.
        // With two segments in x a row has 3 vertices, so the first cell has corners 0, 1 above
        // and 3, 4 below and gives 4, 3, 1 and 3, 0, 1; the second adds one to each index.
        const Case cases[] = {
            { 1, 1, 4, 6, { { -2, 3, 0 }, { 2, 3, 0 }, { -2, -3, 0 }, { 2, -3, 0 } }, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } },
              { 3, 2, 1, 2, 0, 1 } },
            { 2, 1, 2, 1, { { -1, 0.5f, 0 }, { 0, 0.5f, 0 }, { 1, 0.5f, 0 }, { -1, -0.5f, 0 }, { 0, -0.5f, 0 }, { 1, -0.5f, 0 } },
              { { 0, 0 }, { 0.5f, 0 }, { 1, 0 }, { 0, 1 }, { 0.5f, 1 }, { 1, 1 } }, { 4, 3, 1, 3, 0, 1, 5, 4, 2, 4, 1, 2 } },
        };
        for (const Case& c : cases)
        {
            const auto mesh = mujoco::CreatePlaneMesh(c.segmentsX, c.segmentsY, c.width, c.height);
            ASSERT_EQ(c.vertices.size(), mesh->vertices.size());
            ASSERT_EQ(c.uvs.size(), mesh->uvs.size());
            for (std::size_t i = 0; i < c.vertices.size(); ++i)
            {
                ExpectNear(c.vertices[i], mesh->vertices[i], "vertex", i);
                ExpectNear(c.uvs[i], mesh->uvs[i], "uv", i);
            }
            EXPECT_EQ(c.indices, mesh->indices);
        }
        // A negative segment count yields an empty mesh, not a null pointer or an exception.
        EXPECT_TRUE(mujoco::CreatePlaneMesh(1, -1, 1, 1)->vertices.empty());
    }

    TEST(MjcfPrimitiveMeshes, CylinderSideAndCaps)
    {
        // Four segments round, one along the height, no caps, radii 1 in x and 2 in y, height 3.
        // The height is centred on z = 0, hence -1.5 and 1.5.
        const auto side = mujoco::CreateCylinderMesh(4, 1, false, 1, 2, 3);
        // The fifth ring vertex repeats the first position. The seam needs both because their u
        // differs: 0.5 + 0.125 * 0 = 0.5 at the start and 0.5 + 0.125 * 4 = 1 at the end.
        const std::vector<V3> ring{ { 1, 0, 0 }, { 0, 2, 0 }, { -1, 0, 0 }, { 0, -2, 0 }, { 1, 0, 0 } };
        ASSERT_EQ(10u, side->vertices.size());
        for (std::size_t i = 0; i < 10; ++i)
        {
            const V3 expected{ ring[i % 5][0], ring[i % 5][1], i < 5 ? -1.5f : 1.5f };
            ExpectNear(expected, side->vertices[i], "vertex", i);
            ExpectNear({ 0.5f + 0.125f * static_cast<float>(i % 5), i < 5 ? 0.5f : 1.0f }, side->uvs[i], "uv", i);
        }
        EXPECT_EQ((std::vector<std::uint32_t>{ 1, 0, 5, 5, 6, 1 }), std::vector<std::uint32_t>(side->indices.begin(), side->indices.begin() + 6));

        const auto capped = mujoco::CreateCylinderMesh(4, 1, true, 1, 2, 3);
        // The 10 side vertices come first, then for each cap a centre and its own ring of 5: 10 +
        // 2 * 6 = 22. The side has 4 quads of 6 indices and each cap 4 triangles, so 24 + 12 + 12
        // = 48. The bottom cap thus starts at vertex 10 and index 24, the top cap at vertex 16 and
        // index 36.
        ASSERT_EQ(22u, capped->vertices.size());
        ASSERT_EQ(48u, capped->indices.size());
        ExpectNear({ 0, 0, -1.5f }, capped->vertices[10], "bottom centre", 10);
        ExpectNear({ 0.5f, 0.5f }, capped->uvs[10], "bottom centre uv", 10);
        // The bottom ring runs clockwise seen from +z, the top ring counter-clockwise.
        ExpectNear({ 0, -2, -1.5f }, capped->vertices[12], "bottom ring", 12);
        ExpectNear({ 0, 0, 1.5f }, capped->vertices[16], "top centre", 16);
        ExpectNear({ 0, 2, 1.5f }, capped->vertices[18], "top ring", 18);
        EXPECT_EQ((std::vector<std::uint32_t>{ 10, 11, 12, 10, 12, 13 }),
                  std::vector<std::uint32_t>(capped->indices.begin() + 24, capped->indices.begin() + 30));
        EXPECT_EQ((std::vector<std::uint32_t>{ 16, 17, 18, 16, 18, 19 }),
                  std::vector<std::uint32_t>(capped->indices.begin() + 36, capped->indices.begin() + 42));
        // Both caps face away from the cylinder.
        EXPECT_LT(GeometricNormal(*capped, 8)[2], 0.0f);
        // Triangle 12 is the first of the top cap, as its indices start at 3 * 12 = 36.
        EXPECT_GT(GeometricNormal(*capped, 12)[2], 0.0f);
        // With -1 height segments the side has no vertices, yet the two caps of 6 remain.
        EXPECT_EQ(12u, mujoco::CreateCylinderMesh(4, -1, true, 1, 1, 1)->vertices.size());
    }

    TEST(MjcfPrimitiveMeshes, EllipsoidPolesOnY)
    {
        // Two stacks from pole to pole and four slices round give 3 rows of 4 + 1 vertices, 15 in
        // all. Each pole is repeated across its row, so that each copy can carry its own uv.
        const auto mesh = mujoco::CreateEllipsoidMesh(2, 4, 1, 2, 3);
        ASSERT_EQ(15u, mesh->vertices.size());
        const std::vector<V3> equator{ { 1, 0, 0 }, { 0, 0, 3 }, { -1, 0, 0 }, { 0, 0, -3 }, { 1, 0, 0 } };
        for (std::size_t j = 0; j < 5; ++j)
        {
            ExpectNear({ 0, 2, 0 }, mesh->vertices[j], "north pole", j);
            ExpectNear(equator[j], mesh->vertices[5 + j], "equator", j);
            ExpectNear({ 0, -2, 0 }, mesh->vertices[10 + j], "south pole", j);
        }
        // The first uv component follows the stack and the second the slice: vertex 1 is slice 1
        // of 4 in the top row, hence (0, 0.25).
        ExpectNear({ 0, 0.25f }, mesh->uvs[1], "uv", 1);
        ExpectNear({ 1, 1 }, mesh->uvs[14], "uv", 14);
        EXPECT_EQ((std::vector<std::uint32_t>{ 1, 5, 6, 1, 0, 5 }), std::vector<std::uint32_t>(mesh->indices.begin(), mesh->indices.begin() + 6));
        EXPECT_TRUE(mujoco::CreateEllipsoidMesh(-1, 4, 1, 1, 1)->vertices.empty());
    }

    TEST(MjcfPrimitiveMeshes, BoxIsTheUnitCube)
    {
        const auto mesh = mujoco::CreateBoxMesh();
        ASSERT_EQ(36u, mesh->vertices.size());
        ASSERT_EQ(36u, mesh->uvs.size());
        for (std::size_t t = 0; t < 12; ++t)
        {
            // Every triangle faces out of the cube.
            const V3 n = GeometricNormal(*mesh, t);
            // The cube is centred on the origin, so a face points outwards when its normal has a
            // positive dot product with one of its corners. Reading vertex 3 * t directly relies
            // on vertices not being shared between triangles.
            const V3& a = mesh->vertices[3 * t];
            EXPECT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0.0f) << t;
        }
        ExpectNear({ 0.125f, 0 }, mesh->uvs[30], "+x corner A", 30);
        EXPECT_EQ(35u, mesh->indices.back());
    }

    TEST(MjcfPrimitiveMeshes, HfieldSurfaceAndSkirt)
    {
        const std::vector<float> elevation{ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
        // Two rows by three columns, half sizes 2 and 3, height scale 10. Row 0 lies at +y: the
        // first vertex (0, -3, 5) is row 1, column 1, elevation[1 * 3 + 1] = 0.5 times 10. The 2
        // cells give 2 triangles each with unshared corners, so 12 vertices.
        const auto surface = mujoco::CreateHfieldSurfaceMesh(elevation, 2, 3, 2, 3, 10);
        ASSERT_EQ(12u, surface->vertices.size());
        EXPECT_TRUE(surface->normals.empty());
        const std::vector<V3> first{ { 0, -3, 5 }, { 0, 3, 2 }, { -2, -3, 4 }, { 0, 3, 2 }, { -2, 3, 1 }, { -2, -3, 4 } };
        for (std::size_t i = 0; i < first.size(); ++i)
        {
            ExpectNear(first[i], surface->vertices[i], "surface", i);
        }
        for (std::size_t t = 0; t < 4; ++t)
        {
            EXPECT_GT(GeometricNormal(*surface, t)[2], 0.0f) << "surface faces up " << t;
        }

        const auto skirt = mujoco::CreateHfieldSkirtMesh(elevation, 2, 3, 2, 3, 10, 5);
        // One row segment and two column segments take 12 vertices each, for the walls on both
        // opposite sides, and the bottom takes 6 for each of the 2 cells: 12 + 24 + 12 = 48.
        ASSERT_EQ(48u, skirt->vertices.size());
        ASSERT_EQ(48u, skirt->normals.size());
        ExpectNear({ -2, -3, -5 }, skirt->vertices[0], "first wall corner", 0);
        ExpectNear({ 0, 0 }, skirt->uvs[0], "first wall uv", 0);
        for (std::size_t t = 0; t < 16; ++t)
        {
            // Compares winding with the stored normal, so a change to either one alone shows up
            // here.
            const V3 n = GeometricNormal(*skirt, t);
            const V3& stored = skirt->normals[3 * t];
            EXPECT_GT(n[0] * stored[0] + n[1] * stored[1] + n[2] * stored[2], 0.0f) << "skirt winding " << t;
        }

        const std::vector<float> tall{ 0, 0, 0, 0, 0, 0 };
        const auto bottom = mujoco::CreateHfieldSkirtMesh(tall, 3, 2, 1, 1, 1, 1);
        // 2 row segments of 12, 1 column segment of 12, then the bottom rows 0..2.
        EXPECT_NEAR(1.0f, bottom->uvs[36 + 4][1], 1e-6f);
        // In three rows v falls from 1 at row 0 through 0.5 to 0 at row 2. Vertex 36 sits on row
        // 1, and vertex 42 opens the next cell, on row 2.
        EXPECT_NEAR(0.5f, bottom->uvs[36][1], 1e-6f);
        EXPECT_NEAR(0.0f, bottom->uvs[36 + 6][1], 1e-6f);

        const std::vector<float> row{ 0, 0.5f, 1 };
        // A single row or column has no cells, so there is no surface and no bottom. The walls
        // along its 2 segments remain, 2 * 12 = 24 vertices.
        EXPECT_TRUE(mujoco::CreateHfieldSurfaceMesh(row, 1, 3, 1, 1, 1)->vertices.empty());
        EXPECT_EQ(24u, mujoco::CreateHfieldSkirtMesh(row, 1, 3, 1, 1, 1, 1)->vertices.size());
        EXPECT_EQ(24u, mujoco::CreateHfieldSkirtMesh(row, 3, 1, 1, 1, 1, 1)->vertices.size());
    }

    // A mesh prim on its own in-memory stage, with accessors that read back what was written. The
    // stage must be declared before the mesh, whose initialiser uses it, and holding it here keeps
    // the prim valid.
    struct WrittenMesh
    {
        pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
        pxr::UsdGeomMesh mesh = pxr::UsdGeomMesh::Define(stage, pxr::SdfPath("/m"));

        pxr::VtVec3fArray Points() const { return Get<pxr::VtVec3fArray>(mesh.GetPointsAttr()); }
        pxr::VtIntArray Indices() const { return Get<pxr::VtIntArray>(mesh.GetFaceVertexIndicesAttr()); }
        pxr::VtIntArray Counts() const { return Get<pxr::VtIntArray>(mesh.GetFaceVertexCountsAttr()); }
        pxr::VtVec3fArray Extent() const { return Get<pxr::VtVec3fArray>(mesh.GetExtentAttr()); }
        pxr::UsdGeomPrimvar St() const { return pxr::UsdGeomPrimvarsAPI(mesh).GetPrimvar(pxr::TfToken("st")); }

        template<class T>
        static T Get(const pxr::UsdAttribute& attribute)
        {
            // An attribute without a value leaves an array empty, so the size checks in the tests
            // catch it.
            T value;
            attribute.Get(&value);
            return value;
        }
    };

    TEST(MjcfPrimitiveMeshPrims, FilledPrimitives)
    {
        struct Case
        {
            const char* name;
            void (*write)(const pxr::UsdGeomMesh&);
            std::size_t points, indices;
            const char* interpolation;
            pxr::GfVec3f low, high;
        };
        // Counts follow from the segments: the 30 by 30 ellipsoid has 31 * 31 = 961 points and 30
        // * 30 * 6 = 5400 indices; the cylinder has 13 * 13 + 2 * 14 = 197 points and 864 + 72 =
        // 936 indices. The extent is that of the points, not of the ideal shape: slices of 12
        // degrees miss 90, so z reaches just 3 * sin(84°) = 2.98357, while slices of 30 degrees
        // hit it.
        const Case cases[] = {
            { "box", [](const pxr::UsdGeomMesh& m) { mujoco::WriteBoxMesh(m, 0.5f, 1, 2); }, 36, 36, "faceVarying", { -0.5f, -1, -2 }, { 0.5f, 1, 2 } },
            { "plane", [](const pxr::UsdGeomMesh& m) { mujoco::WritePlaneMesh(m, 4, 6); }, 4, 6, "vertex", { -2, -3, 0 }, { 2, 3, 0 } },
            { "ellipsoid", [](const pxr::UsdGeomMesh& m) { mujoco::WriteEllipsoidMesh(m, 30, 30, 1, 2, 3); }, 961, 5400, "vertex",
              { -1, -2, -2.98357f }, { 1, 2, 2.98357f } },
            { "small ellipsoid", [](const pxr::UsdGeomMesh& m) { mujoco::WriteEllipsoidMesh(m, 12, 12, 1, 1, 1); }, 169, 864, "vertex",
              { -1, -1, -1 }, { 1, 1, 1 } },
            { "cylinder", [](const pxr::UsdGeomMesh& m) { mujoco::WriteCylinderMesh(m, 12, 12, 1, 2, 3); }, 197, 936, "vertex",
              { -1, -2, -1.5f }, { 1, 2, 1.5f } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            WrittenMesh written;
            c.write(written.mesh);
            EXPECT_EQ(c.points, written.Points().size());
            const pxr::VtIntArray indices = written.Indices();
            ASSERT_EQ(c.indices, indices.size());
            EXPECT_EQ(c.indices / 3, written.Counts().size());
            EXPECT_EQ(3, written.Counts()[0]);
            const pxr::VtVec3fArray extent = written.Extent();
            ASSERT_EQ(2u, extent.size());
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(c.low[axis], extent[0][axis], 1e-4f) << axis;
                EXPECT_NEAR(c.high[axis], extent[1][axis], 1e-4f) << axis;
            }
            bool doubleSided = false;
            written.mesh.GetDoubleSidedAttr().Get(&doubleSided);
            EXPECT_TRUE(doubleSided);
            EXPECT_EQ(c.interpolation, written.St().GetInterpolation().GetString());
            pxr::VtVec2fArray st;
            written.St().Get(&st);
            // Vertex interpolation needs one st per point, faceVarying one per face corner.
            EXPECT_EQ(std::string(c.interpolation) == "vertex" ? c.points : c.indices, st.size());
        }
        WrittenMesh plane;
        mujoco::WritePlaneMesh(plane.mesh, 4, 6);
        const pxr::VtIntArray planeIndices = plane.Indices();
        EXPECT_EQ((std::vector<int>{ 3, 2, 1, 2, 0, 1 }), std::vector<int>(planeIndices.begin(), planeIndices.end()));
        EXPECT_EQ(pxr::GfVec3f(-2, 3, 0), plane.Points()[0]);
    }

    TEST(MjcfPrimitiveMeshPrims, HfieldPrimIsScaledAndFaceVarying)
    {
        const std::vector<float> elevation{ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
        ImportConfig config;
        config.units_per_meter = 2.0f;
        WrittenMesh written;
        // The row count 2 stands before the four sizes 2, 3, 10, 5 and the column count 3 after
        // them.
        const pxr::UsdGeomMesh mesh =
            mujoco::CreateHfieldMeshPrim(written.stage, pxr::SdfPath("/h"), config, elevation, 2, 2, 3, 10, 5, 3);
        // Points the accessors at the new prim in place of the default "/m".
        written.mesh = mesh;
        const pxr::VtVec3fArray points = written.Points();
        // The 12 surface vertices come first and the 48 of the skirt follow. Positions are scaled
        // by units_per_meter: the skirt's first corner (-2, -3, -5) becomes (-4, -6, -10) at index
        // 12.
        ASSERT_EQ(60u, points.size());
        EXPECT_EQ(pxr::GfVec3f(0, -6, 10), points[0]);
        EXPECT_EQ(pxr::GfVec3f(-4, -6, -10), points[12]);
        const pxr::VtIntArray indices = written.Indices();
        ASSERT_EQ(60u, indices.size());
        EXPECT_EQ(59, indices[59]);
        EXPECT_EQ(20u, written.Counts().size());
        EXPECT_EQ("faceVarying", mesh.GetNormalsInterpolation().GetString());
        pxr::VtVec3fArray normals;
        mesh.GetNormalsAttr().Get(&normals);
        // One normal per face corner: the surface's face up, the skirt's follow.
        ASSERT_EQ(60u, normals.size());
        EXPECT_GT(normals[0][2], 0.5f);
        EXPECT_EQ(pxr::GfVec3f(1, 0, 0), normals[12]);
        EXPECT_EQ("faceVarying", written.St().GetInterpolation().GetString());
        // Unlike the filled primitives above, the height field prim is expected to have no
        // authored extent.
        EXPECT_FALSE(mesh.GetExtentAttr().HasAuthoredValue());
    }
} // namespace
