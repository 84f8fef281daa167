#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VQ::RPI
{
    namespace
    {
        //! Queues the load of the referenced asset unless it has data; answers whether it is now loading or ready.
        bool QueueLoad(Data::Asset<BufferAsset>& reference)
        {
            if (!reference.GetId().IsValid() || !Data::AssetManager::IsReady())
            {
                return false;
            }
            if (!reference.GetData())
            {
                reference = Data::AssetManager::Instance().GetAsset<BufferAsset>(reference.GetId(), reference.GetAutoLoadBehavior());
            }
            return reference.GetData() && (reference.IsLoading() || reference.IsReady());
        }

        //! Whether a later load finds the data again once this reference lets it go: another reference keeps it in
        //! the manager, or the catalog has a product to load it from. Buffers made in memory (generated models) have
        //! neither once their last reference goes, and would be lost for good.
        bool CanBeLoadedAgain(const Data::Asset<BufferAsset>& reference)
        {
            const Data::AssetData* data = reference.GetData();
            if (!data || data->GetUseCount() > 1)
            {
                return true;
            }
            Data::AssetInfo info;
            Data::AssetCatalogRequestBus::BroadcastResult(info, &Data::AssetCatalogRequests::GetAssetInfoById, reference.GetId());
            return info.m_assetId.IsValid();
        }

        void ReleaseIfLoadableAgain(Data::Asset<BufferAsset>& reference)
        {
            if (CanBeLoadedAgain(reference))
            {
                reference.Release();
            }
        }

        void ReleaseIfLoadableAgain(BufferAssetView& view)
        {
            if (CanBeLoadedAgain(view.GetBufferAsset()))
            {
                view.ReleaseBufferAsset();
            }
        }

        void BlockUntilLoaded(const Data::Asset<BufferAsset>& reference)
        {
            if (reference.GetData() && !reference.IsReady() && !reference.IsError())
            {
                Data::AssetInternal::BlockUntilLoadComplete(reference);
            }
        }

        //! Whether the view reads the buffer, loaded now or by id once it is loaded again.
        bool ViewsBuffer(const BufferAssetView& view, const BufferAsset& buffer)
        {
            const Data::Asset<BufferAsset>& reference = view.GetBufferAsset();
            return reference.GetData() == &buffer || (buffer.GetId().IsValid() && reference.GetId() == buffer.GetId());
        }

        bool MeshViewsBuffer(const ModelLodAsset::Mesh& mesh, const BufferAsset& buffer, const BufferAssetView* except)
        {
            if (&mesh.GetIndexBufferAssetView() != except && ViewsBuffer(mesh.GetIndexBufferAssetView(), buffer))
            {
                return true;
            }
            for (const ModelLodAsset::Mesh::StreamBufferInfo& info : mesh.GetStreamBufferInfoList())
            {
                if (&info.m_bufferAssetView != except && ViewsBuffer(info.m_bufferAssetView, buffer))
                {
                    return true;
                }
            }
            return false;
        }
    } // namespace

    //! A loaded LOD's meshes are written into its list by the object stream, not taken in through AddMesh.
    class ModelLodAsset::SerializationEvents final : public VQ::SerializeContext::IEventHandler
    {
    public:
        void OnWriteEnd(void* instance) override { static_cast<ModelLodAsset*>(instance)->LinkMeshes(); }
    };

    void ModelLodAsset::Mesh::StreamBufferInfo::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<StreamBufferInfo>()
                ->Version(1)
                ->Field("Semantic", &StreamBufferInfo::m_semantic)
                ->Field("CustomName", &StreamBufferInfo::m_customName)
                ->Field("BufferAssetView", &StreamBufferInfo::m_bufferAssetView);
        }
    }

    void ModelLodAsset::Mesh::Reflect(VQ::ReflectContext* context)
    {
        StreamBufferInfo::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Mesh>()
                ->Version(1)
                ->Field("Name", &Mesh::m_name)
                ->Field("AABB", &Mesh::m_aabb)
                ->Field("MaterialSlotId", &Mesh::m_materialSlotId)
                ->Field("IndexBufferAssetView", &Mesh::m_indexBufferAssetView)
                ->Field("StreamBufferInfo", &Mesh::m_streamBufferInfo);
        }
    }

    void ModelLodAsset::Reflect(VQ::ReflectContext* context)
    {
        Mesh::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            static SerializationEvents events;
            serialize->Class<ModelLodAsset, Data::AssetData>()
                ->Version(0)
                ->EventHandler(&events)
                ->Field("Meshes", &ModelLodAsset::m_meshes)
                ->Field("Aabb", &ModelLodAsset::m_aabb)
                ->Field("StreamBuffers", &ModelLodAsset::m_streamBuffers)
                ->Field("IndexBufferView", &ModelLodAsset::m_indexBuffer);
        }
    }

    uint32_t ModelLodAsset::Mesh::GetVertexCount() const
    {
        return m_streamBufferInfo.empty() ? 0u : m_streamBufferInfo[0].m_bufferAssetView.GetBufferViewDescriptor().m_elementCount;
    }

    const BufferAssetView* ModelLodAsset::Mesh::GetSemanticBufferAssetView(const VQ::Name& semantic) const
    {
        for (const StreamBufferInfo& info : m_streamBufferInfo)
        {
            if (info.m_semantic.m_name == semantic)
            {
                return &info.m_bufferAssetView;
            }
        }
        return nullptr;
    }

    std::span<const uint8_t> ModelLodAsset::Mesh::ViewBytes(const BufferAssetView& view, std::size_t elementSize)
    {
        const BufferAsset* buffer = view.GetBufferAsset().Get();
        if (!buffer || buffer->GetBuffer().empty() || elementSize == 0)
        {
            return {};
        }
        const RHI::BufferViewDescriptor& descriptor = view.GetBufferViewDescriptor();
        // Computed wide: in 32 bits a view of more than 4 GiB would come to the few bytes past it.
        const uint64_t byteLength = static_cast<uint64_t>(descriptor.m_elementSize) * descriptor.m_elementCount;
        VQ_Assert(byteLength % elementSize == 0, "Size of buffer (%llu) is not a multiple of the type's size specified (%zu)",
            static_cast<unsigned long long>(byteLength), elementSize);
        // A view read from a product may describe more than its buffer holds: such a view gives nothing.
        const uint64_t start = static_cast<uint64_t>(descriptor.m_elementSize) * descriptor.m_elementOffset;
        const std::span<const uint8_t> bytes = buffer->GetBuffer();
        if (start > bytes.size() || byteLength > bytes.size() - start)
        {
            return {};
        }
        return bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(byteLength - byteLength % elementSize));
    }

    bool ModelLodAsset::ReplaceViewData(
        const Mesh& mesh, const BufferAssetView& view, const void* data, int count, uint32_t elementCount, uint32_t elementSize)
    {
        BufferAsset* buffer = view.GetBufferAsset().Get();
        if (!buffer || !data || count < 0)
        {
            return true;
        }
        // The mesh does not own the buffer asset it refers to; only the recorded counts change with the data.
        const std::size_t byteCount = static_cast<std::size_t>(count) * 4u;
        const RHI::BufferViewDescriptor& descriptor = view.GetBufferViewDescriptor();
        const uint64_t viewStart = static_cast<uint64_t>(descriptor.m_elementSize) * descriptor.m_elementOffset;
        const uint64_t viewLength = static_cast<uint64_t>(descriptor.m_elementSize) * descriptor.m_elementCount;
        // Views of the whole buffer can be shared too (two meshes with the same positions): each records its own
        // element count, which a resize through one of them would leave the others out of step with.
        bool viewedElsewhere = MeshViewsBuffer(mesh, *buffer, &view);
        // A copy of a mesh belongs to no LOD and cannot see the meshes that share its buffers, the one it was copied
        // from among them: resized through the copy, the buffer would leave that mesh's view past its end.
        const ModelLodAsset* lod = mesh.m_lodLink.m_lod;
        viewedElsewhere = viewedElsewhere || !lod;
        if (lod && !viewedElsewhere)
        {
            for (const Mesh& other : lod->m_meshes)
            {
                if (&other != &mesh && MeshViewsBuffer(other, *buffer, nullptr))
                {
                    viewedElsewhere = true;
                    break;
                }
            }
        }
        // An earlier update with a float count that is no multiple of the element left its remainder past the
        // view's last element. Shorter than one element, that tail is no other view's data: the view still has
        // the buffer to itself.
        const uint64_t bufferSize = buffer->m_buffer.size();
        const uint64_t remainderLimit = descriptor.m_elementSize != 0 ? descriptor.m_elementSize : 1;
        const bool wholeBuffer = viewStart == 0 && viewLength <= bufferSize && bufferSize - viewLength < remainderLimit;
        if (!wholeBuffer || viewedElsewhere)
        {
            // The buffer also holds or gives the data of other views (the meshes of a LOD share its streams):
            // resizing it would move their data, overwrite it with this view's, or leave their counts past its end.
            // Data of the view's own size goes in place.
            if (byteCount != viewLength || viewStart + viewLength > buffer->m_buffer.size())
            {
                VQ_Error("ModelLodAsset", false, "Cannot resize a view of %u elements at element %u: other views read its buffer too.",
                    static_cast<unsigned int>(descriptor.m_elementCount), static_cast<unsigned int>(descriptor.m_elementOffset));
                return false;
            }
            // Nor can it change its width: 32-bit indices in a 16-bit view would be read as other indices.
            if (descriptor.m_elementSize != elementSize)
            {
                VQ_Error("ModelLodAsset", false,
                    "Cannot write elements of %u bytes into a view of %u-byte elements: other views read its buffer too.",
                    static_cast<unsigned int>(elementSize), static_cast<unsigned int>(descriptor.m_elementSize));
                return false;
            }
            std::memcpy(buffer->m_buffer.data() + viewStart, data, byteCount);
            ++buffer->m_dataRevision;
            return true;
        }
        buffer->m_buffer.resize(byteCount, 0);
        std::memcpy(buffer->m_buffer.data(), data, byteCount);
        ++buffer->m_dataRevision;
        buffer->m_bufferDescriptor.m_byteCount = byteCount;
        buffer->m_bufferViewDescriptor.m_elementCount = elementCount;
        buffer->m_bufferViewDescriptor.m_elementSize = elementSize;
        RHI::BufferViewDescriptor& viewDescriptor = const_cast<BufferAssetView&>(view).m_bufferViewDescriptor;
        viewDescriptor.m_elementCount = elementCount;
        viewDescriptor.m_elementSize = elementSize;
        return true;
    }

    bool ModelLodAsset::Mesh::UpdateMeshData(const VQ::Name& semantic, const float* data, int count) const
    {
        const BufferAssetView* view = GetSemanticBufferAssetView(semantic);
        if (!view)
        {
            return true;
        }
        const int divisor = semantic == VQ::Name("TANGENT") ? 4 : 3;
        return ReplaceViewData(*this, *view, data, count, static_cast<uint32_t>(count / divisor), static_cast<uint32_t>(divisor) * 4u);
    }

    bool ModelLodAsset::Mesh::UpdateIndexData(const VQ::Name&, const uint32_t* data, int count) const
    {
        return ReplaceViewData(*this, m_indexBufferAssetView, data, count, static_cast<uint32_t>(count), sizeof(uint32_t));
    }

    bool ModelLodAsset::Mesh::UpdateUvData(const VQ::Name& semantic, const float* data, int count) const
    {
        const BufferAssetView* view = GetSemanticBufferAssetView(semantic);
        if (!view)
        {
            return true;
        }
        return ReplaceViewData(*this, *view, data, count, static_cast<uint32_t>(count / 2), 2u * sizeof(float));
    }

    void ModelLodAsset::Mesh::LoadBufferAssets()
    {
        m_indexBufferAssetView.LoadBufferAsset();
        for (StreamBufferInfo& info : m_streamBufferInfo)
        {
            info.m_bufferAssetView.LoadBufferAsset();
        }
    }

    void ModelLodAsset::Mesh::ReleaseBufferAssets()
    {
        m_indexBufferAssetView.ReleaseBufferAsset();
        for (StreamBufferInfo& info : m_streamBufferInfo)
        {
            info.m_bufferAssetView.ReleaseBufferAsset();
        }
    }

    void ModelLodAsset::Mesh::ReleaseReloadableBufferAssets()
    {
        ReleaseIfLoadableAgain(m_indexBufferAssetView);
        for (StreamBufferInfo& info : m_streamBufferInfo)
        {
            ReleaseIfLoadableAgain(info.m_bufferAssetView);
        }
    }

    void ModelLodAsset::AddMesh(const Mesh& mesh)
    {
        // The mesh may be one of this LOD's own: its box is taken before the list grows and moves it.
        const VQ::Aabb meshAabb = mesh.GetAabb();
        m_meshes.push_back(mesh);
        // Growing the list copies the meshes, and copies belong to no LOD.
        LinkMeshes();
        if (meshAabb.IsValid())
        {
            m_aabb.AddAabb(meshAabb);
        }
    }

    void ModelLodAsset::LinkMeshes()
    {
        for (Mesh& mesh : m_meshes)
        {
            mesh.m_lodLink.m_lod = this;
        }
    }

    const BufferAssetView* ModelLodAsset::GetSemanticBufferAssetView(const VQ::Name& semantic, uint32_t meshIndex) const
    {
        if (meshIndex >= m_meshes.size())
        {
            VQ_Assert(false, "Mesh index out of range");
            return nullptr;
        }
        return m_meshes[meshIndex].GetSemanticBufferAssetView(semantic);
    }

    void ModelLodAsset::LoadBufferAssets()
    {
        QueueLoad(m_indexBuffer);
        for (Data::Asset<BufferAsset>& buffer : m_streamBuffers)
        {
            QueueLoad(buffer);
        }
        BlockUntilLoaded(m_indexBuffer);
        for (const Data::Asset<BufferAsset>& buffer : m_streamBuffers)
        {
            BlockUntilLoaded(buffer);
        }
        for (Mesh& mesh : m_meshes)
        {
            mesh.LoadBufferAssets();
        }
    }

    void ModelLodAsset::ReleaseBufferAssets()
    {
        m_indexBuffer.Release();
        for (Data::Asset<BufferAsset>& buffer : m_streamBuffers)
        {
            buffer.Release();
        }
        for (Mesh& mesh : m_meshes)
        {
            mesh.ReleaseBufferAssets();
        }
    }

    void ModelLodAsset::ReleaseReloadableBufferAssets()
    {
        ReleaseIfLoadableAgain(m_indexBuffer);
        for (Data::Asset<BufferAsset>& buffer : m_streamBuffers)
        {
            ReleaseIfLoadableAgain(buffer);
        }
        for (Mesh& mesh : m_meshes)
        {
            mesh.ReleaseReloadableBufferAssets();
        }
    }
} // namespace VQ::RPI
