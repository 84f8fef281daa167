/*
 * Describes to the serializer how a resource pool source is stored: the pool type by name, then
 * the pool's name, budget, memory settings and bind flags.
 */
#include <Lumora/RPI.Edit/Common/ResourcePoolSourceData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ResourcePoolSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The strings are the stored names of the values, so they have to stay stable even if
            // an enumerator is renamed.
            serialize->Enum<ResourcePoolAssetType>()
                ->Value("Unknown", ResourcePoolAssetType::Unknown)
                ->Value("BufferPool", ResourcePoolAssetType::BufferPool)
                ->Value("ImagePool", ResourcePoolAssetType::ImagePool)
                ->Value("StreamingImagePool", ResourcePoolAssetType::StreamingImagePool);

            // The keys are independent of the member names: "BufferPoolHeapMemoryLevel" fills
            // m_heapMemoryLevel, for example. A member can be renamed freely, but changing a key
            // would leave existing data under the old one unmatched.
            serialize->Class<ResourcePoolSourceData>()
                ->Field("PoolName", &ResourcePoolSourceData::m_poolName)
                ->Field("PoolType", &ResourcePoolSourceData::m_poolType)
                ->Field("BudgetInBytes", &ResourcePoolSourceData::m_budgetInBytes)
                ->Field("BufferPoolHeapMemoryLevel", &ResourcePoolSourceData::m_heapMemoryLevel)
                // The lower-case h is the stored spelling.
                ->Field("BufferPoolhostMemoryAccess", &ResourcePoolSourceData::m_hostMemoryAccess)
                ->Field("BufferPoolBindFlags", &ResourcePoolSourceData::m_bufferPoolBindFlags)
                ->Field("ImagePoolBindFlags", &ResourcePoolSourceData::m_imagePoolBindFlags);
        }
    }
} // namespace VQ::RPI
