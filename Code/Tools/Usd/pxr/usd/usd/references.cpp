/*
 * Authors reference and payload arcs as list edits on the prim's edit spec. The convenience
 * overloads build a reference or payload item and pass it to the one overload that takes such an
 * item, which calls the shared AddArc template. Both kinds of arc follow the same steps and differ
 * in item type and field name: "references" is plural, "payload" singular. Each operation starts
 * from EditSpec(), and without a spec it returns false.
 */
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/stage.h>

#include <algorithm>

namespace pxr
{
    namespace
    {
        // Adds the item to the prim's list edit in the root layer at the position.
        template <class T>
        bool AddArc(const UsdPrim& prim, SdfPrimSpecHandle spec, const char* field, const T& item, UsdListPosition position)
        {
            // The pseudo-root is refused as well as a missing spec, since it cannot carry arcs.
            if (!spec || spec->IsPseudoRoot())
            {
                TfPostError(std::string("Cannot add a ") + field + " arc to invalid prim " + prim.GetPath().GetString());
                return false;
            }
            // An empty prim path is accepted: it stands for the default prim of the target layer,
            // and the overloads that take only an asset path rely on it. Any other path must name
            // a prim, so a property path such as /A.size is refused.
            if (!item.GetPrimPath().IsEmpty() && !item.GetPrimPath().IsPrimPath())
            {
                TfPostError("Arc target <" + item.GetPrimPath().GetString() + "> of " + prim.GetPath().GetString() +
                            " is not a prim path");
                return false;
            }
            const TfToken key(field);
            // The list edit is changed in a local copy, so nothing reaches the layer until
            // SetField() below. An absent field starts as an empty list edit.
            SdfListOp<T> op = spec->GetFieldAs<SdfListOp<T>>(key);
            // The first flag picks the prepend list over the append list, the second the front
            // over the back. The back of the prepend list is thus (true, false), the front of the
            // append list (false, true).
            op.AddItem(item, position == UsdListPositionFrontOfPrependList || position == UsdListPositionBackOfPrependList,
                       position == UsdListPositionFrontOfPrependList || position == UsdListPositionFrontOfAppendList);
            spec->SetField(key, VtValue(op));
            return true;
        }

        template <class T>
        bool RemoveArc(SdfPrimSpecHandle spec, const char* field, const T& item)
        {
            if (!spec)
            {
                return false;
            }
            const TfToken key(field);
            SdfListOp<T> op = spec->GetFieldAs<SdfListOp<T>>(key);
            // The result does not tell whether the item was listed: once there is a spec, the edit
            // is written and true returned.
            op.RemoveItem(item);
            spec->SetField(key, VtValue(op));
            return true;
        }

        // Gets or creates the spec, so even a removal may add one for a prim that so far had
        // opinions only elsewhere.
        SdfPrimSpecHandle EditSpec(const UsdPrim& prim)
        {
            UsdStageRefPtr stage = prim.GetStage();
            return stage && prim.IsValid() ? stage->_GetOrCreateEditSpec(prim.GetPath()) : nullptr;
        }
    } // namespace

    bool UsdReferences::AddReference(const SdfReference& ref, UsdListPosition position) const
    {
        return AddArc(_prim, EditSpec(_prim), "references", ref, position);
    }

    bool UsdReferences::AddReference(const std::string& assetPath, const SdfPath& primPath, UsdListPosition position) const
    {
        return AddReference(SdfReference(assetPath, primPath), position);
    }

    bool UsdReferences::AddReference(const std::string& assetPath, UsdListPosition position) const
    {
        return AddReference(SdfReference(assetPath), position);
    }

    bool UsdReferences::AddInternalReference(const SdfPath& primPath, UsdListPosition position) const
    {
        // An empty asset path makes the arc internal: its target is a prim path in the layer stack
        // that authors it.
        return AddReference(SdfReference(std::string(), primPath), position);
    }

    bool UsdReferences::RemoveReference(const SdfReference& ref) const
    {
        return RemoveArc(EditSpec(_prim), "references", ref);
    }

    bool UsdReferences::ClearReferences() const
    {
        SdfPrimSpecHandle spec = EditSpec(_prim);
        if (!spec)
        {
            return false;
        }
        // Removes this layer's opinion altogether, so arcs from weaker layers show through.
        // SetReferences() with an empty vector differs: it authors an explicit empty list, which
        // overrides them.
        spec->ClearField(TfToken("references"));
        return true;
    }

    bool UsdReferences::SetReferences(const SdfReferenceVector& items) const
    {
        SdfPrimSpecHandle spec = EditSpec(_prim);
        if (!spec)
        {
            return false;
        }
        // An explicit list replaces the prepends, appends and deletes stored in this field before,
        // and hides the lists of weaker layers.
        spec->SetField(TfToken("references"), VtValue(SdfReferenceListOp::CreateExplicit(items)));
        return true;
    }

    bool UsdPayloads::AddPayload(const SdfPayload& payload, UsdListPosition position) const
    {
        return AddArc(_prim, EditSpec(_prim), "payload", payload, position);
    }

    bool UsdPayloads::AddPayload(const std::string& assetPath, const SdfPath& primPath, UsdListPosition position) const
    {
        return AddPayload(SdfPayload(assetPath, primPath), position);
    }

    bool UsdPayloads::AddPayload(const std::string& assetPath, UsdListPosition position) const
    {
        return AddPayload(SdfPayload(assetPath), position);
    }

    bool UsdPayloads::AddInternalPayload(const SdfPath& primPath, UsdListPosition position) const
    {
        return AddPayload(SdfPayload(std::string(), primPath), position);
    }

    bool UsdPayloads::RemovePayload(const SdfPayload& payload) const
    {
        return RemoveArc(EditSpec(_prim), "payload", payload);
    }

    bool UsdPayloads::ClearPayloads() const
    {
        SdfPrimSpecHandle spec = EditSpec(_prim);
        if (!spec)
        {
            return false;
        }
        spec->ClearField(TfToken("payload"));
        return true;
    }

    // Makes the given payloads the whole list, as SetReferences() does for references; use
    // AddPayload() to keep those of weaker layers.
    bool UsdPayloads::SetPayloads(const SdfPayloadVector& items) const
    {
        SdfPrimSpecHandle spec = EditSpec(_prim);
        if (!spec)
        {
            return false;
        }
        spec->SetField(TfToken("payload"), VtValue(SdfPayloadListOp::CreateExplicit(items)));
        return true;
    }
} // namespace pxr
