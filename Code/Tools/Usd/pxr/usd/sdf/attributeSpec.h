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
            : SdfPropertySpec(owner, name, custom, variability)
            , _typeName(typeName)
        {
        }

        // Creates the attribute on the prim, or returns null when the name is
        // not a valid property name or a property of that name exists.
        static std::shared_ptr<SdfAttributeSpec> New(const std::shared_ptr<SdfPrimSpec>& owner, const std::string& name,
                                                     const SdfValueTypeName& typeName,
                                                     SdfVariability variability = SdfVariabilityVarying, bool custom = false);

        bool IsAttribute() const override { return true; }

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
            if (_rare)
            {
                _rare->samples.clear();
            }
        }

        const SdfPathListOp& GetConnectionPathList() const { return _Rare().connections; }
        SdfPathListOp& GetConnectionPathList() { return _RareForWriting().connections; }
        bool HasConnectionPaths() const { return _rare && _rare->connections.HasKeys(); }

    private:
        // Time samples and connections are authored on few attributes, and a
        // large stage holds hundreds of thousands of attributes: they are
        // kept apart, made when first written.
        struct Rare
        {
            SdfTimeSampleMap samples;
            SdfPathListOp connections;
        };
        const Rare& _Rare() const;
        Rare& _RareForWriting();
        bool _Accepts(const VtValue& value) const;

        SdfValueTypeName _typeName;
        VtValue _default;
        std::unique_ptr<Rare> _rare;
    };

    using SdfAttributeSpecHandle = std::shared_ptr<SdfAttributeSpec>;
} // namespace pxr
