#pragma once
// Registers the derivation of the geometry schema types once.

namespace pxr
{
    void UsdGeom_RegisterSchemaTypes();
} // namespace pxr
