#pragma once
// SdfValueTypeNames: every value type of the text format by its member name,
// used as SdfValueTypeNames->Float3 or SdfValueTypeNames->TexCoord2fArray.

#include <pxr/usd/sdf/valueTypeName.h>

#include <string>
#include <vector>

namespace pxr
{
#define SDF_VALUE_TYPE_MEMBERS(X)                                                                                          \
    X(Bool) X(UChar) X(Int) X(UInt) X(Int64) X(UInt64) X(Float) X(Double) X(String) X(Token) X(Asset) X(Int2) X(Int3)     \
        X(Int4) X(Float2) X(Float3) X(Float4) X(Double2) X(Double3) X(Double4) X(Point3f) X(Point3d) X(Vector3f)           \
            X(Vector3d) X(Normal3f) X(Normal3d) X(Color3f) X(Color3d) X(Color4f) X(Color4d) X(TexCoord2f) X(TexCoord2d)    \
                X(TexCoord3f) X(TexCoord3d) X(Quatf) X(Quatd) X(Matrix2d) X(Matrix3d) X(Matrix4d) X(Frame4d)

    struct Sdf_ValueTypeNamesType
    {
#define SDF_DECLARE_MEMBER(n) SdfValueTypeName n, n##Array;
        SDF_VALUE_TYPE_MEMBERS(SDF_DECLARE_MEMBER)
#undef SDF_DECLARE_MEMBER

        // The name written in layers ("float3[]"); the invalid name when unknown.
        SdfValueTypeName Find(const std::string& name) const;
        // Every registered name, scalars and arrays, in registry order.
        std::vector<SdfValueTypeName> GetAll() const;
    };

    const Sdf_ValueTypeNamesType& Sdf_GetValueTypeNames();

    struct Sdf_ValueTypeNamesAccess
    {
        const Sdf_ValueTypeNamesType* operator->() const { return &Sdf_GetValueTypeNames(); }
        const Sdf_ValueTypeNamesType& operator*() const { return Sdf_GetValueTypeNames(); }
    };
    inline constexpr Sdf_ValueTypeNamesAccess SdfValueTypeNames{};

    // The value type name whose C++ type is that of the value (the role-free
    // name: float3 for GfVec3f); invalid when no registered type matches.
    SdfValueTypeName SdfGetValueTypeNameForValue(const VtValue& value);
} // namespace pxr
