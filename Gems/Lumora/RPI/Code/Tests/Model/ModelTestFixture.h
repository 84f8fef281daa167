#pragma once
// Builds small models in memory for the model product tests: each mesh is
// given as its positions (three floats a vertex) and 32-bit triangle indices,
// stored in buffer assets of its own and gathered into one LOD.

#include <Tests/RPI/InMemoryBufferAsset.h>
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>

#include <cstring>
#include <vector>

namespace RpiTest
{
    struct MeshSource
    {
        std::vector<float> m_positions;
        std::vector<uint32_t> m_indices;
        //! Bytes per position element as the view states it.
        uint32_t m_positionElementSize = 12;
        //! Bytes per index: 4, or 2 for a buffer of 16-bit indices.
        uint32_t m_indexElementSize = 4;
    };

    class ModelTest : public ProductAssetTest
    {
    protected:
        Asset<BufferAsset> Buffer(const void* data, std::size_t bytes, uint32_t elementSize)
        {
            Asset<BufferAsset> result = MakeInputAssemblyBuffer(AssetId(m_guid, ++m_subId), data, bytes, elementSize);
            EXPECT_TRUE(result.Get());
            return result;
        }

        Asset<ModelLodAsset> Lod(const std::vector<MeshSource>& meshes)
        {
            ModelLodAssetCreator creator;
            creator.Begin(AssetId(m_guid, ++m_subId));
            for (const MeshSource& source : meshes)
            {
                const Asset<BufferAsset> positions =
                    Buffer(source.m_positions.data(), source.m_positions.size() * sizeof(float), source.m_positionElementSize);
                const std::vector<uint16_t> shortIndices(source.m_indices.begin(), source.m_indices.end());
                const Asset<BufferAsset> indices = source.m_indexElementSize == sizeof(uint16_t)
                    ? Buffer(shortIndices.data(), shortIndices.size() * sizeof(uint16_t), sizeof(uint16_t))
                    : Buffer(source.m_indices.data(), source.m_indices.size() * sizeof(uint32_t), sizeof(uint32_t));
                creator.BeginMesh();
                creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(-1, -1, -1, 1, 1, 1));
                creator.SetMeshIndexBuffer(BufferAssetView(indices, indices->GetBufferViewDescriptor()));
                creator.AddMeshStreamBuffer(
                    VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), BufferAssetView(positions, positions->GetBufferViewDescriptor()));
                creator.EndMesh();
            }
            Asset<ModelLodAsset> lod;
            EXPECT_TRUE(creator.End(lod));
            return lod;
        }

        Asset<ModelAsset> Model(const std::vector<Asset<ModelLodAsset>>& lods, const ModelMaterialSlotMap& slots = {})
        {
            Asset<ModelAsset> model(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
            model->InitData(VQ::Name("model"), lods, slots, ModelMaterialSlot(), {});
            model->SetReady();
            return model;
        }

        //! A front-facing triangle (seen from +z) in the plane z, covering x and y from lo to hi.
        static void AddTriangle(MeshSource& mesh, float lo, float hi, float z)
        {
            const uint32_t first = static_cast<uint32_t>(mesh.m_positions.size() / 3);
            mesh.m_positions.insert(mesh.m_positions.end(), { lo, lo, z, hi, lo, z, lo, hi, z });
            mesh.m_indices.insert(mesh.m_indices.end(), { first, first + 1, first + 2 });
        }

        //! count triangles side by side along x, each one unit wide, in the plane z.
        static MeshSource Strip(int count, float z = 0.0f)
        {
            MeshSource mesh;
            for (int i = 0; i < count; ++i)
            {
                const uint32_t first = static_cast<uint32_t>(mesh.m_positions.size() / 3);
                const float x = static_cast<float>(i);
                mesh.m_positions.insert(mesh.m_positions.end(), { x, 0, z, x + 0.9f, 0, z, x, 0.9f, z });
                mesh.m_indices.insert(mesh.m_indices.end(), { first, first + 1, first + 2 });
            }
            return mesh;
        }

        VQ::Uuid m_guid = VQ::Uuid::CreateName("model test");
        VQ::u32 m_subId = 0;
    };
} // namespace RpiTest
