#pragma once
// Readers of MuJoCo's two binary asset forms: meshes in the legacy .msh form
// and height fields in the .bin form. Both are little-endian, a header of
// int32 counts followed by the arrays; every count is checked against the
// size of the data before anything is read.

#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mujoco
{
    //! A .msh mesh: int32 counts of vertices, normals, texture coordinates and
    //! faces, then 3 floats per vertex, 3 per normal, 2 per texture coordinate
    //! and 3 int32 vertex indices per face. Normals and texture coordinates are
    //! none or one per vertex. Throws std::runtime_error naming what (the file)
    //! for a header that does not fit the data, fewer than 4 vertices, a
    //! vertex that is not finite or an index outside the vertices.
    std::shared_ptr<Mesh> ReadMshMesh(std::span<const std::uint8_t> bytes, const std::string& what);

    //! A .bin height field: int32 rows and columns, both positive, then
    //! rows x columns float32 heights with the first row at -y. The heights
    //! come out with the first row at +y, as an image's rows are read. Throws
    //! std::runtime_error naming what for a header that does not fit the data
    //! or a height that is not finite.
    struct BinaryHField
    {
        std::int32_t nrow = 0;
        std::int32_t ncol = 0;
        std::vector<float> elevation;
    };
    BinaryHField ReadBinHField(std::span<const std::uint8_t> bytes, const std::string& what);

    //! Whether a mesh file is in the binary .msh form, or a height-field file
    //! in the binary .bin form; extensions in any case.
    bool isBinaryMeshFile(const std::string& file);
    bool isBinaryHFieldFile(const std::string& file);

    //! The bytes of a regular file; throws std::runtime_error when it cannot be read.
    std::vector<std::uint8_t> ReadBinaryFile(const std::filesystem::path& path);
} // namespace mujoco
