/*
 * Splits an attribute map into two string arrays on a prim, where a key and its value share the
 * same index.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdKeyValue.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>

namespace mujoco
{
    void addKeyValueAttributes(const pxr::UsdPrim& prim, const MJCFAttributeMap& attributes)
    {
        pxr::VtStringArray keys;
        pxr::VtStringArray values;
        keys.reserve(attributes.size());
        values.reserve(attributes.size());
        for (const auto& [key, value] : attributes)
        {
            // Both arrays grow together, so they stay equally long; an empty map gives two empty
            // arrays.
            keys.push_back(key);
            values.push_back(value);
        }
        setCustomAttribute(prim, "keys", pxr::SdfValueTypeNames->StringArray, pxr::VtValue(keys));
        setCustomAttribute(prim, "values", pxr::SdfValueTypeNames->StringArray, pxr::VtValue(values));
    }
} // namespace mujoco
