#pragma once
// Builds a model LOD asset: Begin; the LOD's index and stream buffers; per
// mesh BeginMesh, its setters and streams, EndMesh (which validates it); End.
// Clone copies a loaded LOD with cloned buffer assets.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>

namespace VQ::RPI
{
    class ModelLodAssetCreator : public AssetCreator<ModelLodAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void SetLodIndexBuffer(const Data::Asset<BufferAsset>& bufferAsset);
        void AddLodStreamBuffer(const Data::Asset<BufferAsset>& bufferAsset);

        void BeginMesh();
        void SetMeshName(const VQ::Name& name);
        void SetMeshAabb(const VQ::Aabb& aabb);
        void SetMeshMaterialSlot(uint32_t materialSlotId);
        void SetMeshIndexBuffer(const BufferAssetView& bufferAssetView);
        bool AddMeshStreamBuffer(const RHI::ShaderSemantic& semantic, const VQ::Name& customName, const BufferAssetView& bufferAssetView);
        void AddMeshStreamBuffer(const ModelLodAsset::Mesh::StreamBufferInfo& streamBufferInfo);
        void EndMesh();

        bool End(Data::Asset<ModelLodAsset>& result);

        //! Copies the loaded source under the next sub ids of assetId: the LOD, its index buffer, then per mesh the index buffer of
        //! its own (when it has one) and each stream buffer not cloned before.
        static bool Clone(const Data::Asset<ModelLodAsset>& source, Data::Asset<ModelLodAsset>& result, Data::AssetId& assetId);

    private:
        bool ValidateIsMeshReady();
        bool ValidateMesh(const ModelLodAsset::Mesh& mesh);
        bool ValidateIsMeshEnded();
        bool ValidateLod();
        bool AddStream(const ModelLodAsset::Mesh::StreamBufferInfo& info, const char* duplicateMessage);

        bool m_meshBegan = false;
        ModelLodAsset::Mesh m_currentMesh;
    };
} // namespace VQ::RPI
