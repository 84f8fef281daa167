// The post-processing pass end to end: level prims beside every mesh, their
// reduced triangle counts, UVs and material binding, split mesh files, and
// the checks that fail a file.

#include <Common/FatalError.h>
#include <Common/MeshProcess/LodMeshContext.h>
#include <Common/StageProcess.h>

#include "MeshFixtures.h"
#include "TestStageFolder.h"

#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usdGeom/subset.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <iostream>

namespace
{
    using namespace pxr;
    namespace fs = std::filesystem;

    // In level order, so a position in this list is also the index into the counts collected from
    // it. The first four are the full mesh and its simplified forms, the last two are hulls.
    const char* const kLevels[] = { "_lod0", "_lod1", "_lod2", "_lod3", "_lod4", "_lod5" };

    // The options are filled by position: the third turns level generation on, the fourth extends
    // it to split mesh files, and the last is the triangle count below which a component counts as
    // small. A field added in front of these would shift the values.
    UsdImport::StageProcessOptions LodOptions(bool split = false)
    {
        return UsdImport::StageProcessOptions{ false, 0, true, split, 512 };
    }

    // Levels are siblings of their source, so the suffix is appended to the path text: /cube
    // becomes /cube_lod0. A path without a prim gives an invalid mesh that converts to false,
    // which the tests use to check for absence too.
    UsdGeomMesh Level(const UsdStageRefPtr& stage, const std::string& meshPath, const char* suffix)
    {
        return UsdGeomMesh(stage->GetPrimAtPath(SdfPath(meshPath + suffix)));
    }

    // Divides the corner count by three, so the result only holds for meshes made wholly of
    // triangles, as the levels are.
    std::size_t TriangleCount(const UsdGeomMesh& mesh)
    {
        VtIntArray indices;
        mesh.GetFaceVertexIndicesAttr().Get(&indices);
        return indices.size() / 3;
    }

    // A flat grid of n x n quads split into triangles, the last `missing` triangles left out.
    UsdGeomMesh DefineGrid(const UsdStageRefPtr& stage, const std::string& path, int n, int missing)
    {
        VtVec3fArray points;
        for (int j = 0; j <= n; ++j)
        {
            for (int i = 0; i <= n; ++i)
            {
                points.push_back(GfVec3f(static_cast<float>(i), static_cast<float>(j), 0.0f));
            }
        }
        VtIntArray counts;
        VtIntArray indices;
        for (int j = 0; j < n; ++j)
        {
            for (int i = 0; i < n; ++i)
            {
                // Lower left point of the quad. Each row has n + 1 points, so with n = 16 the quad
                // at i = 2, j = 1 starts at 1 * 17 + 2 = 19.
                const int a = j * (n + 1) + i;
                // Both triangles share the diagonal from a to a + n + 2 and run counter-clockwise
                // seen from +z, so the grid has one consistent orientation.
                for (const std::array<int, 3>& t : { std::array<int, 3>{ a, a + 1, a + n + 2 }, std::array<int, 3>{ a, a + n + 2, a + n + 1 } })
                {
                    counts.push_back(3);
                    for (int index : t)
                    {
                        indices.push_back(index);
                    }
                }
            }
        }
        // One count and three indices go for each triangle left out. For n = 16 and one missing,
        // 512 counts become 511 and 1536 indices become 1533; the points all stay.
        counts.resize(counts.size() - missing);
        indices.resize(indices.size() - 3 * missing);
        return UsdImportTest::DefineMesh(stage, path, points, counts, indices);
    }

    class StageProcessTest : public UsdImportTest::TestStageFolder
    {
    };

    TEST_F(StageProcessTest, LevelsReduceTrianglesAndKeepUvsAndMaterial)
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(Path("robot.usda").string());
        UsdGeomXform::Define(stage, SdfPath("/rootPrim"));
        UsdGeomXform::Define(stage, SdfPath("/rootPrim/link"));
        const UsdGeomMesh body = UsdImportTest::DefineSphere(stage, "/rootPrim/link/body", 24, 48, 0.5f);
        // Differs from the schema's default of false, so a level that reads true must have had the
        // value copied to it.
        body.CreateDoubleSidedAttr().Set(true);
        const UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/rootPrim/Looks/material_red"));
        // Bound on the mesh itself. No ancestor has a binding, so a level can't inherit this
        // material and has to be given its own.
        UsdShadeMaterialBindingAPI::Apply(body.GetPrim()).Bind(material);

