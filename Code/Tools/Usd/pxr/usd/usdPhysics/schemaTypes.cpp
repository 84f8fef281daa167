/*
 * Tells the schema registry which base type each physics prim type derives from, so that type
 * queries can follow the inheritance.
 */
#include <pxr/usd/usdPhysics/schemaTypes.h>

#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    void UsdPhysics_RegisterSchemaTypes()
    {
        // The static's initializer runs once, even with concurrent callers; later calls do
        // nothing.
        static const bool done = [] {
            // Comes first because PhysicsJoint derives from "Imageable", a geometry type.
            UsdGeom_RegisterSchemaTypes();
            UsdSchemaRegistry::RegisterTypes({
                { "PhysicsScene", "Typed" },
                { "PhysicsJoint", "Imageable" },
                { "PhysicsRevoluteJoint", "PhysicsJoint" },
                { "PhysicsPrismaticJoint", "PhysicsJoint" },
                { "PhysicsSphericalJoint", "PhysicsJoint" },
                { "PhysicsFixedJoint", "PhysicsJoint" },
            });
            return true;
        }();
        (void)done;
    }
} // namespace pxr
