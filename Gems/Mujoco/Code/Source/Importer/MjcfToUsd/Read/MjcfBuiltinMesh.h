#pragma once
// Meshes that MuJoCo 3 makes itself from a mesh element's `builtin` kind and
// its `params`, instead of reading a file: the same corners in the same order
// and the same triangles as MuJoCo makes them, each kind taking the params
// MuJoCo takes and refusing what MuJoCo refuses (a count or a whole number
// takes the whole part of its param, as MuJoCo does).
//
//   sphere       subdivisions (0 to 4): an icosahedron of unit radius whose
//                triangles are split into four that many times, the new
//                corners pushed out onto the sphere
//   hemisphere   resolution (0 to 10): the upper half of the unit sphere on
//                rings of 4, 8, 12 ... corners, closed by the disc at z = 0
//   cone         edges, top radius: a ring of unit radius at z = -1 and one
//                of the top radius at z = 1, or an apex where that is not
//                positive; points only
//   supersphere  resolution (3 or more), e, n: the superquadric on rings of
//                latitude, e the exponent of longitude, n of latitude
//   supertorus   resolution (3 or more), radius (0 to 1], s, t (positive):
//                the supertoroid of unit radius about z, s the exponent of
//                its tube, t of its ring
//   wedge        columns, rows (1 or more), horizontal (0 to 180] and
//                vertical (0 to 90] field of view in degrees, gamma [0, 1]:
//                points on the unit sphere around -z at the centres of a grid
//                of angles, foveated by gamma; points only
//   plate        columns, rows (1 or more): the grid of cell centres of the
//                square [-1, 1]² at z = -1, two triangles per cell
//
// MuJoCo's compile takes the convex hull of a kind made of points only, and
// so does this; points that span no solid are refused, as MuJoCo refuses them.
// A plate's mass and inertia are always those of its surface.

#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <cstddef>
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
    //! The finest resolution of a builtin hemisphere, as MuJoCo takes.
    constexpr int MaxBuiltinHemisphereResolution = 10;
    //! The most corners a builtin mesh may have. MuJoCo sets no bound, but a
    //! few characters of params would otherwise ask for gigabytes (a
    //! supertorus of resolution 100000 has 10¹⁰ corners).
    constexpr std::size_t MaxBuiltinMeshVertices = std::size_t(1) << 20;

    //! The mesh of the element's builtin kind with its params. Throws
    //! MJCFError for the element where MuJoCo refuses the mesh: a kind it does
    //! not know, a file or vertex data beside the kind, a number of params
    //! other than the kind's or a param outside its range, or points that
    //! span no solid; and for a mesh of more than MaxBuiltinMeshVertices
    //! corners.
    std::shared_ptr<Mesh> MakeBuiltinMesh(const tinyxml2::XMLElement* element, const std::string& kind, const std::vector<float>& params);

    //! Whether MuJoCo weighs the kind's mesh by its surface, whatever inertia
    //! the element gives: a plate bounds no solid.
    bool BuiltinMeshIsShell(const std::string& kind);
} // namespace mujoco
