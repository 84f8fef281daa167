/*
 * Generates the repetitive parts of schema classes: member macros go inside the class body and end
 * with the access level at public, and the matching definition macros go in a .cpp file. Control
 * runs from the static Define or Apply, through the stage or _ApplyAPI, to a schema object that
 * holds only a prim and perhaps an instance name. From there the accessors call the helpers of
 * UsdSchemaBase, or the prim itself for relationships. A null stage or a failed Apply yields a
 * default-constructed object, so callers test the result as a bool. The type name is fetched
 * through a function that first runs the library's registerTypes, so IsA knows the derivations
 * before the name is used.
 */
#pragma once
// The one shape of every schema class, written once: typed schemas have
// Define and Get, applied API schemas have Apply and Get, and each schema
// attribute has a Get...Attr and a Create...Attr.

#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/schemaBase.h>
#include <pxr/usd/usd/stage.h>

// Members of a typed schema class `Class` deriving from `Base`.
#define PXR_TYPED_SCHEMA_MEMBERS(Class, Base)                                                                              \
public:                                                                                                                    \
    Class() = default;                                                                                                     \
    explicit Class(const pxr::UsdPrim& prim)                                                                               \
        : Base(prim)                                                                                                       \
    {                                                                                                                      \
    }                                                                                                                      \
    explicit Class(const pxr::UsdSchemaBase& schema)                                                                       \
        : Base(schema.GetPrim())                                                                                           \
    {                                                                                                                      \
    }                                                                                                                      \
    static Class Get(const pxr::UsdStagePtr& stage, const pxr::SdfPath& path)                                              \
    {                                                                                                                      \
        return stage ? Class(stage->GetPrimAtPath(path)) : Class();                                                        \
    }                                                                                                                      \
    static const pxr::TfToken& GetSchemaTypeName();                                                                        \
                                                                                                                           \
protected:                                                                                                                 \
    const pxr::TfToken& _GetType() const override { return GetSchemaTypeName(); }                                          \
                                                                                                                           \
public:

// A concrete typed schema also defines prims of its type.
#define PXR_CONCRETE_SCHEMA_MEMBERS(Class, Base)                                                                           \
    PXR_TYPED_SCHEMA_MEMBERS(Class, Base)                                                                                  \
    static Class Define(const pxr::UsdStagePtr& stage, const pxr::SdfPath& path)                                           \
    {                                                                                                                      \
        return stage ? Class(stage->DefinePrim(path, GetSchemaTypeName())) : Class();                                      \
    }

// Members of a single-apply API schema.
#define PXR_API_SCHEMA_MEMBERS(Class)                                                                                      \
public:                                                                                                                    \
    Class() = default;                                                                                                     \
    explicit Class(const pxr::UsdPrim& prim)                                                                               \
        : pxr::UsdAPISchemaBase(prim)                                                                                      \
    {                                                                                                                      \
    }                                                                                                                      \
    static Class Get(const pxr::UsdStagePtr& stage, const pxr::SdfPath& path)                                              \
    {                                                                                                                      \
        return stage ? Class(stage->GetPrimAtPath(path)) : Class();                                                        \
    }                                                                                                                      \
    static Class Apply(const pxr::UsdPrim& prim)                                                                           \
    {                                                                                                                      \
        return _ApplyAPI(prim, GetSchemaName()) ? Class(prim) : Class();                                                   \
    }                                                                                                                      \
    static const pxr::TfToken& GetSchemaName();                                                                            \
                                                                                                                           \
protected:                                                                                                                 \
    pxr::TfToken _GetAppliedName() const override { return GetSchemaName(); }                                             \
                                                                                                                           \
public:

// Members of a multiple-apply API schema, applied once per instance name.
#define PXR_MULTI_API_SCHEMA_MEMBERS(Class)                                                                                \
public:                                                                                                                    \
    Class() = default;                                                                                                     \
    Class(const pxr::UsdPrim& prim, const pxr::TfToken& name)                                                              \
        : pxr::UsdAPISchemaBase(prim, name)                                                                                \
    {                                                                                                                      \
    }                                                                                                                      \
    static Class Get(const pxr::UsdPrim& prim, const pxr::TfToken& name) { return Class(prim, name); }                     \
    static Class Apply(const pxr::UsdPrim& prim, const pxr::TfToken& name)                                                 \
    {                                                                                                                      \
        return _ApplyAPI(prim, GetSchemaName(), name) ? Class(prim, name) : Class();                                       \
    }                                                                                                                      \
    static const pxr::TfToken& GetSchemaName();                                                                            \
                                                                                                                           \
protected:                                                                                                                 \
    pxr::TfToken _GetAppliedName() const override                                                                          \
    {                                                                                                                      \
        return pxr::TfToken(GetSchemaName().GetString() + ":" + _instanceName.GetString());                                \
    }                                                                                                                      \
                                                                                                                           \
public:

// Declares Get<Name>Attr and Create<Name>Attr.
#define PXR_SCHEMA_ATTR(Name)                                                                                              \
    pxr::UsdAttribute Get##Name##Attr() const;                                                                             \
    pxr::UsdAttribute Create##Name##Attr(const pxr::VtValue& defaultValue = pxr::VtValue(),                                \
                                         bool writeSparsely = false) const;

// Declares Get<Name>Rel and Create<Name>Rel.
#define PXR_SCHEMA_REL(Name)                                                                                               \
    pxr::UsdRelationship Get##Name##Rel() const;                                                                           \
    pxr::UsdRelationship Create##Name##Rel() const;

