/*
 * Builds an attachment image asset in memory, step by step. Begin starts the asset, the setters
 * fill in its fields in whatever order suits the caller, and End supplies the system pool if none
 * was set, marks the asset ready and hands it out. End returns false when the asset is not in a
 * state to be finished or no pool can be found.
 */
#include <Lumora/RPI.Public/Image/AttachmentImageAssetCreator.h>

#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void AttachmentImageAssetCreator::Begin(const Data::AssetId& assetId)
    {
        BeginCommon(assetId);
    }

    void AttachmentImageAssetCreator::SetImageDescriptor(const RHI::ImageDescriptor& descriptor)
    {
        if (ValidateIsReady())
        {
            m_asset->m_imageDescriptor = descriptor;
        }
    }

    void AttachmentImageAssetCreator::SetImageViewDescriptor(const RHI::ImageViewDescriptor& descriptor)
    {
        if (ValidateIsReady())
        {
            m_asset->m_imageViewDescriptor = descriptor;
        }
    }

    void AttachmentImageAssetCreator::SetPoolAsset(const Data::Asset<ResourcePoolAsset>& poolAsset)
    {
        if (ValidateIsReady())
        {
            m_asset->m_poolAsset = poolAsset;
        }
    }

    void AttachmentImageAssetCreator::SetName(const VQ::Name& uniqueName, bool isUniqueName)
    {
        if (!m_asset)
        {
            return;
        }
        if (uniqueName.IsEmpty())
        {
            // An empty name cannot identify an image, so the unique flag is dropped even if it was
            // asked for, and AttachmentImage::Init then registers no name.
            m_asset->m_isUniqueName = false;
            VQ_Warning("RPI", false, "Can't set empty string as unique name");
        }
        else
        {
            m_asset->m_isUniqueName = isUniqueName;
        }
        m_asset->m_name = uniqueName;
    }

    void AttachmentImageAssetCreator::SetOptimizedClearValue(const RHI::ClearValue& clearValue)
    {
        if (ValidateIsReady())
        {
            // Stores a copy of its own, so the caller's value may go away after the call.
            m_asset->m_optimizedClearValue = std::make_shared<RHI::ClearValue>(clearValue);
        }
    }

    void AttachmentImageAssetCreator::SetAssetHint(std::string_view hint)
    {
        m_asset.SetHint(VQStd::string(hint));
    }

    bool AttachmentImageAssetCreator::End(Data::Asset<AttachmentImageAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        // Runs before SetReady, so the finished asset already names the pool its image will live
        // in.
        if (!m_asset->m_poolAsset.GetId().IsValid())
        {
            ImageSystemInterface* imageSystem = ImageSystemInterface::Get();
            const AttachmentImagePool* pool = imageSystem ? imageSystem->GetSystemAttachmentPool().get() : nullptr;
            if (!pool)
            {
                // The image would have no pool to live in when it is made.
                ReportError("No image system attachment pool to place the image in");
                return false;
            }
            m_asset->m_poolAsset = Data::Asset<ResourcePoolAsset>(pool->GetAssetId(), VQ::VqTypeInfo<ResourcePoolAsset>::Uuid());
            m_asset->m_poolAsset.SetAutoLoadBehavior(Data::AssetLoadBehavior::QueueLoad);
        }
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
