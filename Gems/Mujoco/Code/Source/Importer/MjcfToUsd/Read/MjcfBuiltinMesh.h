#pragma once
// Meshes that MuJoCo 3 makes itself from a mesh element's `builtin` kind and
// its `params`, instead of reading a file. The sphere is made as MuJoCo makes
// it: an icosahedron of unit radius whose triangles are split into four,
// params[0] times (0 to 4), the new corners pushed out onto the sphere; same
// corners in the same order, same triangles. The other kinds (hemisphere,
// cone, supersphere, supertorus, wedge, plate) are not made: the reader
// leaves such a mesh out and reports it (LeftOutContent).

#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    //! The most subdivisions of a builtin sphere, as MuJoCo takes.
    constexpr int MaxBuiltinSphereSubdivisions = 4;

    //! The mesh of the element's builtin kind with its params, or null for a
    //! kind this importer does not make. Throws MJCFError for the element for
    //! a sphere without params or with a subdivision count outside 0 to
    //! MaxBuiltinSphereSubdivisions, which MuJoCo refuses.
    std::shared_ptr<Mesh> MakeBuiltinMesh(const tinyxml2::XMLElement* element, const std::string& kind, const std::vector<float>& params);
} // namespace mujoco
