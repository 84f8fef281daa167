#pragma once
// The working record of one mesh in the level-of-detail pass. ReadMesh fills
// the triangle data; SegmentMesh welds and cuts it into components; the levels
// are then written beside the source mesh:
//   _lod0          the components as segmented;
//   _lod1 .. _lod3 every large component (at least lodMinTriangleCount
//                  triangles) simplified to 1/2, 1/4 and 1/8 of its triangles;
//   _lod4          every large component replaced by its convex hull;
//   _lod5          one convex hull around everything.
// Every level is bound to the source mesh's own material, when it has one.

#include <Common/Convert/Mesh/MeshConvertUtil.h>
#include <Common/MeshProcess/MeshSegmenter.h>
#include <Common/MeshProcess/OMSimplifier.h>

#include <pxr/usd/usdGeom/mesh.h>

#include <string>
#include <vector>

namespace UsdImport
{
    struct StageProcessOptions;

    class LodMeshContext
    {
    public:
        //! Fills the first six fields from the mesh; expects a fresh context.
        void ReadMesh(const pxr::UsdGeomMesh& sourceMesh);
        void SegmentMesh(const StageProcessOptions& options);
        //! Defines the level prim beside the source mesh and writes the live components into it.
        void WriteLodMesh(const std::string& suffix, bool doubleSided);
        //! Loads every large live component into its simplifier.
        void PrepareSimplifiers();
        //! Simplifies the large components to the fraction of their triangles
        //! (continuing from the previous call) and writes them as a level; the
        //! components themselves stay as segmented.
        void WriteSimplifiedLodMesh(const std::string& suffix, bool doubleSided, double keptFraction);
        //! Replaces the component by its convex hull with spherical texture coordinates.
        void ReplaceWithConvexHull(MeshProcess::MeshComponent& component);
        //! Merges the live components into the first one and replaces it by its hull.
        void MergeIntoConvexHull();

        pxr::UsdGeomMesh mesh;
        VQStd::vector<uint32_t> indices;
        VQStd::vector<uint32_t> faceMaterialIndices;
        MeshMaterialList materials;
        VQStd::vector<VQ::Vector2> uvs;
        pxr::VtVec3fArray points;

        MeshProcess::MeshSegmenter segmenter;
        std::vector<MeshProcess::TriangleRecord> triangles;
        double normalAngleDegrees = 0.0;
        double weldTolerance = 0.0;
        std::vector<MeshProcess::MeshComponent> components;
        std::vector<bool> smallFlags;
        std::vector<bool> removedFlags;
        std::vector<MeshProcess::OMSimplifier> simplifiers;

    private:
        void WriteComponents(const std::string& suffix, bool doubleSided,
                             const std::vector<const MeshProcess::MeshComponent*>& live) const;
    };
} // namespace UsdImport
