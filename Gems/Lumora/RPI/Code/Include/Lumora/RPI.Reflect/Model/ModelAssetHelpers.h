#pragma once
// Fills a model asset with geometry made in memory, without a product file:
// a unit cube, a unit "X" (two crossing upright quads, visible from both
// sides; the fallback model for ids missing from the catalog) and a general
// one-mesh model from plain arrays. Positions, normals and bitangents hold
// three floats a vertex, tangents four, uvs two; indices three a triangle.
// Each buffer is a new buffer asset in a new pool asset under random ids.
// The arrays are not checked: the creators report what they refuse.

#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/Name/Name.h>

#include <cstdint>
#include <span>

namespace VQ::RPI
{
    class ModelAssetHelpers
    {
    public:
        static void CreateUnitCube(ModelAsset* modelAsset);
        static void CreateUnitX(ModelAsset* modelAsset);
        //! One LOD with one mesh on material slot 0 (which the model does not define), then the model's InitData.
        static void CreateModel(ModelAsset* modelAsset, const VQ::Name& name, std::span<const uint32_t> indices,
            std::span<const float> positions, std::span<const float> normals, std::span<const float> tangents,
            std::span<const float> bitangents, std::span<const float> uvs);
        //! A new buffer asset of elementCount elements of elementSize bytes, in a new input-assembly pool. A buffer of
        //! more than 4 GiB is refused (an error), leaving the reference to the asset made for it without data.
        static Data::Asset<BufferAsset> CreateBufferAsset(const void* data, uint32_t elementCount, uint32_t elementSize);
    };
} // namespace VQ::RPI
