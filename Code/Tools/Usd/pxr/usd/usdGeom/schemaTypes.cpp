/*
 * Tells the schema registry which type each geometry type derives from. The schema classes name
 * this function in PXR_SCHEMA_TYPE_NAME, so it may be called many times.
 */
#include <pxr/usd/usdGeom/schemaTypes.h>

#include <pxr/usd/usd/schemaRegistry.h>

namespace pxr
{
    void UsdGeom_RegisterSchemaTypes()
    {
        // A function-local static is initialised once, even when threads race to it, so repeated
        // calls register nothing more.
        static const bool done = [] {
            // Each pair is a type and its direct base, and each base is listed before the types
            // that derive from it. GeomSubset derives from Typed, so it is not an Imageable.
            UsdSchemaRegistry::RegisterTypes({
                { "Imageable", "Typed" },
                { "Scope", "Imageable" },
                { "Xformable", "Imageable" },
                { "Xform", "Xformable" },
                { "Boundable", "Xformable" },
                { "Gprim", "Boundable" },
                { "PointBased", "Gprim" },
                { "Mesh", "PointBased" },
                { "Cube", "Gprim" },
                { "Sphere", "Gprim" },
                { "Cylinder", "Gprim" },
                { "Capsule", "Gprim" },
                { "Cone", "Gprim" },
                { "GeomSubset", "Typed" },
            });
            return true;
        }();
        (void)done;
    }
} // namespace pxr
