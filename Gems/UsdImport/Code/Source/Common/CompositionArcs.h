#pragma once
// A prim's reference and payload arcs, as the files they bring in. A file is
// the real path of the arc's target layer, or the outermost .usdz package that
// holds it. Arcs into a layer of the .usdz package the stage itself was opened
// from are left out: they do not name a file of their own.

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/prim.h>

#include <string>
#include <vector>

namespace UsdImport
{
    struct CompositionArcs
    {
        std::vector<std::string> payloadAssets;
        std::vector<pxr::SdfPath> payloadPrimPaths;
        //! References into a layer other than the stage's root layer.
        std::vector<std::string> referenceAssets;
        std::vector<pxr::SdfPath> referencePrimPaths;
        //! Target prim paths of references into the stage's root layer.
        std::vector<pxr::SdfPath> internalReferencePrimPaths;

        bool HasFiles() const { return !payloadAssets.empty() || !referenceAssets.empty(); }
        bool IsEmpty() const { return !HasFiles() && internalReferencePrimPaths.empty(); }
    };

    //! Which arcs to list: also those brought in by the arcs of ancestors, or
    //! only those authored on the prim itself.
    enum class ArcDependency
    {
        All,
        Direct,
    };

    //! Appends the prim's arcs to the record; an invalid prim adds nothing.
    void GetCompositionArcs(const pxr::UsdPrim& prim, CompositionArcs& arcs, ArcDependency dependency = ArcDependency::All);

    //! Whether the path is package-relative with an outermost package ending in ".usdz" (any case).
    bool IsInUsdzPackage(const std::string& path);
    //! The outermost .usdz package of the path, or empty.
    std::string GetUsdzPackagePath(const std::string& path);
} // namespace UsdImport
