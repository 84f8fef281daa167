#pragma once
// How a group's texture coordinates are obtained. Manifests store the values and
// the settings registry names them by their enumerator names.

#include <VqCore/RTTI/TypeInfo.h>

namespace VQ::SceneAPI::DataTypes
{
    enum class UVsGenerationMethod : int
    {
        LeaveSceneDataAsIs = 0,
        SphericalProjection = 1,
    };

    // No type id or name of their own: reflection stores them as their 32-bit integers.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<UVsGenerationMethod>) { return VQ::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<UVsGenerationMethod>) { return VQ::TypeNameString(); }
} // namespace VQ::SceneAPI::DataTypes
