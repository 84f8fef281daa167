#pragma once
// The derivation of schema types ("Mesh" is a "PointBased" is a "Gprim" ...).
// Each schema library registers its table once, the first time one of its
// classes names its type.

#include <pxr/base/tf/token.h>

#include <utility>
#include <vector>

namespace pxr
{
    class UsdSchemaRegistry
    {
    public:
        // Pairs of (type, base type); a base of "" or "Typed" ends the chain.
        static void RegisterTypes(const std::vector<std::pair<const char*, const char*>>& table);
        // True when type is schemaType or derives from it.
        static bool IsA(const TfToken& type, const TfToken& schemaType);
    };
} // namespace pxr
