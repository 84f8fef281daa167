#pragma once
// The product of one level of detail of a model: its meshes, the buffer
// assets their views point into, and a bounding box. A mesh keeps its index
// and vertex streams as buffer asset views.

#include <Lumora/RPI.Reflect/Buffer/BufferAssetView.h>

#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <cstdint>
#include <span>

namespace VQ::RPI
{
    class ModelLodAsset final : public Data::AssetData
    {
        friend class ModelLodAssetCreator;

    public:
        VQ_RTTI(ModelLodAsset, "{65B5A801-B9B9-4160-9CB4-D40DAA50B15C}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(ModelLodAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "ModelLodAsset";
        static constexpr const char* Group = "Model";
        static constexpr const char* Extension = "vqlod";

        static constexpr std::size_t MaxStreams = 12;

        class Mesh
        {
            friend class ModelLodAssetCreator;

        public:
            struct StreamBufferInfo
            {
                VQ_TYPE_INFO(StreamBufferInfo, "{362FB05F-D059-41B8-B3CB-EE0D9F855139}");
                static void Reflect(VQ::ReflectContext* context);

                RHI::ShaderSemantic m_semantic;
                VQ::Name m_customName;
                BufferAssetView m_bufferAssetView;
            };
            using StreamBufferInfoList = VQStd::fixed_vector<StreamBufferInfo, MaxStreams>;

            VQ_TYPE_INFO(Mesh, "{55A91F9A-2F71-4B75-B2F7-565087DD2DBD}");
            static void Reflect(VQ::ReflectContext* context);

            const VQ::Name& GetName() const { return m_name; }
            const VQ::Aabb& GetAabb() const { return m_aabb; }
            uint32_t GetMaterialSlotId() const { return m_materialSlotId; }
            const BufferAssetView& GetIndexBufferAssetView() const { return m_indexBufferAssetView; }
            std::span<const StreamBufferInfo> GetStreamBufferInfoList() const { return { m_streamBufferInfo.data(), m_streamBufferInfo.size() }; }
            //! The element count of the first stream; 0 without streams.
            uint32_t GetVertexCount() const;
            uint32_t GetIndexCount() const { return m_indexBufferAssetView.GetBufferViewDescriptor().m_elementCount; }

            //! The first stream whose semantic has that name, whatever its index; null when none.
            const BufferAssetView* GetSemanticBufferAssetView(const VQ::Name& semantic) const;

            //! The view's bytes as elements of T; empty when its buffer is not loaded or the view lies outside it.
            template<class T>
            std::span<const T> GetBufferTyped(const BufferAssetView& view) const
            {
                const std::span<const uint8_t> bytes = ViewBytes(view, sizeof(T));
                return { reinterpret_cast<const T*>(bytes.data()), bytes.size() / sizeof(T) };
            }

            //! Replace the stream's (or the index) data in the buffer asset the view refers to; nothing changes when it is not loaded.
            //! False, with an error and nothing changed, when the data would resize or rewiden a buffer that other views read too.
            bool UpdateMeshData(const VQ::Name& semantic, const float* data, int count) const;
            bool UpdateIndexData(const VQ::Name& name, const uint32_t* data, int count) const;
            bool UpdateUvData(const VQ::Name& semantic, const float* data, int count) const;

            void LoadBufferAssets();
            void ReleaseBufferAssets();
            void ReleaseReloadableBufferAssets();

        private:
            friend class ModelLodAsset;

            //! The LOD whose list holds the mesh, where the other views of its buffers are found. A copy of a mesh
            //! belongs to no LOD until one takes it in, so a link never outlives the LOD it names.
            struct LodLink
            {
                LodLink() = default;
                LodLink(const LodLink&) {}
                LodLink& operator=(const LodLink&) { return *this; }
                const ModelLodAsset* m_lod = nullptr;
            };

            static std::span<const uint8_t> ViewBytes(const BufferAssetView& view, std::size_t elementSize);

            VQ::Name m_name;
            VQ::Aabb m_aabb = VQ::Aabb::CreateNull();
            uint32_t m_materialSlotId = 0xFFFFFFFFu;
            BufferAssetView m_indexBufferAssetView;
            StreamBufferInfoList m_streamBufferInfo;
            LodLink m_lodLink;
        };

        static void Reflect(VQ::ReflectContext* context);

        ModelLodAsset() = default;
        ~ModelLodAsset() override = default;

        std::span<const Mesh> GetMeshes() const { return { m_meshes.data(), m_meshes.size() }; }
        const VQ::Aabb& GetAabb() const { return m_aabb; }
        const Data::Asset<BufferAsset>& GetIndexBufferAsset() const { return m_indexBuffer; }
        std::span<const Data::Asset<BufferAsset>> GetStreamBufferAssets() const { return { m_streamBuffers.data(), m_streamBuffers.size() }; }

        void AddMesh(const Mesh& mesh);
        const BufferAssetView* GetSemanticBufferAssetView(const VQ::Name& semantic, uint32_t meshIndex) const;

        void LoadBufferAssets();
        void ReleaseBufferAssets();
        //! As ReleaseBufferAssets, but keeps the data that no later load could find again: a buffer made in memory,
        //! held by nothing else and known to no catalog, would never come back.
        void ReleaseReloadableBufferAssets();

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

        bool HandleAutoReload() const override { return false; }

    private:
        //! Resizes the view's loaded buffer to the data and records the new element count in the view and the buffer.
        //! elementSize is the bytes of one element of the new data: the view is made to read them as such.
        //! A buffer that another view also reads (another stream of the mesh, or a view of another mesh of its LOD)
        //! keeps its size and element width: that view's recorded count would no longer match it.
        static bool ReplaceViewData(
            const Mesh& mesh, const BufferAssetView& view, const void* data, int count, uint32_t elementCount, uint32_t elementSize);
        //! Links every mesh in the list to this LOD, after the list was filled or has moved its meshes.
        void LinkMeshes();

        class SerializationEvents;

        VQStd::vector<Mesh> m_meshes;
        VQ::Aabb m_aabb = VQ::Aabb::CreateNull();
        Data::Asset<BufferAsset> m_indexBuffer{ Data::AssetLoadBehavior::PreLoad };
        VQStd::vector<Data::Asset<BufferAsset>> m_streamBuffers;
    };
} // namespace VQ::RPI
