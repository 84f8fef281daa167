/*
 * Answers questions about a property from its specs across the prim's layers, and writes edits
 * through the stage's edit spec for the owning prim. The readers gather the specs anew on each
 * call through _GetSpecs(), which yields an empty list without a stage or a property path. Writing
 * metadata needs at least one existing spec, since the declaration is copied from it when the edit
 * layer has none.
 */
#include <pxr/usd/usd/property.h>

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

namespace pxr
{
    SdfPrimSpecHandle UsdProperty::_GetEditPrimSpec() const
    {
        UsdStageRefPtr stage = GetStage();
        return stage ? stage->_GetOrCreateEditSpec(GetPath().GetPrimPath()) : nullptr;
    }

    std::vector<SdfPropertySpecHandle> UsdProperty::_GetSpecs() const
    {
        UsdStageRefPtr stage = GetStage();
        if (!stage || !GetPath().IsPropertyPath())
        {
            return {};
        }
        return stage->_GetPropertySpecs(GetPath());
    }

    std::vector<SdfPropertySpecHandle> UsdProperty::GetPropertyStack(UsdTimeCode) const { return _GetSpecs(); }

    // Splits at the last colon, as GetNamespace() does: "a:b:c" gives "c" here and "a:b" there. A
    // name without a colon is its own base name and has an empty namespace.
    TfToken UsdProperty::GetBaseName() const
    {
        const std::string name = GetPath().GetName();
        const std::size_t colon = name.rfind(':');
        return TfToken(colon == std::string::npos ? name : name.substr(colon + 1));
    }

    TfToken UsdProperty::GetNamespace() const
    {
        const std::string name = GetPath().GetName();
        const std::size_t colon = name.rfind(':');
        return TfToken(colon == std::string::npos ? std::string() : name.substr(0, colon));
    }

    UsdPrim UsdProperty::GetPrim() const { return UsdPrim(_stage, GetPath().GetPrimPath()); }

    bool UsdProperty::IsCustom() const
    {
        // Custom unless some spec declares it as a schema property.
        const std::vector<SdfPropertySpecHandle> specs = _GetSpecs();
        for (const SdfPropertySpecHandle& s : specs)
        {
            if (!s->IsCustom())
            {
                return false;
            }
        }
        // A property without specs is not custom.
        return !specs.empty();
    }

    // The strongest spec that has the field supplies the whole value; nothing is merged from
    // weaker ones. The value pointer must not be null, and its target is left untouched when the
    // result is false.
    bool UsdProperty::GetMetadata(const TfToken& key, VtValue* value) const
    {
        for (const SdfPropertySpecHandle& s : _GetSpecs())
        {
            if (s->HasField(key))
            {
                *value = s->GetField(key);
                return true;
            }
        }
        return false;
    }

    bool UsdProperty::SetMetadata(const TfToken& key, const VtValue& value) const
    {
        UsdStageRefPtr stage = GetStage();
        const std::vector<SdfPropertySpecHandle> specs = _GetSpecs();
        if (!stage || specs.empty())
        {
            return false;
        }
        SdfPrimSpecHandle prim = stage->_GetOrCreateEditSpec(GetPath().GetPrimPath());
        // The property may exist only in a weaker layer or across a reference, in which case the
        // edit prim spec has no property of that name yet.
        SdfPropertySpecHandle edit = prim ? prim->GetProperty(GetName()) : nullptr;
        if (!edit)
        {
            // Bring the property into the root layer with the same declaration.
            const SdfPropertySpecHandle& strongest = specs.front();
            if (strongest->IsAttribute())
            {
                // IsAttribute() has just been checked, which makes this cast valid. The type name,
                // variability and custom flag are passed on so that the new spec agrees with the
                // one it overrides.
                const auto& a = static_cast<const SdfAttributeSpec&>(*strongest);
                edit = SdfAttributeSpec::New(prim, GetName().GetString(), a.GetTypeName(), a.GetVariability(), a.IsCustom());
            }
            else
            {
                edit = SdfRelationshipSpec::New(prim, GetName().GetString(), strongest->IsCustom(),
                                                strongest->GetVariability());
            }
        }
        if (!edit)
        {
            return false;
        }
        edit->SetField(key, value);
        return true;
    }

    bool UsdProperty::HasAuthoredMetadata(const TfToken& key) const
    {
        VtValue v;
        return GetMetadata(key, &v);
    }
} // namespace pxr