        EXPECT_TRUE(UsdImport::RunOnStage(stage, LodOptions()));

        // Six siblings, written in order after the source mesh.
        std::vector<std::string> children;
        for (const UsdPrim& child : stage->GetPrimAtPath(SdfPath("/rootPrim/link")).GetAllChildren())
        {
            children.push_back(child.GetName().GetString());
        }
        // Compares the complete child list, so a missing, extra or misplaced prim fails here.
        EXPECT_EQ(children, (std::vector<std::string>{ "body", "body_lod0", "body_lod1", "body_lod2", "body_lod3", "body_lod4", "body_lod5" }));

        std::vector<std::size_t> counts;
        for (const char* suffix : kLevels)
        {
            const UsdGeomMesh level = Level(stage, "/rootPrim/link/body", suffix);
            ASSERT_TRUE(level) << suffix;
            counts.push_back(TriangleCount(level));
            VtIntArray faceCounts;
            level.GetFaceVertexCountsAttr().Get(&faceCounts);
            // An array with one 3 per triangle: every face must be a triangle, and the face count
            // must agree with the index count that TriangleCount divides.
            EXPECT_EQ(faceCounts, VtIntArray(counts.back(), 3)) << suffix;
            VtVec2fArray st;
            ASSERT_TRUE(UsdGeomPrimvarsAPI(level.GetPrim()).GetPrimvar(TfToken("st")).Get(&st)) << suffix;
            // One coordinate pair per face corner rather than per point, so that points on a seam
            // can carry different values in different faces.
            EXPECT_EQ(st.size(), 3 * counts.back()) << suffix;
            EXPECT_EQ(UsdShadeMaterialBindingAPI(level.GetPrim()).ComputeBoundMaterial().GetPath(), material.GetPath()) << suffix;
            bool doubleSided = false;
            EXPECT_TRUE(level.GetDoubleSidedAttr().Get(&doubleSided) && doubleSided) << suffix;
            TfToken scheme;
            level.GetSubdivisionSchemeAttr().Get(&scheme);
            // Without this token USD falls back to Catmull-Clark subdivision, and a renderer could
            // smooth and refine the reduced mesh again.
            EXPECT_EQ(scheme, TfToken("none"));
        }
        // 48 triangles at each pole and 22 bands of 48 quads between them: 96 + 22 * 96 = 2208 = 2
        // * 48 * 23. The full level therefore loses nothing.
        EXPECT_EQ(counts[0], 2u * 48 * 23);
        // Each simplified level holds at most about half of the one before.
        EXPECT_LE(counts[1], counts[0] * 55 / 100);
        // The bounds follow from the previous level's real count. With 2208 triangles at the start
        // they are at most 1214, then 667, then 366.
        EXPECT_LE(counts[2], counts[1] * 55 / 100);
        EXPECT_LE(counts[3], counts[2] * 55 / 100);
        // The upper bounds alone would also accept a level with nothing left in it.
        EXPECT_GT(counts[3], 0u);
        // The sphere is its own hull: every point stays on it.
        EXPECT_EQ(counts[4], counts[0]);
        // A closed triangulated hull of V points has 2V - 4 triangles. The sphere's 23 rings of 48
        // points and two poles are 1106 points, which gives 2208 again, so a single lost point
        // would change the count.
        EXPECT_EQ(counts[5], counts[0]);
        std::cout << "level triangles:";
        for (std::size_t c : counts)
        {
            std::cout << ' ' << c;
        }
        std::cout << std::endl;

        // The simplified sphere stays a sphere: every point keeps close to the radius.
        for (const char* suffix : { "_lod3", "_lod4", "_lod5" })
        {
            VtVec3fArray points;
            Level(stage, "/rootPrim/link/body", suffix).GetPointsAttr().Get(&points);
            for (const GfVec3f& p : points)
            {
                // The sphere is centred on the origin, so the length of a point is its radius. The
                // tolerance is 2 percent of 0.5.
                EXPECT_NEAR(p.GetLength(), 0.5f, 0.01f) << suffix;
            }
        }

