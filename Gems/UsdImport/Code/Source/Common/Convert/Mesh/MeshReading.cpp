/*
 * Fills a level-of-detail context from one mesh so that all its arrays describe triangles. A mesh
 * without larger faces is taken over as it is, since its faces and corners already line up with
 * the output. Any other mesh is triangulated first, and its per-face materials and per-corner UVs
 * are then carried over through the source positions that TriangulateMesh records.
 */
#include <Common/MeshProcess/LodMeshContext.h>

#include <VqCore/Debug/Report.h>

namespace UsdImport
{
    void LodMeshContext::ReadMesh(const pxr::UsdGeomMesh& sourceMesh)
    {
        if (IsTriangleMesh(sourceMesh))
        {
            CopyFaceVertexIndices(sourceMesh, indices);
            GetUsdPrimMaterials(sourceMesh.GetPrim(), materials, faceMaterialIndices);
            GetFirstUvSet(sourceMesh, true, false, uvs);
        }
        else
        {
            VQStd::vector<uint32_t> triangleFaces;
            VQStd::vector<uint32_t> triangleCorners;
            // This call appends, whereas the other branch replaces, so indices must be empty on
            // entry for triangle t to match entry t of the arrays below.
            TriangulateMesh(sourceMesh, indices, triangleFaces, triangleCorners);

            VQStd::vector<uint32_t> faceMaterials;
            GetUsdPrimMaterials(sourceMesh.GetPrim(), materials, faceMaterials);
            VQStd::vector<VQ::Vector2> sourceUvs;
            GetFirstUvSet(sourceMesh, true, false, sourceUvs);

            faceMaterialIndices.resize(triangleFaces.size(), 0);
            for (std::size_t t = 0; t < triangleFaces.size(); ++t)
            {
                const bool inRange = triangleFaces[t] < faceMaterials.size();
                VQ_Assert(inRange, "Triangle %zu names face %u of %zu", t, triangleFaces[t], faceMaterials.size());
                // Both triangles of a quad take the quad's material: triangleFaces {0, 0, 1} with
                // faceMaterials {2, 0} gives {2, 2, 0}.
                faceMaterialIndices[t] = inRange ? faceMaterials[triangleFaces[t]] : 0;
            }
            uvs.resize(triangleCorners.size(), VQ::Vector2(0.0f, 0.0f));
            for (std::size_t k = 0; k < triangleCorners.size(); ++k)
            {
                const bool inRange = triangleCorners[k] < sourceUvs.size();
                VQ_Assert(inRange, "Corner %zu names UV %u of %zu", k, triangleCorners[k], sourceUvs.size());
                if (inRange)
                {
                    // UVs follow the corner position and not the point, so two faces sharing a
                    // point across a seam keep their different UVs.
                    uvs[k] = sourceUvs[triangleCorners[k]];
                }
            }
        }
        // Triangulation only picks existing corners and adds no points, so the point array fits
        // both branches unchanged.
        points = GetPoints(sourceMesh);
        mesh = sourceMesh;
    }
} // namespace UsdImport
