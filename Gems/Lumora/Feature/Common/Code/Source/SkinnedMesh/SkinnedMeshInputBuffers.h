#pragma once
// The input side of one skinned model, shared by all its instances: one
// SkinnedMeshInputLod per level of detail (at most ten), the model asset and
// its runtime model. Fill it with CreateFromModelAsset, add morph targets,
// Finalize, then make instances with CreateSkinnedMeshInstance and bind a
// mesh's inputs to the skinning shader with SetBufferViewsOnShaderResourceGroup
// as often as needed. An instance reserves space for its deformed vertices
// (and morph deltas) in the shared skinned-mesh output buffer and draws
// through a model of its own whose meshes read from that space while keeping
// the source's index buffers, static streams, bounds and material slots.
// Failures are reported in the window "SkinnedMeshInputBuffers"; a failed
// instance creation answers null and gives its space back without signalling.

#include <SkinnedMesh/SkinnedMeshInputLod.h>
#include <SkinnedMesh/SkinnedMeshOutputStreamManagerInterface.h>

#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <array>
#include <cstdint>

namespace VQ::RPI
{
    class ModelLodAssetCreator;
} // namespace VQ::RPI

namespace VQ::Render
{
    //! Per output stream, the byte offset of a mesh's first element in the output buffer.
    using SkinnedMeshOutputVertexOffsets = std::array<uint32_t, SkinnedMeshOutputStreamCount>;
    //! The byte offsets of a mesh's four morph delta blocks (12 bytes per vertex each), or four -1 without morph targets.
    using MorphTargetDeltaOffsets = std::array<int32_t, 4>;

    //! One drawable copy of a skinned model, with its reserved output space.
    class SkinnedMeshInstance : public VQStd::intrusive_base
    {
        friend class SkinnedMeshInputBuffers;

    public:
        //! Every allocation is given back without the manager's signal.
        void SuppressSignalOnDeallocate();
        void EnableSkinning(uint32_t lodIndex, uint32_t meshIndex);
        void DisableSkinning(uint32_t lodIndex, uint32_t meshIndex);
        bool IsSkinningEnabled(uint32_t lodIndex, uint32_t meshIndex) const;

        const VQ::Data::Instance<VQ::RPI::Model>& GetModel() const { return m_model; }
        const VQStd::vector<VQStd::vector<SkinnedMeshOutputVertexOffsets>>& GetOutputStreamOffsetsInBytes() const { return m_outputStreamOffsetsInBytes; }
        const VQStd::vector<VQStd::vector<uint32_t>>& GetPositionHistoryBufferOffsetsInBytes() const { return m_positionHistoryBufferOffsetsInBytes; }
        const VQStd::vector<VQStd::vector<VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation>>>& GetAllocations() const { return m_allocations; }
        const VQStd::vector<VQStd::vector<MorphTargetDeltaOffsets>>& GetMorphTargetInstanceMetaDatas() const { return m_morphTargetInstanceMetaData; }

    protected:
        ~SkinnedMeshInstance() override;

    private:
        //! Null, after an assertion, for indices outside the instance.
        uint8_t* FindSkinningFlag(uint32_t lodIndex, uint32_t meshIndex);

        VQ::Data::Instance<VQ::RPI::Model> m_model;
        VQStd::vector<VQStd::vector<SkinnedMeshOutputVertexOffsets>> m_outputStreamOffsetsInBytes;
        VQStd::vector<VQStd::vector<uint32_t>> m_positionHistoryBufferOffsetsInBytes;
        VQStd::vector<VQStd::vector<VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation>>> m_allocations;
        VQStd::vector<VQStd::vector<MorphTargetDeltaOffsets>> m_morphTargetInstanceMetaData;
        VQStd::vector<VQStd::vector<uint8_t>> m_isSkinningEnabled;
    };

    class SkinnedMeshInputBuffers : public VQStd::intrusive_base
    {
    public:
        static constexpr uint32_t MaxLods = 10;

        SkinnedMeshInputBuffers() = default;

        void CreateFromModelAsset(const VQ::Data::Asset<VQ::RPI::ModelAsset>& modelAsset);

        VQ::Data::Asset<VQ::RPI::ModelAsset> GetModelAsset() const { return m_modelAsset; }
        VQ::Data::Instance<VQ::RPI::Model> GetModel() const { return m_model; }
        uint32_t GetLodCount() const { return static_cast<uint32_t>(m_lods.size()); }
        const SkinnedMeshInputLod& GetLod(uint32_t lodIndex) const;
        uint32_t GetMeshCount(uint32_t lodIndex) const;
        uint32_t GetVertexCount(uint32_t lodIndex, uint32_t meshIndex) const;
        uint32_t GetInfluenceCountPerVertex(uint32_t lodIndex, uint32_t meshIndex) const;
        float GetMorphTargetIntegerEncoding(uint32_t lodIndex, uint32_t meshIndex) const;
        const VQStd::vector<MorphTargetComputeMetaData>& GetMorphTargetComputeMetaDatas(uint32_t lodIndex) const;
        const VQStd::vector<VQStd::intrusive_ptr<MorphTargetInputBuffers>>& GetMorphTargetInputBuffers(uint32_t lodIndex) const;

        void AddMorphTarget(uint32_t lodIndex, const VQ::RPI::MorphTargetMetaAsset::MorphTarget& morphTarget,
            const VQ::RPI::BufferAssetView* morphBufferAssetView, const VQStd::string& bufferNamePrefix, float minWeight, float maxWeight);
        //! The integer encodings of every LOD; after the last AddMorphTarget.
        void Finalize();

        //! Binds one mesh's inputs, vertex count and influences per vertex to the skinning shader's per-instance group.
        void SetBufferViewsOnShaderResourceGroup(
            uint32_t lodIndex, uint32_t meshIndex, const VQ::Data::Instance<VQ::RPI::ShaderResourceGroup>& perInstanceSrg);

        //! Null when the output pool is exhausted or a LOD cannot be built.
        VQStd::intrusive_ptr<SkinnedMeshInstance> CreateSkinnedMeshInstance() const;

    protected:
        ~SkinnedMeshInputBuffers() override = default;

    private:
        //! Null, after an assertion, for indices outside the model.
        const SkinnedSubMeshProperties* FindMesh(uint32_t lodIndex, uint32_t meshIndex) const;

        VQStd::fixed_vector<SkinnedMeshInputLod, MaxLods> m_lods;
        VQ::Data::Asset<VQ::RPI::ModelAsset> m_modelAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
        VQ::Data::Instance<VQ::RPI::Model> m_model;
    };
} // namespace VQ::Render
