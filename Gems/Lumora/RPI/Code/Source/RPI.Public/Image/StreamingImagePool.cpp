/*
 * Pairs an RHI streaming image pool with the controller that streams its images, and shares the
 * pair through the instance database. FindOrCreate is the way in. CreateInternal builds an object,
 * and Init gives it both halves once the RHI pool has accepted its descriptor. The remaining
 * methods forward to one half or the other, and answer zero, false or nothing while the pool is
 * uninitialised. On destruction the controller must go before the RHI pool it was created on.
 */
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>

#include <Lumora/RPI.Public/Image/StreamingImage.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Data::Instance<StreamingImagePool> StreamingImagePool::FindOrCreate(const Data::Asset<StreamingImagePoolAsset>& poolAsset)
    {
        if (!Data::InstanceDatabase<StreamingImagePool>::IsReady())
        {
            VQ_Error("StreamingImagePool", false, "The streaming image pool database does not exist before the image system is initialised.");
            return nullptr;
        }
        // Instances are keyed by the loaded data, so a reference that only names the product is first given the data the manager holds.
        Data::Asset<StreamingImagePoolAsset> pool = poolAsset;
        // With no valid id, or no asset manager running, the reference is passed on as it came.
        if (!pool.GetData() && pool.GetId().IsValid() && Data::AssetManager::IsReady())
        {
            pool = Data::AssetManager::Instance().GetAsset<StreamingImagePoolAsset>(pool.GetId(), Data::AssetLoadBehavior::Default);
        }
        return Data::InstanceDatabase<StreamingImagePool>::Instance().FindOrCreate(Data::InstanceId::CreateFromAsset(pool), pool);
    }

    // A pool whose Init fails is released on return, since the local instance holds the only
    // reference to it, and the caller gets null.
    Data::Instance<StreamingImagePool> StreamingImagePool::CreateInternal(StreamingImagePoolAsset& poolAsset)
    {
        Data::Instance<StreamingImagePool> pool(new StreamingImagePool());
        pool->m_poolAsset = Data::Asset<StreamingImagePoolAsset>(&poolAsset, Data::AssetLoadBehavior::PreLoad);
        if (pool->Init(poolAsset) != RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return pool;
    }

    StreamingImagePool::~StreamingImagePool()
    {
        // The controller goes first: it unhooks itself from the hardware pool.
        m_controller.reset();
        // Released second, so the RHI pool is still held here while the controller is being
        // destroyed.
        m_rhiPool = nullptr;
    }

    // Every failure returns before a member is assigned, so a failed pool stays uninitialised and
    // Init may be tried again. After a success, a second call is refused with InvalidOperation and
    // changes nothing.
    RHI::ResultCode StreamingImagePool::Init(const StreamingImagePoolAsset& poolAsset)
    {
        if (m_rhiPool)
        {
            VQ_Error("StreamingImagePool", false, "Invalid Operation: Attempted to initialize an already initialized pool.");
            return RHI::ResultCode::InvalidOperation;
        }
        const RHI::StreamingImagePoolDescriptor* descriptor = poolAsset.GetPoolDescriptor();
        if (!descriptor)
        {
            VQ_Warning("StreamingImagePoolAsset", false, "Failed to initialize RHI::StreamingImagePool.");
            return RHI::ResultCode::InvalidArgument;
        }
        // Kept in a local until its own Init succeeds, because a set m_rhiPool is what marks this
        // object as initialised.
        RHI::Ptr<RHI::StreamingImagePool> rhiPool(new RHI::StreamingImagePool());
        const RHI::ResultCode result = rhiPool->Init(*descriptor);
        if (result != RHI::ResultCode::Success)
        {
            VQ_Warning("StreamingImagePoolAsset", false, "Failed to initialize RHI::StreamingImagePool.");
            return result;
        }
        m_controller = StreamingImageController::Create(*rhiPool);
        m_rhiPool = rhiPool;
        m_rhiPool->SetName(VQ::Name(poolAsset.GetPoolName()));
        return RHI::ResultCode::Success;
    }

    void StreamingImagePool::Update()
    {
        if (m_controller)
        {
            m_controller->Update();
        }
    }

    namespace
    {
        // The flag is tested as a bit, so other flags on the asset do not matter. The asset test
        // comes first: an image without an asset counts as not streamed, and its RHI image is not
        // looked at.
        bool IsStreamed(const StreamingImage& image)
        {
            const StreamingImageAsset* asset = image.GetStreamingImageAsset().Get();
            return asset && (static_cast<uint32_t>(asset->GetFlags()) & static_cast<uint32_t>(StreamingImageFlags::NotStreamable)) == 0 &&
                image.GetRHIImage()->IsStreamable();
        }
    } // namespace

    void StreamingImagePool::AttachImage(StreamingImage* image)
    {
        // Only an image that lives in this pool's memory, and leaves through this pool, is streamed by its controller.
        if (m_controller && image && image->GetPool().get() == this && IsStreamed(*image))
        {
            m_controller->AttachImage(image);
        }
    }

    // The test is the streaming context, not the conditions of AttachImage: an image without one
    // is passed over silently.
    void StreamingImagePool::DetachImage(StreamingImage* image)
    {
        if (m_controller && image && image->GetStreamingContext())
        {
            m_controller->DetachImage(image);
        }
    }

    // Asks the RHI pool, while GetStreamableImageCount asks the controller. AttachImage turns some
    // images away, so the two numbers need not agree.
    uint32_t StreamingImagePool::GetImageCount() const
    {
        return m_rhiPool ? m_rhiPool->GetResourceCount() : 0;
    }

    uint32_t StreamingImagePool::GetStreamableImageCount() const
    {
        return m_controller ? m_controller->GetStreamableImageCount() : 0;
    }

    bool StreamingImagePool::SetMemoryBudget(uint64_t newBudgetInBytes)
    {
        if (!m_rhiPool)
        {
            return false;
        }
        // Read before the new budget is set, since afterwards the old value could no longer be
        // compared.
        const uint64_t oldBudget = GetMemoryBudget();
        const bool accepted = m_rhiPool->SetMemoryBudget(newBudgetInBytes);
        // Zero ranks above every other budget here. Going from 100 to 200, or from 100 to 0,
        // clears the low-memory state; going from 200 to 100, or from 0 to 100, leaves it alone,
        // as does a refused budget.
        if (oldBudget != 0 && accepted && (newBudgetInBytes == 0 || newBudgetInBytes > oldBudget))
        {
            m_controller->ResetLowMemoryState();
        }
        return accepted;
    }

    // Zero is also the answer when there is no RHI pool, so it does not by itself prove that a
    // budget of zero was set.
    uint64_t StreamingImagePool::GetMemoryBudget() const
    {
        return m_rhiPool ? m_rhiPool->GetHeapMemoryUsage(RHI::HeapMemoryLevel::Device).m_budgetInBytes : 0;
    }

    bool StreamingImagePool::IsMemoryLow() const
    {
        return m_controller && m_controller->IsMemoryLow();
    }

    // A bias set before the controller exists is dropped, not remembered for later.
    void StreamingImagePool::SetMipBias(int16_t mipBias)
    {
        if (m_controller)
        {
            m_controller->SetMipBias(mipBias);
        }
    }

    int16_t StreamingImagePool::GetMipBias() const
    {
        return m_controller ? m_controller->GetMipBias() : 0;
    }
} // namespace VQ::RPI
