/*
 * Prepares a model's meshes as input for the skinning compute shader and makes instances whose
 * output streams live in one shared buffer. CreateFromModelAsset comes first and fills one input
 * LOD per model LOD; morph targets are added to those LODs afterwards, and Finalize then computes
 * their integer encodings. CreateSkinnedMeshInstance reserves output space LOD by LOD, builds a
 * new model whose views point into that space, and returns an instance holding the model, the
 * allocations and the byte offsets. The instance's lists are indexed by LOD, and the offsets and
 * skinning flags then by mesh.
 */
#include <SkinnedMesh/SkinnedMeshInputBuffers.h>

#include <RenderBudget.h>

#include <Lumora/RPI.Reflect/Model/ModelAssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>

#include <Lumora/RHI.Reflect/BufferDescriptor.h>

#include <VqCore/Debug/Report.h>

#include <limits>

namespace VQ::Render
{
    namespace
    {
        constexpr const char* Window = "SkinnedMeshInputBuffers";
        // Used for the output streams and the morph deltas alike, since both are taken from the
        // same manager.
        constexpr const char* OutOfMemoryMessage =
            "Out of memory to create a skinned mesh instance. Consider increasing r_skinnedMeshInstanceMemoryPoolSize";
        constexpr const char* StreamsOutOfRangeMessage =
            "Output streams allocated from the skinned mesh memory pool are outside the range that can be accessed from the skinning shader";
        constexpr const char* ModelRefusedMessage = "The model of a skinned mesh instance could not be made.";
        constexpr const char* MorphsOutOfRangeMessage =
            "Morph target deltas allocated from the skinned mesh memory pool are outside the range that can be accessed from the skinning shader";
        //! Each of a mesh's four morph delta blocks holds 12 bytes per vertex.
        constexpr uint32_t MorphDeltaBlockBytesPerVertex = 12;
        //! The last morph block offset the shader takes: all bits set means "no morph targets".
        constexpr uint64_t MorphOffsetMax = 0xFFFFFFFEu;

        //! Data present and a status of 5 or 6: ready, with or without its notification sent.
        template<class T>
        bool IsReady(const VQ::Data::Asset<T>& asset)
        {
            // The data pointer is tested first, so an asset without data answers false instead of
            // being dereferenced.
            return asset.GetData() && asset.GetData()->IsReady();
        }

        // Describes a run of elements as a view in units of the format, which may be smaller than
        // the stream's element. For 100 elements of 12 bytes at byte 1200, a 4-byte format gives
        // offset 300 and count 300, while a 12-byte format gives offset 100 and count 100.
        VQ::RHI::BufferViewDescriptor CreateResourceViewWithDifferentFormat(uint64_t offsetInBytes, uint32_t elementCount, uint32_t elementSize,
            VQ::RHI::Format format, VQ::RHI::BufferBindFlags overrideBindFlags)
        {
            VQ::RHI::BufferViewDescriptor descriptor;
            // At least 1, because the size is used as a divisor below.
            const uint32_t formatSize = std::max<uint32_t>(VQ::RHI::GetFormatSize(format), 1);
            descriptor.m_elementSize = formatSize;
            // The division rounds down, so the byte offset has to be a multiple of the format size
            // for the view to start exactly there.
            const uint64_t elementOffset = offsetInBytes / formatSize;
            VQ_Assert(elementOffset <= std::numeric_limits<uint32_t>::max(),
                "The offset in bytes from the start of the SkinnedMeshOutputStream buffer is too large to be expressed as a uint32_t element "
                "offset in the BufferViewDescriptor.");
            descriptor.m_elementOffset = static_cast<uint32_t>(elementOffset);
            // Elements per vertex times vertices. The inner division comes first, so the element
            // size should be a whole multiple of the format size.
            descriptor.m_elementCount = elementCount * (elementSize / formatSize);
            descriptor.m_elementFormat = format;
            descriptor.m_overrideBindFlags = overrideBindFlags;
            return descriptor;
        }

