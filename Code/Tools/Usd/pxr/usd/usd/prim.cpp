/*
 * Answers questions about a prim by walking its specs in order of strength, and writes edits to a
 * single spec. Reads go through _GetIndex or GetPrimStack, which give an empty result once the
 * stage is gone, so the loops need no test for it. Edits that author something go through
 * _EditSpec, which may create the spec; RemoveProperty and ClearMetadata look the spec up in the
 * root layer and create nothing. The prim itself caches no answers, so each call asks the stage
 * again.
 */
#include <pxr/usd/usd/prim.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>

namespace pxr
{
    namespace
    {
        // Shared by the methods that read and write applied schemas, so that they address the same
        // field. The static token is built on the first call and then reused.
        const TfToken& ApiSchemasKey()
        {
            static const TfToken t("apiSchemas");
            return t;
        }

        // Keeps the first occurrence and its position: with names [a, b], adding a changes nothing
        // and adding c gives [a, b, c]. Callers feed in the strongest spec first, so its order
        // leads.
        void AddUnique(TfTokenVector& names, const TfToken& name)
        {
            if (std::find(names.begin(), names.end(), name) == names.end())
            {
                names.push_back(name);
            }
        }
    } // namespace

    std::vector<SdfPrimSpecHandle> UsdPrim::GetPrimStack() const
    {
        UsdStageRefPtr stage = GetStage();
        return stage ? stage->_GetPrimSpecs(GetPath()) : std::vector<SdfPrimSpecHandle>();
    }

    Usd_PrimIndexPtr UsdPrim::_GetIndex() const
    {
        // One empty index serves every prim whose stage is gone, which is why callers dereference
        // the result without testing it.
        static const Usd_PrimIndexPtr none = std::make_shared<Usd_PrimIndex>();
        UsdStageRefPtr stage = GetStage();
        return stage ? stage->_ComputePrimIndex(GetPath()) : none;
    }

    // Gives null when the stage is gone or the prim is invalid, so callers must test the result.
    // Validity is checked before the spec is made; an edit therefore cannot bring a prim into
    // being at a path where nothing is composed.
    SdfPrimSpecHandle UsdPrim::_EditSpec() const
    {
        UsdStageRefPtr stage = GetStage();
        return stage && IsValid() ? stage->_GetOrCreateEditSpec(GetPath()) : nullptr;
    }

    bool UsdPrim::IsValid() const
    {
        // Path and stage are tested before composition, so relative paths and property paths never
        // reach the index.
        if (_stage.expired() || !(GetPath().IsAbsoluteRootPath() || (GetPath().IsAbsolutePath() && GetPath().IsPrimPath())))
        {
            return false;
        }
        // The pseudo-root is valid without any spec; another prim needs at least one in its
        // composition.
        return GetPath().IsAbsoluteRootPath() || !_GetIndex()->specs.empty();
    }

    // The first non-empty name wins, so an untyped over lets a weaker layer's type through: specs
    // typed "", "Xform" and "Mesh" give "Xform".
    TfToken UsdPrim::GetTypeName() const
    {
        const Usd_PrimIndexPtr index = _GetIndex();
        for (const auto& [spec, node] : index->specs)
        {
            if (!spec->GetTypeName().IsEmpty())
            {
                return spec->GetTypeName();
            }
        }
        return TfToken();
    }

    bool UsdPrim::SetTypeName(const TfToken& typeName) const
    {
        SdfPrimSpecHandle spec = _EditSpec();
        // The pseudo-root is a valid prim and gets past _EditSpec, so it needs its own refusal
        // here.
        if (!spec || spec->IsPseudoRoot())
        {
            return false;
        }
        spec->SetTypeName(typeName.GetString());
        return true;
    }

    SdfSpecifier UsdPrim::GetSpecifier() const
    {
        // The strongest def or class wins; overs only add opinions.
        const Usd_PrimIndexPtr index = _GetIndex();
        for (const auto& [spec, node] : index->specs)
        {
            if (spec->GetSpecifier() != SdfSpecifierOver)
            {
                return spec->GetSpecifier();
            }
        }
        // Reached when there are only overs or no specs at all. Apart from the pseudo-root such a
        // prim reads as an over, which IsDefined relies on.
        return IsPseudoRoot() ? SdfSpecifierDef : SdfSpecifierOver;
    }

    bool UsdPrim::SetSpecifier(SdfSpecifier s) const
    {
        SdfPrimSpecHandle spec = _EditSpec();
        if (!spec || spec->IsPseudoRoot())
        {
            return false;
        }
        spec->SetSpecifier(s);
        return true;
    }

