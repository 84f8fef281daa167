#pragma once
// UsdProperty: a named property of a prim on a stage (attribute or relationship).

#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/propertySpec.h>
#include <pxr/usd/usd/object.h>
#include <pxr/usd/usd/timeCode.h>

#include <vector>

namespace pxr
{
    class UsdPrim;

    class UsdProperty : public UsdObject
    {
    public:
        using UsdObject::UsdObject;

        // The last element of the namespaced name ("surface" of "outputs:surface").
        TfToken GetBaseName() const;
        // The name without its last element ("outputs" of "outputs:surface").
        TfToken GetNamespace() const;
        UsdPrim GetPrim() const;
        bool IsCustom() const;
        // The metadata field of the strongest spec with an opinion.
        bool GetMetadata(const TfToken& key, VtValue* value) const;
        bool SetMetadata(const TfToken& key, const VtValue& value) const;
        bool HasAuthoredMetadata(const TfToken& key) const;
        // The property's specs, strongest first.
        std::vector<SdfPropertySpecHandle> GetPropertyStack(UsdTimeCode time = UsdTimeCode::Default()) const;

    protected:
        std::vector<SdfPropertySpecHandle> _GetSpecs() const;
        // The prim spec of the edit target that holds this property's edits,
        // created when missing; null without a stage.
        SdfPrimSpecHandle _GetEditPrimSpec() const;
    };
} // namespace pxr
