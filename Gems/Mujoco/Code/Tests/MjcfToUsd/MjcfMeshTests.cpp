/*
 * Checks how mesh files are read into a Mesh and how meshes are written as binary STL. The reading
 * tests write small OBJ, STL and MSH files into a temporary folder and pass them to LoadMeshFile,
 * which returns a mesh, returns null or throws an error naming the file. The writing tests compare
 * the bytes of WriteBinaryStl field by field and check where WritePointCloudStl puts its file and
 * when it refuses.
 */
#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using MujocoTest::TempFolder;

    // A missing file gives an empty string, so callers check the size before they read at an
    // offset.
    std::string ReadBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Copied by memcpy because a float in a binary STL need not be aligned: the second triangle
    // starts at byte 134. The caller must make sure that four bytes follow the offset.
    float FloatAt(const std::string& bytes, std::size_t offset)
    {
        float value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    // A unit square and a fifth point that no face in these tests uses, with one normal and one
    // texture coordinate for faces to refer to. It has no face itself; each test adds its own
    // lines.
    constexpr const char* Quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\nvn 0 0 1\nvt 0 0\n";

    TEST(MjcfMesh, ObjFiles)
    {
        struct Case
        {
            const char* faces;
            std::size_t indices;
            std::size_t normals;
            std::size_t uvs;
        };
        // A face of four corners is split into two triangles, hence 6 indices. Normals and texture
        // coordinates are counted per index, and are kept only if every corner has them.
        const Case cases[] = {
            { "f 1 2 3 4\n", 6, 0, 0 },
            { "f 1/1/1 2/1/1 3/1/1 4/1/1\n", 6, 6, 6 },
            // Every corner has a normal, only some a texture coordinate.
            { "f 1//1 2//1 3//1\nf 1/1/1 3/1/1 4/1/1\n", 6, 6, 0 },
        };
        for (const Case& c : cases)
        {
            TempFolder folder;
            const auto mesh = mujoco::LoadMeshFile(folder.Write("part.obj", std::string(Quad) + c.faces));
            ASSERT_NE(nullptr, mesh) << c.faces;
            EXPECT_EQ(5u, mesh->vertices.size()) << c.faces; // unused positions too
            EXPECT_EQ(c.indices, mesh->indices.size()) << c.faces;
            EXPECT_EQ(c.normals, mesh->normals.size()) << c.faces;
            EXPECT_EQ(c.uvs, mesh->uvs.size()) << c.faces;
        }
    }

    TEST(MjcfMesh, AMeshFileWithoutFacesTakesTheHullOfItsPointsAsMujocoDoes)
    {
        // MuJoCo gives a mesh file without faces the convex hull of its points;
        // the stage had its points and no face, a geom without a surface.
        // The binary form: four counts (vertices, normals, texture coordinates,
        // faces), then the vertices' coordinates.
        const float points[] = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5 };
        // The same five points as in the text form. The file is 16 bytes of counts and 60 bytes of
        // coordinates, and the last count, the faces, is 0.
        const std::int32_t counts[] = { 5, 0, 0, 0 };
        std::string msh(reinterpret_cast<const char*>(counts), sizeof counts);
        msh.append(reinterpret_cast<const char*>(points), sizeof points);
        struct Case
        {
            const char* file;
            std::string bytes;
        };
        // The second file has a line element, which is not a face, so it must take the hull as
        // well.
        const Case cases[] = { { "part.obj", Quad }, { "lines.obj", std::string(Quad) + "l 1 2 3\n" }, { "part.msh", msh } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.file);
            TempFolder folder;
            const auto mesh = mujoco::LoadMeshFile(folder.Write(c.file, c.bytes));
            ASSERT_NE(nullptr, mesh);
            // The square and the apex above it: two triangles below, four around.
            EXPECT_EQ(18u, mesh->indices.size());
            // The hull's triangles share no vertices: six triangles have 18 corners, each with a
            // vertex of its own.
            EXPECT_EQ(mesh->indices.size(), mesh->vertices.size());
            for (const auto& corner : mesh->vertices)
            {
                // Each corner must be one of the five given points, so the hull may neither move a
                // point nor make up a new one.
                const bool apex = corner == std::array<float, 3>{ 5, 5, 5 };
                EXPECT_TRUE(apex || (corner[2] == 0 && (corner[0] == 0 || corner[0] == 1) && (corner[1] == 0 || corner[1] == 1)));
            }
        }
    }

    TEST(MjcfMesh, ExtensionsAreComparedWithoutCaseAsMujocoComparesThem)
    {
        // MuJoCo compiles a mesh file "link.OBJ" or "link.Stl": read exactly,
        // such a mesh was left out without a word and its geoms lost their shape.
        TempFolder folder;
        mujoco::Mesh triangle;
        triangle.vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        triangle.indices = { 0, 1, 2 };
        struct Case
        {
            const char* name;
            bool read;
        };
        // The file "e" is written as a valid STL too, so only its missing extension can be the
        // reason that it is not read.
        const Case cases[] = { { "a.stl", true }, { "b.STL", true }, { "c.Stl", true }, { "d.OBJ", true }, { "f.oBj", true }, { "e", false } };
        for (const Case& c : cases)
        {
            const auto path = folder.Path() / c.name;
            // Setting bit 0x20 turns an ASCII capital into its small letter: 'O' (0x4F) becomes
            // 'o' (0x6F). The size is tested first, so that the empty extension of "e" is not
            // indexed.
            if (path.extension().string().size() == 4 && (path.extension().string()[1] | 0x20) == 'o')
            {
                std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
            }
            else
            {
                ASSERT_TRUE(mujoco::WriteBinaryStl(path, &triangle));
            }
            const auto mesh = mujoco::LoadMeshFile(path);
            EXPECT_EQ(c.read, mesh != nullptr) << c.name;
            if (mesh)
            {
                EXPECT_EQ(3u, mesh->vertices.size());
                EXPECT_EQ((std::vector<std::uint32_t>{ 0, 1, 2 }), mesh->indices);
                EXPECT_FLOAT_EQ(1.0f, mesh->vertices[mesh->indices[1]][0]);
            }
        }
    }

    //! tinyobjloader and OpenMesh read mesh text with parsers that do not
    //! follow the process locale; an editor host selects the user's.
    TEST(MjcfMesh, MeshTextIsReadWithADecimalPointUnderADecimalCommaLocale)
    {
        const VqTest::ScopedDecimalCommaLocale comma;
        // A machine without such a locale fails the test instead of passing it without having
        // checked anything.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* file;
            const char* text;
        };
        const Case cases[] = {
            { "part.obj", "v 0.5 -1.25 0\nv 1.5e-1 0 0\nv 0 .75 2.5\nf 1 2 3\n" },
            { "part.stl", "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0.5 -1.25 0\nvertex 1.5e-1 0 0\nvertex 0 .75 2.5\n"
                          "endloop\nendfacet\nendsolid part\n" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.file);
            TempFolder folder;
            const auto mesh = mujoco::LoadMeshFile(folder.Write(c.file, c.text));
            ASSERT_NE(nullptr, mesh);
            // One list serves both formats. A parser following the locale would stop at the point
            // and read 0.5 as 0.
            const std::vector<std::array<float, 3>> expected = { { 0.5f, -1.25f, 0 }, { 0.15f, 0, 0 }, { 0, 0.75f, 2.5f } };
            EXPECT_EQ(expected, mesh->vertices);
        }
    }

    TEST(MjcfMesh, UnreadableFilesGiveNoMesh)
    {
        TempFolder folder;
        // A file that is not there gives null, not an exception, in both formats.
        EXPECT_EQ(nullptr, mujoco::LoadMeshFile(folder.Path() / "missing.obj"));
        EXPECT_EQ(nullptr, mujoco::LoadMeshFile(folder.Path() / "missing.stl"));
    }

    TEST(MjcfMesh, FaceOfMoreCornersThanTheTriangulationTakesIsRefusedAtOnce)
    {
        // A cone's base of this many corners, its line starting with the text given; its sides are triangles.
        const auto cone = [](int corners, const std::string& keyword) {
            std::string text = "v 0 0 1\n";
            std::string base = keyword;
            for (int i = 0; i < corners; ++i)
            {
                text += "v " + std::to_string(std::cos(6.283185307 * i / corners)) + " " + std::to_string(std::sin(6.283185307 * i / corners)) + " 0\n";
                base += " " + std::to_string(i + 2);
            }
            return text + base + "\nf 1 2 3\n";
        };
        TempFolder folder;
        // The OBJ reader skips blanks before the keyword: so must the check.
        for (const std::string keyword : { "f", " \t f" })
        {
            SCOPED_TRACE("'" + keyword + "'");
            const std::filesystem::path big = folder.Write("big.obj", cone(100000, keyword));
            const auto started = std::chrono::steady_clock::now();
            try
            {
                mujoco::LoadMeshFile(big);
                ADD_FAILURE() << "a face of 100000 corners was read";
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_EQ(std::string(error.what()), big.string() + ":100002: a face has 100000 corners; the importer takes at most 10000");
            }
            // The limit on time shows that the face is refused before the costly triangulation,
            // not after it.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        }

        const auto within = mujoco::LoadMeshFile(folder.Write("within.obj", cone(2000, "f")));
        ASSERT_NE(nullptr, within);
        // The base of 2000 corners gives 1998 triangles and the one side face another: 5994 + 3 =
        // 5997 indices.
        EXPECT_EQ(within->indices.size(), 3u * (2000 - 2) + 3u);
    }

    // A binary STL: 80 bytes of header, the count, then 50 bytes for each triangle (normal 12,
    // corners 36, attribute 2). The declared count is written as given and may differ from the
    // triangles that follow, which is how the tests make files too short or too long.
    std::string BinaryStl(std::uint32_t declared, const std::vector<std::array<float, 9>>& triangles)
    {
        std::string bytes(80, ' ');
        bytes.append(reinterpret_cast<const char*>(&declared), 4);
        for (const auto& corners : triangles)
        {
            const float normal[3] = { 0, 0, 1 };
            bytes.append(reinterpret_cast<const char*>(normal), sizeof normal);
            bytes.append(reinterpret_cast<const char*>(corners.data()), 9 * sizeof(float));
            bytes.append(2, '\0');
        }
        return bytes;
    }

    TEST(MjcfMesh, MeshFilesThatHoldNoSoundMeshAreRefusedNamingTheFile)
    {
        // Written into the stage such a value would be an infinity, a NaN or a
        // silent 0 in a model the import calls good.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        struct Case
        {
            const char* file;
            std::string bytes;
        };
        // OBJ indices start at 1, so 0 is invalid; negative ones count back from the last vertex,
        // so of three vertices -1 is the third and -9 lies before the first. "short.stl" declares
        // 5 triangles, which need 334 bytes, but has 134; "long.stl" declares one and has 184
        // bytes.
        const Case cases[] = {
            { "big.obj", "v 1e400 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "inf.obj", "v 0 -inf 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "letters.obj", "v abc 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "junk.obj", "v 1.5x 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "comma.obj", "v 0,5 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "normal.obj", tri + "vn nan 0 1\nf 1//1 2//1 3//1\n" },
            { "uv.obj", tri + "vt 1e400 0\nf 1/1 2/1 3/1\n" },
            { "past.obj", tri + "f 1 2 9\n" },
            { "zero.obj", tri + "f 0 1 2\n" },
            { "before.obj", tri + "f -1 -2 -9\n" },
            { "nanpoint.stl", BinaryStl(1, { { nan, 0, 0, 1, 0, 0, 0, 1, 0 } }) },
            { "infpoint.stl", BinaryStl(1, { { 0, 0, 0, inf, 0, 0, 0, 1, 0 } }) },
            { "ascii.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex nan 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n" },
            { "letters.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex abc 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n" },
            { "comma.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0,5 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n" },
            { "short.stl", BinaryStl(5, { { 0, 0, 0, 1, 0, 0, 0, 1, 0 } }) },
            { "long.stl", BinaryStl(1, { { 0, 0, 0, 1, 0, 0, 0, 1, 0 }, { 0, 0, 0, 1, 0, 0, 0, 1, 0 } }) },
            { "empty.stl", "" },
            { "empty.obj", "" },
            { "twocoordinates.obj", "v 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
            { "twocoordinates.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n" },
            // No face: the hull of points that span no solid has no triangle.
            { "flat.obj", tri },
            { "twocorners.obj", tri + "f 1 2\n" },
        };
        TempFolder folder;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.file);
            const std::string path = folder.Write(c.file, c.bytes);
            try
            {
                // Both ways of refusing are accepted, null and an exception, but an exception must
                // name the file.
                EXPECT_TRUE(mujoco::LoadMeshFile(path) == nullptr) << "read as a good mesh";
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            }
        }
    }

    TEST(MjcfMesh, MeshFileNumbersKeepTheFormsRealModelsUse)
    {
        TempFolder folder;
        // Several blanks, a tab, a plus sign, both cases of the exponent and a carriage return at
        // the line's end are all valid: -2e0 is -2 and 3.5E-1 is 0.35.
        const auto mesh = mujoco::LoadMeshFile(folder.Write("forms.obj", "v  +1\t-2e0 3.5E-1 \r\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
        ASSERT_NE(nullptr, mesh);
        ASSERT_EQ(3u, mesh->vertices.size());
        EXPECT_EQ((std::array<float, 3>{ 1.0f, -2.0f, 0.35f }), mesh->vertices[0]);
    }

    TEST(MjcfMesh, UsdFilesAreReferencedByPath)
    {
        // The test creates no such file: the mesh only records the path, with "." and ".."
        // resolved, and has no vertices of its own.
        const auto mesh = mujoco::LoadMeshFile("/models/./parts/../base.usd");
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(std::filesystem::path("/models/base.usd"), mesh->usdPath);
        EXPECT_TRUE(mesh->vertices.empty());
    }

    TEST(MjcfMesh, BinaryStlLayout)
    {
        TempFolder folder;
        mujoco::Mesh mesh;
        mesh.vertices = { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 }, { 1, 1, 1 } };
        // Seven indices: two triangles, the seventh is ignored; the second triangle is degenerate.
        mesh.indices = { 0, 1, 2, 3, 3, 3, 1 };
        const std::string path = (folder.Path() / "out.stl").string();
        ASSERT_TRUE(mujoco::WriteBinaryStl(path, &mesh));
        const std::string bytes = ReadBytes(path);
        // The header and count take 84 bytes and each triangle 50, so the second triangle starts
        // at byte 134.
        ASSERT_EQ(84u + 2 * 50u, bytes.size());
        EXPECT_EQ(std::string(80, '\x7f'), bytes.substr(0, 80));
        std::uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 80, 4);
        EXPECT_EQ(2u, count);
        // Within a triangle the normal is at 0, the corners at 12, 24 and 36, and the attribute at
        // 48. The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), which must be
        // scaled to length 1.
        EXPECT_FLOAT_EQ(1.0f, FloatAt(bytes, 84 + 8));  // unit normal +Z
        EXPECT_FLOAT_EQ(2.0f, FloatAt(bytes, 84 + 24)); // second corner x
        EXPECT_EQ(std::string(2, '\0'), bytes.substr(84 + 48, 2));
        // Three equal corners give a cross product of zero, which cannot be scaled; the normal
        // must stay 0 and not become NaN.
        EXPECT_FLOAT_EQ(0.0f, FloatAt(bytes, 134 + 8)); // degenerate: zero normal
        EXPECT_FLOAT_EQ(1.0f, FloatAt(bytes, 134 + 12));
    }

    TEST(MjcfMesh, BinaryStlRefusals)
    {
        TempFolder folder;
        mujoco::Mesh tooFew;
        tooFew.vertices = { { 0, 0, 0 } };
        // Two indices make no whole triangle, so there is nothing to write.
        tooFew.indices = { 0, 0 };
        EXPECT_FALSE(mujoco::WriteBinaryStl(folder.Path() / "a.stl", nullptr));
        EXPECT_FALSE(mujoco::WriteBinaryStl(folder.Path() / "b.stl", &tooFew));
        tooFew.indices = { 0, 0, 0 };
        // The indices are valid now, so the refusal comes from the folder, which the writer does
        // not create.
        EXPECT_FALSE(mujoco::WriteBinaryStl(folder.Path() / "no/such/folder/c.stl", &tooFew));
        tooFew.indices = { 0, 0, 1 };
        // An index past the vertices throws, unlike the cases above, which return false.
        EXPECT_THROW(mujoco::WriteBinaryStl(folder.Path() / "d.stl", &tooFew), std::out_of_range);
    }

    TEST(MjcfMesh, PointCloudStlGoesIntoTheGeneratedFolderOnly)
    {
        TempFolder folder;
        mujoco::Mesh triangle;
        triangle.vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        triangle.indices = { 0, 1, 2 };
        const std::string generated = (folder.Path() / "generated").string();

        const std::string path = mujoco::WritePointCloudStl("parts/pc", triangle, generated);
        // The name may contain a folder, which is created below the generated one, and the file
        // name gets the ending _gen.stl.
        EXPECT_EQ(std::filesystem::path(generated) / "parts/pc_gen.stl", std::filesystem::path(path));
        EXPECT_EQ(84u + 50u, std::filesystem::file_size(path));

        // Three ways out of the folder: straight up, by an absolute path, and up again after going
        // down into a subfolder.
        for (const char* escaping : { "../pc", "/abs/pc", "a/../../pc" })
        {
            EXPECT_THROW(mujoco::WritePointCloudStl(escaping, triangle, generated), std::runtime_error) << escaping;
        }
        // This is where "../pc" would have landed.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "pc_gen.stl"));

        VqTest::RecordingTrace trace;
        // Without a folder nothing is thrown: the result is an empty path and the reason goes to
        // the trace.
        EXPECT_EQ("", mujoco::WritePointCloudStl("pc", triangle, ""));
        EXPECT_EQ(std::vector<std::string>{ "Mujoco Import: no folder to write the point cloud mesh pc into" }, trace.Errors());
    }

    TEST(MjcfMesh, APointCloudWhoseHullHasNoTriangleIsRefusedNamingTheMesh)
    {
        // The hull's tolerance takes a thin solid, which MuJoCo compiles, for a
        // flat one: the import asserted, then reported success with a stage
        // naming a mesh file that was never written and a mesh without points.
        TempFolder folder;
        const std::string generated = (folder.Path() / "generated").string();
        // The first cloud is a tetrahedron only 1e-6 high, the second four points in one plane.
        for (const char* cloud : { "0 0 0  1 0 0  0 1 0  0 0 1e-6", "0 0 0  1 0 0  0 1 0  1 1 0" })
        {
            SCOPED_TRACE(cloud);
            mujoco::Mesh mesh;
            mujoco::CreateMeshFromPointCloud(mesh, cloud);
            VqTest::RecordingTrace trace;
            std::string error;
            try
            {
                mujoco::WritePointCloudStl("pc", mesh, generated);
            }
            catch (const std::runtime_error& refused)
            {
                error = refused.what();
            }
            // If nothing was thrown, the error text is still empty and this check fails.
            EXPECT_NE(std::string::npos, error.find("the point cloud mesh pc spans no solid")) << error;
            EXPECT_TRUE(trace.Asserts().empty());
            // The refusal comes before anything is written, so no file is left behind for a stage
            // to name.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(generated) / "pc_gen.stl"));
        }
    }
} // namespace
