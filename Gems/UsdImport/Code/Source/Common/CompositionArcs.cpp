/*
 * Turns the references and payloads composed on a prim into file names and target prim paths. The
 * composition query supplies the arcs. The path helpers reduce each target layer to a file on
 * disk, its outermost .usdz package if it has one, and each arc that is kept then goes into the
 * payload, external reference or internal reference lists. Results are appended without removing
 * duplicates, so one record can gather several prims.
 */
#include <Common/CompositionArcs.h>

#include <pxr/usd/ar/packageUtils.h>
#include <pxr/usd/usd/primCompositionQuery.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>
#include <cctype>

namespace UsdImport
{
    using namespace pxr;

    bool IsInUsdzPackage(const std::string& path)
    {
        // A bare "/a/robot.usdz" is not package-relative and gives false;
        // "/a/robot.USDZ[body.usdc]" splits to "/a/robot.USDZ" and gives true.
        if (!ArIsPackageRelativePath(path))
        {
            return false;
        }
        const std::string package = ArSplitPackageRelativePathOuter(path).first;
        static const std::string extension = ".usdz";
        // The size test must come first: for a shorter package name, end() minus five would point
        // before the string.
        return package.size() >= extension.size() &&
               std::equal(extension.begin(), extension.end(), package.end() - extension.size(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    }

    std::string GetUsdzPackagePath(const std::string& path)
    {
        return IsInUsdzPackage(path) ? ArSplitPackageRelativePathOuter(path).first : std::string();
    }

    void GetCompositionArcs(const UsdPrim& prim, CompositionArcs& arcs, ArcDependency dependency)
    {
        if (!prim.IsValid())
        {
            return;
        }
        UsdPrimCompositionQuery::Filter filter;
        filter.arcTypeFilter = UsdPrimCompositionQuery::ArcTypeFilter::ReferenceOrPayload;
        filter.dependencyTypeFilter = dependency == ArcDependency::Direct ? UsdPrimCompositionQuery::DependencyTypeFilter::Direct
                                                                           : UsdPrimCompositionQuery::DependencyTypeFilter::All;
        const std::vector<UsdPrimCompositionQueryArc> found = UsdPrimCompositionQuery(prim, filter).GetCompositionArcs();
        if (found.empty())
        {
            return;
        }
        const SdfLayerHandle rootLayer = prim.GetStage()->GetRootLayer();
        const std::string rootPackage = GetUsdzPackagePath(rootLayer->GetRealPath());
        for (const UsdPrimCompositionQueryArc& arc : found)
        {
            const SdfLayerHandle layer = arc.GetTargetLayer();
            // The arc's layer handle can be null, and the lines below dereference it.
            if (!layer)
            {
                continue;
            }
            const std::string& realPath = layer->GetRealPath();
            const std::string package = GetUsdzPackagePath(realPath);
            // Without the emptiness test, a stage outside any package would match its loose
            // layers, empty against empty, and lose those arcs.
            if (!rootPackage.empty() && package == rootPackage)
            {
                continue;
            }
            const std::string file = package.empty() ? realPath : package;
            // Payloads are tested before the root layer, so a payload into the root layer is still
            // listed with its file.
            if (arc.GetArcType() == PcpArcTypePayload)
            {
                // File and prim path are pushed together, because entry i of one list belongs to
                // entry i of the other.
                arcs.payloadAssets.push_back(file);
                arcs.payloadPrimPaths.push_back(arc.GetTargetPrimPath());
            }
            else if (layer == rootLayer)
            {
                arcs.internalReferencePrimPaths.push_back(arc.GetTargetPrimPath());
            }
            else
            {
                arcs.referenceAssets.push_back(file);
                arcs.referencePrimPaths.push_back(arc.GetTargetPrimPath());
            }
        }
    }
} // namespace UsdImport
