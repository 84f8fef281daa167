#pragma once
// How a mesh's tangents and bitangents were obtained, and which variant of the
// MikkT generator makes them. Stored by the tangents rule and by the tangent and
// bitangent streams; manifests store the values, so they never change.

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
} // namespace VQ::SceneAPI::DataTypes
