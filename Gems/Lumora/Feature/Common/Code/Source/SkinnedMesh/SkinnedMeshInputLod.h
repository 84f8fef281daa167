#pragma once
// The input side of one level of detail of a skinned mesh: for every mesh of
// the LOD, the GPU buffer views the skinning shader reads (under the names of
// the shader's resource-group inputs), the joint influences per vertex, where
// the mesh's deformed vertices lie in the LOD's region of each output stream,
// the streams that pass through unchanged ("static" streams), and the morph
// targets with the factor that stores their deltas as integers. Filled once
// by its owner, SkinnedMeshInputBuffers, from a model asset and its runtime
// model; read only afterwards. Which streams are skinning inputs and outputs
// comes from the vertex-stream property service, which must be registered.

#include <MorphTargets/MorphTargetInputBuffers.h>
#include <SkinnedMesh/SkinnedMeshVertexStreamProperties.h>

#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetMetaAsset.h>

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/StreamBufferIndices.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/InputStreamLayout.h>

#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>
#include <utility>

namespace VQ::Render
{
    class SkinnedMeshInputBuffers;

    //! One mesh of a skinned LOD as the skinning pass needs it.
    struct SkinnedSubMeshProperties
    {
        VQStd::vector<std::pair<VQ::Name, VQStd::intrusive_ptr<VQ::RHI::BufferView>>> m_inputBufferViews;
        VQStd::vector<VQ::RPI::ModelLodAsset::Mesh::StreamBufferInfo> m_staticBufferInfo;
        //! Byte offset of the mesh's first element from the start of the LOD's region of each output stream.
        std::array<uint32_t, SkinnedMeshOutputStreamCount> m_vertexOffsetsFromLodStart = {};
        uint32_t m_vertexCount = 0;
        //! 0: the mesh is not skinned.
        uint32_t m_skinInfluenceCountPerVertex = 0;
        //! -1: the mesh has no morph targets.
        float m_morphTargetIntegerEncoding = -1.0f;
    };

    //! One morph target as the morph compute pass needs it.
    struct MorphTargetComputeMetaData
    {
        float m_minWeight = 0.0f;
        float m_maxWeight = 0.0f;
        float m_minDelta = 0.0f;
        float m_maxDelta = 0.0f;
        uint32_t m_vertexCount = 0;
        uint32_t m_meshIndex = 0;
    };

    class SkinnedMeshInputLod
    {
        friend class SkinnedMeshInputBuffers;

    public:
        using PresentInputs = std::array<bool, SkinnedMeshInputStreamCount>;

        VQ::Data::Asset<VQ::RPI::ModelLodAsset> GetModelLodAsset() const { return m_modelLodAsset; }
        //! The number of vertices whose positions are skinned.
        uint32_t GetVertexCount() const { return m_outputVertexCountsByStream[0]; }
        uint32_t GetOutputVertexCount(uint8_t stream) const { return m_outputVertexCountsByStream[stream]; }
        const VQStd::vector<SkinnedSubMeshProperties>& GetMeshes() const { return m_meshes; }
        const VQStd::vector<VQ::Data::Asset<VQ::RPI::BufferAsset>>& GetStaticBufferAssets() const { return m_staticBufferAssets; }

        //! Appends the target, viewing its range of the delta buffer.
        void AddMorphTarget(const VQ::RPI::MorphTargetMetaAsset::MorphTarget& morphTarget, const VQ::RPI::BufferAssetView* morphBufferAssetView,
            const VQStd::string& bufferNamePrefix, float minWeight, float maxWeight);
        const VQStd::vector<MorphTargetComputeMetaData>& GetMorphTargetComputeMetaDatas() const { return m_morphTargetComputeMetaDatas; }
        const VQStd::vector<VQStd::intrusive_ptr<MorphTargetInputBuffers>>& GetMorphTargetInputBuffers() const { return m_morphTargetInputBuffers; }
        //! Sets every mesh's integer encoding from the targets added; once, after the last one.
        void CalculateMorphTargetIntegerEncodings();
        bool HasMorphTargetsForMesh(uint32_t meshIndex) const;

    private:
        void CreateFromModelLod(
            const VQ::Data::Asset<VQ::RPI::ModelAsset>& modelAsset, const VQ::Data::Instance<VQ::RPI::Model>& model, uint32_t lodIndex);
        PresentInputs CreateInputBufferViews(uint32_t lodIndex, uint32_t meshIndex, const VQ::RHI::InputStreamLayout& inputLayout,
            const VQ::RPI::ModelLod::Mesh& mesh, const VQ::RHI::StreamBufferIndices& streamIndices, const char* modelName);
        static VQ::RHI::BufferViewDescriptor CreateInputViewDescriptor(
            SkinnedMeshInputVertexStreams inputStream, VQ::RHI::Format elementFormat, const VQ::RHI::StreamBufferView& streamBufferView);
        void CreateOutputOffsets(uint32_t meshIndex, const PresentInputs& presentInputs,
            std::array<uint32_t, SkinnedMeshOutputStreamCount>& lodOffsetsInBytes);
        void TrackStaticBufferViews(uint32_t meshIndex);

        VQ::Data::Asset<VQ::RPI::ModelLodAsset> m_modelLodAsset;
        VQStd::vector<SkinnedSubMeshProperties> m_meshes;
        VQStd::vector<VQ::Data::Asset<VQ::RPI::BufferAsset>> m_staticBufferAssets;
        VQStd::vector<MorphTargetComputeMetaData> m_morphTargetComputeMetaDatas;
        VQStd::vector<VQStd::intrusive_ptr<MorphTargetInputBuffers>> m_morphTargetInputBuffers;
        std::array<uint32_t, SkinnedMeshOutputStreamCount> m_outputVertexCountsByStream = {};
    };
} // namespace VQ::Render
