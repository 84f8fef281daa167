#pragma once
// SdfValueTypeName: the scene-description name of a value type ("float3",
// "point3f[]", ...). Names with one C++ type but different roles (float3,
// point3f, normal3f, color3f) are different names over the same type.
// Handles point into the one registry table (valueTypeRegistry.cpp).

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>

#include <string>
#include <typeinfo>

namespace pxr
{
    struct Sdf_ValueTypeInfo;

    class SdfValueTypeName
    {
    public:
        SdfValueTypeName() = default;
        explicit SdfValueTypeName(const Sdf_ValueTypeInfo* info)
            : _info(info)
        {
        }

        // The name as written in layers; empty for the invalid name.
        TfToken GetAsToken() const;
        const std::type_info& GetType() const;
        // "Point", "Normal", "Vector", "Color", "TextureCoordinate", "Frame" or empty.
        const TfToken& GetRole() const;
        bool IsArray() const;
        SdfValueTypeName GetScalarType() const;
        SdfValueTypeName GetArrayType() const;
        const VtValue& GetDefaultValue() const;

        explicit operator bool() const { return _info != nullptr; }
        const Sdf_ValueTypeInfo* GetInfo() const { return _info; }

        friend bool operator==(const SdfValueTypeName& a, const SdfValueTypeName& b) { return a._info == b._info; }
        friend bool operator!=(const SdfValueTypeName& a, const SdfValueTypeName& b) { return a._info != b._info; }

    private:
        const Sdf_ValueTypeInfo* _info = nullptr;
    };
} // namespace pxr
