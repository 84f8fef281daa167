/*
 * Builds streaming image pool assets in memory and registers the pool and controller asset types
 * for serialization. A build runs Begin, then the two setters in either order, then End, all
 * working on the shared m_asset. The descriptor is required and the name is optional: End refuses
 * an asset without the first and does not look at the second.
 */
#include <Lumora/RPI.Reflect/Image/StreamingImagePoolAsset.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void StreamingImagePoolAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<StreamingImagePoolAsset, Data::AssetData>()
                ->Version(1)
                ->Field("m_poolDescriptor", &StreamingImagePoolAsset::m_poolDescriptor)
                ->Field("m_poolName", &StreamingImagePoolAsset::m_poolName);
        }
    }

    void StreamingImageControllerAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<StreamingImageControllerAsset, Data::AssetData>();
        }
    }

    void StreamingImagePoolAssetCreator::Begin(const Data::AssetId& assetId) { BeginCommon(assetId); }

    void StreamingImagePoolAssetCreator::SetPoolDescriptor(std::unique_ptr<RHI::StreamingImagePoolDescriptor>&& descriptor)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (!descriptor)
        {
            ReportError("You must provide a valid pool descriptor instance.");
            return;
        }
        // Ownership moves into the asset and leaves the caller's pointer empty; a second call
        // replaces the descriptor set before.
        m_asset->m_poolDescriptor = std::move(descriptor);
    }

    void StreamingImagePoolAssetCreator::SetPoolName(std::string_view poolName)
    {
        if (ValidateIsReady())
        {
            m_asset->m_poolName = poolName;
        }
    }

    bool StreamingImagePoolAssetCreator::End(Data::Asset<StreamingImagePoolAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        // Tested before SetReady so that a pool without a descriptor is not marked ready.
        if (!m_asset->m_poolDescriptor)
        {
            ReportError("Streaming image pool was not assigned a pool descriptor.");
            return false;
        }
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
