#pragma once
// UsdGeomPrimvar: an attribute "primvars:<name>" with an interpolation
// (constant, uniform, varying, vertex, faceVarying), an element size and,
// when indexed, an index attribute "primvars:<name>:indices".

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/attribute.h>

namespace pxr
{
    class UsdGeomPrimvar
    {
    public:
        UsdGeomPrimvar() = default;
        explicit UsdGeomPrimvar(const UsdAttribute& attr)
            : _attr(attr)
        {
        }

        // True for names in the primvars namespace that are not index attributes.
        static bool IsPrimvar(const UsdAttribute& attr);
        static bool IsValidInterpolation(const TfToken& interpolation);

        bool IsDefined() const { return IsPrimvar(_attr); }
        explicit operator bool() const { return IsDefined(); }
        const UsdAttribute& GetAttr() const { return _attr; }
        TfToken GetName() const { return _attr.GetName(); }
        // The name without "primvars:".
        TfToken GetPrimvarName() const;
        SdfValueTypeName GetTypeName() const { return _attr.GetTypeName(); }

        // "constant" when not authored.
        TfToken GetInterpolation() const;
        bool SetInterpolation(const TfToken& interpolation) const;
        bool HasAuthoredInterpolation() const;
        // 1 when not authored.
        int GetElementSize() const;
        bool SetElementSize(int elementSize) const;

        template <class T>
        bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return _attr.Get(value, time);
        }
        bool Get(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const { return _attr.Get(value, time); }
        template <class T>
        bool Set(const T& value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return _attr.Set(value, time);
        }

        bool SetIndices(const VtIntArray& indices, UsdTimeCode time = UsdTimeCode::Default()) const;
        bool GetIndices(VtIntArray* indices, UsdTimeCode time = UsdTimeCode::Default()) const;
        UsdAttribute GetIndicesAttr() const;
        bool IsIndexed() const;

        // The values with the indices applied (value[index[i]] for each i), or
        // the values themselves when not indexed. False when an index is out of
        // range or the value is not an array.
        bool ComputeFlattened(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const;
        template <class T>
        bool ComputeFlattened(VtArray<T>* value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            VtValue v;
            if (!ComputeFlattened(&v, time) || !v.IsHolding<VtArray<T>>())
            {
                return false;
            }
            *value = v.Get<VtArray<T>>();
            return true;
        }

    private:
        UsdAttribute _attr;
    };

    using UsdGeomPrimvarVector = std::vector<UsdGeomPrimvar>;
} // namespace pxr
