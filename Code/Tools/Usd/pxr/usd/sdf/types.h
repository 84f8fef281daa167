#pragma once
// Enumerations and small value types of layers.

#include <pxr/base/vt/value.h>

#include <map>

namespace pxr
{
    // How a prim spec contributes: a definition, an override, or an abstract class.
    enum SdfSpecifier
    {
        SdfSpecifierDef,
        SdfSpecifierOver,
        SdfSpecifierClass,
    };

    enum SdfVariability
    {
        SdfVariabilityVarying,
        SdfVariabilityUniform,
    };

    // The authored "None": blocks the values of weaker layers.
    struct SdfValueBlock
    {
        friend bool operator==(const SdfValueBlock&, const SdfValueBlock&) { return true; }
        friend bool operator!=(const SdfValueBlock&, const SdfValueBlock&) { return false; }
    };

    // Values by time code, as authored in "timeSamples".
    using SdfTimeSampleMap = std::map<double, VtValue>;
} // namespace pxr
