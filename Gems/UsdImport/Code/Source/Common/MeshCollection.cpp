/*
 * Gathers mesh prims from a stage and, with split output, from the files its arcs name.
 * CollectMesh supplies the visitor that decides for each prim whether to descend, collect or open
 * files, and it calls itself for every newly opened stage. The shared map of opened stages carries
 * through that recursion and keeps a file from being walked twice.
 */
#include <Common/MeshCollection.h>

#include <Common/CompositionArcs.h>

#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/scope.h>
#include <pxr/usd/usdGeom/xform.h>

#include <deque>

namespace UsdImport
{
    using namespace pxr;

    void TraversePrimsBreadthFirst(const UsdPrim& start, const std::function<bool(const UsdPrim&)>& visitor)
    {
        if (!start.IsValid())
        {
            return;
        }
        std::deque<UsdPrim> queue;
        for (const UsdPrim& child : start.GetAllChildren())
        {
            queue.push_back(child);
        }
        while (!queue.empty())
        {
            if (visitor(queue.front()))
            {
                // Appending to a deque leaves references to its elements valid, so the front prim
                // can be read while its children are queued. It is popped only afterwards.
                for (const UsdPrim& child : queue.front().GetAllChildren())
                {
                    queue.push_back(child);
                }
            }
            queue.pop_front();
        }
    }

    void CollectMesh(const StageProcessOptions& options, TfRefPtr<UsdStage> stage, OpenedStageMap& openedStages,
                     std::vector<UsdPrim>& meshes)
    {
        TraversePrimsBreadthFirst(stage->GetPseudoRoot(), [&](const UsdPrim& prim) {
            CompositionArcs arcs;
            GetCompositionArcs(prim, arcs);
            if (arcs.IsEmpty())
            {
                if (prim.IsA<UsdGeomXform>() || prim.IsA<UsdGeomScope>() || prim.GetTypeName().IsEmpty())
                {
                    return true;
                }
                if (prim.IsA<UsdGeomMesh>())
                {
                    meshes.push_back(prim);
                }
                // A mesh ends its branch: prims below it are not visited, so a mesh nested under
                // another isn't collected.
                return false;
            }
            if (arcs.HasFiles() && options.splitUsd)
            {
                std::vector<std::string> files = arcs.referenceAssets;
                files.insert(files.end(), arcs.payloadAssets.begin(), arcs.payloadAssets.end());
                for (const std::string& file : files)
                {
                    const TfToken key(file);
                    if (openedStages.count(key) != 0)
                    {
                        continue;
                    }
                    TfRefPtr<UsdStage> opened = UsdStage::Open(file, UsdStage::LoadAll);
                    if (!opened)
                    {
                        continue;
                    }
                    // Stored before the recursion, so files that refer to each other in a circle
                    // end at the lookup above. The map also keeps the stage alive, which the
                    // collected prims need, as a UsdPrim doesn't own its stage.
                    openedStages.emplace(key, opened);
                    CollectMesh(options, opened, openedStages, meshes);
                }
            }
            return false;
        });
    }
} // namespace UsdImport
