/*
 * Gives schema classes their shared means to create and look up attributes, apply API schemas and
 * build instance property names. Creating authors on the prim, while looking up only builds a
 * handle.
 */
#include <pxr/usd/usd/schemaBase.h>

#include <pxr/base/tf/diagnostic.h>

namespace pxr
{
    UsdAttribute UsdSchemaBase::_CreateAttr(const TfToken& name, const SdfValueTypeName& type, SdfVariability variability,
                                            const VtValue& defaultValue, bool) const
    {
        UsdAttribute attr = _prim.CreateAttribute(name, type, false, variability);
        // An empty default means there is no value to write, so the attribute is only declared.
        if (attr && !defaultValue.IsEmpty())
        {
            attr.Set(defaultValue);
        }
        return attr;
    }

    UsdAttribute UsdSchemaBase::_GetAttr(const TfToken& name, const SdfValueTypeName& type,
                                         SdfVariability variability, const VtValue& fallback) const
    {
        if (!_prim.IsValid() || _prim.IsPseudoRoot())
        {
            return UsdAttribute();
        }
        // The handle carries the schema's type, variability and fallback. It is returned only if
        // it reports itself valid; otherwise callers get an empty attribute.
        UsdAttribute attr(_prim.GetStage(), _prim.GetPath().AppendProperty(name), type, variability, fallback);
        return attr.IsValid() ? attr : UsdAttribute();
    }

    bool UsdAPISchemaBase::_ApplyAPI(const UsdPrim& prim, const TfToken& schemaName, const TfToken& instanceName)
    {
        if (!prim.IsValid())
        {
            TfPostError("Cannot apply " + schemaName.GetString() + " to an invalid prim");
            return false;
        }
        // A multiple-apply schema adds its instance name: CollectionAPI with instance lights is
        // applied as "CollectionAPI:lights".
        return prim.ApplyAPI(instanceName.IsEmpty() ? schemaName
                                                    : TfToken(schemaName.GetString() + ":" + instanceName.GetString()));
    }

    TfToken UsdAPISchemaBase::_InstanceProperty(const char* prefix, const char* baseName) const
    {
        // Prefix "collection", instance "lights" and base name "includes" give
        // "collection:lights:includes". The instance name must not be empty, or two colons would
        // meet.
        return TfToken(std::string(prefix) + ":" + _instanceName.GetString() + ":" + baseName);
    }
} // namespace pxr
