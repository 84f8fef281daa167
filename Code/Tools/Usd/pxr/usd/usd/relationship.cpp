/*
 * Edits a relationship's targets in one spec and reads them back composed from every opinion. The
 * editing methods go through _EditSpec(), which finds or creates that spec but refuses a
 * relationship that is not already valid. Reading goes through Usd_ComposePaths(), which also maps
 * targets written inside a referenced layer to stage paths. An edit therefore need not equal the
 * composed result.
 */
#include <pxr/usd/usd/relationship.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>

namespace pxr
{
    bool UsdRelationship::IsValid() const
    {
        const std::vector<SdfPropertySpecHandle> specs = _GetSpecs();
        // The strongest spec decides the kind: if it is an attribute, this is no relationship even
        // when weaker specs declare one.
        return !specs.empty() && !specs.front()->IsAttribute();
    }

    SdfRelationshipSpecHandle UsdRelationship::_EditSpec() const
    {
        if (!IsValid())
        {
            return nullptr;
        }
        SdfPrimSpecHandle prim = _GetEditPrimSpec();
        if (!prim)
        {
            return nullptr;
        }
        if (SdfRelationshipSpecHandle r = prim->GetRelationship(GetName()))
        {
            return r;
        }
        // The relationship is declared only in other specs so far, so a local one is created with
        // the composed custom flag to hold the edit.
        return SdfRelationshipSpec::New(prim, GetName().GetString(), IsCustom());
    }

    bool UsdRelationship::AddTarget(const SdfPath& target) const
    {
        SdfRelationshipSpecHandle spec = _EditSpec();
        if (!spec || target.IsEmpty())
        {
            TfPostError("Cannot add target <" + target.GetString() + "> to relationship " + GetPath().GetString());
            return false;
        }
        spec->GetTargetPathList().AddItem(target);
        return true;
    }

    bool UsdRelationship::RemoveTarget(const SdfPath& target) const
    {
        SdfRelationshipSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        spec->GetTargetPathList().RemoveItem(target);
        return true;
    }

    bool UsdRelationship::SetTargets(const SdfPathVector& targets) const
    {
        SdfRelationshipSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        // All targets are checked before the list is touched, so one empty path leaves the
        // previous targets in place.
        for (const SdfPath& t : targets)
        {
            if (t.IsEmpty())
            {
                TfPostError("Cannot set an empty target path on relationship " + GetPath().GetString());
                return false;
            }
        }
        spec->GetTargetPathList().SetExplicitItems(targets);
        return true;
    }

    bool UsdRelationship::ClearTargets(bool removeSpec) const
    {
        UsdStageRefPtr stage = GetStage();
        SdfRelationshipSpecHandle spec = _EditSpec();
        if (!stage || !spec)
        {
            return false;
        }
        // Clears only this spec's list edits; targets from other layers still compose. Without
        // removeSpec the emptied declaration stays.
        spec->GetTargetPathList().Clear();
        if (removeSpec)
        {
            if (SdfPrimSpecHandle prim = stage->GetRootLayer()->GetPrimAtPath(GetPath().GetPrimPath()))
            {
                prim->RemoveProperty(GetName());
            }
        }
        return true;
    }

    bool UsdRelationship::GetTargets(SdfPathVector* targets) const
    {
        UsdStageRefPtr stage = GetStage();
        if (!stage)
        {
            return false;
        }
        *targets = Usd_ComposePaths(stage->_GetPropertyOpinions(GetPath()), [](const SdfPropertySpec& s) {
            // Null makes Usd_ComposePaths() skip an attribute opinion of the same name. The others
            // apply from weakest to strongest: over a weaker explicit list /A, /B, a stronger edit
            // that deletes /A and appends /C gives /B, /C.
            return s.IsAttribute() ? nullptr : &static_cast<const SdfRelationshipSpec&>(s).GetTargetPathList();
        });
        // True means that a stage was there to ask; the list may still be empty.
        return true;
    }

    bool UsdRelationship::HasAuthoredTargets() const
    {
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            if (!s->IsAttribute() && static_cast<const SdfRelationshipSpec&>(*s).HasTargetPaths())
            {
                return true;
            }
        }
        return false;
    }
} // namespace pxr
