#pragma once
// Tessellations of the shapes MJCF gives by parameters: unit box, flat grid,
// elliptic cylinder, ellipsoid, and the surface and skirt of a height field.
// Each returns a new triangle mesh (three indices per triangle, one texture
// coordinate per vertex) and touches no stage. All arithmetic is float32 in
// a fixed order, so the output is the same on every platform.

#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <memory>
#include <vector>

namespace mujoco
{
    //! The axis-aligned cube with corners at +-0.5: 36 vertices, one per triangle
    //! corner, with a cross-shaped texture layout.
    std::shared_ptr<Mesh> CreateBoxMesh();
    //! A grid in the x-y plane centred on the origin, width along x, height along y;
    //! row 0 lies at y = +height/2.
    std::shared_ptr<Mesh> CreatePlaneMesh(int segmentsX, int segmentsY, float width, float height);
    //! An elliptic cylinder along z centred on the origin; its seam column is repeated.
    std::shared_ptr<Mesh> CreateCylinderMesh(int radialSegments, int heightSegments, bool withCaps, float radiusX,
                                             float radiusY, float height);
    //! An ellipsoid centred on the origin with its poles on the y axis.
    std::shared_ptr<Mesh> CreateEllipsoidMesh(int stacks, int slices, float radiusX, float radiusY, float radiusZ);
    //! The elevation surface: six vertices per grid cell, no shared vertices, no normals.
    std::shared_ptr<Mesh> CreateHfieldSurfaceMesh(const std::vector<float>& elevation, int nrow, int ncol, float sizeX,
                                                  float sizeY, float sizeZ);
    //! Four side walls down to z = -sizeBase and the flat bottom, with one normal
    //! per vertex pointing into the solid.
    std::shared_ptr<Mesh> CreateHfieldSkirtMesh(const std::vector<float>& elevation, int nrow, int ncol, float sizeX,
                                                float sizeY, float sizeZ, float sizeBase);
} // namespace mujoco
