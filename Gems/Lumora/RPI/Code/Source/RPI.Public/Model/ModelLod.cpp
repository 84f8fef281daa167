/*
 * Turns a model LOD asset into meshes that can be drawn: views into shared buffers, draw arguments
 * and a material for each mesh. Init does the work for both new and updated LODs, checking each
 * view against its buffer before the mesh takes it. Each buffer in use is listed once in
 * m_buffers, which keeps it referenced while meshes hold views into it and tells WaitForUpload
 * what to wait for. Meshes are therefore released before buffers, and the stream infos refer to
 * buffers by their position in that list. Init either completes all meshes or leaves the LOD
 * empty.
 */
#include <Lumora/RPI.Public/Model/ModelLod.h>

#include <Lumora/RPI.Public/Material/Material.h>
#include <Lumora/RPI.Public/RPIBudget.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* ModelLodWindow = "ModelLod";

        constexpr const char* ViewPastAddressableMessage = "A buffer view of the mesh passes the 4 GiB a view can address.";

        //! A view's byte range: element size × element offset, element size × element count.
        struct ViewRange
        {
            uint32_t m_byteOffset;
            uint32_t m_byteCount;
        };
        //! None, reported, when either product passes 32 bits: cut, it would address the first bytes of the buffer.
        std::optional<ViewRange> RangeOf(const VQ::RHI::BufferViewDescriptor& descriptor)
        {
            // Widened to 64 bits before multiplying, so the products cannot wrap. Elements of 12
            // bytes, 50 of them from element 100, give offset 1200 and count 600. With 16-byte
            // elements, 268435456 of them make 4294967296 bytes, one past the 32-bit maximum, and
            // cutting that would leave 0.
            const uint64_t offset = uint64_t(descriptor.m_elementSize) * descriptor.m_elementOffset;
            const uint64_t count = uint64_t(descriptor.m_elementSize) * descriptor.m_elementCount;
            if (offset > std::numeric_limits<uint32_t>::max() || count > std::numeric_limits<uint32_t>::max())
            {
                VQ_Error(ModelLodWindow, false, "%s", ViewPastAddressableMessage);
                return std::nullopt;
            }
            return ViewRange{ static_cast<uint32_t>(offset), static_cast<uint32_t>(count) };
        }

        //! False, reported, for a view that ends past its buffer: the draw would read memory that is not the buffer's.
        bool LiesInItsBuffer(const ViewRange& range, const Buffer& buffer, const char* view)
        {
            // Offset and count each fit 32 bits but their sum may not, hence the 64-bit addition.
            // Offset 1200 and count 600 end at 1800, which an 1800-byte buffer still holds.
            const uint64_t end = uint64_t(range.m_byteOffset) + range.m_byteCount;
            if (end <= buffer.GetBufferSize())
            {
                return true;
            }
            VQ_Error(ModelLodWindow, false, "The %s view of a mesh takes bytes %u to %llu of a buffer of %llu.", view, range.m_byteOffset,
                static_cast<unsigned long long>(end), static_cast<unsigned long long>(buffer.GetBufferSize()));
            return false;
        }
    } // namespace

    // Decides by the first two letters of the semantic's name, case-sensitive, and ignores the
    // semantic's index. Names shorter than two characters are refused before the prefix is taken.
    bool IsUvStreamSemantic(const VQ::RHI::ShaderSemantic& semantic)
    {
        const std::string_view name = semantic.m_name.GetStringView();
        return name.size() >= 2 && name.substr(0, 2) == "UV";
    }

    ModelLod::Mesh::Mesh()
        : VQ::RHI::GeometryView(VQ::RHI::MultiDevice::AllDevices)
    {
    }
    ModelLod::Mesh::Mesh(Mesh&&) noexcept = default;
    ModelLod::Mesh& ModelLod::Mesh::operator=(Mesh&&) noexcept = default;
    ModelLod::Mesh::~Mesh() = default;

    // The id comes from the LOD asset alone. The model asset travels beside it as a parameter,
    // because Init needs it to resolve material slots.
    VQ::Data::Instance<ModelLod> ModelLod::FindOrCreate(
        const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        auto* database = VQ::Data::InstanceDatabase<ModelLod>::TryInstance();
        if (!database)
        {
            return nullptr;
        }
        // Passed by address below, so it has to live until the database call returns, as this
        // local does.
        const VQStd::any modelAssetParam = modelAsset;
        const VQ::Data::Asset<VQ::Data::AssetData> asset(lodAsset);
        return database->FindOrCreate(VQ::Data::InstanceId::CreateFromAsset(asset), asset, &modelAssetParam);
    }

    VQ::Data::Instance<ModelLod> ModelLod::CreateInternal(const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQStd::any* modelAsset)
    {
        // The pointer form of any_cast gives null when the value holds another type, so a missing
        // parameter and one of the wrong type end in the same branch below.
        const auto* model = modelAsset ? VQStd::any_cast<VQ::Data::Asset<ModelAsset>>(modelAsset) : nullptr;
        if (!model)
        {
            VQ_Assert(false, "Invalid model asset param");
            return nullptr;
        }
        VQ::Data::Instance<ModelLod> lod(new ModelLod());
        if (lod->Init(lodAsset, *model) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return lod;
    }

    ModelLod::~ModelLod()
    {
        // Meshes hold views into the tracked buffers: they go first.
        m_meshes.clear();
        m_buffers.clear();
    }

    // Rebuilds the LOD from its asset, mesh by mesh: index view, stream views, then material slot.
    // A null asset is refused before the reset, so in that case the LOD keeps what it had; any
    // later failure leaves it empty.
    VQ::RHI::ResultCode ModelLod::Init(const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "%s", __PRETTY_FUNCTION__);
        if (!lodAsset || !modelAsset)
        {
            // Reached only by direct callers: the databases hand over loaded assets.
            VQ_Error(ModelLodWindow, false, "ModelLod needs a loaded model LOD asset and model asset.");
            return VQ::RHI::ResultCode::InvalidArgument;
        }
        // Built again, a LOD starts from nothing: appended to what it held, every mesh would be drawn twice.
        ResetData();
        // A build that fails on a later mesh keeps none: the meshes before it would have the LOD's users draw part
        // of the model, as if it had been built.
        struct RefuseWhole
        {
            ModelLod& m_lod;
            bool m_built = false;
            // Runs on every way out of Init after the reset. The mesh under construction is local
            // to the loop, so it is destroyed before this releases the buffers its views lie in.
            ~RefuseWhole()
            {
                if (!m_built)
                {
                    m_lod.ResetData();
                }
            }
        } refuseWhole{ *this };

        for (const ModelLodAsset::Mesh& assetMesh : lodAsset->GetMeshes())
        {
            Mesh mesh;

            const BufferAssetView& indexView = assetMesh.GetIndexBufferAssetView();
            // A mesh without an index buffer keeps the default index view and draw arguments.
            if (!indexView.GetBufferAsset().GetId().m_guid.IsNull())
            {
                VQ::Data::Instance<Buffer> indexBuffer = Buffer::FindOrCreate(indexView.GetBufferAsset());
                if (!indexBuffer)
                {
                    return VQ::RHI::ResultCode::Fail;
                }
                const VQ::RHI::BufferViewDescriptor& descriptor = indexView.GetBufferViewDescriptor();
                VQ::RHI::IndexFormat indexFormat = VQ::RHI::IndexFormat::Unknown;
                // The index format follows from the element size alone; other sizes, 0 and 1
                // included, are refused.
                if (descriptor.m_elementSize == 2)
                {
                    indexFormat = VQ::RHI::IndexFormat::Uint16;
                }
                else if (descriptor.m_elementSize == 4)
                {
                    indexFormat = VQ::RHI::IndexFormat::Uint32;
                }
                else
                {
                    VQ_Error(ModelLodWindow, false, "Index buffer format is invalid. Only 16 or 32 bit indices are supported.");
                    return VQ::RHI::ResultCode::InvalidOperation;
                }
                const std::optional<ViewRange> range = RangeOf(descriptor);
                if (!range || !LiesInItsBuffer(*range, *indexBuffer, "index"))
                {
                    return VQ::RHI::ResultCode::InvalidArgument;
                }
                mesh.SetIndexBufferView(VQ::RHI::IndexBufferView(*indexBuffer->GetRHIBuffer(), range->m_byteOffset, range->m_byteCount, indexFormat));
                // The draw covers the whole view: 36 indices of 2 bytes give a view of 72 bytes
                // and a draw of 36. The count is in indices here, in bytes in the view above.
                mesh.SetDrawArguments(VQ::RHI::DrawIndexed(descriptor.m_elementCount, 0, 0));
                // The mesh keeps just a view, so this list is what holds the buffer instance. The
                // returned position is of no use for an index buffer.
                TrackBuffer(indexBuffer);
            }

            for (const ModelLodAsset::Mesh::StreamBufferInfo& streamInfo : assetMesh.GetStreamBufferInfoList())
            {
                // Returning here drops the mesh with the streams it already has, and refuseWhole
                // clears the meshes before it.
                if (!SetMeshInstanceData(streamInfo, mesh))
                {
                    return VQ::RHI::ResultCode::InvalidOperation;
                }
            }

            const ModelMaterialSlot& slot = modelAsset->FindMaterialSlot(assetMesh.GetMaterialSlotId());
            // Copied into the mesh even when no material is set below, so the slot stays known on
            // a mesh whose default material was not ready.
            mesh.m_materialSlotStableId = slot.m_stableId;
            mesh.m_materialSlotName = slot.m_displayName;
            // A default material still loading is not waited for: the mesh draws with whatever replaces it later.
            const VQ::Data::AssetStatus materialStatus = slot.m_defaultMaterialAsset.GetStatus();
            if (slot.m_defaultMaterialAsset &&
                (materialStatus == VQ::Data::AssetStatus::ReadyNotifyPending || materialStatus == VQ::Data::AssetStatus::Ready))
            {
                mesh.m_material = Material::FindOrCreate(slot.m_defaultMaterialAsset);
            }

            m_meshes.push_back(std::move(mesh));
        }

        // Set after the last step that can fail; a new step that may return early belongs above
        // this line.
        refuseWhole.m_built = true;
        m_isUploadPending = true;
        return VQ::RHI::ResultCode::Success;
    }

    // Init resets too, but not when it is handed a null asset. Resetting here first means that a
    // failed update leaves the LOD empty in that case as well, instead of drawing the old meshes.
    VQ::RHI::ResultCode ModelLod::UpdateModelLod(
        const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        ResetData();
        return Init(lodAsset, modelAsset);
    }

    // Meshes go before the buffers their views lie in, the same order as in the destructor.
    // Clearing both together also keeps the stream infos' buffer positions from pointing into a
    // list that has changed.
    void ModelLod::ResetData()
    {
        m_meshes.clear();
        ReleaseTrackedBuffers();
    }

    void ModelLod::ReleaseTrackedBuffers()
    {
        m_buffers.clear();
    }

    // Adds one stream to the mesh: its info, and a view into its buffer. Each check comes before
    // the first change, so a refused stream leaves neither the mesh nor the buffer list altered.
    bool ModelLod::SetMeshInstanceData(const ModelLodAsset::Mesh::StreamBufferInfo& streamBufferInfo, Mesh& mesh)
    {
        VQ_PROFILE_SCOPE(RPI, "%s", __PRETTY_FUNCTION__);
        const BufferAssetView& view = streamBufferInfo.m_bufferAssetView;
        VQ::Data::Instance<Buffer> buffer = Buffer::FindOrCreate(view.GetBufferAsset());
        if (!buffer)
        {
            VQ_Error(ModelLodWindow, false, "Failed to create stream buffer! Possibly out of memory!");
            return false;
        }
        if (mesh.m_streamInfo.full())
        {
            // The asset holds at most as many streams; a mesh filled by hand may not.
            VQ_Error(ModelLodWindow, false, "A mesh holds at most %d streams.", static_cast<int>(MaxStreams));
            return false;
        }
        const VQ::RHI::BufferViewDescriptor& descriptor = view.GetBufferViewDescriptor();
        const VQStd::string semantic = streamBufferInfo.m_semantic.ToString();
        // Elements of no bytes make a view of none with a stride of 0, from which every vertex would be read past it.
        if (descriptor.m_elementSize == 0)
        {
            VQ_Error(ModelLodWindow, false, "The %s view of a mesh has elements of 0 bytes.", semantic.c_str());
            return false;
        }
        const std::optional<ViewRange> range = RangeOf(descriptor);
        if (!range || !LiesInItsBuffer(*range, *buffer, semantic.c_str()))
        {
            return false;
        }
        StreamBufferInfo info;
        info.m_semantic = streamBufferInfo.m_semantic;
        info.m_customName = streamBufferInfo.m_customName;
        info.m_format = descriptor.m_elementFormat;
        info.m_bufferIndex = TrackBuffer(buffer);
        // The info and the view below are added as a pair and in the same order. GetStreamsForMesh
        // uses a stream's position in m_streamInfo as the index of its view, so adding one without
        // the other would bind the wrong data to later streams.
        mesh.m_streamInfo.push_back(info);

        // The element size serves as the stride, so the elements of a stream lie tightly packed
        // from the view's offset on.
        mesh.AddStreamBufferView(VQ::RHI::StreamBufferView(*buffer->GetRHIBuffer(), range->m_byteOffset, range->m_byteCount, descriptor.m_elementSize));
        return true;
    }

    // Returns the buffer's position in m_buffers and adds it when it is new. If an index buffer
    // takes position 0 and two streams share a second buffer, both streams get 1 and the list
    // holds two entries. The callers pass buffers they have already checked for null, which
    // WaitForUpload depends on.
    uint32_t ModelLod::TrackBuffer(const VQ::Data::Instance<Buffer>& buffer)
    {
        const auto found = std::find(m_buffers.begin(), m_buffers.end(), buffer);
        if (found != m_buffers.end())
        {
            return static_cast<uint32_t>(found - m_buffers.begin());
        }
        m_buffers.push_back(buffer);
        return static_cast<uint32_t>(m_buffers.size() - 1);
    }

    // The lock is held during the wait: a second caller blocks until the first has finished, then
    // finds the flag cleared and returns. Without it, the second could go on while buffers are
    // still uploading.
    void ModelLod::WaitForUpload()
    {
        std::lock_guard<std::mutex> lock(m_uploadMutex);
        if (!m_isUploadPending)
        {
            return;
        }
        for (const VQ::Data::Instance<Buffer>& buffer : m_buffers)
        {
            buffer->WaitForUpload();
        }
        m_isUploadPending = false;
    }
} // namespace VQ::RPI
