// The readers of MuJoCo's binary .msh meshes and .bin height fields: the
// layouts read, every count checked against the size of the data, and the
// records the asset reader makes of such files.

#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Read/MjcfBinaryAssets.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using MujocoTest::ParsedModel;

    //! Little-endian 4-byte values, as the files hold them.
    struct Bytes
    {
        // The file's content so far; Ints and Floats append to it in call order, so the order of a
        // chain is the layout of the file.
        std::vector<std::uint8_t> data;

        // Returns the object itself, so header, vertices and faces can be chained in one
        // expression.
        Bytes& Ints(std::initializer_list<std::int32_t> values)
        {
            for (const std::int32_t v : values)
            {
                Put(&v);
            }
            return *this;
        }
        Bytes& Floats(std::initializer_list<float> values)
        {
            for (const float v : values)
            {
                Put(&v);
            }
            return *this;
        }
        // Built from the iterator range, so zero bytes, which these files are full of, do not end
        // the text.
        std::string Text() const { return std::string(data.begin(), data.end()); }

    private:
        // Takes an untyped pointer so that integers and floats share one path; the value pointed
        // at must be 4 bytes long.
        void Put(const void* value)
        {
            std::uint32_t bits = 0;
            // Copies the bit pattern without converting the value: 1.0f becomes 0x3f800000 and is
            // stored as 00 00 80 3f.
            std::memcpy(&bits, value, 4);
            for (int i = 0; i < 4; ++i)
            {
                // Shifting the number puts the low byte first whatever the byte order of the host.
                data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
            }
        }
    };

    //! The reading throws std::runtime_error whose text starts with the file's name and holds the message.
    template<typename Read>
    void ExpectRefused(Read read, const std::string& file, const std::string& message)
    {
        try
        {
            read();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test through GoogleTest.
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& error)
        {
            const std::string text = error.what();
            // A position of 0 means that the text begins with the file's name.
            EXPECT_EQ(0u, text.find(file)) << text;
            EXPECT_NE(std::string::npos, text.find(message)) << text;
        }
    }

    // Four vertices of three floats, 48 bytes; the sizes in the cases below build on this.
    const std::initializer_list<float> Tetrahedron = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    // Four triangles of three vertex indices each, again 48 bytes.
    const std::initializer_list<std::int32_t> TetrahedronFaces = { 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3 };

    TEST(MjcfBinaryAssets, MshMeshWithNormalsAndTextureCoordinates)
    {
        Bytes file;
        // The header counts vertices, normals, texture coordinates and faces, and the blocks
        // follow in that order: 16 + 48 + 48 + 32 + 48 bytes.
        file.Ints({ 4, 4, 4, 4 }).Floats(Tetrahedron).Floats({ 0, 0, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1 }).Floats({ 0, 0, 1, 0, 0, 1, 1, 1 });
        file.Ints(TetrahedronFaces);
        const auto mesh = mujoco::ReadMshMesh(file.data, "tet.msh");
        ASSERT_EQ(4u, mesh->vertices.size());
        EXPECT_EQ((std::array<float, 3>{ 0, 0, 1 }), mesh->vertices[3]);
        ASSERT_EQ(12u, mesh->indices.size());
        EXPECT_EQ(3u, mesh->indices[11]);
        // Normals and texture coordinates follow the face corners.
        ASSERT_EQ(12u, mesh->normals.size());
        // Corner 0 is vertex 0 and corner 1 is vertex 2, so the second normal expected is the
        // third one in the file, not the second.
        EXPECT_EQ((std::array<float, 3>{ 0, 0, -1 }), mesh->normals[0]);
        EXPECT_EQ((std::array<float, 3>{ 0, 1, 0 }), mesh->normals[1]);
        ASSERT_EQ(12u, mesh->uvs.size());
        EXPECT_EQ((std::array<float, 2>{ 1, 1 }), mesh->uvs[11]);
    }

    TEST(MjcfBinaryAssets, MshMeshWithoutFacesOrNormals)
    {
        Bytes file;
        file.Ints({ 4, 0, 0, 0 }).Floats(Tetrahedron);
        const auto mesh = mujoco::ReadMshMesh(file.data, "cloud.msh");
        EXPECT_EQ(4u, mesh->vertices.size());
        EXPECT_TRUE(mesh->indices.empty());
        EXPECT_TRUE(mesh->normals.empty());
    }

    TEST(MjcfBinaryAssets, BadMshFilesAreRefusedWithTheirFault)
    {
        // Starts a file with a header of the case's choice and the four good vertices; the case
        // appends what else it needs, so that one thing at a time is wrong.
        const auto tetrahedron = [](std::initializer_list<std::int32_t> header) {
            Bytes b;
            b.Ints(header).Floats(Tetrahedron);
            return b;
        };
        struct Case
        {
            const char* what;
            Bytes file;
            const char* message;
        };
        const float infinity = std::numeric_limits<float>::infinity();
        std::vector<Case> cases;
        cases.push_back({ "no header", Bytes().Ints({ 4, 0, 0 }), "fewer than its 16-byte header" });
        // The length agrees with the header, 16 + 36 + 12 bytes, so only the count of three
        // vertices can be the cause of the refusal.
        cases.push_back({ "three vertices", Bytes().Ints({ 3, 0, 0, 1 }).Floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }).Ints({ 0, 1, 2 }), "invalid sizes" });
        cases.push_back({ "a negative count", tetrahedron({ 4, 0, -1, 0 }), "invalid sizes" });
        cases.push_back({ "normals not one per vertex", tetrahedron({ 4, 3, 0, 0 }).Floats({ 0, 0, 1, 0, 0, 1, 0, 0, 1 }), "invalid sizes" });
        // The header asks for 16 + 48 + 4 * 12 = 112 bytes; eleven indices instead of twelve leave
        // 108.
        cases.push_back({ "a face short", tetrahedron({ 4, 0, 0, 4 }).Ints({ 0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2 }), "has 108 bytes, its header asks for 112" });
        cases.push_back({ "a byte more", tetrahedron({ 4, 0, 0, 0 }).Ints({ 0 }), "has 68 bytes, its header asks for 64" });
        // Counts whose sizes overflow 32 bits must not wrap round to the file's size.
        cases.push_back({ "huge counts", tetrahedron({ 0x7fffffff, 0, 0, 0x7fffffff }), "its header asks for" });
        // Vertices are numbered 0 to 3, so 4 is the first index out of range.
        cases.push_back({ "an index past the vertices", tetrahedron({ 4, 0, 0, 1 }).Ints({ 0, 1, 4 }), "face 0 of the .msh file names vertex 4 of 4" });
        cases.push_back({ "a negative index", tetrahedron({ 4, 0, 0, 1 }).Ints({ 0, -1, 2 }), "names vertex -1" });
        // The size is right here, so the file gets past the length check and is refused for the
        // value itself.
        cases.push_back({ "an infinite vertex", Bytes().Ints({ 4, 0, 0, 0 }).Floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, infinity }), "not a finite point" });
        // Normals and texture coordinates go into the stage as they are: one that is no finite number would make a stage
        // that other readers refuse.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        cases.push_back({ "a normal that is no number", tetrahedron({ 4, 4, 0, 0 }).Floats({ 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, nan, 1 }),
            "a normal of the .msh file is not a finite vector" });
        cases.push_back({ "an infinite texture coordinate", tetrahedron({ 4, 0, 4, 0 }).Floats({ 0, 0, 1, 0, 0, 1, -infinity, 1 }),
            "a texture coordinate of the .msh file is not a finite number" });
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // The name passed to the reader must open the message, which ties the fault to its
            // file.
            ExpectRefused([&] { mujoco::ReadMshMesh(c.file.data, "bad.msh"); }, "bad.msh: ", c.message);
        }
    }

    TEST(MjcfBinaryAssets, BinHeightFieldRowsComeOutFromTheTop)
    {
        Bytes file;
        file.Ints({ 2, 3 }).Floats({ 0, 1, 2, 3, 4, 5 });
        const mujoco::BinaryHField field = mujoco::ReadBinHField(file.data, "terrain.bin");
        EXPECT_EQ(2, field.nrow);
        EXPECT_EQ(3, field.ncol);
        // The file's first row lies at -y, the record's at +y.
        EXPECT_EQ((std::vector<float>{ 3, 4, 5, 0, 1, 2 }), field.elevation);
    }

    TEST(MjcfBinaryAssets, BadBinFilesAreRefusedWithTheirFault)
    {
        struct Case
        {
            const char* what;
            Bytes file;
            const char* message;
        };
        std::vector<Case> cases;
        cases.push_back({ "no header", Bytes().Ints({ 2 }), "fewer than its 8-byte header" });
        // The dimensions are refused before the length matters: zero rows would ask for no
        // heights, and the file holds none.
        cases.push_back({ "no rows", Bytes().Ints({ 0, 3 }), "non-positive height field dimensions 0 x 3" });
        cases.push_back({ "negative columns", Bytes().Ints({ 2, -3 }).Floats({ 0, 1, 2, 3, 4, 5 }), "non-positive" });
        // Two rows of three heights take 8 + 6 * 4 = 32 bytes; five heights make 28.
        cases.push_back({ "a height short", Bytes().Ints({ 2, 3 }).Floats({ 0, 1, 2, 3, 4 }), "has 28 bytes, its 2 x 3 heights ask for 32" });
        cases.push_back({ "a height more", Bytes().Ints({ 1, 1 }).Floats({ 0, 1 }), "ask for 12" });
        // 65536 * 65536 heights of 4 bytes and the header make 17179869192. In 32 bits the product
        // would wrap to 0 and ask for 8 bytes, exactly what this file has.
        cases.push_back({ "counts whose product overflows", Bytes().Ints({ 0x10000, 0x10000 }), "ask for 17179869192" });
        cases.push_back({ "a height that is no number", Bytes().Ints({ 1, 1 }).Floats({ std::numeric_limits<float>::quiet_NaN() }), "not a finite number" });
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ExpectRefused([&] { mujoco::ReadBinHField(c.file.data, "bad.bin"); }, "bad.bin: ", c.message);
        }
    }

    TEST(MjcfBinaryAssets, TheAssetReaderReadsBothForms)
    {
        ParsedModel model;
        Bytes mesh;
        mesh.Ints({ 4, 0, 0, 4 }).Floats(Tetrahedron).Ints(TetrahedronFaces);
        model.folder.Write("tet.msh", mesh.Text());
        // An upper-case extension in a subfolder, so that choosing the reader must not depend on
        // the case of the ending.
        model.folder.Write("parts/Cup.MSH", mesh.Text());
        Bytes field;
        field.Ints({ 2, 2 }).Floats({ 0, 2, 4, 8 });
        model.folder.Write("terrain.bin", field.Text());
        model.Parse(R"(<mujoco><asset>
  <mesh name="tet" file="tet.msh"/>
  <mesh name="cup" file="parts/Cup.MSH"/>
  <hfield name="terrain" file="terrain.bin" size="1 1 .2 .1"/>
</asset></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        EXPECT_EQ(0u, model.importer.leftOut().count());
        ASSERT_EQ(1u, model.importer.model().meshes.count("tet"));
        EXPECT_EQ(12u, model.importer.model().meshes.at("tet").mesh->indices.size());
        EXPECT_EQ(1u, model.importer.model().meshes.count("cup"));
        ASSERT_EQ(1u, model.importer.model().hfields.count("terrain"));
        const auto& terrain = model.importer.model().hfields.at("terrain");
        EXPECT_EQ(2, terrain.nrow);
        EXPECT_EQ(2, terrain.ncol);
        // Scaled to [0, 1] as every height field is, the top row first.
        EXPECT_EQ((std::vector<float>{ 0.5f, 1.0f, 0.0f, 0.25f }), terrain.elevation);
    }
} // namespace
