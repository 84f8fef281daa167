#pragma once
// UsdRelationship: a property whose value is a list of target paths,
// composed from the list edits of every layer.

#include <pxr/usd/sdf/relationshipSpec.h>
#include <pxr/usd/usd/property.h>

namespace pxr
{
    class UsdRelationship : public UsdProperty
    {
    public:
        using UsdProperty::UsdProperty;

        bool IsValid() const;
        explicit operator bool() const { return IsValid(); }

        // Prepends the target in the root layer, as authoring tools do.
        bool AddTarget(const SdfPath& target) const;
        bool RemoveTarget(const SdfPath& target) const;
        // Authors the explicit list.
        bool SetTargets(const SdfPathVector& targets) const;
        bool ClearTargets(bool removeSpec = false) const;
        // The composed targets, made absolute.
        bool GetTargets(SdfPathVector* targets) const;
        bool HasAuthoredTargets() const;

    private:
        SdfRelationshipSpecHandle _EditSpec() const;
    };

    using UsdRelationshipVector = std::vector<UsdRelationship>;
} // namespace pxr
