/*
 * Builds test meshes on a stage the caller supplies. DefineMesh authors points and topology,
 * AddUvs adds a texture coordinate primvar to an existing mesh, and DefineSphere generates a
 * sphere's arrays and passes them through both. The arrays are stored as given, without checks, so
 * counts, indices and UV values have to agree.
 */
#pragma once
// Small meshes on in-memory stages for the mesh reading and level tests.

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <cmath>
#include <string>

namespace UsdImportTest
{
    inline pxr::UsdGeomMesh DefineMesh(const pxr::UsdStageRefPtr& stage, const std::string& path, const pxr::VtVec3fArray& points,
                                       const pxr::VtIntArray& counts, const pxr::VtIntArray& indices)
    {
        pxr::UsdGeomMesh mesh = pxr::UsdGeomMesh::Define(stage, pxr::SdfPath(path));
        mesh.CreatePointsAttr().Set(points);
        mesh.CreateFaceVertexCountsAttr().Set(counts);
        mesh.CreateFaceVertexIndicesAttr().Set(indices);
        return mesh;
    }

    // For faceVarying, values needs one entry per face corner, in the order of the face vertex
    // indices. A caller that passes another type has to choose one that can hold the 2-float
    // values.
    inline pxr::UsdGeomPrimvar AddUvs(const pxr::UsdGeomMesh& mesh, const char* name, const pxr::TfToken& interpolation,
                                      const pxr::VtVec2fArray& values,
                                      const pxr::SdfValueTypeName& type = pxr::SdfValueTypeNames->TexCoord2fArray)
    {
        pxr::UsdGeomPrimvar primvar = pxr::UsdGeomPrimvarsAPI(mesh.GetPrim()).CreatePrimvar(pxr::TfToken(name), type, interpolation);
        primvar.Set(values);
        return primvar;
    }

    //! A closed UV sphere of rings x segments quads (poles as triangle fans),
    //! with face-varying UVs; 2 * segments * (rings - 1) triangles.
    inline pxr::UsdGeomMesh DefineSphere(const pxr::UsdStageRefPtr& stage, const std::string& path, int rings, int segments,
                                         float radius, const pxr::GfVec3f& centre = pxr::GfVec3f(0, 0, 0))
    {
        // Needs at least 2 rings and 3 segments. With 4 rings and 8 segments there are 2 + 3 * 8 =
        // 26 points and 8 + 2 * 16 + 8 = 48 triangles once the quads are split.
        const double pi = 3.14159265358979323846;
        pxr::VtVec3fArray points;
        // The north pole is point 0, which is why ring indices start at 1.
        points.push_back(centre + pxr::GfVec3f(0, 0, radius));
        for (int r = 1; r < rings; ++r)
        {
            const double theta = pi * r / rings;
            for (int s = 0; s < segments; ++s)
            {
                const double phi = 2 * pi * s / segments;
                points.push_back(centre + pxr::GfVec3f(static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
                                                       static_cast<float>(radius * std::sin(theta) * std::sin(phi)),
                                                       static_cast<float>(radius * std::cos(theta))));
            }
        }
        points.push_back(centre + pxr::GfVec3f(0, 0, -radius));
        const int south = static_cast<int>(points.size()) - 1;
        // The modulo closes the ring: with 8 segments, ring(1, 8) is point 1 again, the same as
        // ring(1, 0).
        auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
        pxr::VtIntArray counts;
        pxr::VtIntArray indices;
        pxr::VtVec2fArray uvs;
        auto uv = [&](int r, int s) {
            // Here s is not wrapped, so the last column ends at u = 1 while the first starts at 0
            // on the same points. One value per point could not hold both, hence the face-varying
            // UVs. v runs from 1 at the north pole to 0 at the south.
            return pxr::GfVec2f(static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings);
        };
        for (int s = 0; s < segments; ++s)
        {
            counts.push_back(3);
            indices.push_back(0);
            indices.push_back(ring(1, s));
            indices.push_back(ring(1, s + 1));
            uvs.push_back(uv(0, s));
            uvs.push_back(uv(1, s));
            uvs.push_back(uv(1, s + 1));
        }
        // Covers the bands between the two caps; with 2 rings there are none and the caps share
        // one ring.
        for (int r = 1; r + 1 < rings; ++r)
        {
            for (int s = 0; s < segments; ++s)
            {
                counts.push_back(4);
                // Down, across and up again: counter-clockwise seen from outside, matching the
                // winding of both caps so that all normals point outward.
                for (auto [rr, ss] : { std::pair{ r, s }, { r + 1, s }, { r + 1, s + 1 }, { r, s + 1 } })
                {
                    indices.push_back(ring(rr, ss));
                    uvs.push_back(uv(rr, ss));
                }
            }
        }
        for (int s = 0; s < segments; ++s)
        {
            counts.push_back(3);
            indices.push_back(ring(rings - 1, s));
            indices.push_back(south);
            indices.push_back(ring(rings - 1, s + 1));
            uvs.push_back(uv(rings - 1, s));
            uvs.push_back(uv(rings, s));
            uvs.push_back(uv(rings - 1, s + 1));
        }
        pxr::UsdGeomMesh mesh = DefineMesh(stage, path, points, counts, indices);
        AddUvs(mesh, "st", pxr::UsdGeomTokens->faceVarying, uvs);
        return mesh;
    }
} // namespace UsdImportTest