// Definitions for a .cpp file.
#define PXR_SCHEMA_TYPE_NAME(Class, typeName, registerTypes)                                                               \
    const pxr::TfToken& Class::GetSchemaTypeName()                                                                         \
    {                                                                                                                      \
        static const pxr::TfToken t = (registerTypes(), pxr::TfToken(typeName));                                           \
        return t;                                                                                                          \
    }

// Defines the GetSchemaName that both single-apply and multiple-apply classes declare. The local
// static is built on the first call, is initialised once even with several threads, and stays
// alive, so the returned reference can be kept. No registration runs here, unlike in
// PXR_SCHEMA_TYPE_NAME, because an applied schema is looked up with HasAPI by name and not by
// derivation. For a multiple-apply class the name is only the first half of what is looked up:
// schema name "FooAPI" with instance "left" is looked up as "FooAPI:left".
#define PXR_API_SCHEMA_NAME(Class, schemaName)                                                                             \
    const pxr::TfToken& Class::GetSchemaName()                                                                             \
    {                                                                                                                      \
        static const pxr::TfToken t(schemaName);                                                                           \
        return t;                                                                                                          \
    }

// Defines both accessors from one set of arguments, so the getter and the creator cannot differ in
// property name, value type or variability. Name is pasted into the method names: Size gives
// GetSizeAttr and CreateSizeAttr, which the class must have declared with PXR_SCHEMA_ATTR(Size).
// valueType is a bare member name, as it is placed behind SdfValueTypeNames->, so an expression
// does not work there. The getter leaves the fallback at its empty default. The default arguments
// of the creator stand in the declaration only, since C++ does not allow them to be given again
// here.
#define PXR_SCHEMA_ATTR_IMPL(Class, Name, propertyName, valueType, variability)                                            \
    pxr::UsdAttribute Class::Get##Name##Attr() const                                                                       \
    {                                                                                                                      \
        return _GetAttr(pxr::TfToken(propertyName), pxr::SdfValueTypeNames->valueType, variability);                      \
    }                                                                                                                      \
    pxr::UsdAttribute Class::Create##Name##Attr(const pxr::VtValue& defaultValue, bool writeSparsely) const                \
    {                                                                                                                      \
        return _CreateAttr(pxr::TfToken(propertyName), pxr::SdfValueTypeNames->valueType, variability, defaultValue,       \
                           writeSparsely);                                                                                 \
    }

// For multiple-apply schemas: the property name is prefix:<instance>:base.
#define PXR_MULTI_SCHEMA_ATTR_IMPL(Class, Name, prefix, baseName, valueType, variability)                                  \
    pxr::UsdAttribute Class::Get##Name##Attr() const                                                                       \
    {                                                                                                                      \
        return _GetAttr(_InstanceProperty(prefix, baseName), pxr::SdfValueTypeNames->valueType, variability);              \
    }                                                                                                                      \
    pxr::UsdAttribute Class::Create##Name##Attr(const pxr::VtValue& defaultValue, bool writeSparsely) const                \
    {                                                                                                                      \
        return _CreateAttr(_InstanceProperty(prefix, baseName), pxr::SdfValueTypeNames->valueType, variability,            \
                           defaultValue, writeSparsely);                                                                   \
    }

// The same for an attribute with a schema fallback value.
#define PXR_SCHEMA_ATTR_FALLBACK_IMPL(Class, Name, propertyName, valueType, variability, fallback)                         \
    pxr::UsdAttribute Class::Get##Name##Attr() const                                                                       \
    {                                                                                                                      \
        return _GetAttr(pxr::TfToken(propertyName), pxr::SdfValueTypeNames->valueType, variability,                       \
                        pxr::VtValue(fallback));                                                                           \
    }                                                                                                                      \
    pxr::UsdAttribute Class::Create##Name##Attr(const pxr::VtValue& defaultValue, bool writeSparsely) const                \
    {                                                                                                                      \
        return _CreateAttr(pxr::TfToken(propertyName), pxr::SdfValueTypeNames->valueType, variability, defaultValue,       \
                           writeSparsely);                                                                                 \
    }

#define PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(Class, Name, prefix, baseName, valueType, variability, fallback)                \
    pxr::UsdAttribute Class::Get##Name##Attr() const                                                                       \
    {                                                                                                                      \
        return _GetAttr(_InstanceProperty(prefix, baseName), pxr::SdfValueTypeNames->valueType, variability,              \
                        pxr::VtValue(fallback));                                                                           \
    }                                                                                                                      \
    pxr::UsdAttribute Class::Create##Name##Attr(const pxr::VtValue& defaultValue, bool writeSparsely) const                \
    {                                                                                                                      \
        return _CreateAttr(_InstanceProperty(prefix, baseName), pxr::SdfValueTypeNames->valueType, variability,            \
                           defaultValue, writeSparsely);                                                                   \
    }

// Relationships have no value type, variability argument or fallback here, so both accessors go
// straight to the prim and not through a helper of UsdSchemaBase. The false passed to
// CreateRelationship marks the property as not custom, because it belongs to the schema. The
// property name is fixed text, so this fits typed and single-apply schemas; a multiple-apply one
// would need its instance name in it.
#define PXR_SCHEMA_REL_IMPL(Class, Name, propertyName)                                                                     \
    pxr::UsdRelationship Class::Get##Name##Rel() const { return _prim.GetRelationship(pxr::TfToken(propertyName)); }       \
    pxr::UsdRelationship Class::Create##Name##Rel() const { return _prim.CreateRelationship(pxr::TfToken(propertyName), false); }
