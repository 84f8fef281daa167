#pragma once
// UsdShadeOutput: a result of a shader or material, the attribute "outputs:<name>".

#include <pxr/usd/usd/attribute.h>

namespace pxr
{
    class UsdShadeOutput
    {
    public:
        UsdShadeOutput() = default;
        explicit UsdShadeOutput(const UsdAttribute& attr);

        static bool IsOutput(const UsdAttribute& attr);
        bool IsDefined() const { return IsOutput(_attr); }
        explicit operator bool() const { return IsDefined(); }
        const UsdAttribute& GetAttr() const { return _attr; }
        UsdPrim GetPrim() const;
        TfToken GetFullName() const { return _attr.GetName(); }
        TfToken GetBaseName() const;
        SdfValueTypeName GetTypeName() const { return _attr.GetTypeName(); }

        // Connects this output (of a material, say) to an output of a shader.
        bool ConnectToSource(const UsdShadeOutput& source) const;
        bool ConnectToSource(const SdfPath& sourcePath) const;
        bool HasConnectedSource() const;
        SdfPathVector GetRawConnectedSourcePaths() const;

    private:
        UsdAttribute _attr;
    };
} // namespace pxr
