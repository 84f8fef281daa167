/*
 * Writes and resolves material bindings, which are relationships on prims named by purpose. Bind
 * and UnbindDirectBinding set the targets of one such relationship on the prim itself.
 * ComputeBoundMaterial reads them back, walking from the prim up through its ancestors once per
 * purpose and weighing the strength metadata on the way. Names come from BindingName throughout,
 * so writer and reader agree on them.
 */
#include <pxr/usd/usdShade/materialBindingAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdShadeMaterialBindingAPI, "MaterialBindingAPI")

    namespace
    {
        // The purpose becomes a suffix: "preview" gives "material:binding:preview", while an empty
        // purpose gives the bare "material:binding".
        TfToken BindingName(const TfToken& purpose)
        {
            return purpose.IsEmpty() ? UsdShadeTokens->materialBinding
                                     : TfToken(UsdShadeTokens->materialBinding.GetString() + ":" + purpose.GetString());
        }

        // The material a prim binds directly for the purpose, with its relationship.
        UsdShadeMaterial DirectBinding(const UsdPrim& prim, const TfToken& purpose, UsdRelationship* rel)
        {
            UsdRelationship r = prim.GetRelationship(BindingName(purpose));
            SdfPathVector targets;
            // A relationship without targets counts as no binding, so after UnbindDirectBinding
            // the search moves on to the parent.
            if (!r || !r.GetTargets(&targets) || targets.empty())
            {
                return UsdShadeMaterial();
            }
            // Only the first target is used. If it does not resolve to a material, the result is
            // invalid and rel keeps its old value.
            UsdShadeMaterial material(prim.GetStage()->GetPrimAtPath(targets.front()));
            if (material && rel)
            {
                *rel = r;
            }
            return material;
        }

        bool IsStrongerThanDescendants(const UsdRelationship& rel)
        {
            // Missing metadata, or a value that is not a token, counts as weaker than descendants.
            VtValue v;
            return rel.GetMetadata(UsdShadeTokens->bindMaterialAs, &v) && v.IsHolding<TfToken>() &&
                   v.Get<TfToken>() == UsdShadeTokens->strongerThanDescendants;
        }
    } // namespace

    UsdRelationship UsdShadeMaterialBindingAPI::GetDirectBindingRel(const TfToken& materialPurpose) const
    {
        return _prim.GetRelationship(BindingName(materialPurpose));
    }

    bool UsdShadeMaterialBindingAPI::Bind(const UsdShadeMaterial& material, const TfToken& bindingStrength,
                                          const TfToken& materialPurpose) const
    {
        if (!material || !_prim)
        {
            return false;
        }
        UsdRelationship rel = _prim.CreateRelationship(BindingName(materialPurpose), false);
        if (!rel || !rel.SetTargets({ material.GetPath() }))
        {
            return false;
        }
        // Absent metadata already reads as the weaker strength, so other strengths write nothing
        // here.
        if (bindingStrength == UsdShadeTokens->strongerThanDescendants)
        {
            rel.SetMetadata(UsdShadeTokens->bindMaterialAs, VtValue(bindingStrength));
        }
        return true;
    }

    bool UsdShadeMaterialBindingAPI::UnbindDirectBinding(const TfToken& materialPurpose) const
    {
        // The relationship stays on the prim with an empty target list, which DirectBinding reads
        // as unbound.
        UsdRelationship rel = _prim.CreateRelationship(BindingName(materialPurpose), false);
        return rel && rel.SetTargets({});
    }

    UsdShadeMaterial UsdShadeMaterialBindingAPI::ComputeBoundMaterial(const TfToken& materialPurpose,
                                                                      UsdRelationship* bindingRel) const
    {
        // The specific purpose is searched first and the all-purpose binding second; an empty
        // purpose needs just one pass.
        std::vector<TfToken> purposes{ materialPurpose };
        if (!materialPurpose.IsEmpty())
        {
            purposes.push_back(UsdShadeTokens->allPurpose);
        }
        for (const TfToken& purpose : purposes)
        {
            UsdShadeMaterial found;
            UsdRelationship foundRel;
            // The walk cannot stop at the first hit, because a higher ancestor may override it.
            // With M3 on /A/B/C, a weak M2 on /A/B and a strong M1 on /A, C starts with M3, keeps
            // it at B and ends with M1. Of several strong ancestors the topmost wins.
            for (UsdPrim p = _prim; p && !p.IsPseudoRoot(); p = p.GetParent())
            {
                UsdRelationship rel;
                UsdShadeMaterial m = DirectBinding(p, purpose, &rel);
                if (!m)
                {
                    continue;
                }
                // The nearest binding counts unless an ancestor overrides it.
                if (!found || IsStrongerThanDescendants(rel))
                {
                    found = m;
                    foundRel = rel;
                }
            }
            // A match for the specific purpose on a distant ancestor beats an all-purpose binding
            // on the prim itself.
            if (found)
            {
                if (bindingRel)
                {
                    *bindingRel = foundRel;
                }
                return found;
            }
        }
        return UsdShadeMaterial();
    }
} // namespace pxr
