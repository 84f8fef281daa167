#pragma once
// How a mesh's tangents and bitangents were obtained, and which variant of the
// MikkT generator makes them. Stored by the tangents rule and by the tangent and
// bitangent streams; manifests store the values, so they never change.

#include <VqCore/RTTI/TypeInfo.h>

namespace VQ::SceneAPI::DataTypes
{
    enum class TangentGenerationMethod : int
    {
        FromSourceScene = 0,
        MikkT = 1,
    };

    enum class MikkTSpaceMethod : int
    {
        //! Tangents and bitangents with their true magnitudes.
        TSpace = 0,
        //! Unit tangents and bitangents.
        TSpaceBasic = 1,
    };

    // No type id or name of their own: reflection stores them as their 32-bit integers.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<TangentGenerationMethod>) { return VQ::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<TangentGenerationMethod>) { return VQ::TypeNameString(); }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<MikkTSpaceMethod>) { return VQ::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<MikkTSpaceMethod>) { return VQ::TypeNameString(); }
} // namespace VQ::SceneAPI::DataTypes
