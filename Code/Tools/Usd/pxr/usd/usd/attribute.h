#pragma once
// UsdAttribute: a typed property on a stage. Get reads the value of the
// strongest layer with an opinion at the time asked; Set authors it in the
// stage's root layer and refuses a value of another type than the attribute's.

#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/valueTypeName.h>
#include <pxr/usd/usd/property.h>
#include <pxr/usd/usd/timeCode.h>

namespace pxr
{
    class UsdAttribute : public UsdProperty
    {
    public:
        using UsdProperty::UsdProperty;
        // An attribute that a schema defines: valid on a valid prim even
        // before any layer authors it, and created with this type and
        // variability (not custom) when first set.
        // Get gives the fallback when no layer authors a value.
        UsdAttribute(const UsdStageWeakPtr& stage, const SdfPath& path, const SdfValueTypeName& definedType,
                     SdfVariability definedVariability, const VtValue& fallback = VtValue())
            : UsdProperty(stage, path)
            , _definedType(definedType)
            , _definedVariability(definedVariability)
            , _fallback(fallback)
        {
        }

        bool IsValid() const;
        explicit operator bool() const { return IsValid(); }

        SdfValueTypeName GetTypeName() const;
        // Authors the metadata field in the root layer, creating the
        // attribute's spec there first when needed.
        bool SetMetadata(const TfToken& key, const VtValue& value) const;
        SdfVariability GetVariability() const;

        bool Get(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const;
        template <class T>
        bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            VtValue v;
            if (!Get(&v, time) || !v.IsHolding<T>())
            {
                return false;
            }
            *value = v.Get<T>();
            return true;
        }

        bool Set(const VtValue& value, UsdTimeCode time = UsdTimeCode::Default()) const;
        template <class T>
        bool Set(const T& value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return Set(VtValue(value), time);
        }
        bool Set(const char* value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return Set(VtValue(std::string(value)), time);
        }

        // True when some layer authors a value that is not blocked.
        bool HasAuthoredValue() const;
        // An authored value or a schema fallback.
        bool HasValue() const { return HasAuthoredValue() || !_fallback.IsEmpty(); }
        bool HasFallbackValue() const { return !_fallback.IsEmpty(); }
        // Authors None: weaker values no longer count.
        bool Block() const;
        // Removes the root layer's default value and time samples.
        bool Clear() const;
        bool GetTimeSamples(std::vector<double>* times) const;

        bool AddConnection(const SdfPath& source) const;
        bool SetConnections(const SdfPathVector& sources) const;
        bool ClearConnections() const;
        // The composed connection paths, absolute.
        bool GetConnections(SdfPathVector* sources) const;
        bool HasAuthoredConnections() const;

    private:
        SdfAttributeSpecHandle _EditSpec() const;
        bool _IsDefinedUnauthored() const;

        SdfValueTypeName _definedType;
        SdfVariability _definedVariability = SdfVariabilityVarying;
        VtValue _fallback;
    };

    using UsdAttributeVector = std::vector<UsdAttribute>;
} // namespace pxr