    // One over on the way up is enough to make the prim undefined: a def /A/B under an over /A
    // gives false.
    bool UsdPrim::IsDefined() const
    {
        if (!IsValid())
        {
            return false;
        }
        // The walk ends at the pseudo-root, which is not tested itself. An invalid parent has no
        // specs, reads as an over and ends the walk too.
        for (UsdPrim p = *this; !p.IsPseudoRoot(); p = p.GetParent())
        {
            if (p.GetSpecifier() == SdfSpecifierOver)
            {
                return false;
            }
        }
        return true;
    }

    bool UsdPrim::IsActive() const
    {
        static const TfToken active("active");
        VtValue v;
        // A prim is active unless false is authored. A missing field short-circuits before v is
        // read, and a value that is not a bool counts as true. Only this prim's own field is
        // consulted, not those of its ancestors.
        return !GetMetadata(active, &v) || v.GetWithDefault<bool>(true);
    }

    bool UsdPrim::SetActive(bool active) const
    {
        static const TfToken key("active");
        return SetMetadata(key, VtValue(active));
    }

    bool UsdPrim::IsA(const TfToken& schemaType) const
    {
        return IsValid() && UsdSchemaRegistry::IsA(GetTypeName(), schemaType);
    }

    // The parent of /A is the pseudo-root, whose own parent is an invalid prim.
    UsdPrim UsdPrim::GetParent() const
    {
        if (!IsValid() || IsPseudoRoot())
        {
            return UsdPrim();
        }
        return UsdPrim(_stage, GetPath().GetParentPath());
    }

    UsdPrim UsdPrim::GetChild(const TfToken& name) const
    {
        UsdPrim child(_stage, GetPath().AppendChild(name));
        // A child without specs is replaced by a default prim, so the failed result carries
        // neither stage nor path.
        return child.IsValid() ? child : UsdPrim();
    }

    TfTokenVector UsdPrim::GetChildrenNames() const
    {
        TfTokenVector names;
        for (const SdfPrimSpecHandle& spec : GetPrimStack())
        {
            for (const SdfPrimSpecHandle& child : spec->GetNameChildren())
            {
                AddUnique(names, child->GetNameToken());
            }
        }
        return names;
    }

    UsdPrimSiblingRange UsdPrim::GetAllChildren() const
    {
        UsdPrimSiblingRange out;
        for (const TfToken& name : GetChildrenNames())
        {
            out.emplace_back(_stage, GetPath().AppendChild(name));
        }
        return out;
    }

    UsdPrimSiblingRange UsdPrim::GetChildren() const
    {
        UsdPrimSiblingRange out;
        for (const UsdPrim& child : GetAllChildren())
        {
            // Both tests look at the child alone. Classes are dropped along with overs and
            // inactive prims; GetAllChildren keeps them.
            if (child.IsActive() && child.GetSpecifier() == SdfSpecifierDef)
            {
                out.push_back(child);
            }
        }
        return out;
    }

    TfTokenVector UsdPrim::GetPropertyNames() const
    {
        TfTokenVector names;
        for (const SdfPrimSpecHandle& spec : GetPrimStack())
        {
            for (const SdfPropertySpecHandle& p : spec->GetProperties())
            {
                AddUnique(names, p->GetNameToken());
            }
        }
        return names;
    }

