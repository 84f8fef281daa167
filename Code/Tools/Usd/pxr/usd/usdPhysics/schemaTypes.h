#pragma once
// Registers the derivation of the physics schema types once.

namespace pxr
{
    void UsdPhysics_RegisterSchemaTypes();
} // namespace pxr
