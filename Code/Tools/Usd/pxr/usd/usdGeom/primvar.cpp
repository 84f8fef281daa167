/*
 * Interprets an attribute as a primvar by its name and metadata, and expands indexed values.
 * Interpolation and element size are metadata on the attribute itself, while the indices live in a
 * sibling attribute whose name adds ":indices". The wrapper holds only the attribute handle, so
 * its const setters still author on the stage. ComputeFlattened joins the two attributes at one
 * time and picks the element type by trying each supported array type in turn.
 */
#include <pxr/usd/usdGeom/primvar.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/tokens.h>

namespace pxr
{
    namespace
    {
        const std::string kPrefix = "primvars:";

        // Builds one output element per index: values {a, b, c} with indices {2, 0, 0} give {c, a,
        // a}. Returns false when the value holds another type, which lets the caller try the next
        // one. The output is written only after every index has passed, so a failure leaves it
        // unchanged.
        template <class T>
        bool Flatten(const VtValue& values, const VtIntArray& indices, VtValue* out)
        {
            if (!values.IsHolding<VtArray<T>>())
            {
                return false;
            }
            const VtArray<T>& src = values.Get<VtArray<T>>();
            VtArray<T> result;
            result.reserve(indices.size());
            for (int i : indices)
            {
                // The sign is tested first, so the cast only sees non-negative numbers. With 3
                // values, index 2 passes and index 3 is refused.
                if (i < 0 || static_cast<std::size_t>(i) >= src.size())
                {
                    TfPostError("Primvar index " + std::to_string(i) + " is out of range for " +
                                std::to_string(src.size()) + " values");
                    return false;
                }
                result.push_back(src[static_cast<std::size_t>(i)]);
            }
            *out = VtValue(std::move(result));
            return true;
        }
    } // namespace

    bool UsdGeomPrimvar::IsPrimvar(const UsdAttribute& attr)
    {
        if (!attr.IsValid())
        {
            return false;
        }
        const std::string name = attr.GetName().GetString();
        // The strict size test refuses a bare "primvars:". "primvars:st" passes, while
        // "primvars:st:indices" ends in the 8 characters ":indices" and is refused, so index
        // attributes are not listed as primvars of their own.
        return name.size() > kPrefix.size() && name.compare(0, kPrefix.size(), kPrefix) == 0 &&
               !(name.size() > 8 && name.compare(name.size() - 8, 8, ":indices") == 0);
    }

    bool UsdGeomPrimvar::IsValidInterpolation(const TfToken& i)
    {
        return i == UsdGeomTokens->constant || i == UsdGeomTokens->uniform || i == UsdGeomTokens->varying ||
               i == UsdGeomTokens->vertex || i == UsdGeomTokens->faceVarying;
    }

    // Cuts the prefix by length without comparing it, so the result has meaning only for a defined
    // primvar: "primvars:st" gives "st". A name no longer than the prefix gives an empty token.
    TfToken UsdGeomPrimvar::GetPrimvarName() const
    {
        const std::string name = _attr.GetName().GetString();
        return TfToken(name.size() > kPrefix.size() ? name.substr(kPrefix.size()) : std::string());
    }

    TfToken UsdGeomPrimvar::GetInterpolation() const
    {
        VtValue v;
        if (_attr.GetMetadata(UsdGeomTokens->interpolation, &v) && v.IsHolding<TfToken>())
        {
            return v.Get<TfToken>();
        }
        return UsdGeomTokens->constant;
    }

    bool UsdGeomPrimvar::SetInterpolation(const TfToken& interpolation) const
    {
        // Checked before authoring, so an unknown token posts an error and leaves the earlier
        // interpolation in place.
        if (!IsValidInterpolation(interpolation))
        {
            TfPostError("Invalid primvar interpolation '" + interpolation.GetString() + "'");
            return false;
        }
        return _attr.SetMetadata(UsdGeomTokens->interpolation, VtValue(interpolation));
    }

    bool UsdGeomPrimvar::HasAuthoredInterpolation() const
    {
        return _attr.HasAuthoredMetadata(UsdGeomTokens->interpolation);
    }

