#pragma once
// Builds an attachment image product in memory. It lives with the runtime
// because End gives an image without a pool the running image system's
// attachment pool.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>

#include <string_view>

namespace VQ::RPI
{
    class AttachmentImageAssetCreator : public AssetCreator<AttachmentImageAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void SetImageDescriptor(const RHI::ImageDescriptor& descriptor);
        void SetImageViewDescriptor(const RHI::ImageViewDescriptor& descriptor);
        void SetPoolAsset(const Data::Asset<ResourcePoolAsset>& poolAsset);
        //! An empty name is never unique (warning "Can't set empty string as unique name").
        void SetName(const VQ::Name& uniqueName, bool isUniqueName);
        //! Replaces any earlier clear value.
        void SetOptimizedClearValue(const RHI::ClearValue& clearValue);
        void SetAssetHint(std::string_view hint);
        //! Without a pool asset the image goes to the image system's attachment pool; End fails when there is none.
        bool End(Data::Asset<AttachmentImageAsset>& result);
    };
} // namespace VQ::RPI
