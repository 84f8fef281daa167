#pragma once
// A buffer asset seen through one view descriptor: how model LOD meshes keep
// their index and vertex streams.

#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>

namespace VQ::RPI
{
    class BufferAssetView
    {
    public:
        VQ_TYPE_INFO(BufferAssetView, "{D2A51B9F-4210-477E-B253-0095EAF68230}");

        static void Reflect(VQ::ReflectContext* context);

        BufferAssetView() = default;
        BufferAssetView(const Data::Asset<BufferAsset>& bufferAsset, const RHI::BufferViewDescriptor& bufferViewDescriptor);

        const Data::Asset<BufferAsset>& GetBufferAsset() const { return m_bufferAsset; }
        const RHI::BufferViewDescriptor& GetBufferViewDescriptor() const { return m_bufferViewDescriptor; }
        const RHI::BufferViewDescriptor& GetBufferViewDescriptorNew() const { return m_bufferViewDescriptor; }

        //! Queues the buffer's load and waits for it.
        void LoadBufferAsset();
        //! Drops the hold on the buffer's data; the reference keeps its id.
        void ReleaseBufferAsset();

    private:
        friend class ModelLodAsset;

        RHI::BufferViewDescriptor m_bufferViewDescriptor;
        Data::Asset<BufferAsset> m_bufferAsset{ Data::AssetLoadBehavior::PreLoad };
    };
} // namespace VQ::RPI
