/*
 * Turns one level of detail of a model into what skinning needs: typed or raw views of the input
 * vertex streams, byte offsets for the output streams, the streams that skinning leaves alone, and
 * the morph target deltas. The LOD is filled mesh by mesh, and which inputs a mesh has decides
 * which outputs get space. Morph targets are added afterwards, because filling the LOD empties
 * their lists. The integer encodings come last, as they sum the bounds of the targets added so
 * far, and the test for morph targets on a mesh reads nothing but that encoding.
 */
#include <SkinnedMesh/SkinnedMeshInputLod.h>

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/string.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VQ::Render
{
    namespace
    {
        // Looked up again on each call and dereferenced at once, so the service has to be
        // registered before a LOD is filled.
        SkinnedMeshVertexStreamPropertyInterface& StreamProperties()
        {
            SkinnedMeshVertexStreamPropertyInterface* properties = SkinnedMeshVertexStreamPropertyInterface::Get();
            VQ_Assert(properties, "The skinned mesh vertex stream property service is not registered");
            return *properties;
        }
    } // namespace

    // Walks the meshes in order, since each mesh's output offsets start where the previous mesh's
    // ended. Mesh data is read from two sides: vertex counts and static streams from the product
    // asset, input buffer views from the runtime model.
    void SkinnedMeshInputLod::CreateFromModelLod(
        const VQ::Data::Asset<VQ::RPI::ModelAsset>& modelAsset, const VQ::Data::Instance<VQ::RPI::Model>& model, uint32_t lodIndex)
    {
        // Filled again (a reloaded or another model), the LOD starts from nothing: the lists below are appended to,
        // and the morph targets belong to the model they were added for.
        m_meshes.clear();
        m_staticBufferAssets.clear();
        m_morphTargetComputeMetaDatas.clear();
        m_morphTargetInputBuffers.clear();
        // Stays empty if the mismatch check below returns early, so a refilled LOD does not keep
        // the asset of its former model.
        m_modelLodAsset = {};
        m_outputVertexCountsByStream = {};
        // Running end of each output stream in bytes, carried from mesh to mesh and starting at
        // zero for the LOD.
        std::array<uint32_t, SkinnedMeshOutputStreamCount> lodOffsetsInBytes = {};

        // The runtime model of an id is shared, and one built before its product changed is still found by it until
        // it is rebuilt: its LODs and meshes are then not the product's, and each mesh is read from both.
        const auto lodAssets = modelAsset->GetLodAssets();
        const auto lods = model->GetLods();
        VQ::RPI::ModelLod* modelLod = lodIndex < lods.size() ? lods[lodIndex].get() : nullptr;
        const VQ::RPI::ModelLodAsset* lodAsset = lodIndex < lodAssets.size() ? lodAssets[lodIndex].Get() : nullptr;
        const std::size_t runtimeMeshes = modelLod ? modelLod->GetMeshes().size() : 0;
        const std::size_t productMeshes = lodAsset ? lodAsset->GetMeshes().size() : 0;
        // Equal mesh counts are what lets one mesh index address both lists in the loop below. A
        // LOD index past either list gives a null pointer here and ends in the same error.
        if (!modelLod || !lodAsset || runtimeMeshes != productMeshes)
        {
            VQ_Error("SkinnedMeshInputLod", false,
                "The runtime model of '%s' does not match its product at LOD %u (%zu meshes against %zu); the LOD is left empty",
                modelAsset->GetName().GetCStr(), lodIndex, runtimeMeshes, productMeshes);
            return;
        }
        // Has to be set before the loop, which reads vertex counts and static stream infos through
        // it.
        m_modelLodAsset = lodAssets[lodIndex];
        const auto meshes = modelLod->GetMeshes();
        // Sized once before the loop, so the references that the helpers take into this list stay
        // valid while meshes are filled.
        m_meshes.resize(meshes.size());
        const VQ::RPI::ShaderInputContract contract = StreamProperties().GetSkinningInputContract();
        for (uint32_t meshIndex = 0; meshIndex < meshes.size(); ++meshIndex)
        {
            SkinnedSubMeshProperties& properties = m_meshes[meshIndex];
            properties.m_vertexOffsetsFromLodStart = {};
            properties.m_vertexCount = m_modelLodAsset->GetMeshes()[meshIndex].GetVertexCount();

            VQ::RHI::InputStreamLayout inputLayout;
            VQ::RHI::StreamBufferIndices streamIndices;
            if (!modelLod->GetStreamsForMesh(inputLayout, streamIndices, nullptr, contract, meshIndex))
            {
                VQ_Assert(false, "SkinnedMeshInputLod failed to get Streams for model '%s'", modelAsset.GetHint().c_str());
            }
            // The order matters: the vertex count set above is needed for the influence count and
            // the output sizes, and the presence flags returned here decide which outputs are laid
            // out next.
            const PresentInputs present =
                CreateInputBufferViews(lodIndex, meshIndex, inputLayout, meshes[meshIndex], streamIndices, modelAsset->GetName().GetCStr());
            CreateOutputOffsets(meshIndex, present, lodOffsetsInBytes);
            TrackStaticBufferViews(meshIndex);
        }
    }

    // Pairs each channel of the layout with the stream index at the same position, and creates a
    // view for those that are skinning inputs with data. The returned flags are indexed by input
    // stream, not by channel, so the output layout can look them up directly.
    SkinnedMeshInputLod::PresentInputs SkinnedMeshInputLod::CreateInputBufferViews(uint32_t lodIndex, uint32_t meshIndex,
        const VQ::RHI::InputStreamLayout& inputLayout, const VQ::RPI::ModelLod::Mesh& mesh, const VQ::RHI::StreamBufferIndices& streamIndices,
        const char* modelName)
    {
        PresentInputs present = {};
        const auto channels = inputLayout.GetStreamChannels();
        const auto& views = mesh.GetStreamBufferViews();
        SkinnedSubMeshProperties& properties = m_meshes[meshIndex];
        for (uint8_t channel = 0; channel < channels.size() && channel < streamIndices.Size(); ++channel)
        {
            const uint8_t viewIndex = streamIndices.GetIndex(channel);
            if (viewIndex >= views.size())
            {
                continue;
            }
            const SkinnedMeshInputVertexStreamInfo* stream = StreamProperties().FindInputStreamBySemantic(channels[channel].m_semantic);
            const VQ::RHI::StreamBufferView& view = views[viewIndex];
            // A channel that is no skinning input, or whose view is empty or has no buffer, leaves
            // its flag false, and outputs that depend on it then get no space.
            if (!stream || view.GetByteCount() == 0 || !view.GetBuffer())
            {
                continue;
            }
            const VQ::RHI::BufferViewDescriptor descriptor = CreateInputViewDescriptor(stream->m_enum, stream->m_elementFormat, view);
            VQStd::intrusive_ptr<VQ::RHI::BufferView> bufferView = view.GetBuffer()->GetBufferView(descriptor);
            if (bufferView)
            {
                bufferView->SetName(VQ::Name(VQStd::string::format(
                    "%s_lod%u_mesh%u_%s", modelName, lodIndex, meshIndex, stream->m_shaderResourceGroupName.GetCStr())));
            }
            present[static_cast<uint8_t>(stream->m_enum)] = true;
            properties.m_inputBufferViews.emplace_back(stream->m_shaderResourceGroupName, bufferView);
            if (stream->m_enum == SkinnedMeshInputVertexStreams::BlendWeights && properties.m_vertexCount > 0 && view.GetByteStride() > 0)
            {
                // The weights are stored as a flat run of elements, so elements divided by
                // vertices gives the influences. For example, 1600 bytes at a stride of 4 are 400
                // weights, which for 100 vertices makes 4 per vertex.
                properties.m_skinInfluenceCountPerVertex = (view.GetByteCount() / view.GetByteStride()) / properties.m_vertexCount;
            }
        }
        return present;
    }

    // Converts a stream view's byte range into the units of the buffer view: bytes for a raw view,
    // elements for a typed one. Typed views start at a whole element, so the byte offset should be
    // a multiple of the stride.
    VQ::RHI::BufferViewDescriptor SkinnedMeshInputLod::CreateInputViewDescriptor(
        SkinnedMeshInputVertexStreams inputStream, VQ::RHI::Format elementFormat, const VQ::RHI::StreamBufferView& streamBufferView)
    {
        // A stride of zero counts as 1, which keeps the divisions below defined.
        const uint32_t stride = std::max<uint32_t>(streamBufferView.GetByteStride(), 1);
        const uint32_t elementOffset = streamBufferView.GetByteOffset() / stride;
        const uint32_t elementCount = streamBufferView.GetByteCount() / stride;
        if (inputStream == SkinnedMeshInputVertexStreams::BlendIndices)
        {
            // Blend indices are viewed as raw bytes, so offset and size are passed on undivided.
            return VQ::RHI::BufferViewDescriptor::CreateRaw(streamBufferView.GetByteOffset(), streamBufferView.GetByteCount());
        }
        if (elementFormat == VQ::RHI::Format::R32G32B32_FLOAT)
        {
            // Three-component typed views are not generally supported: read the floats one by one.
            return VQ::RHI::BufferViewDescriptor::CreateTyped(elementOffset * 3, elementCount * 3, VQ::RHI::Format::R32_FLOAT);
        }
        return VQ::RHI::BufferViewDescriptor::CreateTyped(elementOffset, elementCount, elementFormat);
    }

    // Lays the meshes out one after another within each output stream. With 12 bytes per element,
    // meshes of 100 and 50 vertices get offsets 0 and 1200, and the stream's total ends at 1800
    // bytes and 150 vertices. The offsets count from the start of the LOD's range in that stream.
    void SkinnedMeshInputLod::CreateOutputOffsets(
        uint32_t meshIndex, const PresentInputs& presentInputs, std::array<uint32_t, SkinnedMeshOutputStreamCount>& lodOffsetsInBytes)
    {
        SkinnedSubMeshProperties& properties = m_meshes[meshIndex];
        for (uint8_t output = 0; output < SkinnedMeshOutputStreamCount; ++output)
        {
            const SkinnedMeshOutputVertexStreamInfo& stream = StreamProperties().GetOutputStream(output);
            if (!presentInputs[static_cast<uint8_t>(stream.m_correspondingInputVertexStream)])
            {
                // The mesh's offset remains 0 and the running end does not move. An offset of 0
                // therefore does not tell a missing stream from the first mesh in it.
                continue;
            }
            properties.m_vertexOffsetsFromLodStart[output] = lodOffsetsInBytes[output];
            lodOffsetsInBytes[output] += properties.m_vertexCount * stream.m_elementSize;
            m_outputVertexCountsByStream[output] += properties.m_vertexCount;
        }
    }

    // Collects the streams that are neither input nor output of skinning. The stream info is kept
    // per mesh, while the buffer behind it is listed once per LOD.
    void SkinnedMeshInputLod::TrackStaticBufferViews(uint32_t meshIndex)
    {
        SkinnedSubMeshProperties& properties = m_meshes[meshIndex];
        for (const VQ::RPI::ModelLodAsset::Mesh::StreamBufferInfo& info : m_modelLodAsset->GetMeshes()[meshIndex].GetStreamBufferInfoList())
        {
            if (StreamProperties().FindInputStreamBySemantic(info.m_semantic) || StreamProperties().FindOutputStreamBySemantic(info.m_semantic))
            {
                continue;
            }
            properties.m_staticBufferInfo.push_back(info);
            const VQ::Data::Asset<VQ::RPI::BufferAsset>& buffer = info.m_bufferAssetView.GetBufferAsset();
            // Compared by asset id, because several meshes may view different ranges of one
            // buffer.
            const bool known = std::any_of(m_staticBufferAssets.begin(), m_staticBufferAssets.end(),
                [&buffer](const VQ::Data::Asset<VQ::RPI::BufferAsset>& tracked) { return tracked.GetId() == buffer.GetId(); });
            if (!known)
            {
                m_staticBufferAssets.push_back(buffer);
            }
        }
    }

    // Rejects a target before touching either list, so the metadata and the input buffers stay
    // parallel: entry n of both describes the same target. The encodings are not updated here and
    // have to be calculated after the last target.
    void SkinnedMeshInputLod::AddMorphTarget(const VQ::RPI::MorphTargetMetaAsset::MorphTarget& morphTarget,
        const VQ::RPI::BufferAssetView* morphBufferAssetView, const VQStd::string& bufferNamePrefix, float minWeight, float maxWeight)
    {
        if (!morphBufferAssetView)
        {
            VQ_Assert(false, "SkinnedMeshInputLod was given a morph target without a delta buffer view");
            return;
        }
        // The target's deltas are a range of the view of all targets, checked in 64 bits: a start added to the view's
        // offset in 32 wrapped round onto the first targets' deltas, and a range past the view read other data.
        const VQ::RHI::BufferViewDescriptor& allDeltas = morphBufferAssetView->GetBufferViewDescriptor();
        // For example, start 4294967290 plus 10 vertices is 4294967300 here, but would be 4 in 32
        // bits and pass the check.
        if (uint64_t{ morphTarget.m_startIndex } + morphTarget.m_numVertices > allDeltas.m_elementCount)
        {
            VQ_Error("SkinnedMeshInputLod", false, "Morph target '%s' of %u vertices from delta %u lies outside its delta view of %u deltas; it is left out",
                bufferNamePrefix.c_str(), morphTarget.m_numVertices, morphTarget.m_startIndex, allDeltas.m_elementCount);
            return;
        }
        // The bounds of a mesh's targets are summed into the divisor of its encoding: one that is not finite made the
        // sum NaN or infinite, and the encoding dropped every target of the mesh.
        if (!std::isfinite(morphTarget.m_minPositionDelta) || !std::isfinite(morphTarget.m_maxPositionDelta) || !std::isfinite(minWeight) ||
            !std::isfinite(maxWeight))
        {
            VQ_Error("SkinnedMeshInputLod", false, "Morph target '%s' has delta or weight bounds that are not finite; it is left out",
                bufferNamePrefix.c_str());
            return;
        }
        m_morphTargetComputeMetaDatas.push_back(MorphTargetComputeMetaData{ minWeight, maxWeight, morphTarget.m_minPositionDelta,
            morphTarget.m_maxPositionDelta, morphTarget.m_numVertices, morphTarget.m_meshIndex });

        VQ::RHI::BufferViewDescriptor descriptor = morphBufferAssetView->GetBufferViewDescriptor();
        // The start index is relative to the view of all targets, hence added to its offset: a
        // view at element 1000 with start 200 and 50 vertices gives elements 1200 to 1249.
        descriptor.m_elementOffset += morphTarget.m_startIndex;
        descriptor.m_elementCount = morphTarget.m_numVertices;
        const VQ::RPI::BufferAssetView targetView(morphBufferAssetView->GetBufferAsset(), descriptor);
        m_morphTargetInputBuffers.push_back(new MorphTargetInputBuffers(targetView, bufferNamePrefix));
    }

    // Finds, per mesh, the scale that maps the largest possible sum of its weighted deltas to
    // 2147483648, which is 2 to the power of 31. Weights from -1 to 2 with deltas from -0.5 to 3
    // add 2 * 3 = 6; a second target with weight bound 1 and delta bound 0.1 adds 1 * 2 = 2. The
    // sum of 8 gives an encoding of 268435456.
    void SkinnedMeshInputLod::CalculateMorphTargetIntegerEncodings()
    {
        VQStd::vector<float> bounds(m_meshes.size(), 0.0f);
        for (const MorphTargetComputeMetaData& target : m_morphTargetComputeMetaDatas)
        {
            // The mesh index is not checked when a target is added, so one outside the LOD is
            // passed over here, as are all targets of a LOD left empty.
            if (target.m_meshIndex >= bounds.size())
            {
                continue;
            }
            // A delta bound below 2 counts as 2.
            const float deltaBound = std::max(std::max(std::fabs(target.m_minDelta), std::fabs(target.m_maxDelta)), 2.0f);
            const float weightBound = std::max(std::fabs(target.m_minWeight), std::fabs(target.m_maxWeight));
            bounds[target.m_meshIndex] += weightBound * deltaBound;
        }
        for (size_t mesh = 0; mesh < m_meshes.size(); ++mesh)
        {
            // A mesh without targets, or whose weight bounds are all zero, has a sum of 0;
            // skipping it avoids dividing by zero and leaves its encoding as it was.
            if (bounds[mesh] >= std::numeric_limits<float>::epsilon())
            {
                m_meshes[mesh].m_morphTargetIntegerEncoding = 2147483648.0f / bounds[mesh];
            }
        }
    }

    // Goes by the encoding rather than the list of targets, so a newly added target does not show
    // until the encodings are calculated. An index outside the LOD answers false.
    bool SkinnedMeshInputLod::HasMorphTargetsForMesh(uint32_t meshIndex) const
    {
        return meshIndex < m_meshes.size() && m_meshes[meshIndex].m_morphTargetIntegerEncoding > 0.0f;
    }
} // namespace VQ::Render
