/*
 * Gathers the prims of a subtree into a vector when the range is built, so iteration walks a
 * snapshot. The three ways to build a range share one walk and differ in where it starts and
 * whether children are filtered. An invalid root or null stage gives an empty range.
 */
#include <pxr/usd/usd/primRange.h>

#include <pxr/usd/usd/stage.h>

namespace pxr
{
    UsdPrimRange::UsdPrimRange(const UsdPrim& root)
    {
        if (root.IsValid())
        {
            _Collect(root, false);
        }
    }

    UsdPrimRange UsdPrimRange::Stage(const UsdStageRefPtr& stage)
    {
        UsdPrimRange range;
        if (stage)
        {
            for (const UsdPrim& child : stage->GetPseudoRoot().GetChildren())
            {
                range._Collect(child, false);
            }
        }
        return range;
    }

    UsdPrimRange UsdPrimRange::AllPrims(const UsdPrim& root)
    {
        UsdPrimRange range;
        if (root.IsValid())
        {
            range._Collect(root, true);
        }
        return range;
    }

    // The filter applies to children only: the prim passed in is added whatever its state.
    void UsdPrimRange::_Collect(const UsdPrim& prim, bool all)
    {
        // Iterative, so that deep hierarchies cannot exhaust the stack.
        std::vector<UsdPrim> pending{ prim };
        while (!pending.empty())
        {
            UsdPrim p = pending.back();
            pending.pop_back();
            _prims.push_back(p);
            const std::vector<UsdPrim> children = all ? p.GetAllChildren() : p.GetChildren();
            // Reversed so that the first child is on top of the stack and its whole subtree is
            // listed before the second child.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
} // namespace pxr
