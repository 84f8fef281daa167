#pragma once
// UsdPrimRange: the prims under a root in depth-first pre-order, visiting
// defined, active, non-abstract prims as a stage traversal does.

#include <pxr/usd/usd/prim.h>

#include <vector>

namespace pxr
{
    class UsdPrimRange
    {
    public:
        using const_iterator = std::vector<UsdPrim>::const_iterator;
        using iterator = const_iterator;

        UsdPrimRange() = default;
        // The root and everything below it.
        explicit UsdPrimRange(const UsdPrim& root);
        // Every prim of the stage below the pseudo-root.
        static UsdPrimRange Stage(const UsdStageRefPtr& stage);
        // Every prim, whatever its specifier or activation.
        static UsdPrimRange AllPrims(const UsdPrim& root);

        const_iterator begin() const { return _prims.begin(); }
        const_iterator end() const { return _prims.end(); }
        bool empty() const { return _prims.empty(); }
        std::size_t size() const { return _prims.size(); }

    private:
        void _Collect(const UsdPrim& prim, bool all);
        std::vector<UsdPrim> _prims;
    };
} // namespace pxr
