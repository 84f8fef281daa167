/*
 * Makes a body prim a rigid body and gives it its mass, either from the model's inertial values or
 * as a density; a body gets one or the other, not both.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdMass.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>

#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdPhysics/massAPI.h>
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>

namespace mujoco
{
    void addMassProperties(const pxr::UsdGeomXformable& bodyXform, const MJCFBody& body, const ImportConfig& config)
    {
        const pxr::UsdPrim prim = bodyXform.GetPrim();
        pxr::UsdPhysicsRigidBodyAPI::Apply(prim);
        const pxr::UsdPhysicsMassAPI mass = pxr::UsdPhysicsMassAPI::Apply(prim);

        const float scale = config.units_per_meter;
        if (body.inertial && config.use_inertial)
        {
            const MJCFInertial& inertial = *body.inertial;
            setCustomAttribute(prim, "mjcfInertial", pxr::SdfValueTypeNames->Bool, pxr::VtValue(true));
            mass.CreateMassAttr().Set(inertial.mass);
            // A value left out here is computed by the physics from the body's colliders.
            if (!config.omit_center_of_mass)
            {
                mass.CreateCenterOfMassAttr().Set(
                    pxr::GfVec3f(inertial.pos[0] * scale, inertial.pos[1] * scale, inertial.pos[2] * scale));
            }
            if (!config.omit_diagonal_inertia)
            {
                // Inertia is mass times length squared.
                const float scale2 = scale * scale;
                // At 100 units per metre the factor is 10000, so an inertia of 0.02 becomes 200.
                mass.CreateDiagonalInertiaAttr().Set(pxr::GfVec3f(
                    inertial.diaginertia[0] * scale2, inertial.diaginertia[1] * scale2, inertial.diaginertia[2] * scale2));
                mass.CreatePrincipalAxesAttr().Set(toUsdQuat<pxr::GfQuatf>(inertial.quat));
            }
            return;
        }
        // Density is mass per volume, so the length scale divides three times: 1000 at 100 units
        // per metre becomes 0.001. The scale must not be zero.
        mass.CreateDensityAttr().Set(config.default_density / scale / scale / scale);
    }
} // namespace mujoco
