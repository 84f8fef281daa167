// Mesh reading: topology readers, UV primvar candidates and UV sets, material
// subsets with their warnings, and triangulation into the level-of-detail context.

#include <Common/Convert/Mesh/MeshConvertUtil.h>
#include <Common/MeshProcess/LodMeshContext.h>

#include "Common/MeshFixtures.h"
#include "Common/RecordingTrace.h"

#include <pxr/usd/usdGeom/subset.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <gtest/gtest.h>

namespace
{
    using namespace pxr;
    using UsdImportTest::AddUvs;
    using UsdImportTest::DefineMesh;

    // A unit square with its corners in counter-clockwise order seen from +Z. Tests refer to the
    // points by index: 0 is the origin and 2 the opposite corner.
    const VtVec3fArray kQuadPoints{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };

    // Copies into standard types so that gtest can compare and print whole lists. The comparison
    // is exact, which works because the test values, such as 0.25 and 0.75, have exact float
    // representations.
    std::vector<std::pair<float, float>> Pairs(const VQStd::vector<VQ::Vector2>& uvs)
    {
        std::vector<std::pair<float, float>> out;
        for (const VQ::Vector2& uv : uvs)
        {
            out.emplace_back(uv.GetX(), uv.GetY());
        }
        return out;
    }

    // The stage and the trace recorder are new for each test. Tests that expect a message read it
    // from m_trace; those that cause several phases of messages clear it in between.
    class MeshConvertUtilTest : public ::testing::Test
    {
    protected:
        UsdStageRefPtr m_stage = UsdStage::CreateInMemory();
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(MeshConvertUtilTest, TriangleMeshTestCountsCornersOfFourOrMore)
    {
        struct Case
        {
            VtIntArray counts;
            bool triangles;
        };
        // A face of two corners does not stop a mesh from counting as triangles, and neither does
        // an empty list; a single face of four or more does. The index list is the same for every
        // case and often does not fit the counts, so the answer depends on the counts alone.
        const Case cases[] = { { { 3, 3 }, true }, { { 3, 4 }, false }, { { 3, 2 }, true }, { {}, true }, { { 5 }, false } };
        int i = 0;
        for (const Case& c : cases)
        {
            const UsdGeomMesh mesh = DefineMesh(m_stage, "/M" + std::to_string(i++), kQuadPoints, c.counts, { 0, 1, 2, 0, 2, 3 });
            // The counter was already advanced when the path was built, so the number printed on
            // failure is one more than the one in the path: case /M0 reports 1.
            EXPECT_EQ(UsdImport::IsTriangleMesh(mesh), c.triangles) << i;
        }
        const UsdGeomMesh bare = UsdGeomMesh::Define(m_stage, SdfPath("/Bare"));
        bare.CreateFaceVertexIndicesAttr().Set(VtIntArray{ 0, 1, 2, 2 });
        // Starts longer than the source and with other values, so the result shows that the copy
        // replaces the contents and shrinks the list from six entries to four instead of
        // appending.
        VQStd::vector<uint32_t> copied{ 7, 7, 7, 7, 7, 7 };
        UsdImport::CopyFaceVertexIndices(bare, copied);
        EXPECT_EQ(copied, (VQStd::vector<uint32_t>{ 0, 1, 2, 2 }));
        // This mesh has indices but no authored face counts or points. Missing attributes read as
        // empty lists and not as errors.
        EXPECT_TRUE(UsdImport::IsTriangleMesh(bare));
        EXPECT_TRUE(UsdImport::GetPoints(bare).empty());
    }

