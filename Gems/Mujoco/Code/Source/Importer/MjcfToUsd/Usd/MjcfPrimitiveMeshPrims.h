#pragma once
// Mesh prims of the tessellated primitives: boxes, planes, ellipsoids and
// cylinders fill a mesh prim the caller has defined; a height field defines
// its own. Sizes are taken as given (callers scale them), except that the
// height field's points are multiplied by units_per_meter.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <vector>

namespace mujoco
{
    //! The box spanning +-halfX, +-halfY, +-halfZ; "st" per face corner.
    void WriteBoxMesh(const pxr::UsdGeomMesh& mesh, float halfX, float halfY, float halfZ);
    //! One quad of two triangles, width along x and height along y, at z = 0.
    void WritePlaneMesh(const pxr::UsdGeomMesh& mesh, float width, float height);
    void WriteEllipsoidMesh(const pxr::UsdGeomMesh& mesh, int stacks, int slices, float radiusX, float radiusY, float radiusZ);
    //! A capped cylinder along z.
    void WriteCylinderMesh(const pxr::UsdGeomMesh& mesh, int radialSegments, int heightSegments, float radiusX, float radiusY,
                           float height);
    //! The height field's surface and skirt as one face-varying mesh at the path.
    pxr::UsdGeomMesh CreateHfieldMeshPrim(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const ImportConfig& config,
                                          const std::vector<float>& elevation, int nrow, float sizeX, float sizeY, float sizeZ,
                                          float sizeBase, int ncol);
} // namespace mujoco
