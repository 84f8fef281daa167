#pragma once
// UsdSchemaBase: the shape of every schema class: a prim viewed through a
// schema. A typed schema is valid when its prim IsA the type; an applied API
// schema is valid when the prim has the API applied.

#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

namespace pxr
{
    class UsdSchemaBase
    {
    public:
        UsdSchemaBase() = default;
        explicit UsdSchemaBase(const UsdPrim& prim)
            : _prim(prim)
        {
        }
        virtual ~UsdSchemaBase() = default;

        const UsdPrim& GetPrim() const { return _prim; }
        SdfPath GetPath() const { return _prim.GetPath(); }
        explicit operator bool() const { return _IsCompatible(); }

    protected:
        virtual bool _IsCompatible() const { return _prim.IsValid(); }
        // Creates the schema attribute (not custom) and, when the value is not
        // empty, authors it as the default value.
        UsdAttribute _CreateAttr(const TfToken& name, const SdfValueTypeName& type, SdfVariability variability,
                                 const VtValue& defaultValue, bool writeSparsely = false) const;
        // The schema attribute, valid on a valid prim whether or not it is authored.
        UsdAttribute _GetAttr(const TfToken& name, const SdfValueTypeName& type, SdfVariability variability,
                              const VtValue& fallback = VtValue()) const;

        UsdPrim _prim;
    };

    // A schema that gives a prim its type.
    class UsdTyped : public UsdSchemaBase
    {
    public:
        using UsdSchemaBase::UsdSchemaBase;

    protected:
        // The type the schema class stands for.
        virtual const TfToken& _GetType() const = 0;
        bool _IsCompatible() const override { return _prim.IsValid() && _prim.IsA(_GetType()); }
    };

    // A schema applied to prims of any type, listed in their apiSchemas.
    class UsdAPISchemaBase : public UsdSchemaBase
    {
    public:
        UsdAPISchemaBase() = default;
        UsdAPISchemaBase(const UsdPrim& prim, const TfToken& instanceName = TfToken())
            : UsdSchemaBase(prim)
            , _instanceName(instanceName)
        {
        }
        const TfToken& GetName() const { return _instanceName; }

    protected:
        // Applies the API (with the instance name for multiple-apply schemas)
        // to the prim and returns whether it worked.
        static bool _ApplyAPI(const UsdPrim& prim, const TfToken& schemaName, const TfToken& instanceName = TfToken());
        // The property name of a multiple-apply schema: prefix:instance:base.
        TfToken _InstanceProperty(const char* prefix, const char* baseName) const;
        virtual TfToken _GetAppliedName() const = 0;
        bool _IsCompatible() const override { return _prim.IsValid() && _prim.HasAPI(_GetAppliedName()); }

        TfToken _instanceName;
    };
} // namespace pxr