    int UsdGeomPrimvar::GetElementSize() const
    {
        VtValue v;
        // Metadata that holds something other than an int also gives 1.
        return _attr.GetMetadata(UsdGeomTokens->elementSize, &v) ? v.GetWithDefault<int>(1) : 1;
    }

    bool UsdGeomPrimvar::SetElementSize(int elementSize) const
    {
        // Zero and negative sizes are refused with a plain false; unlike SetInterpolation, no
        // error is posted.
        if (elementSize < 1)
        {
            return false;
        }
        return _attr.SetMetadata(UsdGeomTokens->elementSize, VtValue(elementSize));
    }

    UsdAttribute UsdGeomPrimvar::GetIndicesAttr() const
    {
        return _attr.GetPrim().GetAttribute(TfToken(_attr.GetName().GetString() + ":indices"));
    }

    bool UsdGeomPrimvar::SetIndices(const VtIntArray& indices, UsdTimeCode time) const
    {
        // The index attribute is created on the same prim as a non-custom int array. The indices
        // are not compared with the values here; ComputeFlattened does that when it reads them.
        UsdAttribute attr = _attr.GetPrim().CreateAttribute(TfToken(_attr.GetName().GetString() + ":indices"),
                                                            SdfValueTypeNames->IntArray, false);
        return attr && attr.Set(indices, time);
    }

    bool UsdGeomPrimvar::GetIndices(VtIntArray* indices, UsdTimeCode time) const
    {
        UsdAttribute attr = GetIndicesAttr();
        return attr && attr.Get(indices, time);
    }

    // Asks whether a value is authored at all, without a time. ComputeFlattened instead tries to
    // read the indices at its own time.
    bool UsdGeomPrimvar::IsIndexed() const
    {
        UsdAttribute attr = GetIndicesAttr();
        return attr && attr.HasAuthoredValue();
    }

    // Each Flatten call returns false at once unless the value holds its array type, so the chain
    // stops at the one that matches. After an index out of range the remaining types are tried
    // too, but they do not match, so the error is posted once. A new array value type needs its
    // own entry in the chain, or its indexed primvars fail to flatten.
    bool UsdGeomPrimvar::ComputeFlattened(VtValue* value, UsdTimeCode time) const
    {
        VtValue values;
        if (!_attr.Get(&values, time))
        {
            return false;
        }
        VtIntArray indices;
        // Without readable indices the values pass through as they are, so a scalar primvar
        // succeeds here. With indices, a scalar matches no array type and the result is false.
        if (!GetIndices(&indices, time))
        {
            *value = values;
            return true;
        }
        // Every array value type of the registry.
        return Flatten<GfVec2f>(values, indices, value) || Flatten<GfVec3f>(values, indices, value) ||
               Flatten<GfVec4f>(values, indices, value) || Flatten<float>(values, indices, value) ||
               Flatten<int>(values, indices, value) || Flatten<GfVec2d>(values, indices, value) ||
               Flatten<GfVec3d>(values, indices, value) || Flatten<GfVec4d>(values, indices, value) ||
               Flatten<double>(values, indices, value) || Flatten<TfToken>(values, indices, value) ||
               Flatten<std::string>(values, indices, value) || Flatten<bool>(values, indices, value) ||
               Flatten<GfVec2i>(values, indices, value) || Flatten<GfVec3i>(values, indices, value) ||
               Flatten<GfVec4i>(values, indices, value) || Flatten<GfQuatf>(values, indices, value) ||
               Flatten<GfQuatd>(values, indices, value) || Flatten<GfMatrix4d>(values, indices, value) ||
               Flatten<unsigned char>(values, indices, value) || Flatten<unsigned int>(values, indices, value) ||
               Flatten<int64_t>(values, indices, value) || Flatten<uint64_t>(values, indices, value) ||
               Flatten<SdfAssetPath>(values, indices, value) || Flatten<GfMatrix2d>(values, indices, value) ||
               Flatten<GfMatrix3d>(values, indices, value);
    }
} // namespace pxr