    // Reuses an existing attribute when the types agree and otherwise authors a new spec. Each
    // failure posts an error and returns an invalid attribute, which the caller can test as a
    // bool.
    UsdAttribute UsdPrim::CreateAttribute(const TfToken& name, const SdfValueTypeName& typeName, bool custom,
                                          SdfVariability variability) const
    {
        // One composition of the prim answers every check below; the edit
        // spec, when it has to be made, is an empty over that changes none
        // of the answers.
        const Usd_PrimIndexPtr index = _GetIndex();
        SdfPrimSpecHandle spec = _EditSpec();
        if (!spec || spec->IsPseudoRoot())
        {
            TfPostError("Cannot create attribute '" + name.GetString() + "' on invalid prim " + GetPath().GetString());
            return UsdAttribute();
        }
        const SdfPath path = GetPath().AppendProperty(name);
        // Stays null when no spec has the property. The first hit is the strongest, and its kind
        // and type decide what follows.
        SdfPropertySpecHandle strongest;
        for (const auto& [prim, node] : index->specs)
        {
            if ((strongest = prim->GetProperty(name)))
            {
                break;
            }
        }
        // An existing attribute of the same type is reused.
        if (strongest && strongest->IsAttribute())
        {
            const SdfValueTypeName existing = static_cast<const SdfAttributeSpec&>(*strongest).GetTypeName();
            // An attribute's type is not changed here: asking for double where float exists fails,
            // and the existing spec keeps float.
            if (existing != typeName)
            {
                TfPostError("Attribute " + path.GetString() + " exists with type " + existing.GetAsToken().GetString() +
                            ", not " + typeName.GetAsToken().GetString());
                return UsdAttribute();
            }
            // The attribute may so far exist only in another layer, and then the edit spec gets
            // its own entry. An entry already there is left alone, so custom and variability have
            // no effect on it.
            if (!spec->GetAttribute(name))
            {
                SdfAttributeSpec::New(spec, name.GetString(), typeName, variability, custom);
            }
            return UsdAttribute(_stage, path);
        }
        // Reached when the strongest property of this name, if there is one, is not an attribute.
        if (spec->GetProperty(name))
        {
            TfPostError("Cannot create attribute " + path.GetString() + ": a relationship has that name");
            return UsdAttribute();
        }
        if (!SdfAttributeSpec::New(spec, name.GetString(), typeName, variability, custom))
        {
            TfPostError("Cannot create attribute '" + name.GetString() + "' on " + GetPath().GetString());
            return UsdAttribute();
        }
        return UsdAttribute(_stage, path);
    }

    UsdAttribute UsdPrim::GetAttribute(const TfToken& name) const
    {
        UsdAttribute attr(_stage, GetPath().AppendProperty(name));
        return attr.IsValid() ? attr : UsdAttribute();
    }

    bool UsdPrim::HasAttribute(const TfToken& name) const { return GetAttribute(name).IsValid(); }

    std::vector<UsdAttribute> UsdPrim::GetAttributes() const
    {
        std::vector<UsdAttribute> out;
        for (const TfToken& name : GetPropertyNames())
        {
            // The names cover attributes and relationships alike; the conversion to bool keeps
            // those that are valid as attributes.
            if (UsdAttribute a = GetAttribute(name))
            {
                out.push_back(a);
            }
        }
        return out;
    }

    UsdRelationship UsdPrim::CreateRelationship(const TfToken& name, bool custom) const
    {
        SdfPrimSpecHandle spec = _EditSpec();
        if (!spec || spec->IsPseudoRoot())
        {
            TfPostError("Cannot create relationship '" + name.GetString() + "' on invalid prim " + GetPath().GetString());
            return UsdRelationship();
        }
        const SdfPath path = GetPath().AppendProperty(name);
        // Composition is asked first, so a relationship known from another layer is reused and
        // merely gains a spec in the edit layer if it has none there.
        if (UsdRelationship existing = GetRelationship(name))
        {
            if (!spec->GetRelationship(name))
            {
                SdfRelationshipSpec::New(spec, name.GetString(), custom);
            }
            return existing;
        }
        // The attribute test must come first: when it is true the short circuit skips New, and no
        // relationship is authored over an attribute's name.
        if (GetAttribute(name) || !SdfRelationshipSpec::New(spec, name.GetString(), custom))
        {
            TfPostError("Cannot create relationship " + path.GetString());
            return UsdRelationship();
        }
        return UsdRelationship(_stage, path);
    }

    UsdRelationship UsdPrim::GetRelationship(const TfToken& name) const
    {
        UsdRelationship rel(_stage, GetPath().AppendProperty(name));
        return rel.IsValid() ? rel : UsdRelationship();
    }

    bool UsdPrim::HasRelationship(const TfToken& name) const { return GetRelationship(name).IsValid(); }

    std::vector<UsdRelationship> UsdPrim::GetRelationships() const
    {
        std::vector<UsdRelationship> out;
        for (const TfToken& name : GetPropertyNames())
        {
            if (UsdRelationship r = GetRelationship(name))
            {
                out.push_back(r);
            }
        }
        return out;
    }

    // Uses a plain lookup instead of _EditSpec, so removing never creates an over. It returns
    // false when the root layer has no spec for the prim; opinions in other layers stay and still
    // compose.
    bool UsdPrim::RemoveProperty(const TfToken& name) const
    {
        UsdStageRefPtr stage = GetStage();
        SdfPrimSpecHandle spec = stage ? stage->GetRootLayer()->GetPrimAtPath(GetPath()) : nullptr;
        return spec && spec->RemoveProperty(name);
    }

    // Writes to value only when a spec has the field, and leaves it untouched on false. The
    // pointer must not be null.
    bool UsdPrim::GetMetadata(const TfToken& key, VtValue* value) const
    {
        const Usd_PrimIndexPtr index = _GetIndex();
        for (const auto& [spec, node] : index->specs)
        {
            if (spec->HasField(key))
            {
                *value = spec->GetField(key);
                return true;
            }
        }
        return false;
    }