    TEST_F(MeshConvertUtilTest, UvPrimvarCandidates)
    {
        // Two triangles over four points: 6 corners, 2 faces.
        const UsdGeomMesh mesh = DefineMesh(m_stage, "/M", kQuadPoints, { 3, 3 }, { 0, 1, 2, 0, 2, 3 });
        const VtVec2fArray six(6, GfVec2f(0.5f, 0.5f));
        const VtVec2fArray four(4, GfVec2f(0.5f, 0.5f));
        // A candidate needs as many elements as its interpolation asks for: 6 for this
        // face-varying one, 4 for the vertex one below. The latter is a plain float2 array, so the
        // texture coordinate role is not required.
        AddUvs(mesh, "fv", UsdGeomTokens->faceVarying, six);
        AddUvs(mesh, "vtx", UsdGeomTokens->vertex, four, SdfValueTypeNames->Float2Array);
        // The constant and uniform primvars have sizes that fit, 1 and 2, and still are no
        // candidates: the interpolation itself rules them out. The double-precision one below also
        // has the right count, 4, and is left out for its type.
        AddUvs(mesh, "con", UsdGeomTokens->constant, VtVec2fArray(1));
        AddUvs(mesh, "uni", UsdGeomTokens->uniform, VtVec2fArray(2));
        AddUvs(mesh, "short", UsdGeomTokens->faceVarying, VtVec2fArray(5));
        AddUvs(mesh, "dbl", UsdGeomTokens->vertex, VtVec2fArray(4), SdfValueTypeNames->TexCoord2dArray);
        UsdGeomPrimvar indexed = AddUvs(mesh, "idx", UsdGeomTokens->faceVarying, VtVec2fArray(3));
        // For an indexed primvar the number of indices is what counts: 3 values with 6 indices fit
        // the 6 corners. In the next case the 6 values would fit, but its 3 indices do not.
        indexed.SetIndices(VtIntArray{ 0, 1, 2, 0, 2, 1 });
        UsdGeomPrimvar shortIndexed = AddUvs(mesh, "idxShort", UsdGeomTokens->faceVarying, six);
        shortIndexed.SetIndices(VtIntArray{ 0, 1, 2 });
        UsdGeomPrimvarsAPI(mesh.GetPrim()).CreatePrimvar(TfToken("novalue"), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->vertex);

        std::vector<UsdGeomPrimvar> candidates;
        UsdImport::GetUvPrimvars(mesh, candidates);
        std::vector<std::string> names;
        for (const UsdGeomPrimvar& p : candidates)
        {
            names.push_back(p.GetPrimvarName().GetString());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "fv", "vtx", "idx" }));
        EXPECT_TRUE(UsdImport::PrimvarSizeMatchesInterpolation(mesh, 1, UsdGeomTokens->constant));
        EXPECT_TRUE(UsdImport::PrimvarSizeMatchesInterpolation(mesh, 2, UsdGeomTokens->uniform));
        // An unknown interpolation never matches, even with a size equal to the number of points.
        EXPECT_FALSE(UsdImport::PrimvarSizeMatchesInterpolation(mesh, 4, TfToken("perCorner")));
    }

    TEST_F(MeshConvertUtilTest, UvSetsFaceVaryingAndPerPoint)
    {
        const UsdGeomMesh quad = DefineMesh(m_stage, "/Quad", kQuadPoints, { 4 }, { 0, 1, 2, 3 });
        // No UV primvar: one set "st" of zeros, per corner or per point.
        VQStd::vector<UsdImport::UvSet> sets;
        // The third argument selects one UV per corner, or one per point when false; the fourth
        // flips V to 1 - V.
        UsdImport::GetUvSets(sets, quad, true, false);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].name, "st");
        EXPECT_EQ(Pairs(sets[0].uvs), (std::vector<std::pair<float, float>>(4, { 0.0f, 0.0f })));

        // A vertex primvar expands per corner; an indexed face-varying one through its indices.
        AddUvs(quad, "map1", UsdGeomTokens->vertex, { { 0, 0 }, { 0.25f, 0.25f }, { 1, 1 }, { 0, 1 } });
        UsdGeomPrimvar indexed = AddUvs(quad, "map2", UsdGeomTokens->faceVarying, { { 0.5f, 0.5f }, { 0.75f, 0.25f } });
        indexed.SetIndices(VtIntArray{ 1, 0, 0, 1 });
        sets.clear();
        UsdImport::GetUvSets(sets, quad, true, true);
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[0].name, "map1");
        // With the flip on, (0.25, 0.25) becomes (0.25, 0.75). The U coordinate is never changed.
        EXPECT_EQ(Pairs(sets[0].uvs), (std::vector<std::pair<float, float>>{ { 0, 1 }, { 0.25f, 0.75f }, { 1, 0 }, { 0, 0 } }));
        EXPECT_EQ(sets[1].name, "map2");
        // Indices are resolved before the flip: index 1 picks (0.75, 0.25), which becomes (0.75,
        // 0.75), while (0.5, 0.5) flips onto itself.
        EXPECT_EQ(Pairs(sets[1].uvs), (std::vector<std::pair<float, float>>{ { 0.75f, 0.75f }, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.75f, 0.75f } }));

        // Per point: the face-varying set cannot be used; it is reported once and left empty.
        m_trace.Clear();
        sets.clear();
        UsdImport::GetUvSets(sets, quad, false, false);
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[0].uvs.size(), 4u);
        // The unusable set keeps its place in the list, so later sets do not move to another
        // position. Code that uses a set per point therefore has to check for an empty uvs list.
        EXPECT_TRUE(sets[1].uvs.empty());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Error: InterpolationError. UV's interpolation is faceVarying, which is not support" }));

        // The starting entry must be gone afterwards: the function replaces what the caller passes
        // in. The set returned is map1, here without the flip.
        VQStd::vector<VQ::Vector2> first{ VQ::Vector2(9.0f, 9.0f) };
        UsdImport::GetFirstUvSet(quad, true, false, first);
        EXPECT_EQ(Pairs(first), (std::vector<std::pair<float, float>>{ { 0, 0 }, { 0.25f, 0.25f }, { 1, 1 }, { 0, 1 } }));
    }

    TEST_F(MeshConvertUtilTest, IndexedPrimvarWithoutValuesGivesZeros)
    {
        const UsdGeomMesh quad = DefineMesh(m_stage, "/Quad", kQuadPoints, { 4 }, { 0, 1, 2, 3 });
        UsdGeomPrimvar empty = AddUvs(quad, "st", UsdGeomTokens->vertex, VtVec2fArray());
        // Four indices match the four points, so the size check can pass although there is no
        // value to look up. The result must be zeros for each corner and not a read past the end
        // of the empty array.
        empty.SetIndices(VtIntArray{ 0, 1, 2, 3 });
        VQStd::vector<UsdImport::UvSet> sets;
        UsdImport::GetUvSets(sets, quad, true, false);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(Pairs(sets[0].uvs), (std::vector<std::pair<float, float>>(4, { 0.0f, 0.0f })));
    }

    // Subsets are added to one mesh of five faces, then Read() fills m_materials and m_faces. The
    // mesh is built in a member initializer from m_stage, which works because base class members
    // are constructed first. Its points and indices carry no meaning: only the face count matters.
    class MaterialSubsetTest : public MeshConvertUtilTest
    {
    protected:
        UsdShadeMaterial Material(const char* name)
        {
            // Defining a path that already exists returns the same prim, so a name can be used
            // more than once in a test.
            return UsdShadeMaterial::Define(m_stage, SdfPath("/Looks").AppendChild(TfToken(name)));
        }
        UsdGeomSubset Subset(const char* name, const VtIntArray& faces, const char* material,
                             const TfToken& type = UsdGeomTokens->face)
        {
            UsdGeomSubset subset = UsdGeomSubset::CreateGeomSubset(m_mesh, TfToken(name), type, faces);
            // A null material leaves the subset without a binding, which is a case of its own and
            // differs from having no subset.
            if (material)
            {
                UsdShadeMaterialBindingAPI::Apply(subset.GetPrim()).Bind(Material(material));
            }
            return subset;
        }
        void Read()
        {
            // Only the material list is cleared. m_faces goes in with whatever the last read left
            // there, so for a mesh the called function has to size and fill it itself.
            m_materials.clear();
            UsdImport::GetUsdPrimMaterials(m_mesh.GetPrim(), m_materials, m_faces);
        }
        std::vector<std::string> MaterialNames() const
        {
            std::vector<std::string> names;
            for (const UsdImport::MeshMaterial& m : m_materials)
            {
                // The dash stands for an entry without a material, so it stays visible in the
                // compared list.
                names.push_back(m.material ? m.material.GetName().GetString() : "-");
            }
            return names;
        }

        // Five quads in a row.
        UsdGeomMesh m_mesh = DefineMesh(m_stage, "/World/M", VtVec3fArray(12), { 4, 4, 4, 4, 4 },
                                        { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3 });
        UsdImport::MeshMaterialList m_materials;
        // One value per face, an index into m_materials. Entry 0 is the mesh's own binding and
        // serves the faces that no subset claims.
        VQStd::vector<uint32_t> m_faces;
    };

    TEST_F(MaterialSubsetTest, WholeMeshBindingWithoutSubsets)
    {
        Read();
        // Even an unbound mesh gets an entry, so the zeros in the face list always have something
        // to refer to.
        EXPECT_EQ(MaterialNames(), std::vector<std::string>{ "-" });
        EXPECT_EQ(m_faces, (VQStd::vector<uint32_t>(5, 0)));

        UsdShadeMaterialBindingAPI::Apply(m_mesh.GetPrim()).Bind(Material("A"));
        Read();
        EXPECT_EQ(MaterialNames(), std::vector<std::string>{ "A" });
        EXPECT_EQ(m_materials[0].prim, m_mesh.GetPrim());
        EXPECT_FALSE(m_materials[0].subset);
    }

    // The unbound subset adds no entry and leaves face 4 at 0. Face 7 of "b" lies beyond the five
    // faces and is skipped without a warning. "empty" is bound but has no faces, so C never enters
    // the list. The faces end up as 1, 1, 2, 0, 0.
    TEST_F(MaterialSubsetTest, SubsetsGiveTheirFacesTheirEntries)
    {
        Subset("none", { 4 }, nullptr);
        Subset("a", { 0, 1 }, "A");
        Subset("b", { 2, 7 }, "B");
        Subset("empty", {}, "C");
        Read();
        EXPECT_EQ(MaterialNames(), (std::vector<std::string>{ "-", "A", "B" }));
        EXPECT_EQ(m_materials[1].subset.GetName(), TfToken("a"));
        EXPECT_EQ(m_faces, (VQStd::vector<uint32_t>{ 1, 1, 2, 0, 0 }));
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(MaterialSubsetTest, OverlapAndPointSubsetsAreReported)
    {
        Subset("a", { 0, 1 }, "A");
        // Faces 1 and 0 already belong to "a" and stay there; only face 2 goes to "b". Two faces
        // collide, but the overlap is reported once for the pair of subsets.
        Subset("b", { 1, 2, 0 }, "B");
        Subset("points", { 0 }, "C", UsdGeomTokens->point);
        Read();
        EXPECT_EQ(m_faces, (VQStd::vector<uint32_t>{ 1, 1, 2, 0, 0 }));
        EXPECT_EQ(m_trace.Warnings(),
                  (std::vector<std::string>{
                      "Warning: On prim /World/M, two subsets assign materials to the same face. Only the first assigned "
                      "material is available.",
                      "Warning: Unsupported UsdGeomSubset ElementType (point) in prim /World/M/points" }));
    }

    TEST_F(MaterialSubsetTest, PrimThatIsNoMeshKeepsItsFaceIndices)
    {
        const UsdPrim xform = m_stage->DefinePrim(SdfPath("/World/X"), TfToken("Xform"));
        VQStd::vector<uint32_t> faces{ 3, 3 };
        // A prim without faces still gets its one material entry, while the caller's face list is
        // left untouched: neither cleared nor resized.
        UsdImport::GetUsdPrimMaterials(xform, m_materials, faces);
        EXPECT_EQ(m_materials.size(), 1u);
        EXPECT_EQ(faces, (VQStd::vector<uint32_t>{ 3, 3 }));
    }

    TEST_F(MeshConvertUtilTest, ReadMeshPassesTrianglesThroughAndTriangulatesOtherFaces)
    {
        // Triangles only: taken as they are, one material index per face.
        const UsdGeomMesh triangles = DefineMesh(m_stage, "/T", kQuadPoints, { 3, 2, 3 }, { 0, 1, 2, 0, 1, 0, 2, 3 });
        UsdImport::LodMeshContext passThrough;
        passThrough.ReadMesh(triangles);
        // The mesh passes as triangles despite its face of two corners, and nothing is removed: 3
        // + 2 + 3 gives 8 indices, with 8 UVs and 3 material indices to match. The list length is
        // then no multiple of three.
        EXPECT_EQ(passThrough.indices, (VQStd::vector<uint32_t>{ 0, 1, 2, 0, 1, 0, 2, 3 }));
        EXPECT_EQ(passThrough.faceMaterialIndices.size(), 3u);
        EXPECT_EQ(passThrough.uvs.size(), 8u);
        EXPECT_EQ(passThrough.mesh.GetPrim(), triangles.GetPrim());

        // A triangle, a face of two corners, a quad and a pentagon, with a subset on the pentagon.
        const VtVec3fArray points{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 2, 0, 0 }, { 3, 1, 0 }, { 2, 2, 0 } };
        const UsdGeomMesh mixed =
            DefineMesh(m_stage, "/Mixed", points, { 3, 2, 4, 5 }, { 0, 1, 2, 0, 1, 0, 1, 2, 3, 1, 4, 5, 6, 2 });
        VtVec2fArray cornerUvs;
        // U stores the face-vertex position, so any output corner can be traced to its source.
        // Positions 0 to 2 are the triangle, 3 and 4 the face of two corners, 5 to 8 the quad and
        // 9 to 13 the pentagon. V is 0.5, which a flip would not change.
        for (int i = 0; i < 14; ++i)
        {
            cornerUvs.push_back(GfVec2f(static_cast<float>(i), 0.5f));
        }
        AddUvs(mixed, "st", UsdGeomTokens->faceVarying, cornerUvs);
        UsdGeomSubset subset = UsdGeomSubset::CreateGeomSubset(mixed, TfToken("pentagon"), UsdGeomTokens->face, { 3 });
        UsdShadeMaterialBindingAPI::Apply(subset.GetPrim()).Bind(UsdShadeMaterial::Define(m_stage, SdfPath("/Looks/P")));

        UsdImport::LodMeshContext context;
        context.ReadMesh(mixed);
        // The faces yield 1, 0, 2 and 3 triangles: a face of n corners gives n - 2, and the one
        // with two corners disappears.
        ASSERT_EQ(context.indices.size(), 3u * 6);
        // The quad splits along its first diagonal.
        EXPECT_EQ(std::vector<uint32_t>(context.indices.begin(), context.indices.begin() + 9),
                  (std::vector<uint32_t>{ 0, 1, 2, 0, 1, 2, 2, 3, 0 }));
        // After triangulation there is one material index per output triangle, taken from its
        // source face. The last three triangles come from the pentagon and use its subset's entry.
        EXPECT_EQ(context.faceMaterialIndices, (VQStd::vector<uint32_t>{ 0, 0, 0, 1, 1, 1 }));
        // Every corner keeps the UV of its source corner (face-varying position 5 onward for the quad).
        ASSERT_EQ(context.uvs.size(), context.indices.size());
        EXPECT_EQ(context.uvs[3].GetX(), 5.0f);
        // Output corner 6 starts the quad's second triangle (2, 3, 0). Its point 2 sits at
        // position 7, and corner 8 returns to point 0 at position 5.
        EXPECT_EQ(context.uvs[6].GetX(), 7.0f);
        EXPECT_EQ(context.uvs[8].GetX(), 5.0f);
        // The pentagon's corners: each UV names the face-vertex position its point came from.
        const VtIntArray faceVertexIndices = UsdImport::GetFaceVertexIndices(mixed);
        // How the pentagon is split is left open; what must hold is that index and UV agree. A U
        // of 10, for example, requires point index 4.
        for (std::size_t k = 9; k < context.uvs.size(); ++k)
        {
            const float position = context.uvs[k].GetX();
            // Points 1 and 2 are also used by the quad, at positions 6 and 7. The lower bound
            // makes sure the UV comes from the pentagon's own corners.
            EXPECT_GE(position, 9.0f);
            EXPECT_EQ(context.indices[k], static_cast<uint32_t>(faceVertexIndices[static_cast<std::size_t>(position)]));
        }
        // Points stay shared: 18 output corners still refer to the 7 original points.
        EXPECT_EQ(context.points.size(), points.size());
    }

    TEST_F(MeshConvertUtilTest, MalformedFaceCountsNeitherReserveBeyondTheMeshNorReadEarlierCorners)
    {
        // Counts that do not fit the index list: a face runs past its end, a
        // negative count has no corners, and the faces after them never read
        // the corners of earlier faces again.
        constexpr int kHuge = 2147483647;
        const VtVec3fArray points{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 3, 1, 0 } };
        struct Case
        {
            const char* name;
            VtIntArray counts;
            VtIntArray indices;
            std::vector<uint32_t> triangles;
            // The face-vertex position of each output corner. Every index list below counts up
            // from 0, so a position and the index found there are the same number, and the two
            // expected lists match.
            std::vector<uint32_t> corners;
        };
        // Each case catches a different slip. In the third, 3 + 2 * (2^31 - 1) is 2^32 + 1, which
        // wraps to 1 in 32 bits, so the last face would read corners 1, 2, 3 again. In the fourth,
        // adding -1 to the offset would start the last face at 3 instead of 4. Once a face runs
        // past the end, later faces yield nothing.
        const Case cases[] = {
            { "eight faces of 2^31 - 1 corners", VtIntArray(8, kHuge), { 0, 1, 2, 3 }, {}, {} },
            { "a huge face after a triangle", { 3, kHuge, 3 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2 }, { 0, 1, 2 } },
            { "two huge faces wrap no offset", { 3, kHuge, kHuge, 3 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2 }, { 0, 1, 2 } },
            { "a negative count has no corners", { 4, -1, 3 }, { 0, 1, 2, 3, 4, 5, 6 }, { 0, 1, 2, 2, 3, 0, 4, 5, 6 }, { 0, 1, 2, 2, 3, 0, 4, 5, 6 } },
            { "a very negative count", { 3, -kHuge, 3 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } },
        };
        for (const Case& c : cases)
        {
            // All cases use the same path, so both lists have to be authored anew each time.
            const UsdGeomMesh mesh = DefineMesh(m_stage, "/Malformed", points, c.counts, c.indices);
            VQStd::vector<uint32_t> triangles;
            VQStd::vector<uint32_t> faces;
            VQStd::vector<uint32_t> corners;
            UsdImport::TriangulateMesh(mesh, triangles, faces, corners);
            EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.end()), c.triangles) << c.name;
            EXPECT_EQ(std::vector<uint32_t>(corners.begin(), corners.end()), c.corners) << c.name;
            // Checks capacity because an oversized reservation does not show in the size. A face
            // of n corners needs 3 * (n - 2) output indices, less than three times its corners, so
            // this bound leaves room for every valid mesh: 12 for the first case, whatever its
            // counts claim.
            EXPECT_LE(triangles.capacity(), 3 * c.indices.size()) << c.name;
        }
    }
} // namespace
