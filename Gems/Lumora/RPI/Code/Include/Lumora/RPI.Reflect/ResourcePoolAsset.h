#pragma once
// The product that describes a GPU resource pool to be made at run time: a
// name and a hardware-interface pool descriptor of any concrete pool class,
// stored with its own class so that a reader gets that class back.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>

#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/string/string.h>

#include <memory>
#include <string_view>

namespace VQ::RPI
{
    class ResourcePoolAsset final : public Data::AssetData
    {
        friend class ResourcePoolAssetCreator;

    public:
        VQ_RTTI(ResourcePoolAsset, "{62A59999-66DA-467E-804A-0EA64A64299F}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(ResourcePoolAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "ResourcePool";
        static constexpr const char* Group = "RenderingPipeline";
        static constexpr const char* Extension = "pool";

        static void Reflect(VQ::ReflectContext* context);

        explicit ResourcePoolAsset(const Data::AssetId& assetId = Data::AssetId())
            : Data::AssetData(assetId)
        {
        }
        ~ResourcePoolAsset() override = default;

        std::string_view GetPoolName() const { return m_poolName; }
        //! Null when no descriptor was set.
        const std::shared_ptr<RHI::ResourcePoolDescriptor>& GetPoolDescriptor() const { return m_poolDescriptor; }

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

    private:
        std::shared_ptr<RHI::ResourcePoolDescriptor> m_poolDescriptor;
        VQStd::string m_poolName;
    };

    class ResourcePoolAssetCreator : public AssetCreator<ResourcePoolAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        //! Taken over; replaces any earlier descriptor.
        void SetPoolDescriptor(std::unique_ptr<RHI::ResourcePoolDescriptor> descriptor);
        void SetPoolName(std::string_view poolName);
        bool End(Data::Asset<ResourcePoolAsset>& result);
    };
} // namespace VQ::RPI
