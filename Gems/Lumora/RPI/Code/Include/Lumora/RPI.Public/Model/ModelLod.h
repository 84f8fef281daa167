#pragma once
// One level of detail of a model at run time: the meshes of a model LOD asset,
// each a geometry view ready to draw (index buffer view, indexed draw
// arguments, one stream buffer view per vertex stream) with a description of
// its streams, its material slot and the slot's default material (the shared
// runtime material of the slot's default material asset, when that asset was
// ready as the mesh was built).
//
// A model LOD is the one shared instance of its LOD asset, kept in the
// ModelLod instance database that the model system creates; every model using
// the same LOD asset shares it. FindOrCreate answers null on any failure of
// Init, which reports through the trace (window "ModelLod"). The buffers of
// all meshes are held once each in the tracked buffers, which keep them alive.
//
// Threads: a LOD is built before the database publishes it and must not be
// rebuilt (UpdateModelLod, ResetData) while other threads read its meshes.
// WaitForUpload is serialised by the LOD's upload mutex; building stream
// layouts (GetStreamsForMesh) may add the dummy stream buffer view to a mesh,
// so two threads must not build layouts for the same mesh at once.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Model/UvStreamTangentBitmask.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelMaterialSlot.h>
#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/StreamBufferIndices.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/InputStreamLayout.h>
#include <Lumora/RHI.Reflect/ResultCode.h>
#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace VQ::RPI
{
    class Material;
    class ShaderOptionGroup;

    //! Hash of a semantic for the UV override map: its name and index.
    struct ShaderSemanticHasher
    {
        std::size_t operator()(const VQ::RHI::ShaderSemantic& semantic) const { return static_cast<std::size_t>(semantic.GetHash()); }
    };

    //! For a UV shader input, the custom name (or the semantic text) of the mesh stream that should feed it.
    using MaterialModelUvOverrideMap = VQStd::unordered_map<VQ::RHI::ShaderSemantic, VQ::Name, ShaderSemanticHasher>;

    class ModelLod final : public VQ::Data::InstanceData
    {
    public:
        VQ_RTTI(ModelLod, "{3C796FC9-2067-4E0F-A660-269F8254D1D5}");
        VQ_CLASS_ALLOCATOR(ModelLod, VQ::SystemAllocator);

        //! Vertex streams a mesh can hold: one stream buffer view slot each.
        static constexpr std::size_t MaxStreams = ModelLodAsset::MaxStreams;

        //! One vertex stream of a mesh, describing the stream buffer view at the same position.
        struct StreamBufferInfo
        {
            VQ::RHI::ShaderSemantic m_semantic;
            //! Empty when the stream has no custom name.
            VQ::Name m_customName;
            //! The element format of the stream's buffer view.
            VQ::RHI::Format m_format = VQ::RHI::Format::Unknown;
            //! Position of the stream's buffer in the LOD's tracked buffers.
            uint32_t m_bufferIndex = 0;
        };
        using StreamInfoList = VQStd::fixed_vector<StreamBufferInfo, MaxStreams>;
        using StreamInfoIterator = StreamInfoList::const_iterator;

        //! One drawable mesh. Moved, never copied, into the LOD's mesh list.
        class Mesh final : public VQ::RHI::GeometryView
        {
        public:
            //! An empty view on every device, no dummy view, an invalid material slot.
            Mesh();
            Mesh(Mesh&&) noexcept;
            Mesh& operator=(Mesh&&) noexcept;
            Mesh(const Mesh&) = delete;
            Mesh& operator=(const Mesh&) = delete;
            ~Mesh();

            //! Entry i describes stream buffer view i; the dummy view, when added, comes after them all.
            StreamInfoList m_streamInfo;
            ModelMaterialSlot::StableId m_materialSlotStableId = ModelMaterialSlot::InvalidStableId;
            VQ::Name m_materialSlotName;
            //! The slot's default material; null unless its asset was ready when the mesh was built.
            VQ::Data::Instance<Material> m_material;
        };

        //! The shared LOD of the LOD asset, built with the model asset's material slots; null on any failure.
        static VQ::Data::Instance<ModelLod> FindOrCreate(
            const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQ::Data::Asset<ModelAsset>& modelAsset);
        //! The database's create function: `modelAsset` holds a VQ::Data::Asset<ModelAsset>. A null parameter, or one
        //! that holds anything else, is asserted; null then and whenever Init does not succeed.
        static VQ::Data::Instance<ModelLod> CreateInternal(const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQStd::any* modelAsset);

        ~ModelLod() override;

        //! Builds one mesh per asset mesh, dropping what an earlier build left. Success; Fail when an index buffer
        //! cannot be made; InvalidOperation for an index element size other than 2 or 4 or a stream whose buffer
        //! cannot be made. A failure leaves no meshes and no tracked buffers; the upload-pending flag is set only on
        //! success.
        VQ::RHI::ResultCode Init(const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQ::Data::Asset<ModelAsset>& modelAsset);
        //! Drops the meshes and tracked buffers, then builds them again as Init does.
        VQ::RHI::ResultCode UpdateModelLod(const VQ::Data::Asset<ModelLodAsset>& lodAsset, const VQ::Data::Asset<ModelAsset>& modelAsset);
        //! Drops the meshes and tracked buffers; the upload-pending flag keeps its value.
        void ResetData();
        //! Drops the tracked buffers; the meshes stay.
        void ReleaseTrackedBuffers();

        //! Adds the asset stream to the mesh: its stream info and its stream buffer view. False (reported) when the
        //! stream's buffer cannot be made; false (reported) when the mesh has no free stream slot.
        bool SetMeshInstanceData(const ModelLodAsset::Mesh::StreamBufferInfo& streamBufferInfo, Mesh& mesh);
        //! The buffer's position in the tracked buffers, appended first when it is not there (same instance).
        uint32_t TrackBuffer(const VQ::Data::Instance<Buffer>& buffer);

        std::span<const Mesh> GetMeshes() const { return { m_meshes.data(), m_meshes.size() }; }
        std::span<const VQ::Data::Instance<Buffer>> GetTrackedBuffers() const { return { m_buffers.data(), m_buffers.size() }; }
        bool IsUploadPending() const { return m_isUploadPending; }

        //! Waits, once, for the uploads of every tracked buffer; concurrent callers wait for one another.
        void WaitForUpload();

        //! Fills the layout and the stream buffer indices that bind the mesh's streams to the contract's channels,
        //! in channel order, recording each UV channel in the tangent bitmask (may be null). Missing optional
        //! channels are fed by the mesh's dummy view, added once. False when a required channel has no stream or a
        //! stream has fewer components than the channel reads (the layout then stays as it was), or when the
        //! views do not validate against the layout. The mesh index must be below the mesh count.
        bool GetStreamsForMesh(VQ::RHI::InputStreamLayout& layoutOut, VQ::RHI::StreamBufferIndices& streamIndicesOut,
            UvStreamTangentBitmask* uvStreamTangentBitmaskOut, const ShaderInputContract& contract, std::size_t meshIndex,
            const MaterialModelUvOverrideMap& materialModelUvMap = {}, const MaterialUvNameMap& materialUvNameMap = {});
        //! Sets each optional channel's bound-indicator option: 1 when the mesh has a stream for it, else 0.
        void CheckOptionalStreams(ShaderOptionGroup& shaderOptions, const ShaderInputContract& contract, std::size_t meshIndex,
            const MaterialModelUvOverrideMap& materialModelUvMap = {}, const MaterialUvNameMap& materialUvNameMap = {}) const;

        //! The mesh's first stream whose semantic name begins with "UV", or the end of its stream infos.
        StreamInfoIterator FindFirstUvStreamFromMesh(std::size_t meshIndex) const;
        //! The stream that the first UV name pair able to name one chooses (custom name first, then semantic), or the end.
        StreamInfoIterator FindDefaultUvStream(std::size_t meshIndex, const MaterialUvNameMap& materialUvNameMap) const;
        //! The stream that feeds the channel (UV override, UV name, then semantic), the default UV stream for an
        //! unmatched UV input, else the end. Records the UV input's tangent index in the bitmask when one is given.
        StreamInfoIterator FindMatchingStream(std::size_t meshIndex, const MaterialModelUvOverrideMap& materialModelUvMap,
            const MaterialUvNameMap& materialUvNameMap, const ShaderInputContract::StreamChannelInfo& contractStreamChannel,
            StreamInfoIterator defaultUv, StreamInfoIterator firstUv, UvStreamTangentBitmask* uvStreamTangentBitmaskOut) const;

    private:
        ModelLod() = default;

        VQStd::vector<Mesh> m_meshes;
        VQStd::vector<VQ::Data::Instance<Buffer>> m_buffers;
        bool m_isUploadPending = false;
        std::mutex m_uploadMutex;
    };

    //! Whether the stream semantic names a texture-coordinate stream: at least two characters, beginning with "UV".
    bool IsUvStreamSemantic(const VQ::RHI::ShaderSemantic& semantic);
} // namespace VQ::RPI
