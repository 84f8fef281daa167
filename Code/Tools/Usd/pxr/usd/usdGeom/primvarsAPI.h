#pragma once
// UsdGeomPrimvarsAPI: creating and finding a prim's primvars.

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/primvar.h>

namespace pxr
{
    class UsdGeomPrimvarsAPI
    {
    public:
        UsdGeomPrimvarsAPI() = default;
        explicit UsdGeomPrimvarsAPI(const UsdPrim& prim)
            : _prim(prim)
        {
        }
        template <class Schema, class = decltype(std::declval<const Schema&>().GetPrim())>
        explicit UsdGeomPrimvarsAPI(const Schema& schema)
            : _prim(schema.GetPrim())
        {
        }

        const UsdPrim& GetPrim() const { return _prim; }

        // Creates "primvars:<name>" (the name may carry the prefix already) and
        // authors the interpolation and element size when given.
        UsdGeomPrimvar CreatePrimvar(const TfToken& name, const SdfValueTypeName& typeName,
                                     const TfToken& interpolation = TfToken(), int elementSize = -1) const;
        UsdGeomPrimvar GetPrimvar(const TfToken& name) const;
        bool HasPrimvar(const TfToken& name) const { return GetPrimvar(name).IsDefined(); }
        UsdGeomPrimvarVector GetPrimvars() const;
        UsdGeomPrimvarVector GetPrimvarsWithValues() const;

    private:
        UsdPrim _prim;
    };
} // namespace pxr