        //! Adds one output stream's view of the mesh (and, for the positions, the view of their history).
        void AddSubMeshViewToModelLodCreator(uint8_t outputStream, uint32_t lodVertexCount, uint32_t meshVertexCount,
            const VQ::Data::Asset<VQ::RPI::BufferAsset>& outputBuffer, const SkinnedMeshOutputVertexOffsets& lodOffsets,
            SkinnedMeshOutputVertexOffsets& meshOffsets, VQ::RPI::ModelLodAssetCreator& creator)
        {
            const SkinnedMeshOutputVertexStreamInfo& stream = SkinnedMeshVertexStreamPropertyInterface::Get()->GetOutputStream(outputStream);
            // A mesh's data starts at the LOD's offset for this stream plus what the earlier
            // meshes of the LOD have used of it.
            VQ::RHI::BufferViewDescriptor descriptor = CreateResourceViewWithDifferentFormat(lodOffsets[outputStream] + meshOffsets[outputStream],
                meshVertexCount, stream.m_elementSize, stream.m_elementFormat, VQ::RHI::BufferBindFlags::InputAssembly);
            // The first half of the test keeps a stream of zero element size away from the modulo.
            VQ_Assert(stream.m_elementSize == 0 || lodOffsets[outputStream] % stream.m_elementSize == 0,
                "The SkinnedMeshOutputStreamManager is supposed to guarantee that offsets can always align.");
            creator.AddMeshStreamBuffer(stream.m_semantic, VQ::Name(), VQ::RPI::BufferAssetView(outputBuffer, descriptor));
            if (outputStream == static_cast<uint8_t>(SkinnedMeshOutputVertexStreams::Position))
            {
                VQ::RHI::BufferViewDescriptor history = descriptor;
                const uint32_t elementSize = std::max<uint32_t>(stream.m_elementSize, 1);
                // The history lies one whole LOD of positions after the current ones, not one
                // mesh. With 1000 LOD vertices of 12 bytes, a LOD offset of 24000 and a mesh
                // offset of 1200, it is (12000 + 24000 + 1200) / 12 = 3100. Index 0 stands for the
                // position stream here, so Position has to remain the first output stream.
                history.m_elementOffset = (lodVertexCount * stream.m_elementSize + lodOffsets[0] + meshOffsets[0]) / elementSize;
                creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic(VQ::Name("POSITIONT"), 0), VQ::Name(), VQ::RPI::BufferAssetView(outputBuffer, history));
            }
            // Advances the caller's running offset by the bytes this view covers, so the next mesh
            // starts right behind it. This has to come after the views are made, as they read the
            // old value. The history needs no advance of its own, because it is derived from the
            // same offset.
            meshOffsets[outputStream] += descriptor.m_elementCount * descriptor.m_elementSize;
        }
    } // namespace

    // Instances

    SkinnedMeshInstance::~SkinnedMeshInstance()
    {
        // Emptying the members by hand fixes the order of release: the references to the output
        // space are dropped before the one to the model that views it.
        m_isSkinningEnabled.clear();
        m_morphTargetInstanceMetaData.clear();
        m_allocations.clear();
        m_positionHistoryBufferOffsetsInBytes.clear();
        m_outputStreamOffsetsInBytes.clear();
        m_model = nullptr;
    }

    // Marks each allocation held so far, so that its release is not announced. It only reaches
    // allocations already in the list, so a failing creation has to hand over the current LOD's
    // allocations before calling it.
    void SkinnedMeshInstance::SuppressSignalOnDeallocate()
    {
        for (const auto& lodAllocations : m_allocations)
        {
            for (const auto& allocation : lodAllocations)
            {
                // Null entries are tolerated and skipped.
                if (allocation)
                {
                    allocation->SetSuppressSignalOnDeallocate();
                }
            }
        }
    }

    // The shared bounds check behind the three skinning methods. The flags are bytes, so a pointer
    // to a single one can be handed out; it points into the instance's own list and should not be
    // kept.
    uint8_t* SkinnedMeshInstance::FindSkinningFlag(uint32_t lodIndex, uint32_t meshIndex)
    {
        // The LOD is tested first, because the mesh test already indexes the list by it.
        if (lodIndex >= m_isSkinningEnabled.size() || meshIndex >= m_isSkinningEnabled[lodIndex].size())
        {
            VQ_Assert(false, "Lod %u Mesh %u out of range for a skinned mesh instance", lodIndex, meshIndex);
            return nullptr;
        }
        return &m_isSkinningEnabled[lodIndex][meshIndex];
    }

    void SkinnedMeshInstance::EnableSkinning(uint32_t lodIndex, uint32_t meshIndex)
    {
        // An index out of range asserts in the finder and changes nothing here.
        if (uint8_t* flag = FindSkinningFlag(lodIndex, meshIndex))
        {
            *flag = 1;
        }
    }

    void SkinnedMeshInstance::DisableSkinning(uint32_t lodIndex, uint32_t meshIndex)
    {
        if (uint8_t* flag = FindSkinningFlag(lodIndex, meshIndex))
        {
            *flag = 0;
        }
    }

    bool SkinnedMeshInstance::IsSkinningEnabled(uint32_t lodIndex, uint32_t meshIndex) const
    {
        // The cast lets the const method share the finder; the flag is only read. Out of range
        // counts as not enabled.
        const uint8_t* flag = const_cast<SkinnedMeshInstance*>(this)->FindSkinningFlag(lodIndex, meshIndex);
        return flag && *flag != 0;
    }

    // Input buffers

    void SkinnedMeshInputBuffers::CreateFromModelAsset(const VQ::Data::Asset<VQ::RPI::ModelAsset>& modelAsset)
    {
        // Returning before any member is assigned leaves an earlier model and its LODs in place.
        if (!IsReady(modelAsset))
        {
            VQ_Error(Window, false, "Trying to create a skinned mesh from a model '%s' that isn't loaded.", modelAsset.GetHint().c_str());
            return;
        }
        m_modelAsset = modelAsset;
        m_model = VQ::RPI::Model::FindOrCreate(modelAsset);
        // The asset has been replaced by now, so the LODs must not outlive it.
        // CreateSkinnedMeshInstance also tests the model and refuses while it is null.
        if (!m_model)
        {
            // Kept, the LODs of an earlier model would be answered, and bound, as this model's.
            m_lods.clear();
            return;
        }
        const uint32_t lodCount = static_cast<uint32_t>(m_model->GetLods().size());
        // One input LOD per model LOD at the same index, which lets the LOD index of the model be
        // used for all the lookups below.
        m_lods.resize(lodCount);
        for (uint32_t lod = 0; lod < lodCount; ++lod)
        {
            m_lods[lod].CreateFromModelLod(modelAsset, m_model, lod);
        }
    }

    // Always returns a usable reference. Out of range, the shared empty LOD has no meshes, so
    // FindMesh ends in null and GetMeshCount in 0 without a check of their own.
    const SkinnedMeshInputLod& SkinnedMeshInputBuffers::GetLod(uint32_t lodIndex) const
    {
        if (lodIndex >= m_lods.size())
        {
            VQ_Assert(false, "Attempting to get lod at index %u in SkinnedMeshInputBuffers, which is outside the range of %zu.", lodIndex,
                m_lods.size());
            // An empty LOD rather than memory past the list.
            static const SkinnedMeshInputLod s_noLod;
            return s_noLod;
        }
        return m_lods[lodIndex];
    }

    // One mesh check covers both indices: a bad LOD index yields the empty LOD, whose mesh count
    // of 0 fails any mesh index. The pointer refers into the LOD's list, so it should not be kept
    // across another CreateFromModelAsset.
    const SkinnedSubMeshProperties* SkinnedMeshInputBuffers::FindMesh(uint32_t lodIndex, uint32_t meshIndex) const
    {
        const SkinnedMeshInputLod& lod = GetLod(lodIndex);
        if (meshIndex >= lod.m_meshes.size())
        {
            VQ_Assert(false, "Lod %u Mesh %u out of range for model '%s'", lodIndex, meshIndex, m_modelAsset.GetHint().c_str());
            return nullptr;
        }
        return &lod.m_meshes[meshIndex];
    }

    uint32_t SkinnedMeshInputBuffers::GetMeshCount(uint32_t lodIndex) const
    {
        return static_cast<uint32_t>(GetLod(lodIndex).m_meshes.size());
    }

    uint32_t SkinnedMeshInputBuffers::GetVertexCount(uint32_t lodIndex, uint32_t meshIndex) const
    {
        const SkinnedSubMeshProperties* mesh = FindMesh(lodIndex, meshIndex);
        // An unknown mesh has 0 vertices, as if it were empty.
        return mesh ? mesh->m_vertexCount : 0;
    }

    uint32_t SkinnedMeshInputBuffers::GetInfluenceCountPerVertex(uint32_t lodIndex, uint32_t meshIndex) const
    {
        const SkinnedSubMeshProperties* mesh = FindMesh(lodIndex, meshIndex);
        // 0 is also a valid answer for a known mesh: CreateSkinnedMeshInstance starts such a mesh
        // with skinning disabled.
        return mesh ? mesh->m_skinInfluenceCountPerVertex : 0;
    }

    float SkinnedMeshInputBuffers::GetMorphTargetIntegerEncoding(uint32_t lodIndex, uint32_t meshIndex) const
    {
        const SkinnedSubMeshProperties* mesh = FindMesh(lodIndex, meshIndex);
        // The answer for an unknown mesh is -1, not 0.
        return mesh ? mesh->m_morphTargetIntegerEncoding : -1.0f;
    }

    const VQStd::vector<MorphTargetComputeMetaData>& SkinnedMeshInputBuffers::GetMorphTargetComputeMetaDatas(uint32_t lodIndex) const
    {
        // Out of range, this is the list of the shared empty LOD. The reference points into the
        // LOD itself.
        return GetLod(lodIndex).GetMorphTargetComputeMetaDatas();
    }

    const VQStd::vector<VQStd::intrusive_ptr<MorphTargetInputBuffers>>& SkinnedMeshInputBuffers::GetMorphTargetInputBuffers(uint32_t lodIndex) const
    {
        return GetLod(lodIndex).GetMorphTargetInputBuffers();
    }

    void SkinnedMeshInputBuffers::AddMorphTarget(uint32_t lodIndex, const VQ::RPI::MorphTargetMetaAsset::MorphTarget& morphTarget,
        const VQ::RPI::BufferAssetView* morphBufferAssetView, const VQStd::string& bufferNamePrefix, float minWeight, float maxWeight)
    {
        // Checked here and not through GetLod, which hands out const LODs and would answer a bad
        // index with the shared empty one. A target for an unknown LOD is dropped.
        if (lodIndex >= m_lods.size())
        {
            VQ_Assert(false, "Attempting to get lod at index %u in SkinnedMeshInputBuffers, which is outside the range of %zu.", lodIndex,
                m_lods.size());
            return;
        }
        m_lods[lodIndex].AddMorphTarget(morphTarget, morphBufferAssetView, bufferNamePrefix, minWeight, maxWeight);
    }

    // To be called once the morph targets are in, since the integer encodings are worked out in
    // this separate pass over the LODs.
    void SkinnedMeshInputBuffers::Finalize()
    {
        for (SkinnedMeshInputLod& lod : m_lods)
        {
            lod.CalculateMorphTargetIntegerEncodings();
        }
    }

    // Fills the group with one mesh's input views and its two counts, matching each to a shader
    // input by name. The group is only filled here, not compiled.
    void SkinnedMeshInputBuffers::SetBufferViewsOnShaderResourceGroup(
        uint32_t lodIndex, uint32_t meshIndex, const VQ::Data::Instance<VQ::RPI::ShaderResourceGroup>& perInstanceSrg)
    {
        // The LOD test guards the indexing in the mesh test after it.
        if (lodIndex >= m_lods.size() || meshIndex >= m_lods[lodIndex].m_meshes.size())
        {
            VQ_Assert(false, "Lod %u Mesh %u out of range for model '%s'", lodIndex, meshIndex, m_modelAsset.GetHint().c_str());
            return;
        }
        // A missing group is passed over silently, unlike a bad index, which asserts.
        if (!perInstanceSrg)
        {
            return;
        }
        const SkinnedSubMeshProperties& mesh = m_lods[lodIndex].m_meshes[meshIndex];
        for (const auto& [name, view] : mesh.m_inputBufferViews)
        {
            // The keys of the view list must equal the buffer names in the skinning shader. A
            // mismatch is reported, and the loop still goes on to the remaining views.
            const VQ::RHI::ShaderInputBufferIndex index = perInstanceSrg->FindShaderInputBufferIndex(name);
            VQ_Error(Window, index.IsValid(), "Failed to find shader input index for '%s' in the skinning compute shader per-instance SRG.",
                name.GetCStr());
            const bool bound = perInstanceSrg->SetBufferView(index, view.get(), 0);
            VQ_Error(Window, bound, "Failed to bind buffer view for %s", name.GetCStr());
        }
        // Both constants are the mesh's own counts, not totals of the LOD.
        const VQ::RHI::ShaderInputConstantIndex vertexCount = perInstanceSrg->FindShaderInputConstantIndex(VQ::Name("m_numVertices"));
        VQ_Error(Window, vertexCount.IsValid(), "Failed to find shader input index for m_numVerticies in the skinning compute shader per-instance SRG.");
        perInstanceSrg->SetConstant(vertexCount, mesh.m_vertexCount);
        const VQ::RHI::ShaderInputConstantIndex influences = perInstanceSrg->FindShaderInputConstantIndex(VQ::Name("m_numInfluencesPerVertex"));
        VQ_Error(Window, influences.IsValid(),
            "Failed to find shader input index for m_numInfluencesPerVertex in the skinning compute shader per-instance SRG.");
        perInstanceSrg->SetConstant(influences, mesh.m_skinInfluenceCountPerVertex);
    }

    // Works in two steps per LOD: first all the space is reserved and range-checked, then the
    // meshes are built over it. Returns null on any failure, with everything taken so far given
    // back. The input buffers are not changed, so one set can serve many instances, each with a
    // model of its own because its views carry its own offsets.
    VQStd::intrusive_ptr<SkinnedMeshInstance> SkinnedMeshInputBuffers::CreateSkinnedMeshInstance() const
    {
        VQ_PROFILE_SCOPE(VqRender, "SkinnedMeshInputBuffers: CreateSkinnedMeshInstance");
        SkinnedMeshOutputStreamManagerInterface* manager = SkinnedMeshOutputStreamManagerInterface::Get();
        SkinnedMeshVertexStreamPropertyInterface* streams = SkinnedMeshVertexStreamPropertyInterface::Get();
        // Both interfaces and a model from CreateFromModelAsset are needed; without them nothing
        // has been allocated yet, so a plain return is enough.
        if (!manager || !streams || !m_modelAsset.GetData() || !m_model)
        {
            VQ_Error(Window, false, "Trying to create a skinned mesh instance of a model '%s' that was not created.", m_modelAsset.GetHint().c_str());
            return nullptr;
        }

        // Made before any allocation so that a failure has an owner to leave the space with.
        // Returning null drops this reference, and the destructor releases what was gathered.
        VQStd::intrusive_ptr<SkinnedMeshInstance> instance(new SkinnedMeshInstance());
        VQ::RPI::ModelAssetCreator modelCreator;
        // A fresh random id keeps this model apart from the source model and from those of other
        // instances, which FindOrCreate at the end could otherwise answer with.
        modelCreator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        modelCreator.SetName(m_modelAsset->GetName().GetStringView());
        const VQ::Data::Asset<VQ::RPI::BufferAsset> outputBuffer = manager->GetOutputBufferAsset();

        // The instance keeps what it took so far, to give it all back unsignalled when it goes.
        const auto fail = [&instance](
                              VQStd::vector<VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation>>& lodAllocations, const char* message) {
            VQ_Error(Window, false, "%s", message);
            // The allocations of the LOD in progress are still in a local list. They are moved in
            // first, so that the suppression on the next step reaches them too.
            instance->m_allocations.push_back(std::move(lodAllocations));
            instance->SuppressSignalOnDeallocate();
        };

        for (uint32_t lodIndex = 0; lodIndex < m_lods.size(); ++lodIndex)
        {
            const SkinnedMeshInputLod& input = m_lods[lodIndex];
            const VQ::Data::Asset<VQ::RPI::ModelLodAsset>& sourceLod = input.m_modelLodAsset;

            VQ::RPI::ModelLodAssetCreator lodCreator;
            lodCreator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            // Indices and static streams are shared with the source; only the skinned outputs and
            // the morph deltas get space of their own.
            lodCreator.SetLodIndexBuffer(sourceLod->GetIndexBufferAsset());
            lodCreator.AddLodStreamBuffer(outputBuffer);
            for (const VQ::Data::Asset<VQ::RPI::BufferAsset>& staticBuffer : input.m_staticBufferAssets)
            {
                lodCreator.AddLodStreamBuffer(staticBuffer);
            }

            // The output streams of the whole LOD; the positions twice, so their history fits after them.
            VQStd::vector<VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation>> lodAllocations;
            SkinnedMeshOutputVertexOffsets lodOffsets = {};
            for (uint8_t output = 0; output < SkinnedMeshOutputStreamCount; ++output)
            {
                // Widened to size_t before the multiplication, so a large LOD does not overflow 32
                // bits. For 1000 vertices of 12 bytes this is 12000, doubled below to 24000 for
                // the positions.
                size_t bytes = size_t(input.m_outputVertexCountsByStream[output]) * streams->GetOutputStream(output).m_elementSize;
                if (output == static_cast<uint8_t>(SkinnedMeshOutputVertexStreams::Position))
                {
                    // The second half holds the history, which is why its offsets are found by
                    // adding the LOD's full position size.
                    bytes *= 2;
                }
                VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation> allocation = manager->AllocateOutputSpace(bytes);
                if (!allocation)
                {
                    fail(lodAllocations, OutOfMemoryMessage);
                    return nullptr;
                }
                // Read before the move, which leaves the local pointer empty. The allocation is
                // stored before the range check, so a refusal gives it back as well.
                const uint64_t offset = allocation->GetByteOffset();
                lodAllocations.push_back(std::move(allocation));
                // The stream's views, its history's among them, are placed with 32-bit byte offsets: space reaching
                // past 4 GiB would have them wrap into another instance's.
                constexpr uint64_t Addressable = uint64_t(std::numeric_limits<uint32_t>::max()) + 1;
                // Compared by subtraction, with the offset tested first so that the difference
                // cannot go below zero. An offset 1000 bytes short of 4 GiB passes with 1000 bytes
                // and fails with 1001.
                if (offset > Addressable || bytes > Addressable - offset)
                {
                    fail(lodAllocations, StreamsOutOfRangeMessage);
                    return nullptr;
                }
                // For a stream that has any bytes, the check above leaves the offset below 4 GiB,
                // so the cast keeps its value.
                lodOffsets[output] = static_cast<uint32_t>(offset);
            }

            const auto assetMeshes = sourceLod->GetMeshes();
            VQStd::vector<MorphTargetDeltaOffsets> morphOffsets;
            for (uint32_t meshIndex = 0; meshIndex < assetMeshes.size(); ++meshIndex)
            {
                if (!input.HasMorphTargetsForMesh(meshIndex))
                {
                    // Keeps one entry per mesh, so the list can still be indexed by mesh. As
                    // unsigned, -1 is all bits set, the mark for no morph targets.
                    morphOffsets.push_back({ -1, -1, -1, -1 });
                    continue;
                }
                const uint32_t vertexCount = assetMeshes[meshIndex].GetVertexCount();
                // The four delta blocks are taken as one allocation and laid end to end. For 1000
                // vertices it is 48000 bytes, with the blocks at 0, 12000, 24000 and 36000 from
                // its start.
                VQStd::intrusive_ptr<SkinnedMeshOutputStreamAllocation> allocation =
                    manager->AllocateOutputSpace(size_t(vertexCount) * MorphDeltaBlockBytesPerVertex * 4);
                if (!allocation)
                {
                    fail(lodAllocations, OutOfMemoryMessage);
                    return nullptr;
                }
                const uint64_t offset = allocation->GetByteOffset();
                lodAllocations.push_back(std::move(allocation));
                const uint64_t block = uint64_t(vertexCount) * MorphDeltaBlockBytesPerVertex;
                // Every block's offset must reach the shader whole, and none may read as "no morph targets".
                if (offset + 3 * block > MorphOffsetMax)
                {
                    fail(lodAllocations, MorphsOutOfRangeMessage);
                    return nullptr;
                }
                // Kept as their 32 bits: the limit above is that of an unsigned offset.
                const auto bits = [](uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
                // An offset of 3000000000 is stored as -1294967296 and reads back as 3000000000
                // when taken as unsigned. A negative value alone therefore does not mean that
                // morph targets are absent; only -1 does.
                morphOffsets.push_back({ bits(offset), bits(offset + block), bits(offset + 2 * block), bits(offset + 3 * block) });
            }
            instance->m_morphTargetInstanceMetaData.push_back(std::move(morphOffsets));
            // From here on the instance owns this LOD's allocations, so later failures only have
            // to suppress the signal and need not go through the fail helper.
            instance->m_allocations.push_back(std::move(lodAllocations));

            VQStd::vector<SkinnedMeshOutputVertexOffsets> meshStreamOffsets;
            VQStd::vector<uint32_t> historyOffsets;
            VQStd::vector<uint8_t> skinningEnabled;
            // Bytes used so far in each stream by the meshes of this LOD. It starts at zero for
            // each LOD and is advanced by AddSubMeshViewToModelLodCreator.
            SkinnedMeshOutputVertexOffsets meshOffsets = {};
            const uint32_t positionSize = streams->GetOutputStream(0).m_elementSize;
            for (uint32_t meshIndex = 0; meshIndex < input.m_meshes.size(); ++meshIndex)
            {
                const SkinnedSubMeshProperties& mesh = input.m_meshes[meshIndex];
                // The input meshes and the source LOD's meshes are matched by index, so both lists
                // must keep the same order.
                const VQ::RPI::ModelLodAsset::Mesh& assetMesh = assetMeshes[meshIndex];
                lodCreator.BeginMesh();
                lodCreator.SetMeshIndexBuffer(assetMesh.GetIndexBufferAssetView());

                SkinnedMeshOutputVertexOffsets absolute = {};
                for (uint8_t output = 0; output < SkinnedMeshOutputStreamCount; ++output)
                {
                    // Has to be taken before the views are added below, since adding them moves
                    // the running offsets on to the next mesh.
                    absolute[output] = lodOffsets[output] + meshOffsets[output];
                }
                meshStreamOffsets.push_back(absolute);
                // The same place as the history view, in bytes instead of elements. With a LOD
                // offset of 24000, a mesh offset of 1200 and 1000 LOD vertices of 12 bytes, the
                // positions are at 25200 and their history at 37200, which is element 3100.
                historyOffsets.push_back(absolute[0] + input.m_outputVertexCountsByStream[0] * positionSize);

                for (uint8_t output = 0; output < SkinnedMeshOutputStreamCount; ++output)
                {
                    // The second argument is the LOD's position count, not the mesh's, as the
                    // history is placed behind the whole LOD.
                    AddSubMeshViewToModelLodCreator(
                        output, input.m_outputVertexCountsByStream[0], mesh.m_vertexCount, outputBuffer, lodOffsets, meshOffsets, lodCreator);
                }
                // These streams are not skinned, so the views prepared with the input mesh are
                // reused without new offsets.
                for (const VQ::RPI::ModelLodAsset::Mesh::StreamBufferInfo& info : mesh.m_staticBufferInfo)
                {
                    lodCreator.AddMeshStreamBuffer(info.m_semantic, info.m_customName, info.m_bufferAssetView);
                }
                // Only the starting value: EnableSkinning and DisableSkinning can change it later.
                skinningEnabled.push_back(mesh.m_skinInfluenceCountPerVertex != 0 ? 1 : 0);
                lodCreator.SetMeshAabb(assetMesh.GetAabb());
                // The slot is looked up in the source model by the mesh's own slot id, so the
                // instance's meshes keep the ids of the source.
                modelCreator.AddMaterialSlot(m_modelAsset->FindMaterialSlot(assetMesh.GetMaterialSlotId()));
                lodCreator.SetMeshMaterialSlot(assetMesh.GetMaterialSlotId());
                lodCreator.EndMesh();
            }
            // All the per-LOD lists grow by one entry in each pass, which keeps the LOD index
            // valid across them.
            instance->m_outputStreamOffsetsInBytes.push_back(std::move(meshStreamOffsets));
            instance->m_positionHistoryBufferOffsetsInBytes.push_back(std::move(historyOffsets));
            instance->m_isSkinningEnabled.push_back(std::move(skinningEnabled));

            VQ::Data::Asset<VQ::RPI::ModelLodAsset> lodAsset;
            lodCreator.End(lodAsset);
            if (!IsReady(lodAsset))
            {
                // As with a pool run dry: a signalled release would have this same instance tried, and failed, again.
                instance->SuppressSignalOnDeallocate();
                return nullptr;
            }
            // Added in source order, so LOD indices of the new model match those of the input.
            modelCreator.AddLodAsset(std::move(lodAsset));
        }

        VQ::Data::Asset<VQ::RPI::ModelAsset> modelAsset;
        modelCreator.End(modelAsset);
        // An asset that did not come out ready is never passed on; it leaves the model null and
        // takes the failure path below.
        instance->m_model = IsReady(modelAsset) ? VQ::RPI::Model::FindOrCreate(modelAsset) : nullptr;
        if (!instance->m_model)
        {
            // The instance is drawn through this model: without it the instance would hold its space for nothing,
            // and a signalled release would have the same instance tried, and failed, again.
            VQ_Error(Window, false, "%s", ModelRefusedMessage);
            instance->SuppressSignalOnDeallocate();
            return nullptr;
        }
        // The space stays reserved for as long as the instance holds its allocations, so dropping
        // the last reference gives it back, this time with its signal.
        return instance;
    }
} // namespace VQ::Render
