/*
 * Supplies the out-of-line code behind a multiple-apply schema whose members the header declares
 * by macro: its schema name and four varying float attributes under the "physxLimit" prefix, with
 * 0 as their fallback value.
 */
#include <pxr/usd/physxSchema/physxLimitAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(PhysxSchemaPhysxLimitAPI, "PhysxLimitAPI")
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxLimitAPI, Stiffness, "physxLimit", "stiffness", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxLimitAPI, Damping, "physxLimit", "damping", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxLimitAPI, Restitution, "physxLimit", "restitution", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxLimitAPI, BounceThreshold, "physxLimit", "bounceThreshold", Float, pxr::SdfVariabilityVarying, 0.0f)
} // namespace pxr
