/*
 * Registers the resource pool asset and builds one step by step. Begin opens the asset, the
 * setters fill it in, and End checks it and hands it over.
 */
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ResourcePoolAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ResourcePoolAsset>()
                ->Version(0)
                ->Field("PoolName", &ResourcePoolAsset::m_poolName)
                ->Field("PoolDescriptor", &ResourcePoolAsset::m_poolDescriptor);
        }
    }

    void ResourcePoolAssetCreator::Begin(const Data::AssetId& assetId) { BeginCommon(assetId); }

    void ResourcePoolAssetCreator::SetPoolDescriptor(std::unique_ptr<RHI::ResourcePoolDescriptor> descriptor)
    {
        // Outside a valid build the call has no effect on the asset, and the descriptor passed in
        // is destroyed with the parameter.
        if (ValidateIsReady())
        {
            m_asset->m_poolDescriptor = std::move(descriptor);
        }
    }

    void ResourcePoolAssetCreator::SetPoolName(std::string_view poolName)
    {
        if (ValidateIsReady())
        {
            m_asset->m_poolName = poolName;
        }
    }

    bool ResourcePoolAssetCreator::End(Data::Asset<ResourcePoolAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        // The descriptor is mandatory, while a missing pool name is not checked.
        if (!m_asset->m_poolDescriptor)
        {
            ReportError("The asset doesn't have valid pool descriptor");
            return false;
        }
        // Reached only after both checks, so an asset without a descriptor is never marked ready.
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
