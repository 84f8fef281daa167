#pragma once
// UsdShadeInput: a shading parameter, the attribute "inputs:<name>", that
// holds a value or is connected to an output of another shader.

#include <pxr/usd/usd/attribute.h>

namespace pxr
{
    class UsdShadeOutput;

    class UsdShadeInput
    {
    public:
        UsdShadeInput() = default;
        explicit UsdShadeInput(const UsdAttribute& attr);

        static bool IsInput(const UsdAttribute& attr);
        bool IsDefined() const { return IsInput(_attr); }
        explicit operator bool() const { return IsDefined(); }
        const UsdAttribute& GetAttr() const { return _attr; }
        UsdPrim GetPrim() const;
        TfToken GetFullName() const { return _attr.GetName(); }
        // The name without "inputs:".
        TfToken GetBaseName() const;
        SdfValueTypeName GetTypeName() const { return _attr.GetTypeName(); }

        template <class T>
        bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return _attr.Get(value, time);
        }
        bool Get(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const { return _attr.Get(value, time); }
        template <class T>
        bool Set(const T& value, UsdTimeCode time = UsdTimeCode::Default()) const
        {
            return _attr.Set(value, time);
        }

        bool ConnectToSource(const UsdShadeOutput& source) const;
        bool ConnectToSource(const SdfPath& sourcePath) const;
        bool DisconnectSource() const { return _attr.ClearConnections(); }
        bool HasConnectedSource() const;
        // The paths of the connected outputs.
        SdfPathVector GetRawConnectedSourcePaths() const;

    private:
        UsdAttribute _attr;
    };
} // namespace pxr
