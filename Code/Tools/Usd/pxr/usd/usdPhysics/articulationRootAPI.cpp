/*
 * Gives the articulation root schema its registered name; it adds no attributes.
 */
#include <pxr/usd/usdPhysics/articulationRootAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsArticulationRootAPI, "PhysicsArticulationRootAPI")
} // namespace pxr
