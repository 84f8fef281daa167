#pragma once
// How a group's texture coordinates are obtained. Manifests store the values and
// the settings registry names them by their enumerator names.

namespace VQ::SceneAPI::DataTypes
{
    enum class UVsGenerationMethod : int
    {
        LeaveSceneDataAsIs = 0,
        SphericalProjection = 1,
    };
} // namespace VQ::SceneAPI::DataTypes
