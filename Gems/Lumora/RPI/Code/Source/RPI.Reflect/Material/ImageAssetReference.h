#pragma once
// Material properties hold every image as an image asset reference; streaming
// and attachment images keep their own asset type and share the same object.

#include <Lumora/RPI.Reflect/Image/ImageAsset.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VQ::RPI
{
    template<class ImageAssetT>
    VQ::Data::Asset<ImageAsset> AsImageAsset(const VQ::Data::Asset<ImageAssetT>& reference)
    {
        VQ::Data::Asset<ImageAsset> image;
        image.m_assetId = reference.GetId();
        image.SetType(reference.GetType());
        image.SetHint(reference.GetHint());
        image.SetAutoLoadBehavior(reference.GetAutoLoadBehavior());
        if (reference.Get())
        {
            image.SetData(reference.Get());
        }
        return image;
    }
} // namespace VQ::RPI
