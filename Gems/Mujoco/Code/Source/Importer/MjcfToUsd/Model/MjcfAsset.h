#pragma once
// The asset records of an MJCF model: meshes, height fields, materials and
// textures, each kept in a name-keyed map of the model object.

#include <Importer/MjcfToUsd/Model/MjcfBuiltinTexture.h>
#include <Importer/MjcfToUsd/Model/MjcfCubeTextureFaces.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>
#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mujoco
{
    //! How MuJoCo measures a mesh for its inertia (its inertia attribute): the
    //! solid it bounds, the same with every piece counted positive ("legacy",
    //! MuJoCo's default; the two differ where a mesh is not seen whole from its
    //! centre, or is open), the solid of its convex hull, or its surface.
    enum class MeshInertia
    {
        Exact,
        Legacy,
        Convex,
        Shell,
    };

    //! One mesh element, and the mesh defaults of a class.
    struct MJCFMesh
    {
        std::string name;
        std::string file;
        std::string vertex;
        Vec3 scale{ 1.0f, 1.0f, 1.0f };
        MeshInertia inertia = MeshInertia::Legacy;
    };

    struct MeshInfo
    {
        std::shared_ptr<Mesh> mesh;
        Vec3 scale{ 1.0f, 1.0f, 1.0f };
        MeshInertia inertia = MeshInertia::Legacy;
    };

    //! The most samples a height field may have. MuJoCo's own limit is memory,
    //! and a grid costs it four bytes a sample; made into the surface and skirt
    //! meshes each sample costs the conversion about 1.3 kB of memory and 0.9 kB
    //! of stage, so that a grid of three lines and a few million samples would
    //! take gigabytes. 1024 x 1024 keeps one height field within about 1.4 GB.
    constexpr std::size_t MaxHFieldSamples = std::size_t(1) << 20;

    struct MJCFHField
    {
        std::string name;
        std::string file;
        std::string content_type;
        std::int32_t nrow = 0;
        std::int32_t ncol = 0;
        //! Row-major samples, normalised to 0..1.
        std::vector<float> elevation;
        std::array<float, 4> size{ 1.0f, 1.0f, 1.0f, 0.1f };
    };

    struct MJCFMaterial
    {
        std::string name;
        std::string texture;
        float emission = 0.0f;
        float specular = 0.5f;
        float shininess = 0.5f;
        float reflectance = 0.0f;
        float metallic = 0.0f;
        float roughness = 1.0f;
        std::array<float, 4> rgba{ 1.0f, 1.0f, 1.0f, 1.0f };
        std::string layerRgb;
        std::string layerNormal;
        std::string layerOcclusion;
        std::string layerRoughness;
        std::string layerMetallic;
        std::string layerOpacity;
        std::string layerEmissive;
        std::string layerOrm;
        std::string layerRgba;
    };

    struct MJCFTexture
    {
        std::string name;
        std::string file; //!< resolved and normalised
        std::string gridsize;
        std::string gridlayout;
        std::string type = "cube";
        //! The recipe of a builtin texture that is baked in place of a file.
        std::optional<BuiltinTexture> builtin;
        //! The face files of a cube or skybox given one file per face, stacked in place of a file.
        std::optional<CubeTextureFaces> faces;
    };

    using MeshMap = std::map<std::string, MeshInfo>;
    //! Asset key to the file it was read from: a mesh by its name, a height
    //! field by hfieldFileKey, a flex component's mesh by "flex:" and its file.
    using AssetFileMap = std::map<std::string, std::string>;
    //! A height field's key in an AssetFileMap, apart from the meshes' keys:
    //! MuJoCo lets a mesh and a height field bear one name.
    inline std::string hfieldFileKey(const std::string& name)
    {
        return "hfield:" + name;
    }
    using MaterialMap = std::map<std::string, MJCFMaterial>;
    using TextureMap = std::map<std::string, MJCFTexture>;
    using HFieldMap = std::map<std::string, MJCFHField>;
} // namespace mujoco
