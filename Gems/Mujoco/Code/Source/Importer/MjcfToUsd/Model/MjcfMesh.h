#pragma once
// The in-memory triangle mesh of the importer, and the readers and writer of
// mesh files. Meshes are shared between records by shared ownership.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mujoco
{
    struct Mesh
    {
        std::string name;
        std::vector<std::array<float, 3>> vertices;
        //! Empty, or one per entry of indices (face-corner normals).
        std::vector<std::array<float, 3>> normals;
        //! Empty, or one per entry of indices.
        std::vector<std::array<float, 2>> uvs;
        //! Three per triangle, in face-corner order.
        std::vector<std::uint32_t> indices;
        //! A USD file referenced by path, in lexically normal form; the lists stay empty.
        std::filesystem::path usdPath;
    };

    //! Reads ".obj", ".stl"/".STL" and references ".usd", ".usda", ".usdc" files;
    //! empty for any other extension or a file that cannot be read. Throws
    //! MJCFError naming the file for an OBJ face of more than 10000 corners,
    //! a coordinate that is no finite float, a corner naming no vertex, a
    //! binary STL whose size disagrees with its triangle count, and a file
    //! with no point or whose faceless points span no solid.
    std::shared_ptr<Mesh> LoadMeshFile(const std::filesystem::path& path);

    //! Replaces the mesh's vertices, normals and indices by the convex hull of the
    //! points of an MJCF "vertex" text, read as scanNumber reads them; a piece
    //! count that is not a multiple of three leaves the mesh unchanged. A piece
    //! that is no number, has text glued to one, or is a NaN throws
    //! std::invalid_argument, one beyond
    //! float range std::out_of_range.
    void CreateMeshFromPointCloud(Mesh& mesh, const std::string& vertexText);

    //! Replaces the mesh's vertices, normals and indices by the convex hull of
    //! the points: three corners of its own per triangle, each with the
    //! triangle's normal; no triangle for points that span no solid.
    void SetConvexHull(Mesh& mesh, const std::vector<std::array<float, 3>>& points);

    //! Writes the mesh as binary STL. False for a null mesh, fewer than three
    //! indices, or a file that cannot be opened or written. An index outside the lists
    //! throws std::out_of_range.
    bool WriteBinaryStl(const std::filesystem::path& path, const Mesh* mesh);

    //! Writes the mesh of the point cloud called name as "<name>_gen.stl" into
    //! the import's folder for generated files (ImportConfig::generated_dir),
    //! never into the model's folder, which may hold a file of that name or be
    //! read-only; a name too long for a file name is shortened (fileNameWithin).
    //! Returns the file's path; empty, with an error reported, when there is no
    //! such folder. A name that leads out of the folder throws
    //! std::runtime_error, a file that cannot be written or a mesh without a
    //! triangle MJCFError.
    std::string WritePointCloudStl(const std::string& name, const Mesh& mesh, const std::string& generatedDir);
} // namespace mujoco
