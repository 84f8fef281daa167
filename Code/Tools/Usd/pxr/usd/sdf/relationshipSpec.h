/*
 * Adds a list edit of target paths to the shared property part; New checks the owner and the name
 * before it constructs a spec.
 */
#pragma once
// SdfRelationshipSpec: a property whose value is a list of target paths.

#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/propertySpec.h>

namespace pxr
{
    class SdfPrimSpec;

    class SdfRelationshipSpec : public SdfPropertySpec
    {
    public:
        // The final false is the isAttribute flag, by which SdfPrimSpec::GetRelationship and the
        // text writer choose their cast.
        SdfRelationshipSpec(const SdfPrimSpec* owner, const TfToken& name, bool custom, SdfVariability variability)
            : SdfPropertySpec(owner, name, custom, variability, false)
        {
        }

        static std::shared_ptr<SdfRelationshipSpec> New(const std::shared_ptr<SdfPrimSpec>& owner, const std::string& name,
                                                        bool custom = true, SdfVariability variability = SdfVariabilityUniform);

        const SdfPathListOp& GetTargetPathList() const { return _targets; }
        // Hands out the stored list itself, so edits made through it change the spec at once.
        SdfPathListOp& GetTargetPathList() { return _targets; }
        bool HasTargetPaths() const { return _targets.HasKeys(); }

    private:
        SdfPathListOp _targets;
    };

    using SdfRelationshipSpecHandle = std::shared_ptr<SdfRelationshipSpec>;
} // namespace pxr
