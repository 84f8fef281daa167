/*
 * Ties the C++ class to the "Mesh" type name and defines its topology attributes. A mesh without
 * an authored subdivision scheme reads as "catmullClark", so a plain polygon mesh has to author
 * another scheme.
 */
#include <pxr/usd/usdGeom/mesh.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomMesh, "Mesh", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomMesh, FaceVertexIndices, "faceVertexIndices", IntArray, SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomMesh, FaceVertexCounts, "faceVertexCounts", IntArray, SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomMesh, SubdivisionScheme, "subdivisionScheme", Token, SdfVariabilityUniform, pxr::TfToken("catmullClark"))
} // namespace pxr
