/*
 * Writes six levels of detail for each mesh that CollectMesh returns, using a fresh LodMeshContext
 * per mesh. The context is read and segmented once and then changed step by step, so the levels
 * must be written in this order. Stages opened during collection are saved only after all meshes
 * are done; the stage passed in is not saved here.
 */
#include <Common/StageProcess.h>

#include <Common/FatalError.h>
#include <Common/MeshCollection.h>
#include <Common/MeshLibraryMessages.h>
#include <Common/MeshProcess/LodMeshContext.h>

#include <pxr/usd/usdGeom/mesh.h>

#include <stdexcept>

namespace UsdImport
{
    using namespace pxr;

    namespace
    {
        // Kept fractions of the large components' triangles in levels 1, 2 and 3.
        constexpr std::pair<const char*, double> kSimplifiedLevels[] = { { "_lod1", 0.5 }, { "_lod2", 0.25 }, { "_lod3", 0.125 } };
    } // namespace

    bool RunOnStage(UsdStageRefPtr stage, const StageProcessOptions& options)
    {
        CheckOrThrow(stage != nullptr, "stage is nullptr");
        UsdStageRefPtr own = stage;
        GenerateLods(own, options);
        return true;
    }

    bool GenerateLods(UsdStageRefPtr stage, const StageProcessOptions& options)
    {
        CheckOrThrow(stage != nullptr, "stage is nullptr");
        if (!options.generateLod)
        {
            return true;
        }
        // CollectMesh enters the split files it opens here, and the map has to outlive the loop
        // because the collected prims may belong to those stages.
        OpenedStageMap openedStages;
        std::vector<UsdPrim> meshes;
        CollectMesh(options, stage, openedStages, meshes);

        for (const UsdPrim& prim : meshes)
        {
            const MeshLibraryContext libraryContext("level of detail of " + prim.GetPath().GetString());
            const UsdGeomMesh mesh(prim);
            // Stays false if the attribute yields no value.
            bool doubleSided = false;
            mesh.GetDoubleSidedAttr().Get(&doubleSided);

            LodMeshContext context;
            context.ReadMesh(mesh);
            context.SegmentMesh(options);
            context.WriteLodMesh("_lod0", doubleSided);
            context.PrepareSimplifiers();
            // A large component of 4096 triangles aims at 2048, 1024 and 512.
            for (const auto& [suffix, fraction] : kSimplifiedLevels)
            {
                context.WriteSimplifiedLodMesh(suffix, doubleSided, fraction);
            }
            for (std::size_t k = 0; k < context.components.size(); ++k)
            {
                // smallFlags runs parallel to components; flagged components go into "_lod4" with
                // their geometry as it is.
                if (!context.smallFlags[k])
                {
                    context.ReplaceWithConvexHull(context.components[k]);
                }
            }
            context.WriteLodMesh("_lod4", doubleSided);
            // Has to follow "_lod4", which still needs the separate components.
            context.MergeIntoConvexHull();
            context.WriteLodMesh("_lod5", doubleSided);
        }

        for (const auto& [file, opened] : openedStages)
        {
            if (!opened->Save())
            {
                throw std::runtime_error("Failed to save " + file.GetString());
            }
        }
        return true;
    }
} // namespace UsdImport
