#pragma once
// The runtime pool of streaming images, made from a streaming image pool
// product: one hardware streaming pool, in which its images live, and the
// controller that streams them within the pool's budget. Shared through its
// instance database; the image system updates every pool once per frame.

#include <Lumora/RPI.Public/Image/StreamingImageController.h>
#include <Lumora/RPI.Reflect/Image/StreamingImagePoolAsset.h>

#include <Lumora/RHI/StreamingImagePool.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <memory>

namespace VQ::RPI
{
    class StreamingImage;

    class StreamingImagePool final : public Data::InstanceData
    {
    public:
        VQ_RTTI(StreamingImagePool, "{03958D2D-204E-4611-8269-1BD31273400A}");
        VQ_CLASS_ALLOCATOR(StreamingImagePool, VQ::SystemAllocator);

        //! The shared pool of the product; null when it is not ready or the pool cannot be made.
        static Data::Instance<StreamingImagePool> FindOrCreate(const Data::Asset<StreamingImagePoolAsset>& poolAsset);
        //! The instance database's create function.
        static Data::Instance<StreamingImagePool> CreateInternal(StreamingImagePoolAsset& poolAsset);

        ~StreamingImagePool() override;

        void Update();

        RHI::StreamingImagePool* GetRHIPool() { return m_rhiPool.get(); }
        const RHI::StreamingImagePool* GetRHIPool() const { return m_rhiPool.get(); }
        StreamingImageController* GetController() const { return m_controller.get(); }

        //! Images that are never streamed are left alone.
        void AttachImage(StreamingImage* image);
        void DetachImage(StreamingImage* image);

        uint32_t GetImageCount() const;
        uint32_t GetStreamableImageCount() const;

        //! Raising the budget (or lifting it) ends a low-memory state; false when the hardware pool refused it.
        bool SetMemoryBudget(uint64_t newBudgetInBytes);
        uint64_t GetMemoryBudget() const;
        bool IsMemoryLow() const;

        void SetMipBias(int16_t mipBias);
        int16_t GetMipBias() const;

    private:
        StreamingImagePool() = default;
        RHI::ResultCode Init(const StreamingImagePoolAsset& poolAsset);

        //! Kept while the pool lives, so images that name the product by id find this pool.
        Data::Asset<StreamingImagePoolAsset> m_poolAsset;
        RHI::Ptr<RHI::StreamingImagePool> m_rhiPool;
        std::unique_ptr<StreamingImageController> m_controller;
    };
} // namespace VQ::RPI
