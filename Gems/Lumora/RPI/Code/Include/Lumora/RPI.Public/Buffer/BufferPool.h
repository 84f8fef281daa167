#pragma once
// The runtime instance of a resource pool asset that describes a buffer pool:
// it owns the one hardware buffer pool of that asset, shared through the
// BufferPool instance database. Buffers whose asset names the pool asset
// live in it.

#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ::RPI
{
    class BufferPool final : public VQ::Data::InstanceData
    {
    public:
        VQ_RTTI(BufferPool, "{3C1E8D52-6B4F-4A07-9E2D-71F5A8C3B604}");
        VQ_CLASS_ALLOCATOR(BufferPool, VQ::SystemAllocator);

        //! The shared pool of the asset, or null when the asset does not load or holds no buffer pool descriptor.
        static VQ::Data::Instance<BufferPool> FindOrCreate(const VQ::Data::Asset<ResourcePoolAsset>& poolAsset);
        //! Null when Init does not succeed. For the database's create function.
        static VQ::Data::Instance<BufferPool> CreateInternal(ResourcePoolAsset& poolAsset);

        ~BufferPool() override = default;

        VQ::RHI::BufferPool* GetRHIPool() { return m_rhiBufferPool.get(); }
        const VQ::RHI::BufferPool* GetRHIPool() const { return m_rhiBufferPool.get(); }

    private:
        BufferPool() = default;

        //! Refuses (1, reported) an asset without a buffer pool descriptor; returns the hardware pool's own result otherwise.
        VQ::RHI::ResultCode Init(ResourcePoolAsset& poolAsset);

        VQ::RHI::Ptr<VQ::RHI::BufferPool> m_rhiBufferPool;
    };
} // namespace VQ::RPI
