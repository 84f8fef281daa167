/*
 * Makes RHI buffer pools from resource pool assets and shares them as instances. FindOrCreate asks
 * the instance database by asset id, and the database calls CreateInternal for what it lacks.
 * CreateInternal hands out a pool only once Init has succeeded, so a caller gets either an
 * initialized pool or null.
 */
#include <Lumora/RPI.Public/Buffer/BufferPool.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    VQ::Data::Instance<BufferPool> BufferPool::FindOrCreate(const VQ::Data::Asset<ResourcePoolAsset>& poolAsset)
    {
        auto* database = VQ::Data::InstanceDatabase<BufferPool>::TryInstance();
        // BufferSystem::Init creates this database and its Shutdown destroys it, so outside that
        // span the result is null.
        if (!database)
        {
            return nullptr;
        }
        const VQ::Data::Asset<VQ::Data::AssetData> asset(poolAsset.GetId(), poolAsset.GetData(), poolAsset.GetAutoLoadBehavior());
        return database->FindOrCreate(VQ::Data::InstanceId::CreateFromAsset(asset), asset);
    }

    VQ::Data::Instance<BufferPool> BufferPool::CreateInternal(ResourcePoolAsset& poolAsset)
    {
        VQ::Data::Instance<BufferPool> pool(new BufferPool());
        if (pool->Init(poolAsset) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return pool;
    }

    VQ::RHI::ResultCode BufferPool::Init(ResourcePoolAsset& poolAsset)
    {
        VQ::RHI::Ptr<VQ::RHI::BufferPool> rhiPool(new VQ::RHI::BufferPool());
        // A missing descriptor and one of another type both end as null here, and both fail below.
        const auto* descriptor = poolAsset.GetPoolDescriptor() ? VQ::RttiCast<const VQ::RHI::BufferPoolDescriptor>(poolAsset.GetPoolDescriptor().get()) : nullptr;
        if (!descriptor)
        {
            VQ_Error("RPI::BufferPool", false, "The resource pool asset does not contain a buffer pool descriptor.");
            return VQ::RHI::ResultCode::Fail;
        }
        rhiPool->SetName(VQ::Name(poolAsset.GetPoolName()));
        const VQ::RHI::ResultCode result = rhiPool->Init(*descriptor);
        if (result == VQ::RHI::ResultCode::Success)
        {
            // Kept only on success, so a failed Init leaves the member as it was.
            m_rhiBufferPool = rhiPool;
        }
        return result;
    }
} // namespace VQ::RPI
