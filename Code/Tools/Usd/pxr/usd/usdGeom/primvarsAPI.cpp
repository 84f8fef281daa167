/*
 * Finds and creates primvars on one prim, accepting names with or without the "primvars:" prefix.
 * Lookups go through UsdGeomPrimvar's own name test, so index attributes are left out. Failure is
 * reported as an undefined primvar, which callers test as a bool.
 */
#include <pxr/usd/usdGeom/primvarsAPI.h>

namespace pxr
{
    namespace
    {
        TfToken PrimvarName(const TfToken& name)
        {
            const std::string& s = name.GetString();
            // rfind with position 0 can only match at the start. "st" becomes "primvars:st", and
            // "primvars:st" is returned unchanged rather than prefixed twice.
            return s.rfind("primvars:", 0) == 0 ? name : TfToken("primvars:" + s);
        }
    } // namespace

    UsdGeomPrimvar UsdGeomPrimvarsAPI::CreatePrimvar(const TfToken& name, const SdfValueTypeName& typeName,
                                                     const TfToken& interpolation, int elementSize) const
    {
        UsdAttribute attr = _prim.CreateAttribute(PrimvarName(name), typeName, false);
        UsdGeomPrimvar primvar(attr);
        if (!primvar)
        {
            return UsdGeomPrimvar();
        }
        // An empty token means no interpolation was asked for: nothing is authored and the getter
        // reports "constant".
        if (!interpolation.IsEmpty() && !primvar.SetInterpolation(interpolation))
        {
            return UsdGeomPrimvar();
        }
        // The default of -1 skips this step, and GetElementSize then reports 1 unless a size is
        // already authored.
        if (elementSize > 0)
        {
            primvar.SetElementSize(elementSize);
        }
        return primvar;
    }

    UsdGeomPrimvar UsdGeomPrimvarsAPI::GetPrimvar(const TfToken& name) const
    {
        UsdGeomPrimvar primvar(_prim.GetAttribute(PrimvarName(name)));
        // An attribute that fails the primvar name test, as for the name "st:indices", is replaced
        // by an empty primvar.
        return primvar ? primvar : UsdGeomPrimvar();
    }

    UsdGeomPrimvarVector UsdGeomPrimvarsAPI::GetPrimvars() const
    {
        UsdGeomPrimvarVector out;
        for (const UsdAttribute& attr : _prim.GetAttributes())
        {
            if (UsdGeomPrimvar::IsPrimvar(attr))
            {
                out.emplace_back(attr);
            }
        }
        return out;
    }

    UsdGeomPrimvarVector UsdGeomPrimvarsAPI::GetPrimvarsWithValues() const
    {
        UsdGeomPrimvarVector out;
        for (const UsdGeomPrimvar& p : GetPrimvars())
        {
            if (p.GetAttr().HasAuthoredValue())
            {
                out.push_back(p);
            }
        }
        return out;
    }
} // namespace pxr
