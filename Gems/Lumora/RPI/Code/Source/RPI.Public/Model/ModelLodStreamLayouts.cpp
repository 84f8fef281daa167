// How a mesh of a model LOD is bound to a shader's input contract: which
// stream feeds each channel (with the material's UV names and the model's UV
// overrides), the dummy view for optional channels the mesh lacks, and the
// tangent bitmask of the UV channels.

#include <Lumora/RPI.Public/Model/ModelLod.h>

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>

#include <Lumora/RHI.Reflect/InputStreamLayoutBuilder.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* MeshWindow = "Mesh";
        // Four 32-bit floats, so the dummy view has a stride of 16 bytes. The layout channel and
        // the view both take their format from here and have to agree.
        constexpr VQ::RHI::Format DummyStreamFormat = VQ::RHI::Format::R32G32B32A32_FLOAT;

        //! The first pair of the map for the semantic: the channel is a UV input when there is one.
        const UvNamePair* FindUvNamePair(const MaterialUvNameMap& uvNameMap, const VQ::RHI::ShaderSemantic& semantic)
        {
            // Compares the whole semantic, not just its UV prefix: what makes a channel a UV input
            // is the material's map, whatever the semantic is called.
            const auto found =
                std::find_if(uvNameMap.begin(), uvNameMap.end(), [&semantic](const UvNamePair& pair) { return pair.m_shaderInput == semantic; });
            return found != uvNameMap.end() ? &*found : nullptr;
        }

        // Returns the end of the list when nothing matches. Callers compare against the end of the
        // same mesh's list, since iterators of different lists cannot be compared.
        template<class Predicate>
        ModelLod::StreamInfoIterator FindStream(const ModelLod::StreamInfoList& streams, Predicate&& predicate)
        {
            return std::find_if(streams.begin(), streams.end(), std::forward<Predicate>(predicate));
        }

        //! The mesh's stream infos; an index past the meshes is asserted and sees no streams.
        const ModelLod::StreamInfoList& StreamsOf(std::span<const ModelLod::Mesh> meshes, std::size_t meshIndex)
        {
            // Static because callers keep iterators into the returned list; with a local one they
            // would dangle. As it is one object, its begin and end also compare equal from one
            // call to the next.
            static const ModelLod::StreamInfoList s_none{};
            if (meshIndex >= meshes.size())
            {
                VQ_Assert(false, "Mesh index %zu is past the %zu meshes of the LOD.", meshIndex, meshes.size());
                return s_none;
            }
            return meshes[meshIndex].m_streamInfo;
        }
    } // namespace

    // Takes the first UV stream in the mesh's own order, without regard to the material.
    // FindMatchingStream compares its result with this to choose the tangent.
    ModelLod::StreamInfoIterator ModelLod::FindFirstUvStreamFromMesh(std::size_t meshIndex) const
    {
        return FindStream(StreamsOf(GetMeshes(), meshIndex), [](const StreamBufferInfo& info) { return IsUvStreamSemantic(info.m_semantic); });
    }

    // Picks the stream that stands in for UV inputs the mesh cannot match. Pairs are tried in the
    // map's order, each by its UV name and then by its semantic, and the first pair that finds a
    // stream wins. If the first pair matches nothing and the second is named "Unwrapped", a stream
    // of that name is returned.
    ModelLod::StreamInfoIterator ModelLod::FindDefaultUvStream(std::size_t meshIndex, const MaterialUvNameMap& materialUvNameMap) const
    {
        const StreamInfoList& streams = StreamsOf(GetMeshes(), meshIndex);
        for (const UvNamePair& pair : materialUvNameMap)
        {
            StreamInfoIterator found = streams.end();
            // An empty name is skipped, because it would equal the custom name of the first
            // unnamed stream, whatever that stream holds.
            if (!pair.m_uvName.IsEmpty())
            {
                found = FindStream(streams, [&pair](const StreamBufferInfo& info) { return info.m_customName == pair.m_uvName; });
            }
            if (found == streams.end())
            {
                found = FindStream(streams, [&pair](const StreamBufferInfo& info) { return info.m_semantic == pair.m_shaderInput; });
            }
            if (found != streams.end())
            {
                return found;
            }
        }
        return streams.end();
    }

    // Finds the stream for one shader channel, from the most specific rule to the least: the
    // model's UV override, the material's UV name, the semantic, then the default UV stream.
    // Channels outside the material's UV map use the semantic alone. defaultUv and firstUv must
    // come from the same mesh, as they are compared with iterators of its list. The end iterator
    // means that nothing matched.
    ModelLod::StreamInfoIterator ModelLod::FindMatchingStream(std::size_t meshIndex, const MaterialModelUvOverrideMap& materialModelUvMap,
        const MaterialUvNameMap& materialUvNameMap, const ShaderInputContract::StreamChannelInfo& contractStreamChannel,
        StreamInfoIterator defaultUv, StreamInfoIterator firstUv, UvStreamTangentBitmask* uvStreamTangentBitmaskOut) const
    {
        const StreamInfoList& streams = StreamsOf(GetMeshes(), meshIndex);
        const UvNamePair* uvPair = FindUvNamePair(materialUvNameMap, contractStreamChannel.m_semantic);
        StreamInfoIterator found = streams.end();

        if (uvPair)
        {
            const auto overridden = materialModelUvMap.find(uvPair->m_shaderInput);
            // An override that is empty, or that names a stream this mesh lacks, is not an error:
            // found stays at the end and the next rule applies.
            if (overridden != materialModelUvMap.end() && !overridden->second.IsEmpty())
            {
                const VQ::Name& name = overridden->second;
                // The override names a stream by its custom name, or by its semantic written as text.
                found = FindStream(streams,
                    [&name](const StreamBufferInfo& info)
                    { return info.m_customName == name || std::string_view(info.m_semantic.ToString()) == name.GetStringView(); });
            }
            if (found == streams.end() && !uvPair->m_uvName.IsEmpty())
            {
                found = FindStream(streams, [uvPair](const StreamBufferInfo& info) { return info.m_customName == uvPair->m_uvName; });
            }
        }
        if (found == streams.end())
        {
            found = FindStream(
                streams, [&contractStreamChannel](const StreamBufferInfo& info) { return info.m_semantic == contractStreamChannel.m_semantic; });
        }
        // Kept to UV channels: a missing normal or colour must stay missing, so that the caller
        // can use the dummy view or report it.
        if (found == streams.end() && uvPair)
        {
            found = defaultUv;
        }

        if (uvStreamTangentBitmaskOut && uvPair)
        {
            // Applied once for each UV channel, in the order the channels are looked up. A UV
            // input that resolved to the mesh's first UV stream gets the first UV's tangent,
            // whichever rule above led there.
            uvStreamTangentBitmaskOut->ApplyTangent(found == firstUv ? UvStreamTangentBitmask::FirstUvTangent : UvStreamTangentBitmask::UnassignedTangent);
        }
        return found;
    }

    // Builds the input layout and the list of view indices for drawing one mesh with one shader.
    // Both grow in the order of the contract's channels: for channels position, normal, UV and a
    // mesh holding position, UV, normal, the indices are 0, 2, 1. On false the indices may be
    // partly filled and must not be used. It is not const because it may add a dummy view to the
    // mesh.
    bool ModelLod::GetStreamsForMesh(VQ::RHI::InputStreamLayout& layoutOut, VQ::RHI::StreamBufferIndices& streamIndicesOut,
        UvStreamTangentBitmask* uvStreamTangentBitmaskOut, const ShaderInputContract& contract, std::size_t meshIndex,
        const MaterialModelUvOverrideMap& materialModelUvMap, const MaterialUvNameMap& materialUvNameMap)
    {
        // Cleared before the checks, so that a call refused early leaves no indices or tangents
        // from an earlier mesh.
        streamIndicesOut.Reset();
        if (uvStreamTangentBitmaskOut)
        {
            uvStreamTangentBitmaskOut->Reset();
        }
        if (meshIndex >= m_meshes.size())
        {
            VQ_Error(MeshWindow, false, "Mesh index %zu is past the %zu meshes of the LOD.", meshIndex, m_meshes.size());
            return false;
        }
        // Each channel takes one stream buffer of the layout and one 4-bit view position.
        if (contract.m_streamChannels.size() > VQ::RHI::StreamBufferIndices::MaxIndices)
        {
            VQ_Error(MeshWindow, false, "The shader reads %zu input streams; a draw binds at most %d.", contract.m_streamChannels.size(),
                static_cast<int>(VQ::RHI::StreamBufferIndices::MaxIndices));
            return false;
        }

        Mesh& mesh = m_meshes[meshIndex];
        const StreamInfoList& streams = mesh.m_streamInfo;
        VQ::RHI::InputStreamLayoutBuilder layoutBuilder;
        // Looked up once here, as neither depends on the channel.
        const StreamInfoIterator firstUv = FindFirstUvStreamFromMesh(meshIndex);
        const StreamInfoIterator defaultUv = FindDefaultUvStream(meshIndex, materialUvNameMap);

        bool success = true;
        for (const ShaderInputContract::StreamChannelInfo& channel : contract.m_streamChannels)
        {
            const StreamInfoIterator found =
                FindMatchingStream(meshIndex, materialModelUvMap, materialUvNameMap, channel, defaultUv, firstUv, uvStreamTangentBitmaskOut);
            if (found != streams.end())
            {
                const uint32_t components = VQ::RHI::GetFormatComponentCount(found->m_format);
                // More components than needed are accepted: a four-component stream serves a
                // channel that asks for three, but not the reverse.
                if (components < channel.m_componentCount)
                {
                    VQ_Error(MeshWindow, false, "Mesh format (%s) for stream '%s' provides %d components but the shader requires %d.",
                        VQ::RHI::ToString(found->m_format), channel.m_semantic.ToString().c_str(), static_cast<int>(components),
                        static_cast<int>(channel.m_componentCount));
                    success = false;
                    // Goes on with the next channel, so that one call reports each mismatch. The
                    // layout and the indices both skip this channel and stay in step.
                    continue;
                }
                layoutBuilder.AddBuffer(VQ::RHI::StreamStepFunction::PerVertex, 1)->Channel(channel.m_semantic, found->m_format);
                // The position in m_streamInfo doubles as the view index, which holds because
                // SetMeshInstanceData adds infos and views in pairs.
                streamIndicesOut.AddIndex(static_cast<uint8_t>(found - streams.begin()));
            }
            else if (channel.m_isOptional)
            {
                // The dummy view is added once and kept on the mesh. Two missing optional channels
                // share its index, and later calls find it already there.
                if (mesh.GetDummyStreamBufferIndex() == VQ::RHI::InvalidStreamBufferIndex)
                {
                    // The new view would get the current number of views as its index, so that
                    // number has to be below the limit.
                    if (mesh.GetStreamBufferViews().size() >= VQ::RHI::StreamBufferIndices::MaxIndices)
                    {
                        VQ_Error(MeshWindow, false, "Mesh has no free stream slot for the optional input '%s'.", channel.m_semantic.ToString().c_str());
                        success = false;
                        continue;
                    }
                    // The dummy view lies on the index buffer, which every indexed mesh has; it reads nothing. A mesh
                    // without indices gets a view without a buffer, which the draw leaves unbound.
                    const VQ::RHI::Buffer* indexBuffer = mesh.GetIndexBufferView() ? mesh.GetIndexBufferView()->GetBuffer() : nullptr;
                    mesh.AddDummyStreamBufferView(indexBuffer
                            ? VQ::RHI::StreamBufferView(*indexBuffer, 0, 0, VQ::RHI::GetFormatSize(DummyStreamFormat))
                            : VQ::RHI::StreamBufferView());
                }
                layoutBuilder.AddBuffer(VQ::RHI::StreamStepFunction::PerVertex, 1)->Channel(channel.m_semantic, DummyStreamFormat);
                streamIndicesOut.AddIndex(mesh.GetDummyStreamBufferIndex());
            }
            else
            {
                VQ_Warning(MeshWindow, false, "Mesh does not have all the required input streams. Missing '%s'.", channel.m_semantic.ToString().c_str());
                // A missing required channel fails the mesh, but the remaining channels are still
                // checked and reported.
                success = false;
            }
        }
        if (!success)
        {
            return false;
        }
        // Written after all channels have succeeded, so layoutOut keeps its earlier value on each
        // failure above. The validation that follows can still return false with the layout
        // already replaced.
        layoutOut = layoutBuilder.End();
        return VQ::RHI::ValidateStreamBufferViews(layoutOut, mesh, streamIndicesOut);
    }

    // Tells the shader which optional inputs the mesh really supplies, by setting each channel's
    // option to 1 or 0. It uses the same matching as GetStreamsForMesh, so given the same maps, a
    // 0 here goes with a channel that gets the dummy view there.
    void ModelLod::CheckOptionalStreams(ShaderOptionGroup& shaderOptions, const ShaderInputContract& contract, std::size_t meshIndex,
        const MaterialModelUvOverrideMap& materialModelUvMap, const MaterialUvNameMap& materialUvNameMap) const
    {
        if (meshIndex >= m_meshes.size())
        {
            VQ_Error(MeshWindow, false, "Mesh index %zu is past the %zu meshes of the LOD.", meshIndex, m_meshes.size());
            return;
        }
        const StreamInfoList& streams = m_meshes[meshIndex].m_streamInfo;
        const StreamInfoIterator firstUv = FindFirstUvStreamFromMesh(meshIndex);
        const StreamInfoIterator defaultUv = FindDefaultUvStream(meshIndex, materialUvNameMap);
        for (const ShaderInputContract::StreamChannelInfo& channel : contract.m_streamChannels)
        {
            if (!channel.m_isOptional)
            {
                // Required channels have no option to set; GetStreamsForMesh is where a missing
                // one is reported.
                continue;
            }
            VQ_Assert(channel.m_streamBoundIndicatorIndex.IsValid(), "m_streamBoundIndicatorIndex was invalid for an optional shader input stream");
            // The tangent bitmask is left out, since it is collected when the streams are bound. A
            // UV channel served by the default UV stream counts as supplied and sets 1.
            const StreamInfoIterator found = FindMatchingStream(meshIndex, materialModelUvMap, materialUvNameMap, channel, defaultUv, firstUv, nullptr);
            shaderOptions.SetValue(channel.m_streamBoundIndicatorIndex, ShaderOptionValue(found != streams.end() ? 1u : 0u));
        }
    }
} // namespace VQ::RPI
