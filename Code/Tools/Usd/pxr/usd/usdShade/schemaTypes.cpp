/*
 * Tells the schema registry which type each shading schema derives from, so a Material also counts
 * as a NodeGraph.
 */
#include <pxr/usd/usdShade/schemaTypes.h>

#include <pxr/usd/usd/schemaRegistry.h>

namespace pxr
{
    void UsdShade_RegisterSchemaTypes()
    {
        // The static's initialiser runs once, even with concurrent callers.
        static const bool done = [] {
            UsdSchemaRegistry::RegisterTypes({
                { "Shader", "Typed" },
                { "NodeGraph", "Typed" },
                { "Material", "NodeGraph" },
            });
            return true;
        }();
        (void)done;
    }
} // namespace pxr