        ASSERT_TRUE(stage->Save());
        EXPECT_EQ(IndependentReaderErrors({ Path("robot.usda") }), "");
    }

    TEST_F(StageProcessTest, SmallComponentsKeepTheirGeometryUntilTheLastLevel)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        // A unit cube: six sides of two triangles, all small; no UVs.
        const VtVec3fArray corners{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
        // Six quads, so the levels must also triangulate: 6 * 2 = 12 triangles. No texture
        // coordinates are given, which the checks on "st" below rely on.
        const UsdGeomMesh cube = UsdImportTest::DefineMesh(stage, "/cube", corners, { 4, 4, 4, 4, 4, 4 },
                                                           { 0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 2, 3, 7, 6, 1, 2, 6, 5, 0, 4, 7, 3 });
        // Only a subset has a material: the levels, bound as a whole or not at all, get none.
        const UsdGeomSubset top = UsdGeomSubset::CreateGeomSubset(cube, TfToken("top"), UsdGeomTokens->face, { 1 });
        UsdShadeMaterialBindingAPI::Apply(top.GetPrim()).Bind(UsdShadeMaterial::Define(stage, SdfPath("/Looks/top")));
        // Flat grids of 512 triangles (large) and 511 (small).
        DefineGrid(stage, "/large", 16, 0);
        DefineGrid(stage, "/small", 16, 1);
        UsdImport::RunOnStage(stage, LodOptions());

        // Leaves out _lod5 because it behaves differently: up to _lod4 a small component is passed
        // through as it is, while the last level replaces the whole mesh by its hull.
        for (const char* suffix : { "_lod0", "_lod1", "_lod2", "_lod3", "_lod4" })
        {
            EXPECT_EQ(TriangleCount(Level(stage, "/cube", suffix)), 12u) << suffix;
            EXPECT_EQ(TriangleCount(Level(stage, "/small", suffix)), 511u) << suffix;
            // Without UVs only the hull levels get texture coordinates.
            EXPECT_FALSE(UsdGeomPrimvarsAPI(Level(stage, "/cube", suffix).GetPrim()).HasPrimvar(TfToken("st"))) << suffix;
        }
        VtVec3fArray cubeHull;
        Level(stage, "/cube", "_lod5").GetPointsAttr().Get(&cubeHull);
        // The sides meet in shared corners again: a hull built from them separately, without
        // merging equal points, would have more than 8.
        EXPECT_EQ(cubeHull.size(), 8u);
        EXPECT_EQ(TriangleCount(Level(stage, "/cube", "_lod5")), 12u);
        // Spherical coordinates about the hull's centre (0.5, 0.5, 0.5).
        VtVec2fArray st;
        VtIntArray hullIndices;
        ASSERT_TRUE(UsdGeomPrimvarsAPI(Level(stage, "/cube", "_lod5").GetPrim()).GetPrimvar(TfToken("st")).Get(&st));
        Level(stage, "/cube", "_lod5").GetFaceVertexIndicesAttr().Get(&hullIndices);
        // Must hold before the loop, which uses one index k for both arrays.
        ASSERT_EQ(st.size(), hullIndices.size());
        std::size_t originCorners = 0;
        for (std::size_t k = 0; k < st.size(); ++k)
        {
            // An exact comparison, so the hull has to pass the source coordinates through
            // unrounded.
            if (cubeHull[static_cast<std::size_t>(hullIndices[k])] == GfVec3f(0, 0, 0))
            {
                ++originCorners;
                // The corner (0, 0, 0) lies at (-0.5, -0.5, -0.5) from the centre; scaled to
                // length one, each component is -1 / sqrt(3), about -0.577.
                const double c = -1.0 / std::sqrt(3.0);
                // atan2 of two equal negative values is -135 degrees, which is -0.375 of a full
                // turn; adding 0.5 moves it into the range 0 to 1 and gives 0.125. The second
                // coordinate is -0.577 * 0.5 + 0.5, about 0.211.
                EXPECT_NEAR(st[k][0], std::atan2(c, c) / 6.2831852 + 0.5, 1e-6);
                EXPECT_NEAR(st[k][1], c * 0.5 + 0.5, 1e-6);
            }
        }
        // Without this the test would pass when no corner matched and the loop compared nothing.
        EXPECT_GT(originCorners, 0u);
        for (const char* suffix : kLevels)
        {
            // Looks for the relationship itself, so even an empty binding written on a level would
            // be noticed.
            EXPECT_FALSE(Level(stage, "/cube", suffix).GetPrim().HasRelationship(TfToken("material:binding"))) << suffix;
        }

        EXPECT_EQ(TriangleCount(Level(stage, "/large", "_lod0")), 512u);
        // 512 triangles are not below the limit of 512, so this grid is simplified, while the one
        // with 511 keeps its count in the loop above.
        EXPECT_LT(TriangleCount(Level(stage, "/large", "_lod1")), 512u);
        EXPECT_LT(TriangleCount(Level(stage, "/large", "_lod4")), 512u); // its (flat) hull
        // Starts as true so that the check below only passes if Get really writes false.
        bool doubleSided = true;
        // The source has no authored value, so none may be written on the level; reading it then
        // gives the schema's default.
        EXPECT_FALSE(Level(stage, "/cube", "_lod0").GetDoubleSidedAttr().HasAuthoredValue());
        EXPECT_TRUE(Level(stage, "/cube", "_lod0").GetDoubleSidedAttr().Get(&doubleSided) && !doubleSided);
    }

    // Calls the reading and segmenting steps directly instead of RunOnStage, because the flags
    // belong to the context and are not written to the stage.
    TEST_F(StageProcessTest, SmallFlagsCompareTriangleCountsWithAnyLimit)
    {
        // The cube's sides have two triangles each; a side is small below the limit,
        // also for limits whose triple does not fit 64 bits.
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        const VtVec3fArray corners{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
        const UsdGeomMesh cube = UsdImportTest::DefineMesh(stage, "/cube", corners, { 4, 4, 4, 4, 4, 4 },
                                                           { 0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 2, 3, 7, 6, 1, 2, 6, 5, 0, 4, 7, 3 });
        struct Case
        {
            uint64_t limit;
            bool small;
        };
        // The limits 2 and 3 pin the comparison down as strictly below. The next ones guard
        // against comparing a side's 6 indices with three times the limit: in 64 bits, 3 *
        // 0x5555555555555556 wraps to 2 and 3 * 0xAAAAAAAAAAAAAAAB wraps to 1, so the sides would
        // wrongly count as large.
        for (const Case& c : { Case{ 0, false }, Case{ 2, false }, Case{ 3, true }, Case{ 512, true },
                               Case{ 0x5555555555555556ull, true }, Case{ 0xAAAAAAAAAAAAAAABull, true }, Case{ ~0ull, true } })
        {
            UsdImport::StageProcessOptions options = LodOptions();
            options.lodMinTriangleCount = c.limit;
            UsdImport::LodMeshContext context;
            // The mesh has to be read before it can be segmented. A new context for each limit
            // keeps flags of the previous case out of this one.
            context.ReadMesh(cube);
            context.SegmentMesh(options);
            // One flag per side of the cube. Stopping here matters, since the loop would pass
            // without checking anything if the list were empty.
            ASSERT_EQ(context.smallFlags.size(), 6u);
            for (bool flag : context.smallFlags)
            {
                EXPECT_EQ(flag, c.small) << c.limit;
            }
        }
    }

    TEST_F(StageProcessTest, NothingHappensWithoutLevelGeneration)
    {
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdImportTest::DefineSphere(stage, "/body", 8, 8, 1.0f);
        // The exported text holds everything authored, so comparing it finds any change and not
        // just added levels.
        std::string before;
        stage->ExportToString(&before);
        // The first set turns on everything except level generation, the second uses the defaults.
        // So neither the other options nor a default-constructed set may touch the stage.
        for (const UsdImport::StageProcessOptions& options :
             { UsdImport::StageProcessOptions{ true, 7, false, true, 512 }, UsdImport::StageProcessOptions{} })
        {
            // Having nothing to do counts as success.
            EXPECT_TRUE(UsdImport::RunOnStage(stage, options));
            std::string after;
            stage->ExportToString(&after);
            EXPECT_EQ(after, before);
        }
    }

    // Uses try and catch instead of a throw macro because both the text and the concrete type of
    // the exception are checked.
    TEST_F(StageProcessTest, NullStageFailsWithTheCheckText)
    {
        try
        {
            UsdImport::RunOnStage(nullptr, LodOptions());
            // Only reached when nothing was thrown. FAIL records the failure and returns, it does
            // not throw, so the handler below never sees it.
            FAIL() << "no exception";
        }
        catch (const std::exception& e)
        {
            // Prefix and message are joined without a space; the comparison is exact, so a change
            // to either shows up here.
            EXPECT_STREQ(e.what(), "Assert failed.stage is nullptr");
            // The exception is caught by its standard base class, so the cast is what proves the
            // concrete type.
            EXPECT_NE(dynamic_cast<const UsdImport::FatalError*>(&e), nullptr);
        }
    }

    TEST_F(StageProcessTest, MeshesInSplitFilesGetTheirLevelsThereOnce)
    {
        fs::create_directories(Path("robot/meshes"));
        {
            UsdStageRefPtr part = UsdStage::CreateNew(Path("robot/meshes/hand.usda").string());
            const UsdGeomXform root = UsdGeomXform::Define(part, SdfPath("/hand"));
            // The payloads added below name only the file, so they need a default prim to lead to.
            part->SetDefaultPrim(root.GetPrim());
            UsdImportTest::DefineSphere(part, "/hand/palm", 6, 8, 1.0f);
            UsdImportTest::DefineSphere(part, "/hand/finger", 6, 8, 0.2f);
            ASSERT_TRUE(part->Save());
        }
        UsdStageRefPtr stage = UsdStage::CreateNew(Path("robot.usda").string());
        UsdGeomXform::Define(stage, SdfPath("/robot"));
        // Two prims load the same file. Its meshes are met twice while walking the stage but must
        // get their levels only once, in the file they are defined in.
        for (const char* geom : { "/robot/left", "/robot/right" })
        {
            UsdGeomXform::Define(stage, SdfPath(geom));
            UsdGeomXform mount = UsdGeomXform::Define(stage, SdfPath(geom).AppendChild(TfToken("mount")));
            mount.GetPrim().GetPayloads().AddPayload("robot/meshes/hand.usda");
        }
        // A local mesh next to them.
        UsdImportTest::DefineSphere(stage, "/robot/base", 6, 8, 1.0f);

        // Without split output the referenced file is neither opened nor changed.
        UsdImport::RunOnStage(stage, LodOptions(false));
        EXPECT_TRUE(Level(stage, "/robot/base", "_lod0"));
        EXPECT_FALSE(Level(UsdStage::Open(Path("robot/meshes/hand.usda").string()), "/hand/palm", "_lod0"));
        stage->RemovePrim(SdfPath("/robot/base_lod0"));

        // With split output the levels are written to hand.usda. The composed stage then shows
        // them under both mounts through the payload, which is why the check for the main stage
        // further down asks its root layer for authored prims instead of asking the stage.
        UsdImport::RunOnStage(stage, LodOptions(true));
        UsdStageRefPtr saved = UsdStage::Open(Path("robot/meshes/hand.usda").string());
        ASSERT_TRUE(saved);
        // Both meshes of the file are checked, so processing must not stop at the first one it
        // finds there.
        for (const char* suffix : kLevels)
        {
            EXPECT_TRUE(Level(saved, "/hand/palm", suffix)) << suffix;
            EXPECT_TRUE(Level(saved, "/hand/finger", suffix)) << suffix;
        }
        // The main stage gets no levels for the payload's meshes.
        EXPECT_FALSE(stage->GetRootLayer()->GetPrimAtPath(SdfPath("/robot/left/mount/palm_lod0")));
        EXPECT_EQ(IndependentReaderErrors({ Path("robot/meshes/hand.usda") }), "");
    }

    TEST_F(StageProcessTest, LargeMeshIsProcessedQuickly)
    {
        // Timed against a quarter of the triangles rather than a clock: a quadratic pass takes 16 times as long
        // for 4 times the triangles, a sanitizer build on a busy machine only slows both alike.
        double quarterSeconds = 0.0;
        {
            UsdStageRefPtr quarter = UsdStage::CreateInMemory();
            // Half the rings and half the segments of the sphere below, hence about a quarter of
            // its triangles: 2 * 160 * 79 = 25280.
            UsdImportTest::DefineSphere(quarter, "/body", 80, 160, 1.0f); // 25280 triangles
            const auto start = std::chrono::steady_clock::now();
            UsdImport::RunOnStage(quarter, LodOptions());
            quarterSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        const UsdGeomMesh body = UsdImportTest::DefineSphere(stage, "/body", 160, 320, 1.0f); // 101760 triangles
        const auto start = std::chrono::steady_clock::now();
        UsdImport::RunOnStage(stage, LodOptions());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "25k triangles: " << quarterSeconds << " s, 100k triangles: " << seconds << " s, levels:";
        for (const char* suffix : kLevels)
        {
            std::cout << ' ' << TriangleCount(Level(stage, "/body", suffix));
        }
        std::cout << std::endl;
        // The fastest way to be quick would be to drop triangles, so the counts are checked along
        // with the time.
        EXPECT_EQ(TriangleCount(Level(stage, "/body", "_lod0")), 101760u);
        // Three halvings of 101760 would leave 12720; the bound of 16960 allows for levels that
        // stop a little short of half.
        EXPECT_LE(TriangleCount(Level(stage, "/body", "_lod3")), 101760u / 6);
        // Four times the triangles should take about four times as long. A factor of 8 lies
        // between that and the 16 of a quadratic pass, and the extra second absorbs timer noise
        // when the smaller run is very short.
        EXPECT_LT(seconds, 8.0 * quarterSeconds + 1.0);
    }

    // Reads the positions, texture coordinates and triangles of an OBJ file (v, vt and f lines).
    UsdGeomMesh DefineObjMesh(const UsdStageRefPtr& stage, const std::string& path, const fs::path& file)
    {
        std::ifstream in(file);
        VtVec3fArray points;
        std::vector<GfVec2f> texture;
        VtIntArray counts;
        VtIntArray indices;
        VtVec2fArray uvs;
        std::string line;
        // Lines of other kinds, such as comments and normals, match none of the branches and are
        // skipped.
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "v")
            {
                GfVec3f p;
                fields >> p[0] >> p[1] >> p[2];
                points.push_back(p);
            }
            else if (kind == "vt")
            {
                GfVec2f t;
                fields >> t[0] >> t[1];
                texture.push_back(t);
            }
            else if (kind == "f")
            {
                std::string corner;
                int n = 0;
                while (fields >> corner)
                {
                    const std::size_t slash = corner.find('/');
                    // OBJ counts from 1 and USD from 0. Without a slash, substr takes the whole
                    // corner: "7" and "7/3" both give point 6.
                    indices.push_back(std::stoi(corner.substr(0, slash)) - 1);
                    // stoi stops at the first character that is no digit, so in "7/3/5" the part
                    // after the first slash gives 3 and the normal is ignored. 0 marks a corner
                    // without a texture index.
                    const int t = slash == std::string::npos ? 0 : std::stoi(corner.substr(slash + 1));
                    // Corners without a texture index still add an entry, since face-varying
                    // values need exactly one per corner.
                    uvs.push_back(t > 0 ? texture[static_cast<std::size_t>(t - 1)] : GfVec2f(0.0f, 0.0f));
                    ++n;
                }
                // Faces keep their own number of corners; splitting them into triangles is left to
                // the code under test.
                counts.push_back(n);
            }
        }
        UsdGeomMesh mesh = UsdImportTest::DefineMesh(stage, path, points, counts, indices);
        UsdImportTest::AddUvs(mesh, "st", UsdGeomTokens->faceVarying, uvs);
        return mesh;
    }

    TEST_F(StageProcessTest, ModelMeshFromTheSampleModels)
    {
        const fs::path file = "/usr/share/mujoco/model/mug/mug.obj";
        // The model comes from an optional package, so the test is skipped rather than failed
        // where it is missing.
        if (!fs::exists(file))
        {
            GTEST_SKIP() << file << " is not installed (libmujoco-samples)";
        }
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        DefineObjMesh(stage, "/mug", file);
        const auto start = std::chrono::steady_clock::now();
        UsdImport::RunOnStage(stage, LodOptions());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<std::size_t> counts;
        for (const char* suffix : kLevels)
        {
            counts.push_back(TriangleCount(Level(stage, "/mug", suffix)));
        }
        std::cout << "mug: " << seconds << " s, levels:";
        for (std::size_t c : counts)
        {
            std::cout << ' ' << c;
        }
        std::cout << std::endl;
        // A guard on the input too: a file read only in part would give a small mesh, and the
        // comparisons below would mean little.
        EXPECT_GT(counts[0], 20000u);
        EXPECT_LT(counts[1], counts[0]);
        EXPECT_LT(counts[2], counts[1]);
        EXPECT_LT(counts[3], counts[2]);
        // The hull of the whole mug closes over its inside and the handle's opening, so it needs
        // fewer triangles than the model.
        EXPECT_LT(counts[5], counts[0]);
        EXPECT_LT(seconds, 60.0);
    }

    // The tube's 512 triangles reach the limit and are simplified, while the cap's 64 stay as they
    // are. If the tube dropped rim points on its own, its border would cut corners that the cap
    // still follows, and gaps would open between them.
    TEST_F(StageProcessTest, SimplifiedComponentsStillMeetAlongCurvedCuts)
    {
        // A tube of 64 x 4 quads (512 triangles) with a flat cap: the cap's rim is a sharp, curved cut.
        const int segments = 64;
        const int rows = 4;
        const double pi = 3.14159265358979323846;
        VtVec3fArray points;
        for (int r = 0; r <= rows; ++r)
        {
            for (int s = 0; s < segments; ++s)
            {
                // Ring r holds the points r * 64 to r * 64 + 63, at radius 1 and height r / 4.
                points.push_back(GfVec3f(static_cast<float>(std::cos(2 * pi * s / segments)),
                                         static_cast<float>(std::sin(2 * pi * s / segments)), static_cast<float>(r) / rows));
            }
        }
        points.push_back(GfVec3f(0, 0, 1));
        VtIntArray counts;
        VtIntArray indices;
        for (int r = 0; r < rows; ++r)
        {
            for (int s = 0; s < segments; ++s)
            {
                counts.push_back(4);
                // The modulo closes the tube: for s = 63 the next point is 0 of the same ring, so
                // there is no seam with doubled points that could count as a border.
                for (int index : { r * segments + s, r * segments + (s + 1) % segments, (r + 1) * segments + (s + 1) % segments,
                                   (r + 1) * segments + s })
                {
                    indices.push_back(index);
                }
            }
        }
        for (int s = 0; s < segments; ++s)
        {
            counts.push_back(3);
            // The cap reuses the tube's top ring, points 256 to 319, so in the source the rim is
            // stored once and only the angle between the faces separates the two components.
            indices.push_back(rows * segments + s);
            indices.push_back(rows * segments + (s + 1) % segments);
            // The centre was added last and has index 320.
            indices.push_back(static_cast<int>(points.size()) - 1);
        }
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdImportTest::DefineMesh(stage, "/tube", points, counts, indices);
        UsdImport::RunOnStage(stage, LodOptions());

        for (const char* suffix : { "_lod1", "_lod2", "_lod3" })
        {
            const UsdGeomMesh level = Level(stage, "/tube", suffix);
            // Makes sure that something was simplified at all; an untouched tube would keep its
            // rim trivially.
            EXPECT_LT(TriangleCount(level), TriangleCount(Level(stage, "/tube", "_lod0"))) << suffix;
            VtVec3fArray levelPoints;
            level.GetPointsAttr().Get(&levelPoints);
            // Both the cap and the tube keep every rim point.
            std::size_t rim = 0;
            for (const GfVec3f& p : levelPoints)
            {
                // Picks points at height 1 that are farther than 1 from the origin: a rim point
                // has length sqrt(2), about 1.414, while the cap's centre has length 1 and is left
                // out.
                rim += std::abs(p[2] - 1.0f) < 1e-4f && p.GetLength() > 1.0f ? 1 : 0;
            }
            // Each component brings its own copy of the rim, so 64 points are counted twice, 128
            // in all. A smaller number means that one side lost a point the other may still have.
            EXPECT_EQ(rim, 2u * segments) << suffix;
        }
    }
} // namespace
