/*
 * Builds a model LOD asset step by step, and can also copy an existing one together with its
 * buffers. Between Begin() and End() the caller sets the LOD-wide buffers and adds meshes:
 * BeginMesh() opens one, the mesh setters fill m_currentMesh, and EndMesh() checks it and adds it
 * to the asset. m_meshBegan records whether a mesh is open; the mesh setters refuse to work
 * without one and End() refuses to finish with one. Clone() drives this same sequence on a local
 * creator, pointing the source's buffer views at the copied buffers.
 */
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>

#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>

#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    void ModelLodAssetCreator::Begin(const Data::AssetId& assetId)
    {
        // A mesh left open by an earlier build belongs to the LOD that build leaves behind.
        if (BeginCommon(assetId))
        {
            m_meshBegan = false;
            m_currentMesh = ModelLodAsset::Mesh();
        }
    }

    void ModelLodAssetCreator::SetLodIndexBuffer(const Data::Asset<BufferAsset>& bufferAsset)
    {
        if (ValidateIsReady())
        {
            m_asset->m_indexBuffer = bufferAsset;
        }
    }

    void ModelLodAssetCreator::AddLodStreamBuffer(const Data::Asset<BufferAsset>& bufferAsset)
    {
        if (ValidateIsReady())
        {
            m_asset->m_streamBuffers.push_back(bufferAsset);
        }
    }

    void ModelLodAssetCreator::BeginMesh()
    {
        if (ValidateIsReady())
        {
            // EndMesh() leaves the finished mesh in m_currentMesh, so it has to be cleared here.
            // Otherwise the next mesh would inherit its streams, and SetMeshIndexBuffer() would
            // reject the new index buffer as already set.
            m_currentMesh = ModelLodAsset::Mesh();
            m_meshBegan = true;
        }
    }

    // Gate for the calls that touch m_currentMesh: the creator must be between Begin() and End(),
    // and a mesh must be open. The explicit return after the assert keeps the caller from changing
    // anything where execution continues past it.
    bool ModelLodAssetCreator::ValidateIsMeshReady()
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (!m_meshBegan)
        {
            VQ_Assert(false, "BeginMesh() was not called");
            return false;
        }
        return true;
    }

    void ModelLodAssetCreator::SetMeshName(const VQ::Name& name)
    {
        if (ValidateIsMeshReady())
        {
            m_currentMesh.m_name = name;
        }
    }

    void ModelLodAssetCreator::SetMeshAabb(const VQ::Aabb& aabb)
    {
        if (ValidateIsMeshReady())
        {
            m_currentMesh.m_aabb = aabb;
        }
    }

    void ModelLodAssetCreator::SetMeshMaterialSlot(uint32_t materialSlotId)
    {
        if (ValidateIsMeshReady())
        {
            m_currentMesh.m_materialSlotId = materialSlotId;
        }
    }

    void ModelLodAssetCreator::SetMeshIndexBuffer(const BufferAssetView& bufferAssetView)
    {
        if (!ValidateIsMeshReady())
        {
            return;
        }
        // The index buffer can be set once per mesh; a second call reports an error and keeps the
        // first view. A view counts as set when its buffer asset has data behind it.
        if (m_currentMesh.m_indexBufferAssetView.GetBufferAsset().GetData())
        {
            ReportError("The current mesh has already had an index buffer set.");
            return;
        }
        m_currentMesh.m_indexBufferAssetView = bufferAssetView;
    }

    // Shared by both AddMeshStreamBuffer() overloads, which differ in their duplicate message and
    // in whether the caller sees the result. A rejected stream leaves the list unchanged.
    bool ModelLodAssetCreator::AddStream(const ModelLodAsset::Mesh::StreamBufferInfo& info, const char* duplicateMessage)
    {
        if (!ValidateIsMeshReady())
        {
            return false;
        }
        auto& streams = m_currentMesh.m_streamBufferInfo;
        // Checked before the push, so the list can reach MaxStreams entries but not exceed it.
        if (streams.size() >= ModelLodAsset::MaxStreams)
        {
            ReportError("Cannot add another stream buffer info. Maximum of %d already reached.", static_cast<int>(ModelLodAsset::MaxStreams));
            return false;
        }
        for (const ModelLodAsset::Mesh::StreamBufferInfo& existing : streams)
        {
            // An equal semantic is a clash whatever the names are. Names are compared only when
            // the existing one is non-empty, so two unnamed streams with different semantics are
            // both accepted.
            if (existing.m_semantic == info.m_semantic || (!existing.m_customName.IsEmpty() && existing.m_customName == info.m_customName))
            {
                // Passed as an argument rather than as the format string, so a percent sign in the
                // message would not be read as a format specifier.
                ReportError("%s", duplicateMessage);
                return false;
            }
        }
        streams.push_back(info);
        return true;
    }

    bool ModelLodAssetCreator::AddMeshStreamBuffer(const RHI::ShaderSemantic& semantic, const VQ::Name& customName, const BufferAssetView& bufferAssetView)
    {
        ModelLodAsset::Mesh::StreamBufferInfo info;
        info.m_semantic = semantic;
        info.m_customName = customName;
        info.m_bufferAssetView = bufferAssetView;
        return AddStream(info, "Failed to add Stream Buffer. Buffer with this streamId or name already exists.");
    }

    void ModelLodAssetCreator::AddMeshStreamBuffer(const ModelLodAsset::Mesh::StreamBufferInfo& streamBufferInfo)
    {
        // The result is dropped here, so callers of this overload learn of a rejected stream only
        // through the reported error.
        AddStream(streamBufferInfo, "Failed to add Stream Buffer. Buffer with this semantic or name already exists.");
    }

    // Stops at the first problem found, so one call reports at most one error. A mesh without
    // streams is not caught by the stream loop, only by the vertex count check if that count is 0.
    bool ModelLodAssetCreator::ValidateMesh(const ModelLodAsset::Mesh& mesh)
    {
        if (mesh.GetVertexCount() == 0)
        {
            ReportError("Mesh has a vertex count of 0");
            return false;
        }
        if (mesh.GetIndexCount() == 0)
        {
            ReportError("Mesh has an index count of 0");
            return false;
        }
        if (!mesh.GetAabb().IsValid())
        {
            ReportError("Mesh does not have a valid Aabb");
            return false;
        }
        if (!mesh.GetIndexBufferAssetView().GetBufferAsset().GetData())
        {
            ReportError("Mesh does not have a valid index buffer");
            return false;
        }
        for (const ModelLodAsset::Mesh::StreamBufferInfo& info : mesh.GetStreamBufferInfoList())
        {
            if (!info.m_bufferAssetView.GetBufferAsset().GetData())
            {
                ReportError("Mesh has an invalid stream buffer");
                return false;
            }
        }
        return true;
    }

    // When a check fails the mesh is not added and m_meshBegan stays true, so an End() that
    // follows directly is refused as well.
    void ModelLodAssetCreator::EndMesh()
    {
        if (!ValidateIsMeshReady() || !ValidateMesh(m_currentMesh))
        {
            return;
        }
        m_asset->AddMesh(m_currentMesh);
        m_meshBegan = false;
    }

    bool ModelLodAssetCreator::ValidateIsMeshEnded()
    {
        if (m_meshBegan)
        {
            VQ_Assert(false, "MeshEnd() was not called");
            return false;
        }
        return true;
    }

    bool ModelLodAssetCreator::ValidateLod()
    {
        if (m_asset->m_meshes.empty())
        {
            ReportError("No meshes have been provided for this LOD");
            return false;
        }
        return true;
    }

    bool ModelLodAssetCreator::End(Data::Asset<ModelLodAsset>& result)
    {
        // The order matters: ValidateLod() reads through m_asset, so ValidateIsReady() has to pass
        // first.
        if (!ValidateIsReady() || !ValidateIsMeshEnded() || !ValidateLod())
        {
            return false;
        }
        m_asset->SetReady();
        return EndCommon(result);
    }

    // On failure in the loop below, result is not written but assetId has already been advanced.
    bool ModelLodAssetCreator::Clone(const Data::Asset<ModelLodAsset>& source, Data::Asset<ModelLodAsset>& result, Data::AssetId& assetId)
    {
        const ModelLodAsset* lod = source.Get();
        if (!lod)
        {
            VQ_Error("ModelLodAssetCreator", false, "Cannot clone the model LOD asset %s: it is not loaded.", source.ToString().c_str());
            return false;
        }
        // A source without meshes counts as success, with result and assetId left untouched, so
        // true alone does not prove that result was filled. Leaving here also keeps front() below
        // from being called on an empty span.
        if (lod->GetMeshes().empty())
        {
            return true;
        }
        const std::span<const ModelLodAsset::Mesh> meshes = lod->GetMeshes();

        // The LOD gets the sub id after the one passed in: with 7 coming in, it is built under 8.
        // assetId is a reference, so the caller sees the change, and the same variable is then
        // handed to the buffer clones.
        assetId.m_subId += 1;
        ModelLodAssetCreator creator;
        creator.Begin(assetId);

        Data::Asset<BufferAsset> indexBuffer;
        BufferAssetCreator::Clone(meshes.front().GetIndexBufferAssetView().GetBufferAsset(), indexBuffer, assetId);
        creator.SetLodIndexBuffer(indexBuffer);

        // Maps a source buffer's id to its clone, so a buffer shared by several meshes is cloned
        // once and added to the LOD once. Three meshes viewing one buffer yield one clone and
        // three views of it.
        VQStd::unordered_map<Data::AssetId, Data::Asset<BufferAsset>> clonedBuffers;
        // A mesh may index into a buffer of its own rather than the first mesh's: its view describes that buffer,
        // and laid over another one it would read other meshes' indices or past the end.
        VQStd::unordered_map<Data::AssetId, Data::Asset<BufferAsset>> clonedIndexBuffers;
        // Seeded with the LOD index buffer's clone, so meshes that share the first mesh's indices
        // reuse it instead of cloning again.
        clonedIndexBuffers.emplace(meshes.front().GetIndexBufferAssetView().GetBufferAsset().GetId(), indexBuffer);
        for (const ModelLodAsset::Mesh& mesh : meshes)
        {
            const Data::Asset<BufferAsset>& sourceIndices = mesh.GetIndexBufferAssetView().GetBufferAsset();
            auto meshIndices = clonedIndexBuffers.find(sourceIndices.GetId());
            if (meshIndices == clonedIndexBuffers.end())
            {
                Data::Asset<BufferAsset> clone;
                if (!BufferAssetCreator::Clone(sourceIndices, clone, assetId))
                {
                    VQ_Error("ModelLodAssetCreator", false, "Cannot clone buffer asset for '%s'.", sourceIndices.GetId().ToString().c_str());
                    return false;
                }
                // An extra index buffer is reached only through its mesh's view; the LOD-wide
                // index buffer stays the first mesh's clone.
                meshIndices = clonedIndexBuffers.emplace(sourceIndices.GetId(), clone).first;
            }
            for (const ModelLodAsset::Mesh::StreamBufferInfo& info : mesh.GetStreamBufferInfoList())
            {
                const Data::Asset<BufferAsset>& buffer = info.m_bufferAssetView.GetBufferAsset();
                if (clonedBuffers.contains(buffer.GetId()))
                {
                    continue;
                }
                Data::Asset<BufferAsset> clone;
                if (!BufferAssetCreator::Clone(buffer, clone, assetId))
                {
                    VQ_Error("ModelLodAssetCreator", false, "Cannot clone buffer asset for '%s'.", buffer.GetId().ToString().c_str());
                    return false;
                }
                clonedBuffers.emplace(buffer.GetId(), clone);
                creator.AddLodStreamBuffer(clone);
            }

            creator.BeginMesh();
            creator.SetMeshName(mesh.GetName());
            creator.SetMeshAabb(mesh.GetAabb());
            creator.SetMeshMaterialSlot(mesh.GetMaterialSlotId());
            // The source's view descriptor is reused as it is, and only the buffer it applies to
            // changes.
            creator.SetMeshIndexBuffer(BufferAssetView(meshIndices->second, mesh.GetIndexBufferAssetView().GetBufferViewDescriptor()));
            for (const ModelLodAsset::Mesh::StreamBufferInfo& info : mesh.GetStreamBufferInfoList())
            {
                // The loop above has put this mesh's stream buffers into the map, so a miss here
                // would mean that the two loops no longer agree.
                const auto found = clonedBuffers.find(info.m_bufferAssetView.GetBufferAsset().GetId());
                if (found == clonedBuffers.end())
                {
                    VQ_Error("ModelLodAssetCreator", false, "Cannot find cloned buffer asset for source buffer asset '%s'.",
                        info.m_bufferAssetView.GetBufferAsset().GetId().ToString().c_str());
                    return false;
                }
                creator.AddMeshStreamBuffer(info.m_semantic, info.m_customName,
                    BufferAssetView(found->second, info.m_bufferAssetView.GetBufferViewDescriptor()));
            }
            creator.EndMesh();
        }
        return creator.End(result);
    }
} // namespace VQ::RPI
