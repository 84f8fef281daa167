#pragma once
// SdfAttributeSpec: a typed property with an optional default value, time
// samples and connections to other properties.

#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/propertySpec.h>
#include <pxr/usd/sdf/valueTypeName.h>

#include <memory>

namespace pxr
{
    class SdfPrimSpec;

    class SdfAttributeSpec : public SdfPropertySpec
    {
    public:
        SdfAttributeSpec(const SdfPrimSpec* owner, const TfToken& name, const SdfValueTypeName& typeName,
                         SdfVariability variability, bool custom)
            : SdfPropertySpec(owner, name, custom, variability, true)
            , _typeName(typeName)
        {
        }

        // Creates the attribute on the prim, or returns null when the name is
        // not a valid property name or a property of that name exists.
        static std::shared_ptr<SdfAttributeSpec> New(const std::shared_ptr<SdfPrimSpec>& owner, const std::string& name,
                                                     const SdfValueTypeName& typeName,
                                                     SdfVariability variability = SdfVariabilityVarying, bool custom = false);

        const SdfValueTypeName& GetTypeName() const { return _typeName; }
        void SetTypeName(const SdfValueTypeName& t) { _typeName = t; }

        bool HasDefaultValue() const { return !_default.IsEmpty(); }
        const VtValue& GetDefaultValue() const { return _default; }
        // Takes a value of the attribute's C++ type or an SdfValueBlock;
        // false for any other value.
        bool SetDefaultValue(const VtValue& value);
        void ClearDefaultValue() { _default = VtValue(); }

        const SdfTimeSampleMap& GetTimeSampleMap() const { return _Rare().samples; }
        bool SetTimeSample(double time, const VtValue& value);
        void ClearTimeSamples()
        {
            if (_HasRare())
            {
                _RareForWriting().samples.clear();
            }
        }

        const SdfPathListOp& GetConnectionPathList() const { return _Rare().connections; }
        SdfPathListOp& GetConnectionPathList() { return _RareForWriting().connections; }
        bool HasConnectionPaths() const { return _HasRare() && _Rare().connections.HasKeys(); }

    private:
        bool _Accepts(const VtValue& value) const;

        SdfValueTypeName _typeName;
        VtValue _default;
    };

    using SdfAttributeSpecHandle = std::shared_ptr<SdfAttributeSpec>;
} // namespace pxr
