#pragma once
// The runtime pool of attachment images, made from a resource pool product
// whose descriptor is an image pool descriptor. Shared through its instance
// database, one pool per product.

#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI/ImagePool.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ::RPI
{
    class AttachmentImagePool final : public Data::InstanceData
    {
    public:
        VQ_RTTI(AttachmentImagePool, "{38C18FBC-63CC-46AD-8FD0-2D30EDD96E28}");
        VQ_CLASS_ALLOCATOR(AttachmentImagePool, VQ::SystemAllocator);

        //! The shared pool of the product; null when it is not ready or the pool cannot be made.
        static Data::Instance<AttachmentImagePool> FindOrCreate(const Data::Asset<ResourcePoolAsset>& resourcePoolAsset);
        //! The instance database's create function.
        static Data::Instance<AttachmentImagePool> CreateInternal(ResourcePoolAsset& resourcePoolAsset);

        ~AttachmentImagePool() override = default;

        RHI::ImagePool* GetRHIPool() { return m_rhiPool.get(); }
        const RHI::ImagePool* GetRHIPool() const { return m_rhiPool.get(); }

    private:
        AttachmentImagePool() = default;
        RHI::ResultCode Init(const ResourcePoolAsset& resourcePoolAsset);

        //! Kept while the pool lives, so images that name the product by id find this pool.
        Data::Asset<ResourcePoolAsset> m_poolAsset;
        RHI::Ptr<RHI::ImagePool> m_rhiPool;
    };
} // namespace VQ::RPI
