#pragma once
// Registers the derivation of the shading schema types once.

namespace pxr
{
    void UsdShade_RegisterSchemaTypes();
} // namespace pxr
