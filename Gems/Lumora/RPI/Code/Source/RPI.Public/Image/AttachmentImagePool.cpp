/*
 * Turns a resource pool asset into a shared attachment image pool backed by an RHI image pool.
 * FindOrCreate looks the pool up in the instance database; the create function registered there
 * calls CreateInternal, which builds the object and runs Init on it. A failure in Init comes back
 * to the caller as a null instance.
 */
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Data::Instance<AttachmentImagePool> AttachmentImagePool::FindOrCreate(const Data::Asset<ResourcePoolAsset>& resourcePoolAsset)
    {
        // Without the instance database there is nowhere to look up or keep a pool, so the answer
        // is null.
        if (!Data::InstanceDatabase<AttachmentImagePool>::IsReady())
        {
            return nullptr;
        }
        // Instances are keyed by the loaded data, so a reference that only names the product
        // (as an image product's pool reference does) is first given the data the manager holds.
        Data::Asset<ResourcePoolAsset> pool = resourcePoolAsset;
        // Only the local copy is resolved; the caller's reference keeps its state.
        if (!pool.GetData() && pool.GetId().IsValid() && Data::AssetManager::IsReady())
        {
            pool = Data::AssetManager::Instance().GetAsset<ResourcePoolAsset>(pool.GetId(), Data::AssetLoadBehavior::Default);
        }
        return Data::InstanceDatabase<AttachmentImagePool>::Instance().FindOrCreate(Data::InstanceId::CreateFromAsset(pool), pool);
    }

    Data::Instance<AttachmentImagePool> AttachmentImagePool::CreateInternal(ResourcePoolAsset& resourcePoolAsset)
    {
        Data::Instance<AttachmentImagePool> pool(new AttachmentImagePool());
        pool->m_poolAsset = Data::Asset<ResourcePoolAsset>(&resourcePoolAsset, Data::AssetLoadBehavior::PreLoad);
        if (pool->Init(resourcePoolAsset) != RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return pool;
    }

    RHI::ResultCode AttachmentImagePool::Init(const ResourcePoolAsset& resourcePoolAsset)
    {
        RHI::Ptr<RHI::ImagePool> pool(new RHI::ImagePool());
        // The cast gives null for a descriptor of another pool kind, which ends in Fail before the
        // RHI pool is initialized.
        const auto* descriptor = VQ::RttiCast<const RHI::ImagePoolDescriptor>(resourcePoolAsset.GetPoolDescriptor().get());
        if (!descriptor)
        {
            VQ_Error("RPI::ImagePool", false, "The resource pool asset does not contain an image pool descriptor.");
            return RHI::ResultCode::Fail;
        }
        pool->SetName(VQ::Name(resourcePoolAsset.GetPoolName()));
        const RHI::ResultCode result = pool->Init(*descriptor);
        if (result == RHI::ResultCode::Success)
        {
            // Set only on success, so a failed Init leaves no half-made RHI pool behind.
            m_rhiPool = pool;
        }
        return result;
    }
} // namespace VQ::RPI
