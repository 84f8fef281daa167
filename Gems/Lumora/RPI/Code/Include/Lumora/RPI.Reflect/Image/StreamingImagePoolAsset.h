#pragma once
// The product that describes a streaming image pool: the hardware
// interface's pool descriptor (chiefly its memory budget) and a pool name.
// StreamingImageControllerAsset is the streaming controller's asset class; it
// carries no data.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <memory>
#include <string_view>

namespace VQ::RPI
{
    class StreamingImagePoolAsset final : public Data::AssetData
    {
        friend class StreamingImagePoolAssetCreator;

    public:
        VQ_RTTI(StreamingImagePoolAsset, "{877B2DA2-BBE7-42E7-AED3-F571929820FE}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(StreamingImagePoolAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "StreamingImagePool";
        static constexpr const char* Group = "Image";
        static constexpr const char* Extension = "streamingimagepool";

        static void Reflect(VQ::ReflectContext* context);

        StreamingImagePoolAsset() = default;
        ~StreamingImagePoolAsset() override = default;

        //! Every built pool asset has one; a loaded product may lack it.
        const RHI::StreamingImagePoolDescriptor* GetPoolDescriptor() const { return m_poolDescriptor.get(); }
        std::string_view GetPoolName() const { return m_poolName; }

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

    private:
        std::unique_ptr<RHI::StreamingImagePoolDescriptor> m_poolDescriptor;
        VQStd::string m_poolName;
    };

    class StreamingImagePoolAssetCreator : public AssetCreator<StreamingImagePoolAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void SetPoolDescriptor(std::unique_ptr<RHI::StreamingImagePoolDescriptor>&& descriptor);
        void SetPoolName(std::string_view poolName);
        bool End(Data::Asset<StreamingImagePoolAsset>& result);
    };

    class StreamingImageControllerAsset final : public Data::AssetData
    {
    public:
        VQ_RTTI(StreamingImageControllerAsset, "{0797F48F-B097-4209-8D6F-DA40DC0FAB42}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(StreamingImageControllerAsset, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::RPI
