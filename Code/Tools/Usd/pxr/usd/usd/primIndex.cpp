/*
 * Turns asset paths written in a layer into paths that can be opened, and uses them to flatten a
 * layer and its sublayers into one list, strongest first. The walk anchors each sublayer path to
 * the layer that lists it, not to the root of the stack.
 */
#include <pxr/usd/usd/primIndex.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/ar/packageUtils.h>

#include <filesystem>
#include <set>

namespace pxr
{
    std::string Usd_AnchorAssetPath(const SdfLayerHandle& anchor, const std::string& assetPath)
    {
        std::filesystem::path p(assetPath);
        // Absolute and package paths already say where they point, and an anonymous or null anchor
        // has no folder to resolve against, so these come back unchanged.
        if (p.is_absolute() || !anchor || anchor->IsAnonymous() || ArIsPackageRelativePath(assetPath))
        {
            return assetPath;
        }
        const std::string& real = anchor->GetRealPath();
        if (ArIsPackageRelativePath(real))
        {
            // A relative path inside a package names another file of that package.
            const auto [package, packaged] = ArSplitPackageRelativePathOuter(real);
            // With the layer box.usdz[sub/main.usda], the path tex/a.png becomes
            // box.usdz[sub/tex/a.png].
            const std::string inner = (std::filesystem::path(packaged).parent_path() / p).lexically_normal().string();
            return ArJoinPackageRelativePath(package, inner);
        }
        return (std::filesystem::path(real).parent_path() / p).lexically_normal().string();
    }

    Usd_LayerStackPtr Usd_ComputeLayerStack(const SdfLayerHandle& root)
    {
        auto stack = std::make_shared<Usd_LayerStack>();
        stack->root = root;
        std::set<SdfLayer*> seen;
        // A sublayer's own sublayers are weaker than it and stronger than its next sibling.
        std::vector<SdfLayerHandle> pending{ root };
        while (!pending.empty())
        {
            SdfLayerHandle layer = pending.back();
            pending.pop_back();
            // Checked on popping, not on pushing, so a layer listed twice keeps its strongest
            // place. If the root lists A and B, and A lists B and C, the order is root, A, B, C.
            if (!seen.insert(layer.get()).second)
            {
                continue;
            }
            stack->layers.push_back(layer);
            const std::vector<std::string>& subs = layer->GetSubLayerPaths();
            // Pushed in reverse because the last one pushed is popped first.
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            {
                SdfLayerHandle sub = SdfLayer::FindOrOpen(Usd_AnchorAssetPath(layer, *it));
                if (!sub)
                {
                    TfPostError("Could not open sublayer '" + *it + "' of layer '" + layer->GetIdentifier() + "'");
                    continue;
                }
                pending.push_back(sub);
            }
        }
        return stack;
    }
} // namespace pxr