    // Accepts the pseudo-root, unlike SetTypeName and SetSpecifier, so metadata can be authored
    // there as well.
    bool UsdPrim::SetMetadata(const TfToken& key, const VtValue& value) const
    {
        SdfPrimSpecHandle spec = _EditSpec();
        if (!spec)
        {
            return false;
        }
        spec->SetField(key, value);
        return true;
    }

    bool UsdPrim::HasAuthoredMetadata(const TfToken& key) const
    {
        VtValue v;
        return GetMetadata(key, &v);
    }

    // Clears the root layer's opinion alone, so GetMetadata may still find one elsewhere
    // afterwards. True means that the spec exists, not that the field was set.
    bool UsdPrim::ClearMetadata(const TfToken& key) const
    {
        UsdStageRefPtr stage = GetStage();
        SdfPrimSpecHandle spec = stage ? stage->GetRootLayer()->GetPrimAtPath(GetPath()) : nullptr;
        if (!spec)
        {
            return false;
        }
        spec->ClearField(key);
        return true;
    }

    TfTokenVector UsdPrim::GetAppliedSchemas() const
    {
        TfTokenVector schemas;
        const Usd_PrimIndexPtr index = _GetIndex();
        // List edits apply from the weakest layer to the strongest.
        for (auto it = index->specs.rbegin(); it != index->specs.rend(); ++it)
        {
            const VtValue& v = it->first->GetField(ApiSchemasKey());
            if (v.IsHolding<SdfTokenListOp>())
            {
                schemas = v.Get<SdfTokenListOp>().ApplyOperations(schemas);
            }
        }
        return schemas;
    }

    bool UsdPrim::HasAPI(const TfToken& schemaName) const
    {
        const TfTokenVector schemas = GetAppliedSchemas();
        return std::find(schemas.begin(), schemas.end(), schemaName) != schemas.end();
    }

    // Edits the list op of the edit spec, not the composed list, so a schema that another layer
    // already applies is still listed here. An empty name is refused.
    bool UsdPrim::ApplyAPI(const TfToken& schemaName) const
    {
        SdfPrimSpecHandle spec = _EditSpec();
        if (!spec || spec->IsPseudoRoot() || schemaName.IsEmpty())
        {
            return false;
        }
        SdfTokenListOp op = spec->GetFieldAs<SdfTokenListOp>(ApiSchemasKey());
        // Applying again leaves the list as it is.
        const TfTokenVector& listed = op.IsExplicit() ? op.GetExplicitItems() : op.GetPrependedItems();
        if (std::find(listed.begin(), listed.end(), schemaName) == listed.end())
        {
            op.AddItem(schemaName);
        }
        // The op is a local copy, so the change takes effect only once it is written back.
        spec->SetField(ApiSchemasKey(), VtValue(op));
        return true;
    }

    bool UsdPrim::RemoveAPI(const TfToken& schemaName) const
    {
        SdfPrimSpecHandle spec = _EditSpec();
        if (!spec || spec->IsPseudoRoot())
        {
            return false;
        }
        // Starts from the op already authored, so that the edits to other schemas survive the
        // write below.
        SdfTokenListOp op = spec->GetFieldAs<SdfTokenListOp>(ApiSchemasKey());
        op.RemoveItem(schemaName);
        spec->SetField(ApiSchemasKey(), VtValue(op));
        return true;
    }

    UsdReferences UsdPrim::GetReferences() const { return UsdReferences(*this); }

    UsdPayloads UsdPrim::GetPayloads() const { return UsdPayloads(*this); }

    // Ops are tested one by one and not combined: true says that some spec edits the list, not
    // that a reference remains after all edits.
    bool UsdPrim::HasAuthoredReferences() const
    {
        for (const SdfPrimSpecHandle& spec : GetPrimStack())
        {
            if (spec->GetFieldAs<SdfReferenceListOp>(TfToken("references")).HasKeys())
            {
                return true;
            }
        }
        return false;
    }

    // Works like HasAuthoredReferences, and reads the authored ops without asking whether the
    // payload is loaded.
    bool UsdPrim::HasAuthoredPayloads() const
    {
        for (const SdfPrimSpecHandle& spec : GetPrimStack())
        {
            if (spec->GetFieldAs<SdfPayloadListOp>(TfToken("payload")).HasKeys())
            {
                return true;
            }
        }
        return false;
    }
} // namespace pxr
