#pragma once
// UsdGeomMesh: a polygon mesh: points, the vertex count of each face and the
// point index of each face corner.

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usdGeom/pointBased.h>

namespace pxr
{
    class UsdGeomMesh : public UsdGeomPointBased
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomMesh, UsdGeomPointBased)

        PXR_SCHEMA_ATTR(FaceVertexIndices)
        PXR_SCHEMA_ATTR(FaceVertexCounts)
        PXR_SCHEMA_ATTR(SubdivisionScheme)
    };
} // namespace pxr
