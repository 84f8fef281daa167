#pragma once
// Ready-made meshes for hosts that need a stand-in shape.

#include <SceneData/GraphData/MeshData.h>


#include <cstdint>
#include <memory>

namespace VQ::SceneData::GraphData::MeshDataPrimitiveUtils
{
    //! A closed box centred on the origin with the given full extents: eight shared
    //! corners, twelve triangles wound counter-clockwise seen from outside, every
    //! face with the given material id, no normals. An extent below 1e-5 (zero and
    //! negative ones included) is raised to 1e-5; a not-a-number extent passes through.
    std::unique_ptr<MeshData> CreateBox(float sizeX, float sizeY, float sizeZ, std::uint32_t materialId);
    std::unique_ptr<MeshData> CreateBox(const VQ::Vector3& size, std::uint32_t materialId);
} // namespace VQ::SceneData::GraphData::MeshDataPrimitiveUtils
